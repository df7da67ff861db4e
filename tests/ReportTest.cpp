// The error report's edges, read from the real program: a message of any length.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TChildOutput;

const std::string kStartUp = "Alpha up\r\nBeta up\r\nbody\r\n";
const std::string kShutDown = "raisetest down\r\nBeta down\r\nAlpha down\r\n";

// A file name as a regular expression that matches it exactly.
std::string Literally(const std::string& name) {
  return std::regex_replace(name, std::regex("[.]"), "\\.");
}

TEST(ReportTest, AMessageOfSeveralKilobytesKeepsTheReportsShape) {
  std::string message(5000, '0');  // as raisetest raises it: the digits 0 to 9 over and over
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('0' + i % 10);
  const auto run = RunChild({RAISETEST_PATH, "long"}, TChildOutput::kMergedWithError);
  EXPECT_EQ(run.ExitCode, 1);
  const std::string tail = message + ".\r\n\r\n" + kShutDown;
  ASSERT_GT(run.Err.size(), tail.size()) << run.Err;
  EXPECT_EQ(run.Err.substr(run.Err.size() - tail.size()), tail);
  EXPECT_TRUE(
      std::regex_match(run.Err.substr(0, run.Err.size() - tail.size()),
                       std::regex(kStartUp + "Exception Exception in module " +
                                  Literally(RAISETEST_FILE_NAME) + " at [0-9A-F]{8}\\.\r\n")))
      << run.Err.substr(0, 200);
}

}  // namespace
