#include "imaging/pixel_buffer.h"

#include <sys/mman.h>

namespace vt {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// Only whole huge pages inside the buffer: the advice must not reach the
// allocator's own bookkeeping or a neighbour's bytes. Advice the system
// refuses (huge pages off) changes nothing.
void advise_huge_pages(uint8_t* data, size_t size) {
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void size_pixels(std::vector<uint8_t>& bytes, size_t size) {
  if (size >= kMappedPixelBytes && size > bytes.capacity()) {
    std::vector<uint8_t> grown;
    grown.reserve(size);  // not touched yet: the advice comes before the first fault
    advise_huge_pages(grown.data(), size);
    grown.assign(bytes.begin(), bytes.end());
    bytes.swap(grown);
  }
  bytes.resize(size);
}

std::vector<uint8_t> new_pixels(size_t size) {
  std::vector<uint8_t> bytes;
  size_pixels(bytes, size);
  return bytes;
}

}  // namespace vt
