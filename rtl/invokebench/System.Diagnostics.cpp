/*
 * Times intervals on whichever clock SelectClock picks; the choice is made at the first use and
 * then shared, so stamps and frequency belong to the same clock. A stopwatch holds the sum of its
 * finished runs and the stamp of the current one. Start takes the stamp, Stop adds the distance
 * from it to the sum, and a reading while running adds that distance without storing it.
 */
#include "invokebench/System.Diagnostics.hpp"

#include "invokebench/platform/Platform.hpp"

namespace System::Diagnostics {

constinit const TClockFunctions kPlatformClock{&Platform::ReadCounter, &Platform::CounterFrequency,
                                               &Platform::TickCountMilliseconds};

namespace {

const TClockSource& Clock() noexcept {
  static const TClockSource clock = SelectClock(kPlatformClock);
  return clock;
}

}  // namespace

Int64 TClockSource::Now() const noexcept {
  if (!IsHighResolution) return Functions->TickCountMilliseconds();
  Int64 ticks = 0;
  Functions->ReadCounter(ticks);
  return ticks;
}

Int64 TClockSource::Between(Int64 start, Int64 now) const noexcept {
  if (IsHighResolution) return now - start;
  // Unsigned 32-bit subtraction works modulo 2^32: from 0xFFFFFFF0 to 0x10 gives 0x20, 32 ms.
  // Whole wraps within one run are lost.
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(now) -
                                    static_cast<std::uint32_t>(start));
}

TClockSource SelectClock(const TClockFunctions& functions) noexcept {
  Int64 ticks = 0;
  Int64 frequency = 0;
  if (functions.ReadCounter(ticks) && functions.CounterFrequency(frequency) && frequency > 0) {
    return {&functions, frequency, true};
  }
  return {&functions, 1000, false};
}

void TStopwatch::Start() noexcept {
  if (running_) return;
  startStamp_ = GetTimeStamp();
  running_ = true;
}

void TStopwatch::Stop() noexcept {
  if (!running_) return;
  elapsed_ += Clock().Between(startStamp_, GetTimeStamp());
  running_ = false;
}

// The old stamp may stay: it is read only while running, and Start replaces it first.
void TStopwatch::Reset() noexcept {
  elapsed_ = 0;
  running_ = false;
}

Int64 TStopwatch::ElapsedTicks() const noexcept {
  return running_ ? elapsed_ + Clock().Between(startStamp_, GetTimeStamp()) : elapsed_;
}

Int64 TStopwatch::ElapsedMilliseconds() const noexcept {
  return TicksToMilliseconds(ElapsedTicks(), Frequency());
}

Int64 TStopwatch::Frequency() noexcept { return Clock().Frequency; }
bool TStopwatch::IsHighResolution() noexcept { return Clock().IsHighResolution; }
Int64 TStopwatch::GetTimeStamp() noexcept { return Clock().Now(); }

constinit const TModuleInfo Module{"System.Diagnostics", nullptr, nullptr, {}};

}  // namespace System::Diagnostics
