#pragma once
// Choosing an ingest source: the scan of that folder on its own thread.
#include <string>

namespace vt {

struct AppState;

// Makes `source` the ingest source, empties the found photos and starts a scan
// on a new channel; the channel of an earlier scan is dropped with its result.
// A scan whose thread cannot be created ends at once with no photo found.
void start_source_scan(AppState& app, const std::string& source);

}  // namespace vt
