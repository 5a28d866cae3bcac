#include "support/allocation_count.h"

#include <cstdlib>
#include <new>

namespace vt::test {
namespace {
thread_local size_t* t_counting = nullptr;
}

AllocationCount::AllocationCount() : outer_(t_counting) { t_counting = &count_; }
AllocationCount::~AllocationCount() { t_counting = outer_; }

}  // namespace vt::test

void* operator new(std::size_t size) {
  if (size_t* n = vt::test::t_counting) ++*n;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
