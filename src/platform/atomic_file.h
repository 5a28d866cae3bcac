#pragma once
// Whole-file reads and writes for the sidecars. Error results are texts in
// French, ready to be shown to the user; an absent error means success.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class FileOps;

// Identity of a directory entry's content as the file system reports it; two
// equal stamps mean nobody replaced or rewrote the file in between.
struct FileStamp {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

using FileError = std::optional<std::string>;

// Stamp of the entry itself (a link is not followed); absent when there is no entry.
std::optional<FileStamp> entry_stamp(const std::string& path);

struct FileContent {
  std::string bytes;
  FileStamp stamp;
  unsigned mode = 0;  // permission bits
};

// Reads a regular file whole (links are followed; FIFOs and devices are refused
// without blocking). Absent when it cannot be read.
std::optional<FileContent> read_whole_file(const std::string& path);

// The same for a file of at most `max_bytes`: a larger one (by its size, or
// growing past it while read) is not read on, and sets `too_large`.
std::optional<FileContent> read_file_at_most(const std::string& path, uint64_t max_bytes, bool& too_large);

// Temporary files of `replace_file` end in this suffix, a name no other
// program uses, so leftovers of a killed save can be told apart.
inline constexpr std::string_view kTempSuffix = ".vantelle-tmp";

// Writes `bytes` to a temporary name of its own, "<path>.<writer>.vantelle-tmp"
// (the writer: this machine's mark, the process id and a counter, so that
// whatever stands under another name, another writer's temp included, never
// stops a save; created with O_EXCL|O_NOFOLLOW, held while written, and with at
// most the permissions of the file it replaces), optionally flushes it, then
// renames it over `path`. On any failure the temp is removed and `path` is left
// as it was. Error texts name `path`, or its folder when no file can be made
// there.
FileError replace_file(const std::string& path, std::string_view bytes, bool flush = false);

// The operations `replace_file` goes through: the system's, unless a test put
// its own (which may fail any step). Returns the ones replaced.
std::shared_ptr<FileOps> set_replace_file_ops(std::shared_ptr<FileOps> ops);

// Removes the temporary files that killed saves left directly in `dir`: for a
// file name that `is_target` accepts, "{name}.vantelle-tmp" or
// "{name}.<writer>.vantelle-tmp", a regular file that no writer holds; where
// the file system has no locks, one whose writer's process no longer runs on
// this machine. Nothing else.
void remove_stale_temps(const std::string& dir, const std::function<bool(std::string_view)>& is_target);

// The file that a temporary name of `replace_file` (a file name, no folder)
// stands for, and its writer's process when the name says; absent for any
// other name.
struct TempName {
  std::string target;
  bool this_machine = false;
  long pid = 0;  // 0: the name does not say
};
std::optional<TempName> parse_temp_name(std::string_view name);

// Creates `path` with `bytes` only when no entry of that name exists; a
// partial file is removed on failure. "Already exists" is an error too.
// `mode`: permission bits before the umask.
FileError create_new_file(const std::string& path, std::string_view bytes, unsigned mode = 0666);

// Kind of an entry, a link not followed.
enum class EntryKind { None, Regular, Link, Other };
EntryKind entry_kind(const std::string& path);

// Where a symbolic link points; absent when `path` is not one.
std::optional<std::string> link_target(const std::string& path);
// Creates a symbolic link `path` pointing at `target`; never replaces an entry.
FileError create_link(const std::string& path, const std::string& target);

// Removes a file; a missing one is no error.
FileError remove_file(const std::string& path);

// "Impossible <verb> « name » : reason" from an errno value.
std::string file_error_text(std::string_view verb, const std::string& path, int err);

}  // namespace vt
