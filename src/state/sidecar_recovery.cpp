/*
 * Keeps aside, in one JSON file per folder under the app-data recovery directory, the decisions
 * that a failed save could not write, and takes them back in when that folder is opened again. At
 * a close, keep_unsaved_records builds the records with records_to_keep and writes them with
 * write_kept_records. At an open, take_in_kept_records reads every file, groups the copies by
 * photo and lets decide_kept_photo judge each copy against what stands on disk now. The
 * SidecarSaver carries the files taken in and the photos that could not be placed, and
 * settle_recovery or the next close rewrites or removes those files.
 */
#include "state/sidecar_recovery.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <utility>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "state/app_state.h"
#include "state/folder_load.h"
#include "state/record_edits.h"
#include "state/sidecar_save.h"
#include "sidecars/twin_decisions.h"
#include "sidecars/written_since.h"
#include "platform/app_data.h"
#include "platform/file_ops.h"
#include "util/unicode.h"

namespace vt {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Each develop value's position in the JSON array follows kDevelopSettings order, and floats_of
// reads them back by that same position.
constexpr auto kDevelopFields = [] {
  std::array<float AdjustParams::*, kDevelopSettings.size()> fields{};
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = kDevelopSettings[i].field;
  return fields;
}();
// Crop arrays hold left, top, right and bottom at positions 0 to 3.
constexpr std::array<float CropRect::*, 4> kCropFields{&CropRect::left, &CropRect::top, &CropRect::right,
                                                       &CropRect::bottom};

// FNV-1a over the folder's text; recovery_file_path turns the hash into the recovery file's name.
uint64_t fnv1a64(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Paths are byte strings and JSON holds text: a name that is not valid UTF-8
// (or that would read as such an encoded one) is written as hexadecimal digits
// after this mark.
constexpr std::string_view kHexMark = "hex:";

// Names kept as-is are valid UTF-8 without the mark. Any other name becomes the mark followed by
// two lowercase hex digits per byte, high digit first, so a lone byte 0xC3 becomes "hex:c3". A
// valid name that already starts with "hex:" is encoded too, so that name_of_key does not misread
// it.
std::string name_key(std::string_view name) {
  if (is_valid_utf8(name) && !name.starts_with(kHexMark)) return std::string(name);
  static const char digits[] = "0123456789abcdef";
  std::string key(kHexMark);
  for (unsigned char c : name) {
    key += digits[c >> 4];
    key += digits[c & 15];
  }
  return key;
}

// Inverse of name_key: a key without the mark comes back unchanged, and an odd digit count or any
// character outside 0-9 and a-f rejects the key.
std::optional<std::string> name_of_key(std::string_view key) {
  if (!key.starts_with(kHexMark)) return std::string(key);
  key.remove_prefix(kHexMark.size());
  if (key.size() % 2) return std::nullopt;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < key.size(); i += 2) {
    const int hi = value(key[i]), lo = value(key[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// NaN has no JSON form: it is written as null.
template <class T, size_t N>
ojson floats_json(const T& value, const std::array<float T::*, N>& fields) {
  // One element per field, in the order of `fields`.
  ojson out = ojson::array();
  for (float T::*f : fields) {
    const float v = value.*f;
    out.push_back(std::isnan(v) ? ojson(nullptr) : ojson(v));
  }
  return out;
}

template <class T, size_t N>
std::optional<T> floats_of(const json& j, const std::array<float T::*, N>& fields) {
  // Anything but an array of exactly N entries is rejected. Members not listed in `fields` keep
  // T's default values.
  if (!j.is_array() || j.size() != N) return std::nullopt;
  T out;
  for (size_t i = 0; i < N; ++i) {
    // Null reads back as NaN, a number as a float, and any other entry rejects the whole value.
    if (j[i].is_null())
      out.*fields[i] = std::numeric_limits<float>::quiet_NaN();
    else if (j[i].is_number())
      out.*fields[i] = j[i].get<float>();
    else
      return std::nullopt;
  }
  return out;
}

// "/shoot/" and "/shoot" name one folder and one recovery file.
std::string_view folder_text(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // The loop stops at one character, so "/" stays "/" and "//" becomes "/". The result is a view
  // into the caller's string.
  return folder;
}

std::string recovery_dir() { return vantelle_data_dir() + "/recovery"; }

ojson identity_json(const PhotoIdentity& id) {
  ojson out{{"size", id.size}, {"mtime_ns", id.mtime_ns}};
  // The hash is written only when known, and identity_of reads a missing one as no hash.
  if (id.head_hash) out["head_hash"] = head_hash_text(*id.head_hash);
  return out;
}

// A fingerprint that cannot be read leaves no identity: the photo it names
// could not be told from another of its size.
std::optional<PhotoIdentity> identity_of(const json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto size = j.find("size"), mtime = j.find("mtime_ns"), head = j.find("head_hash");
  // The size must be an unsigned integer, while the time may be any integer, negative included.
  if (size == j.end() || !size->is_number_unsigned() || mtime == j.end() || !mtime->is_number_integer())
    return std::nullopt;
  PhotoIdentity out{size->get<uint64_t>(), mtime->get<int64_t>(), std::nullopt};
  if (head == j.end()) return out;
  // A head_hash that is present but not a readable string rejects the whole identity rather than
  // keeping size and time alone.
  if (!head->is_string() || !(out.head_hash = head_hash_of(head->get<std::string>()))) return std::nullopt;
  return out;
}

// Records by key in the sidecar's own form, read back with its reader.
ojson records_json(const SidecarFile& records) {
  // Goes through the sidecar writer's text. With exceptions off, a parse failure yields a
  // discarded value instead of throwing.
  return ojson::parse(sidecar_json_text(records), nullptr, false);
}

std::optional<SidecarFile> records_of(const json& doc, const char* member) {
  const auto it = doc.find(member);
  if (it == doc.end()) return std::nullopt;
  // A missing member gives nullopt, and a present one is re-serialized so that the sidecar reader
  // alone decides what it holds.
  return parse_sidecar_json(it->dump());
}

std::optional<KeptRecords> parse_kept_records(const std::string& path, const FileContent& file) {
  const json doc = json::parse(file.bytes, nullptr, false);
  // The file needs a string "folder" and readable "records", or it is skipped whole. written_ns
  // comes from the file's modification time and orders files oldest first.
  if (!doc.is_object() || !doc.contains("folder") || !doc["folder"].is_string()) return std::nullopt;
  const std::optional<std::string> folder = name_of_key(doc["folder"].get<std::string>());
  std::optional<SidecarFile> entries = records_of(doc, "records");
  if (!folder || !entries) return std::nullopt;
  KeptRecords out;
  out.file = path;
  out.folder = *folder;
  out.written_ns = file.stamp.mtime_ns;
  const auto name_of = [](const std::string& key) -> std::optional<std::string> {
    const std::optional<std::string> name = name_of_key(key);
    // Rejects empty names, "." and "..", and any name containing '/', so that join_path(folder,
    // name) names a file directly inside the folder.
    if (!name || name->empty() || *name == "." || *name == ".." || name->find('/') != std::string::npos)
      return std::nullopt;
    return name;
  };
  // Photos exist only through "records". The "develop", "crops" and "photos" members attach only
  // to names already present there.
  for (auto& [key, meta] : entries->entries)
    if (const auto name = name_of(key)) out.photos[*name].meta = std::move(meta);
  const auto each = [&](const char* member, const std::function<void(KeptPhoto&, const json&)>& take) {
    const auto it = doc.find(member);
    if (it == doc.end() || !it->is_object()) return;
    for (const auto& [key, value] : it->items()) {
      const auto name = name_of(key);
      if (!name) continue;
      const auto found = out.photos.find(*name);
      if (found != out.photos.end()) take(found->second, value);
    }
  };
  // A malformed array reads as absent, the same as no develop values or no crop.
  each("develop", [](KeptPhoto& k, const json& v) { k.develop = floats_of(v, kDevelopFields); });
  each("crops", [](KeptPhoto& k, const json& v) { k.crop = floats_of(v, kCropFields); });
  each("photos", [](KeptPhoto& k, const json& v) { k.identity = identity_of(v); });
  // What stood on disk, for the photos its "xmp" names (null: no sidecar).
  const auto on_disk = doc.find("on_disk");
  if (on_disk != doc.end() && on_disk->is_object()) {
    std::optional<SidecarFile> stood = records_of(*on_disk, "records");
    const auto xmp = on_disk->find("xmp");
    // Without readable "records" and an "xmp" object, no photo gets on_disk, so decide_kept_photo
    // falls back to comparing file times.
    if (!stood || xmp == on_disk->end() || !xmp->is_object()) return out;
    for (const auto& [key, value] : xmp->items())
      if (const auto name = name_of(key); name && out.photos.count(*name))
        out.photos[*name].on_disk = PhotoOnDisk{std::nullopt, identity_of(value)};
    for (auto& [key, meta] : stood->entries)
      if (const auto name = name_of(key); name && out.photos.count(*name) && out.photos[*name].on_disk)
        out.photos[*name].on_disk->entry = meta;
  }
  return out;
}

}  // namespace

std::optional<std::string> canonical_folder(const std::string& folder) {
  // realpath with a null buffer allocates the result, which is released here with free. A missing
  // or unreadable path gives nullopt.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<std::string> recovery_file_path(const std::string& canonical) {
  if (!local_app_data_dir()) return std::nullopt;
  // A path that resolves is hashed in its resolved form, and any other path with its trailing
  // slashes stripped. "%016llx" gives 16 hex digits plus ".json", which fits in 32 bytes.
  const std::string folder = canonical_folder(canonical).value_or(std::string(folder_text(canonical)));
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(fnv1a64(folder)));
  return recovery_dir() + "/" + name;
}

KeptRecords records_to_keep(const std::string& folder, const std::optional<FolderId>& id,
                            const std::string& canonical, const std::vector<std::string>& files,
                            const std::unordered_map<std::string, ImageMeta>& metas,
                            const std::unordered_map<std::string, AdjustParams>& develop,
                            const std::unordered_map<std::string, CropRect>& crops, const SidecarNames& names,
                            const std::unordered_map<std::string, PhotoIdentity>& identities) {
  KeptRecords out;
  const std::optional<FolderId> now = folder_id(folder);
  // The folder counts as still there only when its id is read now and matches the one taken at the
  // open, if one was taken.
  const bool there = now && (!id || now == id);
  out.folder = there ? canonical_folder(folder).value_or(canonical) : canonical;
  const MetaMap entries = there ? load_sidecar_json(folder) : MetaMap{};
  static const std::atomic<bool> go_on{false};
  const FolderRecords given = there ? read_folder_records(folder, files, go_on) : FolderRecords{};
  for (const std::string& photo : files) {
    const PhotoValues values = photo_values(photo, metas, develop, crops);
    // A missing record becomes the default one, so a record cleared in memory still differs from a
    // non-default entry on disk.
    KeptPhoto k{values.meta.value_or(ImageMeta{}), values.develop, values.crop, std::nullopt, std::nullopt};
    if (!there) {
      // The folder is gone, so nothing on disk can be compared: every photo is kept, with the
      // identity its open read and no on_disk.
      if (const auto i = identities.find(photo); i != identities.end()) k.identity = i->second;
      out.photos.emplace(file_name_of(photo), std::move(k));
      continue;
    }
    const KeptParts decided = kept_decisions(k, photo_values(photo, given.metas, given.develop, given.crops));
    if (!decided.record && !decided.develop) continue;  // as its sidecars hold it
    // Identity and on_disk are read now, while the folder is present, so that the open can later
    // tell whether anyone wrote there since.
    k.identity = photo_identity_for(photo, folder);
    k.on_disk = PhotoOnDisk{};
    if (const auto e = entries.find(photo); e != entries.end()) k.on_disk->entry = e->second;
    k.on_disk->xmp = photo_identity(sidecar_path_of(photo, names));
    out.photos.emplace(file_name_of(photo), std::move(k));
  }
  return out;
}

PhotoValues photo_values(const std::string& photo, const std::unordered_map<std::string, ImageMeta>& metas,
                         const std::unordered_map<std::string, AdjustParams>& develop,
                         const std::unordered_map<std::string, CropRect>& crops) {
  PhotoValues out;
  // Lookups are by full path, and a photo missing from a map leaves that part absent.
  if (const auto m = metas.find(photo); m != metas.end()) out.meta = m->second;
  if (const auto d = develop.find(photo); d != develop.end()) out.develop = d->second;
  if (const auto c = crops.find(photo); c != crops.end()) out.crop = c->second;
  return out;
}

KeptParts kept_decisions(const KeptPhoto& kept, const PhotoValues& given) {
  // Develop values and crop count as one part. A changed crop alone marks develop, so both are
  // kept and both are taken.
  return KeptParts{kept.meta != given.meta.value_or(ImageMeta{}), kept.develop != given.develop || kept.crop != given.crop};
}

FileError write_kept_records(KeptRecords& kept, const std::vector<std::string>& replaces) {
  const std::optional<std::string> usual = recovery_file_path(kept.folder);
  if (!usual) return "aucun dossier de données de l'application";
  SidecarFile records, stood;
  ojson developed = ojson::object(), cropped = ojson::object(), photos = ojson::object(), xmp = ojson::object();
  // Every photo gets a records entry, even a default one. The develop, crop and identity members
  // get an entry only when present.
  for (const auto& [name, k] : kept.photos) {
    const std::string key = name_key(name);
    records.entries[key] = k.meta;
    if (k.develop) developed[key] = floats_json(*k.develop, kDevelopFields);
    if (k.crop) cropped[key] = floats_json(*k.crop, kCropFields);
    if (k.identity) photos[key] = identity_json(*k.identity);
    if (!k.on_disk) continue;
    if (k.on_disk->entry) stood.entries[key] = *k.on_disk->entry;
    // Null records that no XMP sidecar stood there. Each photo with on_disk gets a key, which is
    // what parse_kept_records needs to attach its entry.
    xmp[key] = k.on_disk->xmp ? identity_json(*k.on_disk->xmp) : ojson(nullptr);
  }
  ojson doc = ojson::object();
  doc["folder"] = name_key(kept.folder);
  doc["records"] = records_json(records);
  doc["develop"] = std::move(developed);
  doc["crops"] = std::move(cropped);
  doc["photos"] = std::move(photos);
  if (!xmp.empty()) doc["on_disk"] = ojson{{"records", records_json(stood)}, {"xmp", std::move(xmp)}};
  // The folder's own name, unless another file that this one does not carry holds it.
  std::string path = *usual;
  const std::string stem = usual->substr(0, usual->size() - std::string_view(".json").size());
  // A path listed in `replaces` is overwritten. Any other existing file is passed over, so if
  // "<hash>.json" holds records this write does not carry, it tries "<hash>-1.json", then
  // "<hash>-2.json", until a free name turns up.
  for (int n = 1; std::find(replaces.begin(), replaces.end(), path) == replaces.end() && entry_stamp(path); ++n)
    path = stem + "-" + std::to_string(n) + ".json";
  std::error_code ec;
  // A directory that could not be created surfaces as replace_file's failure, so `ec` is not
  // checked here.
  std::filesystem::create_directories(*folder_of(path), ec);
  // Invalid UTF-8 in any string is replaced instead of throwing. Names and the folder have already
  // been hex-encoded where needed.
  if (FileError e = replace_file(path, doc.dump(2, ' ', false, ojson::error_handler_t::replace), true)) return e;
  // Set only once the write succeeds. Callers compare their files against it to know which one not
  // to remove.
  kept.file = path;
  return std::nullopt;
}

std::vector<KeptRecords> read_all_kept_records() {
  std::vector<KeptRecords> out;
  if (!local_app_data_dir()) return out;
  const std::string dir = recovery_dir();
  std::vector<std::string> names;
  list_regular_files(dir, names);
  for (const std::string& name : names) {
    // Files that are not ".json", cannot be read or fail to parse are skipped silently.
    if (!name.ends_with(".json")) continue;
    const std::string path = join_path(dir, name);
    if (const std::optional<FileContent> file = read_whole_file(path))
      if (std::optional<KeptRecords> kept = parse_kept_records(path, *file)) out.push_back(std::move(*kept));
  }
  std::sort(out.begin(), out.end(), [](const KeptRecords& a, const KeptRecords& b) {
    // The file name breaks ties between equal times. kept_by_photo relies on this oldest-first
    // order so that the newer copy is applied last.
    return a.written_ns != b.written_ns ? a.written_ns < b.written_ns : a.file < b.file;
  });
  return out;
}

bool kept_for_folder(const KeptRecords& kept, const std::string& canonical) {
  // Matching the text first finds files whose folder is stored as it was opened, even when that
  // path no longer resolves.
  if (folder_text(kept.folder) == folder_text(canonical)) return true;
  const std::optional<std::string> now = canonical_folder(kept.folder);
  return now && *now == canonical;
}

bool confirmed_by_photos(const KeptRecords& kept, const std::string& folder) {
  bool any = false;
  // Photos without an identity do not vote. With 3 photos, 2 of them with identities and neither
  // standing, the result is false.
  for (const auto& [name, k] : kept.photos) {
    if (!k.identity) continue;
    if (photo_stands_at(join_path(folder, name), *k.identity)) return true;
    any = true;
  }
  return !any;
}

KeptTake decide_kept_photo(const std::string& photo, const KeptPhoto& kept, const std::optional<ImageMeta>& entry_now,
                           int64_t kept_at_ns, const SidecarNames& names) {
  KeptTake out;
  // Without a known identity the photo is taken to be the one the records were kept for.
  out.placed = !kept.identity || photo_stands_at(photo, *kept.identity);
  if (!out.placed) return out;
  const std::string xmp = sidecar_path_of(photo, names);
  bool entry_changed, xmp_changed;
  if (kept.on_disk) {
    entry_changed = entry_now != kept.on_disk->entry;
    xmp_changed = written_since(xmp, kept.on_disk->xmp);
  } else {
    // Kept by an older version, or from a folder that could not be read: the
    // file written after the records were kept holds the newer decision.
    const std::optional<std::string> folder = folder_of(photo);
    entry_changed = folder && written_after(join_path(*folder, kSidecarJsonName), kept_at_ns);
    xmp_changed = written_after(xmp, kept_at_ns);
  }
  // The record gives way to a change in either file, the develop part only to a change in the XMP
  // sidecar.
  out.record = !entry_changed && !xmp_changed;
  out.develop = !xmp_changed;
  return out;
}

// The state's side: what the close keeps aside, and what the open takes in.

namespace {

std::string folder_name(const std::string& folder) {
  // Last path component, ignoring trailing slashes. "/a/shoot/" gives end 7 and slash 2, so
  // substr(3, 5) is "shoot". An all-slash path comes back unchanged.
  const size_t end = folder.find_last_not_of('/');
  if (end == std::string::npos) return folder;
  const size_t slash = folder.find_last_of('/', end);
  return folder.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

template <class Map, class V>
bool holds(const Map& map, const std::string& key, const std::optional<V>& value) {
  const auto it = map.find(key);
  // Absent means the map must have no key, so that holding "nothing" matches an erased entry.
  return value ? it != map.end() && it->second == *value : it == map.end();
}

template <class Map, class V>
bool set_or_erase(Map& map, const std::string& key, const std::optional<V>& value) {
  const auto it = map.find(key);
  // Returns whether the map changed: an absent value erases, and an equal value already there
  // counts as no change.
  if (!value) {
    if (it == map.end()) return false;
    map.erase(it);
    return true;
  }
  if (it != map.end() && it->second == *value) return false;
  map.insert_or_assign(key, *value);
  return true;
}

// A kept decision taken in counts as an edit made now (`stamp`), so it stands
// over what the photo's twin holds.
template <class V>
bool take_kept_decision(AppState& app, std::unordered_map<std::string, V>& map, const std::string& photo,
               const std::optional<V>& value, uint64_t stamp) {
  const auto it = map.find(photo);
  // The old value is captured before the change so that note_decision gets both sides. Nothing is
  // noted when nothing changed.
  const std::optional<V> was = it == map.end() ? std::nullopt : std::optional<V>(it->second);
  if (!set_or_erase(map, photo, value)) return false;
  note_decision(app.decided, photo, was ? &*was : nullptr, value ? &*value : nullptr, stamp);
  return true;
}

// One recovery file's copy of a photo's records.
struct KeptCopy {
  // Points into a KeptRecords of the vector given to kept_by_photo, and is valid only while that
  // vector and its maps are unchanged.
  KeptPhoto* photo;
  int64_t written_ns;  // when its file was written
};

// The copies each photo's records have in `files` (oldest first), in that
// order: of two files that decided the same, the newer keep wins.
std::map<std::string, std::vector<KeptCopy>> kept_by_photo(std::vector<KeptRecords>& files) {
  // An ordered map keyed by file name, and each photo's copies keep the files' order.
  std::map<std::string, std::vector<KeptCopy>> out;
  for (KeptRecords& kept : files)
    for (auto& [name, photo] : kept.photos) out[name].push_back(KeptCopy{&photo, kept.written_ns});
  return out;
}

}  // namespace

KeptAside keep_unsaved_records(AppState& app) {
  KeptAside out;
  // Records taken in and not yet saved are kept aside again below.
  std::vector<std::string> taken_from;
  std::optional<KeptRecords> rest;
  if (app.sidecar_saver) {
    // Both lists are taken out first, so they end up cleared however this returns.
    taken_from = std::exchange(app.sidecar_saver->recovery_files, {});
    rest = std::exchange(app.sidecar_saver->recovery_rest, std::nullopt);
  }
  // Without a failed save nothing is kept aside.
  if (!app.folder || !app.save_failed) return out;
  const SidecarSaver* s = app.sidecar_saver.get();
  const std::optional<FolderId> id = s ? s->shadow.folder_id : folder_id(*app.folder);
  // The open's canonical path and identities apply only if the saver's last open was this same
  // folder path.
  const bool opened_here = s && s->opened_folder == *app.folder;
  const std::string canonical =
      opened_here ? s->opened_canonical : canonical_folder(*app.folder).value_or(*app.folder);
  const SidecarNames no_names;
  const std::unordered_map<std::string, PhotoIdentity> no_identities;
  KeptRecords kept = records_to_keep(*app.folder, id, canonical, app.files, app.metas, app.develop, app.crops,
                                     s ? s->shadow.xmp.names : no_names,
                                     opened_here ? s->opened_identities : no_identities);
  if (rest)
    for (auto& [name, photo] : rest->photos) kept.photos.try_emplace(name, std::move(photo));
  if (kept.photos.empty()) {  // its sidecars hold every decision: what the files gave is there too
    for (const std::string& file : taken_from) remove_file(file);
    return out;
  }
  const std::string name = folder_name(*app.folder);
  // The files taken in are passed so that the folder's usual file may be overwritten rather than
  // set beside.
  if (FileError e = write_kept_records(kept, taken_from)) {
    out.error = "les décisions de « " + name + " » sont perdues (" + *e + ")";
    return out;
  }
  for (const std::string& file : taken_from)
    if (file != kept.file) remove_file(file);  // what it held is in the file just written
  out.kept = name;
  return out;
}

bool take_in_kept_records(AppState& app, const SidecarNames& names,
                          std::unordered_map<std::string, PhotoIdentity> identities) {
  if (!app.folder) return false;
  SidecarSaver& s = sidecar_saver_of(app);
  // Open information is stored on the saver before any file is read, since keep_unsaved_records
  // uses it at the next close.
  const std::optional<std::string> canonical = canonical_folder(*app.folder);
  s.opened_folder = *app.folder;
  s.opened_canonical = canonical.value_or(*app.folder);
  s.opened_identities = std::move(identities);
  RecoveryNotes& notes = app.recovery_notes;
  std::vector<KeptRecords> mine;
  for (KeptRecords& kept : read_all_kept_records()) {
    // Without a canonical path no file can match this folder.
    if (canonical && kept_for_folder(kept, *canonical)) {
      if (confirmed_by_photos(kept, *app.folder))
        mine.push_back(std::move(kept));
      else
        notes.files_left.push_back({false, folder_name(*app.folder), kept.file});
    } else if (!folder_id(kept.folder)) {
      notes.files_left.push_back({true, kept.folder, kept.file});
    }
  }
  std::unordered_set<std::string> taken, lost;  // photos, each counted once
  // One stamp serves every decision taken in by this open.
  const uint64_t stamp = next_decision(app);
  KeptRecords rest;
  rest.folder = s.opened_canonical;
  if (!mine.empty()) {
    const MetaMap entries = load_sidecar_json(*app.folder);
    const std::unordered_set<std::string> listed(app.files.begin(), app.files.end());
    // Copies are applied oldest first. A newer copy's take_kept_decision or insert_or_assign
    // replaces what an older one set, so the newer wins.
    for (auto& [name, copies] : kept_by_photo(mine)) {
      const std::string photo = join_path(*app.folder, name);
      const auto entry = entries.find(photo);
      const std::optional<ImageMeta> entry_now = entry == entries.end() ? std::nullopt : std::optional(entry->second);
      // What the open read for it, against which each file tells its decisions.
      const PhotoValues opened = photo_values(photo, app.metas, app.develop, app.crops);
      for (const KeptCopy& copy : copies) {
        KeptPhoto& k = *copy.photo;
        if (!listed.count(photo)) {  // the photo left the folder: its records wait for it
          if (!k.on_disk) {
            // Dated until now by when they were kept (an older file, a folder
            // gone at the close); from now on by what stands on disk, which
            // every later save of the folder leaves as it is.
            if (!decide_kept_photo(photo, k, entry_now, copy.written_ns, names).record) {
              lost.insert(photo);
              continue;
            }
            // What stands now becomes the reference, with on_disk filled from the current entry
            // and XMP identity.
            k.on_disk = PhotoOnDisk{entry_now, photo_identity(sidecar_path_of(photo, names))};
          }
          rest.photos.insert_or_assign(name, std::move(k));
          continue;
        }
        const KeptTake take = decide_kept_photo(photo, k, entry_now, copy.written_ns, names);
        if (!take.placed) {  // another photo stands under its name
          rest.photos.insert_or_assign(name, std::move(k));
          continue;
        }
        const KeptParts decided = kept_decisions(k, opened);
        // A default record is stored as absent, so taking it in erases the photo's entry.
        const std::optional<ImageMeta> meta = k.meta == ImageMeta{} ? std::nullopt : std::optional(k.meta);
        bool changed = false, gave_way = false;
        // A part is taken only when it differs from what the open read and disk has not changed
        // since. When disk changed, the photo counts as having given way unless the state already
        // holds that same value.
        if (decided.record && take.record)
          changed |= take_kept_decision(app, app.metas, photo, meta, stamp);
        else if (decided.record)
          gave_way |= !holds(app.metas, photo, meta);
        if (decided.develop && take.develop) {
          changed |= take_kept_decision(app, app.develop, photo, k.develop, stamp);
          changed |= take_kept_decision(app, app.crops, photo, k.crop, stamp);
        } else if (decided.develop) {
          gave_way |= !holds(app.develop, photo, k.develop) || !holds(app.crops, photo, k.crop);
        }
        // Across copies, one photo may land in both sets.
        if (changed) taken.insert(photo);
        if (gave_way) lost.insert(photo);
      }
    }
    // Every file taken in is listed, so that settle_recovery or the next close can rewrite or
    // remove it.
    for (const KeptRecords& kept : mine) s.recovery_files.push_back(kept.file);
  }
  notes.taken += taken.size();
  notes.gave_way += lost.size();
  if (!rest.photos.empty()) {
    notes.stay_aside += rest.photos.size();
    // The folder's usual file name, empty without an app-data folder. The write may still choose a
    // numbered name beside it.
    notes.stay_aside_file = recovery_file_path(rest.folder).value_or("");
    s.recovery_rest = std::move(rest);
  }
  if (taken.empty()) {
    // The remaining records are written and the files removed now, since no save is pending to do
    // it.
    settle_recovery(s);  // nothing to save first
    return false;
  }
  // Both sidecars are marked dirty so the next save writes what was taken in.
  app.sidecar_dirty = app.xmp_dirty = true;
  return true;
}

void settle_recovery(SidecarSaver& s) {
  std::string written;
  if (s.recovery_rest) {
    // On failure nothing is removed and both lists stay, so a later call tries again.
    if (write_kept_records(*s.recovery_rest, s.recovery_files)) return;
    written = s.recovery_rest->file;
  }
  for (const std::string& file : s.recovery_files)
    if (file != written) remove_file(file);
  s.recovery_files.clear();
  s.recovery_rest.reset();
}

}  // namespace vt
