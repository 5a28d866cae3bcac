#include "transfer/file_copy.h"

#include <cerrno>
#include <set>

#include "catalog/photo_paths.h"
#include "transfer/unique_destination.h"

namespace vt {

namespace {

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
    if (OsStatus e = ops.sync_folder(folder_of(dest).value_or("."))) text = e->text;
  }
  if (!text.empty()) {
    ops.remove_file(dest);
    return PathOrError{std::nullopt, text};
  }
  return PathOrError{dest, {}};
}

// Runs `take` (an exclusive create or a no-replace rename) on the first free
// name; a name another writer took between the test and `take` moves on to
// the next one. The bound only stops a file system that calls every name taken.
template <class Take>
OsStatus claim_free_name(FileOps& ops, const std::string& folder, std::string_view name, std::string& path,
                         Take take) {
  std::set<std::string> clashed;
  const auto taken = [&](const std::string& p) { return clashed.count(p) > 0 || ops.exists(p); };
  for (int attempt = 0;; ++attempt) {
    path = unique_destination(taken, folder, name);
    OsStatus st = take(path);
    if (!st || st->code != EEXIST || attempt >= 1000) return st;
    clashed.insert(path);
  }
}

}  // namespace

OsStatus create_unique(FileOps& ops, const std::string& folder, std::string_view name, std::string& path,
                       int& fd) {
  return claim_free_name(ops, folder, name, path, [&](const std::string& p) { return ops.create_new(p, fd); });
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
  std::string dest;
  const OsStatus renamed =
      claim_free_name(ops, folder, name, dest, [&](const std::string& p) { return ops.rename_new(source, p); });
  if (!renamed) return PathOrError{dest, {}};
  // Another file system, for instance: a verified copy instead.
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
  const std::string folder = folder_of(dest).value_or(".");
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
