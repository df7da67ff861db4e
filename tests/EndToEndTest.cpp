// Runs the real programs as child processes and reads their real output and exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.hpp"

extern char** environ;

namespace TestSupport {

namespace {
std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}
}  // namespace

TRun RunChild(const std::vector<std::string>& argv, TStdout mode) {
  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  int terminal = -1;  // the master side of a pseudo-terminal, for kTerminal
  int terminalSlave = -1;
  const bool onTerminal = mode == TStdout::kTerminal || mode == TStdout::kTerminalMergedWithStderr;
  if (onTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    grantpt(terminal);
    unlockpt(terminal);
    terminalSlave = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminalSlave, 0);
    termios raw{};
    tcgetattr(terminalSlave, &raw);
    cfmakeraw(&raw);  // no CR LF translation: read back exactly what was written
    tcsetattr(terminalSlave, TCSANOW, &raw);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  switch (mode) {
    case TStdout::kPipe:
    case TStdout::kClosedPipe:
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
      break;
    case TStdout::kMergedWithStderr:
      posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDOUT_FILENO);
      break;
    case TStdout::kDevFull:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case TStdout::kTerminal:
    case TStdout::kTerminalMergedWithStderr:
      posix_spawn_file_actions_adddup2(&actions, terminalSlave, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, terminalSlave);
      posix_spawn_file_actions_addclose(&actions, terminal);
      break;
  }
  if (mode == TStdout::kTerminalMergedWithStderr) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  }
  for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (mode == TStdout::kClosedPipe) close(outPipe[0]);  // like `| true`: nobody reads
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (terminalSlave >= 0) close(terminalSlave);
  TRun run;
  EXPECT_EQ(spawned, 0) << argv[0];
  if (spawned == 0) {
    // stderr is small, so reading stdout to its end first cannot deadlock
    // a terminal's master reads until the child is gone (then EIO)
    if (onTerminal) run.out = ReadAll(terminal);
    if (mode != TStdout::kClosedPipe) run.out += ReadAll(outPipe[0]);
    run.err = ReadAll(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  if (mode != TStdout::kClosedPipe) close(outPipe[0]);
  close(errPipe[0]);
  if (terminal >= 0) close(terminal);
  return run;
}

}  // namespace TestSupport

namespace {

using TestSupport::RunChild;
using TestSupport::TRun;
using TestSupport::TStdout;

const std::regex kTwoLines("[0-9]+\r\n[0-9]+\r\n");

TEST(InvokeBenchTest, WritesTwoLinesOfMillisecondsAndNothingElse) {
  const TRun run = RunChild({INVOKEBENCH_PATH, "ignored", "arguments"});
  EXPECT_TRUE(std::regex_match(run.out, kTwoLines)) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(InvokeBenchTest, WritesTheSameLinesToATerminal) {
  const TRun run = RunChild({INVOKEBENCH_PATH}, TStdout::kTerminal);
  EXPECT_TRUE(std::regex_match(run.out, kTwoLines)) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(InvokeBenchTest, AFailedWriteKeepsExitCodeZero) {
  for (const TStdout mode : {TStdout::kClosedPipe, TStdout::kDevFull}) {
    SCOPED_TRACE(mode == TStdout::kClosedPipe ? "closed pipe" : "/dev/full");
    const TRun run = RunChild({INVOKEBENCH_PATH}, mode);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
  }
}

// The module an error raised inside the library is put down to.
constexpr const char* kLibraryModule = RTL_LIBRARY_MODULE;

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
      {"foreign", "Exception std::runtime_error in module @M@ at 00000000\\.\r\n\r\n\r\n", false},
      {"int", "Exception int in module @M@ at 00000000\\.\r\n\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = RunChild({RAISETEST_PATH, c.name}, TStdout::kMergedWithStderr);
    std::string report = c.expected;
    report.replace(report.find("@M@"), 3, c.raisedInLibrary ? kLibraryModule : "raisetest");
    const std::string expected = "Alpha up\r\nBeta up\r\nbody\r\n" + report + shutdown;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(expected))) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    if (std::strstr(c.expected, "00000000") == nullptr) {
      // a platform error knows where it was raised
      EXPECT_EQ(run.err.find(" at 00000000."), std::string::npos);
    }
  }
}

TEST(ErrorReportTest, StartUpRunsInOrderAndShutDownInReverse) {
  const TRun ok = RunChild({RAISETEST_PATH, "ok"});
  EXPECT_EQ(ok.out, "Alpha up\r\nBeta up\r\nbody\r\nraisetest down\r\nBeta down\r\nAlpha down\r\n");
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.err, "");
  // a failing step stops the rest, and only the modules that started shut down
  const TRun failed = RunChild({RAISETEST_PATH, "startup"}, TStdout::kMergedWithStderr);
  EXPECT_TRUE(std::regex_match(
      failed.err,
      std::regex("Alpha up\r\nException Exception in module raisetest at [0-9A-F]{8}\\.\r\n"
                 "Beta cannot start\\.\r\n\r\nAlpha down\r\n")))
      << failed.err;
  EXPECT_EQ(failed.exitCode, 1);
  // before System.SysUtils has started, only the bare line of System
  const TRun early = RunChild({RAISETEST_PATH, "early"}, TStdout::kMergedWithStderr);
  EXPECT_EQ(early.err, "Alpha up\r\nRuntime error 217 at 00000000\r\nAlpha down\r\n");
  EXPECT_EQ(early.exitCode, 1);
}

// The valgrind that the call-count tests run under, or nullptr with the reason it cannot run.
#if defined(VALGRIND_PATH)
constexpr const char* kValgrind = VALGRIND_PATH;
constexpr const char* kNoValgrind = "";
#else
constexpr const char* kValgrind = nullptr;
constexpr const char* kNoValgrind = VALGRIND_MISSING;
#endif

// Under callgrind, count the calls of Foo's code entry: both series go through it.
TEST(InvokeBenchTest, EachSeriesCallsTheEntryAMillionTimes) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  char dir[] = "/tmp/invokebench-callgrind-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string outFile = std::string(dir) + "/callgrind.out";
  const TRun run =
      RunChild({kValgrind, "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                "--callgrind-out-file=" + outFile, INVOKEBENCH_PATH});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::regex_match(run.out, kTwoLines)) << run.out;
  std::ifstream profile(outFile);
  std::string line;
  std::string callee;
  long long calls = 0;
  while (std::getline(profile, line)) {
    if (line.rfind("cfn=", 0) == 0) {
      callee = line.substr(4);
    } else if (line.rfind("calls=", 0) == 0 &&
               callee.find("MethodEntry<&CoolUnit::TCoolClass::Foo") != std::string::npos) {
      calls += std::stoll(line.substr(6));
    }
  }
  EXPECT_EQ(calls, 2'000'000);
  std::remove(outFile.c_str());
  rmdir(dir);
}

// Under memcheck, count the heap blocks of a whole run: a few for the index of types, none per
// call (2,000,000 calls would show as millions).
TEST(InvokeBenchTest, AWholeRunAllocatesAFewBlocks) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  const TRun run = RunChild({kValgrind, "--tool=memcheck", "--leak-check=no", INVOKEBENCH_PATH});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::regex_match(run.out, kTwoLines)) << run.out;
  std::smatch usage;
  ASSERT_TRUE(std::regex_search(run.err, usage, std::regex("total heap usage: ([0-9,]+) allocs")))
      << run.err;
  std::string count = usage[1];
  std::erase(count, ',');
  EXPECT_LT(std::stoll(count), 100) << usage[0];
}

}  // namespace
