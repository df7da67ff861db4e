#include "invokebench/detail/Blocks.hpp"

namespace System::Rtti::detail {

void* AllocateBlock(std::size_t bytes, Platform::TPageFill fill) {
  if (bytes < kPagesFrom) return ::operator new(bytes);
  // as operator new does: the new handler is called until it has made room or raised
  for (;;) {
    if (void* block = Platform::AllocatePages(bytes, fill)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kPagesFrom) {
    ::operator delete(block);
  } else {
    Platform::FreePages(block, bytes);
  }
}

}  // namespace System::Rtti::detail
