/*
 * Each thread owns one growable byte block in a thread_local Storage, and ReadBuffer is a lease on
 * it: reserve grows it (copying only the first `keep` bytes), data returns its start, and ending a
 * lease frees a block above kKeptReadBuffer.
 */
#include "imaging/read_buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vt {

namespace {

// 8 MiB from the start: a RAW file's first scan and most JPEGs fit.
constexpr size_t kInitial = size_t(8) << 20;
constexpr size_t kStep = size_t(4) << 20;

struct Storage {
  std::unique_ptr<uint8_t[]> bytes;
  size_t capacity = 0;
};

Storage& storage() {
  thread_local Storage s;
  return s;
}

}  // namespace

ReadBuffer::ReadBuffer() = default;

ReadBuffer::~ReadBuffer() {
  Storage& s = storage();
  if (s.capacity > kKeptReadBuffer) s = Storage{};
}

uint8_t* ReadBuffer::reserve(size_t size, size_t keep) {
  Storage& s = storage();
  if (size <= s.capacity) return s.bytes.get();
  // Rounds up to a whole number of 4 MiB steps, never below 8 MiB: a request of 10 MiB plus one
  // byte gives 12 MiB.
  const size_t cap = std::max(kInitial, (size + kStep - 1) / kStep * kStep);
  auto fresh = std::make_unique_for_overwrite<uint8_t[]>(cap);
  if (keep > 0) std::memcpy(fresh.get(), s.bytes.get(), std::min(keep, s.capacity));
  s = Storage{std::move(fresh), cap};
  return s.bytes.get();
}

uint8_t* ReadBuffer::data() const { return storage().bytes.get(); }

}  // namespace vt
