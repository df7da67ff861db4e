// Runs the real programs as child processes and reads their real output and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TChildOutput;
using TestSupport::TChildRun;

const std::regex kTwoLines("[0-9]+\r\n[0-9]+\r\n");

TEST(InvokeBenchTest, WritesTwoLinesOfMillisecondsAndNothingElse) {
  for (const TChildOutput output : {TChildOutput::kPipe, TChildOutput::kFile}) {
    SCOPED_TRACE(output == TChildOutput::kPipe ? "to a pipe" : "to a file");
    const TChildRun run = RunChild({INVOKEBENCH_PATH, "ignored", "arguments"}, output);
    EXPECT_TRUE(std::regex_match(run.Out, kTwoLines)) << run.Out;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.ExitCode, 0);
  }
}

TEST(InvokeBenchTest, AFailedWriteKeepsExitCodeZero) {
  std::vector<TChildOutput> outputs = {TChildOutput::kClosedPipe};
  // a full disk as /dev/full shows it; Windows has no such device, and there the closed pipe is
  // the failed write that can be seen
  if (TestSupport::HasFullDevice()) outputs.push_back(TChildOutput::kFullDevice);
  // the null device takes every write; on Windows it is a character device, written a line at a
  // time like a console
  outputs.push_back(TChildOutput::kNullDevice);
  for (const TChildOutput output : outputs) {
    SCOPED_TRACE(static_cast<int>(output));
    const TChildRun run = RunChild({INVOKEBENCH_PATH}, output);
    EXPECT_FALSE(run.Killed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
  }
}

// Output that does not wait for the reader finds the pipe full at first: the program waits for it
// to take more and goes on, and every byte arrives, in order.
TEST(InvokeBenchTest, AFullPipeThatDoesNotWaitIsWaitedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::regex expected;
  };
  const Case cases[] = {
      {"the program", {INVOKEBENCH_PATH}, kTwoLines},
      {"start-up and shut-down lines",
       {RAISETEST_PATH, "ok"},
       std::regex("Alpha up\r\nBeta up\r\nbody\r\nraisetest down\r\nBeta down\r\n"
                  "Alpha down\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChildRun run = RunChild(c.argv, TChildOutput::kFullPipeThatDoesNotWait);
    EXPECT_TRUE(std::regex_match(run.Out, c.expected)) << run.Out;
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
  }
}

// A file name as a regular expression that matches it exactly.
std::string Literally(std::string_view name) {
  std::string pattern;
  for (const char c : name) {
    if (c == '.') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The files that the report names: the program's, and the library's (the program itself, unless
// the library is a shared one).
const std::string kProgramModule = Literally(RAISETEST_FILE_NAME);
const std::string kLibraryModule = Literally(RTL_LIBRARY_MODULE);

TEST(ErrorReportTest, ReportsAnEscapedErrorAfterTheBufferedOutput) {
  struct Case {
    const char* name;
    const char* expected;  // regex over stdout and stderr together; @M@ is the module
    bool raisedInLibrary;
  };
  const char* const shutdown = "raisetest down\r\nBeta down\r\nAlpha down\r\n";
  const Case cases[] = {
      {"count",
       "Exception EInvocationError in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Parameter count mismatch\\.\r\n\r\n",
       true},
      {"type",
       "Exception ENotFound in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Type \"CoolUnit\\.TNoSuchClass\" not found\\.\r\n\r\n",
       true},
      {"method",
       "Exception ENotFound in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Method \"Bar\" not found in CoolUnit\\.TCoolClass\\.\r\n\r\n",
       true},
      {"unbox",
       "Exception EInvalidCast in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Invalid class typecast\\.\r\n\r\n",
       true},
      {"dot",
       "Exception Exception in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Ends with a full stop\\.\r\n\r\n",
       false},
      {"empty", "Exception Exception in module @M@ at [0-9A-F]{8}\\.\r\n\r\n\r\n", false},
      // the line breaks of a message are not the report's
      {"lines",
       "Exception Exception in module @M@ at [0-9A-F]{8}\\.\r\n"
       "three  lines in one\\.\r\n\r\n",
       false},
      {"template",
       "Exception ETagged<RaiseTest::TTag> in module @M@ at [0-9A-F]{8}\\.\r\n"
       "Raised by a template\\.\r\n\r\n",
       false},
      {"foreign",
       "Exception std::runtime_error in module @M@ at [0-9A-F]{8}\\.\r\n"
       "not the platform's\\.\r\n\r\n",
       false},
      {"foreign-empty", "Exception std::runtime_error in module @M@ at [0-9A-F]{8}\\.\r\n\r\n\r\n",
       false},
      {"rethrown",
       "caught\r\nException std::logic_error in module @M@ at [0-9A-F]{8}\\.\r\n"
       "caught, then thrown again\\.\r\n\r\n",
       false},
      {"int",
       "Exception int in module @M@ at [0-9A-F]{8}\\.\r\n"
       "The error carries no message\\.\r\n\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChildRun run = RunChild({RAISETEST_PATH, c.name}, TChildOutput::kMergedWithError);
    std::string report = c.expected;
    report.replace(report.find("@M@"), 3, c.raisedInLibrary ? kLibraryModule : kProgramModule);
    const std::string expected = "Alpha up\r\nBeta up\r\nbody\r\n" + report + shutdown;
    EXPECT_TRUE(std::regex_match(run.Err, std::regex(expected))) << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
    // every error is put down to where it was raised: a platform error knows the place, and any
    // other is noted as it escapes
    EXPECT_EQ(run.Err.find(" at 00000000."), std::string::npos);
  }
}

// The report names the file that the program was loaded from, also when that file is removed or
// replaced while the program runs.
TEST(ErrorReportTest, NamesTheProgramsFileOnceItIsGone) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("rtl-lateraise-" + std::to_string(std::random_device()()));
  const std::string name = "lateraise" + fs::path(RAISETEST_PATH).extension().string();
  const std::string program = (dir / name).string();
  const std::string other = (dir / "other").string();
  struct Case {
    const char* name;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"removed", {program, "remove", program}},
      {"replaced", {program, "replace", program, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dir);
    fs::copy_file(RAISETEST_PATH, program, fs::copy_options::overwrite_existing);
    fs::copy_file(RAISETEST_PATH, other, fs::copy_options::overwrite_existing);
    const TChildRun run = RunChild(c.argv, TChildOutput::kMergedWithError);
    fs::remove_all(dir);
    if (run.Err.find("the file stays") != std::string::npos) {
      GTEST_SKIP() << "this system keeps the file of a running program: " << c.name;
    }
    EXPECT_TRUE(std::regex_search(
        run.Err, std::regex("\r\nException Exception in module " + Literally(name) +
                            " at [0-9A-F]{8}\\.\r\nRaised after the file went\\.\r\n")))
        << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
}

// Where the system names no file for the module, the report names the program's own module as
// its record names it, never an empty name.
TEST(ErrorReportTest, NamesTheProgramsModuleWhereTheSystemNamesNoFile) {
  const TChildRun run = RunChild({RAISETEST_NAMELESS_PATH, "dot"}, TChildOutput::kMergedWithError);
  EXPECT_TRUE(std::regex_search(
      run.Err, std::regex("\r\nException Exception in module raisetest at [0-9A-F]{8}\\.\r\n"
                          "Ends with a full stop\\.\r\n")))
      << run.Err;
  EXPECT_EQ(run.ExitCode, 1);
}

TEST(ErrorReportTest, StartUpRunsInOrderAndShutDownInReverse) {
  const TChildRun ok = RunChild({RAISETEST_PATH, "ok"});
  EXPECT_EQ(ok.Out, "Alpha up\r\nBeta up\r\nbody\r\nraisetest down\r\nBeta down\r\nAlpha down\r\n");
  EXPECT_EQ(ok.ExitCode, 0);
  EXPECT_EQ(ok.Err, "");
  // a failing step stops the rest, and only the modules that started shut down
  const TChildRun failed = RunChild({RAISETEST_PATH, "startup"}, TChildOutput::kMergedWithError);
  EXPECT_TRUE(std::regex_match(
      failed.Err, std::regex("Alpha up\r\nException Exception in module " + kProgramModule +
                             " at [0-9A-F]{8}\\.\r\nBeta cannot start\\.\r\n\r\nAlpha down\r\n")))
      << failed.Err;
  EXPECT_EQ(failed.ExitCode, 1);
  // before System.SysUtils has started, only the bare line of System
  const TChildRun early = RunChild({RAISETEST_PATH, "early"}, TChildOutput::kMergedWithError);
  EXPECT_EQ(early.Err, "Alpha up\r\nRuntime error 217 at 00000000\r\nAlpha down\r\n");
  EXPECT_EQ(early.ExitCode, 1);
}
}  // namespace
