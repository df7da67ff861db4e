/*
 * Supplies the base of the library: TObject's records, the record of the running program, buffered
 * console output, a fallback error report and the message texts. The start-up step prepares the
 * process, then replaces built-in texts with those the platform finds, where they fit. Output
 * gathers in a buffer that is written when full, after each line on a terminal, and by the closing
 * step. ReportUncaught leaves the report to ExceptProc if one is set and otherwise writes a single
 * line itself.
 */
#include "invokebench/System.hpp"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "invokebench/detail/Check.hpp"
#include "invokebench/detail/SysConst.hpp"
#include "invokebench/detail/Write.hpp"
#include "invokebench/platform/Platform.hpp"

namespace System {

static_assert(std::is_same_v<TFileHandle, Platform::TFileHandle> &&
                  kStandardOutput == Platform::kStandardOutput &&
                  kStandardError == Platform::kStandardError,
              "System's files are the platform's");

// The class is stored once NewInstanceFn has returned, so a constructor run by it cannot rely on
// this assignment.
TObject* TClassRecord::Create() const {
  TObject* instance = NewInstanceFn();
  instance->class_ = this;
  return instance;
}

// --- the records of TObject ---

namespace {
TObject* NewTObject() { return new TObject(); }
void FreeTObject(TObject* instance) noexcept { delete instance; }

// `self`: the record being defined, which each half names
consteval TClassDefinition DefineRoot(const TClassDefinition& self) {
  // The two halves point at each other; only addresses inside `self` are taken, since its values
  // cannot be read while it is still being initialized.
  return {TTypeInfo{TTypeKind::tkClass, "TObject", "System", &self.Class, "System.TObject"},
          TClassRecord{&self.Type, nullptr, sizeof(TObject), &NewTObject, &FreeTObject, {}}};
}
}  // namespace

// TObject's type and class records. Its methods (Create, ClassType, InheritsFrom) are put on
// record by the reflection facility, whose records call through layers above this one.
constinit const TClassDefinition TObject::ClassDefinition = DefineRoot(TObject::ClassDefinition);

namespace {
constinit std::atomic<const TProgramInfo*> recordedProgram{nullptr};
}  // namespace

// A failed exchange leaves the stored pointer in `expected`, so recording the same program twice
// passes and only a different one fails the check. The address is kept, not a copy, so `program`
// must outlive its readers.
void RegisterProgram(const TProgramInfo& program) noexcept {
  const TProgramInfo* expected = nullptr;
  const bool first = recordedProgram.compare_exchange_strong(expected, &program);
  RUNTIME_CHECK(first || expected == &program, "a second program was recorded");
}

const TProgramInfo* RecordedProgram() noexcept {
  return recordedProgram.load(std::memory_order_acquire);
}

constinit bool IsConsole = false;
constinit int ExitCode = 0;
constinit TExceptProc ExceptProc = nullptr;
constinit TTextOutput Output{kStandardOutput};

void ReportUncaught() noexcept {
  if (ExceptProc != nullptr) {
    ExceptProc();
    return;
  }
  // Buffered output goes first, so that it appears ahead of the error line.
  Output.Flush();
  ExitCode = 1;
  detail::TLineBuffer line(kStandardError);
  line.AppendFormat(SysConst::Text(SysConst::SRuntimeError), {}, 0);
  line.Append("\r\n");
  line.Flush();
}

// --- console output ---

bool TTextOutput::IsTerminal() noexcept {
  // The platform is asked once and the answer kept, so a later change of the file goes unnoticed.
  if (mode_ == TMode::kUnknown) {
    mode_ = Platform::IsTerminal(file_) ? TMode::kTerminal : TMode::kBuffered;
  }
  return mode_ == TMode::kTerminal;
}

void TTextOutput::Write(std::string_view text) noexcept {
  while (!text.empty()) {
    // There is room for at least one byte on each turn, because a full buffer is flushed at once.
    // With 3 bytes free, a text of 5 fills the buffer, and the other 2 start the next one.
    const std::size_t n = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    if (used_ == kBufferSize) Flush();
  }
}

void TTextOutput::Write(Int64 value) noexcept {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  Write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TTextOutput::Writeln() noexcept {
  Write("\r\n");
  if (IsTerminal()) Flush();
}

void TTextOutput::Flush() noexcept {
  if (used_ == 0) return;
  // unchecked: a failed write leaves the program as it was
  static_cast<void>(Platform::WriteAll(file_, buffer_, used_));
  // Emptied even after a failed write: if the buffer stayed full, Write would copy 0 bytes a turn
  // and never end.
  used_ = 0;
}

namespace {

// the first module's start-up step: before any other module runs, so that every message is in
// the language taken from the start
void Initialize() {
  Platform::PrepareProcess();
  SysConst::LoadTexts();
}

// Without this step, text still in the buffer at the end would be lost.
void Finalize() { Output.Flush(); }

constexpr PTypeInfo kTypes[] = {&TObject::ClassDefinition.Type};

}  // namespace

constinit const TModuleInfo Module{"System", &Initialize, &Finalize, kTypes};

// --- the message texts ---

namespace SysConst {

namespace {

constexpr std::array<std::string_view, kMessageCount> BuiltInTexts() {
  std::array<std::string_view, kMessageCount> texts;
  for (std::size_t i = 0; i < kMessageCount; ++i) texts[i] = kMessages[i].Text;
  return texts;
}

// written once, by the start-up step, before the program's body can ask for a text
constinit std::array<std::string_view, kMessageCount> texts = BuiltInTexts();

// The next placeholder of `text` from `at` on, "%" and the character after it ("%" alone at the
// end), moving `at` past it; empty when there is none.
std::string_view NextPlaceholder(std::string_view text, std::size_t& at) noexcept {
  at = text.find('%', at);
  if (at == std::string_view::npos) return {};
  const std::string_view placeholder = text.substr(at, 2);
  at += placeholder.size();
  return placeholder;
}

}  // namespace

// Messages are numbered from 1, so `message` must lie between 1 and kMessageCount.
std::string_view Text(TText message) noexcept { return texts[message - 1]; }

// Fills are used in order, and a "%s" with none left is dropped: "%s: %s" with the single fill "a"
// gives "a: ".
std::string Format(TText message, std::initializer_list<std::string_view> fills) {
  const std::string_view format = Text(message);
  std::string text;
  const std::string_view* fill = fills.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0) {
      if (fill != fills.end()) text.append(*fill++);
      ++i;
    } else {
      text.push_back(format[i]);
    }
  }
  return text;
}

// Fills go by position, so the placeholders must be the same in the same order: "%p: %s" cannot
// replace "%s at %p". One too many or too few also fails, as an empty placeholder then meets a
// real one. The unsigned cast lets the bytes of UTF-8 letters through.
bool FitsInPlaceOf(std::string_view builtIn, std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return false;
  }
  std::size_t inBuiltIn = 0;
  std::size_t inText = 0;
  for (;;) {
    const std::string_view expected = NextPlaceholder(builtIn, inBuiltIn);
    if (NextPlaceholder(text, inText) != expected) return false;
    if (expected.empty()) return true;
  }
}

void LoadTexts() noexcept {
  std::array<std::string_view, kMessageCount> found{};
  Platform::ReadMessageTexts(kMessages, found);
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    // A text not found stays empty, which does not fit, so the built-in one remains. Only views
    // are stored: the characters behind them must last as long as messages are used.
    if (FitsInPlaceOf(kMessages[i].Text, found[i])) texts[i] = found[i];
  }
}

}  // namespace SysConst

// --- helpers shared inside the library ---

namespace detail {

// Fills the digits from the right and keeps the low 32 bits only: 0x1A2B gives "00001A2B".
void TLineBuffer::AppendHex8(std::uintptr_t value) noexcept {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char hex[8];
  for (int i = 7; i >= 0; --i) {
    hex[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  Append(std::string_view(hex, sizeof hex));
}

// Each CR or LF becomes one space, so "a\r\nb" takes a single line with two spaces.
void TLineBuffer::AppendInLine(std::string_view text) noexcept {
  for (std::size_t end = text.find_first_of("\r\n"); end != std::string_view::npos;
       end = text.find_first_of("\r\n")) {
    Append(text.substr(0, end));
    Append(" ");
    text.remove_prefix(end + 1);
  }
  Append(text);
}

// Unlike Format, it copies a "%s" with no string left as it stands, like any unknown conversion.
// Inserted strings are not searched for placeholders again.
void TLineBuffer::AppendFormat(std::string_view format, std::span<const std::string_view> strings,
                               std::uintptr_t address) noexcept {
  std::size_t nextString = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char conversion = format[i + 1];
      if (conversion == 's' && nextString < strings.size()) {
        AppendInLine(strings[nextString++]);
        ++i;
        continue;
      }
      if (conversion == 'p') {
        AppendHex8(address);
        ++i;
        continue;
      }
    }
    Append(format.substr(i, 1));
  }
}

// Aborting skips the closing steps, so text still buffered in Output is not written.
void CheckFailed(const char* file, int line, const char* condition, const char* what) noexcept {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, what);
  std::abort();
}

}  // namespace detail

}  // namespace System
