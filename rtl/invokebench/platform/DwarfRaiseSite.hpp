// The place where a C++ exception was raised, as the DWARF unwinder shows it, for the systems
// whose programs unwind by it (ELF systems; 32-bit Windows built with MinGW). Internal to the
// seam: included by the one source of such a system's folder that implements CallNotingRaiseSite.
//
// A throw expression calls __cxa_throw (`throw;` calls __cxa_rethrow, and std::rethrow_exception
// the unwinder itself), which starts the unwinder. In its first phase the unwinder asks each
// frame's personality routine, from the throw outwards, whether the frame catches, and unwinds
// nothing until one does. CallNotingRaiseSite's frame has a personality routine of its own
// (RTL_NOTE_RAISE_SITE_FRAME) that catches nothing: asked in that phase, it walks the stack, which
// still holds every frame down to the throw, finds the frame of the throw function and notes the
// return address in the frame that called it. An exception caught below that frame never asks it.
#pragma once

#include <cxxabi.h>
#include <unwind.h>

#include <cstdint>
#include <exception>

namespace System::Platform::dwarf {

// A symbol's name as the assembler knows it: with the target's prefix ('_' on 32-bit Windows).
#define RTL_STRINGIZE_(x) #x
#define RTL_STRINGIZE(x) RTL_STRINGIZE_(x)
#define RTL_ASM_NAME(name) RTL_STRINGIZE(__USER_LABEL_PREFIX__) #name

// Gives the frame of the function it is written in the personality routine `personality`
// (encoded pc-relative, so that it needs no relocation in a shared library): the compiler gives a
// function without handlers none, and the assembler takes the last one named.
#define RTL_NOTE_RAISE_SITE_FRAME(personality) \
  asm volatile(".cfi_personality 0x1b, " RTL_ASM_NAME(personality))

// The deepest walk: a throw lies a few frames below the personality routine.
inline constexpr int kMostFrames = 64;

// Whether the function that starts at `start` is a throw function, by its address in this program.
// NOTE: a tool that intercepts __cxa_throw (AddressSanitizer) moves the address that a program
// sees away from the function that runs; the caller may know it by its name too.
inline bool IsThrowFunctionAt(const void* start) noexcept {
  using TRethrow = void (*)(std::exception_ptr);
  return start == reinterpret_cast<const void*>(&abi::__cxa_throw) ||
         start == reinterpret_cast<const void*>(&abi::__cxa_rethrow) ||
         start == reinterpret_cast<const void*>(static_cast<TRethrow>(&std::rethrow_exception));
}

template <bool (*IsThrowFunction)(const void* start)>
struct TWalk {
  int frames = 0;
  bool pastThrow = false;
  const void* site = nullptr;

  // One frame of _Unwind_Backtrace, from the personality routine outwards. The unwinder hands
  // code addresses over as numbers, and they are code addresses again here.
  // NOLINTBEGIN(performance-no-int-to-ptr)
  static _Unwind_Reason_Code Step(_Unwind_Context* context, void* data) noexcept {
    auto& walk = *static_cast<TWalk*>(data);
    int beforeInstruction = 0;
    const std::uintptr_t address = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (address == 0 || ++walk.frames > kMostFrames) return _URC_END_OF_STACK;
    if (walk.pastThrow) {
      walk.site = reinterpret_cast<const void*>(address);
      return _URC_END_OF_STACK;
    }
    // a return address can lie just past the end of a call's function (a call that does not
    // return ends it): the byte before it is the call's own
    const std::uintptr_t inside = beforeInstruction != 0 ? address : address - 1;
    walk.pastThrow =
        IsThrowFunction(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(inside)));
    return _URC_NO_REASON;
  }
  // NOLINTEND(performance-no-int-to-ptr)
};

// What the personality routine of a noting frame does: in the first phase, the return address in
// the frame that called the throw function (nullptr when no such frame is found); nothing caught.
template <bool (*IsThrowFunction)(const void* start)>
_Unwind_Reason_Code NoteRaiseSite(int version, _Unwind_Action actions,
                                  const void*& noted) noexcept {
  if (version == 1 && (actions & _UA_SEARCH_PHASE) != 0) {
    TWalk<IsThrowFunction> walk;
    _Unwind_Backtrace(&TWalk<IsThrowFunction>::Step, &walk);
    noted = walk.site;
  }
  return _URC_CONTINUE_UNWIND;
}

}  // namespace System::Platform::dwarf
