#pragma once
// Data-parallel loops on oneTBB's pool. Every loop goes through here instead of
// calling tbb::parallel_for itself: oneTBB's library is not built with
// ThreadSanitizer, so the hand-offs between the calling thread and the workers
// are invisible to it and every loop would be reported as a race. In such
// builds the loops state those hand-offs to the sanitizer; in any other build
// they are exactly tbb::parallel_for.
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <functional>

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
inline void tsan_release(const void* tag) {
#ifdef VT_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(tag));
#else
  (void)tag;
#endif
}

inline void tsan_acquire(const void* tag) {
#ifdef VT_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(tag));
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

// A loop's chunk body as oneTBB runs it. Its own fields are the tags: a worker
// finds them from `this` alone, before it reads anything the caller wrote.
template <class Value, class Body>
struct ChunkRunner {
  const Body& body;
  char started = 0, finished = 0;  // tags only (caller to chunks, chunks to caller)
  void operator()(const tbb::blocked_range<Value>& chunk) const {
    tsan_acquire(&started);
    AtExit chunk_done{[this] { tsan_release(&finished); }};
    body(chunk);
  }
};
}  // namespace detail

// body(chunk) for chunks of `range` spread over the pool; returns when every
// chunk is done, rethrowing what a chunk threw.
template <class Value, class Body>
void parallel_for(const tbb::blocked_range<Value>& range, const Body& body) {
  // Chunks are ordered after the caller and the caller after them, but no chunk
  // after another: a race between chunks still shows.
  const detail::ChunkRunner<Value, Body> run_chunk{body};
  tsan_release(&run_chunk.started);
  detail::AtExit all_done{[&] { tsan_acquire(&run_chunk.finished); }};
  // By reference: the copies oneTBB makes for its tasks are then its own code.
  tbb::parallel_for(range, std::cref(run_chunk));
}

// body(i) for every i in [first, last), spread over the pool.
template <class Index, class Body>
void parallel_for(Index first, Index last, const Body& body) {
  vt::parallel_for(tbb::blocked_range<Index>(first, last), [&](const tbb::blocked_range<Index>& chunk) {
    for (Index i = chunk.begin(); i != chunk.end(); ++i) body(i);
  });
}

}  // namespace vt
