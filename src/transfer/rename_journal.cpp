/*
 * Stores a batch rename's plan as JSON in the folder and reads it back, refusing any plan whose
 * names could leave the folder or collide. Each photo entry carries its old, temporary and new
 * names plus the inode and size that file_identity takes from lstat, so the moved files can be
 * recognised later. write_file_flushed puts any file in place by way of a synced temporary file;
 * write_rename_journal uses it before the moves, and remove_rename_journal deletes the plan
 * afterwards between two folder syncs.
 */
#include "transfer/rename_journal.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_set>

#include "catalog/folder_listing.h"
#include "util/photo_paths.h"
#include "util/unicode.h"

namespace vt {

namespace {

using nlohmann::json;

// Names are bytes; one that is not text is kept as the list of its bytes.
json name_json(const std::string& name) {
  // A valid UTF-8 name becomes a JSON string; any other name becomes an array of byte values,
  // because a JSON string has to be text.
  if (is_valid_utf8(name)) return name;
  json bytes = json::array();
  for (unsigned char c : name) bytes.push_back(c);
  return bytes;
}

std::string name_from(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  std::string name;
  for (const json& b : j.get_ref<const json::array_t&>()) {
    // A byte list such as [73, 300] throws here, and parse_journal's catch turns that into a
    // rejected plan. A value that is neither a string nor an array also throws, from get_ref.
    if (!b.is_number_unsigned() || b.get<uint64_t>() > 255) throw std::invalid_argument("not a byte");
    name += char(b.get<uint8_t>());
  }
  return name;
}

json stamp_json(const FileStamp& s) {
  return {{"dev", s.dev}, {"ino", s.ino}, {"size", s.size}, {"mtime_ns", s.mtime_ns}, {"ctime_ns", s.ctime_ns}};
}

FileStamp stamp_from(const json& j) {
  return FileStamp{j.at("dev").get<uint64_t>(), j.at("ino").get<uint64_t>(), j.at("size").get<uint64_t>(),
                   j.at("mtime_ns").get<int64_t>(), j.at("ctime_ns").get<int64_t>()};
}

// A name that stays inside the folder it is joined to.
bool is_plain_name(const std::string& name) {
  // Rejecting '/', "." and ".." keeps a joined path inside the folder. Rejecting NUL keeps the
  // name usable as a C path.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string journal_path(const std::string& folder) { return join_path(folder, kRenameJournalName); }

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symlink or a directory has no identity and is left out of
  // the plan.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{uint64_t(st.st_ino), uint64_t(st.st_size)};
}

std::string journal_text(const RenameJournal& journal) {
  json photos = json::array();
  for (const JournalEntry& e : journal.entries) {
    json p = {{"old", name_json(e.old_name)},
              {"temp", name_json(e.temp_name)},
              {"new", name_json(e.new_name)},
              {"ino", e.photo.ino},
              {"size", e.photo.size}};
    if (e.sidecar) p["xmp"] = {{"ino", e.sidecar->ino}, {"size", e.sidecar->size}};
    if (e.sidecar_copy) p["xmp_copy"] = {{"ino", e.sidecar_copy->ino}, {"size", e.sidecar_copy->size}};
    photos.push_back(std::move(p));
  }
  const json doc = {{"records", journal.records ? stamp_json(*journal.records) : json(nullptr)},
                    {"photos", std::move(photos)}};
  // dump(1) indents by one space and puts each key on its own line.
  return doc.dump(1);
}

std::optional<RenameJournal> parse_journal(std::string_view bytes) {
  try {
    const json doc = json::parse(bytes);
    RenameJournal out;
    // A missing key or a wrong type throws from at() or get(), which also ends in nullopt.
    if (const json& r = doc.at("records"); !r.is_null()) out.records = stamp_from(r);
    std::unordered_set<std::string> olds, temps, news;
    for (const json& p : doc.at("photos").get_ref<const json::array_t&>()) {
      JournalEntry e;
      e.old_name = name_from(p.at("old"));
      e.temp_name = name_from(p.at("temp"));
      e.new_name = name_from(p.at("new"));
      e.photo = FileIdentity{p.at("ino").get<uint64_t>(), p.at("size").get<uint64_t>()};
      if (const auto x = p.find("xmp"); x != p.end())
        e.sidecar = FileIdentity{x->at("ino").get<uint64_t>(), x->at("size").get<uint64_t>()};
      if (const auto x = p.find("xmp_copy"); x != p.end())
        e.sidecar_copy = FileIdentity{x->at("ino").get<uint64_t>(), x->at("size").get<uint64_t>()};
      if (!is_plain_name(e.old_name) || !is_plain_name(e.new_name) || !is_rename_temp_name(e.temp_name) ||
          e.old_name == e.new_name || is_rename_temp_name(e.new_name))
        return std::nullopt;
      // A name that repeats within one column would send two photos to a single path.
      if (!olds.insert(e.old_name).second || !temps.insert(e.temp_name).second || !news.insert(e.new_name).second)
        return std::nullopt;
      out.entries.push_back(std::move(e));
    }
    // A photo left under a temporary name by an earlier rename may be renamed
    // from there, but not from a name this plan gives another photo.
    for (const std::string& old_name : olds)
      if (temps.count(old_name)) return std::nullopt;
    return out;
  } catch (const std::exception&) {  // the parser's and name_from's
    return std::nullopt;
  }
}

// Stale temporaries are removed first because create_new never replaces an existing file.
OsStatus write_file_flushed(FileOps& ops, const std::string& path, std::string_view bytes, FlushedPlacing how) {
  const std::string temp = path + std::string(kTempSuffix);
  if (ops.exists(temp)) ops.remove_unheld(temp);  // left by a write cut short, unless one still writes it
  int fd = -1;
  if (OsStatus st = ops.create_new(temp, fd)) return st;
  // Held until it has its name, so that no sweep takes it meanwhile.
  OsStatus st = ops.write_data(fd, bytes.data(), bytes.size());
  if (!st) st = ops.sync_data(fd);
  if (!st) st = how.replace ? ops.rename_over(temp, path) : ops.rename_new(temp, path);
  // On any failure the partial temporary file is removed before the descriptor closes, and the
  // first error is the one returned.
  if (st) ops.remove_file(temp);
  const OsStatus closed = ops.close_file(fd);
  if (st) return st;
  if (closed || !how.flush_folder) return closed;
  // Syncing the folder makes the new directory entry itself durable.
  return ops.sync_folder(folder_of(path).value_or("."));
}

OsStatus write_rename_journal(FileOps& ops, const std::string& folder, const RenameJournal& journal) {
  return write_file_flushed(ops, journal_path(folder), journal_text(journal));
}

OsStatus remove_rename_journal(FileOps& ops, const std::string& folder) {
  // The first sync makes the moves already done durable before the plan that describes them is
  // gone. The second sync makes the removal itself durable.
  if (OsStatus st = ops.sync_folder(folder)) return st;
  if (OsStatus st = ops.remove_file(journal_path(folder))) return st;
  return ops.sync_folder(folder);
}

}  // namespace vt
