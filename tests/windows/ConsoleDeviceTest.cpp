// What only Windows shows. Under wine no test can see a console, so the decision that output to
// a character device goes out a line at a time is tested on the null device, NUL, which is one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "invokebench/System.hpp"
#include "invokebench/platform/Platform.hpp"

namespace {

using System::Platform::TFileHandle;

TFileHandle AsFile(HANDLE handle) { return reinterpret_cast<TFileHandle>(handle); }

TEST(ConsoleDeviceTest, ACharacterDeviceIsATerminalAndAFileIsNot) {
  const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  System::TTextOutput out(AsFile(nul));
  EXPECT_TRUE(out.IsTerminal());
  CloseHandle(nul);

  char folder[MAX_PATH];
  char name[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0U);
  ASSERT_NE(GetTempFileNameA(folder, "rtl", 0, name), 0U);
  const HANDLE file =
      CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(System::Platform::IsTerminal(AsFile(file)));
  CloseHandle(file);
  DeleteFileA(name);
}

TEST(ConsoleDeviceTest, TheStandardStreamsAreLookedUpAtEachUse) {
  // kStandardOutput names whatever the standard output handle is at the time of the write
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_NE(CreatePipe(&read, &write, nullptr, 0), 0);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write);
  const bool written = System::Platform::WriteAll(System::Platform::kStandardOutput, "hi\r\n", 4);
  const bool terminal = System::Platform::IsTerminal(System::Platform::kStandardOutput);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  EXPECT_TRUE(written);
  EXPECT_FALSE(terminal);
  char got[8] = {};
  DWORD n = 0;
  ASSERT_NE(ReadFile(read, got, sizeof got, &n, nullptr), 0);
  EXPECT_EQ(std::string(got, n), "hi\r\n");
  CloseHandle(read);
  CloseHandle(write);
}

TEST(ConsoleDeviceTest, TheOffsetLiesWithinTheImageOfTheModule) {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  char buffer[256];
  const auto where = System::Platform::LocateCode(
      reinterpret_cast<const void*>(&System::Platform::LocateCode), buffer);
  EXPECT_EQ(where.FileName, RTL_TESTS_FILE_NAME);
  EXPECT_GT(where.Offset, nt->OptionalHeader.SizeOfHeaders);
  EXPECT_LT(where.Offset, nt->OptionalHeader.SizeOfImage);
}

}  // namespace
