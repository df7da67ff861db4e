// The seam's modules on a system that names no file: every address lies in a module without a
// name, so that the report's own fallback shows.
#include "invokebench/platform/Platform.hpp"

namespace System::Platform {

TCodeLocation LocateCode(const void* /*address*/, std::span<char> buffer) noexcept {
  return {std::string_view(buffer.data(), 0), 0};
}

}  // namespace System::Platform
