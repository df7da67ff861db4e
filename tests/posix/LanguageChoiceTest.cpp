// How a POSIX system chooses the language: the variables in gettext's order, the most specific
// name first, and which catalogs are taken. Only POSIX systems choose by these variables, and
// only there can a test give a child an environment of its own (Windows under wine takes the
// locale from the environment that wine itself started in).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "ProgramCopy.hpp"
#include "ReportTexts.hpp"
#include "posix/PosixChildProcess.hpp"

namespace {

using ReportTexts::TLanguage;
using TestSupport::ReadWholeFile;
using TestSupport::TChildOutput;
using TestSupport::TChildRun;

const std::string kLibraryModule = ReportTexts::Literally(RTL_LIBRARY_MODULE);

// The language of raisetest's report of a failed lookup ("type"), from its first line.
std::string LanguageOf(const TChildRun& run) {
  for (const TLanguage language : {TLanguage::kEnglish, TLanguage::kGerman}) {
    const std::string report = std::string(ReportTexts::kStartUp) +
                               ReportTexts::FirstLine(language, "ENotFound", kLibraryModule) +
                               ReportTexts::MessageLine(language, "type") + "\r\n" +
                               std::string(ReportTexts::kShutDown);
    if (std::regex_match(run.Err, std::regex(report))) {
      return language == TLanguage::kGerman ? "German" : "English";
    }
  }
  return "neither: " + run.Err;
}

TEST(LanguageChoiceTest, TheVariablesChooseInGettextsOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> variables;
    const char* expected;
  };
  const Case cases[] = {
      {"LC_ALL", {"LC_ALL=de_DE.UTF-8"}, "German"},
      {"LC_MESSAGES", {"LC_MESSAGES=de_DE.UTF-8"}, "German"},
      {"LANG", {"LANG=de_DE.UTF-8"}, "German"},
      {"LC_ALL before LANG", {"LC_ALL=en_US.UTF-8", "LANG=de_DE.UTF-8"}, "English"},
      {"LC_ALL before LC_MESSAGES", {"LC_ALL=de_DE.UTF-8", "LC_MESSAGES=en_US.UTF-8"}, "German"},
      {"LC_MESSAGES before LANG", {"LC_MESSAGES=en_US.UTF-8", "LANG=de_DE.UTF-8"}, "English"},
      {"an empty one passed over", {"LC_ALL=", "LANG=de_DE.UTF-8"}, "German"},
      {"LANGUAGE before the locale", {"LANGUAGE=de", "LANG=en_US.UTF-8"}, "German"},
      {"LANGUAGE, the first that has a file", {"LANGUAGE=fr:de", "LANG=en_US.UTF-8"}, "German"},
      {"LANGUAGE with a locale of C.UTF-8", {"LANGUAGE=de", "LC_ALL=C.UTF-8"}, "German"},
      {"LANGUAGE in the C locale", {"LANGUAGE=de", "LC_ALL=C"}, "English"},
      {"LANGUAGE in the POSIX locale", {"LANGUAGE=de", "LANG=POSIX"}, "English"},
      {"LANGUAGE with no locale set", {"LANGUAGE=de"}, "English"},
      {"a language without a file", {"LC_ALL=fr_FR.UTF-8"}, "English"},
      {"territory, codeset and modifier: the language alone is there",
       {"LC_ALL=de_AT.ISO-8859-15@euro"},
       "German"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> variables = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    variables.insert(variables.end(), c.variables.begin(), c.variables.end());
    const TChildRun run = TestSupport::RunChildIn(variables, {RAISETEST_PATH, "type"},
                                                  TChildOutput::kMergedWithError);
    EXPECT_EQ(LanguageOf(run), c.expected);
    EXPECT_EQ(run.ExitCode, 1);
  }
}

// Of two catalogs, de_AT and de, a German speaker of Austria gets de_AT's, of Switzerland de's.
// (de_AT's here is the tests' bad one, whose parameter count text fits and differs from de's.)
TEST(LanguageChoiceTest, TheMostSpecificNameComesFirst) {
  TestSupport::TProgramCopy copy(RAISETEST_PATH);
  copy.WriteLanguageFile("de", ReadWholeFile(RTL_GERMAN_FILE));
  copy.WriteLanguageFile("de_AT", ReadWholeFile(RTL_BAD_GERMAN_FILE));
  struct Case {
    const char* locale;
    std::string message;
  };
  const Case cases[] = {
      {"LC_ALL=de_AT.UTF-8", "Parameteranzahl falsch.\r\n"},
      {"LC_ALL=de_AT.UTF-8@euro", "Parameteranzahl falsch.\r\n"},
      {"LC_ALL=de_CH.UTF-8", "Anzahl der Parameter stimmt nicht überein.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TChildRun run = TestSupport::RunChildIn({"LANGUAGE", c.locale}, {copy.Path(), "count"},
                                                  TChildOutput::kMergedWithError);
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
}

// Catalogs of either byte order are read; one whose texts are in another character set is not,
// nor one whose last string has lost its end (the loader of a DLL, on Windows, decides that for
// itself). The catalog in ISO-8859-1 holds the report's first line alone, in letters that read
// the same in UTF-8, so that only its character set keeps it out.
TEST(LanguageChoiceTest, ACatalogIsTakenInEitherByteOrderInUtf8AndWhole) {
  const std::string german = ReadWholeFile(RTL_GERMAN_FILE);
  struct Case {
    const char* name;
    std::string file;
    bool german;
  };
  const Case cases[] = {
      {"big-endian", ReadWholeFile(RTL_GERMAN_BIG_ENDIAN_FILE), true},
      {"in ISO-8859-1", ReadWholeFile(RTL_LATIN1_FILE), false},
      {"cut short in its last string", german.substr(0, german.size() - 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.file.size(), 28U);
    TestSupport::TProgramCopy copy(RAISETEST_PATH);
    copy.WriteLanguageFile("de", c.file);
    const TChildRun run = copy.RunInGerman({"type"}, TChildOutput::kMergedWithError);
    EXPECT_EQ(LanguageOf(run), c.german ? "German" : "English");
    EXPECT_EQ(run.ExitCode, 1);
  }
}

}  // namespace
