/*
 * Makes a folder the ingest source and scans it on its own detached thread, which sends its result
 * through a new channel.
 */
#include "state/source_scan_start.h"

#include "state/app_state.h"
#include "transfer/source_scan.h"
#include "util/threads.h"

namespace vt {

void start_source_scan(AppState& app, const std::string& source) {
  app.ingest_form.source = source;
  app.ingest_form.files.clear();
  auto [tx, rx] = channel<SourceScanResult>();
  const bool started = spawn_detached(
      [tx = std::move(tx), source]() mutable { source_scanner(std::move(tx), source); }, "source scanner");
  app.ingest_form.scanning = started;
  // When no thread started, the receiver is dropped, so no result is waited for.
  if (started)
    app.source_scan_rx = std::move(rx);
  else
    app.source_scan_rx.reset();
}

}  // namespace vt
