// The real programs under the resource limits that POSIX systems set on a process (ulimit):
// a limit makes a write or an allocation fail, and the run must go on as it would have.
#include <gtest/gtest.h>

#include <regex>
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

// The least limit in [low, high] under which `holds` holds, where it holds at `high` and, once it
// holds, under every higher limit.
template <class TPredicate>
long LeastLimit(long low, long high, TPredicate holds) {
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (holds(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high;
}

// Under an address-space limit too tight for the program, it runs out of memory: at its start-up,
// at its first use, or wherever its body takes the heap; it reports the error and ends with exit
// code 1, as for any other error, wherever it could start at all (the C++ run-time once ended it
// with exit code 134, finding no memory for the error). The limits are found by search: the least
// under which the system's loader starts the program (it fails with exit code 127, or on 32-bit
// x86 with a fault before the program has run, having written nothing), and for the benchmark the
// least under which it runs to its end; every limit from the first to the second, and for a body
// that takes all the heap the next 256 KB, is tried a page apart.
TEST(LimitTest, RunningOutOfMemoryIsReportedWhereverTheProgramStarts) {
  if (TestSupport::ChildrenRunUnderAnEmulator()) {
    GTEST_SKIP() << "under the emulator the limit bounds the emulator's memory (its translation "
                    "buffer alone takes 128 MB), not the program's";
  }
  constexpr long kRoomy = 4L << 20;  // KB: 4 GB
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool runsToItsEnd;  // under a limit high enough
  };
  const Case cases[] = {
      {"the benchmark", {INVOKEBENCH_PATH}, true},
      {"a body that takes all the heap", {RAISETEST_PATH, "exhaust"}, false},
  };
  const std::regex report(
      "(Alpha up\\r\\nBeta up\\r\\nbody\\r\\n)?"
      "Exception [^ ]+ in module [^ ]+ at [0-9A-F]{8}\\.\\r\\n"
      "[^\\r\\n]*\\r\\n\\r\\n(raisetest down\\r\\nBeta down\\r\\n)?"
      "(Alpha down\\r\\n)?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runUnder = [&](long kilobytes) {
      return RunChildUnder("-v " + std::to_string(kilobytes), c.argv,
                           TChildOutput::kMergedWithError);
    };
    const auto roomy = runUnder(kRoomy);
    if (roomy.ExitCode != (c.runsToItsEnd ? 0 : 1)) {
      // a sanitizer's run-time reserves far more address space than that, and will not start
      GTEST_SKIP() << "the program does not run under an address-space limit here: " << roomy.Err;
    }
    const long starts = LeastLimit(0, kRoomy, [&](long kb) {
      const auto run = runUnder(kb);
      return run.ExitCode != 127 && !(run.Killed && run.Err.empty());
    });
    const long ends =
        c.runsToItsEnd
            ? LeastLimit(starts, kRoomy, [&](long kb) { return runUnder(kb).ExitCode == 0; })
            : starts + 256;
    ASSERT_LE(ends - starts, 1024) << "KB between the limits";
    std::size_t reported = 0;
    for (long kb = starts; kb < ends; kb += 4) {
      SCOPED_TRACE(testing::Message() << "ulimit -v " << kb << " (starts at " << starts << ")");
      const auto run = runUnder(kb);
      EXPECT_FALSE(run.Killed);
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_TRUE(std::regex_match(run.Err, report)) << run.Err;
      reported += run.ExitCode == 1 ? 1U : 0U;
    }
    EXPECT_GT(reported, 0U) << "no limit under which the program started and ran out";
  }
}

}  // namespace
