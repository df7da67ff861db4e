// The first use of the reflection facility in a fresh process whose program has every generated
// class on record: the time, the heap and the resident memory of building the index there, where
// neither the records nor the memory of the index have been touched before; then the same of the
// first look at every generated class's methods, which the first use leaves to it.
//   scale_first_use [TYPE_INDEX]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScaleBench.hpp"
#include "ScaleUnits.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Rtti.hpp"

namespace {

constinit const System::TModuleInfo ProgramModule{"scale_first_use", nullptr, nullptr, {}};
constexpr auto kPlatform = SysInit::UnitTable();
std::vector<const System::TModuleInfo*> units;  // the platform's, then every generated part
std::size_t lookedUp = 0;

// The bytes of the process's memory that are in place (on Linux; 0 elsewhere): the measure of
// what the index fills, where the heap's counts include what it only sets aside.
std::size_t ResidentBytes() {
  std::size_t size = 0;
  std::size_t resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu %zu", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void Body() {
  const std::string name = ScaleBench::QualifiedTypeName(lookedUp);
  const std::size_t heapBefore = ScaleBench::HeapInUse();
  const std::size_t residentBefore = ResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  const auto type = System::Rtti::TRttiContext::Create().FindType(name);
  const auto end = std::chrono::steady_clock::now();
  const std::size_t heap = ScaleBench::HeapInUse() - heapBefore;
  const std::size_t resident = ResidentBytes() - residentBefore;
  if (!type) {
    std::fprintf(stderr, "%s not found\n", name.c_str());
    System::ExitCode = 1;
    return;
  }
  // then the first look at every generated class's methods, which the first use leaves to it
  const System::Rtti::TRttiContext context;
  std::vector<const System::Rtti::TRttiType*> classes;
  for (std::size_t part = 0; part < GenScale::kParts; ++part) {
    for (const System::PTypeInfo handle : GenScale::kTypeParts[part]->Types)
      classes.push_back(context.GetType(handle).Get());
  }
  const std::size_t methodsResidentBefore = ResidentBytes();
  const auto methodsStart = std::chrono::steady_clock::now();
  std::size_t found = 0;
  for (const System::Rtti::TRttiType* cls : classes) {
    if (cls->GetMethod("Value")) ++found;
  }
  const auto methodsEnd = std::chrono::steady_clock::now();
  const std::size_t methodsResident = ResidentBytes() - methodsResidentBefore;
  if (found != classes.size()) {
    std::fprintf(stderr, "a class lacks its method\n");
    System::ExitCode = 1;
    return;
  }

  const std::size_t types = context.GetTypes().size();
  const double ns = std::chrono::duration<double, std::nano>(end - start).count();
  const double methodsNs =
      std::chrono::duration<double, std::nano>(methodsEnd - methodsStart).count();
  const auto per = [](double amount, std::size_t count) {
    return amount / static_cast<double>(count);
  };
  std::printf(
      "first FindType, %zu types on record: %.2f ms, %.1f ns a type, %.0f heap bytes a type "
      "(%.0f filled)\n",
      types, ns / 1e6, per(ns, types), per(static_cast<double>(heap), types),
      per(static_cast<double>(resident), types));
  std::printf(
      "first GetMethod of each of %zu classes: %.2f ms, %.1f ns a class, %.0f bytes a "
      "class filled\n",
      classes.size(), methodsNs / 1e6, per(methodsNs, classes.size()),
      per(static_cast<double>(methodsResident), classes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) lookedUp = std::strtoul(argv[1], nullptr, 10);
  units.assign(kPlatform.begin(), kPlatform.end());
  units.insert(units.end(), std::begin(GenScale::kTypeParts), std::end(GenScale::kTypeParts));
  static const System::TProgramInfo program{&ProgramModule, units};
  System::IsConsole = true;
  return SysInit::StartExe(program, &Body);
}
