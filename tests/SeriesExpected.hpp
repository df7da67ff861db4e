// What the program's test build (scripted/) writes to standard error at each clock reading.
#pragma once

#include <string>

namespace SeriesExpected {

inline const std::string kUnits =
    "units: System SysInit System.TypInfo System.SysUtils System.Rtti System.Diagnostics "
    "CoolUnit\n";
inline const std::string kSeries =
    "Foo called 1000000 times, first (1, 2), last (1000000, 1000001) = 2000001\n";
// Readings: the clock is picked (1); the reflective series runs from 2 to 3, the direct series
// from 4 to 5. Reading 3 is taken after 7.999999 ms, reading 5 after 2 ms of its own series.
inline const std::string kReadings[] = {
    "clock 1: Foo called 0 times\n", "clock 2: Foo called 0 times\n", "clock 3: " + kSeries,
    "clock 4: Foo called 0 times\n", "clock 5: " + kSeries,
};

}  // namespace SeriesExpected
