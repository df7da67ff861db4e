// The error report's edges, read from the real program: a message of any length, and the module
// named by its own file whatever the process was started as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "ChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TStdout;

const std::string kStartUp = "Alpha up\r\nBeta up\r\nbody\r\n";
const std::string kShutDown = "raisetest down\r\nBeta down\r\nAlpha down\r\n";

TEST(ReportTest, AMessageOfSeveralKilobytesKeepsTheReportsShape) {
  std::string message(5000, '0');  // as raisetest raises it: the digits 0 to 9 over and over
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('0' + i % 10);
  const auto run = RunChild({RAISETEST_PATH, "long"}, TStdout::kMergedWithStderr);
  EXPECT_EQ(run.exitCode, 1);
  const std::string tail = message + ".\r\n\r\n" + kShutDown;
  ASSERT_GT(run.err.size(), tail.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
  EXPECT_TRUE(std::regex_match(
      run.err.substr(0, run.err.size() - tail.size()),
      std::regex(kStartUp + "Exception Exception in module raisetest at [0-9A-F]{8}\\.\r\n")))
      << run.err.substr(0, 200);
}

// The report's first line, from the start of "Exception" to its line end.
std::string ReportHead(const std::string& err) {
  const auto start = err.find("Exception ");
  const auto end = err.find("\r\n", start);
  return start == std::string::npos ? std::string() : err.substr(start, end - start);
}

TEST(ReportTest, NamesTheModulesOwnFileWhateverTheProcessIsStartedAs) {
  char dir[] = "/tmp/raisetest-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/linked.exe";
  ASSERT_EQ(symlink(RAISETEST_PATH, link.c_str()), 0);
  struct Case {
    const char* raise;
    std::string module;  // where it is raised: in the library, or in raisetest's own code
  };
  const Case cases[] = {{"count", RTL_LIBRARY_MODULE}, {"dot", "raisetest"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raise);
    const std::string plain =
        ReportHead(RunChild({RAISETEST_PATH, c.raise}, TStdout::kMergedWithStderr).err);
    EXPECT_TRUE(std::regex_match(
        plain, std::regex("Exception E[A-Za-z]+ in module " + c.module + " at [0-9A-F]{8}\\.")))
        << plain;
    EXPECT_EQ(plain.find("at 00000000"), std::string::npos) << plain;
    const std::string started[][2] = {
        {"renamed", "exec -a /x/y/renamed.exe \"$0\" \"$1\""},
        {"empty argv[0]", "exec -a '' \"$0\" \"$1\""},
    };
    for (const auto& [name, script] : started) {
      SCOPED_TRACE(name);
      const auto run = RunChild({"/bin/bash", "-c", script, RAISETEST_PATH, c.raise},
                                TStdout::kMergedWithStderr);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(ReportHead(run.err), plain);  // the same file, the same offset
    }
    const auto linked = RunChild({link, c.raise}, TStdout::kMergedWithStderr);
    EXPECT_EQ(ReportHead(linked.err), plain) << "through " << link;
  }
  unlink(link.c_str());
  rmdir(dir);
}

}  // namespace
