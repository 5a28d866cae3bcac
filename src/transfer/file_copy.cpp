#include "transfer/file_copy.h"

#include <cerrno>

#include "catalog/photo_paths.h"
#include "transfer/unique_destination.h"

namespace vt {

namespace {

std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Copies the open source into `dest` (already created as `out`), checks the
// count, optionally flushes, closes both. Removes `dest` on any failure.
PathOrError finish_copy(FileOps& ops, int in, int out, const std::string& dest, uint64_t expected, bool flush) {
  uint64_t copied = 0;
  OsStatus err = ops.copy_data(in, out, expected, copied);
  std::string text;
  if (err) {
    text = err->text;
  } else if (copied != expected) {
    text = "copie incomplète (" + std::to_string(copied) + " / " + std::to_string(expected) + " octets)";
  } else if (flush) {
    if (OsStatus e = ops.sync_data(out)) text = e->text;
  }
  const OsStatus closed = ops.close_file(out);
  if (text.empty() && closed) text = closed->text;
  ops.close_file(in);
  if (text.empty() && flush) {
    if (OsStatus e = ops.sync_folder(parent_of(dest))) text = e->text;
  }
  if (!text.empty()) {
    ops.remove_file(dest);
    return PathOrError{std::nullopt, text};
  }
  return PathOrError{dest, {}};
}

}  // namespace

OsStatus create_unique(FileOps& ops, const std::string& folder, std::string_view name, std::string& path,
                       int& fd) {
  // A name taken between the test and the create moves on to the next free one;
  // the bound only stops a file system that reports every name as taken.
  for (int attempt = 0;; ++attempt) {
    path = unique_destination(ops, folder, name);
    OsStatus st = ops.create_new(path, fd);
    if (!st || st->code != EEXIST || attempt >= 1000) return st;
  }
}

PathOrError copy_new_verified(FileOps& ops, const std::string& source, const std::string& folder,
                              std::string_view name, bool flush) {
  int in = -1;
  if (OsStatus e = ops.open_read(source, in)) return PathOrError{std::nullopt, e->text};
  uint64_t expected = 0;
  if (OsStatus e = ops.file_size(source, expected)) {
    ops.close_file(in);
    return PathOrError{std::nullopt, e->text};
  }
  std::string dest;
  int out = -1;
  if (OsStatus e = create_unique(ops, folder, name, dest, out)) {
    ops.close_file(in);
    return PathOrError{std::nullopt, e->text};
  }
  return finish_copy(ops, in, out, dest, expected, flush);
}

PathOrError copy_or_move(FileOps& ops, const std::string& source, const std::string& folder,
                         std::string_view name, bool move) {
  if (!move) return copy_new_verified(ops, source, folder, name, false);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string dest = unique_destination(ops, folder, name);
    const OsStatus st = ops.rename_new(source, dest);
    if (!st) return PathOrError{dest, {}};
    if (st->code != EEXIST) break;  // another file system, for instance: copy instead
  }
  PathOrError copy = copy_new_verified(ops, source, folder, name, true);
  if (!copy) return copy;
  if (OsStatus e = ops.remove_file(source)) return PathOrError{std::nullopt, e->text};
  return copy;
}

OsStatus carry_sidecar(FileOps& ops, const std::string& source, const std::string& dest, bool move) {
  if (move) {
    const OsStatus st = ops.rename_over(source, dest);
    if (!st || st->code != EXDEV) return st;
  }
  // Through a temporary name beside the target, then one atomic replace.
  const std::string folder = parent_of(dest);
  PathOrError tmp = copy_new_verified(ops, source, folder, std::string(file_name_of(dest)) + ".tmp", move);
  if (!tmp) return OsError{EIO, tmp.error};
  if (OsStatus e = ops.rename_over(*tmp.path, dest)) {
    ops.remove_file(*tmp.path);
    return e;
  }
  if (move) return ops.remove_file(source);
  return std::nullopt;
}

PathOrError copy_verified(FileOps& ops, const std::string& source, const std::string& root,
                          const std::vector<std::string>& subfolders, std::string_view name) {
  std::string folder = root;
  for (const std::string& sub : subfolders) folder = join_path(folder, sub);
  if (OsStatus e = ops.make_dirs(folder)) return PathOrError{std::nullopt, e->text};
  return copy_new_verified(ops, source, folder, name, true);
}

std::string backup_failure_error(const std::string& error) {
  return "copie principale OK, backup échoué : " + error;
}

PathOrError write_new_file(FileOps& ops, const std::string& folder, std::string_view name,
                           const std::vector<uint8_t>& bytes) {
  std::string dest;
  int fd = -1;
  if (OsStatus e = create_unique(ops, folder, name, dest, fd)) return PathOrError{std::nullopt, e->text};
  OsStatus err = ops.write_data(fd, bytes.data(), bytes.size());
  const OsStatus closed = ops.close_file(fd);
  if (!err) err = closed;
  if (err) {
    ops.remove_file(dest);
    return PathOrError{std::nullopt, err->text};
  }
  return PathOrError{dest, {}};
}

}  // namespace vt
