#include "app/src/core/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace phorvex {

void prefer_huge_pages(std::string& buffer) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t{1} << 21;
  if (buffer.capacity() < 2 * kHugePage) return;
  auto start = reinterpret_cast<uintptr_t>(buffer.data());
  uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t last = (start + buffer.capacity()) & ~(kHugePage - 1);
  if (last <= first) return;
  // A refusal (no THP support, an unusual mapping) only means ordinary pages.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)buffer;
#endif
}

}  // namespace phorvex
