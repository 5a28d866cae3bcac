#include "support/allocation_count.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace vt::test {
namespace {
thread_local AllocationCount* t_counting = nullptr;
}

AllocationCount::AllocationCount() : outer_(t_counting) { t_counting = this; }
AllocationCount::~AllocationCount() { t_counting = outer_; }

void AllocationCount::allocated(size_t bytes) {
  ++count_;
  held_ += static_cast<int64_t>(bytes);
  if (held_ > peak_) peak_ = held_;
}

}  // namespace vt::test

// Every unaligned form is replaced, so that whatever one of them allocates
// another frees (a sanitizer's own forms tell them apart). Sizes are the
// blocks' usable sizes, the same at allocation and at release.
namespace {
void* counted_alloc(std::size_t size) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (vt::test::AllocationCount* c = vt::test::t_counting; c && p) c->allocated(malloc_usable_size(p));
  return p;
}
void* counted_alloc_or_throw(std::size_t size) {
  if (void* p = counted_alloc(size)) return p;
  throw std::bad_alloc();
}
void counted_free(void* p) noexcept {
  if (vt::test::AllocationCount* c = vt::test::t_counting; c && p) c->freed(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc_or_throw(size); }
void* operator new[](std::size_t size) { return counted_alloc_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
