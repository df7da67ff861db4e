// A program's copy on POSIX systems: a folder of mkdtemp, the language files under locale/, and
// German chosen through the child's environment.
#include "ProgramCopy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "posix/PosixChildProcess.hpp"

namespace TestSupport {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A missing or empty file inserts nothing and only sets the stream's fail state, so the result
  // is an empty string.
  bytes << file.rdbuf();
  return bytes.str();
}

namespace {
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << path;
}
}  // namespace

TProgramCopy::TProgramCopy(const std::string& program) {
  char folder[] = "/tmp/rtl-program-copy-XXXXXX";
  EXPECT_NE(mkdtemp(folder), nullptr);
  folder_ = folder;
  // The slash stays in the part taken: "/build/demo" adds "/demo" to the folder. `program` must
  // contain a slash, as substr throws when rfind finds none.
  path_ = folder_ + program.substr(program.rfind('/'));
  WriteWholeFile(path_, ReadWholeFile(program));
  // The stream creates the file without execute permission, and the copy could not be started
  // without it.
  EXPECT_EQ(chmod(path_.c_str(), 0755), 0);
}

TProgramCopy::~TProgramCopy() {
  // Goes from the newest entry back, because remove deletes a folder only once it is empty.
  for (auto made = written_.rbegin(); made != written_.rend(); ++made) remove(made->c_str());
  unlink(path_.c_str());
  rmdir(folder_.c_str());
}

void TProgramCopy::WriteLanguageFile(std::string_view language, const std::string& bytes) {
  std::string dir = folder_;
  for (const std::string_view part : {std::string_view("locale"), language, {"LC_MESSAGES"}}) {
    dir.append("/").append(part);
    // A folder left by an earlier call makes mkdir fail and is not recorded twice: after "de",
    // "de_AT" adds no second entry for locale.
    if (mkdir(dir.c_str(), 0755) == 0) written_.push_back(dir);
  }
  const std::string file = dir + path_.substr(path_.rfind('/')) + ".mo";
  WriteWholeFile(file, bytes);
  written_.push_back(file);
}

TChildRun TProgramCopy::RunInGerman(const std::vector<std::string>& arguments,
                                    TChildOutput output) {
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The three bare names are removed, so the test run's own values do not reach the child.
  return RunChildIn({"LANGUAGE", "LC_MESSAGES", "LANG", "LC_ALL=de_DE.UTF-8"}, argv, output);
}

}  // namespace TestSupport
