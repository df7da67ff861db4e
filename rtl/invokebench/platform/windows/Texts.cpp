// The message texts on Windows: string tables, each message's text the string of its number. The
// program's own resources hold the built-in texts (texts/SysConst.rc); a language file beside the
// program, a resource-only DLL named after the program and the language (invokebench.de-DE,
// invokebench.de), loaded as data, holds a language's. The file taken is the one that the value
// named after the program's full path under the key Software\invokebench\Locales names, the
// per-user one (HKEY_CURRENT_USER) before the machine-wide one (HKEY_LOCAL_MACHINE): its data is
// the language part of the file's name, and no other file is tried. Without such a value, the
// user's interface language (GetUserDefaultUILanguage), then the user's locale, then the
// machine's, each most specific first (de-DE, then de). A message that the language file lacks
// takes the program's own text. The texts are copied, in UTF-8, into one block that is kept, and
// the language file is let go.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

// The block that holds the texts taken, never freed: they are read until the process ends.
constinit char* keptTexts = nullptr;

constexpr wchar_t kSettingsKey[] = L"Software\\invokebench\\Locales";

// A path put together in a fixed buffer; Ok false once a part did not fit.
class TPath {
 public:
  TPath& operator<<(std::wstring_view part) noexcept {
    if (part.size() >= std::size(buffer_) - size_) {
      ok_ = false;
    } else if (ok_) {
      std::wmemcpy(buffer_ + size_, part.data(), part.size());
      size_ += part.size();
      buffer_[size_] = L'\0';
    }
    return *this;
  }
  bool Ok() const noexcept { return ok_; }
  const wchar_t* CString() const noexcept { return buffer_; }

 private:
  wchar_t buffer_[4096] = {};
  std::size_t size_ = 0;
  bool ok_ = true;
};

// The string `number` of `module`'s string table, whose block number / 16 + 1 holds sixteen
// strings, each a count of UTF-16 units and then the units; empty where there is none. Every
// count is checked against the block's size, so that a damaged table gives no text.
std::wstring_view StringOf(HMODULE module, std::uint16_t number) noexcept {
  const HRSRC found =
      FindResourceExW(module, MAKEINTRESOURCEW(6) /* RT_STRING */,
                      MAKEINTRESOURCEW(number / 16 + 1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(module, found);
  const auto* block = static_cast<const unsigned char*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, found);
  if (block == nullptr) return {};
  std::size_t at = 0;
  for (unsigned index = 0;; ++index) {
    std::uint16_t count = 0;
    if (size - at < sizeof count) return {};
    std::memcpy(&count, block + at, sizeof count);
    at += sizeof count;
    if (std::size_t{count} * sizeof(wchar_t) > size - at) return {};
    if (index == number % 16) {
      return {reinterpret_cast<const wchar_t*>(block + at), count};
    }
    at += std::size_t{count} * sizeof(wchar_t);
  }
}

// The language file `program`.`language`, loaded as data; nullptr where there is none.
HMODULE LoadLanguageFile(std::wstring_view program, std::wstring_view language) noexcept {
  TPath file;
  file << program << L"." << language;
  if (!file.Ok()) return nullptr;
  return LoadLibraryExW(file.CString(), nullptr,
                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// The file of `language` or, where there is none, of each shorter name (de-DE, then de).
HMODULE LoadMostSpecific(std::wstring_view program, std::wstring_view language) noexcept {
  while (!language.empty()) {
    if (const HMODULE file = LoadLanguageFile(program, language)) return file;
    const std::size_t dash = language.rfind(L'-');
    if (dash == std::wstring_view::npos) break;
    language = language.substr(0, dash);
  }
  return nullptr;
}

// The language that the setting under `root` names for the program at `path`; empty for none.
std::wstring_view SettingOf(HKEY root, const wchar_t* path, std::span<wchar_t> buffer) noexcept {
  auto bytes = static_cast<DWORD>(buffer.size_bytes());
  if (RegGetValueW(root, kSettingsKey, path, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) !=
      ERROR_SUCCESS) {
    return {};
  }
  return buffer.data();
}

// The language file that the settings and the languages choose; nullptr for none.
HMODULE ChooseLanguageFile(const wchar_t* path, std::wstring_view program) noexcept {
  wchar_t setting[LOCALE_NAME_MAX_LENGTH];
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::wstring_view language = SettingOf(root, path, setting);
    if (!language.empty()) return LoadLanguageFile(program, language);
  }
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                       LOCALE_NAME_MAX_LENGTH, 0) > 0) {
    if (const HMODULE file = LoadMostSpecific(program, name)) return file;
  }
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
    if (const HMODULE file = LoadMostSpecific(program, name)) return file;
  }
  if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
    if (const HMODULE file = LoadMostSpecific(program, name)) return file;
  }
  return nullptr;
}

// The UTF-8 bytes of `text` written at `out` (nullptr: only counted); their count.
std::size_t Utf8Of(std::wstring_view text, char* out, std::size_t room) noexcept {
  if (text.empty()) return 0;
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out,
                                    static_cast<int>(room), nullptr, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

void ReadMessageTexts(std::span<const TMessageKey> messages,
                      std::span<std::string_view> texts) noexcept {
  wchar_t path[4096];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  if (length == 0 || length >= std::size(path)) return;
  // the program's path without its extension: the language's name takes the extension's place
  std::wstring_view program(path, length);
  const std::size_t dot = program.rfind(L'.');
  const std::size_t slash = program.find_last_of(L"\\/");
  if (dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash)) {
    program = program.substr(0, dot);
  }

  const HMODULE self = GetModuleHandleW(nullptr);
  const HMODULE language = ChooseLanguageFile(path, program);
  const auto textOf = [&](const TMessageKey& message) noexcept {
    std::wstring_view text;
    if (language != nullptr) text = StringOf(language, message.Number);
    return text.empty() ? StringOf(self, message.Number) : text;
  };
  std::size_t total = 0;
  for (const TMessageKey& message : messages) total += Utf8Of(textOf(message), nullptr, 0);
  char* block = keptTexts = total > 0 ? static_cast<char*>(std::malloc(total)) : nullptr;
  for (std::size_t i = 0; block != nullptr && i < messages.size(); ++i) {
    const std::size_t size = Utf8Of(textOf(messages[i]), block, total);
    texts[i] = std::string_view(block, size);
    block += size;
    total -= size;
  }
  if (language != nullptr) FreeLibrary(language);
}

}  // namespace System::Platform
