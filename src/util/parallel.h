#pragma once
// Data-parallel loops on oneTBB's pool. Every loop goes through here instead of
// calling tbb::parallel_for itself: oneTBB's library is not built with
// ThreadSanitizer, so the hand-offs between the calling thread and the workers
// are invisible to it and every loop would be reported as a race. In such
// builds the loops state those hand-offs to the sanitizer; in any other build
// they are exactly tbb::parallel_for.
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#if defined(__SANITIZE_THREAD__)
#define VT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VT_THREAD_SANITIZER 1
#endif
#endif

#ifdef VT_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace vt {

// A happens-before edge the sanitizer cannot see: everything a thread did before
// `tsan_release(tag)` is ordered before what another thread does after a later
// `tsan_acquire(tag)`. No-ops outside ThreadSanitizer builds.
inline void tsan_release(void* tag) {
#ifdef VT_THREAD_SANITIZER
  __tsan_release(tag);
#else
  (void)tag;
#endif
}

inline void tsan_acquire(void* tag) {
#ifdef VT_THREAD_SANITIZER
  __tsan_acquire(tag);
#else
  (void)tag;
#endif
}

namespace detail {
// Runs `f` when the scope ends, by return or by exception.
template <class F>
struct AtExit {
  F f;
  ~AtExit() { f(); }
};
}  // namespace detail

// body(chunk) for chunks of `range` spread over the pool; returns when every
// chunk is done, rethrowing what a chunk threw.
template <class Value, class Body>
void parallel_for(const tbb::blocked_range<Value>& range, const Body& body) {
  // Two tags, so that chunks are ordered after the caller and the caller after
  // the chunks, but no chunk after another: a race between chunks still shows.
  char started = 0, finished = 0;
  tsan_release(&started);
  detail::AtExit all_done{[&] { tsan_acquire(&finished); }};
  tbb::parallel_for(range, [&](const tbb::blocked_range<Value>& chunk) {
    tsan_acquire(&started);
    detail::AtExit chunk_done{[&] { tsan_release(&finished); }};
    body(chunk);
  });
}

// body(i) for every i in [first, last), spread over the pool.
template <class Index, class Body>
void parallel_for(Index first, Index last, const Body& body) {
  vt::parallel_for(tbb::blocked_range<Index>(first, last), [&](const tbb::blocked_range<Index>& chunk) {
    for (Index i = chunk.begin(); i != chunk.end(); ++i) body(i);
  });
}

}  // namespace vt
