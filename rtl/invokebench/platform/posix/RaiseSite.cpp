// Where an error was raised, on POSIX systems: from the DWARF unwinder (DwarfRaiseSite.hpp). A
// throw function is known by its address or, where a tool intercepts it, by the name that the
// dynamic linker gives the code (the C++ run-time's shared library exports it).
#include <dlfcn.h>

#include <cstring>
#include <utility>

#include "invokebench/platform/DwarfRaiseSite.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

constinit thread_local const void* noted = nullptr;

bool IsThrowFunction(const void* start) noexcept {
  if (start == nullptr) return false;
  if (dwarf::IsThrowFunctionAt(start)) return true;
  Dl_info info{};
  if (dladdr(start, &info) == 0 || info.dli_sname == nullptr || info.dli_saddr != start) {
    return false;
  }
  for (const char* name : {"__cxa_throw", "__cxa_rethrow",
                           "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE"}) {
    if (std::strcmp(info.dli_sname, name) == 0) return true;
  }
  return false;
}

}  // namespace

// The personality routine of CallNotingRaiseSite's frame: hidden, so that the frame's pc-relative
// reference to it needs no relocation in a shared library.
extern "C" [[gnu::visibility("hidden")]] _Unwind_Reason_Code RtlNoteRaiseSitePersonality(
    int version, _Unwind_Action actions, _Unwind_Exception_Class /*exceptionClass*/,
    _Unwind_Exception* /*exception*/, _Unwind_Context* /*context*/) {
  return dwarf::NoteRaiseSite<&IsThrowFunction>(version, actions, noted);
}

[[gnu::noinline]] void CallNotingRaiseSite(void (*procedure)()) {
  RTL_NOTE_RAISE_SITE_FRAME(RtlNoteRaiseSitePersonality);
  procedure();
  asm volatile("");  // the call stays a call: this frame is on the stack while `procedure` runs
}

const void* TakeRaiseSite() noexcept { return std::exchange(noted, nullptr); }

}  // namespace System::Platform
