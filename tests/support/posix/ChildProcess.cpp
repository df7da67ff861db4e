// Child processes and pipes on POSIX systems: posix_spawn and pipe(2).
#include "ChildProcess.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "posix/PosixChildProcess.hpp"

extern char** environ;

namespace TestSupport {

namespace {

std::string ReadToEnd(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// The program to start and its argument words: the child's own, or under the emulator that the
// tests run under (as CMake names it, its words joined by '|') the emulator's, then the child's.
// An `argv0` other than the child's path goes to the emulator (qemu-user's -0) or to the child.
// A `shellPrefix` puts the command behind words of the shell (argv0 is then the path).
struct TCommand {
  std::string Program;
  std::vector<std::string> Words;
};
TCommand CommandLine(const std::vector<std::string>& argv, const std::string* argv0,
                     const std::string* shellPrefix) {
  TCommand command{argv[0], {}};
#if defined(CHILD_EMULATOR)
  for (std::string_view rest = CHILD_EMULATOR; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    command.Words.emplace_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  command.Program = command.Words[0];
  if (argv0 != nullptr) command.Words.insert(command.Words.end(), {"-0", *argv0});
  command.Words.insert(command.Words.end(), argv.begin(), argv.end());
#else
  command.Words = argv;
  if (argv0 != nullptr) command.Words[0] = *argv0;
#endif
  if (shellPrefix != nullptr) {
    // sh -c '<prefix> "$0" "$@"' program arguments...
    std::vector<std::string> words = {"/bin/sh", "-c", *shellPrefix + R"( "$0" "$@")",
                                      command.Program};
    words.insert(words.end(), command.Words.begin() + 1, command.Words.end());
    command = {"/bin/sh", std::move(words)};
  }
  return command;
}

constexpr char kFileTemplate[] = "/tmp/rtl-child-output-XXXXXX";

// The test program's environment with each of `changes` made: "NAME=value" sets a variable,
// "NAME" alone removes it.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = nameOf(*entry);
    bool changed = false;
    for (const std::string& change : changes) changed = changed || nameOf(change) == name;
    if (!changed) environment.emplace_back(*entry);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

// Makes the pipe's writing end not wait and fills the pipe to the last byte; returns the bytes
// written.
std::size_t FillNonBlocking(int writeEnd) {
  fcntl(writeEnd, F_SETFL, fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
  std::size_t filled = 0;
  const char chunk[4096] = {};
  for (const std::size_t size : {sizeof chunk, std::size_t{1}}) {
    for (ssize_t n; (n = write(writeEnd, chunk, size)) > 0;) filled += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(errno, EAGAIN);
  return filled;
}

// The filler first, then the child's bytes to the end.
std::string DrainLate(int readEnd, std::size_t filled) {
  usleep(500'000);
  std::string text = ReadToEnd(readEnd);
  const std::size_t filler = std::min(filled, text.size());
  EXPECT_EQ(filler, filled);
  EXPECT_EQ(std::string_view(text).substr(0, filler).find_first_not_of('\0'), std::string::npos)
      << "the filler";
  return text.erase(0, filler);
}

// With a `terminal`, the child's standard output is its slave side; with `changes`, its
// environment is the test program's changed so; a `shellPrefix` puts it behind words of the shell.
TChildRun RunChildOn(const std::vector<std::string>& argv, TChildOutput output,
                     TPseudoTerminal* terminal, bool errorToo, const std::string* argv0,
                     const std::vector<std::string>* changes = nullptr,
                     const std::string* shellPrefix = nullptr) {
  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  std::string filePath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (terminal != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, terminal->Slave(), STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, terminal->Slave());
    posix_spawn_file_actions_addclose(&actions, terminal->Master());
  } else {
    switch (output) {
      case TChildOutput::kPipe:
      case TChildOutput::kClosedPipe:
      case TChildOutput::kFullPipeThatDoesNotWait:
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        break;
      case TChildOutput::kMergedWithError:
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDOUT_FILENO);
        break;
      case TChildOutput::kFile:
      case TChildOutput::kFileWithError: {
        std::string name = kFileTemplate;
        const int fd = mkstemp(name.data());
        EXPECT_GE(fd, 0);
        close(fd);
        filePath = name;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, filePath.c_str(), O_WRONLY, 0);
        break;
      }
      case TChildOutput::kFullDevice:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
      case TChildOutput::kNullDevice:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        break;
    }
  }
  if ((terminal != nullptr && errorToo) || output == TChildOutput::kFileWithError) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  }
  for (const int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  const TCommand command = CommandLine(argv, argv0, shellPrefix);
  std::vector<char*> args;
  args.reserve(command.Words.size() + 1);
  for (const std::string& w : command.Words) args.push_back(const_cast<char*>(w.c_str()));
  args.push_back(nullptr);
  if (output == TChildOutput::kClosedPipe) close(outPipe[0]);  // like `| true`: nobody reads
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (changes != nullptr) {
    environment = ChangedEnvironment(*changes);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  const std::size_t filled =
      output == TChildOutput::kFullPipeThatDoesNotWait ? FillNonBlocking(outPipe[1]) : 0;
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, command.Program.c_str(), &actions, nullptr, args.data(),
                                   changes != nullptr ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (terminal != nullptr) terminal->CloseSlave();
  TChildRun run;
  EXPECT_EQ(spawned, 0) << command.Program;
  if (spawned == 0) {
    // standard error is small, so reading standard output to its end first cannot deadlock;
    // a terminal's master reads until the child is gone (then EIO)
    if (terminal != nullptr) run.Out = ReadToEnd(terminal->Master());
    if (output == TChildOutput::kFullPipeThatDoesNotWait) {
      run.Out = DrainLate(outPipe[0], filled);
    } else if (output != TChildOutput::kClosedPipe) {
      run.Out += ReadToEnd(outPipe[0]);
    }
    run.Err = ReadToEnd(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    run.Killed = WIFSIGNALED(status);
  }
  if (output != TChildOutput::kClosedPipe) close(outPipe[0]);
  close(errPipe[0]);
  if (!filePath.empty()) {
    const int fd = open(filePath.c_str(), O_RDONLY);
    run.Out = ReadToEnd(fd);
    close(fd);
    unlink(filePath.c_str());
  }
  return run;
}

}  // namespace

TChildRun RunChild(const std::vector<std::string>& argv, TChildOutput output) {
  return RunChildOn(argv, output, nullptr, false, nullptr);
}

TChildRun RunChildThrough(const std::string& shellPrefix, const std::vector<std::string>& argv,
                          TChildOutput output) {
  return RunChildOn(argv, output, nullptr, false, nullptr, nullptr, &shellPrefix);
}

TChildRun RunChildUnder(const std::string& limits, const std::vector<std::string>& argv,
                        TChildOutput output) {
  return RunChildThrough("ulimit " + limits + " && exec", argv, output);
}

TChildRun RunChildAs(const std::string& argv0, const std::vector<std::string>& argv,
                     TChildOutput output) {
  return RunChildOn(argv, output, nullptr, false, &argv0);
}

TChildRun RunChildIn(const std::vector<std::string>& changes, const std::vector<std::string>& argv,
                     TChildOutput output) {
  return RunChildOn(argv, output, nullptr, false, nullptr, &changes);
}

TChildRun RunChildOnTerminal(const std::vector<std::string>& argv, TPseudoTerminal& terminal,
                             bool errorToo) {
  return RunChildOn(argv, TChildOutput::kPipe, &terminal, errorToo, nullptr);
}

bool ChildrenRunUnderAnEmulator() noexcept {
#if defined(CHILD_EMULATOR)
  return true;
#else
  return false;
#endif
}

bool HasFullDevice() noexcept { return access("/dev/full", W_OK) == 0; }

TPipe::TPipe() : read_(-1), write_(-1) {
  int fds[2] = {-1, -1};
  EXPECT_EQ(pipe(fds), 0);
  read_ = fds[0];
  write_ = fds[1];
}

TPipe::~TPipe() {
  CloseReadEnd();
  close(static_cast<int>(write_));
}

std::string ReadAvailableFrom(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  fcntl(fd, F_SETFL, flags);
  return text;
}

std::string TPipe::ReadAvailable() { return ReadAvailableFrom(static_cast<int>(read_)); }

void TPipe::CloseReadEnd() noexcept {
  if (read_ >= 0) close(static_cast<int>(read_));
  read_ = -1;
}

}  // namespace TestSupport
