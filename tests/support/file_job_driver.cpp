// Runs one file job with the system's file operations, for the kill tests:
//   file_job_driver copy|move DEST SOURCE...
//   file_job_driver ingest MAIN BACKUP SOURCE...   (no sub-folders, "{filename}")
// Prints one line per item ("ok PATH" or "error TEXT") and "done N" at the end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "transfer/ingest_worker.h"
#include "transfer/transfer_worker.h"

namespace {

using namespace vt;

int print_all(Receiver<JobProgress>& rx) {
  while (auto m = rx.try_recv()) {
    if (m->done) {
      std::printf("done %zu\n", m->index);
      return 0;
    }
    if (m->error) {
      std::printf("error %s\n", m->error->c_str());
    } else {
      std::printf("ok %s\n", m->path.value_or("").c_str());
    }
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s copy|move DEST SOURCE... | ingest MAIN BACKUP SOURCE...\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  auto [tx, rx] = channel<JobProgress>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  if (mode == "ingest" && argc >= 5) {
    ingest_worker(system_file_ops(), IngestJob{tx, std::vector<std::string>(argv + 4, argv + argc), argv[2], "",
                                               "{filename}", std::string(argv[3]), 1, cancel});
  } else if (mode == "copy" || mode == "move") {
    std::vector<PhotoEntry> items;
    for (int i = 3; i < argc; ++i) items.push_back(PhotoEntry{argv[i], {}});
    transfer_worker(system_file_ops(), TransferJob{tx, std::move(items), argv[2], cancel, 0, 85, true,
                                                   mode == "move" ? TransferMode::Move : TransferMode::Copy});
  } else {
    std::fprintf(stderr, "unknown job %s\n", argv[1]);
    return 2;
  }
  return print_all(rx);
}
