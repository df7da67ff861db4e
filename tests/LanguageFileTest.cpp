// A language file that is bad, whole or in one text, never breaks the report: the built-in text
// stands where the file gives none that fits, the report keeps its shape and the exit code stays
// 1. Each case runs a copy of raisetest with the file beside it and German chosen for it alone.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "ProgramCopy.hpp"
#include "ReportTexts.hpp"

namespace {

using ReportTexts::TLanguage;
using TestSupport::ReadWholeFile;
using TestSupport::TChildOutput;
using TestSupport::TChildRun;
using TestSupport::TProgramCopy;

const std::string kLibraryModule = ReportTexts::Literally(RTL_LIBRARY_MODULE);

// What raisetest writes for `raiseCase`, its report's first line and its message line in the
// languages given.
std::string Expected(std::string_view raiseCase, TLanguage first, TLanguage message) {
  return std::string(ReportTexts::kStartUp) +
         ReportTexts::FirstLine(first, ReportTexts::ClassOf(raiseCase), kLibraryModule) +
         ReportTexts::MessageLine(message, raiseCase) + "\r\n" +
         std::string(ReportTexts::kShutDown);
}

// Runs a copy of raisetest for `raiseCase` with German chosen and `file` as its German language
// file (none where there is no value).
TChildRun RunWithGermanFile(const std::optional<std::string>& file, std::string_view raiseCase) {
  TProgramCopy copy(RAISETEST_PATH);
  if (file) copy.WriteLanguageFile("de", *file);
  return copy.RunInGerman({std::string(raiseCase)}, TChildOutput::kMergedWithError);
}

TEST(LanguageFileTest, AFileThatIsNotALanguageFileLeavesTheBuiltInTexts) {
  const std::string german = ReadWholeFile(RTL_GERMAN_FILE);
  ASSERT_FALSE(german.empty()) << RTL_GERMAN_FILE;
  struct Case {
    const char* name;
    std::optional<std::string> file;
    TLanguage expected;
  };
  const Case cases[] = {
      // the copy itself reads German, so that English below is the file's doing
      {"the German file", german, TLanguage::kGerman},
      {"missing", std::nullopt, TLanguage::kEnglish},
      {"empty", "", TLanguage::kEnglish},
      {"truncated", german.substr(0, german.size() / 2), TLanguage::kEnglish},
      {"its first bytes alone", german.substr(0, 64), TLanguage::kEnglish},
      {"of another format (its source text)", ReadWholeFile(RTL_GERMAN_SOURCE),
       TLanguage::kEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TChildRun run = RunWithGermanFile(c.file, "type");
    EXPECT_TRUE(std::regex_match(run.Err, std::regex(Expected("type", c.expected, c.expected))))
        << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
}

// The bad file's texts: the report's first line with "%s" where "%p" stands, the named type's
// with one "%s" too many, the named method's with a "%n", the invalid cast's with a line break,
// the parameter count's a text that fits; no runtime error line.
TEST(LanguageFileTest, ATextThatDoesNotFitIsIgnoredForItsMessageAlone) {
  const std::string bad = ReadWholeFile(RTL_BAD_GERMAN_FILE);
  ASSERT_FALSE(bad.empty()) << RTL_BAD_GERMAN_FILE;
  const std::string fitting = ReportTexts::Literally("Parameteranzahl falsch.") + "\r\n";
  struct Case {
    const char* raise;
    std::string expected;
  };
  const Case cases[] = {
      {"count",
       std::string(ReportTexts::kStartUp) +
           ReportTexts::FirstLine(TLanguage::kEnglish, "EInvocationError", kLibraryModule) +
           fitting + "\r\n" + std::string(ReportTexts::kShutDown)},
      {"type", Expected("type", TLanguage::kEnglish, TLanguage::kEnglish)},
      {"method", Expected("method", TLanguage::kEnglish, TLanguage::kEnglish)},
      {"unbox", Expected("unbox", TLanguage::kEnglish, TLanguage::kEnglish)},
      {"early",
       "Alpha up\r\n" + ReportTexts::RuntimeErrorLine(TLanguage::kEnglish) + "Alpha down\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raise);
    const TChildRun run = RunWithGermanFile(bad, c.raise);
    EXPECT_TRUE(std::regex_match(run.Err, std::regex(c.expected))) << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
}

}  // namespace
