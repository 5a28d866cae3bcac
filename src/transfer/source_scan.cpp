#include "transfer/source_scan.h"

#include <filesystem>
#include <system_error>

#include "imaging/file_types.h"

namespace vt {

namespace fs = std::filesystem;

std::vector<std::string> scan_source(const std::string& source) {
  std::vector<std::string> photos;
  // An explicit stack of open folders: a deep card tree cannot exhaust the thread's stack.
  std::vector<fs::directory_iterator> open;
  std::error_code ec;
  open.emplace_back(source, ec);
  if (ec) return photos;
  while (!open.empty()) {
    fs::directory_iterator& it = open.back();
    if (it == fs::directory_iterator()) {
      open.pop_back();
      continue;
    }
    const fs::path path = it->path();
    std::error_code status_ec;
    const fs::file_status st = it->symlink_status(status_ec);
    // Advance before descending: emplace_back may move the iterator this refers to.
    std::error_code next_ec;
    it.increment(next_ec);
    if (next_ec) open.pop_back();  // the rest of this folder cannot be read
    if (status_ec) continue;
    if (fs::is_directory(st)) {
      std::error_code sub_ec;
      fs::directory_iterator sub(path, sub_ec);
      if (!sub_ec) open.push_back(std::move(sub));
    } else if (scan_filter(fs::is_regular_file(st), path.string())) {
      photos.push_back(path.string());
    }
  }
  return photos;
}

void source_scanner(Sender<SourceScanResult> tx, std::string source) {
  tx.send(SourceScanResult{scan_source(source)});
}

}  // namespace vt
