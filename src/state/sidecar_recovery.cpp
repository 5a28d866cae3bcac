#include "state/sidecar_recovery.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "platform/app_data.h"
#include "util/unicode.h"

namespace vt {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

constexpr auto kDevelopFields = [] {
  std::array<float AdjustParams::*, kDevelopSettings.size()> fields{};
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = kDevelopSettings[i].field;
  return fields;
}();
constexpr std::array<float CropRect::*, 4> kCropFields{&CropRect::left, &CropRect::top, &CropRect::right,
                                                       &CropRect::bottom};

uint64_t fnv1a64(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Paths are byte strings and JSON holds text: a name that is not valid UTF-8
// (or that would read as such an encoded one) is written as hexadecimal digits
// after this mark.
constexpr std::string_view kHexMark = "hex:";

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
  ojson out = ojson::array();
  for (float T::*f : fields) {
    const float v = value.*f;
    out.push_back(std::isnan(v) ? ojson(nullptr) : ojson(v));
  }
  return out;
}

template <class T, size_t N>
std::optional<T> floats_of(const json& j, const std::array<float T::*, N>& fields) {
  if (!j.is_array() || j.size() != N) return std::nullopt;
  T out;
  for (size_t i = 0; i < N; ++i) {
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
  return folder;
}

}  // namespace

std::optional<std::string> recovery_file_path(const std::string& folder) {
  if (!local_app_data_dir()) return std::nullopt;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(fnv1a64(folder_text(folder))));
  return vantelle_data_dir() + "/recovery/" + name;
}

FileError keep_records_aside(const std::string& folder, const std::optional<FolderId>& id,
                             const std::vector<std::string>& files,
                             const std::unordered_map<std::string, ImageMeta>& metas,
                             const std::unordered_map<std::string, AdjustParams>& develop,
                             const std::unordered_map<std::string, CropRect>& crops) {
  const std::optional<std::string> path = recovery_file_path(folder);
  if (!path) return "aucun dossier de données de l'application";
  SidecarFile records;
  ojson developed = ojson::object(), cropped = ojson::object();
  for (const std::string& photo : files) {
    const std::string key = name_key(file_name_of(photo));
    const auto m = metas.find(photo);
    records.entries[key] = m == metas.end() ? ImageMeta{} : m->second;
    if (const auto d = develop.find(photo); d != develop.end()) developed[key] = floats_json(d->second, kDevelopFields);
    if (const auto c = crops.find(photo); c != crops.end()) cropped[key] = floats_json(c->second, kCropFields);
  }
  ojson doc = ojson::object();
  doc["folder"] = name_key(folder_text(folder));
  if (id) {
    doc["device"] = id->dev;
    doc["inode"] = id->ino;
  }
  doc["records"] = ojson::parse(sidecar_json_text(records), nullptr, false);
  doc["develop"] = std::move(developed);
  doc["crops"] = std::move(cropped);
  std::error_code ec;
  std::filesystem::create_directories(*folder_of(*path), ec);
  return replace_file(*path, doc.dump(2, ' ', false, ojson::error_handler_t::replace), true);
}

std::optional<KeptRecords> read_kept_records(const std::string& folder, const std::optional<FolderId>& id) {
  const std::optional<std::string> path = recovery_file_path(folder);
  if (!path) return std::nullopt;
  const std::optional<FileContent> file = read_whole_file(*path);
  if (!file) return std::nullopt;
  const json doc = json::parse(file->bytes, nullptr, false);
  if (!doc.is_object() || doc.value("folder", json()) != name_key(folder_text(folder))) return std::nullopt;
  if (id && doc.contains("device") &&
      (doc.value("device", json()) != id->dev || doc.value("inode", json()) != id->ino))
    return std::nullopt;  // another folder stands at that path now
  const auto records = doc.find("records");
  if (records == doc.end()) return std::nullopt;
  std::optional<SidecarFile> entries = parse_sidecar_json(records->dump());
  if (!entries) return std::nullopt;
  KeptRecords out;
  out.file = *path;
  out.written_ns = file->stamp.mtime_ns;
  const auto path_of = [&](const std::string& key) -> std::optional<std::string> {
    const std::optional<std::string> name = name_of_key(key);
    if (!name || name->empty() || name->find('/') != std::string::npos) return std::nullopt;
    return join_path(folder, *name);
  };
  for (auto& [key, meta] : entries->entries)
    if (const auto photo = path_of(key)) out.photos[*photo].meta = std::move(meta);
  const auto take = [&](const char* member, auto fields, auto KeptPhoto::*slot) {
    const auto it = doc.find(member);
    if (it == doc.end() || !it->is_object()) return;
    for (const auto& [key, value] : it->items()) {
      const auto photo = path_of(key);
      if (!photo) continue;
      const auto found = out.photos.find(*photo);
      if (found == out.photos.end()) continue;
      found->second.*slot = floats_of(value, *fields);
    }
  };
  take("develop", &kDevelopFields, &KeptPhoto::develop);
  take("crops", &kCropFields, &KeptPhoto::crop);
  return out;
}

}  // namespace vt
