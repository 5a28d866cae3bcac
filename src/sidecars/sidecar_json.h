#pragma once
// The folder sidecar ".vantelle.json": strict reader, pretty writer, load and save.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/meta.h"
#include "platform/atomic_file.h"

namespace vt {

using MetaMap = std::unordered_map<std::string, ImageMeta>;

inline constexpr std::string_view kSidecarJsonName = ".vantelle.json";

// Strict parse; absent on any error (no partial result).
std::optional<SidecarFile> parse_sidecar_json(std::string_view bytes);

// Pretty form: two spaces per level, fixed member order, entries in name order,
// no line break after the final brace.
std::string sidecar_json_text(const SidecarFile& doc);

// Records of the folder's sidecar keyed by photo path; empty when the file is
// missing or unreadable in any way. `pending` and `written` (when given)
// receive its "xmp_pending" and "xmp_written" members.
MetaMap load_sidecar_json(const std::string& folder, XmpPending* pending = nullptr, XmpPending* written = nullptr);

// The same from the bytes of the folder's sidecar already read whole, so that
// a reader may parse them after it lets go of `sidecar_lock()`.
MetaMap sidecar_json_records(const std::string& folder, const FileContent& file,
                             XmpPending* pending = nullptr, XmpPending* written = nullptr);

// Entries of the folder's sidecar kept as their text, for photos the window
// holds no record of (photos no longer in the folder, mostly): each save
// writes them back as they stand, so that a sidecar remembering a million
// photos costs a save no parse and no serialisation of theirs.
struct EntryTexts {
  struct Entry {
    std::string name;  // the entry name
    size_t at = 0, size = 0;  // its text in `text`: `    "name": {…}`, as the pretty form indents it
  };
  std::vector<Entry> entries;  // in name order, names unique
  std::string text;
  // The file's "written_ahead" member (records_ahead.h) as its value text,
  // carried as it stands too: a save knows it without reading the file again.
  std::string ahead;
};

// Like `sidecar_json_records`, but the entries with content of photos that
// `held` does not accept (by photo path) go to `others` as text rather than
// to the map, and so does the "written_ahead" member.
MetaMap sidecar_json_records(const std::string& folder, const FileContent& file, XmpPending* pending,
                             XmpPending* written, const std::function<bool(const std::string&)>& held,
                             EntryTexts& others);

// Writes the records that have content (relative names, valid UTF-8 only) or
// deletes the sidecar when none has. The file is replaced atomically and left
// alone when its bytes would not change. A version that exists but cannot be
// read is first kept as a backup (sidecar_backup.h). The caller holds
// `sidecar_lock()` around its whole read-modify-write of the file.
// Returns the error text of a failed write or delete. The file's own
// "xmp_pending" and "xmp_written" members are kept as they are.
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas);

// The same with `pending` as its "xmp_pending" member; while that is not
// empty the file is written even without a record. Every form keeps the
// members after "entries" it is not given as the file has them
// ("xmp_written", xmp_pending.h; "written_ahead", records_ahead.h;
// "xmp_unwritten", unwritten_settings.h).
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending);

// The same with `written` as its "xmp_written" member (xmp_pending.h), which
// is written only beside records or pending sidecars.
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written);

// The same with `ahead` as the value text of its "written_ahead" member
// (empty: none).
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            std::string_view ahead);

// The same with `written` as its "xmp_written" member too.
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written, std::string_view ahead);

// The "xmp_written" member of a ".vantelle.json" text, read without its
// entries; empty when it has none or the member cannot be read.
XmpPending xmp_written_in(std::string_view sidecar_bytes);

// The same with `written`, and with the entries of `others` among them, but
// for those whose photo `metas`, `listed` or `superseded` holds (by photo
// path): the window's records, or their absence, decide for those. The
// "written_ahead" member is the one `others` carries, and `unwritten` the
// value text of "xmp_unwritten" (unwritten_settings.h; empty: none).
FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written, const EntryTexts& others,
                            const std::vector<std::string>& listed,
                            const std::unordered_set<std::string>& superseded, std::string_view unwritten = {});

}  // namespace vt
