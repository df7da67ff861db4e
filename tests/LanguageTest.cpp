// The real programs in the user's language. CTest runs this program twice, with the locale set to
// English and to German (LanguageTest.InEnglish, LanguageTest.InGerman), and tells it which in
// RTL_TEST_LANGUAGE; the programs that it starts take the language from that locale, as a user's
// would: on Linux through LC_ALL, under wine through the interface language and locales that wine
// takes from it (de-DE, for which the file of de is there). Each reads the report in its language;
// the result lines and the exit codes are the same in both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "ChildProcess.hpp"
#include "ReportTexts.hpp"

namespace {

using ReportTexts::TLanguage;
using TestSupport::RunChild;
using TestSupport::TChildOutput;
using TestSupport::TChildRun;

TLanguage RunLanguage() {
  const char* language = std::getenv("RTL_TEST_LANGUAGE");
  return language != nullptr && std::string(language) == "de" ? TLanguage::kGerman
                                                              : TLanguage::kEnglish;
}

TEST(LanguageTest, TheReportOfEachErrorIsInTheUsersLanguage) {
  const TLanguage language = RunLanguage();
  const std::string library = ReportTexts::Literally(RTL_LIBRARY_MODULE);
  for (const char* raise : {"count", "type", "method", "unbox"}) {
    SCOPED_TRACE(raise);
    const TChildRun run = RunChild({RAISETEST_PATH, raise}, TChildOutput::kMergedWithError);
    const std::string expected =
        std::string(ReportTexts::kStartUp) +
        ReportTexts::FirstLine(language, ReportTexts::ClassOf(raise), library) +
        ReportTexts::MessageLine(language, raise) + "\r\n" + std::string(ReportTexts::kShutDown);
    EXPECT_TRUE(std::regex_match(run.Err, std::regex(expected))) << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
  // a message of the program's own stays as it is; the line around it is the platform's
  const TChildRun startup = RunChild({RAISETEST_PATH, "startup"}, TChildOutput::kMergedWithError);
  EXPECT_TRUE(std::regex_match(
      startup.Err, std::regex("Alpha up\r\n" +
                              ReportTexts::FirstLine(language, "Exception",
                                                     ReportTexts::Literally(RAISETEST_FILE_NAME)) +
                              "Beta cannot start\\.\r\n\r\nAlpha down\r\n")))
      << startup.Err;
  EXPECT_EQ(startup.ExitCode, 1);
  // before System.SysUtils has started, System's line, in the language taken at System's start
  const TChildRun early = RunChild({RAISETEST_PATH, "early"}, TChildOutput::kMergedWithError);
  EXPECT_EQ(early.Err, "Alpha up\r\n" + ReportTexts::RuntimeErrorLine(language) + "Alpha down\r\n");
  EXPECT_EQ(early.ExitCode, 1);
}

TEST(LanguageTest, TheResultLinesAreTheSameInEveryLanguage) {
  const TChildRun run = RunChild({INVOKEBENCH_PATH});
  EXPECT_TRUE(std::regex_match(run.Out, std::regex("[0-9]+\r\n[0-9]+\r\n"))) << run.Out;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.ExitCode, 0);
}

// The program itself, built where its first lookup fails (CoolUnit's class left off the record):
// its report, in the language of its run, and no result line.
TEST(LanguageTest, TheProgramsFailedLookupIsReportedInTheUsersLanguage) {
  const TLanguage language = RunLanguage();
  const TChildRun run = RunChild({INVOKEBENCH_NOTFOUND_PATH});
  const std::string message = language == TLanguage::kGerman
                                  ? "Typ „CoolUnit.TCoolClass“ nicht gefunden."
                                  : "Type \"CoolUnit.TCoolClass\" not found.";
  const std::string module = ReportTexts::Literally(INVOKEBENCH_NOTFOUND_FILE_NAME);
  EXPECT_TRUE(
      std::regex_match(run.Err, std::regex(ReportTexts::FirstLine(language, "ENotFound", module) +
                                           ReportTexts::Literally(message) + "\r\n\r\n")))
      << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.ExitCode, 1);
}

}  // namespace
