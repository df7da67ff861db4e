#include <gtest/gtest.h>

#include <limits>

#include "System.Diagnostics.hpp"

namespace {

using System::Int64;
using System::Diagnostics::SelectClock;
using System::Diagnostics::TStopwatch;

int NoMonotonicClock(clockid_t, timespec*) noexcept { return -1; }

TEST(StopwatchTest, FallsBackToAMillisecondTickCount) {
  const auto fallback = SelectClock(&NoMonotonicClock);
  EXPECT_FALSE(fallback.IsHighResolution);
  EXPECT_EQ(fallback.Frequency, 1000);
  const Int64 first = fallback.Now();
  EXPECT_GE(fallback.Now(), first);

  const auto monotonic = SelectClock(&clock_gettime);
  EXPECT_TRUE(monotonic.IsHighResolution);
  EXPECT_EQ(monotonic.Frequency, 1'000'000'000);
  EXPECT_TRUE(TStopwatch::IsHighResolution());
}

TEST(StopwatchTest, MillisecondsTruncateTowardZero) {
  constexpr Int64 kNs = 1'000'000'000;
  constexpr Int64 kMax = std::numeric_limits<Int64>::max();
  struct Case {
    Int64 ticks, frequency, ms;
  };
  const Case cases[] = {
      {0, kNs, 0},           {999'999, kNs, 0},
      {1'000'000, kNs, 1},   {1'999'999'999, kNs, 1999},
      {-1'500'000, kNs, -1}, {kMax, kNs, kMax / 1'000'000},
      {1500, 1000, 1500},    {kMax, 1000, kMax},
      {7, 3, 2333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " at " << c.frequency);
    EXPECT_EQ(TStopwatch::TicksToMilliseconds(c.ticks, c.frequency), c.ms);
  }
}

TEST(StopwatchTest, StartsStopsAndResets) {
  TStopwatch watch = TStopwatch::Create();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedTicks(), 0);
  watch = TStopwatch::StartNew();
  EXPECT_TRUE(watch.IsRunning());
  watch.Stop();
  const Int64 stopped = watch.ElapsedTicks();
  EXPECT_GE(stopped, 0);
  watch.Stop();  // a second stop changes nothing
  EXPECT_EQ(watch.ElapsedTicks(), stopped);
  watch.Start();
  watch.Start();  // starting a running watch keeps its start
  watch.Stop();
  EXPECT_GE(watch.ElapsedTicks(), stopped);
  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.ElapsedMilliseconds(), 0);
}

}  // namespace
