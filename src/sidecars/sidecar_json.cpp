#include "sidecars/sidecar_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "util/photo_paths.h"
#include "sidecars/sidecar_backup.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/records_ahead.h"
#include "util/parallel.h"
#include "util/unicode.h"

namespace vt {

namespace {

using nlohmann::json;

// Where the next value goes.
enum class Ctx : uint8_t {
  Top, TopObject, TopArray, Entries, MetaObject, MetaArray, IptcObject, IptcArray, Keywords, Pending, Skip
};

constexpr int kUnknown = -1;
constexpr int kEntriesMember = 0;
constexpr int kPendingMember = 1;
constexpr int kWrittenMember = 2;
constexpr std::string_view kPendingKey = "xmp_pending";
constexpr std::string_view kWrittenKey = "xmp_written";
constexpr std::string_view kMetaKeys[] = {"stars",          "color",          "reject",
                                          "tagged",         "iptc",           "ai_description",
                                          "ai_rating_artistic", "ai_rating_technical",
                                          "ai_rating_overall",  "ai_rating_comment"};
constexpr std::string_view kIptcKeys[] = {"creator", "copyright", "headline", "caption",
                                          "keywords", "city",     "country"};
constexpr int kKeywordsField = 4;
constexpr int kIptcField = 4;

struct Frame {
  Ctx ctx;
  int field = kUnknown;  // object forms: field of the pending key; array forms: next index
  uint32_t seen = 0;     // object forms: fields already given
};

// Builds a SidecarFile from SAX events, refusing everything the format does not allow.
class Reader : public nlohmann::json_sax<json> {
 public:
  SidecarFile doc;
  bool entries_seen = false;

  bool null() override { return place(Value::Null); }
  bool boolean(bool v) override {
    bool_ = v;
    return place(Value::Bool);
  }
  bool number_integer(number_integer_t) override { return place(Value::Other); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > 255) return place(Value::Other);
    byte_ = static_cast<uint8_t>(v);
    return place(Value::Byte);
  }
  bool number_float(number_float_t, const string_t&) override { return place(Value::Other); }
  bool string(string_t& v) override {
    str_ = &v;
    return place(Value::String);
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return place(Value::Object); }
  bool start_array(std::size_t) override { return place(Value::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Frame& f = stack_.back();
    switch (f.ctx) {
      case Ctx::Skip: return true;
      case Ctx::TopObject:
        f.field = k == "entries"      ? kEntriesMember
                  : k == kPendingKey ? kPendingMember
                  : k == kWrittenKey ? kWrittenMember
                                     : kUnknown;
        if (f.field == kEntriesMember) {
          if (entries_seen) return false;
          entries_seen = true;
        }
        return true;
      case Ctx::Entries: name_ = std::move(k); return true;
      case Ctx::Pending: pending_name_ = std::move(k); return true;
      case Ctx::MetaObject: return pick_field(f, k, kMetaKeys);
      case Ctx::IptcObject: return pick_field(f, k, kIptcKeys);
      default: return false;
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Value : uint8_t { Null, Bool, Byte, String, Other, Object, Array };

  std::vector<Frame> stack_{Frame{Ctx::Top}};
  std::string name_;
  std::string pending_name_;
  XmpPending* pending_ = nullptr;  // the member being read: "xmp_pending" or "xmp_written"
  ImageMeta meta_;
  bool bool_ = false;
  uint8_t byte_ = 0;
  string_t* str_ = nullptr;

  template <size_t N>
  static bool pick_field(Frame& f, const string_t& k, const std::string_view (&keys)[N]) {
    f.field = kUnknown;
    for (size_t i = 0; i < N; ++i) {
      if (k == keys[i]) {
        if (f.seen & (1u << i)) return false;  // a key given twice
        f.seen |= 1u << i;
        f.field = static_cast<int>(i);
      }
    }
    return true;
  }

  // The field the next value fills in frame `f`, advancing array forms.
  static bool slot(Frame& f, int limit, int& field) {
    if (f.ctx == Ctx::MetaArray || f.ctx == Ctx::IptcArray) {
      if (f.field >= limit) return false;  // one value too many
      field = f.field++;
      return true;
    }
    field = f.field;
    return true;
  }

  // Routes one value (a scalar or the start of a container) to its place.
  bool place(Value v) {
    Frame& f = stack_.back();
    const bool container = v == Value::Object || v == Value::Array;
    const auto push = [&](Ctx c) {
      stack_.push_back(Frame{c, c == Ctx::TopArray || c == Ctx::MetaArray || c == Ctx::IptcArray ? 0 : kUnknown});
      return true;
    };
    switch (f.ctx) {
      case Ctx::Skip: return container ? push(Ctx::Skip) : true;
      case Ctx::Top:
        f.ctx = Ctx::Skip;  // nothing may follow the top value
        if (v == Value::Object) return push(Ctx::TopObject);
        if (v == Value::Array) return push(Ctx::TopArray);
        return false;
      case Ctx::TopObject:
        if ((f.field == kPendingMember || f.field == kWrittenMember) && v == Value::Object) {
          pending_ = f.field == kPendingMember ? &doc.xmp_pending : &doc.xmp_written;
          return push(Ctx::Pending);
        }
        if (f.field != kEntriesMember) return container ? push(Ctx::Skip) : true;
        return v == Value::Object && push(Ctx::Entries);
      case Ctx::TopArray:
        if (f.field++ != 0 || v != Value::Object) return false;
        entries_seen = true;
        return push(Ctx::Entries);
      case Ctx::Entries:
        meta_ = ImageMeta{};
        if (v == Value::Object) return push(Ctx::MetaObject);
        if (v == Value::Array) return push(Ctx::MetaArray);
        return false;
      case Ctx::MetaObject:
      case Ctx::MetaArray: {
        int field;
        if (!slot(f, 10, field)) return false;
        return meta_value(field, v, push);
      }
      case Ctx::IptcObject:
      case Ctx::IptcArray: {
        int field;
        if (!slot(f, 7, field)) return false;
        return iptc_value(field, v, push);
      }
      case Ctx::Keywords:
        if (v != Value::String) return false;
        meta_.iptc->keywords.push_back(std::move(*str_));
        return true;
      case Ctx::Pending:
        // Only a help after a kill: a value of another kind is passed over, never an error.
        if (v == Value::String) (*pending_)[pending_name_] = std::move(*str_);
        if (v == Value::Null) (*pending_)[pending_name_] = std::nullopt;
        return container ? push(Ctx::Skip) : true;
    }
    return false;
  }

  template <class Push>
  bool meta_value(int field, Value v, Push& push) {
    const auto opt_byte = [&](std::optional<uint8_t>& out) {
      if (v == Value::Null) return out.reset(), true;
      if (v != Value::Byte) return false;
      out = byte_;
      return true;
    };
    const auto opt_text = [&](std::optional<std::string>& out) {
      if (v == Value::Null) return out.reset(), true;
      if (v != Value::String) return false;
      out = std::move(*str_);
      return true;
    };
    switch (field) {
      case kUnknown: return v == Value::Object || v == Value::Array ? push(Ctx::Skip) : true;
      case 0:
        if (v != Value::Byte) return false;
        meta_.stars = byte_;
        return true;
      case 1: return opt_byte(meta_.color);
      case 2:
      case 3:
        if (v != Value::Bool) return false;
        (field == 2 ? meta_.reject : meta_.tagged) = bool_;
        return true;
      case kIptcField:
        if (v == Value::Null) return meta_.iptc.reset(), true;
        meta_.iptc = IptcData{};
        if (v == Value::Object) return push(Ctx::IptcObject);
        if (v == Value::Array) return push(Ctx::IptcArray);
        return false;
      case 5: return opt_text(meta_.ai_description);
      case 6: return opt_byte(meta_.ai_rating_artistic);
      case 7: return opt_byte(meta_.ai_rating_technical);
      case 8: return opt_byte(meta_.ai_rating_overall);
      case 9: return opt_text(meta_.ai_rating_comment);
    }
    return false;
  }

  template <class Push>
  bool iptc_value(int field, Value v, Push& push) {
    IptcData& i = *meta_.iptc;
    if (field == kUnknown) return v == Value::Object || v == Value::Array ? push(Ctx::Skip) : true;
    if (field == kKeywordsField) {
      if (v != Value::Array) return false;
      return push(Ctx::Keywords);
    }
    if (v != Value::String) return false;
    std::string* const texts[] = {&i.creator, &i.copyright, &i.headline, &i.caption, nullptr, &i.city, &i.country};
    *texts[field] = std::move(*str_);
    return true;
  }

  bool close() {
    const Ctx ctx = stack_.back().ctx;
    stack_.pop_back();
    if (stack_.empty()) return false;
    if (ctx == Ctx::TopArray && stack_.size() == 1 && !entries_seen) return false;  // "[]"
    if (ctx == Ctx::MetaObject || ctx == Ctx::MetaArray) doc.entries[std::move(name_)] = std::move(meta_);
    return true;
  }
};

using ojson = nlohmann::ordered_json;

// Appends without the ordered map's linear key search; callers give unique keys.
void add(ojson& object, std::string key, ojson value) {
  object.get_ref<ojson::object_t&>().emplace_back(std::move(key), std::move(value));
}

ojson opt_json(const std::optional<uint8_t>& v) { return v ? ojson(*v) : ojson(nullptr); }

ojson meta_json(const ImageMeta& m) {
  ojson e = ojson::object();
  add(e, "stars", m.stars);
  add(e, "color", opt_json(m.color));
  add(e, "reject", m.reject);
  add(e, "tagged", m.tagged);
  if (m.iptc) {
    const IptcData& i = *m.iptc;
    ojson o = ojson::object();
    add(o, "creator", i.creator);
    add(o, "copyright", i.copyright);
    add(o, "headline", i.headline);
    add(o, "caption", i.caption);
    add(o, "keywords", i.keywords);
    add(o, "city", i.city);
    add(o, "country", i.country);
    add(e, "iptc", std::move(o));
  }
  if (m.ai_description) add(e, "ai_description", *m.ai_description);
  if (m.ai_rating_artistic) add(e, "ai_rating_artistic", *m.ai_rating_artistic);
  if (m.ai_rating_technical) add(e, "ai_rating_technical", *m.ai_rating_technical);
  if (m.ai_rating_overall) add(e, "ai_rating_overall", *m.ai_rating_overall);
  if (m.ai_rating_comment) add(e, "ai_rating_comment", *m.ai_rating_comment);
  return e;
}

// Entry names (unique, in name order) with their records.
using EntryRefs = std::vector<std::pair<std::string, const ImageMeta*>>;

constexpr auto kReplace = ojson::error_handler_t::replace;  // a stray invalid byte must not throw

// A member after "entries", in the same pretty form; nothing when empty.
std::string pending_text(const XmpPending& pending, std::string_view key = kPendingKey) {
  if (pending.empty()) return {};
  std::string out = ",\n  \"";
  out += key;
  out += "\": {";
  const char* sep = "\n    ";
  for (const auto& [name, was] : pending) {
    out += sep;
    out += ojson(name).dump(-1, ' ', false, kReplace);
    out += ": ";
    out += was ? ojson(*was).dump(-1, ' ', false, kReplace) : "null";
    sep = ",\n    ";
  }
  out += "\n  }";
  return out;
}

// The pretty document. Each entry is dumped on its own (in parallel; a large
// folder has thousands) and indented to its level, which gives the same bytes
// as dumping the whole document at once.
std::string document_text(const EntryRefs& entries, const XmpPending& pending, const XmpPending& written) {
  if (entries.empty())
    return "{\n  \"entries\": {}" + pending_text(pending) + pending_text(written, kWrittenKey) + "\n}";
  std::vector<std::string> parts(entries.size());
  vt::parallel_for(size_t{0}, entries.size(), [&](size_t i) {
    const std::string body = meta_json(*entries[i].second).dump(2, ' ', false, kReplace);
    std::string& out = parts[i];
    out.reserve(body.size() * 5 / 4 + 64);
    out += "    ";
    out += ojson(entries[i].first).dump(-1, ' ', false, kReplace);
    out += ": ";
    for (char c : body) {
      out += c;
      if (c == '\n') out += "    ";
    }
  });
  size_t size = 32;
  for (const std::string& p : parts) size += p.size() + 2;
  std::string text;
  text.reserve(size);
  text += "{\n  \"entries\": {\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    text += parts[i];
    text += i + 1 < parts.size() ? ",\n" : "\n";
  }
  text += "  }";
  text += pending_text(pending);
  text += pending_text(written, kWrittenKey);
  text += "\n}";
  return text;
}

// Before a sidecar this program cannot read is replaced or deleted, its
// version is kept as a backup, so a file damaged by hand or by another tool is never lost.
FileError keep_unreadable_copy(const std::string& path, const FileStamp& stamp) {
  return keep_foreign_version(path, stamp, [](std::string_view bytes) { return parse_sidecar_json(bytes).has_value(); });
}

}  // namespace

std::optional<SidecarFile> parse_sidecar_json(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  Reader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(bytes.begin(), bytes.end(), &reader, json::input_format_t::json, true, false);
  } catch (...) {
    ok = false;
  }
  if (!ok || !reader.entries_seen) return std::nullopt;
  return std::move(reader.doc);
}

std::string sidecar_json_text(const SidecarFile& doc) {
  EntryRefs refs;
  refs.reserve(doc.entries.size());
  for (const auto& [name, meta] : doc.entries) refs.emplace_back(name, &meta);
  return document_text(refs, doc.xmp_pending, doc.xmp_written);
}

namespace {

// The sidecar's bytes as they stand.
std::optional<std::string> bytes_on_disk(const std::string& path) {
  std::optional<std::string> bytes;
  if (const auto stamp = entry_stamp(path)) bytes = memo_bytes(path, *stamp);
  if (!bytes)
    if (auto file = read_whole_file(path)) bytes = std::move(file->bytes);
  return bytes;
}

// Their "xmp_pending" and "xmp_written" members; only a file that names one
// of them is parsed again.
SidecarFile members_in(const std::optional<std::string>& bytes) {
  const auto names = [&](std::string_view key) {
    return bytes->find('"' + std::string(key) + '"') != std::string::npos;
  };
  if (!bytes || (!names(kPendingKey) && !names(kWrittenKey))) return {};
  auto doc = parse_sidecar_json(*bytes);
  if (!doc) return {};
  doc->entries.clear();
  return std::move(*doc);
}

std::string ahead_in(const std::optional<std::string>& bytes) {
  return bytes ? std::string(ahead_member_text(*bytes)) : std::string();
}

// The "written_ahead" member of the sidecar as it stands. A file this program
// last wrote or read without one is not read again.
std::string ahead_on_disk(const std::string& path) {
  const auto stamp = entry_stamp(path);
  if (!stamp || memo_holds(path, *stamp, kAheadKeyQuoted) == false) return {};
  return ahead_in(bytes_on_disk(path));
}

// Writes the records with the three members after "entries" as given.
FileError write_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                             const XmpPending& written, std::string_view ahead);

}  // namespace

MetaMap load_sidecar_json(const std::string& folder, XmpPending* pending, XmpPending* written) {
  const auto file = read_whole_file(join_path(folder, kSidecarJsonName));
  return file ? sidecar_json_records(folder, *file, pending, written) : MetaMap{};
}

MetaMap sidecar_json_records(const std::string& folder, const FileContent& file, XmpPending* pending,
                             XmpPending* written) {
  MetaMap out;
  auto doc = parse_sidecar_json(file.bytes);
  // Under the stamp of the bytes read: should a writer have replaced the file
  // since (the parse may run outside the lock), the entry matches nothing.
  memo_remember(join_path(folder, kSidecarJsonName), file.stamp, file.bytes, doc.has_value());
  if (!doc) return out;
  if (pending) *pending = std::move(doc->xmp_pending);
  if (written) *written = std::move(doc->xmp_written);
  out.reserve(doc->entries.size());
  for (auto& [name, meta] : doc->entries) out[join_path(folder, name)] = std::move(meta);
  return out;
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas) {
  const std::optional<std::string> bytes = bytes_on_disk(join_path(folder, kSidecarJsonName));
  const SidecarFile kept = members_in(bytes);
  return write_sidecar_json(folder, metas, kept.xmp_pending, kept.xmp_written, ahead_in(bytes));
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending) {
  const std::string path = join_path(folder, kSidecarJsonName);
  return write_sidecar_json(folder, metas, pending, members_in(bytes_on_disk(path)).xmp_written, ahead_on_disk(path));
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written) {
  return write_sidecar_json(folder, metas, pending, written, ahead_on_disk(join_path(folder, kSidecarJsonName)));
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            std::string_view ahead) {
  const std::string path = join_path(folder, kSidecarJsonName);
  return write_sidecar_json(folder, metas, pending, members_in(bytes_on_disk(path)).xmp_written, ahead);
}

namespace {

FileError write_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                             const XmpPending& written, std::string_view ahead) {
  EntryRefs entries;
  for (const auto& [path, meta] : metas) {
    if (!has_content(meta)) continue;
    auto name = relative_path(folder, path);
    if (!name || !is_valid_utf8(*name)) continue;
    entries.emplace_back(std::move(*name), &meta);
  }
  // Two keys naming the same relative path (e.g. "a//b" and "a/b") keep one record.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.erase(std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                entries.end());
  const std::string path = join_path(folder, kSidecarJsonName);
  const auto stamp = entry_stamp(path);
  if (entries.empty() && pending.empty()) {
    if (!stamp) return std::nullopt;
    if (FileError e = keep_unreadable_copy(path, *stamp)) return e;
    memo_forget(path);
    return remove_file(path);
  }
  std::string text = document_text(entries, pending, written);
  if (!ahead.empty()) text.insert(text.size() - 2, ",\n  \"" + std::string(kAheadKey) + "\": " + std::string(ahead));
  if (stamp && memo_matches(path, *stamp, text)) return std::nullopt;
  if (stamp) {
    if (FileError e = keep_unreadable_copy(path, *stamp)) return e;
  }
  if (FileError e = replace_file(path, text)) return e;
  if (auto stamp_now = entry_stamp(path)) memo_remember(path, *stamp_now, text, true);
  return std::nullopt;
}

}  // namespace

}  // namespace vt
