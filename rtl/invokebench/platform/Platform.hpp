// The operating system as the run-time library sees it: one small interface per concern (the
// clock, files and the standard streams, the module that holds an address, memory, the process,
// the message texts, the place where an error was raised), each with one implementation per
// operating system in a folder of its own (posix/, windows/), chosen when the library is built.
// No other part of the library calls the operating system or its unwinder.
//
// Every function here but CallNotingRaiseSite, which lets what it calls throw, is noexcept and
// reports failure by its result: the library's callers decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace System::Platform {

// --- the clock ---

// The current value of the high-resolution counter, a monotonic count of ticks. False where the
// machine has no such counter.
bool ReadCounter(std::int64_t& ticks) noexcept;
// How many ticks the high-resolution counter makes in a second. False where there is no counter.
bool CounterFrequency(std::int64_t& ticksPerSecond) noexcept;
// Milliseconds since an unspecified start, counted by the system's tick count. Wraps around at
// 2^32: the time between two readings is their difference as an unsigned 32-bit number.
std::uint32_t TickCountMilliseconds() noexcept;

// --- files and the standard streams ---

// A file the library writes to: a file descriptor on POSIX systems, a handle on Windows.
using TFileHandle = std::intptr_t;
// The standard streams. Each stands for the stream's current file, resolved at every use; on
// POSIX systems they are the descriptors themselves. No real handle has these values.
inline constexpr TFileHandle kStandardOutput = 1;
inline constexpr TFileHandle kStandardError = 2;

// Writes all `size` bytes, exactly as given (no translation of line ends), retrying interrupted
// and partial writes; a file that is told not to wait (a non-blocking pipe) and is full is waited
// for, as one that waits would be. False when a write failed; the rest is then dropped.
bool WriteAll(TFileHandle file, const char* data, std::size_t size) noexcept;
// Whether the file is a terminal, to which output goes a line at a time: on POSIX systems a
// terminal device, on Windows any character device (the console, the null device).
bool IsTerminal(TFileHandle file) noexcept;

// --- modules ---

// Where a code address lies: the file name (without its folder) of the executable or shared
// library that holds it, as the file is named on disk whatever name the process was started
// under (the name it was loaded from, when the file has been removed or replaced since), and the
// address as an offset from that module's base. The name is empty only where the system names
// no file.
struct TCodeLocation {
  std::string_view FileName;  // points into the buffer given to LocateCode
  std::uintptr_t Offset;
};
// Locates `address`. An address that no module holds, a null one included, is put down to the
// program's own file at offset 0. A name longer than `buffer` is cut to fit.
TCodeLocation LocateCode(const void* address, std::span<char> buffer) noexcept;

// --- memory ---

// How the pages of a block come into place.
enum class TPageFill : std::uint8_t {
  // All at once, by the call, not by a fault at each page's first touch, in large pages where
  // the system has them: for a table filled at once and kept.
  AtOnce,
  // Each at its first touch, in pages of the ordinary size: for a block filled bit by bit, of
  // which much may never be touched and costs nothing.
  OnTouch,
};
// A block of at least `bytes` bytes (more than 0) of zeroed memory to read and write, taken from
// the system directly, its pages put in place as `fill` says. nullptr when the system gives none,
// for a size that no system can give (near SIZE_MAX) too.
void* AllocatePages(std::size_t bytes, TPageFill fill = TPageFill::AtOnce) noexcept;
// Gives back a block of AllocatePages, with the `bytes` it was asked for.
void FreePages(void* block, std::size_t bytes) noexcept;
// The bytes that the blocks of AllocatePages hold at present, rounded up to whole pages.
std::size_t PagesInUse() noexcept;

// --- where an error was raised ---

// Calls `procedure` and lets what it throws pass. A C++ exception that escapes it is first looked
// at where it was raised, before any frame is unwound: the return address in the code that threw
// it (the code that called the throw, as an error of the platform's remembers its own place) is
// noted for this thread, for TakeRaiseSite. A rethrow (`throw;`) is noted where it rethrows.
// NOTE: an exception caught inside `procedure` is not looked at and costs nothing more.
void CallNotingRaiseSite(void (*procedure)());
// The place noted for the last exception that escaped CallNotingRaiseSite on this thread, which
// is then forgotten; nullptr when none was noted, or where the system could not tell.
const void* TakeRaiseSite() noexcept;

// --- the process ---

// Sets the process up for the library's rules, once, before any module's start-up step: a write
// to a closed pipe or past a file-size limit fails instead of ending the process, and no failure
// opens a dialog.
void PrepareProcess() noexcept;

// --- the message texts ---

// A message as a language file knows it: its number (its identifier in a string table), its
// name and its built-in text (together the key of its entry in a message catalog).
struct TMessageKey {
  std::uint16_t Number;
  std::string_view Name;
  std::string_view Text;
};
// Reads the texts of `messages` from the language file beside the program that the system's
// settings choose: texts[i] becomes the text of messages[i] in UTF-8, or stays empty where there
// is none. A file that cannot be read, or is not of its kind, gives no texts. Called once, at
// start-up; the texts stay valid until the process ends and need no file, no call of the system
// and no allocation to be read. REQUIRES: texts.size() == messages.size().
void ReadMessageTexts(std::span<const TMessageKey> messages,
                      std::span<std::string_view> texts) noexcept;

}  // namespace System::Platform
