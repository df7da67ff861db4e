// Output to a terminal and to a closed pipe where the system lets a test see them: a
// pseudo-terminal, and the SIGPIPE that a write to a closed pipe raises on POSIX systems.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <string>

#include "SeriesExpected.hpp"
#include "invokebench/System.hpp"
#include "posix/PosixChildProcess.hpp"

namespace {

using System::TTextOutput;
using TestSupport::TPseudoTerminal;

TEST(ConsoleTest, ATerminalGetsEachLineAtItsEnd) {
  TPseudoTerminal terminal;
  TTextOutput out(terminal.Slave());
  EXPECT_TRUE(out.IsTerminal());
  out.Write(7);
  usleep(20'000);  // a pty hands over asynchronously; nothing may be there yet
  EXPECT_EQ(terminal.ReadAvailable(), "");
  out.Writeln();
  std::string got;
  for (int i = 0; i < 100 && got.size() < 3; ++i) {
    got += terminal.ReadAvailable();
    if (got.size() < 3) usleep(10'000);
  }
  EXPECT_EQ(got, "7\r\n");
}

TEST(ConsoleTest, AClosedPipeFailsTheWriteInsteadOfEndingTheProcess) {
  // the start-up ignores SIGPIPE, so that a write to a closed pipe fails with EPIPE
  struct sigaction action {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
}

TEST(InvokeBenchTest, WritesTheSameLinesToATerminal) {
  TPseudoTerminal terminal;
  const TestSupport::TChildRun run = RunChildOnTerminal({INVOKEBENCH_PATH}, terminal);
  EXPECT_TRUE(std::regex_match(run.Out, std::regex("[0-9]+\r\n[0-9]+\r\n"))) << run.Out;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.ExitCode, 0);
}

TEST(SeriesTest, OnATerminalTheFirstLineShowsBeforeTheDirectSeriesStarts) {
  using SeriesExpected::kReadings;
  TPseudoTerminal terminal;
  const auto run = RunChildOnTerminal({INVOKEBENCH_SCRIPTED_PATH}, terminal, /*errorToo=*/true);
  EXPECT_EQ(run.Out, SeriesExpected::kUnits + kReadings[0] + kReadings[1] + kReadings[2] + "7\r\n" +
                         kReadings[3] + kReadings[4] + "2\r\n");
  EXPECT_EQ(run.ExitCode, 0);
}

}  // namespace
