/*
 * Returns the single process-wide mutex that every sidecar read-modify-write must share.
 */
#include "sidecars/sidecar_lock.h"

namespace vt {

std::mutex& sidecar_lock() {
  // Built once on first call, thread-safely, so every caller locks the same object.
  static std::mutex lock;
  return lock;
}

}  // namespace vt
