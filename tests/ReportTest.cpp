// The error report's edges: a message of any length, read from the real program, and the names
// that it gives the classes of errors.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "ChildProcess.hpp"
#include "invokebench/System.SysUtils.hpp"

namespace Names {
struct TTag {};
template <class T>
class ETagged : public System::SysUtils::Exception {
  using Exception::Exception;
};
template <class T>
struct TOuter {
  class EInner : public System::SysUtils::Exception {
    using Exception::Exception;
  };
};
inline auto LocalErrorType() {
  class ELocal : public System::SysUtils::Exception {
    using Exception::Exception;
  };
  return ELocal("");
}
}  // namespace Names

namespace {

class EHidden : public System::SysUtils::Exception {
  using Exception::Exception;
};

// A platform error is known by its class's own name: what follows the last "::" that is not
// inside template arguments (or the parameters of the function that holds a local class). Any
// other error keeps its full name.
TEST(ReportTest, NamesTheClassOfAnError) {
  using System::SysUtils::ExceptionClassName;
  struct Case {
    const std::type_info& type;
    bool platformError;
    std::string expected;
  };
  const Case cases[] = {
      {typeid(System::SysUtils::EInvalidCast), true, "EInvalidCast"},
      {typeid(System::SysUtils::Exception), true, "Exception"},
      {typeid(Names::ETagged<Names::TTag>), true, "ETagged<Names::TTag>"},
      {typeid(Names::ETagged<Names::TOuter<int>>), true, "ETagged<Names::TOuter<int> >"},
      {typeid(Names::ETagged<std::vector<Names::TTag>>), true,
       "ETagged<std::vector<Names::TTag, std::allocator<Names::TTag> > >"},
      {typeid(Names::TOuter<Names::TTag>::EInner), true, "EInner"},
      {typeid(Names::ETagged<Names::TOuter<int>::EInner>), true,
       "ETagged<Names::TOuter<int>::EInner>"},
      {typeid(Names::LocalErrorType()), true, "ELocal"},
      {typeid(EHidden), true, "EHidden"},
      {typeid(std::runtime_error), false, "std::runtime_error"},
      {typeid(Names::ETagged<Names::TTag>), false, "Names::ETagged<Names::TTag>"},
      {typeid(int), false, "int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ExceptionClassName(c.type, c.platformError), c.expected);
  }
}

using TestSupport::RunChild;
using TestSupport::TChildOutput;

const std::string kStartUp = "Alpha up\r\nBeta up\r\nbody\r\n";
const std::string kShutDown = "raisetest down\r\nBeta down\r\nAlpha down\r\n";

// A file name as a regular expression that matches it exactly.
std::string Literally(const std::string& name) {
  return std::regex_replace(name, std::regex("[.]"), "\\.");
}

TEST(ReportTest, AMessageOfSeveralKilobytesKeepsTheReportsShape) {
  std::string message(5000, '0');  // as raisetest raises it: the digits 0 to 9 over and over
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('0' + i % 10);
  const auto run = RunChild({RAISETEST_PATH, "long"}, TChildOutput::kMergedWithError);
  EXPECT_EQ(run.ExitCode, 1);
  const std::string tail = message + ".\r\n\r\n" + kShutDown;
  ASSERT_GT(run.Err.size(), tail.size()) << run.Err;
  EXPECT_EQ(run.Err.substr(run.Err.size() - tail.size()), tail);
  EXPECT_TRUE(
      std::regex_match(run.Err.substr(0, run.Err.size() - tail.size()),
                       std::regex(kStartUp + "Exception Exception in module " +
                                  Literally(RAISETEST_FILE_NAME) + " at [0-9A-F]{8}\\.\r\n")))
      << run.Err.substr(0, 200);
}

}  // namespace
