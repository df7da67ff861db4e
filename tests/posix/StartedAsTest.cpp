// The module that the report names is its own file, whatever the process was started as: under
// another argv[0], an empty one, or through a symbolic link. POSIX systems let a program be
// started so; Windows names a process by its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>

#include "ChildProcess.hpp"
#include "posix/PosixChildProcess.hpp"

namespace {

using TestSupport::RunChild;
using TestSupport::TChildOutput;

// The report's first line, from the start of "Exception" to its line end.
std::string ReportHead(const std::string& err) {
  const auto start = err.find("Exception ");
  const auto end = err.find("\r\n", start);
  return start == std::string::npos ? std::string() : err.substr(start, end - start);
}

TEST(ReportTest, NamesTheModulesOwnFileWhateverTheProcessIsStartedAs) {
  char dir[] = "/tmp/raisetest-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/linked.exe";
  ASSERT_EQ(symlink(RAISETEST_PATH, link.c_str()), 0);
  struct Case {
    const char* raise;
    std::string module;  // where it is raised: in the library, or in raisetest's own code
  };
  const Case cases[] = {{"count", RTL_LIBRARY_MODULE}, {"dot", RAISETEST_FILE_NAME}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raise);
    const std::string plain =
        ReportHead(RunChild({RAISETEST_PATH, c.raise}, TChildOutput::kMergedWithError).Err);
    EXPECT_TRUE(std::regex_match(
        plain, std::regex("Exception E[A-Za-z]+ in module " + c.module + " at [0-9A-F]{8}\\.")))
        << plain;
    EXPECT_EQ(plain.find("at 00000000"), std::string::npos) << plain;
    for (const std::string argv0 : {"/x/y/renamed.exe", ""}) {
      SCOPED_TRACE("argv[0] \"" + argv0 + "\"");
      const auto run =
          TestSupport::RunChildAs(argv0, {RAISETEST_PATH, c.raise}, TChildOutput::kMergedWithError);
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(ReportHead(run.Err), plain);  // the same file, the same offset
    }
    const auto linked = RunChild({link, c.raise}, TChildOutput::kMergedWithError);
    EXPECT_EQ(ReportHead(linked.Err), plain) << "through " << link;
  }
  unlink(link.c_str());
  rmdir(dir);
}

// Without /proc, which names the program's own file on Linux, the report names the file that the
// program was started from, through a symbolic link or not, never an empty name.
TEST(ReportTest, NamesTheModulesOwnFileWithoutProc) {
  const std::string hideProc =
      R"(exec unshare --mount --map-root-user sh -c 'mount -t tmpfs none /proc && exec "$0" "$@"')";
  // a run-time that reads /proc to start (a sanitizer's) or a system that does not let a test
  // hide it cannot show this
  const auto ok = TestSupport::RunChildThrough(hideProc, {RAISETEST_PATH, "ok"});
  if (ok.ExitCode != 0 || ok.Out.find("Alpha down") == std::string::npos) {
    GTEST_SKIP() << "the program cannot start here without /proc: " << ok.Err;
  }
  char dir[] = "/tmp/raisetest-noproc-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/linked.exe";
  ASSERT_EQ(symlink(RAISETEST_PATH, link.c_str()), 0);
  const std::pair<const char*, const char*> cases[] = {{"count", RTL_LIBRARY_MODULE},
                                                       {"dot", RAISETEST_FILE_NAME}};
  for (const auto& [raise, module] : cases) {
    SCOPED_TRACE(raise);
    const std::string plain =
        ReportHead(RunChild({RAISETEST_PATH, raise}, TChildOutput::kMergedWithError).Err);
    EXPECT_NE(plain.find(std::string(" in module ") + module + " at "), std::string::npos) << plain;
    for (const std::string& program : {std::string(RAISETEST_PATH), link}) {
      SCOPED_TRACE(program);
      const auto run =
          TestSupport::RunChildThrough(hideProc, {program, raise}, TChildOutput::kMergedWithError);
      EXPECT_EQ(ReportHead(run.Err), plain);
      EXPECT_EQ(run.ExitCode, 1);
    }
  }
  unlink(link.c_str());
  rmdir(dir);
}

}  // namespace
