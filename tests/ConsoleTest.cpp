#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>

#include "System.hpp"

namespace {

using System::Int64;
using System::TTextOutput;

// What can be read from `fd` now, without waiting.
std::string ReadAvailable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  fcntl(fd, F_SETFL, flags);
  return text;
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

TEST(ConsoleTest, APipeGetsFullBuffersAndTheRestOnFlush) {
  Pipe p;
  TTextOutput out(p.fds[1]);
  EXPECT_FALSE(out.IsTerminal());
  // the buffer holds 128 bytes: 127 stay, the 128th sends them all
  out.Writeln(12345);  // a line end does not write to a pipe
  EXPECT_EQ(ReadAvailable(p.fds[0]), "");
  out.Write(std::string(120, 'x'));  // 127 bytes held
  EXPECT_EQ(ReadAvailable(p.fds[0]), "");
  out.Write("yz");  // the 128th byte: 128 bytes go out, one stays
  EXPECT_EQ(ReadAvailable(p.fds[0]), "12345\r\n" + std::string(120, 'x') + "y");
  out.Flush();
  EXPECT_EQ(ReadAvailable(p.fds[0]), "z");
  out.Flush();  // nothing held: nothing written
  EXPECT_EQ(ReadAvailable(p.fds[0]), "");
}

TEST(ConsoleTest, ATerminalGetsEachLineAtItsEnd) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // no CR LF translation: read back exactly what was written
  tcsetattr(slave, TCSANOW, &raw);
  {
    TTextOutput out(slave);
    EXPECT_TRUE(out.IsTerminal());
    out.Write(7);
    usleep(20'000);  // a pty hands over asynchronously; nothing may be there yet
    EXPECT_EQ(ReadAvailable(master), "");
    out.Writeln();
    std::string got;
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
      got += ReadAvailable(master);
      if (got.size() < 3) usleep(10'000);
    }
    EXPECT_EQ(got, "7\r\n");
  }
  close(slave);
  close(master);
}

TEST(ConsoleTest, WritesIntegersInDecimal) {
  const Int64 values[] = {
      0, 7, -1, 2000001, std::numeric_limits<Int64>::max(), std::numeric_limits<Int64>::min()};
  Pipe p;
  TTextOutput out(p.fds[1]);
  for (const Int64 v : values) out.Writeln(v);
  out.Flush();
  EXPECT_EQ(ReadAvailable(p.fds[0]),
            "0\r\n7\r\n-1\r\n2000001\r\n9223372036854775807\r\n-9223372036854775808\r\n");
}

TEST(ConsoleTest, AFailedWriteChangesNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads: every write fails with EPIPE (SIGPIPE is ignored)
  TTextOutput out(fds[1]);
  out.Write(std::string(3 * TTextOutput::kBufferSize, 'x'));
  out.Writeln(1);
  out.Flush();
  close(fds[1]);
  // still here: the start-up made a closed pipe fail the write instead of killing the process
  struct sigaction action {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
}

}  // namespace
