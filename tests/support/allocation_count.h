#pragma once
// Counts the heap allocations (operator new) the calling thread makes while
// one lives, and the most bytes they held at once; other threads' are not
// counted. Linking it in replaces the global operator new and delete of the
// test program.
#include <cstddef>
#include <cstdint>

namespace vt::test {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  size_t count() const { return count_; }
  // The peak of the bytes allocated less those freed (blocks allocated
  // before it began count when freed, so a peak is never below 0).
  size_t peak_bytes() const { return static_cast<size_t>(peak_); }

  // Called by the replaced operators.
  void allocated(size_t bytes);
  void freed(size_t bytes) { held_ -= static_cast<int64_t>(bytes); }

 private:
  size_t count_ = 0;
  int64_t held_ = 0, peak_ = 0;
  AllocationCount* outer_;
};

}  // namespace vt::test
