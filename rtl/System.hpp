// System: the core of the run-time library. The root class TObject and class references, the
// platform's basic types, module records, console text output and the program's exit state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Platform.hpp"

namespace System {

namespace TypInfo {
struct TMethodRecord;
}  // namespace TypInfo

using Integer = std::int32_t;  // the platform's 32-bit signed integer
using Int64 = std::int64_t;
using Boolean = bool;
using Double = double;
// A code entry with its type erased; cast it back to the entry's real type before calling.
using CodePointer = void (*)();

class TObject;
struct TClassRecord;
// A class reference: names a class and builds its instances. Never dangles: class records are
// constant data that live as long as the program.
using TClass = const TClassRecord*;

// The kinds of type the library puts on record and can box in a TValue.
enum class TTypeKind : std::uint8_t {
  tkUnknown,
  tkInteger,      // Integer, 32-bit signed
  tkEnumeration,  // Boolean
  tkFloat,        // Double
  tkInt64,
  tkClass,     // an instance of a class
  tkClassRef,  // a class reference
};

// A type record. For tkClass, ClassType is the class; for tkClassRef, the class whose descendants
// the reference may name; otherwise nullptr.
struct TTypeInfo {
  TTypeKind Kind;
  std::string_view Name;
  std::string_view UnitName;
  TClass ClassType;
};
using PTypeInfo = const TTypeInfo*;

// What a class reference knows of its class. Constant data, one record per class, defined next to
// the class's type record (see System.Rtti.hpp, DefineClass).
struct TClassRecord {
  PTypeInfo TypeInfo;        // the class's type record
  TClass Parent;             // nullptr for TObject only
  std::size_t InstanceSize;  // sizeof the class
  TObject* (*NewInstanceFn)();
  void (*FreeInstanceFn)(TObject*) noexcept;
  const TypInfo::TMethodRecord* Methods;  // the class's own method records, in recorded order
  std::size_t MethodCount;

  PTypeInfo ClassInfo() const noexcept { return TypeInfo; }
  TClass ClassParent() const noexcept { return Parent; }
  std::size_t ClassInstanceSize() const noexcept { return InstanceSize; }
  std::string_view ClassName() const noexcept;
  // True when this class is `ancestor` or descends from it. NOTE: false for a null `ancestor`.
  bool InheritsFrom(TClass ancestor) const noexcept {
    for (TClass c = this; c != nullptr; c = c->Parent) {
      if (c == ancestor) return true;
    }
    return false;
  }
  // Builds a new, value-initialised instance of exactly this class. Throws what the class's
  // constructor throws (std::bad_alloc among them).
  TObject* Create() const;
};

// The root class. Every instance knows its class, which is set when the instance is built through
// its class reference (TClassRecord::Create, New<T>). An instance built by plain C++ construction
// has no class: Invoke rejects it as a receiver, and it fits no parameter but one of its own
// static class.
class TObject {
 public:
  TClass ClassType() const noexcept { return class_; }
  PTypeInfo ClassInfo() const noexcept { return class_ != nullptr ? class_->TypeInfo : nullptr; }
  std::string_view ClassName() const noexcept;
  bool InheritsFrom(TClass ancestor) const noexcept {
    return class_ != nullptr && class_->InheritsFrom(ancestor);
  }
  // Destroys an instance built through its class reference. NOTE: does nothing to an instance
  // that has no class, which the library did not build.
  void Free() noexcept;

 private:
  friend struct TClassRecord;
  TClass class_ = nullptr;
};

// A class's type record and class record, defined together as one constant so that each can
// name the other (see System::Rtti::DefineClass).
struct TClassDefinition {
  TTypeInfo Type;
  TClassRecord Class;
};

// Names the definition of class T. Each class that is put on record specialises this next to
// its declaration:
//   template <> struct System::TClassTraits<MyUnit::TFoo> {
//     static constexpr const System::TClassDefinition& Definition = MyUnit::TFooDefinition;
//   };
template <class T>
struct TClassTraits {};

template <class T>
concept OnRecord = requires {
  TClassTraits<T>::Definition;
};

// The class reference of T.
template <OnRecord T>
inline constexpr TClass ClassRef = &TClassTraits<T>::Definition.Class;

extern const TClassDefinition TObjectDefinition;
template <>
struct TClassTraits<TObject> {
  static constexpr const TClassDefinition& Definition = TObjectDefinition;
};

// Builds an instance of T through its class reference, so that it knows its class.
template <OnRecord T>
T* New() {
  return static_cast<T*>(ClassRef<T>->Create());
}

// A module's record: its name, its start-up and shut-down steps and the types it declares.
// Constant data; a module is started by SysInit at most once per run.
struct TModuleInfo {
  std::string_view Name;
  void (*Initialize)();  // may be nullptr; may throw, which ends the program with the report
  void (*Finalize)();    // may be nullptr
  std::span<const PTypeInfo> Types;
};

// The program's own record: its module and the modules it uses, in start-up order (the
// platform's first). The table is what keeps every module linked into the program.
struct TProgramInfo {
  const TModuleInfo* Module;
  std::span<const TModuleInfo* const> Units;
};

// Records the program whose modules the reflection facility reads. Called once by SysInit before
// any start-up step. REQUIRES: no other program has been recorded.
void RegisterProgram(const TProgramInfo& program) noexcept;
// The recorded program, or nullptr before start-up.
const TProgramInfo* RecordedProgram() noexcept;

// The module record of System itself.
extern const TModuleInfo Module;

// Set by the program before start-up: the program runs on a console. On this machine the error
// report goes to standard error either way.
extern bool IsConsole;
// The exit code that the program ends with; the error report sets it to 1.
extern int ExitCode;

// Reports an error that escapes the program; called inside the handler that caught it, so that
// `throw;` rethrows it. Installed by System.SysUtils's start-up step; before that, System writes a
// bare "Runtime error" line.
using TExceptProc = void (*)() noexcept;
extern TExceptProc ExceptProc;
// Reports the error that is being handled through ExceptProc (or the fallback) and sets ExitCode.
// REQUIRES: called inside a catch handler.
void ReportUncaught() noexcept;

// Text output to a file. On a terminal each line is written at its line end; on a file or a
// pipe, text is held in a buffer of kBufferSize bytes and written when the buffer fills or on
// Flush. A failed write is dropped: the output goes on and nothing is reported. Not thread-safe.
class TTextOutput {
 public:
  static constexpr std::size_t kBufferSize = 128;

  explicit constexpr TTextOutput(Platform::TFileHandle file) noexcept : file_(file) {}

  void Write(std::string_view text) noexcept;
  void Write(Int64 value) noexcept;
  void Writeln() noexcept;  // the line end: CR LF
  void Writeln(Int64 value) noexcept {
    Write(value);
    Writeln();
  }
  void Flush() noexcept;
  // Whether the file is a terminal; asked of the system on first use.
  bool IsTerminal() noexcept;

 private:
  enum class TMode : std::uint8_t { kUnknown, kTerminal, kBuffered };

  Platform::TFileHandle file_;
  TMode mode_ = TMode::kUnknown;
  std::size_t used_ = 0;
  char buffer_[kBufferSize] = {};
};

// Standard output.
extern TTextOutput Output;
inline void Write(Int64 value) noexcept { Output.Write(value); }
inline void Writeln() noexcept { Output.Writeln(); }
inline void Writeln(Int64 value) noexcept { Output.Writeln(value); }

}  // namespace System
