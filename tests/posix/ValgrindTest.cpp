// Counts under valgrind, which runs on Linux only: the calls of the code entry and the heap
// blocks of a whole run of the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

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

// Under memcheck, count the heap blocks of a whole run: a few for the index of types, none per
// call (2,000,000 calls would show as millions).
TEST(InvokeBenchTest, AWholeRunAllocatesAFewBlocks) {
  if (kValgrind == nullptr) GTEST_SKIP() << kNoValgrind;
  const TChildRun run =
      RunChild({kValgrind, "--tool=memcheck", "--leak-check=no", INVOKEBENCH_PATH});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(std::regex_match(run.Out, kTwoLines)) << run.Out;
  std::smatch usage;
  ASSERT_TRUE(std::regex_search(run.Err, usage, std::regex("total heap usage: ([0-9,]+) allocs")))
      << run.Err;
  std::string count = usage[1];
  std::erase(count, ',');
  EXPECT_LT(std::stoll(count), 100) << usage[0];
}
}  // namespace
