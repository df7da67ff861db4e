// Child processes and pipes on Windows: CreateProcess with the standard handles given, anonymous
// pipes, and NUL as the null device.
#include "ChildProcess.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace TestSupport {

namespace {

HANDLE AsHandle(System::Platform::TFileHandle file) noexcept {
  return reinterpret_cast<HANDLE>(file);
}

std::string ReadToEnd(HANDLE handle) {
  std::string text;
  char chunk[4096];
  DWORD n = 0;
  while (ReadFile(handle, chunk, sizeof chunk, &n, nullptr) != 0 && n > 0) text.append(chunk, n);
  return text;
}

// A pipe whose writing end the child inherits.
void MakeChildPipe(HANDLE& read, HANDLE& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  EXPECT_NE(CreatePipe(&read, &write, &inherit, 0), 0);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
}

HANDLE OpenInheritable(const char* path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
  return handle;
}

// Makes the pipe's writing end not wait (PIPE_NOWAIT) and fills the pipe to the last byte;
// returns the bytes written. A write that does not wait writes all or nothing.
std::size_t FillNoWait(HANDLE write) {
  DWORD mode = PIPE_NOWAIT;
  EXPECT_NE(SetNamedPipeHandleState(write, &mode, nullptr, nullptr), 0);
  std::size_t filled = 0;
  const char chunk[4096] = {};
  for (const DWORD size : {DWORD{sizeof chunk}, DWORD{1}}) {
    DWORD n = 0;
    while (WriteFile(write, chunk, size, &n, nullptr) != 0 && n > 0) filled += n;
  }
  return filled;
}

// The filler first, then the child's bytes to the end.
std::string DrainLate(HANDLE read, std::size_t filled) {
  Sleep(500);
  std::string text = ReadToEnd(read);
  const std::size_t filler = std::min(filled, text.size());
  EXPECT_EQ(filler, filled);
  EXPECT_EQ(std::string_view(text).substr(0, filler).find_first_not_of('\0'), std::string::npos)
      << "the filler";
  return text.erase(0, filler);
}

// One argument quoted for the command line, as the C run-time's parser reads it back.
void AppendQuoted(std::string& line, const std::string& word) {
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

TChildRun RunChild(const std::vector<std::string>& argv, TChildOutput output) {
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  MakeChildPipe(errRead, errWrite);
  std::string filePath;
  HANDLE childOut = nullptr;
  switch (output) {
    case TChildOutput::kPipe:
    case TChildOutput::kClosedPipe:
    case TChildOutput::kFullPipeThatDoesNotWait:
      MakeChildPipe(outRead, outWrite);
      childOut = outWrite;
      break;
    case TChildOutput::kMergedWithError:
      childOut = errWrite;
      break;
    case TChildOutput::kFile:
    case TChildOutput::kFileWithError: {
      char folder[MAX_PATH];
      char name[MAX_PATH];
      EXPECT_NE(GetTempPathA(MAX_PATH, folder), 0U);
      EXPECT_NE(GetTempFileNameA(folder, "rtl", 0, name), 0U);
      filePath = name;
      childOut = OpenInheritable(name, GENERIC_WRITE, CREATE_ALWAYS);
      break;
    }
    case TChildOutput::kFullDevice:
      ADD_FAILURE() << "Windows has no device that is always full";
      return {};
    case TChildOutput::kNullDevice:
      childOut = OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
      break;
  }
  const HANDLE childIn = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  const std::size_t filled =
      output == TChildOutput::kFullPipeThatDoesNotWait ? FillNoWait(outWrite) : 0;
  if (output == TChildOutput::kClosedPipe) {  // like `| true`: nobody reads
    CloseHandle(outRead);
    outRead = nullptr;
  }

  std::string commandLine;
  for (const std::string& word : argv) {
    if (!commandLine.empty()) commandLine += ' ';
    AppendQuoted(commandLine, word);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = output == TChildOutput::kFileWithError ? childOut : errWrite;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(argv[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  EXPECT_NE(started, 0) << argv[0] << ": error " << GetLastError();
  // the child holds its own copies now: the pipes end when the child does
  CloseHandle(childIn);
  if (childOut != errWrite) CloseHandle(childOut);
  CloseHandle(errWrite);

  TChildRun run;
  if (started != 0) {
    // standard error is small, so reading standard output to its end first cannot deadlock
    if (output == TChildOutput::kFullPipeThatDoesNotWait) {
      run.Out = DrainLate(outRead, filled);
    } else if (outRead != nullptr) {
      run.Out = ReadToEnd(outRead);
    }
    run.Err = ReadToEnd(errRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // an unhandled fault ends a process with its exception code, which has the top bits set
    run.Killed = (code & 0xC0000000U) == 0xC0000000U;
    run.ExitCode = run.Killed ? -1 : static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (outRead != nullptr) CloseHandle(outRead);
  CloseHandle(errRead);
  if (!filePath.empty()) {
    const HANDLE file = CreateFileA(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    run.Out = ReadToEnd(file);
    CloseHandle(file);
    DeleteFileA(filePath.c_str());
  }
  return run;
}

bool HasFullDevice() noexcept { return false; }

TPipe::TPipe() : read_(0), write_(0) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  EXPECT_NE(CreatePipe(&read, &write, nullptr, 0), 0);
  read_ = reinterpret_cast<System::Platform::TFileHandle>(read);
  write_ = reinterpret_cast<System::Platform::TFileHandle>(write);
}

TPipe::~TPipe() {
  CloseReadEnd();
  CloseHandle(AsHandle(write_));
}

std::string TPipe::ReadAvailable() {
  std::string text;
  DWORD available = 0;
  while (PeekNamedPipe(AsHandle(read_), nullptr, 0, nullptr, &available, nullptr) != 0 &&
         available > 0) {
    std::string chunk(available, '\0');
    DWORD n = 0;
    if (ReadFile(AsHandle(read_), chunk.data(), available, &n, nullptr) == 0) break;
    text.append(chunk, 0, n);
  }
  return text;
}

void TPipe::CloseReadEnd() noexcept {
  if (read_ != 0) CloseHandle(AsHandle(read_));
  read_ = 0;
}

}  // namespace TestSupport
