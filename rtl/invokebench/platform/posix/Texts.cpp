// The message texts on POSIX systems: gettext message catalogs (.mo, as msgfmt writes them)
// beside the program, at <program's folder>/locale/<language>/LC_MESSAGES/<program>.mo, each
// message's entry found by its name as the context and its built-in text as the key (msgctxt,
// msgid). The language is chosen as gettext chooses it: the list in LANGUAGE (languages separated
// by colons), unless the locale is "C"; else the locale, the first of LC_ALL, LC_MESSAGES and
// LANG that is set; each name most specific first (de_AT@euro, de_AT, de@euro, de; a codeset,
// as in de_DE.UTF-8, is no part of the folder's name, for the texts are UTF-8). The first file
// found that is a catalog in UTF-8 is the one taken.
//
// The file is read by a reader of the format of our own, not by the C library's gettext:
// - gettext translates only in a process whose locale has been set (setlocale) to one installed
//   on the machine. The library must not change the program's locale, which the program's own
//   formatting follows, and a language must work where its locale has never been generated.
// - gettext opens a catalog at its first lookup, which would be the error report's, when memory
//   may have run out, and maps the file, which a later truncation turns into a fault when it is
//   read. Here the file is read whole at start-up, its texts are copied into one block that is
//   kept, and the file's bytes are let go.
// - Every length and offset in the file is checked against its size before it is used, so that
//   a file that is not a catalog (empty, truncated, something else) gives no texts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

// The block that holds the texts taken, never freed: they are read until the process ends.
constinit char* keptTexts = nullptr;

// Larger than any catalog of messages; a file larger is not read.
constexpr std::size_t kLargestCatalog = std::size_t{16} << 20;

// A file read whole into memory of its own; empty when it cannot be read or is no regular file.
class TFileBytes {
 public:
  explicit TFileBytes(const char* path) noexcept;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  ~TFileBytes() { std::free(data_); }

  std::string_view Bytes() const noexcept { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

TFileBytes::TFileBytes(const char* path) noexcept {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::uintmax_t>(info.st_size) <= kLargestCatalog) {
    const auto size = static_cast<std::size_t>(info.st_size);
    data_ = static_cast<char*>(std::malloc(size));
    while (data_ != nullptr && size_ < size) {
      const ssize_t n = read(fd, data_ + size_, size - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a file that shrank while it was read is as long as what was read
      size_ += static_cast<std::size_t>(n);
    }
  }
  close(fd);
}

// A gettext message catalog in memory: a header of seven 32-bit words (magic, revision, count,
// the offsets of the table of keys and of the table of translations, the hash table's size and
// offset), then the tables, each entry a string's length and offset; every string ends in a NUL.
// The keys are sorted, as bytes. Either byte order, as the magic number shows.
class TCatalog {
 public:
  // An invalid catalog (IsValid false) where `bytes` are not one.
  explicit TCatalog(std::string_view bytes) noexcept;

  bool IsValid() const noexcept { return valid_; }
  // Whether the texts are UTF-8: the header entry names that character set, or none.
  bool IsUtf8() const noexcept;
  // The translation whose key is the parts joined; empty when there is none.
  std::string_view Find(std::initializer_list<std::string_view> key) const noexcept;

 private:
  static constexpr std::uint32_t kMagic = 0x950412DE;
  static constexpr std::size_t kHeaderSize = 28;

  std::uint32_t Word(std::size_t offset) const noexcept;
  // The string of entry `index` of the table at `table`. REQUIRES: IsValid().
  std::string_view String(std::uint32_t table, std::uint32_t index) const noexcept;

  std::string_view bytes_;
  bool swapped_ = false;
  bool valid_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t keys_ = 0;
  std::uint32_t translations_ = 0;
};

TCatalog::TCatalog(std::string_view bytes) noexcept : bytes_(bytes) {
  if (bytes_.size() < kHeaderSize) return;
  const std::uint32_t magic = Word(0);
  swapped_ = magic == __builtin_bswap32(kMagic);
  if (magic != kMagic && !swapped_) return;
  if (Word(4) >> 16 > 1) return;  // major revisions 0 and 1 share these tables
  count_ = Word(8);
  keys_ = Word(12);
  translations_ = Word(16);
  const std::uint64_t size = bytes_.size();
  const std::uint64_t tableSize = std::uint64_t{count_} * 8;
  if (keys_ > size || tableSize > size - keys_) return;
  if (translations_ > size || tableSize > size - translations_) return;
  for (const std::uint32_t table : {keys_, translations_}) {
    for (std::uint32_t i = 0; i < count_; ++i) {
      const std::uint64_t length = Word(table + std::size_t{i} * 8);
      const std::uint64_t offset = Word(table + std::size_t{i} * 8 + 4);
      if (offset >= size || length >= size - offset) return;
      if (bytes_[static_cast<std::size_t>(offset + length)] != '\0') return;
    }
  }
  valid_ = true;
}

std::uint32_t TCatalog::Word(std::size_t offset) const noexcept {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes_.data() + offset, sizeof word);
  return swapped_ ? __builtin_bswap32(word) : word;
}

std::string_view TCatalog::String(std::uint32_t table, std::uint32_t index) const noexcept {
  const std::size_t entry = table + std::size_t{index} * 8;
  return bytes_.substr(Word(entry + 4), Word(entry));
}

// Compares `entry` with the parts of a key joined: below 0, 0 or above 0 as it sorts before,
// equals or sorts after it (bytes compared unsigned, as the catalog's keys are sorted).
int CompareKey(std::string_view entry, std::initializer_list<std::string_view> key) noexcept {
  for (const std::string_view part : key) {
    const std::string_view head = entry.substr(0, part.size());
    if (const int order = head.compare(part); order != 0) return order;
    entry.remove_prefix(head.size());
  }
  return entry.empty() ? 0 : 1;
}

std::string_view TCatalog::Find(std::initializer_list<std::string_view> key) const noexcept {
  if (!valid_) return {};
  std::uint32_t low = 0;
  std::uint32_t high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const int order = CompareKey(String(keys_, middle), key);
    if (order == 0) return String(translations_, middle);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {};
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool TCatalog::IsUtf8() const noexcept {
  const std::string_view header = Find({});
  constexpr std::string_view kCharset = "charset=";
  const std::size_t at = header.find(kCharset);
  if (at == std::string_view::npos) return true;
  std::string_view charset = header.substr(at + kCharset.size());
  charset = charset.substr(0, charset.find_first_of(" \t\r\n;"));
  return EqualsIgnoringCase(charset, "UTF-8") || EqualsIgnoringCase(charset, "UTF8") ||
         EqualsIgnoringCase(charset, "ASCII") || EqualsIgnoringCase(charset, "US-ASCII");
}

// A path put together in a fixed buffer; Ok false once a part did not fit.
class TPath {
 public:
  TPath& operator<<(std::string_view part) noexcept {
    if (part.size() >= sizeof buffer_ - size_) {
      ok_ = false;
    } else if (ok_) {
      std::memcpy(buffer_ + size_, part.data(), part.size());
      size_ += part.size();
      buffer_[size_] = '\0';
    }
    return *this;
  }
  bool Ok() const noexcept { return ok_; }
  const char* CString() const noexcept { return buffer_; }

 private:
  char buffer_[PATH_MAX] = {};
  std::size_t size_ = 0;
  bool ok_ = true;
};

// The languages to look for, as gettext reads them; empty for the C locale.
std::string_view ChosenLanguages() noexcept {
  std::string_view locale;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // none set is the C locale, whose texts are the built-in ones, whatever LANGUAGE says
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  const char* languages = std::getenv("LANGUAGE");
  return languages != nullptr && *languages != '\0' ? std::string_view(languages) : locale;
}

// The parts of a language's name: language[_territory][.codeset][@modifier].
struct TLanguageName {
  std::string_view Language;
  std::string_view Territory;
  std::string_view Modifier;
};

TLanguageName SplitName(std::string_view name) noexcept {
  TLanguageName parts;
  if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
    parts.Modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));
  if (const std::size_t at = name.find('_'); at != std::string_view::npos) {
    parts.Territory = name.substr(at + 1);
    name = name.substr(0, at);
  }
  parts.Language = name;
  return parts;
}

// The texts of `catalog` copied into one block that is kept until the process ends.
void KeepTexts(const TCatalog& catalog, std::span<const TMessageKey> messages,
               std::span<std::string_view> texts) noexcept {
  std::size_t total = 0;
  for (const TMessageKey& message : messages) {
    total += catalog.Find({message.Name, "\x04", message.Text}).size();
  }
  if (total == 0) return;
  char* block = keptTexts = static_cast<char*>(std::malloc(total));
  if (block == nullptr) return;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string_view text = catalog.Find({messages[i].Name, "\x04", messages[i].Text});
    if (text.empty()) continue;
    std::memcpy(block, text.data(), text.size());
    texts[i] = std::string_view(block, text.size());
    block += text.size();
  }
}

}  // namespace

void ReadMessageTexts(std::span<const TMessageKey> messages,
                      std::span<std::string_view> texts) noexcept {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) return;
  const std::string_view path(self, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return;
  const std::string_view folder = path.substr(0, slash + 1);
  const std::string_view program = path.substr(slash + 1);

  std::string_view languages = ChosenLanguages();
  while (!languages.empty()) {
    const std::size_t colon = languages.find(':');
    const std::string_view language = languages.substr(0, colon);
    languages = colon == std::string_view::npos ? std::string_view{} : languages.substr(colon + 1);
    const TLanguageName name = SplitName(language);
    if (name.Language.empty()) continue;
    // most specific first: with territory and modifier, with the territory, with the modifier,
    // the language alone
    for (int parts = 3; parts >= 0; --parts) {
      const bool withTerritory = (parts & 2) != 0;
      const bool withModifier = (parts & 1) != 0;
      if (withTerritory && name.Territory.empty()) continue;
      if (withModifier && name.Modifier.empty()) continue;
      TPath file;
      file << folder << "locale/" << name.Language;
      if (withTerritory) file << "_" << name.Territory;
      if (withModifier) file << "@" << name.Modifier;
      file << "/LC_MESSAGES/" << program << ".mo";
      if (!file.Ok()) continue;
      const TFileBytes bytes(file.CString());
      const TCatalog catalog(bytes.Bytes());
      if (!catalog.IsValid() || !catalog.IsUtf8()) continue;
      KeepTexts(catalog, messages, texts);
      return;
    }
  }
}

}  // namespace System::Platform
