// The first use of the reflection facility in a fresh process whose program has every generated
// class on record: the time and the heap of building the index there, where neither the records
// nor the memory of the index have been touched before.
//   scale_first_use [TYPE_INDEX]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScaleBench.hpp"
#include "ScaleUnits.hpp"
#include "SysInit.hpp"
#include "System.Rtti.hpp"

namespace {

constinit const System::TModuleInfo ProgramModule{"scale_first_use", nullptr, nullptr, {}};
constexpr auto kPlatform = SysInit::UnitTable();
std::vector<const System::TModuleInfo*> units;  // the platform's, then every generated part
std::size_t lookedUp = 0;

void Body() {
  const std::string name = ScaleBench::QualifiedTypeName(lookedUp);
  const std::size_t heapBefore = ScaleBench::HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  const auto type = System::Rtti::TRttiContext::Create().FindType(name);
  const auto end = std::chrono::steady_clock::now();
  const std::size_t heap = ScaleBench::HeapInUse() - heapBefore;
  if (!type) {
    std::fprintf(stderr, "%s not found\n", name.c_str());
    System::ExitCode = 1;
    return;
  }
  const std::size_t types = System::Rtti::TRttiContext::Create().GetTypes().size();
  const double ns = std::chrono::duration<double, std::nano>(end - start).count();
  std::printf(
      "first FindType, %zu types on record: %.2f ms, %.1f ns a type, %.0f heap bytes a "
      "type\n",
      types, ns / 1e6, ns / static_cast<double>(types),
      static_cast<double>(heap) / static_cast<double>(types));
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
