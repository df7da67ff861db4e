// System: the core of the run-time library, the layer every other module stands on. The
// platform's basic types and the register convention of code entries; what a record is made of
// (type records, class records and method records: plain constant data, which the modules above
// fill and read); the root class TObject and class references; module records; console text
// output and the program's exit state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

namespace System {

using Integer = std::int32_t;  // the platform's 32-bit signed integer
using Int64 = std::int64_t;
using Boolean = bool;
using Double = double;
// A code entry with its type erased; cast it back to the entry's real type before calling.
using CodePointer = void (*)();

// The register convention of code entries. On 32-bit x86 it passes the first three arguments in
// EAX, EDX and ECX (regparm(3)), where the C++ ABI's own convention passes them all on the stack;
// on the other targets that convention passes them in registers already, and this adds nothing.
// It goes where a calling convention goes: `Integer (RTL_REGISTER*)(TObject*, Integer)`.
#if defined(__i386__)
#define RTL_REGISTER __attribute__((regparm(3)))
#else
#define RTL_REGISTER
#endif
// The registers of that convention where it has no other (32-bit x86: three, of the only three a
// call may change before it jumps on); 0 where an entry's arguments leave registers to spare.
#if defined(__i386__)
inline constexpr std::size_t kRegisterArgumentWords = 3;
#else
inline constexpr std::size_t kRegisterArgumentWords = 0;
#endif

// The type of a code entry that returns R and takes A..., in the register convention.
template <class R, class... A>
using TCodeEntry = R(RTL_REGISTER*)(A...);

class TObject;
struct TClassRecord;
// A class reference: names a class and builds its instances. Never dangles: class records are
// constant data that live as long as the program.
using TClass = const TClassRecord*;

// --- type records ---

// The kinds of type the library puts on record and can box in a TValue.
enum class TTypeKind : std::uint8_t {
  tkUnknown,
  tkInteger,  // an integer of 32 bits or fewer: ShortInt, SmallInt, Integer, Byte, Word, Cardinal
  tkEnumeration,  // Boolean, and the enumerations put on record with RTL_ENUM
  tkFloat,        // Single, Double
  tkInt64,        // Int64, UInt64
  tkClass,        // an instance of a class
  tkClassRef,     // a class reference
  tkChar,         // AnsiChar: one byte of text
  tkWChar,        // Char: a UTF-16 code unit
  tkString,       // String: UTF-8 text, held counted and shared
  tkRecord,       // a struct or class that does not derive from TObject, held by value
};

// The width and signedness of an ordinal type (an integer, a character, an enumeration).
enum class TOrdType : std::uint8_t {
  otSByte,
  otUByte,
  otSWord,
  otUWord,
  otSLong,
  otULong,
  otSQuad,
  otUQuad,
};
enum class TFloatType : std::uint8_t { ftSingle, ftDouble };

// A value of an enumeration: its name and its ordinal.
struct TEnumValue {
  std::string_view Name;
  std::int64_t Ordinal;
};

struct TTypeInfo;
using PTypeInfo = const TTypeInfo*;
struct TFieldRecord;

// A key and value of metadata, which a class, a record or a member carries on record. The value
// is of type ValueType: Text for a String, Class for a class reference, else Bits, held as a
// TValue holds the value.
struct TMetaRecord {
  std::string_view Key;
  PTypeInfo ValueType;
  std::uint64_t Bits = 0;
  std::string_view Text = {};
  const TClassRecord* Class = nullptr;
};

// What a type record knows of its kind beyond the kind itself: an ordinal's width and
// signedness, a floating-point type's width, an enumeration's values, a record's fields and how
// its values are held.
struct TTypeData {
  TOrdType OrdType = TOrdType::otSLong;  // for the ordinal kinds and their 64-bit twins
  TFloatType FloatType = TFloatType::ftDouble;
  std::span<const TEnumValue> EnumValues = {};  // in declared order
  // For a record: its fields in recorded order, its metadata, its size, whether a TValue holds
  // it inside its value word (else in a counted block of its own), and the address of its boxing
  // (System.Rtti.Value's TRecordOps, which are not this layer's to name).
  std::span<const TFieldRecord> Fields = {};
  std::span<const TMetaRecord> Meta = {};
  std::size_t RecordSize = 0;
  bool RecordInline = false;
  const void* RecordOps = nullptr;
};

// A type record. For tkClass, ClassType is the class; for tkClassRef, the class whose descendants
// the reference may name; otherwise nullptr.
struct TTypeInfo {
  TTypeKind Kind;
  std::string_view Name;
  std::string_view UnitName;
  TClass ClassType;
  // UnitName, a full stop and Name, as one string, where the record holds them so (the records
  // that RTL_DEFINE_CLASS writes do); empty, and the reflection facility joins them, where not.
  std::string_view QualifiedName = {};
  // The facts of the kind; nullptr for a class or a class reference, and for a record made by
  // hand, whose values then convert to no other type.
  const TTypeData* TypeData = nullptr;
};

// --- method records ---

// A class procedure or function is a static member function: invoked with a class reference (or
// an instance, whose class is used), it gets no receiver.
enum class TMethodKind : std::uint8_t {
  mkProcedure,
  mkFunction,
  mkConstructor,
  mkClassProcedure,
  mkClassFunction,
};
// ccReg: the register convention of TCodeEntry (RTL_REGISTER), the one every code entry has.
enum class TCallConv : std::uint8_t { ccReg };
// dkStatic: the code entry is the method's own; dkVirtual: the entry calls a virtual member
// function, which runs the override of the receiver's class, as a C++ call does.
enum class TDispatchKind : std::uint8_t { dkStatic, dkVirtual };
enum class TMemberVisibility : std::uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };
// How a parameter is passed: by value; as `const T&`, which a call passes as by value; or as
// `T&`, a var parameter, whose argument Invoke passes in and sets to the value the method left.
enum class TParamFlags : std::uint8_t { pfNone, pfConst, pfVar };

// A method record. The parameter lists leave the receiver out. The records hold what the
// reflection facility calls a method through as the addresses of constants of its own types
// (System.Rtti.Invoke's), which are not this layer's to name; RTL_DEFINE_CLASS fills them.
struct TMethodRecord {
  std::string_view Name;
  TMethodKind Kind;
  TCallConv CallConv;
  // The address of the member pointer of the member function that the entry calls, from which
  // the reflection facility reads whether it is virtual (the compiler tells that only at run
  // time); nullptr for any other entry, which dispatches statically.
  const void* Member;
  TMemberVisibility Visibility;
  std::uint8_t ParamCount;
  const PTypeInfo* ParamTypes;
  std::string_view ParamNames;  // the parameters' names, separated by commas: "A, B"
  PTypeInfo ResultType;         // nullptr for a procedure
  const void* Code;             // the address of the entry pointer, typed as the signature says
  CodePointer (*EraseCode)(const void* code) noexcept;  // the entry with its type erased
  const void* Invoker;  // the address of the signature's general invoker (a TInvoker)
  // The address of the method's word invoker (a TWordInvoker), for an instance method with an
  // Integer, a Boolean or no result and no var parameter; nullptr for any other.
  const void* WordInvoker;
  const TParamFlags* ParamFlags = nullptr;  // ParamCount of them; nullptr: all by value
  // An instance method that leaves its instance as it was (a const member function), which may
  // be invoked on a const instance.
  bool ConstSelf = false;
  // A constructor that builds an instance of exactly its own class: invoked with a reference to
  // a descendant, the descendant's own constructor of that name and parameters builds it.
  bool OwnClassOnly = false;
  std::span<const TMetaRecord> Meta = {};
};

// --- field and property records ---

// A field record: a data member (or, for a class field, a static data member) of type FieldType.
// Reader and Writer are the addresses of the accessors of System.Rtti.Invoke (TMemberReader,
// TMemberWriter); Writer is nullptr for a const member.
struct TFieldRecord {
  std::string_view Name;
  PTypeInfo FieldType;
  TMemberVisibility Visibility;
  bool ClassField;  // a static data member: one value for the class
  const void* Reader;
  const void* Writer;
  std::span<const TMetaRecord> Meta = {};
};

// A property record: a value of type PropertyType read and written through accessors (member
// functions or fields). Reader or Writer is nullptr for a property that cannot be read or
// written.
struct TPropertyRecord {
  std::string_view Name;
  PTypeInfo PropertyType;
  TMemberVisibility Visibility;
  bool ConstRead;  // the reader leaves the instance as it was: a const instance may be read
  const void* Reader;
  const void* Writer;
  std::span<const TMetaRecord> Meta = {};
};

// --- class records and the root class ---

// What a class reference knows of its class. Constant data, one record per class, defined next to
// the class's type record (see RTL_DEFINE_CLASS in System.Rtti.Define.hpp).
struct TClassRecord {
  PTypeInfo TypeInfo;        // the class's type record
  TClass Parent;             // nullptr for TObject only
  std::size_t InstanceSize;  // sizeof the class
  TObject* (*NewInstanceFn)();
  void (*FreeInstanceFn)(TObject*) noexcept;
  // The class's own method records, in recorded order. TObject's are the reflection facility's
  // own (its records call through the layers above this one) and are not listed here.
  std::span<const TMethodRecord> Methods;
  std::span<const TFieldRecord> Fields = {};         // own, in recorded order
  std::span<const TPropertyRecord> Properties = {};  // own, in recorded order
  std::span<const TMetaRecord> Meta = {};            // the class's own metadata

  PTypeInfo ClassInfo() const noexcept { return TypeInfo; }
  TClass ClassParent() const noexcept { return Parent; }
  std::size_t ClassInstanceSize() const noexcept { return InstanceSize; }
  std::string_view ClassName() const noexcept { return TypeInfo->Name; }
  // True when this class is `ancestor` or descends from it. NOTE: false for a null `ancestor`.
  bool InheritsFrom(TClass ancestor) const noexcept {
    for (TClass c = this; c != nullptr; c = c->Parent) {
      if (c == ancestor) return true;
    }
    return false;
  }
  // Builds a new, value-initialised instance of exactly this class. Throws what the class's
  // constructor throws (std::bad_alloc among them), and for a class that cannot be built without
  // arguments, the reflection facility's EInvocationError.
  TObject* Create() const;
};

struct TClassDefinition;

// Declares a class's record inside the class. Write it first in the body of every class that
// is put on record:
//   class TFoo : public System::TObject {
//     RTL_CLASS(TFoo);
//    public:
//     ...
//   };
// and define the record in the class's source with RTL_DEFINE_CLASS (System.Rtti.Define.hpp).
// It declares the public constant `ClassDefinition`, the class's type and class records, and the
// public alias `TRecordedClass`, which names the class: a descendant without an RTL_CLASS of its
// own would inherit both from its parent, and the alias tells it apart (see OnRecord). The
// function `RtlMembers`, which RTL_DEFINE_CLASS defines, is the list of the class's records that
// it is given, read at compile time only. The friend `RtlParentOnRecord` is never called: asked of
// a descendant, overload resolution picks the one of the descendant's nearest base on record,
// which is how RTL_DEFINE_CLASS checks the parent it is given (see ParentOnRecord). The access
// that follows is private, as at the start of a class.
#define RTL_CLASS(Class)                                                                    \
 public:                                                                                    \
  using TRecordedClass = Class;                                                             \
  static const ::System::TClassDefinition ClassDefinition;                                  \
  static consteval auto RtlMembers();                                                       \
  template <class TDescendant>                                                              \
  requires(!::std::is_same_v<TDescendant, TRecordedClass>) friend constexpr TRecordedClass* \
  RtlParentOnRecord(const TRecordedClass* /*base*/, const TDescendant* /*self*/) noexcept { \
    return nullptr;                                                                         \
  }                                                                                         \
                                                                                            \
 private:                                                                                   \
  static_assert(true, "RTL_CLASS ends with a semicolon")

namespace detail {
struct TInstanceAccess;
}  // namespace detail

// The root class. Every instance knows its class, which is set when the instance is built through
// its class reference (TClassRecord::Create, New<T>, a constructor on record). An instance built
// by plain C++ construction has no class: Invoke rejects it as a receiver, and it fits no
// parameter but one of its own static class.
class TObject {
  RTL_CLASS(TObject);

 public:
  TClass ClassType() const noexcept { return class_; }
  PTypeInfo ClassInfo() const noexcept { return class_ != nullptr ? class_->TypeInfo : nullptr; }
  std::string_view ClassName() const noexcept {
    return class_ != nullptr ? class_->ClassName() : std::string_view{};
  }
  bool InheritsFrom(TClass ancestor) const noexcept {
    return class_ != nullptr && class_->InheritsFrom(ancestor);
  }
  // Destroys an instance built through its class reference. NOTE: does nothing to an instance
  // that has no class, which the library did not build.
  void Free() noexcept {
    if (class_ != nullptr) class_->FreeInstanceFn(this);
  }

 private:
  friend struct TClassRecord;
  friend struct detail::TInstanceAccess;
  TClass class_ = nullptr;
};

namespace detail {
// How the library's builders of instances (System.Rtti.Define's) give a new instance its class.
struct TInstanceAccess {
  // REQUIRES: `instance` was just built as an instance of exactly `cls`.
  static void SetClass(TObject& instance, TClass cls) noexcept { instance.class_ = cls; }
};
}  // namespace detail

// A class's type record and class record, defined together as one constant so that each can
// name the other: the class's `ClassDefinition` (see RTL_CLASS).
struct TClassDefinition {
  TTypeInfo Type;
  TClassRecord Class;
};

// T is on record: it declares its own record with RTL_CLASS (a descendant that does not is not
// on record, though it inherits its parent's `ClassDefinition`).
template <class T>
concept OnRecord = std::is_same_v<typename T::TRecordedClass, T>;

// The class reference of T.
template <OnRecord T>
inline constexpr TClass ClassRef = &T::ClassDefinition.Class;

// Builds an instance of T with T's constructor of `args` (value-initialised without them), so
// that it knows its class. Free() destroys it.
template <OnRecord T, class... A>
T* New(A&&... args) {
  if constexpr (sizeof...(A) == 0) {
    return static_cast<T*>(ClassRef<T>->Create());
  } else {
    // the allocation that FreeInstanceFn gives back
    T* const memory = std::allocator<T>().allocate(1);
    T* instance;
    try {
      instance = ::new (static_cast<void*>(memory)) T(static_cast<A&&>(args)...);
    } catch (...) {
      std::allocator<T>().deallocate(memory, 1);
      throw;
    }
    detail::TInstanceAccess::SetClass(*instance, ClassRef<T>);
    return instance;
  }
}

// --- modules and the program ---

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

// The module record of System itself, which lists TObject.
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

// --- console text output ---

// The file that text goes to: a file descriptor on POSIX systems, a handle on Windows; or one of
// the standard streams below, resolved at every use.
using TFileHandle = std::intptr_t;
inline constexpr TFileHandle kStandardOutput = 1;
inline constexpr TFileHandle kStandardError = 2;

// Text output to a file. On a terminal each line is written at its line end; on a file or a
// pipe, text is held in a buffer of kBufferSize bytes and written when the buffer fills or on
// Flush. A failed write is dropped: the output goes on and nothing is reported. Not thread-safe.
class TTextOutput {
 public:
  static constexpr std::size_t kBufferSize = 128;

  explicit constexpr TTextOutput(TFileHandle file) noexcept : file_(file) {}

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

  TFileHandle file_;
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
