/*
 * Runs EXIF reads off the GUI thread and sends each summary over a channel as an ExifResult.
 */
#include "catalog/metadata_loader.h"

#include "util/threads.h"

namespace vt {

void metadata_loader(Sender<ExifResult> tx, std::vector<std::string> paths,
                     std::shared_ptr<std::atomic<bool>> cancel) {
  for (std::string& path : paths) {
    if (cancel->load()) return;
    ExifSummary summary = read_exif_summary(path);
    if (!tx.send(ExifResult(std::move(path), std::move(summary)))) return;
  }
}

void exif_job(const Sender<ExifResult>& tx, const std::string& path, ExifReader read) {
  ExifSummary exif;
  // If the reader throws, exif stays default-built, which is the empty summary, and it is still
  // sent.
  run_guarded([&] { exif = read(path); }, "EXIF read");
  tx.send(ExifResult(path, std::move(exif)));
}

}  // namespace vt
