// Counts under valgrind, which runs on Linux only: the calls of the code entry and the heap
// blocks of a whole run of the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TChildRun;

const std::regex kTwoLines("[0-9]+\r\n[0-9]+\r\n");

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
  const TChildRun run =
      RunChild({kValgrind, "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                "--callgrind-out-file=" + outFile, INVOKEBENCH_PATH});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(std::regex_match(run.Out, kTwoLines)) << run.Out;
  // the entry itself, not a function named after it (Foo's own invoker names its entry)
  const std::regex entry("^[^<(]*MethodEntry<&CoolUnit::TCoolClass::Foo");
  std::ifstream profile(outFile);
  std::string line;
  std::string callee;
  long long calls = 0;
  while (std::getline(profile, line)) {
    if (line.rfind("cfn=", 0) == 0) {
      callee = line.substr(4);
    } else if (line.rfind("calls=", 0) == 0 && std::regex_search(callee, entry)) {
      calls += std::stoll(line.substr(6));
    }
  }
  EXPECT_EQ(calls, 2'000'000);
  std::remove(outFile.c_str());
  rmdir(dir);
}

// The exit code that memcheck gives a run that lost a block (one that nothing points at).
constexpr int kLost = 99;

// `argv` run under memcheck, which checks for lost blocks at the end.
std::vector<std::string> UnderMemcheck(const std::vector<std::string>& argv) {
  std::vector<std::string> words = {kValgrind, "--tool=memcheck", "--leak-check=full",
                                    "--errors-for-leak-kinds=definite,indirect",
                                    "--error-exitcode=" + std::to_string(kLost)};
  words.insert(words.end(), argv.begin(), argv.end());
  return words;
}

// Under memcheck, count the heap blocks of a whole run: a few for the index of types, none per
// call (2,000,000 calls would show as millions); none of them lost.
TEST(InvokeBenchTest, AWholeRunAllocatesAFewBlocks) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  const TChildRun run = RunChild(UnderMemcheck({INVOKEBENCH_PATH}));
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(std::regex_match(run.Out, kTwoLines)) << run.Out;
  std::smatch usage;
  ASSERT_TRUE(std::regex_search(run.Err, usage, std::regex("total heap usage: ([0-9,]+) allocs")))
      << run.Err;
  std::string count = usage[1];
  std::erase(count, ',');
  EXPECT_LT(std::stoll(count), 100) << usage[0];
}
// Under memcheck no run of a program leaves a block that nothing points at, whatever it raises:
// what a program keeps to its end is still reachable, and what it drops it frees.
TEST(ErrorReportTest, NoRunLosesABlock) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  struct Case {
    const char* name;
    int exitCode;
  };
  const Case cases[] = {{"ok", 0},    {"count", 1},   {"type", 1},          {"method", 1},
                        {"unbox", 1}, {"dot", 1},     {"empty", 1},         {"template", 1},
                        {"long", 1},  {"foreign", 1}, {"foreign-empty", 1}, {"rethrown", 1},
                        {"int", 1},   {"startup", 1}, {"early", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChildRun run = RunChild(UnderMemcheck({RAISETEST_PATH, c.name}));
    EXPECT_NE(run.ExitCode, kLost) << run.Err;
    EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
  }
}

// The tests that count allocations cannot hold under memcheck, whose operator new takes the place
// of the one that counts: there they say so and skip.
TEST(ValgrindTest, TestsThatCountAllocationsSkipUnderIt) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  const TChildRun run =
      RunChild({kValgrind, "--tool=memcheck", RTL_TESTS_PATH,
                "--gtest_filter=AllocationCounterTest.*:LookupTest.AllocatesNothing:"
                "InvokeTest.AllocatesNothing"});
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_NE(run.Out.find("[  SKIPPED ] 3 tests"), std::string::npos) << run.Out;
}

}  // namespace
