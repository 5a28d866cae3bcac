#include "sidecars/xmp_writer.h"

#include <cstdio>

#include "util/number_forms.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_backup.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/xml_text.h"
#include "sidecars/xmp_document.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_size.h"
#include "util/unicode.h"

namespace vt {

namespace {

constexpr std::string_view kToolkitAttr = "x:xmptk=\"vantelle\"";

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

void develop_attr(std::string& out, std::string_view name, float v, int decimals) {
  if (v != 0.0f) attr(out, name, format_signed(v, decimals));
}

void text_attr(std::string& out, std::string_view name, const std::string& v) {
  if (!v.empty()) attr(out, name, xml_escape(v));
}

void single_list(std::string& out, std::string_view property, std::string_view kind, const std::string& item,
                 bool language) {
  if (!item.empty()) write_rdf_list(out, property, kind, std::vector<std::string>{item}, language);
}

// The toolkit mark alone, as the description patch looks for it: the patch
// changes a text in place and keeps whatever else it holds.
bool has_own_mark(std::string_view text) { return text.find(kToolkitAttr) != std::string_view::npos; }

// A sidecar written by another program (or one that is not XML) is kept
// before it is replaced or removed, so what this program cannot carry over survives.
FileError keep_foreign_copy(const std::string& sidecar, const FileStamp& stamp,
                            bool (*ours)(std::string_view) = is_own_packet) {
  return keep_foreign_version(sidecar, stamp, ours);
}

FileError replace_remembered(const std::string& sidecar, const std::string& text, bool own) {
  if (FileError e = replace_file(sidecar, text)) return e;
  if (auto written = entry_stamp(sidecar)) memo_remember(sidecar, *written, text, own);
  return std::nullopt;
}

}  // namespace

bool is_own_packet(std::string_view text) {
  if (!has_own_mark(text) || !is_valid_utf8(text)) return false;
  const std::optional<XmpDocument> doc = XmpDocument::parse(text);
  return doc && doc->marked_own();
}

bool needs_packet(const ImageMeta& meta, const AdjustParams& develop, const std::optional<CropRect>& crop) {
  return has_content(meta) || !develop_is_neutral(develop) || has_crop(crop);
}

void write_rdf_list(std::string& out, std::string_view property, std::string_view kind,
                    const std::vector<std::string>& items, bool language) {
  out += "   <";
  out += property;
  out += ">\n    <rdf:";
  out += kind;
  out += ">\n";
  for (const std::string& item : items) {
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
                            const std::optional<CropRect>& crop, const std::optional<PhotoFrame>& frame) {
  const bool cropped = has_crop(crop);
  const bool framed = cropped && frame;
  std::string out;
  out.reserve(1024);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"";
  const std::string_view name = file_name_of(photo_path);
  if (is_valid_utf8(name)) out += xml_escape(name);
  out +=
      "\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
      "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
      "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n";
  if (framed) out += "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n";
  char rating[8];
  std::snprintf(rating, sizeof rating, "%d", m.reject ? -1 : static_cast<int>(static_cast<int8_t>(m.stars)));
  attr(out, "xmp:Rating", rating);
  if (const char* label = label_name(m.color)) attr(out, "xmp:Label", label);
  if (m.tagged) attr(out, "photomechanic:Tagged", "True");
  if (m.iptc) {
    text_attr(out, "photoshop:Headline", m.iptc->headline);
    text_attr(out, "photoshop:City", m.iptc->city);
    text_attr(out, "photoshop:Country", m.iptc->country);
  }
  if (cropped) {
    // Camera Raw's frame: the stored pixels, with their size and orientation.
    const CropRect c = framed ? crop_to_stored(*crop, frame->orientation) : *crop;
    attr(out, "crs:HasCrop", "True");
    attr(out, "crs:CropLeft", format_crop_edge(c.left));
    attr(out, "crs:CropTop", format_crop_edge(c.top));
    attr(out, "crs:CropRight", format_crop_edge(c.right));
    attr(out, "crs:CropBottom", format_crop_edge(c.bottom));
    attr(out, "crs:CropAngle", "0");
    if (framed) {
      if (frame->width > 0 && frame->height > 0) {
        attr(out, "tiff:ImageWidth", std::to_string(frame->width));
        attr(out, "tiff:ImageLength", std::to_string(frame->height));
      }
      attr(out, "tiff:Orientation", std::to_string(frame->orientation));
    }
  }
  attr(out, "crs:ProcessVersion", "11.0");
  for (const DevelopSetting& d : kDevelopSettings) {
    const float v = a.*d.field;
    if (d.field != &AdjustParams::temperature) {
      develop_attr(out, d.xmp, v, d.xmp_decimals);
    } else if (v != 0.0f) {
      attr(out, "crs:WhiteBalance", "Custom");
      attr(out, d.xmp, std::to_string(temperature_to_kelvin(v)));
    }
  }
  if (!develop_is_neutral(a)) attr(out, "crs:HasSettings", "True");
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
  if (left_alone) *left_alone = false;
  const auto stamp = entry_stamp(sidecar);
  if ((stamp && leave_xmp_alone(sidecar)) || (packet && !fits_xmp_cap(*packet))) {
    if (left_alone) *left_alone = true;
    return std::nullopt;
  }
  if (!packet) {
    if (!stamp) return std::nullopt;
    if (FileError e = keep_foreign_copy(sidecar, *stamp)) return e;
    memo_forget(sidecar);
    return remove_file(sidecar);
  }
  if (stamp) {
    if (memo_matches(sidecar, *stamp, *packet)) return std::nullopt;
    // Not the file last seen: it may hold the packet already (then it stays as it is).
    if (!memo_readable(sidecar, *stamp)) {
      if (auto file = read_xmp_bytes(sidecar); file && file->bytes == *packet) {
        memo_remember(sidecar, file->stamp, file->bytes, true);
        return std::nullopt;
      }
    }
    if (FileError e = keep_foreign_copy(sidecar, *stamp)) return e;
  }
  return replace_remembered(sidecar, *packet, is_own_packet(*packet));
}

std::optional<PhotoFrame> frame_for_packet(const std::string& photo, const std::optional<CropRect>& crop) {
  return has_crop(crop) ? photo_frame(photo) : std::nullopt;
}

namespace {

SidecarStep write_step(std::string text) {
  SidecarStep s;
  s.action = SidecarAction::Write;
  s.ours = true;
  s.hash = xmp_content_hash(text);
  s.text = std::move(text);
  return s;
}

SidecarStep remove_step() {
  SidecarStep s;
  s.action = SidecarAction::Remove;
  s.ours = true;
  return s;
}

SidecarStep keep_step(std::optional<std::string> hash, bool ours) {
  SidecarStep s;
  s.ours = ours;
  s.hash = std::move(hash);
  return s;
}

// `text` as the file's new content, unless it holds that already.
SidecarStep bring_to(std::string text, const std::string& bytes, const std::string& hash) {
  return text == bytes ? keep_step(hash, true) : write_step(std::move(text));
}

}  // namespace

SidecarStep plan_xmp_sidecar(const std::string& sidecar, const std::optional<std::string>& packet,
                             const SidecarHistory& h) {
  const std::optional<FileStamp> stamp = entry_stamp(sidecar);
  const auto left_alone = [&] {
    SidecarStep s = keep_step(std::nullopt, !stamp);
    s.left_alone = true;
    return s;
  };
  // A text above the cap is not written: the photo's decisions stay in ".vantelle.json".
  const auto write_within_cap = [&](std::string text) { return fits_xmp_cap(text) ? write_step(std::move(text)) : left_alone(); };
  if (!stamp) return packet ? write_within_cap(*packet) : keep_step(std::nullopt, true);
  if (leave_xmp_alone(sidecar)) return left_alone();
  std::optional<std::string> bytes = memo_bytes(sidecar, *stamp);
  if (!bytes) {
    if (std::optional<FileContent> file = read_xmp_bytes(sidecar)) {
      memo_remember(sidecar, file->stamp, file->bytes, is_own_packet(file->bytes));
      bytes = std::move(file->bytes);
    }
  }
  // A file that cannot be read (no access): written or removed as ever, which
  // reports why it cannot be.
  if (!bytes) return packet ? write_within_cap(*packet) : remove_step();
  const std::string hash = xmp_content_hash(*bytes);
  if (packet && *bytes == *packet) return keep_step(hash, true);
  const bool changed_elsewhere = h.seen && h.seen_hash != hash;
  if (changed_elsewhere && !h.edited) return keep_step(std::nullopt, false);
  // What another program put there is merged with, never copied from through a link.
  const bool link = entry_kind(sidecar) == EntryKind::Link;
  const auto merged = [&](const std::string& own) -> std::optional<std::string> {
    if (link) return std::nullopt;
    const std::optional<XmpDocument> doc = XmpDocument::parse(*bytes);
    if (!doc || !doc->holds_foreign()) return std::nullopt;
    return merge_xmp_packet(*bytes, own);
  };
  if (packet) {
    if (std::optional<std::string> text = merged(*packet)) {
      if (*text != *bytes && !fits_xmp_cap(*text)) return left_alone();
      return bring_to(std::move(*text), *bytes, hash);
    }
    return write_within_cap(*packet);
  }
  const bool last_ours = h.written ? *h.written == hash
                                   : (!h.seen || h.seen_hash == hash) && is_own_packet(*bytes);
  if (!last_ours) return keep_step(std::nullopt, false);
  // Other programs' properties stay, under this program's values for a photo without data.
  if (std::optional<std::string> text = merged(xmp_packet_text("", ImageMeta{}, AdjustParams{}, std::nullopt)))
    return bring_to(std::move(*text), *bytes, hash);
  return remove_step();
}

FileError write_xmp_packet(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                           const std::optional<CropRect>& crop) {
  std::optional<std::string> packet;
  if (needs_packet(meta, develop, crop))
    packet = xmp_packet_text(photo_path, meta, develop, crop, frame_for_packet(photo_path, crop));
  const std::string sidecar = xmp_sidecar_path(photo_path);
  const SidecarStep step = plan_xmp_sidecar(sidecar, packet, SidecarHistory{});
  if (step.action == SidecarAction::Keep) return std::nullopt;
  return put_xmp_sidecar(sidecar, step.action == SidecarAction::Write ? std::optional<std::string>(step.text)
                                                                      : std::nullopt);
}

FileError write_ai_description(const std::string& photo_path, std::string_view description) {
  const std::string sidecar = existing_sidecar_path(photo_path);
  std::string text;
  std::optional<FileStamp> stamp;
  bool oversized = false;
  if (auto file = read_xmp_bytes(sidecar, &oversized); file && is_valid_utf8(file->bytes)) {
    text = std::move(file->bytes);
    stamp = file->stamp;
  }
  if (oversized) return std::nullopt;
  const std::string block = "<dc:description><rdf:Alt><rdf:li xml:lang=\"fr\">" + xml_escape(description) +
                            "</rdf:li></rdf:Alt></dc:description>";
  if (const size_t start = text.find("<dc:description>"); start != std::string::npos) {
    constexpr std::string_view close_tag = "</dc:description>";
    const size_t close = text.find(close_tag, start);
    const size_t end = close == std::string::npos ? start : close + close_tag.size();
    text.replace(start, end - start, block);
  } else if (const size_t at = text.find("</rdf:Description>"); at != std::string::npos) {
    text.insert(at, "\n   " + block + "\n   ");
  } else {
    return std::nullopt;
  }
  if (!fits_xmp_cap(text)) return std::nullopt;  // left as it is, like a file above the cap
  if (FileError e = keep_foreign_copy(sidecar, *stamp, has_own_mark)) return e;
  return replace_remembered(sidecar, text, is_own_packet(text));
}

}  // namespace vt
