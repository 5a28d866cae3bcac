#pragma once
// The calling thread's buffer for the bytes of the file being decoded.
#include <cstddef>
#include <cstdint>

namespace vt {

// A lease on the thread's read buffer, reused by every load on that thread.
// It grows without zeroing; bytes past `keep` are not carried over when it
// moves. A buffer grown beyond a few camera files' worth is released when the
// lease ends, so one huge file does not pin its size for the thread's life.
class ReadBuffer {
 public:
  ReadBuffer();
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  // At least `size` bytes, the first `keep` of which hold what they held.
  uint8_t* reserve(size_t size, size_t keep = 0);
  uint8_t* data() const;
};

// What one thread keeps between loads, in bytes.
inline constexpr size_t kKeptReadBuffer = size_t(32) << 20;

}  // namespace vt
