// The table of message texts: which language file texts may stand in place of the built-in ones,
// and whether each language's sources give every message a text that does.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "ProgramCopy.hpp"
#include "invokebench/detail/SysConst.hpp"

namespace {

using System::SysConst::FitsInPlaceOf;
using System::SysConst::kMessages;

TEST(TextsTest, ATextFitsOnlyWithTheBuiltInPlaceholdersInTheirOrder) {
  struct Case {
    const char* name;
    const char* builtIn;
    const char* text;
    bool fits;
  };
  const char* const report = "Exception %s in module %s at %p.";
  const Case cases[] = {
      {"the same placeholders", report, "Ausnahme %s in Modul %s bei %p.", true},
      {"none, where there are none", "Invalid class typecast", "Ungültige Typumwandlung", true},
      {"%s where %p stands", report, "Ausnahme %s in Modul %s bei %s.", false},
      {"one %s too many", "Type \"%s\" not found", "Typ %s in %s nicht gefunden", false},
      {"one %s too few", "Method \"%s\" not found in %s", "Methode %s nicht gefunden", false},
      {"a %n", "Type \"%s\" not found", "Typ %s nicht gefunden%n", false},
      {"the order turned", report, "Ausnahme bei %p: %s in Modul %s", false},
      {"a % of its own", "Invalid class typecast", "100 % ungültig", false},
      {"%% where there is none", "Invalid class typecast", "100 %% ungültig", false},
      {"a % at the end", "Runtime error 217 at %p", "Laufzeitfehler 217 bei %p %", false},
      {"a line break", "Invalid class typecast", "Ungültige\nTypumwandlung", false},
      {"a carriage return", "Invalid class typecast", "Ungültige Typumwandlung\r", false},
      {"a tab", "Invalid class typecast", "Ungültige\tTypumwandlung", false},
      {"empty", "Invalid class typecast", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitsInPlaceOf(c.builtIn, c.text), c.fits);
  }
}

// A string of a .po file or an .rc file without its quotes, escapes undone: \" \\ \n \t, and in
// an .rc file "" for a quote.
std::string Unquoted(const std::string& quoted) {
  std::string text;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '"' && quoted[i + 1] == '"') {
      text += '"';
      ++i;
    } else if (quoted[i] == '\\' && i + 2 < quoted.size()) {
      const char c = quoted[++i];
      text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      text += quoted[i];
    }
  }
  return text;
}

struct TPoEntry {
  std::string Id;
  std::string Text;
};

// The entries of a .po file by their context (msgctxt); an entry without one is left out.
std::map<std::string, TPoEntry> ReadPo(const std::string& path) {
  std::map<std::string, TPoEntry> entries;
  std::istringstream lines(TestSupport::ReadWholeFile(path));
  const std::regex keyword("^(msgctxt|msgid|msgstr) (\".*\")\\s*$");
  const std::regex continued("^(\".*\")\\s*$");
  std::string context;
  std::string id;
  std::string text;
  std::string* last = nullptr;
  const auto finish = [&] {
    if (!context.empty()) entries[context] = {id, text};
    context.clear();
    id.clear();
    text.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, keyword)) {
      if (match[1] == "msgctxt" || (match[1] == "msgid" && last != &context)) finish();
      last = match[1] == "msgctxt" ? &context : match[1] == "msgid" ? &id : &text;
      *last = Unquoted(match[2]);
    } else if (std::regex_match(line, match, continued) && last != nullptr) {
      *last += Unquoted(match[1]);
    }
  }
  finish();
  return entries;
}

// The strings of an .rc file's string table by their number.
std::map<int, std::string> ReadRc(const std::string& path) {
  std::map<int, std::string> strings;
  std::istringstream lines(TestSupport::ReadWholeFile(path));
  const std::regex entry("^\\s*([0-9]+)\\s*,?\\s*(\"(?:[^\"\\\\]|\\\\.|\"\")*\").*$");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, entry)) strings[std::stoi(match[1])] = Unquoted(match[2]);
  }
  return strings;
}

// Every message of the table has a text that fits in each language's sources (German, and any
// other that the library builds): in <language>.po under its name, with its built-in text as the
// key, and in <language>.rc the same text under its number. Neither holds a text for a message
// that the table does not have.
TEST(TextsTest, EveryMessageHasATextThatFitsInEachLanguage) {
  std::istringstream languages(RTL_LANGUAGES);
  for (std::string language; std::getline(languages, language, ',');) {
    SCOPED_TRACE(language);
    const std::string po = language + ".po";
    const std::string rc = language + ".rc";
    const auto entries = ReadPo(RTL_TEXTS_SOURCE_DIR "/" + po);
    const auto strings = ReadRc(RTL_TEXTS_SOURCE_DIR "/" + rc);
    ASSERT_FALSE(entries.empty()) << po;
    ASSERT_FALSE(strings.empty()) << rc;
    for (const auto& message : kMessages) {
      const std::string name(message.Name);
      SCOPED_TRACE(name);
      const auto entry = entries.find(name);
      ASSERT_NE(entry, entries.end()) << po << " has no entry with msgctxt \"" << name << "\"";
      EXPECT_EQ(entry->second.Id, message.Text) << po << ": its msgid is not the built-in text";
      EXPECT_TRUE(FitsInPlaceOf(message.Text, entry->second.Text)) << entry->second.Text;
      const auto string = strings.find(message.Number);
      ASSERT_NE(string, strings.end()) << rc << " has no string " << message.Number;
      EXPECT_EQ(string->second, entry->second.Text) << rc << " and " << po << " differ";
    }
    EXPECT_EQ(entries.size(), std::size(kMessages)) << po << " has entries of no message";
    EXPECT_EQ(strings.size(), std::size(kMessages)) << rc << " has strings of no message";
  }
}

}  // namespace
