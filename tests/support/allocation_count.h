#pragma once
// Counts the heap allocations (operator new) the calling thread makes while
// one lives; other threads' are not counted. Linking it in replaces the
// global operator new and delete of the test program.
#include <cstddef>

namespace vt::test {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  size_t count() const { return count_; }

 private:
  size_t count_ = 0;
  size_t* outer_;
};

}  // namespace vt::test
