// The real programs under the resource limits that POSIX systems set on a process (ulimit):
// a limit makes a write or an allocation fail, and the run must go on as it would have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "posix/PosixChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::RunChildUnder;
using TestSupport::TChildOutput;

// A file that may not grow past its limit fails the write (the system would otherwise end the
// process with SIGXFSZ): output and report stop where the limit is, and the exit code is what the
// run gives, 0 or 1 after a report.
TEST(LimitTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    TChildOutput output;
    const char* limit;  // ulimit -f, in blocks of 512 bytes
    std::size_t kept;   // bytes of the unlimited run's output that reach the file
    int exitCode;
  };
  const Case cases[] = {
      {"the program's output", {INVOKEBENCH_PATH}, TChildOutput::kFile, "0", 0, 0},
      {"a report", {RAISETEST_PATH, "count"}, TChildOutput::kFileWithError, "0", 0, 1},
      {"a report cut at 512 bytes",
       {RAISETEST_PATH, "long"},
       TChildOutput::kFileWithError,
       "1",
       512,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto unlimited = RunChild(c.argv, c.output);
    ASSERT_GE(unlimited.Out.size(), c.kept);
    const auto run = RunChildUnder(std::string("-f ") + c.limit, c.argv, c.output);
    EXPECT_FALSE(run.Killed);
    EXPECT_EQ(run.ExitCode, c.exitCode);
    EXPECT_EQ(run.Out, unlimited.Out.substr(0, c.kept));
    EXPECT_EQ(run.Err, "");
  }
}

}  // namespace
