// raisetest: a program of the platform's own kind that lets an error escape, so that the tests can
// read the real report and exit code. The first argument picks the case, the rest are its
// operands; start-up steps of two modules of its own (Alpha, Beta) write their names so that the
// order can be seen.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CoolUnit.hpp"
#include "invokebench/SysInit.hpp"
#include "invokebench/System.Diagnostics.hpp"
#include "invokebench/System.Rtti.hpp"
#include "invokebench/System.SysUtils.hpp"
#include "invokebench/System.TypInfo.hpp"
#include "invokebench/System.hpp"

namespace RaiseTest {
struct TTag {};
// An error class of the program's own that is a template.
template <class T>
class ETagged : public System::SysUtils::Exception {
 public:
  using Exception::Exception;
};
}  // namespace RaiseTest

namespace {

using System::Integer;
using System::Rtti::TRttiContext;
using System::Rtti::TValue;

std::string_view Case;
void* Exhausted = nullptr;  // the blocks of the case "exhaust", each holding the one before
const char* Operands[2] = {"", ""};
System::TObject* Instance = nullptr;  // kept to the program's shut-down, which frees it

void Say(std::string_view text) {
  System::Output.Write(text);
  System::Writeln();
}

void AlphaUp() { Say("Alpha up"); }
void AlphaDown() { Say("Alpha down"); }
void BetaUp() {
  if (Case == "startup") throw System::SysUtils::Exception("Beta cannot start");
  Say("Beta up");
}
void BetaDown() { Say("Beta down"); }
void ProgramDown() {
  // a pointer that nothing reads would be dropped by the optimiser, and the block left lost
  if (Instance != nullptr) Instance->Free();
  while (Exhausted != nullptr) {
    void* const before = *static_cast<void**>(Exhausted);
    ::operator delete(Exhausted);
    Exhausted = before;
  }
  Say("raisetest down");
}

constinit const System::TModuleInfo Alpha{"Alpha", &AlphaUp, &AlphaDown, {}};
constinit const System::TModuleInfo Beta{"Beta", &BetaUp, &BetaDown, {}};

void Body() {
  Say("body");
  const TRttiContext context = TRttiContext::Create();
  if (Case == "ok") return;
  if (Case == "count") {
    const auto foo = context.FindType("CoolUnit.TCoolClass")->AsInstance()->GetMethod("Foo");
    Instance = System::New<CoolUnit::TCoolClass>();
    foo->Invoke(Instance, {TValue::From<Integer>(1)});
  }
  if (Case == "type") context.FindType("CoolUnit.TNoSuchClass")->AsInstance();
  if (Case == "method") {
    const auto cool = context.FindType("CoolUnit.TCoolClass")->AsInstance();
    cool->GetMethod("Bar")->Invoke(cool->MetaclassType(), {});
  }
  if (Case == "unbox") TValue::From<Integer>(1).AsObject();
  if (Case == "dot") throw System::SysUtils::Exception("Ends with a full stop.");
  if (Case == "empty") throw System::SysUtils::Exception("");
  if (Case == "lines") throw System::SysUtils::Exception("three\r\nlines\nin one");
  if (Case == "long") {
    // 5,000 digits, 0 to 9 over and over: a piece lost or out of order shows
    std::string message(5000, '0');
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('0' + i % 10);
    throw System::SysUtils::Exception(message);
  }
  if (Case == "template") throw RaiseTest::ETagged<RaiseTest::TTag>("Raised by a template");
  if (Case == "remove" || Case == "replace") {
    // the program's own file gone or replaced while it runs: remove FILE, replace FILE BY
    std::error_code failed;
    if (Case == "remove") std::filesystem::remove(Operands[0], failed);
    if (Case == "replace") std::filesystem::rename(Operands[1], Operands[0], failed);
    if (failed) Say("the file stays");
    throw System::SysUtils::Exception("Raised after the file went");
  }
  if (Case == "exhaust") {
    // the heap taken a kilobyte at a time until it has no more (under a limit that the test
    // sets), and never more than 256 MB
    for (int i = 0; i < (256 << 10); ++i) {
      void* const block = ::operator new(1024);
      *static_cast<void**>(block) = Exhausted;
      Exhausted = block;
    }
    throw System::SysUtils::Exception("The heap did not run out");
  }
  if (Case == "foreign") throw std::runtime_error("not the platform's");
  if (Case == "foreign-empty") throw std::runtime_error("");
  if (Case == "rethrown") {
    try {
      throw std::logic_error("caught, then thrown again");
    } catch (...) {
      Say("caught");
      throw;
    }
  }
  if (Case == "int") throw 42;
}

constinit const System::TModuleInfo ProgramModule{"raisetest", nullptr, &ProgramDown, {}};
constexpr auto kUnits = SysInit::UnitTable(&CoolUnit::Module, &Alpha, &Beta);
constinit const System::TProgramInfo Program{&ProgramModule, kUnits};

// For the case "early": a step that fails before System.SysUtils has installed the report.
void EarlyUp() { throw System::SysUtils::Exception("too early"); }
constinit const System::TModuleInfo Early{"Early", &EarlyUp, nullptr, {}};
constexpr const System::TModuleInfo* kEarlyUnits[] = {&System::Module, &Alpha, &Early,
                                                      &System::SysUtils::Module};
constinit const System::TProgramInfo EarlyProgram{&ProgramModule, kEarlyUnits};

}  // namespace

int main(int argc, char** argv) {
  Case = argc > 1 ? argv[1] : "ok";
  for (int i = 2; i < argc && i < 4; ++i) Operands[i - 2] = argv[i];
  System::IsConsole = true;
  return SysInit::StartExe(Case == "early" ? EarlyProgram : Program, &Body);
}
