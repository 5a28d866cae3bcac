#include "sidecars/sidecar_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

#include "util/photo_paths.h"
#include "sidecars/sidecar_backup.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/records_ahead.h"
#include "sidecars/unwritten_settings.h"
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
  // When set, each entry read goes there instead of into `doc.entries`.
  std::function<void(std::string&& name, ImageMeta&& meta)> on_entry;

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
    if (ctx == Ctx::MetaObject || ctx == Ctx::MetaArray) {
      if (on_entry)
        on_entry(std::move(name_), std::move(meta_));
      else
        doc.entries[std::move(name_)] = std::move(meta_);
    }
    return true;
  }
};

using ojson = nlohmann::ordered_json;

// Appends `s` as a JSON string, escaped as nlohmann's writer escapes valid
// UTF-8 (non-ASCII bytes as they are). Written out directly: a million
// records are rendered in the time the document writer takes for a few
// thousand. A text with a stray invalid byte goes through that writer, whose
// replacement keeps the file readable.
void append_string(std::string& out, std::string_view s) {
  if (!is_valid_utf8(s)) {
    out += ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace);
    return;
  }
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Appends one entry in the pretty form, indented to its level:
// `    "name": {…}`, members in their fixed order.
void append_entry_text(std::string& out, std::string_view name, const ImageMeta& m) {
  out += "    ";
  append_string(out, name);
  out += ": {";
  const char* sep = "\n      ";
  const auto key = [&](std::string_view k) {
    out += sep;
    sep = ",\n      ";
    out += '"';
    out += k;
    out += "\": ";
  };
  const auto number = [&](const std::optional<uint8_t>& v) { out += v ? std::to_string(*v) : std::string("null"); };
  key("stars");
  number(m.stars);
  key("color");
  number(m.color);
  key("reject");
  out += m.reject ? "true" : "false";
  key("tagged");
  out += m.tagged ? "true" : "false";
  if (m.iptc) {
    const IptcData& i = *m.iptc;
    key("iptc");
    out += '{';
    const char* isep = "\n        ";
    const auto text = [&](std::string_view k, const std::string& v) {
      out += isep;
      isep = ",\n        ";
      out += '"';
      out += k;
      out += "\": ";
      append_string(out, v);
    };
    text("creator", i.creator);
    text("copyright", i.copyright);
    text("headline", i.headline);
    text("caption", i.caption);
    out += ",\n        \"keywords\": [";
    for (size_t k = 0; k < i.keywords.size(); ++k) {
      out += k ? ",\n          " : "\n          ";
      append_string(out, i.keywords[k]);
    }
    out += i.keywords.empty() ? "]" : "\n        ]";
    text("city", i.city);
    text("country", i.country);
    out += "\n      }";
  }
  if (m.ai_description) {
    key("ai_description");
    append_string(out, *m.ai_description);
  }
  if (m.ai_rating_artistic) {
    key("ai_rating_artistic");
    number(m.ai_rating_artistic);
  }
  if (m.ai_rating_technical) {
    key("ai_rating_technical");
    number(m.ai_rating_technical);
  }
  if (m.ai_rating_overall) {
    key("ai_rating_overall");
    number(m.ai_rating_overall);
  }
  if (m.ai_rating_comment) {
    key("ai_rating_comment");
    append_string(out, *m.ai_rating_comment);
  }
  out += "\n    }";
}

// Entry names (unique, in name order) with their records.
using EntryRefs = std::vector<std::pair<std::string, const ImageMeta*>>;

// A member after "entries", in the same pretty form; nothing when empty.
std::string pending_text(const XmpPending& pending, std::string_view key = kPendingKey) {
  if (pending.empty()) return {};
  std::string out = ",\n  \"";
  out += key;
  out += "\": {";
  const char* sep = "\n    ";
  for (const auto& [name, was] : pending) {
    out += sep;
    append_string(out, name);
    out += ": ";
    if (was)
      append_string(out, *was);
    else
      out += "null";
    sep = ",\n    ";
  }
  out += "\n  }";
  return out;
}

// The pretty document in `text`: `entries` rendered (in parallel; a large
// folder has thousands), merged in name order with the entries of `others`
// that `skip` does not mark, whose text goes in as it stands.
void document_into(std::string& text, const EntryRefs& entries, const XmpPending& pending, const XmpPending& written,
                   const EntryTexts* others = nullptr, const std::vector<char>* skip = nullptr) {
  std::vector<std::string> parts(entries.size());
  vt::parallel_for(size_t{0}, entries.size(),
                   [&](size_t i) { append_entry_text(parts[i], entries[i].first, *entries[i].second); });
  const size_t other_count = others ? others->entries.size() : 0;
  const auto kept = [&](size_t j) { return !skip || !(*skip)[j]; };
  size_t count = parts.size(), size = 32;
  for (const std::string& p : parts) size += p.size() + 2;
  for (size_t j = 0; j < other_count; ++j)
    if (kept(j)) {
      ++count;
      size += others->entries[j].size + 2;
    }
  const std::string tail = pending_text(pending) + pending_text(written, kWrittenKey);
  text.clear();
  if (count == 0) {
    text = "{\n  \"entries\": {}" + tail + "\n}";
    return;
  }
  text.reserve(size + tail.size());
  text += "{\n  \"entries\": {\n";
  size_t i = 0, j = 0, put_count = 0;
  const auto put = [&](std::string_view entry) {
    text += entry;
    text += ++put_count < count ? ",\n" : "\n";
  };
  while (i < parts.size() || j < other_count) {
    if (j < other_count && !kept(j)) {
      ++j;
      continue;
    }
    if (j < other_count && i < parts.size() && others->entries[j].name == entries[i].first) {
      --count;  // the window's record of that name stands instead
      ++j;
      continue;
    }
    if (j == other_count || (i < parts.size() && entries[i].first < others->entries[j].name)) {
      put(parts[i++]);
    } else {
      const EntryTexts::Entry& e = others->entries[j++];
      put(std::string_view(others->text).substr(e.at, e.size));
    }
  }
  text += "  }";
  text += tail;
  text += "\n}";
}

// Before a sidecar this program cannot read is replaced or deleted, its
// version is kept as a backup, so a file damaged by hand or by another tool is never lost.
FileError keep_unreadable_copy(const std::string& path, const FileStamp& stamp) {
  return keep_foreign_version(path, stamp, [](std::string_view bytes) { return parse_sidecar_json(bytes).has_value(); });
}

}  // namespace

namespace {

// The characters of a text but for one stretch, which reading passes over.
struct SkippingChars {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  const char* at;
  const char* cut;     // where the stretch starts
  const char* resume;  // where it ends
  reference operator*() const { return *at; }
  SkippingChars& operator++() {
    if (++at == cut) at = resume;
    return *this;
  }
  SkippingChars operator++(int) {
    SkippingChars was = *this;
    ++*this;
    return was;
  }
  bool operator==(const SkippingChars& o) const { return at == o.at; }
};

// Whether `bytes` read as a sidecar through `reader`; `ahead` (when given)
// receives the value text of its "written_ahead" member. That member's
// inside is not tokenised: the reader would skip it, and finding it checked
// it well formed (records_ahead.h), so the file reads as it would whole.
bool read_into(std::string_view bytes, Reader& reader, std::string_view* ahead = nullptr) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return false;
  const std::string_view member = ahead_member_text(bytes);
  if (ahead) *ahead = member;
  const char* const end = bytes.data() + bytes.size();
  SkippingChars first{bytes.data(), end, end}, last{end, end, end};
  if (member.size() > 2 && (member.front() == '{' || member.front() == '[')) {
    first.cut = last.cut = member.data() + 1;
    first.resume = last.resume = member.data() + member.size() - 1;
  }
  bool ok = false;
  try {
    ok = json::sax_parse(first, last, &reader, json::input_format_t::json, true, false);
  } catch (...) {
    ok = false;
  }
  return ok && reader.entries_seen;
}

}  // namespace

std::optional<SidecarFile> parse_sidecar_json(std::string_view bytes) {
  Reader reader;
  if (!read_into(bytes, reader)) return std::nullopt;
  return std::move(reader.doc);
}

std::string sidecar_json_text(const SidecarFile& doc) {
  EntryRefs refs;
  refs.reserve(doc.entries.size());
  for (const auto& [name, meta] : doc.entries) refs.emplace_back(name, &meta);
  std::string text;
  document_into(text, refs, doc.xmp_pending, doc.xmp_written);
  return text;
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

// The members after "entries" that the writers carry as their text: the
// "written_ahead" marks and the settings kept for sidecars that cannot take them.
struct CarriedMembers {
  std::string ahead, unwritten;
};

CarriedMembers carried_in(const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  return {std::string(ahead_member_text(*bytes)), std::string(sidecar_member_text(*bytes, kUnwrittenKey))};
}

// Those members of the sidecar as it stands. A file this program last wrote
// or read without either is not read again.
CarriedMembers carried_on_disk(const std::string& path) {
  const auto stamp = entry_stamp(path);
  const std::string unwritten_key = '"' + std::string(kUnwrittenKey) + '"';
  if (!stamp || (memo_holds(path, *stamp, kAheadKeyQuoted) == false &&
                 memo_holds(path, *stamp, unwritten_key) == false))
    return {};
  return carried_in(bytes_on_disk(path));
}

// Writes the records, with the entries of `others` that `skip` does not mark
// (when given), and the members after "entries" as given.
FileError write_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                             const XmpPending& written, std::string_view ahead, std::string_view unwritten,
                             const EntryTexts* others = nullptr, const std::vector<char>* skip = nullptr);

// Whether `name` joins to the folder as one file name, so that the save's
// relative path of the joined path gives it back unchanged.
bool single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Marks the entry of `others` that names `path`, if any.
void mark_named(const std::string& folder, const std::string& path, const EntryTexts& others, std::vector<char>& skip) {
  const std::optional<std::string> name = relative_path(folder, path);
  if (!name) return;
  const auto it = std::lower_bound(others.entries.begin(), others.entries.end(), *name,
                                   [](const EntryTexts::Entry& e, const std::string& n) { return e.name < n; });
  if (it != others.entries.end() && it->name == *name) skip[size_t(it - others.entries.begin())] = 1;
}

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

MetaMap sidecar_json_records(const std::string& folder, const FileContent& file, XmpPending* pending,
                             XmpPending* written, const std::function<bool(const std::string&)>& held,
                             EntryTexts& others) {
  // Each entry is taken as it is read: a record of a photo held goes to the
  // map, any other to `others` as its text, under the name a save would write
  // it with. One that has no content is not written back, but it still
  // replaces an earlier entry of its name, as any later entry does.
  constexpr size_t kNoText = SIZE_MAX;
  MetaMap out;
  std::vector<EntryTexts::Entry> entries;
  std::string text;
  text.reserve(file.bytes.size());
  bool sorted = true;
  Reader reader;
  reader.on_entry = [&](std::string&& name, ImageMeta&& meta) {
    std::string path = join_path(folder, name);
    if (held(path)) {
      out.insert_or_assign(std::move(path), std::move(meta));
      return;
    }
    std::optional<std::string> written_name =
        single_name(name) ? std::optional(std::move(name)) : relative_path(folder, path);
    if (!written_name || !is_valid_utf8(*written_name)) return;
    sorted = sorted && (entries.empty() || entries.back().name < *written_name);
    EntryTexts::Entry& e = entries.emplace_back(EntryTexts::Entry{std::move(*written_name), text.size(), kNoText});
    if (!has_content(meta)) return;
    append_entry_text(text, e.name, meta);
    e.size = text.size() - e.at;
  };
  std::string_view ahead;
  const bool ok = read_into(file.bytes, reader, &ahead);
  memo_remember(join_path(folder, kSidecarJsonName), file.stamp, file.bytes, ok);
  others = EntryTexts{};
  if (!ok) return {};
  if (pending) *pending = std::move(reader.doc.xmp_pending);
  if (written) *written = std::move(reader.doc.xmp_written);
  if (!sorted) {
    // Of the entries of one name, the last read stands.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<EntryTexts::Entry> last;
    last.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      if (i + 1 == entries.size() || entries[i + 1].name != entries[i].name) last.push_back(std::move(entries[i]));
    entries = std::move(last);
  }
  std::erase_if(entries, [](const EntryTexts::Entry& e) { return e.size == kNoText; });
  if (text.size() < text.capacity() / 2) text.shrink_to_fit();  // most entries were held: let the room go
  others.entries = std::move(entries);
  others.text = std::move(text);
  others.ahead = ahead;
  return out;
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas) {
  const std::optional<std::string> bytes = bytes_on_disk(join_path(folder, kSidecarJsonName));
  const SidecarFile kept = members_in(bytes);
  const CarriedMembers carried = carried_in(bytes);
  return write_sidecar_json(folder, metas, kept.xmp_pending, kept.xmp_written, carried.ahead, carried.unwritten);
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending) {
  const std::string path = join_path(folder, kSidecarJsonName);
  const CarriedMembers carried = carried_on_disk(path);
  return write_sidecar_json(folder, metas, pending, members_in(bytes_on_disk(path)).xmp_written, carried.ahead,
                            carried.unwritten);
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written) {
  const CarriedMembers carried = carried_on_disk(join_path(folder, kSidecarJsonName));
  return write_sidecar_json(folder, metas, pending, written, carried.ahead, carried.unwritten);
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            std::string_view ahead) {
  const std::string path = join_path(folder, kSidecarJsonName);
  return write_sidecar_json(folder, metas, pending, members_in(bytes_on_disk(path)).xmp_written, ahead,
                            carried_on_disk(path).unwritten);
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written, std::string_view ahead) {
  return write_sidecar_json(folder, metas, pending, written, ahead,
                            carried_on_disk(join_path(folder, kSidecarJsonName)).unwritten);
}

XmpPending xmp_written_in(std::string_view sidecar_bytes) {
  const std::string_view member = sidecar_member_text(sidecar_bytes, kWrittenKey);
  if (member.empty()) return {};
  std::optional<SidecarFile> doc =
      parse_sidecar_json("{\"entries\": {}, \"" + std::string(kWrittenKey) + "\": " + std::string(member) + "}");
  return doc ? std::move(doc->xmp_written) : XmpPending{};
}

FileError save_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                            const XmpPending& written, const EntryTexts& others,
                            const std::vector<std::string>& listed,
                            const std::unordered_set<std::string>& superseded, std::string_view unwritten) {
  std::vector<char> skip(others.entries.size(), 0);
  if (!others.entries.empty()) {
    for (const auto& [path, meta] : metas) mark_named(folder, path, others, skip);
    for (const std::string& path : listed) mark_named(folder, path, others, skip);
    for (const std::string& path : superseded) mark_named(folder, path, others, skip);
  }
  return write_sidecar_json(folder, metas, pending, written, others.ahead, unwritten, &others, &skip);
}

namespace {

FileError write_sidecar_json(const std::string& folder, const MetaMap& metas, const XmpPending& pending,
                             const XmpPending& written, std::string_view ahead, std::string_view unwritten,
                             const EntryTexts* others, const std::vector<char>* skip) {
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
  const bool others_left = others && std::find(skip->begin(), skip->end(), 0) != skip->end();
  if (entries.empty() && pending.empty() && !others_left && unwritten.empty()) {
    if (!stamp) return std::nullopt;
    if (FileError e = keep_unreadable_copy(path, *stamp)) return e;
    memo_forget(path);
    return remove_file(path);
  }
  // Kept from one save to the next: a sidecar of a million records is a
  // hundred megabytes, which a fresh buffer would fault in page by page each
  // time. One far larger than this document needs is let go.
  static thread_local std::string text;
  const size_t needed = others ? others->text.size() : 0;
  if (text.capacity() > (size_t{1} << 20) && text.capacity() / 4 > needed) std::string().swap(text);
  document_into(text, entries, pending, written, others, skip);
  if (!ahead.empty()) text.insert(text.size() - 2, ",\n  \"" + std::string(kAheadKey) + "\": " + std::string(ahead));
  if (!unwritten.empty())
    text.insert(text.size() - 2, ",\n  \"" + std::string(kUnwrittenKey) + "\": " + std::string(unwritten));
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
