/*
 * Reads an XMP sidecar as plain text rather than parsing it as XML. A property is found either in
 * attribute form (name="…") or in element form (<name>…</name>), and a list is read as the rdf:li
 * items between its open and close tags. parse_xmp_sidecar turns the text into develop values,
 * rating, label, tag, IPTC fields and a crop. read_xmp_file loads the sidecar beside a photo,
 * records its stamp and bytes in the sidecar memo that the writer consults later, and parses it.
 * merge_photo_sidecar then folds the result into a JSON record, keeping what the record already
 * holds.
 */
#include "catalog/xmp_reader.h"

#include <string.h>

#include <cmath>

#include "catalog/develop_attributes.h"
#include "catalog/number_forms.h"
#include "catalog/photo_paths.h"
#include "catalog/plain_text.h"
#include "catalog/sidecar_memo.h"
#include "catalog/xml_text.h"
#include "catalog/xmp_writer.h"
#include "platform/atomic_file.h"
#include "util/unicode.h"

namespace vt {

namespace {

// First `needle` in `text` at or after `from`, as string_view::find gives it:
// the C library's search skips ahead where the byte-by-byte one compares at
// every occurrence of the needle's first letter, and a sidecar is read for
// some forty names.
size_t find_text(std::string_view text, std::string_view needle, size_t from = 0) {
  // A start past the end finds nothing; a start equal to the size searches an empty range.
  if (from > text.size()) return std::string_view::npos;
  const void* at = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

// Absent or unparseable gives 0, the neutral develop value, so a sidecar missing an attribute
// leaves that setting untouched.
float number_or_zero(std::string_view text, std::string_view name) {
  auto v = read_xmp_property(text, name);
  if (!v) return 0.0f;
  return parse_decimal(*v).value_or(0.0f);
}

// Unlike number_or_zero, absence stays visible here, because the rating and the four crop edges
// are only used when present.
std::optional<float> number(std::string_view text, std::string_view name) {
  auto v = read_xmp_property(text, name);
  if (!v) return std::nullopt;
  return parse_decimal(*v);
}

// Clamp that keeps NaN.
float clamp_keep_nan(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// read_xmp_property returns the raw text, so only the fields read here and through read_rdf_list
// have their XML entities decoded.
std::string decoded_property(std::string_view text, std::string_view name) {
  auto v = read_xmp_property(text, name);
  return v ? xml_unescape(*v) : std::string();
}

// For the one-value Seq and Alt lists, any further item (such as another language of an Alt) is
// dropped.
std::string first_item(std::string_view text, std::string_view name) {
  auto items = read_rdf_list(text, name);
  return items.empty() ? std::string() : std::move(items.front());
}

// Accepts "true" in any ASCII case ("True", "TRUE"); "1", "yes" or padded forms give false.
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

// Exact, case-sensitive match giving 1 to 5 in the order of the writer's label_name, so a packet
// written here reads back the same colour; "red" gives no colour.
std::optional<uint8_t> color_of_label(const std::string& label) {
  constexpr std::string_view names[] = {"Red", "Yellow", "Green", "Blue", "Purple"};
  for (uint8_t i = 0; i < 5; ++i)
    if (label == names[i]) return static_cast<uint8_t>(i + 1);
  return std::nullopt;
}

}  // namespace

// Only the double-quoted form is recognised, at its first occurrence anywhere in the text; the
// value runs to the next quote, is trimmed, and is returned without unescaping.
std::optional<std::string> read_xmp_attribute(std::string_view text, std::string_view name) {
  std::string pattern(name);
  pattern += "=\"";
  const size_t at = find_text(text, pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + pattern.size();
  const size_t close = text.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view value = trim_white_space(text.substr(start, close - start));
  // A blank value counts as absent, so read_xmp_property then tries the element form.
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// Returns the text of the first element with this exact name, provided its content is plain text.
std::optional<std::string> read_xmp_element(std::string_view text, std::string_view name) {
  std::string open = "<";
  open += name;
  size_t at = 0;
  // The start tag: the name followed by ">", "/" or white space (attributes),
  // not a longer name.
  for (;; at += open.size()) {
    at = find_text(text, open, at);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t next = at + open.size();
    // An "<name" at the very end of the text cannot be a start tag.
    if (next >= text.size()) return std::nullopt;
    const char c = text[next];
    if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
  }
  const size_t gt = text.find('>', at + open.size());
  // A start tag ending in "/>" is an empty element. gt lies past the name, so gt - 1 is in range.
  if (gt == std::string_view::npos || text[gt - 1] == '/') return std::nullopt;  // unclosed or empty
  std::string close = "</";
  close.append(name).push_back('>');
  const size_t end = find_text(text, close, gt + 1);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = trim_white_space(text.substr(gt + 1, end - gt - 1));
  // Markup inside is a structure (an rdf:Alt, a nested description), not a value.
  if (value.empty() || value.find('<') != std::string_view::npos) return std::nullopt;
  return std::string(value);
}

// The attribute form wins: a text holding both xmp:Rating="3" and <xmp:Rating>4</xmp:Rating> gives
// "3".
std::optional<std::string> read_xmp_property(std::string_view text, std::string_view name) {
  if (auto v = read_xmp_attribute(text, name)) return v;
  return read_xmp_element(text, name);
}

// The opening tag must be exactly <name> with no attributes. Items are trimmed and unescaped, and
// empty ones are dropped.
std::vector<std::string> read_rdf_list(std::string_view text, std::string_view name) {
  std::vector<std::string> items;
  std::string open = "<", close = "</";
  open.append(name).push_back('>');
  close.append(name).push_back('>');
  const size_t start = find_text(text, open);
  if (start == std::string_view::npos) return items;
  const size_t stop = find_text(text, close, start + open.size());
  if (stop == std::string_view::npos) return items;
  const std::string_view body = text.substr(start + open.size(), stop - start - open.size());
  size_t pos = 0;
  for (;;) {
    const size_t li = find_text(body, "<rdf:li", pos);
    if (li == std::string_view::npos) break;
    const size_t gt = body.find('>', li);
    if (gt == std::string_view::npos) break;
    const size_t end = find_text(body, "</rdf:li>", gt + 1);
    if (end == std::string_view::npos) break;
    std::string item = xml_unescape(trim_white_space(body.substr(gt + 1, end - gt - 1)));
    if (!item.empty()) items.push_back(std::move(item));
    // 9 is the length of "</rdf:li>", so the next search starts after this item.
    pos = end + 9;
  }
  return items;
}

XmpSidecar parse_xmp_sidecar(std::string_view text) {
  XmpSidecar x;
  AdjustParams& a = x.develop;
  for (const DevelopAttribute& d : kToneAttributes) a.*d.field = number_or_zero(text, d.name);
  float t = number_or_zero(text, "crs:Temperature");
  // A magnitude above 200 is taken as kelvin: 6500 gives (6500 − 5500) / 20 = 50, and 3000 gives
  // −125, clamped to −100. Smaller values are already on the −100…100 scale.
  if (std::abs(t) > 200.0f) t = (t - 5500.0f) / 20.0f;  // kelvin
  a.temperature = clamp_keep_nan(t, -100.0f, 100.0f);
  for (const DevelopAttribute& d : kColourAttributes) a.*d.field = number_or_zero(text, d.name);

  if (auto r = number(text, "xmp:Rating")) x.rating = saturate_i8(*r);
  x.label = read_xmp_property(text, "xmp:Label");
  x.tagged = is_true_word(read_xmp_property(text, "photomechanic:Tagged"));

  IptcData i;
  i.creator = first_item(text, "dc:creator");
  i.copyright = first_item(text, "dc:rights");
  i.caption = first_item(text, "dc:description");
  i.keywords = read_rdf_list(text, "dc:subject");
  i.headline = decoded_property(text, "photoshop:Headline");
  i.city = decoded_property(text, "photoshop:City");
  i.country = decoded_property(text, "photoshop:Country");
  // x.iptc stays absent when no field was found, so merge_xmp_record never replaces a record's
  // IPTC with an empty one.
  if (has_any_field(i)) x.iptc = std::move(i);

  const auto l = number(text, "crs:CropLeft"), t2 = number(text, "crs:CropTop"), r = number(text, "crs:CropRight"),
             b = number(text, "crs:CropBottom");
  // A crop is taken only when all four edges are present.
  if (l && t2 && r && b) {
    const CropRect c{clamp_keep_nan(*l, 0.0f, 1.0f), clamp_keep_nan(*t2, 0.0f, 1.0f),
                     clamp_keep_nan(*r, 0.0f, 1.0f), clamp_keep_nan(*b, 0.0f, 1.0f)};
    // This rejects inverted or zero-area rectangles, and any NaN edge, since comparisons with NaN
    // are false.
    const bool ordered = c.bottom > c.top && c.right > c.left;
    // Edges within 0.001 of the frame count as no crop: left 0.0005, top 0, right 1, bottom 1
    // gives no crop.
    const bool cropped = c.right < 0.999f || c.bottom < 0.999f || c.left > 0.001f || c.top > 0.001f;
    if (ordered && cropped) x.crop = c;
  }
  return x;
}

void merge_xmp_record(ImageMeta& rec, const XmpSidecar& x) {
  // Rating and label act together: they apply only when the record has no stars, no colour and no
  // reject. A rating of 0, or below −1, sets nothing.
  if (rec.stars == 0 && !rec.color && !rec.reject) {
    if (x.rating == -1) rec.reject = true;
    else if (x.rating >= 1) rec.stars = static_cast<uint8_t>(x.rating);
    if (x.label) rec.color = color_of_label(*x.label);
  }
  // Tagged can only be added, never cleared, and the IPTC is taken only when the record has none.
  if (x.tagged) rec.tagged = true;
  if (!rec.iptc) rec.iptc = x.iptc;
}

std::optional<XmpSidecar> read_xmp_file(const std::string& photo_path) {
  const std::string sidecar = xmp_sidecar_path(photo_path);
  auto file = read_whole_file(sidecar);
  // A missing file or invalid UTF-8 gives no sidecar at all, and nothing is remembered.
  if (!file || !is_valid_utf8(file->bytes)) return std::nullopt;
  // Remembered before parsing, with whether it is this program's own packet, so put_xmp_sidecar
  // can later compare against this file.
  memo_remember(sidecar, file->stamp, file->bytes, is_own_packet(file->bytes));
  return parse_xmp_sidecar(file->bytes);
}

PhotoSidecarRead merge_photo_sidecar(const XmpSidecar& x, const ImageMeta* json_record) {
  PhotoSidecarRead out;
  // Develop values are kept only when one is not 0 (NaN counts as not 0).
  if (has_develop_values(x.develop)) out.develop = x.develop;
  out.crop = x.crop;
  out.meta = json_record ? *json_record : ImageMeta{};
  merge_xmp_record(*out.meta, x);
  return out;
}

PhotoSidecarRead read_photo_sidecar(const std::string& photo_path, const ImageMeta* json_record) {
  const std::optional<XmpSidecar> x = read_xmp_file(photo_path);
  // Without a readable sidecar the result is empty; the JSON record is not copied into meta.
  return x ? merge_photo_sidecar(*x, json_record) : PhotoSidecarRead{};
}

}  // namespace vt
