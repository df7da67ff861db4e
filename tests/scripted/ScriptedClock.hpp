// A test build of the program: the clock answers from a script and tells, at each reading, what
// the program has done since the one before, so that the order of readings and output lines
// shows when each line was written and what each timed series did.
#pragma once

#include "invokebench/System.hpp"

namespace ScriptedClock {

// The calls of CoolUnit's Foo since the last reading of the clock, recorded by a spy of its code
// entry.
struct TFooCalls {
  long long Count;
  System::Integer FirstA, FirstB;
  System::Integer LastA, LastB, LastResult;
};
extern TFooCalls FooCalls;

}  // namespace ScriptedClock
