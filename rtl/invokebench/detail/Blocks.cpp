#include "invokebench/detail/Blocks.hpp"

namespace System::Rtti::detail {

void* AllocateBlock(std::size_t bytes, Platform::TPageFill fill) {
  if (bytes < kPagesFrom) return ::operator new(bytes);
  void* block = Platform::AllocatePages(bytes, fill);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kPagesFrom) {
    ::operator delete(block);
  } else {
    Platform::FreePages(block, bytes);
  }
}

}  // namespace System::Rtti::detail
