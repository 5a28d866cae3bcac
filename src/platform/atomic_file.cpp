/*
 * Implements the sidecar file I/O: stat-based stamps, size-capped reads, atomic replacement
 * through a uniquely named temporary file, removal of temporaries that killed saves left, and
 * French error texts built from errno. replace_file takes its operations from a swappable FileOps
 * set guarded by a mutex, gets a held temporary from create_temp, narrows its permissions to the
 * old file's, writes, optionally syncs, renames it over the target and only then closes it. The
 * temporary name carries a machine mark, the process id and a counter; parse_temp_name reads that
 * back so remove_stale_temps can judge whether the writer is gone.
 */
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/held_files.h"

namespace vt {

namespace {

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.dev = static_cast<uint64_t>(st.st_dev);
  s.ino = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  // Both mtime and ctime enter the stamp, so a rewrite that sets mtime back to its old value still
  // changes the stamp through ctime.
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the errno values users usually meet get a French reason; any other gives nullptr, and
// file_error_text then prints the number instead.
const char* reason_text(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "accès refusé";
    case EROFS: return "disque en lecture seule";
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota de disque dépassé";
    case EEXIST: return "un fichier de ce nom existe déjà";
    case EISDIR: return "un dossier porte ce nom";
    case ENOTEMPTY: return "un dossier non vide porte ce nom";
    case ENOENT: return "dossier introuvable";
    case ENAMETOOLONG: return "chemin trop long";
    case EIO: return "erreur d’entrée-sortie";
    case ELOOP: return "lien symbolique refusé";
    default: return nullptr;
  }
}

// Writes everything, going on after short writes; a write that stores nothing is an error.
int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that stores nothing would loop forever, so it is reported as ENOSPC, which the user
    // sees as "disque plein".
    if (n == 0) return ENOSPC;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// Creates `path` exclusively, held, and fills it; on failure removes it again.
// Returns errno or 0; on success the file is still open (and held) as `fd`.
int write_held(const std::string& path, std::string_view bytes, bool flush, unsigned mode, int& fd) {
  if (int err = create_held(path, mode, fd)) return err;
  int err = write_all(fd, bytes);
  // The sync runs only once every byte is written, and its failure is treated like a write
  // failure.
  if (err == 0 && flush && ::fsync(fd) != 0) err = errno;
  // On failure the partial file is unlinked and its descriptor closed here, so the caller must not
  // close `fd` again.
  if (err != 0) {
    ::unlink(path.c_str());
    ::close(fd);
  }
  return err;
}

}  // namespace

std::string file_error_text(std::string_view verb, const std::string& path, int err) {
  std::string text = "Impossible ";
  text += verb;
  text += " « ";
  text += base_name(path);
  text += " » : ";
  // Only the file's last component is shown: verb "de supprimer", path "/a/b.xmp" and ENOENT give
  // "Impossible de supprimer « b.xmp » : dossier introuvable"; an unmapped code gives "erreur "
  // and its number.
  if (const char* r = reason_text(err)) {
    text += r;
  } else {
    char code[32];
    std::snprintf(code, sizeof code, "erreur %d", err);
    text += code;
  }
  return text;
}

std::optional<FileStamp> entry_stamp(const std::string& path) {
  struct stat st;
  // lstat takes the stamp of a link itself, and any failure, not only a missing entry, yields
  // absent.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<FileContent> read_whole_file(const std::string& path) {
  bool too_large = false;
  // With UINT64_MAX as the cap too_large can never be set, so it is discarded.
  return read_file_at_most(path, UINT64_MAX, too_large);
}

std::optional<FileContent> read_file_at_most(const std::string& path, uint64_t max_bytes, bool& too_large) {
  too_large = false;
  // O_NONBLOCK keeps open from waiting on a FIFO with no writer; the fstat check below then turns
  // away anything that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // The size is checked before any buffer is allocated, so an oversized file costs no memory.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    too_large = true;
    return std::nullopt;
  }
  FileContent out;
  out.stamp = stamp_of(st);
  out.mode = static_cast<unsigned>(st.st_mode & 0777);
  // The buffer starts at the reported size, but the loop reads until end of file rather than
  // trusting that size.
  out.bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  bool ok = true;
  for (;;) {
    // got passes max_bytes only when the file grew while being read. Example: cap 10, reported
    // size 8: the first read fills 8, the buffer grows to 8 + 4096 + 4 = 4108, a second read
    // returns 5, got becomes 13 and the next pass sets too_large.
    if (got > max_bytes) {
      too_large = true;
      ok = false;
      break;
    }
    if (got == out.bytes.size()) out.bytes.resize(got + 4096 + got / 2);  // the file may have grown
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  // Drops the spare room added for growth, so bytes holds exactly what was read.
  out.bytes.resize(got);
  return out;
}

namespace {

// Guards g_replace_ops; replace_file_ops hands out a shared_ptr copy, so a save keeps its
// operations alive even when they are swapped while it runs.
std::mutex g_replace_ops_mutex;
std::shared_ptr<FileOps> g_replace_ops;  // absent: the system's

std::shared_ptr<FileOps> replace_file_ops() {
  std::lock_guard lock(g_replace_ops_mutex);
  return g_replace_ops ? g_replace_ops : shared_system_file_ops();
}

// This machine in temporary names: a hash of its host name, so that writers of
// two machines sharing a folder never take each other's names, and a sweep
// judges only processes it can see.
const std::string& machine_mark() {
  // Built once on first use, the static's initialisation being thread-safe. The buffer is zeroed
  // and one byte is kept back from gethostname, so the name stays NUL-terminated even when cut
  // short; the result is always 8 lowercase hex digits, the form parse_temp_name checks for.
  static const std::string mark = [] {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    uint32_t h = 2166136261u;  // FNV-1a
    for (const char* p = host; *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return std::string(text);
  }();
  return mark;
}

// Atomic so that concurrent saves in one process each draw a distinct counter value and hence a
// distinct temp name.
std::atomic<uint64_t> g_temp_serial{0};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool all_digits(std::string_view s) {
  // At most 18 digits, which always fits a 64-bit signed integer.
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string folder_part(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file cannot be made in the folder at all: the message says so, rather than
// naming a temporary file the user never sees.
std::string create_error_text(const std::string& path, int err) {
  if (err == EACCES || err == EPERM || err == EROFS) return file_error_text("d’écrire dans le dossier", folder_part(path), err);
  return file_error_text("d’écrire", path, err);
}

// Creates a temporary file of this writer's own for `path`, held. A name
// taken, by anything, moves on to the next one; where the target's name leaves
// no room for the writer's mark the plain temporary name serves, a stale one
// of which (no writer holds it) goes first.
OsStatus create_temp(FileOps& ops, const std::string& path, std::string& temp, int& fd) {
  const std::string pid = std::to_string(::getpid());
  // Length of the target's own file name, e.g. 5 for "/x/a.xmp".
  const size_t name_size = path.size() - (path.find_last_of('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = path + "." + machine_mark() + "-" + pid + "-" + std::to_string(++g_temp_serial) + std::string(kTempSuffix);
    // If the added writer part makes the file name longer than NAME_MAX, no counter value can
    // help, so the loop falls back to the plain name. Example: a 5-digit pid and counter 1 add 1 +
    // 8 + 1 + 5 + 1 + 1 + 13 = 30 characters.
    if (name_size + (temp.size() - path.size()) > NAME_MAX) break;
    OsStatus st = ops.create_new(FilePath(temp), fd);
    // Success, or any error other than EEXIST, ends the search; a taken name moves on to the next
    // counter value, for up to 100 tries.
    if (!st || st->code != EEXIST) return st;
  }
  // Reached when the name is too long or all 100 tries collided; the removal's result is ignored,
  // since create_new reports EEXIST if the plain name is still there.
  temp = path + std::string(kTempSuffix);
  ops.remove_unheld(FilePath(temp));
  return ops.create_new(FilePath(temp), fd);
}

}  // namespace

std::shared_ptr<FileOps> set_replace_file_ops(std::shared_ptr<FileOps> ops) {
  std::lock_guard lock(g_replace_ops_mutex);
  std::swap(ops, g_replace_ops);
  return ops;
}

FileError replace_file(const std::string& path, std::string_view bytes, bool flush) {
  const std::shared_ptr<FileOps> ops = replace_file_ops();
  struct stat st;
  // Only a regular file counts as replaced; a link or a missing target leaves the temp with its
  // creation mode.
  const bool replaces = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::string temp;
  int fd = -1;
  if (OsStatus e = create_temp(*ops, path, temp, fd)) return create_error_text(path, e->code);
  // A private sidecar stays private once rewritten.
  struct stat made;
  // Keeps only bits both files have: a 0644 temp over a 0600 file becomes 0600, while a 0600 temp
  // over a 0644 file stays 0600 and no fchmod runs.
  if (replaces && ::fstat(fd, &made) == 0 && (made.st_mode & 0777 & ~st.st_mode) != 0)
    ::fchmod(fd, made.st_mode & st.st_mode & 0777);
  // The temp is still open and held through writing, syncing and renaming; it is closed only after
  // the rename.
  OsStatus e = ops->write_data(fd, bytes.data(), bytes.size());
  if (!e && flush) e = ops->sync_data(fd);
  std::string text;
  if (e) {
    text = file_error_text("d’écrire", path, e->code);
  } else if ((e = ops->rename_over(FilePath(temp), FilePath(path)))) {
    // Held until it has the sidecar's name, so no sweep takes it meanwhile.
    text = file_error_text("de remplacer", path, e->code);
  }
  // After any write, sync or rename failure the temp is removed and closed, `path` keeps its old
  // content, and the first failure's text is returned.
  if (e) {
    ops->remove_file(FilePath(temp));
    ops->close_file(fd);
    return text;
  }
  // Here the rename has already happened, so a close failure is reported even though `path` now
  // holds the new content.
  if (OsStatus c = ops->close_file(fd)) return file_error_text("d’écrire", path, c->code);
  return std::nullopt;
}

// Example: "a.xmp.0a1b2c3d-4242-7.vantelle-tmp" gives target "a.xmp" and pid 4242, with
// this_machine set when the mark equals this machine's; "a.xmp.vantelle-tmp" gives target "a.xmp"
// with pid 0 and this_machine false.
std::optional<TempName> parse_temp_name(std::string_view name) {
  // A name that is only the suffix has no target and is refused.
  if (name.size() <= kTempSuffix.size() || !name.ends_with(kTempSuffix)) return std::nullopt;
  name.remove_suffix(kTempSuffix.size());
  TempName out;
  // "{target}.{mark}-{pid}-{n}", else the plain "{target}".
  const size_t dot = name.find_last_of('.');
  // dot > 0 keeps a name that begins with the writer part from yielding an empty target; such a
  // name is taken whole as the target.
  if (dot != std::string_view::npos && dot > 0) {
    const std::string_view writer = name.substr(dot + 1);
    const size_t a = writer.find('-'), b = a == std::string_view::npos ? a : writer.find('-', a + 1);
    // The mark must be exactly 8 hex digits before the first '-', with a second '-' after it; the
    // last dot is used, so targets may contain dots.
    bool marked = a == 8 && b != std::string_view::npos;
    for (size_t i = 0; marked && i < 8; ++i) marked = is_hex_digit(writer[i]);
    if (marked && all_digits(writer.substr(a + 1, b - a - 1)) && all_digits(writer.substr(b + 1))) {
      out.target = std::string(name.substr(0, dot));
      out.this_machine = writer.substr(0, 8) == machine_mark();
      out.pid = std::stol(std::string(writer.substr(a + 1, b - a - 1)));
      return out;
    }
  }
  out.target = std::string(name);
  return out;
}

void remove_stale_temps(const std::string& dir, const std::function<bool(std::string_view)>& is_target) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int fd = ::dirfd(d);
  while (const struct dirent* e = ::readdir(d)) {
    const std::optional<TempName> temp = parse_temp_name(e->d_name);
    if (!temp || !is_target(temp->target)) continue;
    // Without locks, a leftover's own name tells whether its writer is gone.
    if (remove_unheld_at(fd, e->d_name) == ENOLCK && temp->this_machine && !process_runs(temp->pid))
      remove_leftover_at(fd, e->d_name);
  }
  ::closedir(d);
}

// write_held leaves the file open on success, so it is closed here; a close failure unlinks the
// new file as well.
FileError create_new_file(const std::string& path, std::string_view bytes, unsigned mode) {
  int fd = -1;
  int err = write_held(path, bytes, false, mode, fd);
  if (err == 0 && ::close(fd) != 0) {
    err = errno;
    ::unlink(path.c_str());
  }
  if (err != 0) return file_error_text("de créer", path, err);
  return std::nullopt;
}

// lstat, so a dangling link still reports Link rather than None.
EntryKind entry_kind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::None;
  if (S_ISREG(st.st_mode)) return EntryKind::Regular;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

std::optional<std::string> link_target(const std::string& path) {
  // readlink neither adds a NUL nor reports truncation, so a result that fills the buffer may be
  // cut off; the buffer doubles until the answer is shorter. A 300-byte target gives 256 at size
  // 256, then 300 at size 512.
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

FileError create_link(const std::string& path, const std::string& target) {
  // symlink fails with EEXIST on any existing entry, so nothing is ever replaced.
  if (::symlink(target.c_str(), path.c_str()) != 0) return file_error_text("de créer", path, errno);
  return std::nullopt;
}

FileError remove_file(const std::string& path) {
  // A missing file (ENOENT) counts as success.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return file_error_text("de supprimer", path, errno);
  return std::nullopt;
}

}  // namespace vt
