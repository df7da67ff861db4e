// The clock of the program's test build, in place of the platform's: a high-resolution counter of
// 10^9 ticks a second whose readings are fixed in advance. Each reading writes a line to standard
// error: its number and the calls of Foo since the reading before (the first reading also lists
// the program's table of units). Standard error is unbuffered, so on a stream that also carries
// standard output the lines show where the program's own output falls between readings.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "ScriptedClock.hpp"
#include "invokebench/platform/Platform.hpp"

namespace ScriptedClock {

constinit TFooCalls FooCalls{};

namespace {

// The readings in order: the stopwatch picks its clock (1), then each series starts (2, 4) and
// stops (3, 5); the series take 7.999999 ms and 2 ms, so the lines read 7 and 2.
constexpr std::int64_t kReadings[] = {0, 1'000'000'000, 1'007'999'999, 5'000'000'000,
                                      5'002'000'000};
constinit std::size_t readings = 0;

class TLine {
 public:
  TLine& operator<<(std::string_view text) noexcept {
    for (const char c : text) {
      if (size_ < sizeof text_) text_[size_++] = c;
    }
    return *this;
  }
  TLine& operator<<(long long value) noexcept {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  void Write() noexcept {
    *this << "\n";
    static_cast<void>(System::Platform::WriteAll(System::Platform::kStandardError, text_, size_));
  }

 private:
  char text_[256];
  std::size_t size_ = 0;
};

void Report(std::size_t number) noexcept {
  if (number == 1) {
    TLine units;
    units << "units:";
    if (const System::TProgramInfo* program = System::RecordedProgram(); program != nullptr) {
      for (const System::TModuleInfo* unit : program->Units) units << " " << unit->Name;
    }
    units.Write();
  }
  TLine line;
  line << "clock " << static_cast<long long>(number) << ": Foo called " << FooCalls.Count
       << " times";
  if (FooCalls.Count > 0) {
    line << ", first (" << FooCalls.FirstA << ", " << FooCalls.FirstB << "), last ("
         << FooCalls.LastA << ", " << FooCalls.LastB << ") = " << FooCalls.LastResult;
  }
  line.Write();
  FooCalls = {};
}

}  // namespace

}  // namespace ScriptedClock

namespace System::Platform {

bool ReadCounter(std::int64_t& ticks) noexcept {
  using ScriptedClock::kReadings;
  const std::size_t n = ScriptedClock::readings++;
  ticks = kReadings[n < std::size(kReadings) ? n : std::size(kReadings) - 1];
  ScriptedClock::Report(n + 1);
  return true;
}

bool CounterFrequency(std::int64_t& ticksPerSecond) noexcept {
  ticksPerSecond = 1'000'000'000;
  return true;
}

std::uint32_t TickCountMilliseconds() noexcept { return 0; }

}  // namespace System::Platform
