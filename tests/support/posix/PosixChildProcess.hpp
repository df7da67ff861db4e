// Test support on POSIX systems only: a pseudo-terminal, so that output to a terminal can be read
// back (Windows has no such device that a test could read, and wine gives none), and a child
// started under an argv[0] of the test's choosing or with an environment of its own.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.hpp"

namespace TestSupport {

// A pseudo-terminal in raw mode: what is written to the slave side is read back unchanged (no
// CR LF translation) from the master side.
class TPseudoTerminal {
 public:
  TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;
  ~TPseudoTerminal();

  int Master() const noexcept { return master_; }
  int Slave() const noexcept { return slave_; }
  // What the master side can read now, without waiting.
  std::string ReadAvailable();
  // Closes the slave side, as a child's start does once it has its own copy.
  void CloseSlave() noexcept;

 private:
  int master_ = -1;
  int slave_ = -1;
};

// What `fd` can read now, without waiting.
std::string ReadAvailableFrom(int fd);

// RunChild with the child's standard output on `terminal`'s slave side, and its standard error
// too when `errorToo` (in the order written); reads the master side until the child is gone.
TChildRun RunChildOnTerminal(const std::vector<std::string>& argv, TPseudoTerminal& terminal,
                             bool errorToo = false);

// RunChild through the shell, as `shellPrefix "$0" "$@"` with the program (or its emulator) as $0
// and its arguments as $@: "exec unshare --mount" runs it in a mount namespace of its own.
TChildRun RunChildThrough(const std::string& shellPrefix, const std::vector<std::string>& argv,
                          TChildOutput output = TChildOutput::kPipe);

// Whether the children run under an emulator (qemu-user for another processor's programs).
bool ChildrenRunUnderAnEmulator() noexcept;

// RunChild under the resource limits that `limits` sets as the shell's ulimit takes them ("-f 0":
// no file may grow; "-v 6000": 6,000 KB of address space). Under an emulator, it runs under them
// too.
TChildRun RunChildUnder(const std::string& limits, const std::vector<std::string>& argv,
                        TChildOutput output = TChildOutput::kPipe);

// RunChild with `argv0` as the child's argv[0] in place of its path.
TChildRun RunChildAs(const std::string& argv0, const std::vector<std::string>& argv,
                     TChildOutput output = TChildOutput::kPipe);

// RunChild with the child's environment the test program's with each of `changes` made:
// "NAME=value" sets a variable, "NAME" alone removes it.
TChildRun RunChildIn(const std::vector<std::string>& changes, const std::vector<std::string>& argv,
                     TChildOutput output = TChildOutput::kPipe);

}  // namespace TestSupport
