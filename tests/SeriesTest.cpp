// The program's two series, made exact by its test build (scripted/): the clock's readings are
// fixed, and each reading tells what the program did since the one before.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TStdout;

const std::string kUnits =
    "units: System SysInit System.TypInfo System.SysUtils System.Rtti System.Diagnostics "
    "CoolUnit\n";
const std::string kSeries =
    "Foo called 1000000 times, first (1, 2), last (1000000, 1000001) = 2000001\n";
// Readings: the clock is picked (1); the reflective series runs from 2 to 3, the direct series
// from 4 to 5. Reading 3 is taken after 7.999999 ms, reading 5 after 2 ms of its own series.
const std::string kReadings[] = {
    "clock 1: Foo called 0 times\n", "clock 2: Foo called 0 times\n", "clock 3: " + kSeries,
    "clock 4: Foo called 0 times\n", "clock 5: " + kSeries,
};

TEST(SeriesTest, EachLineIsItsOwnSeriesTimedFromZero) {
  // on a terminal the first line shows as soon as it is written, before the direct series starts
  const auto terminal = RunChild({INVOKEBENCH_SCRIPTED_PATH}, TStdout::kTerminalMergedWithStderr);
  EXPECT_EQ(terminal.out, kUnits + kReadings[0] + kReadings[1] + kReadings[2] + "7\r\n" +
                              kReadings[3] + kReadings[4] + "2\r\n");
  EXPECT_EQ(terminal.exitCode, 0);
  // to a pipe both lines arrive together at the end
  const auto pipe = RunChild({INVOKEBENCH_SCRIPTED_PATH}, TStdout::kMergedWithStderr);
  EXPECT_EQ(pipe.err, kUnits + kReadings[0] + kReadings[1] + kReadings[2] + kReadings[3] +
                          kReadings[4] + "7\r\n2\r\n");
  EXPECT_EQ(pipe.exitCode, 0);
}

}  // namespace
