#include "invokebench/System.hpp"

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
  Output.Flush();
  ExitCode = 1;
  detail::TLineBuffer line(kStandardError);
  line.AppendFormat(SysConst::SRuntimeError, {}, 0);
  line.Append("\r\n");
  line.Flush();
}

// --- console output ---

bool TTextOutput::IsTerminal() noexcept {
  if (mode_ == TMode::kUnknown) {
    mode_ = Platform::IsTerminal(file_) ? TMode::kTerminal : TMode::kBuffered;
  }
  return mode_ == TMode::kTerminal;
}

void TTextOutput::Write(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t n = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
    if (used_ == kBufferSize) Flush();
  }
}

void TTextOutput::Write(Int64 value) noexcept {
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
  used_ = 0;
}

namespace {

// the first module's start-up step: before any other module runs
void Initialize() { Platform::PrepareProcess(); }

void Finalize() { Output.Flush(); }

constexpr PTypeInfo kTypes[] = {&TObject::ClassDefinition.Type};

}  // namespace

constinit const TModuleInfo Module{"System", &Initialize, &Finalize, kTypes};

// --- helpers shared inside the library ---

namespace detail {

void TLineBuffer::AppendHex8(std::uintptr_t value) noexcept {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char hex[8];
  for (int i = 7; i >= 0; --i) {
    hex[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  Append(std::string_view(hex, sizeof hex));
}

void TLineBuffer::AppendFormat(std::string_view format, std::span<const std::string_view> strings,
                               std::uintptr_t address) noexcept {
  std::size_t nextString = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char conversion = format[i + 1];
      if (conversion == 's' && nextString < strings.size()) {
        Append(strings[nextString++]);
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

void CheckFailed(const char* file, int line, const char* condition, const char* what) noexcept {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, what);
  std::abort();
}

}  // namespace detail

}  // namespace System
