// Where an error was raised, on Windows. A 32-bit program unwinds by DWARF, and is read as on
// an ELF system (DwarfRaiseSite.hpp). A 64-bit program unwinds by the system's structured
// exceptions: a throw raises one (code 0x20474343, "GCC"), and the system calls each frame's
// handler, from the throw outwards, before it unwinds any of them. CallNotingRaiseSite's frame has
// a handler of its own that handles nothing: called in that search, it steps out from the context
// the exception was raised in (the system's raise function, then the C++ run-time's), to the frame
// of the throw function, and notes the return address in the frame that called it. The C++
// run-time is linked into the program, so a throw function is known by its address.
#include <windows.h>

#include <utility>

#include "invokebench/platform/DwarfRaiseSite.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

constinit thread_local const void* noted = nullptr;

bool IsThrowFunction(const void* start) noexcept {
  return start != nullptr && dwarf::IsThrowFunctionAt(start);
}

}  // namespace

#if defined(__SEH__)

namespace {

constexpr DWORD kCppException = 0x20474343;

// The return address in the frame that called the throw function, stepping out from `raised`.
const void* RaiseSiteFrom(const CONTEXT& raised) noexcept {
  CONTEXT context = raised;
  bool pastThrow = false;
  for (int frame = 0; frame < dwarf::kMostFrames && context.Rip != 0; ++frame) {
    if (pastThrow) return reinterpret_cast<const void*>(context.Rip);
    DWORD64 base = 0;
    const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
    if (function == nullptr) {
      // a leaf function: its return address is on top of the stack
      context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
      context.Rsp += sizeof(DWORD64);
      continue;
    }
    pastThrow = IsThrowFunction(reinterpret_cast<const void*>(base + function->BeginAddress));
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData,
                     &establisher, nullptr);
  }
  return nullptr;
}

}  // namespace

// The handler of CallNotingRaiseSite's frame. NOTE: called by the system only.
extern "C" EXCEPTION_DISPOSITION RtlNoteRaiseSiteHandler(PEXCEPTION_RECORD record, void* /*frame*/,
                                                         PCONTEXT context,
                                                         PDISPATCHER_CONTEXT /*dispatch*/) {
  if ((record->ExceptionFlags & EXCEPTION_UNWINDING) == 0 &&
      record->ExceptionCode == kCppException) {
    noted = RaiseSiteFrom(*context);
  }
  return ExceptionContinueSearch;
}

[[gnu::noinline]] void CallNotingRaiseSite(void (*procedure)()) {
  asm volatile(".seh_handler " RTL_ASM_NAME(RtlNoteRaiseSiteHandler) ", @except");
  procedure();
  // the call stays a call, and its return address is not taken for the epilogue, in which the
  // system calls no handler
  asm volatile("nop");
}

#else

// The personality routine of CallNotingRaiseSite's frame.
extern "C" _Unwind_Reason_Code RtlNoteRaiseSitePersonality(
    int version, _Unwind_Action actions, _Unwind_Exception_Class /*exceptionClass*/,
    _Unwind_Exception* /*exception*/, _Unwind_Context* /*context*/) {
  return dwarf::NoteRaiseSite<&IsThrowFunction>(version, actions, noted);
}

[[gnu::noinline]] void CallNotingRaiseSite(void (*procedure)()) {
  RTL_NOTE_RAISE_SITE_FRAME(RtlNoteRaiseSitePersonality);
  procedure();
  asm volatile("");  // the call stays a call: this frame is on the stack while `procedure` runs
}

#endif

const void* TakeRaiseSite() noexcept { return std::exchange(noted, nullptr); }

}  // namespace System::Platform
