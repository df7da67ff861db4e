// The operating-system seam as the library uses it, on whichever system the tests run, and the
// allocation counter's over-aligned blocks, which it makes itself where the C library has no
// aligned_alloc.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AllocationCounter.hpp"
#include "ChildProcess.hpp"
#include "platform/Platform.hpp"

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

TEST(PlatformTest, APipeIsNoTerminal) {
  TestSupport::TPipe p;
  EXPECT_FALSE(System::Platform::IsTerminal(p.WriteEnd()));
}

TEST(AllocationCounterTest, CountsAndAlignsOverAlignedBlocks) {
  if (!TestSupport::CountsAllocations()) GTEST_SKIP() << "this build does not count allocations";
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
