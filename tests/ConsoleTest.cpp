#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ChildProcess.hpp"
#include "invokebench/System.hpp"

namespace {

using System::Int64;
using System::TTextOutput;
using TestSupport::TPipe;

TEST(ConsoleTest, APipeGetsFullBuffersAndTheRestOnFlush) {
  TPipe p;
  TTextOutput out(p.WriteEnd());
  EXPECT_FALSE(out.IsTerminal());
  // the buffer holds 128 bytes: 127 stay, the 128th sends them all
  out.Writeln(12345);  // a line end does not write to a pipe
  EXPECT_EQ(p.ReadAvailable(), "");
  out.Write(std::string(120, 'x'));  // 127 bytes held
  EXPECT_EQ(p.ReadAvailable(), "");
  out.Write("yz");  // the 128th byte: 128 bytes go out, one stays
  EXPECT_EQ(p.ReadAvailable(), "12345\r\n" + std::string(120, 'x') + "y");
  out.Flush();
  EXPECT_EQ(p.ReadAvailable(), "z");
  out.Flush();  // nothing held: nothing written
  EXPECT_EQ(p.ReadAvailable(), "");
}

TEST(ConsoleTest, WritesIntegersInDecimal) {
  const Int64 values[] = {
      0, 7, -1, 2000001, std::numeric_limits<Int64>::max(), std::numeric_limits<Int64>::min()};
  TPipe p;
  TTextOutput out(p.WriteEnd());
  for (const Int64 v : values) out.Writeln(v);
  out.Flush();
  EXPECT_EQ(p.ReadAvailable(),
            "0\r\n7\r\n-1\r\n2000001\r\n9223372036854775807\r\n-9223372036854775808\r\n");
}

TEST(ConsoleTest, WritesTheBytesExactlyAsGiven) {
  // no text-mode translation: a lone LF stays one byte, CR LF stays two
  TPipe p;
  TTextOutput out(p.WriteEnd());
  out.Write(std::string_view("a\nb\r\nc\r\0d", 9));
  out.Writeln();
  out.Flush();
  EXPECT_EQ(p.ReadAvailable(), std::string("a\nb\r\nc\r\0d\r\n", 11));
}

TEST(ConsoleTest, AFailedWriteChangesNothing) {
  TPipe p;
  p.CloseReadEnd();  // nobody reads: every write fails
  TTextOutput out(p.WriteEnd());
  out.Write(std::string(3 * TTextOutput::kBufferSize, 'x'));
  out.Writeln(1);
  out.Flush();
  // still here, and the output still works: nothing was raised and nothing ended the process
  EXPECT_FALSE(out.IsTerminal());
}

}  // namespace
