// A program's copy on Windows: a folder under the temporary folder, the language files beside the
// program, and German chosen through the per-user setting named after the copy's path.
#include "ProgramCopy.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

namespace TestSupport {

namespace {

constexpr char kSettingsKey[] = "Software\\invokebench\\Locales";

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << path;
}

// The program's path as the program itself sees it (GetModuleFileName), the setting's name.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  EXPECT_GT(n, 0U);
  return std::string(full, n);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TProgramCopy::TProgramCopy(const std::string& program) {
  char temp[MAX_PATH];
  char name[MAX_PATH];
  EXPECT_NE(GetTempPathA(MAX_PATH, temp), 0U);
  // a unique name, taken by a file first and then made a folder
  EXPECT_NE(GetTempFileNameA(temp, "rpc", 0, name), 0U);
  DeleteFileA(name);
  EXPECT_NE(CreateDirectoryA(name, nullptr), 0) << name;
  folder_ = name;
  path_ = FullPath(folder_ + "\\" + program.substr(program.find_last_of("/\\") + 1));
  EXPECT_NE(CopyFileA(program.c_str(), path_.c_str(), TRUE), 0) << path_;
}

TProgramCopy::~TProgramCopy() {
  for (auto made = written_.rbegin(); made != written_.rend(); ++made) DeleteFileA(made->c_str());
  DeleteFileA(path_.c_str());
  RemoveDirectoryA(folder_.c_str());
}

void TProgramCopy::WriteLanguageFile(std::string_view language, const std::string& bytes) {
  const std::string file = path_.substr(0, path_.rfind('.')) + "." + std::string(language);
  WriteWholeFile(file, bytes);
  written_.push_back(file);
}

TChildRun TProgramCopy::RunInGerman(const std::vector<std::string>& arguments,
                                    TChildOutput output) {
  constexpr char kGerman[] = "de";
  EXPECT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, path_.c_str(), REG_SZ, kGerman,
                            sizeof kGerman),
            ERROR_SUCCESS);
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TChildRun run = RunChild(argv, output);
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, path_.c_str());
  return run;
}

}  // namespace TestSupport
