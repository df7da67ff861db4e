// CoolUnit's module with no types on record, for the program built from driver/main.cpp whose
// first lookup, of CoolUnit.TCoolClass, fails: the report is then the program's own.
#include "CoolUnit.hpp"

namespace CoolUnit {
constinit const System::TModuleInfo Module{"CoolUnit", nullptr, nullptr, {}};
}  // namespace CoolUnit
