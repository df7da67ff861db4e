// Test support: the real programs started as child processes, their output and exit code read
// back, and a pipe inside the test program. One implementation per operating system (posix/,
// windows/), so that the tests themselves are the same on every target.
#pragma once

#include <string>
#include <vector>

#include "invokebench/platform/Platform.hpp"

namespace TestSupport {

// Where a child's standard output goes. Standard error always goes to a pipe of its own, except
// for kMergedWithError.
enum class TChildOutput {
  kPipe,             // a pipe that the test reads to its end
  kFile,             // a new file, read back when the child has ended
  kFileWithError,    // a new file that standard error goes to as well, in the order written
  kMergedWithError,  // the pipe of standard error, so that the order of the two shows
  kClosedPipe,       // a pipe whose reading end is closed: every write fails
  kFullDevice,       // a device on which every write fails for want of space (see HasFullDevice)
  kNullDevice,       // the null device: a character device on Windows, not a terminal on POSIX
  // a pipe that does not wait (O_NONBLOCK; on Windows PIPE_NOWAIT), full when the child starts:
  // the test drains it half a second later and reads on to its end; Out is what the child wrote
  kFullPipeThatDoesNotWait,
};

struct TChildRun {
  std::string Out;
  std::string Err;
  int ExitCode = -1;    // -1 when the child did not end normally
  bool Killed = false;  // ended by a signal (POSIX) or by an unhandled fault (Windows)
};

// Runs the program argv[0] with the rest as its arguments, standard input on the null device,
// and waits for its end. Where the tests run under an emulator, so does the child.
TChildRun RunChild(const std::vector<std::string>& argv, TChildOutput output = TChildOutput::kPipe);

// Whether the system has a device on which writes fail as on a full disk (/dev/full).
bool HasFullDevice() noexcept;

// A pipe inside the test program: the library writes to its writing end, the test reads back what
// has arrived.
class TPipe {
 public:
  TPipe();
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  ~TPipe();

  System::Platform::TFileHandle WriteEnd() const noexcept { return write_; }
  // What can be read now, without waiting for more.
  std::string ReadAvailable();
  // Closes the reading end: from then on every write fails.
  void CloseReadEnd() noexcept;

 private:
  System::Platform::TFileHandle read_;
  System::Platform::TFileHandle write_;
};

}  // namespace TestSupport
