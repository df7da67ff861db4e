// Runs a program as a child process and collects what it writes and how it ends.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// Where the child's standard output goes.
enum class TStdout {
  kPipe,
  kMergedWithStderr,
  kClosedPipe,
  kDevFull,
  kTerminal,
  kTerminalMergedWithStderr,  // standard error goes to the same terminal, in the order written
};

struct TRun {
  std::string out;
  std::string err;
  int exitCode = -1;
  int signal = 0;
};

// Runs `argv` (argv[0] is the program's path and its argv[0]) with standard input from
// /dev/null, and returns its output once it has ended.
TRun RunChild(const std::vector<std::string>& argv, TStdout mode = TStdout::kPipe);

}  // namespace TestSupport
