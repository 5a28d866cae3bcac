#pragma once
// Room for a picture's bytes. A preview or a develop is tens of megabytes of
// memory fresh from the system; asked for in huge pages where the system
// offers them on request, it is faulted in by the hundred pages at a time
// instead of one by one, which is most of what a first touch costs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

// Picture buffers this large and larger are mapped afresh by the program's
// allocator (main sets its threshold here) and given back when dropped;
// smaller ones come from the reused heap.
inline constexpr size_t kMappedPixelBytes = size_t(4) << 20;

// `bytes` resized to `size` (new bytes zero), its new storage asked for in
// huge pages when it is large.
void size_pixels(std::vector<uint8_t>& bytes, size_t size);
// A new buffer of `size` zero bytes, the same way.
std::vector<uint8_t> new_pixels(size_t size);

}  // namespace vt
