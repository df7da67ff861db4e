#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "invokebench/System.Diagnostics.hpp"
#include "invokebench/platform/Platform.hpp"

namespace {

using System::Int64;
using System::Diagnostics::kPlatformClock;
using System::Diagnostics::SelectClock;
using System::Diagnostics::TClockFunctions;
using System::Diagnostics::TStopwatch;

bool NoCounter(Int64& /*ticks*/) noexcept { return false; }
std::uint32_t TickCountNearWrap() noexcept { return 0xFFFF'FFF0u; }

TEST(StopwatchTest, FallsBackToAMillisecondTickCount) {
  const TClockFunctions noCounter{&NoCounter, &NoCounter, &TickCountNearWrap};
  const auto fallback = SelectClock(noCounter);
  EXPECT_FALSE(fallback.IsHighResolution);
  EXPECT_EQ(fallback.Frequency, 1000);
  EXPECT_EQ(fallback.Now(), 0xFFFF'FFF0);
  // the tick count wraps at 2^32: 0xFFFFFFF0 to 0x10 is 32 ms
  EXPECT_EQ(fallback.Between(0xFFFF'FFF0, 0x10), 32);

  const auto platform = SelectClock(kPlatformClock);
  EXPECT_TRUE(platform.IsHighResolution);
  EXPECT_GT(platform.Frequency, 0);
  EXPECT_TRUE(TStopwatch::IsHighResolution());
}

// The platform's two sources: the counter is the standard library's steady (monotonic) clock at
// the frequency it states, and the tick count counts milliseconds. A unit check of each clock,
// over a short sleep, with room for a loaded machine; no speed is measured.
TEST(StopwatchTest, PlatformCounterIsMonotonicAndTickCountCountsMilliseconds) {
  namespace Platform = System::Platform;
  using Steady = std::chrono::steady_clock;
  const auto seconds = [](Steady::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
  };
  Int64 frequency = 0;
  ASSERT_TRUE(Platform::CounterFrequency(frequency));
  ASSERT_GT(frequency, 0);
  const auto counterSeconds = [frequency] {
    Int64 ticks = 0;
    EXPECT_TRUE(Platform::ReadCounter(ticks));
    return static_cast<double>(ticks) / static_cast<double>(frequency);
  };
  // the same clock: each reading lies between the steady clock's readings around it
  const auto before = Steady::now();
  const double reading = counterSeconds();
  const auto after = Steady::now();
  EXPECT_GE(reading, seconds(before) - 0.001);
  EXPECT_LE(reading, seconds(after) + 0.001);
  Int64 last = 0;
  for (int i = 0; i < 1000; ++i) {
    Int64 ticks = 0;
    ASSERT_TRUE(Platform::ReadCounter(ticks));
    EXPECT_GE(ticks, last);
    last = ticks;
  }
  // over a sleep, the counter at its frequency and the tick count in milliseconds agree
  const double counterStart = counterSeconds();
  const std::uint32_t tickStart = Platform::TickCountMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double counterMs = (counterSeconds() - counterStart) * 1000;
  const std::uint32_t tickMs = Platform::TickCountMilliseconds() - tickStart;
  EXPECT_GE(counterMs, 200.0);
  EXPECT_NEAR(static_cast<double>(tickMs), counterMs, counterMs / 4 + 20);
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
