#include "catalog/metadata_loader.h"

namespace vt {

void metadata_loader(Sender<ExifResult> tx, std::vector<std::string> paths,
                     std::shared_ptr<std::atomic<bool>> cancel) {
  for (std::string& path : paths) {
    if (cancel->load()) return;
    ExifSummary summary = read_exif_summary(path);
    if (!tx.send(ExifResult(std::move(path), std::move(summary)))) return;
  }
}

}  // namespace vt
