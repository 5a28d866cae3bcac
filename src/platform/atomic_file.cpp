#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/held_files.h"

namespace vt {

namespace {

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.dev = static_cast<uint64_t>(st.st_dev);
  s.ino = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
  if (err == 0 && flush && ::fsync(fd) != 0) err = errno;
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
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<FileContent> read_whole_file(const std::string& path) {
  bool too_large = false;
  return read_file_at_most(path, UINT64_MAX, too_large);
}

std::optional<FileContent> read_file_at_most(const std::string& path, uint64_t max_bytes, bool& too_large) {
  too_large = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    too_large = true;
    return std::nullopt;
  }
  FileContent out;
  out.stamp = stamp_of(st);
  out.mode = static_cast<unsigned>(st.st_mode & 0777);
  out.bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  bool ok = true;
  for (;;) {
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
  out.bytes.resize(got);
  return out;
}

FileError replace_file(const std::string& path, std::string_view bytes, bool flush) {
  std::string temp = path;
  temp += kTempSuffix;
  // A stale temp from an interrupted save goes; one that another save still
  // holds stays, and this save fails on its name.
  remove_unheld(temp);
  // A private sidecar stays private once rewritten.
  struct stat st;
  const unsigned mode = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 0777) : 0666;
  int fd = -1;
  if (int err = write_held(temp, bytes, flush, mode, fd)) return file_error_text("d’écrire", temp, err);
  // Held until it has the sidecar's name, so no sweep takes it meanwhile.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    return file_error_text("de remplacer", path, err);
  }
  if (::close(fd) != 0) return file_error_text("d’écrire", path, errno);
  return std::nullopt;
}

void remove_stale_temps(const std::string& dir, const std::function<bool(std::string_view)>& is_target) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int fd = ::dirfd(d);
  while (const struct dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() <= kTempSuffix.size() || !name.ends_with(kTempSuffix)) continue;
    if (is_target(name.substr(0, name.size() - kTempSuffix.size()))) remove_unheld_at(fd, e->d_name);
  }
  ::closedir(d);
}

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

EntryKind entry_kind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::None;
  if (S_ISREG(st.st_mode)) return EntryKind::Regular;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

std::optional<std::string> link_target(const std::string& path) {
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
  if (::symlink(target.c_str(), path.c_str()) != 0) return file_error_text("de créer", path, errno);
  return std::nullopt;
}

FileError remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return file_error_text("de supprimer", path, errno);
  return std::nullopt;
}

}  // namespace vt
