#include "transfer/file_copy.h"

#include <cerrno>
#include <set>

#include "util/photo_paths.h"
#include "imaging/file_types.h"
#include "sidecars/xmp_size.h"
#include "transfer/unique_destination.h"

namespace vt {

namespace {

constexpr std::string_view kPartialSuffix = ".vantelle-part";

// Runs `take` (an exclusive create or a no-replace rename) on the first free
// name; a name another writer took between the test and `take` moves on to
// the next one. The bound only stops a file system that calls every name taken.
template <class Take>
OsStatus claim_free_name(FileOps& ops, const Folder& folder, std::string_view name, FilePath& file, Take take) {
  // The name itself first, without asking: most often it is free.
  file = in_folder(folder, name);
  if (OsStatus st = take(file); !st || st->code != EEXIST) return st;
  std::set<std::string> clashed{file.path};
  const auto claimed = [&](const std::string& p) { return clashed.count(p) > 0; };
  for (int attempt = 0;; ++attempt) {
    file = first_free(ops, folder, name, claimed);
    OsStatus st = take(file);
    if (!st || st->code != EEXIST || attempt >= 1000) return st;
    clashed.insert(file.path);
  }
}

// Whether a partial file is one a job could have written: that of a photo or
// of an XMP sidecar, numbered when its name was taken, or one whose name was
// shortened to fit (its extension may be cut off). A user's
// ".notes.txt.vantelle-part" is none of them.
bool partial_of_job_file(std::string_view partial) {
  if (partial.size() + 3 >= kMaxNameBytes) return true;  // a UTF-8 character cut at the end leaves at most 3 bytes
  std::string_view name = partial.substr(1, partial.size() - 1 - kPartialSuffix.size());
  if (const size_t open = name.rfind(" ("); open != std::string_view::npos && name.ends_with(')')) {
    const std::string_view n = name.substr(open + 2, name.size() - open - 3);
    if (!n.empty() && n.find_first_not_of("0123456789") == std::string_view::npos) name = name.substr(0, open);
  }
  return is_supported_image(name) || lower_extension(name) == "xmp";
}

std::string folder_entry_of(const std::string& path) { return folder_of(path).value_or("."); }

// The record hook hears only of a free name: the record it puts there must
// never land on the name of a photo already standing in the folder. Without
// a hook the name is tried at once, which tells the same in one call.
bool taken_before_record(FileOps& ops, const BeforePlace& before, const FilePath& file) {
  return before && ops.exists(file);
}

}  // namespace

FilePath in_folder(const Folder& folder, std::string_view name) {
  FilePath file(join_path(folder.path, name));
  if (folder.fd >= 0 && !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos) {
    file.dir = folder.fd;
    file.name_at = file.path.size() - name.size();  // join_path ends a joined plain name with it
  }
  return file;
}

FilePath first_free(const FileOps& ops, const Folder& folder, std::string_view name,
                    const std::function<bool(const std::string&)>& claimed) {
  // Numbered as bare names (no folder), each then named in the folder. The
  // search ends on the first free one: the last asked.
  FilePath file;
  const auto taken = [&](const std::string& candidate) {
    file = in_folder(folder, candidate);
    return claimed(file.path) || ops.exists(file);
  };
  unique_destination(taken, "", name);
  return file;
}

std::string partial_name(std::string_view name) {
  const size_t room = kMaxNameBytes - 1 - kPartialSuffix.size();
  std::string out(1, '.');
  out += utf8_prefix(name, room);
  out += kPartialSuffix;
  return out;
}

bool is_partial_name(std::string_view name) {
  return name.size() > kPartialSuffix.size() + 1 && name.front() == '.' && name.ends_with(kPartialSuffix);
}

void remove_stale_partials(FileOps& ops, const Folder& folder) {
  std::vector<std::string> names;
  if (list_regular_files(folder.path, names)) return;
  for (const std::string& n : names)
    if (is_partial_name(n) && partial_of_job_file(n)) ops.remove_unheld(in_folder(folder, n));
}

OsStatus open_partial(FileOps& ops, const Folder& folder, std::string_view name, PartialFile& out) {
  out = PartialFile{folder, std::string(name), {}, -1, 0};
  return claim_free_name(ops, folder, partial_name(name), out.partial,
                         [&](const FilePath& p) { return ops.create_new(p, out.fd); });
}

std::optional<std::string> write_partial_copy(FileOps& ops, const std::string& source, const Folder& folder,
                                              std::string_view name, PartialFile& out) {
  int in = -1;
  uint64_t expected = 0;
  if (OsStatus e = ops.open_read(source, in, expected)) return e->text;
  if (OsStatus e = open_partial(ops, folder, name, out)) {
    ops.close_file(in);
    return e->text;
  }
  std::optional<std::string> text;
  if (OsStatus e = ops.copy_data(in, out.fd, expected, out.size)) {
    text = e->text;
  } else if (out.size != expected) {
    text = "copie incomplète (" + std::to_string(out.size) + " / " + std::to_string(expected) + " octets)";
  } else {
    // Its time tells the copy for the photo it is (records_ahead.h); a file
    // system that keeps no times loses only that.
    ops.copy_times(in, out.fd);
  }
  ops.close_file(in);
  if (text) drop_partial(ops, out);
  return text;
}

OsStatus seal_partial(FileOps& ops, PartialFile& file, bool flush) {
  if (!flush) return std::nullopt;
  OsStatus err = ops.sync_data(file.fd);
  if (err) drop_partial(ops, file);
  return err;
}

// The partial file has its final name `dest` now: it is let go, and a failure
// to close it (data that did not reach the file) removes it there.
OsStatus close_placed(FileOps& ops, PartialFile& file, const FilePath& dest) {
  file.partial = {};
  const OsStatus closed = ops.close_file(file.fd);
  file.fd = -1;
  if (closed) ops.remove_file(dest);
  return closed;
}

PathOrError place_partial(FileOps& ops, PartialFile& file, const BeforePlace& before) {
  FilePath dest;
  OsStatus st = claim_free_name(ops, file.folder, file.name, dest, [&](const FilePath& p) -> OsStatus {
    if (taken_before_record(ops, before, p)) return os_error(EEXIST);
    if (before)
      if (OsStatus e = before(p.path)) return e;
    return ops.rename_new(file.partial, p);
  });
  if (st) {
    drop_partial(ops, file);
    return PathOrError{std::nullopt, st->text};
  }
  if ((st = close_placed(ops, file, dest))) return PathOrError{std::nullopt, st->text};
  return PathOrError{std::move(dest.path), {}};
}

void drop_partial(FileOps& ops, PartialFile& file) {
  if (file.fd >= 0) ops.close_file(file.fd);
  file.fd = -1;
  if (file.partial.path.empty()) return;  // already removed
  ops.remove_file(file.partial);
  file.partial = {};
}

PathOrError copy_new_size_checked(FileOps& ops, const std::string& source, const Folder& folder, std::string_view name,
                              bool flush, const BeforePlace& before) {
  PartialFile file;
  if (auto e = write_partial_copy(ops, source, folder, name, file)) return PathOrError{std::nullopt, *e};
  if (OsStatus e = seal_partial(ops, file, flush)) return PathOrError{std::nullopt, e->text};
  PathOrError placed = place_partial(ops, file, before);
  if (placed && flush) {
    if (OsStatus e = ops.sync_folder(folder)) {
      ops.remove_file(*placed.path);
      return PathOrError{std::nullopt, e->text};
    }
  }
  return placed;
}

namespace {

// Puts the carried sidecar's bytes for its place under `dest`, never
// replacing: whole beside it first (flushed with `flush`), then renamed there.
OsStatus place_sidecar_copy(FileOps& ops, const std::string& bytes, const std::string& dest, bool flush) {
  const Folder folder(folder_entry_of(dest));
  PartialFile file;
  if (OsStatus e = open_partial(ops, folder, file_name_of(dest), file)) return e;
  if (OsStatus e = ops.write_data(file.fd, bytes.data(), bytes.size())) {
    drop_partial(ops, file);
    return e;
  }
  if (OsStatus e = seal_partial(ops, file, flush)) return e;
  if (OsStatus e = ops.rename_new(file.partial, FilePath(dest))) {
    drop_partial(ops, file);
    return e;
  }
  if (OsStatus e = close_placed(ops, file, FilePath(dest))) return e;
  if (!flush) return std::nullopt;
  if (OsStatus e = ops.sync_folder(folder)) {
    ops.remove_file(FilePath(dest));
    return e;
  }
  return std::nullopt;
}

// The move's sidecar, once its photo is whole at its destination and before
// the photo's source is removed: renamed there, or copied (its rdf:about
// retargeted, bytes_beside), flushed and only then removed from the source,
// unless someone changed it there meanwhile. One with the same bytes already
// there is only removed from the source. One that another photo keeps at the
// source is only copied.
OsStatus move_sidecar(FileOps& ops, const SidecarToCarry& sidecar, const SidecarPlace& place) {
  if (sidecar.shared)
    return place.kind == SidecarPlace::Same ? std::nullopt : place_sidecar_copy(ops, place.bytes, place.path, true);
  if (place.kind == SidecarPlace::Same) return ops.remove_file(FilePath(sidecar.source));
  if (place.bytes == sidecar.bytes) {
    const OsStatus renamed = ops.rename_new(FilePath(sidecar.source), FilePath(place.path));
    if (!renamed) return std::nullopt;
    if (renamed->code == EEXIST) return renamed;
  }
  if (OsStatus e = place_sidecar_copy(ops, place.bytes, place.path, true)) return e;
  const std::optional<FileContent> still = read_xmp_bytes(sidecar.source);
  if (!still || still->bytes != sidecar.bytes) {
    ops.remove_file(FilePath(place.path));  // the newer one stays at the source
    return OsError{EIO, "le sidecar a changé pendant la copie"};
  }
  if (OsStatus e = ops.remove_file(FilePath(sidecar.source))) {
    ops.remove_file(FilePath(place.path));  // it stays whole at the source
    return e;
  }
  return std::nullopt;
}

}  // namespace

PathOrError copy_or_move(FileOps& ops, const std::string& source, const Folder& folder, std::string_view name,
                         bool move, const BeforeCarry& before, const std::optional<SidecarToCarry>& sidecar,
                         const SidecarClaims& claims) {
  // With a sidecar, a name is free only where its sidecar's is (sidecar_place.h).
  SidecarPlace place;
  BeforePlace check;
  if (sidecar)
    check = [&](const std::string& dest) -> OsStatus {
      place = sidecar_place(dest, *sidecar, claims);
      if (place.kind == SidecarPlace::Taken) return os_error(EEXIST);
      if (place.kind == SidecarPlace::NotAFile) return OsError{ENOTDIR, sidecar_not_a_file_error(place.path)};
      return before ? before(dest, &place) : std::nullopt;
    };
  else if (before)
    check = [&](const std::string& dest) { return before(dest, nullptr); };
  if (!move) {
    PathOrError copy = copy_new_size_checked(ops, source, folder, name, false, check);
    if (copy && sidecar && place.kind == SidecarPlace::Free)
      if (OsStatus e = place_sidecar_copy(ops, place.bytes, place.path, false)) {
        ops.remove_file(FilePath(*copy.path));  // no copy of the photo without its sidecar
        return PathOrError{std::nullopt, e->text};
      }
    return copy;
  }
  // A photo with a sidecar takes its new name as a second name first, so
  // that it leaves its source only once its sidecar stands beside it there.
  FilePath dest;
  OsStatus refused;
  const OsStatus taken = claim_free_name(ops, folder, name, dest, [&](const FilePath& p) -> OsStatus {
    refused = std::nullopt;
    if (taken_before_record(ops, check, p)) return os_error(EEXIST);
    if (check && (refused = check(p.path))) return refused;
    return sidecar ? ops.link_new(FilePath(source), p) : ops.rename_new(FilePath(source), p);
  });
  if (!taken && !sidecar) return PathOrError{std::move(dest.path), {}};
  if (taken && refused) return PathOrError{std::nullopt, refused->text};
  if (taken) {
    // Another file system, or one without links: a size-checked copy instead.
    PathOrError copy = copy_new_size_checked(ops, source, folder, name, true, check);
    if (!copy) return copy;
    dest = FilePath(*copy.path);
  }
  if (sidecar) {
    if (OsStatus e = move_sidecar(ops, *sidecar, place)) {
      ops.remove_file(dest);  // the photo stays whole at its source, with its sidecar
      return PathOrError{std::nullopt, e->text};
    }
  }
  if (OsStatus e = ops.remove_file(FilePath(source))) return PathOrError{std::nullopt, e->text};
  return PathOrError{std::move(dest.path), {}};
}

std::string backup_failure_error(const std::string& error) {
  return "copie principale OK, backup échoué : " + error;
}

PathOrError write_new_file(FileOps& ops, const Folder& folder, std::string_view name,
                           const std::vector<uint8_t>& bytes) {
  PartialFile file;
  if (OsStatus e = open_partial(ops, folder, name, file)) return PathOrError{std::nullopt, e->text};
  if (OsStatus e = ops.write_data(file.fd, bytes.data(), bytes.size())) {
    drop_partial(ops, file);
    return PathOrError{std::nullopt, e->text};
  }
  if (OsStatus e = seal_partial(ops, file, false)) return PathOrError{std::nullopt, e->text};
  return place_partial(ops, file);
}

}  // namespace vt
