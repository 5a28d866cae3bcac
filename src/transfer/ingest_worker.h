#pragma once
// Ingest: size-checked, flushed copies of a card's photos into a main root and an
// optional backup root, in sub-folders and under names from two templates.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "transfer/types.h"

namespace vt {

struct IngestJob {
  Sender<JobProgress> progress_tx;
  std::vector<std::string> sources;  // sorted by path
  std::string dest_root;
  std::string subfolder_template;  // trimmed
  std::string name_template;       // trimmed
  std::optional<std::string> backup_root;
  uint32_t seq_start = 1;
  std::shared_ptr<std::atomic<bool>> cancel;
};

// The thread body: one message per source handled, then the final message.
// The thread that seals the copies shares ownership of the file operations.
void ingest_worker(std::shared_ptr<FileOps> ops, IngestJob job);
// The same, run in place with file operations the caller keeps until it returns.
void ingest_worker(FileOps& ops, IngestJob job);

namespace ingest {
// Builds the job (sources sorted by path, templates trimmed), starts its thread, returns the handle.
RunningJob start(std::vector<std::string> sources, std::string dest_root, std::string subfolder_template,
                 std::string name_template, std::optional<std::string> backup_root, uint32_t seq_start,
                 std::shared_ptr<FileOps> ops = shared_system_file_ops());
}  // namespace ingest

}  // namespace vt
