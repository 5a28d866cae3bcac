#include "sidecars/xmp_writer.h"

#include <algorithm>
#include <cstdio>

#include "catalog/color_labels.h"
#include "util/number_forms.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_backup.h"
#include "sidecars/sidecar_memo.h"
#include "sidecars/xml_text.h"
#include "sidecars/xmp_document.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_size.h"
#include "sidecars/written_since.h"
#include "util/unicode.h"

namespace vt {

namespace {

// Whatever prefix the file gives the meta namespace (x:, or xmp: in some).
constexpr std::string_view kToolkitAttr = "xmptk=\"vantelle\"";

bool has_crop(const std::optional<CropRect>& crop) { return crop && !is_full_frame(*crop); }

// What starts each line of the description's start tag after its first.
constexpr std::string_view kAttributeIndent = "    ";

void attr(std::string& out, std::string_view name, std::string_view value) {
  out += kAttributeIndent;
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

// The toolkit mark alone: a quick test before the document is parsed.
bool has_own_mark(std::string_view text) { return text.find(kToolkitAttr) != std::string_view::npos; }

// A sidecar written by another program (or one that is not XML) is kept
// before it is replaced or removed, so what this program cannot carry over survives.
FileError keep_foreign_copy(const std::string& sidecar, const FileStamp& stamp) {
  return keep_foreign_version(sidecar, stamp, is_own_packet);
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
  if (const ColorLabel* label = color_label(m.color)) attr(out, "xmp:Label", label->xmp);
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
  out += kAttributeIndent;
  out += ">\n";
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
                          bool* left_alone, bool keeps_theirs) {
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
    if (FileError e = keeps_theirs ? keep_first_foreign_version(sidecar, *stamp, is_own_packet)
                                   : keep_foreign_copy(sidecar, *stamp))
      return e;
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
  s.values = std::make_shared<const XmpSidecar>(parse_xmp_sidecar(text));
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

// This program's packet of what a sidecar says, crop and all as it stands:
// values in the forms this program writes them, so that two files saying the
// same in other words ("Bleu", "+0.333", a temperature of 6013 K) compare equal.
std::optional<XmpDocument> packet_of_values(const XmpSidecar& x) {
  ImageMeta m;
  merge_xmp_record(m, x);
  return XmpDocument::parse(xmp_packet_text("", m, x.develop, x.crop));
}

bool is_frame_property(std::string_view name) { return name.starts_with("tiff:"); }

// The decision a property belongs to: properties written together are one
// (the crop's, the temperature with its white-balance mode, the texture under
// either name). Empty for those that follow the others (xmp_document.h).
std::string_view decision_of(std::string_view name) {
  if (name.starts_with("crs:Crop") || name == "crs:HasCrop") return "crop";
  if (name == "crs:WhiteBalance") return "crs:Temperature";
  if (name == "crs:Texture2012") return "crs:Texture";
  if (name == "crs:HasSettings" || name == "crs:ProcessVersion" || is_frame_property(name)) return {};
  return name;
}

bool is_develop_decision(std::string_view decision) { return decision.starts_with("crs:"); }

// The properties a rewrite replaces: those of each decision this program made
// (`ours` says otherwise than `base`) that `theirs` does not hold already.
OwnXmpSet changed_properties(const XmpDocument& ours, const XmpDocument& base, const XmpDocument& theirs) {
  std::vector<std::string_view> decided, differing;
  for (const std::string_view name : kOwnXmpProperties) {
    const std::string_view d = decision_of(name);
    if (d.empty()) continue;
    const auto mine = ours.read_value(name);
    if (mine != base.read_value(name)) decided.push_back(d);
    if (mine != theirs.read_value(name)) differing.push_back(d);
  }
  const auto has = [](const std::vector<std::string_view>& v, std::string_view d) {
    return std::find(v.begin(), v.end(), d) != v.end();
  };
  OwnXmpSet changes;
  bool develop = false, crop = false;
  for (size_t k = 0; k < kOwnXmpCount; ++k) {
    const std::string_view d = decision_of(kOwnXmpProperties[k]);
    if (d.empty() || !has(decided, d) || !has(differing, d)) continue;
    changes.set(k);
    develop |= is_develop_decision(d);
    crop |= d == "crop";
  }
  for (size_t k = 0; k < kOwnXmpCount; ++k) {
    const std::string_view name = kOwnXmpProperties[k];
    // The settings' mark where this program sets settings (a reset leaves
    // the other program's mark for its own settings), the process version
    // and the crop's frame where they are missing.
    if (name == "crs:HasSettings") changes[k] = develop && ours.read_value(name).has_value();
    if (name == "crs:ProcessVersion") changes[k] = develop;
    if (is_frame_property(name)) changes[k] = crop;
  }
  return changes;
}

// The name this program writes a setting under now, for one of its older
// packets' names (crs:Texture2012 is crs:Texture).
std::string_view current_xmp_name(std::string_view name) {
  for (const DevelopSetting& s : kDevelopSettings)
    if (s.xmp_older && name == s.xmp_older) return s.xmp;
  return name;
}

// Whether a sidecar holds only what this program writes: its mark, nothing of
// anyone else's, every value it holds in this program's form.
bool holds_only_own(const XmpDocument& doc, const XmpDocument& normal) {
  if (!doc.marked_own() || doc.holds_foreign()) return false;
  for (const std::string_view name : kOwnXmpProperties) {
    const auto value = doc.read_value(name);
    if (value && !is_frame_property(name) && value != normal.read_value(current_xmp_name(name))) return false;
  }
  return true;
}

// Whether a text has this program's packet layout (a rewrite of another
// program's file keeps that file's).
bool has_own_layout(std::string_view text) {
  constexpr std::string_view kLayout =
      "\"\n    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n";
  return text.find(kLayout) != std::string_view::npos;
}

// This program's packet after a rewrite, which prints the description's start
// tag on one line, laid out again as the writer lays it out (an attribute a
// line, the tag closed on a line of its own): the next save then knows it for
// its own packet and writes it whole. The rewrite escapes every value, so a
// quote followed by a space ends an attribute.
std::string with_own_layout(std::string text) {
  const size_t start = text.find("<rdf:Description ");
  const size_t end = start == std::string::npos ? start : text.find('>', start);
  if (end == std::string::npos || text[end - 1] != '"') return text;
  std::string tag;
  for (size_t i = start; i < end; ++i) {
    if (text[i] == ' ' && text[i - 1] == '"') {
      tag += '\n';
      tag += kAttributeIndent;
    } else {
      tag += text[i];
    }
  }
  tag += "\n";
  tag += kAttributeIndent;
  text.replace(start, end - start, tag);
  return text;
}

SidecarStep with_values(SidecarStep s, XmpSidecar values) {
  s.values = std::make_shared<const XmpSidecar>(std::move(values));
  return s;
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
  const auto write_within_cap = [&](std::string text) {
    return fits_xmp_cap(text) ? write_step(std::move(text)) : left_alone();
  };
  if (!stamp) return packet ? write_within_cap(*packet) : keep_step(std::nullopt, true);
  if (leave_xmp_alone(sidecar)) return left_alone();
  std::optional<std::string> bytes = memo_bytes(sidecar, *stamp);
  if (!bytes) {
    if (std::optional<FileContent> file = read_xmp_bytes(sidecar)) {
      memo_remember(sidecar, file->stamp, file->bytes, is_own_packet(file->bytes));
      bytes = std::move(file->bytes);
    }
  }
  // A file that cannot be read (no access, a read error) is neither replaced
  // nor removed: nothing of it could be kept. The photo's decisions stay in
  // ".vantelle.json", and the next save looks again.
  if (!bytes) {
    SidecarStep s = keep_step(std::nullopt, false);
    s.unreadable = true;
    return s;
  }
  const std::string hash = xmp_content_hash(*bytes);
  if (packet && *bytes == *packet) return keep_step(hash, true);
  const bool changed_elsewhere = xmp_changed_elsewhere(h.seen, h.seen_hash, hash);
  const bool last_ours = xmp_last_ours(h.written, h.seen, h.seen_hash, hash, *bytes);
  // What another program put there is never copied from through a link.
  const bool link = entry_kind(sidecar) == EntryKind::Link;
  const std::optional<XmpDocument> doc =
      is_valid_utf8(*bytes) ? XmpDocument::parse(*bytes) : std::optional<XmpDocument>();
  const XmpSidecar theirs = doc ? xmp_sidecar_of(*doc) : parse_xmp_patterns(*bytes);
  const std::string ours_text = packet ? *packet : xmp_packet_text("", ImageMeta{}, AdjustParams{}, std::nullopt);
  // What another program changed and this save keeps, the records take.
  const auto keeping_theirs = [&](SidecarStep s) {
    if (!changed_elsewhere) return s;
    s.taken = fields_changed_elsewhere(theirs, parse_xmp_sidecar(ours_text), h.base ? *h.base : XmpSidecar{});
    if (s.taken.any()) s.elsewhere = std::make_shared<const XmpSidecar>(theirs);
    return s;
  };
  if (changed_elsewhere && !h.edited) return keeping_theirs(keep_step(std::nullopt, false));
  const std::optional<XmpDocument> theirs_normal = packet_of_values(theirs);
  const bool only_own = doc && theirs_normal && holds_only_own(*doc, *theirs_normal);
  if (link || !theirs_normal || (only_own && (!packet || has_own_layout(*bytes)))) {
    if (packet) return write_within_cap(*packet);
    return last_ours ? remove_step() : keep_step(std::nullopt, false);
  }

  // Another program's sidecar (or this program's rewrite of one): the
  // decisions made here are those where the record says otherwise than the
  // file did when last read or written here; with nothing known, every value
  // the record holds, and no removal.
  const std::optional<XmpDocument> ours = XmpDocument::parse(ours_text);
  const bool unchanged = h.seen && !changed_elsewhere;
  const std::optional<XmpDocument> base_normal =
      unchanged ? theirs_normal : packet_of_values(h.base ? *h.base : XmpSidecar{});
  if (!ours || !base_normal) return keep_step(std::nullopt, false);
  const OwnXmpSet changes = changed_properties(*ours, *base_normal, *theirs_normal);
  // Kept, the file says what it did; what it said when seen is known already.
  const auto kept = [&] { return unchanged ? keep_step(hash, true) : with_values(keep_step(hash, true), theirs); };
  if (changes.none()) return keeping_theirs(kept());
  std::optional<std::string> merged = doc ? merge_xmp_packet(*bytes, ours_text, changes) : std::nullopt;
  if (!merged) return packet ? write_within_cap(*packet) : keep_step(std::nullopt, false);
  if (*merged == *bytes) return keeping_theirs(kept());
  if (!fits_xmp_cap(*merged)) return left_alone();
  SidecarStep s = write_step(std::move(*merged));
  s.keeps_theirs = true;
  return keeping_theirs(std::move(s));
}

FileError write_ai_description(const std::string& photo_path, std::string_view description) {
  const std::string sidecar = existing_sidecar_path(photo_path);
  const std::optional<FileContent> file = read_xmp_bytes(sidecar);
  if (!file || !is_valid_utf8(file->bytes) || !is_valid_utf8(description)) return std::nullopt;
  // The caption as the packet writes it, but in French, the language the
  // assistant answers in; put through the file's own document.
  ImageMeta m;
  m.iptc.emplace().caption = description;
  std::string packet = xmp_packet_text(photo_path, m, {}, std::nullopt);
  constexpr std::string_view kDefaultItem = "<rdf:li xml:lang=\"x-default\">";
  if (const size_t at = packet.find(kDefaultItem); at != std::string::npos)
    packet.replace(at, kDefaultItem.size(), "<rdf:li xml:lang=\"fr\">");
  OwnXmpSet caption;
  caption.set(*own_xmp_index("dc:description"));
  const std::optional<std::string> text = merge_xmp_packet(file->bytes, packet, caption, true);
  if (!text) return std::nullopt;  // no place for it: left as it is
  return put_xmp_sidecar(sidecar, has_own_layout(file->bytes) ? with_own_layout(*text) : *text, nullptr, true);
}

}  // namespace vt
