// The error report of raisetest as each language writes it, as regular expressions, for the
// tests that run the programs in English and in German. The German texts are those of
// rtl/texts/de.po, written out here again so that a test sees what a reader would.
#pragma once

#include <string>
#include <string_view>

namespace ReportTexts {

enum class TLanguage { kEnglish, kGerman };

// A file name, or any text, as a regular expression that matches it exactly.
inline std::string Literally(std::string_view text) {
  std::string pattern;
  for (const char c : text) {
    if (std::string_view(".[]()*+?^$\\|{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The report's first line, with its line end: the error's class, the module's file name (a
// regular expression), an address.
inline std::string FirstLine(TLanguage language, std::string_view className,
                             std::string_view module) {
  const std::string name(className);
  const std::string file(module);
  return (language == TLanguage::kGerman ? "Ausnahme " + name + " in Modul " + file + " bei "
                                         : "Exception " + name + " in module " + file + " at ") +
         "[0-9A-F]{8}\\.\r\n";
}

// The message line, with its line end, of the error that raisetest raises for `raiseCase`
// ("count", "type", "method", "unbox").
inline std::string MessageLine(TLanguage language, std::string_view raiseCase) {
  const bool german = language == TLanguage::kGerman;
  std::string text;
  if (raiseCase == "count") {
    text = german ? "Anzahl der Parameter stimmt nicht überein" : "Parameter count mismatch";
  } else if (raiseCase == "type") {
    text = german ? "Typ „CoolUnit.TNoSuchClass“ nicht gefunden"
                  : "Type \"CoolUnit.TNoSuchClass\" not found";
  } else if (raiseCase == "method") {
    text = german ? "Methode „Bar“ nicht gefunden in CoolUnit.TCoolClass"
                  : "Method \"Bar\" not found in CoolUnit.TCoolClass";
  } else if (raiseCase == "unbox") {
    text = german ? "Ungültige Typumwandlung einer Klasse" : "Invalid class typecast";
  }
  return Literally(text + ".") + "\r\n";
}

// The class of the error that raisetest raises for `raiseCase`.
inline std::string_view ClassOf(std::string_view raiseCase) {
  if (raiseCase == "count") return "EInvocationError";
  if (raiseCase == "unbox") return "EInvalidCast";
  return "ENotFound";
}

// The line written when an error escapes before the report is installed, with its line end.
inline std::string RuntimeErrorLine(TLanguage language) {
  return language == TLanguage::kGerman ? "Laufzeitfehler 217 bei 00000000\r\n"
                                        : "Runtime error 217 at 00000000\r\n";
}

// What raisetest writes around the report of an error in its body: its start-up, then its
// shut-down.
inline constexpr std::string_view kStartUp = "Alpha up\r\nBeta up\r\nbody\r\n";
inline constexpr std::string_view kShutDown = "raisetest down\r\nBeta down\r\nAlpha down\r\n";

}  // namespace ReportTexts
