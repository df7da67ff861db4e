// The operating-system seam as the library uses it, on whichever system the tests run, and the
// allocation counter's over-aligned blocks, which it makes itself where the C library has no
// aligned_alloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "AllocationCounter.hpp"
#include "ChildProcess.hpp"
#include "invokebench/platform/Platform.hpp"

namespace {

using System::Platform::LocateCode;

[[gnu::noinline]] int FirstMark() { return 1; }
[[gnu::noinline]] int SecondMark() { return 2; }

std::uintptr_t AddressOf(int (*function)()) { return reinterpret_cast<std::uintptr_t>(function); }

TEST(PlatformTest, LocatesCodeInTheProgramsOwnFile) {
  char first[256];
  char second[256];
  const auto a = LocateCode(reinterpret_cast<const void*>(&FirstMark), first);
  const auto b = LocateCode(reinterpret_cast<const void*>(&SecondMark), second);
  EXPECT_EQ(a.FileName, RTL_TESTS_FILE_NAME);
  EXPECT_EQ(b.FileName, RTL_TESTS_FILE_NAME);
  // an offset from one base: the distance between two places is kept, and the base is not zero
  EXPECT_EQ(b.Offset - a.Offset, AddressOf(&SecondMark) - AddressOf(&FirstMark));
  EXPECT_GT(a.Offset, 0U);
  EXPECT_LT(a.Offset, AddressOf(&FirstMark));
}

TEST(PlatformTest, AnAddressOfNoModuleIsPutDownToTheProgram) {
  char buffer[256];
  const auto none = LocateCode(nullptr, buffer);
  EXPECT_EQ(none.FileName, RTL_TESTS_FILE_NAME);
  EXPECT_EQ(none.Offset, 0U);
  // a name longer than the buffer is cut to fit
  char small[4];
  EXPECT_EQ(LocateCode(nullptr, small).FileName, std::string(RTL_TESTS_FILE_NAME).substr(0, 4));
}

// Where each thrower raises its error: the return address of a call made just before the throw,
// which the noted place lies a little after.
const void* RaisedNear = nullptr;
constexpr std::uintptr_t kMostBytesToTheThrow = 1024;

[[gnu::noinline]] const void* ReturnAddress() { return __builtin_return_address(0); }
[[gnu::noinline]] void ThrowRuntimeError() {
  RaisedNear = ReturnAddress();
  throw std::runtime_error("raised");
}
[[gnu::noinline]] void ThrowInt() {
  RaisedNear = ReturnAddress();
  throw 7;
}
[[gnu::noinline]] void ThrowAndRethrow() {
  try {
    ThrowInt();
  } catch (...) {
    RaisedNear = ReturnAddress();
    throw;
  }
}
[[gnu::noinline]] void CatchInside() {
  try {
    ThrowInt();
  } catch (int) {
    RaisedNear = nullptr;
  }
}
[[gnu::noinline]] void RethrowCaught() {
  std::exception_ptr caught;
  try {
    ThrowInt();
  } catch (...) {
    caught = std::current_exception();
  }
  RaisedNear = ReturnAddress();
  std::rethrow_exception(caught);
}

// An exception that escapes CallNotingRaiseSite is noted where it was raised, before anything is
// unwound: the return address of the throw, in the function that threw it (rethrown, where it was
// rethrown); one caught inside is not noted; a note is taken once.
TEST(PlatformTest, NotesWhereAnEscapingExceptionWasRaised) {
  using System::Platform::CallNotingRaiseSite;
  using System::Platform::TakeRaiseSite;
  struct Case {
    const char* name;
    void (*procedure)();
    bool escapes;
  };
  const Case cases[] = {
      {"a std::exception", &ThrowRuntimeError, true},
      {"an int", &ThrowInt, true},
      {"rethrown", &ThrowAndRethrow, true},
      {"an exception_ptr rethrown", &RethrowCaught, true},
      {"caught inside", &CatchInside, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool escaped = false;
    try {
      CallNotingRaiseSite(c.procedure);
    } catch (...) {
      escaped = true;
    }
    const auto noted = reinterpret_cast<std::uintptr_t>(TakeRaiseSite());
    EXPECT_EQ(TakeRaiseSite(), nullptr);
    EXPECT_EQ(escaped, c.escapes);
    if (!c.escapes) {
      EXPECT_EQ(noted, 0U);
      continue;
    }
    const auto near = reinterpret_cast<std::uintptr_t>(RaisedNear);
    EXPECT_GT(noted, near);
    EXPECT_LT(noted, near + kMostBytesToTheThrow) << noted - near << " bytes on";
  }
}

TEST(PlatformTest, APipeIsNoTerminal) {
  TestSupport::TPipe p;
  EXPECT_FALSE(System::Platform::IsTerminal(p.WriteEnd()));
}

// Blocks straight from the system's pages: zeroed, writable to their last byte, counted while
// held and no longer once given back; small and large ones (the large start on a large page
// where the system has them, which is not observable here but for the count), whether their
// pages come at once or at their first touch.
TEST(PlatformTest, PagesComeZeroedAndAreCountedWhileHeld) {
  using System::Platform::AllocatePages;
  using System::Platform::FreePages;
  using System::Platform::PagesInUse;
  using System::Platform::TPageFill;
  EXPECT_EQ(AllocatePages(0), nullptr);
  for (const TPageFill fill : {TPageFill::AtOnce, TPageFill::OnTouch}) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{5000}, std::size_t{3} << 20}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, fill " << static_cast<int>(fill));
      const std::size_t before = PagesInUse();
      auto* block = static_cast<unsigned char*>(AllocatePages(bytes, fill));
      ASSERT_NE(block, nullptr);
      EXPECT_GE(PagesInUse() - before, bytes);
      EXPECT_LT(PagesInUse() - before, bytes + 65536);  // whole pages, no more
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < bytes; i += 512) nonzero += block[i] != 0 ? 1U : 0U;
      EXPECT_EQ(nonzero + block[bytes - 1], 0U);
      block[bytes - 1] = 2;
      EXPECT_EQ(block[bytes - 1], 2);
      block[0] = 1;
      EXPECT_EQ(block[0], 1);
      FreePages(block, bytes);
      EXPECT_EQ(PagesInUse(), before);
    }
  }
}

// A size that no system can give, within a page or a large page of the largest size_t, is
// refused: rounded up to whole pages, or with the large page that a large block is first mapped
// with, it would wrap around to a small size.
TEST(PlatformTest, PagesTooLargeToGiveAreRefused) {
  using System::Platform::AllocatePages;
  using System::Platform::PagesInUse;
  using System::Platform::TPageFill;
  constexpr std::size_t kMax = SIZE_MAX;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t sizes[] = {kMax,         kMax - 1,    kMax - 4095,     kMax - 4096,
                               kMax - 65535, kMax - kMiB, kMax - 2 * kMiB, kMax - 3 * kMiB};
  const std::size_t before = PagesInUse();
  for (const TPageFill fill : {TPageFill::AtOnce, TPageFill::OnTouch}) {
    for (const std::size_t bytes : sizes) {
      SCOPED_TRACE(testing::Message()
                   << "SIZE_MAX - " << kMax - bytes << ", fill " << static_cast<int>(fill));
      EXPECT_EQ(AllocatePages(bytes, fill), nullptr);
      EXPECT_EQ(PagesInUse(), before);
    }
  }
}

#if defined(__linux__)
// A block whose pages come at their first touch takes no memory until then, and a touch brings
// in its own page, not a large page around it: the room that the index sets aside for methods
// costs nothing where no class's methods are looked at.
TEST(PlatformTest, PagesFilledOnTouchArePutInPlaceOnlyWhereTouched) {
  using System::Platform::TPageFill;
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto* block =
      static_cast<unsigned char*>(System::Platform::AllocatePages(kBytes, TPageFill::OnTouch));
  ASSERT_NE(block, nullptr);
  std::vector<unsigned char> state(kBytes / page);
  const auto resident = [&] {
    EXPECT_EQ(mincore(block, kBytes, state.data()), 0);
    std::size_t pages = 0;
    for (const unsigned char s : state) pages += s & 1U;
    return pages;
  };
  EXPECT_EQ(resident(), 0U);
  block[kBytes / 2 + 100] = 1;
  EXPECT_EQ(resident(), 1U);
  System::Platform::FreePages(block, kBytes);
}
#endif

TEST(AllocationCounterTest, CountsAndAlignsOverAlignedBlocks) {
  if (!TestSupport::CountsAllocations()) {
    GTEST_SKIP() << "allocations are not counted here (ThreadSanitizer, or valgrind, whose "
                    "operator new is not the program's)";
  }
  struct alignas(256) TWide {
    char bytes[300];
  };
  const std::size_t before = TestSupport::AllocationCount();
  auto* const one = new TWide{};
  auto* const many = new TWide[3]{};
  EXPECT_EQ(TestSupport::AllocationCount() - before, 2U);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % alignof(TWide), 0U);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(many) % alignof(TWide), 0U);
  many[2].bytes[299] = 'x';  // the whole block is there
  delete[] many;
  delete one;
}

}  // namespace
