#include "sidecars/xmp_reader.h"

#include <cmath>

#include "util/number_forms.h"
#include "catalog/color_labels.h"
#include "sidecars/photo_frame.h"
#include "sidecars/read_checks.h"
#include "util/photo_paths.h"
#include "util/plain_text.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/xml_text.h"
#include "sidecars/xmp_document.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_writer.h"
#include "sidecars/xmp_size.h"
#include "platform/atomic_file.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Where a packet's attribute values and tags may start, found in one pass:
// every `="` and every `<`. A property is then looked for by comparing its
// name just before or after those places, not by searching the whole packet
// once per name (a raw developer's sidecar is some ten kilobytes, and some
// forty names are read from each).
struct PacketMarks {
  std::string_view text;
  std::vector<size_t> equals;  // offsets of `="`
  std::vector<size_t> opens;   // offsets of `<`
};

PacketMarks mark_packet(std::string_view text) {
  PacketMarks m{text, {}, {}};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<')
      m.opens.push_back(i);
    else if (text[i] == '=' && i + 1 < text.size() && text[i + 1] == '"')
      m.equals.push_back(i);
  }
  return m;
}

// Whether `name` stands in `text` at `at`, whole.
bool name_at(std::string_view text, size_t at, std::string_view name) {
  return at <= text.size() && text.size() - at >= name.size() && text.compare(at, name.size(), name) == 0;
}

// The first `</name>` at or after `from`.
size_t close_tag(const PacketMarks& m, std::string_view name, size_t from) {
  for (const size_t p : m.opens)
    if (p >= from && name_at(m.text, p + 1, "/") && name_at(m.text, p + 2, name) &&
        name_at(m.text, p + 2 + name.size(), ">"))
      return p;
  return std::string_view::npos;
}

// First occurrence of `name="`: it ends at one of the `="` marks, and the
// marks come in the order of the text.
std::optional<std::string> attribute(const PacketMarks& m, std::string_view name) {
  for (const size_t q : m.equals) {
    if (q < name.size() || !name_at(m.text, q - name.size(), name)) continue;
    const size_t start = q + 2;
    const size_t close = m.text.find('"', start);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view value = trim_white_space(m.text.substr(start, close - start));
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

// Text content of the element `<name>…</name>` (the start tag may carry
// attributes), trimmed; absent when missing, unclosed, empty or holding
// markup. No entity decoding, like the attribute form.
std::optional<std::string> element(const PacketMarks& m, std::string_view name) {
  const std::string_view text = m.text;
  const size_t open_size = name.size() + 1;
  // The start tag: the name followed by ">", "/" or white space (attributes),
  // not a longer name; a look goes on past the whole of a longer name.
  size_t at = std::string_view::npos, skip_to = 0;
  for (const size_t p : m.opens) {
    if (p < skip_to || !name_at(text, p + 1, name)) continue;
    const size_t next = p + open_size;
    if (next >= text.size()) return std::nullopt;
    const char c = text[next];
    if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      at = p;
      break;
    }
    skip_to = next;
  }
  if (at == std::string_view::npos) return std::nullopt;
  const size_t gt = text.find('>', at + open_size);
  if (gt == std::string_view::npos || text[gt - 1] == '/') return std::nullopt;  // unclosed or empty
  const size_t end = close_tag(m, name, gt + 1);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = trim_white_space(text.substr(gt + 1, end - gt - 1));
  // Markup inside is a structure (an rdf:Alt, a nested description), not a value.
  if (value.empty() || value.find('<') != std::string_view::npos) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> property(const PacketMarks& m, std::string_view name) {
  if (auto v = attribute(m, name)) return v;
  return element(m, name);
}

std::vector<std::string> rdf_list(const PacketMarks& m, std::string_view name) {
  std::vector<std::string> items;
  const std::string_view text = m.text;
  size_t start = std::string_view::npos;
  for (const size_t p : m.opens)
    if (name_at(text, p + 1, name) && name_at(text, p + 1 + name.size(), ">")) {
      start = p;
      break;
    }
  if (start == std::string_view::npos) return items;
  const size_t body_start = start + name.size() + 2;
  const size_t stop = close_tag(m, name, body_start);
  if (stop == std::string_view::npos) return items;
  const std::string_view body = text.substr(body_start, stop - body_start);
  size_t pos = 0;
  for (;;) {
    const size_t li = body.find("<rdf:li", pos);
    if (li == std::string_view::npos) break;
    const size_t gt = body.find('>', li);
    if (gt == std::string_view::npos) break;
    const size_t end = body.find("</rdf:li>", gt + 1);
    if (end == std::string_view::npos) break;
    std::string item = xml_unescape(trim_white_space(body.substr(gt + 1, end - gt - 1)));
    if (!item.empty()) items.push_back(std::move(item));
    pos = end + 9;
  }
  return items;
}

std::string decoded_property(const PacketMarks& m, std::string_view name) {
  auto v = property(m, name);
  return v ? xml_unescape(*v) : std::string();
}

std::string first_item(const PacketMarks& m, std::string_view name) {
  auto items = rdf_list(m, name);
  return items.empty() ? std::string() : std::move(items.front());
}

bool is_true_word(const std::optional<std::string>& v) {
  if (!v || v->size() != 4) return false;
  constexpr std::string_view word = "true";
  for (size_t i = 0; i < 4; ++i) {
    char c = (*v)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}


}  // namespace

std::optional<std::string> read_xmp_attribute(std::string_view text, std::string_view name) {
  return attribute(mark_packet(text), name);
}

std::vector<std::string> read_rdf_list(std::string_view text, std::string_view name) {
  return rdf_list(mark_packet(text), name);
}

namespace {

// The properties of a packet read by the writer's text patterns, for a file
// that is not XML: attribute values undecoded but for the three text fields.
struct PatternSource {
  PacketMarks m;
  std::optional<std::string> text(std::string_view name) const { return property(m, name); }
  std::string decoded(std::string_view name) const { return decoded_property(m, name); }
  std::vector<std::string> items(std::string_view name) const { return rdf_list(m, name); }
  std::string first(std::string_view name) const { return first_item(m, name); }
  std::string alternative(std::string_view name) const { return first_item(m, name); }
};

// The same from the XML document: every value decoded already.
struct DocumentSource {
  const XmpDocument& d;
  std::optional<std::string> text(std::string_view name) const { return d.text(name); }
  std::string decoded(std::string_view name) const { return d.text(name).value_or(std::string()); }
  std::vector<std::string> items(std::string_view name) const { return d.items(name); }
  std::string first(std::string_view name) const {
    auto v = d.items(name);
    return v.empty() ? std::string() : std::move(v.front());
  }
  std::string alternative(std::string_view name) const { return d.default_item(name).value_or(std::string()); }
};

template <class Source>
float number_or_zero(const Source& s, std::string_view name) {
  auto v = s.text(name);
  if (!v) return 0.0f;
  return parse_decimal(*v).value_or(0.0f);
}

template <class Source>
std::optional<float> number(const Source& s, std::string_view name) {
  auto v = s.text(name);
  if (!v) return std::nullopt;
  return parse_decimal(*v);
}

template <class Source>
XmpSidecar sidecar_from(const Source& s) {
  XmpSidecar x;
  AdjustParams& a = x.develop;
  for (const DevelopSetting& d : kDevelopSettings) {
    // This program's older packets name the texture as no other program does.
    const bool older = d.xmp_older && !s.text(d.xmp);
    float v = number_or_zero(s, older ? d.xmp_older : d.xmp);
    if (d.field == &AdjustParams::temperature && std::abs(v) > 200.0f) v = (v - 5500.0f) / 20.0f;  // kelvin
    a.*d.field = checked_develop_value(d, v);
  }

  // A rating outside -1 to 5 is read as it stands (truncated, within a signed
  // byte); a save leaves the file's own form alone unless the rating is decided here.
  if (auto r = number(s, "xmp:Rating")) x.rating = saturate_i8(*r);
  x.label = s.text("xmp:Label");
  x.tagged = is_true_word(s.text("photomechanic:Tagged"));

  IptcData i;
  i.creator = s.first("dc:creator");
  i.copyright = s.alternative("dc:rights");
  i.caption = s.alternative("dc:description");
  i.keywords = s.items("dc:subject");
  i.headline = s.decoded("photoshop:Headline");
  i.city = s.decoded("photoshop:City");
  i.country = s.decoded("photoshop:Country");
  if (has_any_field(i)) x.iptc = std::move(i);

  const auto l = number(s, "crs:CropLeft"), t2 = number(s, "crs:CropTop"), r = number(s, "crs:CropRight"),
             b = number(s, "crs:CropBottom");
  if (l && t2 && r && b) x.crop = checked_crop(*l, *t2, *r, *b);
  return x;
}

}  // namespace

XmpSidecar parse_xmp_sidecar(std::string_view text) {
  if (const std::optional<XmpDocument> doc = XmpDocument::parse(text)) return sidecar_from(DocumentSource{*doc});
  return parse_xmp_patterns(text);
}

XmpSidecar parse_xmp_patterns(std::string_view text) { return sidecar_from(PatternSource{mark_packet(text)}); }

XmpSidecar xmp_sidecar_of(const XmpDocument& doc) { return sidecar_from(DocumentSource{doc}); }

void merge_xmp_record(ImageMeta& rec, const XmpSidecar& x) {
  if (rec.stars == 0 && !rec.reject) {
    if (x.rating == -1) rec.reject = true;
    else if (x.rating >= 1) rec.stars = static_cast<uint8_t>(x.rating);
  }
  if (!rec.color && x.label) rec.color = color_of_label(*x.label);
  if (x.tagged) rec.tagged = true;
  if (!x.iptc) return;
  if (!rec.iptc) {
    rec.iptc = x.iptc;
    return;
  }
  IptcData& i = *rec.iptc;
  for (auto field : {&IptcData::creator, &IptcData::copyright, &IptcData::headline, &IptcData::caption,
                     &IptcData::city, &IptcData::country})
    if ((i.*field).empty()) i.*field = (*x.iptc).*field;
  if (i.keywords.empty()) i.keywords = x.iptc->keywords;
}

void take_newer_xmp_record(ImageMeta& rec, const XmpSidecar& x) {
  // What this program's packet of the record says, as it reads back.
  const XmpSidecar ours = parse_xmp_sidecar(xmp_packet_text("", rec, AdjustParams{}, std::nullopt));
  if (x.rating != ours.rating) {
    if (x.rating == -1) {
      rec.reject = true;
    } else if (x.rating >= 0) {
      rec.reject = false;
      rec.stars = static_cast<uint8_t>(x.rating);
    }
  }
  const auto color = [](const XmpSidecar& s) { return s.label ? color_of_label(*s.label) : std::nullopt; };
  if (color(x) != color(ours)) rec.color = color(x);
  rec.tagged = x.tagged;
  if (x.iptc != ours.iptc) rec.iptc = x.iptc;
}

std::optional<XmpSidecar> read_xmp_file(const std::string& photo_path, bool* oversized) {
  return read_xmp_file(photo_path, xmp_sidecar_path(photo_path), oversized);
}

std::optional<XmpSidecar> read_xmp_file(const std::string& photo_path, const std::string& sidecar, bool* oversized) {
  auto file = read_xmp_bytes(sidecar, oversized);
  if (!file || !is_valid_utf8(file->bytes)) return std::nullopt;
  std::optional<XmpDocument> doc = XmpDocument::parse(file->bytes);
  memo_remember(sidecar, file->stamp, file->bytes, doc && doc->marked_own());
  XmpSidecar x = doc ? sidecar_from(DocumentSource{*doc}) : parse_xmp_patterns(file->bytes);
  x.content_hash = xmp_content_hash(file->bytes);
  // Crop edges are fractions of the stored pixels.
  x.file_crop = x.crop;
  if (x.crop)
    if (const std::optional<PhotoFrame> frame = photo_frame(photo_path))
      x.crop = crop_to_shown(*x.crop, frame->orientation);
  return x;
}

PhotoSidecarRead merge_photo_sidecar(const XmpSidecar& x, const ImageMeta* json_record, bool newer) {
  PhotoSidecarRead out;
  if (!develop_is_neutral(x.develop)) out.develop = x.develop;
  out.crop = x.crop;
  out.meta = json_record ? *json_record : ImageMeta{};
  if (newer)
    take_newer_xmp_record(*out.meta, x);
  else
    merge_xmp_record(*out.meta, x);
  return out;
}

}  // namespace vt
