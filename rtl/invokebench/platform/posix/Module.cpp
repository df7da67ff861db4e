// Modules on POSIX systems: the loaded objects that dl_iterate_phdr lists. The main program is
// named by /proc/self/exe, a shared library by the real path of its file, so that the name is
// the file's own and not the one the process was started under (argv[0], a symbolic link).
// Without /proc the main program is named by the path that it was started from, its links
// resolved.
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

namespace {

struct TSearch {
  std::uintptr_t Address;
  bool Found = false;
  bool IsMainProgram = false;
  std::uintptr_t Base = 0;
  const char* Path = nullptr;
};

// Finds the object one of whose loaded segments holds the address. Its base is where the start
// of its file is mapped, as dladdr reports it.
int FindObject(dl_phdr_info* info, std::size_t /*size*/, void* data) noexcept {
  auto& search = *static_cast<TSearch*>(data);
  bool holds = false;
  std::uintptr_t base = UINTPTR_MAX;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (search.Address >= start && search.Address - start < segment.p_memsz) holds = true;
    base = std::min<std::uintptr_t>(base, start - segment.p_offset);
  }
  if (!holds) return 0;
  search.Found = true;
  // the first object listed is the main program, whose name the list leaves empty
  search.IsMainProgram = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  search.Base = base;
  search.Path = info->dlpi_name;
  return 1;
}

std::string_view BaseName(std::string_view path) noexcept {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  return path;
}

constexpr char kProgramLink[] = "/proc/self/exe";

// A file deleted while it runs, or replaced (another file renamed onto its name), is named by the
// link with this after its name. It is not part of the name, unless a file of that whole name is
// the program's own.
constexpr std::string_view kDeleted = " (deleted)";

bool IsProgramFile(const char* path) noexcept {
  struct stat program {};
  struct stat file {};
  return stat(kProgramLink, &program) == 0 && stat(path, &file) == 0 &&
         program.st_dev == file.st_dev && program.st_ino == file.st_ino;
}

// The path of the program's own file into `buffer` (of PATH_MAX bytes); empty when the system
// does not tell.
std::string_view ProgramPath(std::span<char> buffer) noexcept {
  const ssize_t n = readlink(kProgramLink, buffer.data(), buffer.size() - 1);
  if (n > 0) {
    std::string_view path(buffer.data(), static_cast<std::size_t>(n));
    buffer[path.size()] = '\0';
    if (path.ends_with(kDeleted) && !IsProgramFile(buffer.data())) {
      path.remove_suffix(kDeleted.size());
    }
    return path;
  }
#if defined(AT_EXECFN)
  // the path that the program was started from, as given to the system (a link's name, or
  // relative to the folder the program started in); the system hands its address over as a number
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
      started != nullptr && started[0] != '\0') {
    if (realpath(started, buffer.data()) != nullptr) return buffer.data();
    return started;
  }
#endif
  return {};
}

}  // namespace

TCodeLocation LocateCode(const void* address, std::span<char> buffer) noexcept {
  TSearch search{reinterpret_cast<std::uintptr_t>(address)};
  if (address != nullptr) dl_iterate_phdr(&FindObject, &search);
  // the whole path first, then its base name cut to fit `buffer`
  char path[PATH_MAX];
  std::string_view found;
  if (!search.Found || search.IsMainProgram) {
    found = ProgramPath(path);
  } else if (realpath(search.Path, path) != nullptr) {
    found = path;
  } else {
    found = search.Path;
  }
  const std::string_view name = BaseName(found);
  const std::size_t n = std::min(name.size(), buffer.size());
  if (n > 0) std::memmove(buffer.data(), name.data(), n);
  return {std::string_view(buffer.data(), n), search.Found ? search.Address - search.Base : 0};
}

}  // namespace System::Platform
