// Test support: a copy of a real program in a folder of its own, so that a test can put language
// files beside it, and choose German for it alone, without touching what other tests run. One
// implementation per operating system (posix/, windows/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.hpp"

namespace TestSupport {

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

class TProgramCopy {
 public:
  // Copies the program at `program` into a new folder of its own.
  explicit TProgramCopy(const std::string& program);
  TProgramCopy(const TProgramCopy&) = delete;
  TProgramCopy& operator=(const TProgramCopy&) = delete;
  // Removes the folder and all that the test put in it.
  ~TProgramCopy();

  const std::string& Path() const noexcept { return path_; }
  // Writes `bytes` as the copy's language file of `language` ("de", "de_AT" or "de-AT"), where
  // the program looks for it: on POSIX systems <folder>/locale/<language>/LC_MESSAGES/
  // <program>.mo, on Windows <folder>\<program>.<language>.
  void WriteLanguageFile(std::string_view language, const std::string& bytes);
  // Runs the copy with `arguments` and German chosen for it alone: on POSIX systems with
  // LC_ALL=de_DE.UTF-8 (LANGUAGE unset), on Windows with the per-user setting for the copy's path
  // naming "de", for as long as it runs.
  TChildRun RunInGerman(const std::vector<std::string>& arguments, TChildOutput output);

 private:
  std::string folder_;
  std::string path_;
  std::vector<std::string> written_;  // the files and folders made, the deepest last
};

}  // namespace TestSupport
