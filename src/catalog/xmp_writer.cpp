/*
 * Builds this program's XMP packet from a photo's record, develop values and crop, and brings the
 * sidecar file on disk to that text. xmp_packet_text writes the attributes of one rdf:Description
 * and then its dc lists. write_xmp_packet decides whether any packet is needed and hands it to
 * put_xmp_sidecar, which leaves alone, removes, keeps or replaces the file, checking the sidecar
 * memo shared with the reader. write_ai_description instead patches the dc:description of an
 * existing sidecar in place.
 */
#include "catalog/xmp_writer.h"

#include <cstdio>

#include "catalog/develop_attributes.h"
#include "catalog/number_forms.h"
#include "catalog/photo_paths.h"
#include "catalog/sidecar_backup.h"
#include "catalog/sidecar_memo.h"
#include "catalog/xml_text.h"
#include "catalog/xmp_size.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Written in the header of every packet built here; is_own_packet looks for it anywhere in a text.
constexpr std::string_view kToolkitAttr = "x:xmptk=\"vantelle\"";

// The inverse of the reader's color_of_label; 0 or a value above 5 writes no label.
const char* label_name(const std::optional<uint8_t>& color) {
  if (!color) return nullptr;
  switch (*color) {
    case 1: return "Red";
    case 2: return "Yellow";
    case 3: return "Green";
    case 4: return "Blue";
    case 5: return "Purple";
    default: return nullptr;
  }
}

bool has_crop(const std::optional<CropRect>& crop) { return crop && !is_full_frame(*crop); }

void attr(std::string& out, std::string_view name, std::string_view value) {
  out += "    ";
  out += name;
  out += "=\"";
  out += value;
  out += "\"\n";
}

// Zero values are omitted, so neutral settings add no lines. A NaN passes the test and is written.
void develop_attr(std::string& out, std::string_view name, float v, int decimals) {
  if (v != 0.0f) attr(out, name, format_signed(v, decimals));
}

// Empty text is omitted; the rest is escaped.
void text_attr(std::string& out, std::string_view name, const std::string& v) {
  if (!v.empty()) attr(out, name, xml_escape(v));
}

void single_list(std::string& out, std::string_view property, std::string_view kind, const std::string& item,
                 bool language) {
  if (!item.empty()) write_rdf_list(out, property, kind, std::vector<std::string>{item}, language);
}

// A sidecar written by another program is kept before it is replaced or
// removed, so what this program cannot carry over survives.
FileError keep_foreign_copy(const std::string& sidecar, const FileStamp& stamp) {
  return keep_foreign_version(sidecar, stamp, is_own_packet);
}

// After a successful replace, the new stamp and text are remembered, so the next put with the same
// packet matches the memo and skips the write. If the stamp cannot be read, the write still counts
// as success.
FileError replace_remembered(const std::string& sidecar, const std::string& text) {
  if (FileError e = replace_file(sidecar, text)) return e;
  if (auto written = entry_stamp(sidecar)) memo_remember(sidecar, *written, text, is_own_packet(text));
  return std::nullopt;
}

}  // namespace

bool has_develop_values(const AdjustParams& a) {
  const float v[] = {a.brightness, a.highlights, a.shadows, a.whites,      a.blacks,  a.contrast, a.temperature,
                     a.tint,       a.vibrance,   a.saturation, a.texture, a.clarity, a.dehaze};
  for (float x : v)
    if (x != 0.0f) return true;
  return false;
}

// A plain substring search, so the attribute is found anywhere in the text.
bool is_own_packet(std::string_view text) { return text.find(kToolkitAttr) != std::string_view::npos; }

bool needs_packet(const ImageMeta& meta, const AdjustParams& develop, const std::optional<CropRect>& crop) {
  return has_content(meta) || has_develop_values(develop) || has_crop(crop);
}

void write_rdf_list(std::string& out, std::string_view property, std::string_view kind,
                    const std::vector<std::string>& items, bool language) {
  out += "   <";
  out += property;
  out += ">\n    <rdf:";
  out += kind;
  out += ">\n";
  for (const std::string& item : items) {
    // Alt lists take the x-default language tag; Seq and Bag items have none.
    out += language ? "     <rdf:li xml:lang=\"x-default\">" : "     <rdf:li>";
    out += xml_escape(item);
    out += "</rdf:li>\n";
  }
  out += "    </rdf:";
  out += kind;
  out += ">\n   </";
  out += property;
  out += ">\n";
}

std::string xmp_packet_text(std::string_view photo_path, const ImageMeta& m, const AdjustParams& a,
                            const std::optional<CropRect>& crop) {
  std::string out;
  out.reserve(1024);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"";
  const std::string_view name = file_name_of(photo_path);
  // A name that is not valid UTF-8 leaves rdf:about empty.
  if (is_valid_utf8(name)) out += xml_escape(name);
  out +=
      "\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
      "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
      "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n";
  char rating[8];
  // Always written, even when 0. A reject gives −1, and stars go through int8, so 3 gives "3".
  // Eight bytes hold any int8 such as "-128".
  std::snprintf(rating, sizeof rating, "%d", m.reject ? -1 : static_cast<int>(static_cast<int8_t>(m.stars)));
  attr(out, "xmp:Rating", rating);
  if (const char* label = label_name(m.color)) attr(out, "xmp:Label", label);
  // Spelled "True" so the reader's case-insensitive is_true_word accepts it.
  if (m.tagged) attr(out, "photomechanic:Tagged", "True");
  if (m.iptc) {
    text_attr(out, "photoshop:Headline", m.iptc->headline);
    text_attr(out, "photoshop:City", m.iptc->city);
    text_attr(out, "photoshop:Country", m.iptc->country);
  }
  if (has_crop(crop)) {
    attr(out, "crs:HasCrop", "True");
    attr(out, "crs:CropLeft", format_crop_edge(crop->left));
    attr(out, "crs:CropTop", format_crop_edge(crop->top));
    attr(out, "crs:CropRight", format_crop_edge(crop->right));
    attr(out, "crs:CropBottom", format_crop_edge(crop->bottom));
    attr(out, "crs:CropAngle", "0");
  }
  attr(out, "crs:ProcessVersion", "11.0");
  for (const DevelopAttribute& d : kToneAttributes) develop_attr(out, d.name, a.*d.field, d.decimals);
  // Written as kelvin with a custom white balance; when reading, any magnitude above 200 is mapped
  // back through (t − 5500) / 20.
  if (a.temperature != 0.0f) {
    attr(out, "crs:WhiteBalance", "Custom");
    attr(out, "crs:Temperature", std::to_string(temperature_to_kelvin(a.temperature)));
  }
  for (const DevelopAttribute& d : kColourAttributes) develop_attr(out, d.name, a.*d.field, d.decimals);
  if (has_develop_values(a)) attr(out, "crs:HasSettings", "True");
  // Closes the attribute list of rdf:Description; the dc lists that follow are child elements.
  out += "    >\n";
  if (m.iptc) {
    single_list(out, "dc:creator", "Seq", m.iptc->creator, false);
    single_list(out, "dc:rights", "Alt", m.iptc->copyright, true);
    single_list(out, "dc:description", "Alt", m.iptc->caption, true);
    if (!m.iptc->keywords.empty()) write_rdf_list(out, "dc:subject", "Bag", m.iptc->keywords, false);
  }
  out +=
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n";
  return out;
}

FileError put_xmp_sidecar(const std::string& sidecar, const std::optional<std::string>& packet,
                          bool* left_alone) {
  // Cleared first, so every return that does not set it leaves false.
  if (left_alone) *left_alone = false;
  const auto stamp = entry_stamp(sidecar);
  // An existing oversized file is never read, backed up or removed.
  if (stamp && is_oversized_xmp(sidecar)) {
    if (left_alone) *left_alone = true;
    return std::nullopt;
  }
  if (!packet) {
    // Nothing to remove when the file does not exist.
    if (!stamp) return std::nullopt;
    if (FileError e = keep_foreign_copy(sidecar, *stamp)) return e;
    // The memo entry is dropped before removal, so a later file at this path is not taken for the
    // one last seen.
    memo_forget(sidecar);
    return remove_file(sidecar);
  }
  if (stamp) {
    // Same stamp and same packet as last remembered: the file already holds it.
    if (memo_matches(sidecar, *stamp, *packet)) return std::nullopt;
    // Not the file last seen: it may hold the packet already (then it stays as it is).
    if (!memo_readable(sidecar, *stamp)) {
      // Equal bytes are remembered as an own packet and left untouched.
      if (auto file = read_xmp_bytes(sidecar); file && file->bytes == *packet) {
        memo_remember(sidecar, file->stamp, file->bytes, true);
        return std::nullopt;
      }
    }
    // Any existing file is handed to the backup step before it is overwritten.
    if (FileError e = keep_foreign_copy(sidecar, *stamp)) return e;
  }
  return replace_remembered(sidecar, *packet);
}

FileError write_xmp_packet(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                           const std::optional<CropRect>& crop) {
  std::optional<std::string> packet;
  // No packet means put_xmp_sidecar removes an existing sidecar.
  if (needs_packet(meta, develop, crop)) packet = xmp_packet_text(photo_path, meta, develop, crop);
  return put_xmp_sidecar(xmp_sidecar_path(photo_path), packet);
}

FileError write_ai_description(const std::string& photo_path, std::string_view description) {
  const std::string sidecar = xmp_sidecar_path(photo_path);
  std::string text;
  std::optional<FileStamp> stamp;
  bool oversized = false;
  // A missing or non-UTF-8 file leaves text empty and stamp absent.
  if (auto file = read_xmp_bytes(sidecar, &oversized); file && is_valid_utf8(file->bytes)) {
    text = std::move(file->bytes);
    stamp = file->stamp;
  }
  if (oversized) return std::nullopt;
  const std::string block = "<dc:description><rdf:Alt><rdf:li xml:lang=\"fr\">" + xml_escape(description) +
                            "</rdf:li></rdf:Alt></dc:description>";
  // Replaces from the first opening tag through the first closing tag after it. With no closing
  // tag, end equals start, so the block is inserted before the opening tag and nothing is removed.
  if (const size_t start = text.find("<dc:description>"); start != std::string::npos) {
    constexpr std::string_view close_tag = "</dc:description>";
    const size_t close = text.find(close_tag, start);
    const size_t end = close == std::string::npos ? start : close + close_tag.size();
    text.replace(start, end - start, block);
  } else if (const size_t at = text.find("</rdf:Description>"); at != std::string::npos) {
    text.insert(at, "\n   " + block + "\n   ");
  } else {
    // Empty text contains neither anchor, so reaching the backup below means a file was read and
    // stamp holds a value.
    return std::nullopt;
  }
  if (FileError e = keep_foreign_copy(sidecar, *stamp)) return e;
  return replace_remembered(sidecar, text);
}

}  // namespace vt
