#pragma once
// The file operations a file job performs (create, copy, rename, remove,
// flush), behind one small interface: the program uses the system's, tests
// pass a fake that can make any single step fail. Nothing here replaces an
// existing file except `rename_over`, and new files are created exclusively.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// A failed system call: its errno and "{strerror} (os error {errno})".
struct OsError {
  int code = 0;
  std::string text;
};
using OsStatus = std::optional<OsError>;  // absent: success

OsError os_error(int code);

// A folder that files are named in: by its path, or, where a job holds it
// open (HeldFolder), by its descriptor, so that the kernel does not walk its
// path again for each of the job's many files.
struct Folder {
  std::string path;
  int fd = -1;  // held open; -1: by path
  Folder(std::string folder_path = {}) : path(std::move(folder_path)) {}
};

// A file the operations below work on. `path` is always its whole path, as
// messages and logs show it; a file in a held folder (in_folder, in
// transfer/file_copy.h) is named from that folder's descriptor.
struct FilePath {
  std::string path;
  int dir = -1;        // the held folder's descriptor; -1: by `path` alone
  size_t name_at = 0;  // where the name relative to `dir` starts in `path`
  FilePath(std::string whole = {}) : path(std::move(whole)) {}
};

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Whether a directory entry of that name exists; a link counts, dangling or not.
  // A failed query counts as absent.
  virtual bool exists(const FilePath& file) const = 0;
  // Creates the folder with every missing parent; an existing folder is fine.
  virtual OsStatus make_dirs(const std::string& path) = 0;
  // Opens a folder to name files in it (see Folder); it is let go with ::close.
  virtual OsStatus open_folder(const std::string& path, int& fd) = 0;

  // Opens a regular file (links followed) for reading; `size` is its size then.
  virtual OsStatus open_read(const std::string& path, int& fd, uint64_t& size) = 0;
  // O_CREAT|O_EXCL|O_NOFOLLOW: EEXIST when any entry of that name exists. The
  // file is held (platform/held_files.h) until it is closed.
  virtual OsStatus create_new(const FilePath& file, int& fd) = 0;
  // Copies up to `size` bytes from the start of `from` to `to` (copy_file_range,
  // read/write where the kernel refuses it); `copied` says how many arrived,
  // fewer when the source was shorter than announced.
  virtual OsStatus copy_data(int from, int to, uint64_t size, uint64_t& copied) = 0;
  // Gives `to` the access and modification times of `from`, as a copy of a
  // photo keeps its time.
  virtual OsStatus copy_times(int from, int to);
  virtual OsStatus write_data(int fd, const void* data, size_t size) = 0;
  virtual OsStatus sync_data(int fd) = 0;  // fdatasync
  // Starts writing the file's data to disk without waiting: a later sync_data
  // then has less to wait for. Only a hint, so failures are not reported.
  virtual void start_flush(int /*fd*/) {}
  virtual OsStatus close_file(int fd) = 0;
  virtual OsStatus sync_folder(const Folder& folder) = 0;  // fsync of the folder's entries

  // Fails with EEXIST when `to` exists (renameat2 RENAME_NOREPLACE, else link +
  // unlink, else over a placeholder: platform/no_replace_rename.h).
  virtual OsStatus rename_new(const FilePath& from, const FilePath& to) = 0;
  // A second name `to` for the file `from` (linkat, links not followed):
  // EEXIST when `to` exists; EXDEV across file systems, EPERM or ENOTSUP on
  // those without hard links.
  virtual OsStatus link_new(const FilePath& from, const FilePath& to) = 0;
  // rename(2): atomically replaces `to`.
  virtual OsStatus rename_over(const FilePath& from, const FilePath& to) = 0;
  virtual OsStatus remove_file(const FilePath& file) = 0;
  // Removes a writer's leftover: a regular file that no writer holds
  // (EWOULDBLOCK while one does), a link never followed.
  virtual OsStatus remove_unheld(const FilePath& file) = 0;
};

// A folder a job holds open while it writes into it. Where it cannot be
// opened, its files go by path, as they would without it.
struct HeldFolder {
  Folder folder;
  HeldFolder(FileOps& ops, std::string path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
};

// The real operations; one stateless instance for the whole process.
FileOps& system_file_ops();
// The same instance as a job's thread holds its operations (never freed).
std::shared_ptr<FileOps> shared_system_file_ops();

// Names of the regular files in `folder`, as the entries are (a link is not
// one, whatever it points to).
OsStatus list_regular_files(const std::string& folder, std::vector<std::string>& names);

}  // namespace vt
