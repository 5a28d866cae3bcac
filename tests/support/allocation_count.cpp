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

// Every unaligned form is replaced, so that whatever one of them allocates
// another frees (a sanitizer's own forms tell them apart).
namespace {
void* counted_alloc(std::size_t size) noexcept {
  if (size_t* n = vt::test::t_counting) ++*n;
  return std::malloc(size ? size : 1);
}
void* counted_alloc_or_throw(std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc_or_throw(size); }
void* operator new[](std::size_t size) { return counted_alloc_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
