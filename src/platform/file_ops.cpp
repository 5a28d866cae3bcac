#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/held_files.h"
#include "platform/no_replace_rename.h"

namespace vt {

OsError os_error(int code) {
  char buf[256];
  // GNU strerror_r returns the text (possibly a static string, not buf).
  const char* text = strerror_r(code, buf, sizeof buf);
  return OsError{code, std::string(text) + " (os error " + std::to_string(code) + ")"};
}

HeldFolder::HeldFolder(FileOps& ops, std::string path) : folder(std::move(path)) {
  int fd = -1;
  if (!ops.open_folder(folder.path, fd)) folder.fd = fd;
}

OsStatus FileOps::copy_times(int from, int to) {
  struct stat st;
  if (::fstat(from, &st) != 0) return os_error(errno);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(to, times) != 0) return os_error(errno);
  return std::nullopt;
}

// Let go directly, never through a test's faults: a destructor must not throw.
HeldFolder::~HeldFolder() {
  if (folder.fd >= 0) ::close(folder.fd);
}

namespace {

OsStatus fail() { return os_error(errno); }

int dir_of(const FilePath& f) { return f.dir >= 0 ? f.dir : AT_FDCWD; }
const char* name_of(const FilePath& f) { return f.path.c_str() + f.name_at; }

int open_folder_fd(const std::string& path) {
  return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Short transfers are retried; a write that stores nothing is a full disk.
OsStatus write_fully(int fd, const uint8_t* p, size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (n == 0) return os_error(ENOSPC);
    p += n;
    left -= size_t(n);
  }
  return std::nullopt;
}

OsStatus read_write_copy(int from, int to, uint64_t size, uint64_t& copied) {
  std::vector<uint8_t> buf(size_t(1) << 20);
  while (copied < size) {
    const size_t want = size_t(std::min<uint64_t>(buf.size(), size - copied));
    const ssize_t n = ::pread(from, buf.data(), want, off_t(copied));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (n == 0) break;  // the source is shorter than announced
    if (auto e = write_fully(to, buf.data(), size_t(n))) return e;
    copied += uint64_t(n);
  }
  return std::nullopt;
}

class SystemFileOps final : public FileOps {
 public:
  bool exists(const FilePath& file) const override {
    struct stat st;
    return ::fstatat(dir_of(file), name_of(file), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  OsStatus make_dirs(const std::string& path) override {
    if (path.empty()) return std::nullopt;
    // Each missing level from the top down; a level made meanwhile by someone
    // else is fine. A new level's entry is flushed in its parent, so that a
    // flushed copy inside it cannot vanish with it after a crash.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
      if (pos != path.size() && path[pos] != '/') continue;
      const std::string level = path.substr(0, pos);
      if (::mkdir(level.c_str(), 0777) == 0) {
        const size_t slash = level.find_last_of('/');
        if (auto e = sync_folder(slash == std::string::npos ? "." : slash == 0 ? "/" : level.substr(0, slash))) return e;
        continue;
      }
      if (errno == EEXIST) continue;
      return fail();
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return fail();
    if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
    return std::nullopt;
  }

  OsStatus open_folder(const std::string& path, int& fd) override {
    fd = open_folder_fd(path);
    return fd < 0 ? fail() : std::nullopt;
  }

  OsStatus open_read(const std::string& path, int& fd, uint64_t& size) override {
    // Opened without waiting, and regular files only: a FIFO or a device would
    // block or never end. On a regular file the flag changes nothing.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail();
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if (!S_ISREG(st.st_mode)) {
      err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (err != 0) {
      ::close(fd);
      fd = -1;
      return os_error(err);
    }
    size = uint64_t(st.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::nullopt;
  }

  OsStatus create_new(const FilePath& file, int& fd) override {
    const int err = create_held_at(dir_of(file), name_of(file), 0666, fd);
    return err != 0 ? OsStatus(os_error(err)) : std::nullopt;
  }

  OsStatus copy_data(int from, int to, uint64_t size, uint64_t& copied) override {
    copied = 0;
    while (copied < size) {
      const size_t want = size_t(std::min<uint64_t>(uint64_t(1) << 30, size - copied));
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, want, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Kernels and file systems that cannot: plain reads and writes from here on.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
            errno == EPERM)
          return read_write_copy(from, to, size, copied);
        return fail();
      }
      if (n == 0) {
        // End of the source, or a file system that reports nothing copied
        // (some virtual files): let the plain copy decide.
        return read_write_copy(from, to, size, copied);
      }
      copied += uint64_t(n);
    }
    return std::nullopt;
  }

  OsStatus write_data(int fd, const void* data, size_t size) override {
    return write_fully(fd, static_cast<const uint8_t*>(data), size);
  }

  OsStatus sync_data(int fd) override { return ::fdatasync(fd) == 0 ? std::nullopt : fail(); }

  void start_flush(int fd) override { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

  OsStatus close_file(int fd) override { return ::close(fd) == 0 ? std::nullopt : fail(); }

  OsStatus sync_folder(const Folder& folder) override {
    if (folder.fd >= 0) return ::fsync(folder.fd) == 0 ? std::nullopt : fail();
    const int fd = open_folder_fd(folder.path);
    if (fd < 0) return fail();
    OsStatus st;
    if (::fsync(fd) != 0) st = fail();
    ::close(fd);
    return st;
  }

  OsStatus link_new(const FilePath& from, const FilePath& to) override {
    if (::linkat(dir_of(from), name_of(from), dir_of(to), name_of(to), 0) == 0) return std::nullopt;
    return fail();
  }

  OsStatus rename_new(const FilePath& from, const FilePath& to) override {
    const int err = rename_no_replace(system_rename_calls(), dir_of(from), name_of(from), dir_of(to), name_of(to));
    return err != 0 ? OsStatus(os_error(err)) : std::nullopt;
  }

  OsStatus rename_over(const FilePath& from, const FilePath& to) override {
    return ::renameat(dir_of(from), name_of(from), dir_of(to), name_of(to)) == 0 ? std::nullopt : fail();
  }

  OsStatus remove_file(const FilePath& file) override {
    return ::unlinkat(dir_of(file), name_of(file), 0) == 0 ? std::nullopt : fail();
  }

  OsStatus remove_unheld(const FilePath& file) override {
    const int err = remove_unheld_at(dir_of(file), name_of(file));
    return err != 0 ? OsStatus(os_error(err)) : std::nullopt;
  }
};

}  // namespace

OsStatus list_regular_files(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return fail();
  const int dfd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {  // file systems that do not say: ask, without following links
      struct stat st;
      regular = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return std::nullopt;
}

FileOps& system_file_ops() {
  static auto* ops = new SystemFileOps();  // leaked: detached jobs may outlive static destructors
  return *ops;
}

std::shared_ptr<FileOps> shared_system_file_ops() {
  return std::shared_ptr<FileOps>(std::shared_ptr<FileOps>(), &system_file_ops());  // owns nothing
}

}  // namespace vt
