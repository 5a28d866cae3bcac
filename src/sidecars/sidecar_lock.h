#pragma once
// One writer at a time for every folder's ".vantelle.json": each read-modify-write
// of it (GUI saves, file jobs merging carried records, answers for another folder)
// holds this process-wide lock, so two writers never tear or overwrite each other.
#include <mutex>

namespace vt {

std::mutex& sidecar_lock();

}  // namespace vt
