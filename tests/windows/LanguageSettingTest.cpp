// What only Windows has: the program's own string table, and the per-user and machine-wide
// settings that name the language file to take. (The languages themselves, the user's interface
// language and locales, follow wine's locale, which is the one wine started in: the German run
// of the language tests sets it, see LanguageTest.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

#include "ProgramCopy.hpp"
#include "invokebench/detail/SysConst.hpp"

namespace {

using TestSupport::ReadWholeFile;
using TestSupport::TChildOutput;
using TestSupport::TProgramCopy;

constexpr char kSettingsKey[] = "Software\\invokebench\\Locales";

// The program's string table holds each message's built-in text under its number.
TEST(LanguageSettingTest, TheProgramsStringTableHoldsTheBuiltInTexts) {
  for (const auto& message : System::SysConst::kMessages) {
    SCOPED_TRACE(std::string(message.Name));
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), message.Number, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_GT(length, 0);
    char utf8[512];
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof utf8, nullptr, nullptr);
    EXPECT_EQ(std::string_view(utf8, static_cast<std::size_t>(n)), message.Text);
  }
}

// A setting named after the program's path, under `root`, for as long as it lives.
class TSetting {
 public:
  TSetting(HKEY root, const std::string& program, const char* language)
      : root_(root), program_(program) {
    made_ = RegSetKeyValueA(root, kSettingsKey, program.c_str(), REG_SZ, language,
                            static_cast<DWORD>(std::strlen(language) + 1)) == ERROR_SUCCESS;
  }
  TSetting(const TSetting&) = delete;
  TSetting& operator=(const TSetting&) = delete;
  ~TSetting() {
    if (made_) RegDeleteKeyValueA(root_, kSettingsKey, program_.c_str());
  }
  bool Made() const noexcept { return made_; }

 private:
  HKEY root_;
  std::string program_;
  bool made_ = false;
};

// The per-user setting wins over the machine-wide one, and the file that a setting names is the
// only one tried: one that is not there leaves the program's own texts, whatever the languages.
TEST(LanguageSettingTest, TheSettingNamesTheFileAndThePerUserOneWins) {
  struct Case {
    const char* name;
    const char* user;     // nullptr: no per-user setting
    const char* machine;  // nullptr: no machine-wide setting
    bool german;
  };
  const Case cases[] = {
      {"none: the languages, here English", nullptr, nullptr, false},
      {"per-user", "de", nullptr, true},
      {"the name as given, not a shorter one", "de-DE", nullptr, false},
      {"a longer name, whose file is there", "de-AT", nullptr, true},
      // last: where the test may not write the machine's settings, it stops here
      {"machine-wide", nullptr, "de", true},
      {"per-user over machine-wide", "en", "de", false},
  };
  TProgramCopy copy(RAISETEST_PATH);
  const std::string german = ReadWholeFile(RTL_GERMAN_FILE);
  copy.WriteLanguageFile("de", german);
  copy.WriteLanguageFile("de-AT", german);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TSetting> user;
    std::optional<TSetting> machine;
    if (c.user != nullptr) user.emplace(HKEY_CURRENT_USER, copy.Path(), c.user);
    if (c.machine != nullptr) {
      machine.emplace(HKEY_LOCAL_MACHINE, copy.Path(), c.machine);
      if (!machine->Made()) GTEST_SKIP() << "a machine-wide setting needs an administrator";
    }
    const auto run = TestSupport::RunChild({copy.Path(), "type"}, TChildOutput::kMergedWithError);
    EXPECT_EQ(run.Err.find("Ausnahme ENotFound") != std::string::npos, c.german) << run.Err;
    EXPECT_EQ(run.Err.find("Exception ENotFound") != std::string::npos, !c.german) << run.Err;
    EXPECT_EQ(run.ExitCode, 1);
  }
}

}  // namespace
