// The program's two series, made exact by its test build (scripted/): the clock's readings are
// fixed, and each reading tells what the program did since the one before.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.hpp"
#include "SeriesExpected.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TChildOutput;

using SeriesExpected::kReadings;
using SeriesExpected::kUnits;

TEST(SeriesTest, EachLineIsItsOwnSeriesTimedFromZero) {
  // to a pipe both lines arrive together at the end (on a terminal, see TerminalTest)
  const auto pipe = RunChild({INVOKEBENCH_SCRIPTED_PATH}, TChildOutput::kMergedWithError);
  EXPECT_EQ(pipe.Err, kUnits + kReadings[0] + kReadings[1] + kReadings[2] + kReadings[3] +
                          kReadings[4] + "7\r\n2\r\n");
  EXPECT_EQ(pipe.ExitCode, 0);
}

}  // namespace
