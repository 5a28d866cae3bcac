#pragma once
// The plan of a batch rename as it is kept in the folder while the files move,
// so that a rename cut short (a kill, a power cut) can be finished at the next
// open: every photo's three names and what tells its file apart from others.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace vt {

inline constexpr std::string_view kRenameJournalName = ".vantelle-rename.json";

// A file as the folder holds it. A move within the folder keeps both values;
// the size alone still tells most photos apart on file systems that number
// their files afresh at each mount.
struct FileIdentity {
  uint64_t ino = 0;
  uint64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Identity of a regular file (a link is not followed); absent for anything else.
std::optional<FileIdentity> file_identity(const std::string& path);

// One photo of the rename; names are file names inside the folder.
struct JournalEntry {
  std::string old_name, temp_name, new_name;
  FileIdentity photo;
  std::optional<FileIdentity> sidecar;  // the XMP sidecar that moves with it
  // The sidecar it shares with a photo that keeps its name: it stays, and
  // the renamed photo gets a copy of it.
  std::optional<FileIdentity> sidecar_copy;
};

struct RenameJournal {
  // ".vantelle.json" as it stood before the first move; absent: there was none.
  // Any other stamp at the next open means the records were saved since.
  std::optional<FileStamp> records;
  std::vector<JournalEntry> entries;
};

std::string journal_text(const RenameJournal& journal);

// Absent when the text is not a journal, or when a name is not a plain file
// name ("/", "." or ".."), a temporary name is not ".kx_ren_{n}.tmp", a new name
// is one, an old name is one of the plan's temporary names, or two photos share
// a name of the same kind.
std::optional<RenameJournal> parse_journal(std::string_view bytes);

// How `write_file_flushed` puts the file in place.
struct FlushedPlacing {
  bool replace = true;       // renamed over `path`; false: to `path` only while that name is free
  bool flush_folder = true;  // false: the caller flushes the folder once for many files
};

// Writes a file under `path` whole or not at all: a temporary name created
// exclusively, the bytes flushed, renamed to `path`, the folder flushed. A
// failure removes the temporary file.
OsStatus write_file_flushed(FileOps& ops, const std::string& path, std::string_view bytes, FlushedPlacing how = {});

// Writes the journal of `folder` before any of its files moves.
OsStatus write_rename_journal(FileOps& ops, const std::string& folder, const RenameJournal& journal);

// Once every move is done and the records are saved: the moves are flushed,
// then the journal goes.
OsStatus remove_rename_journal(FileOps& ops, const std::string& folder);

}  // namespace vt
