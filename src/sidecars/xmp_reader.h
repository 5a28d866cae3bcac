#pragma once
// Reading a photo's XMP sidecar, as XML or, for a file that is not, by the
// fixed text patterns of the writer, and merging it with the folder's JSON record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/meta.h"
#include "develop/adjust.h"

namespace vt {

// Value of `name="…"` at the first occurrence of that pattern, trimmed; absent
// when missing, unclosed or empty. No entity decoding.
std::optional<std::string> read_xmp_attribute(std::string_view text, std::string_view name);

// Items of `<name>…</name>`: each rdf:li trimmed and decoded, empty ones skipped.
std::vector<std::string> read_rdf_list(std::string_view text, std::string_view name);

// What one sidecar says.
struct XmpSidecar {
  AdjustParams develop;  // temperature already as a slider value
  int8_t rating = 0;
  std::optional<std::string> label;
  bool tagged = false;
  std::optional<IptcData> iptc;
  std::optional<CropRect> crop;  // only a valid crop; as the file holds it until `read_xmp_file` turns it
  std::optional<CropRect> file_crop;  // `read_xmp_file` only: the crop as the file holds it
  std::string content_hash;      // `xmp_content_hash` of the file (`read_xmp_file` only)
};

// A sidecar as XML (xmp_document.h); a text that is not XML is read by the
// patterns above.
XmpSidecar parse_xmp_sidecar(std::string_view text);
// By the patterns alone.
XmpSidecar parse_xmp_patterns(std::string_view text);
class XmpDocument;
// From a sidecar already parsed as XML.
XmpSidecar xmp_sidecar_of(const XmpDocument& doc);

// The precedence rules, field by field: each of rating, label and descriptive
// field that the record holds wins; one it leaves empty takes the sidecar's;
// the tag is OR-ed.
void merge_xmp_record(ImageMeta& record, const XmpSidecar& sidecar);

// A sidecar changed elsewhere since this program wrote it holds the photo's
// newest decisions: each of rating, label, tag and descriptive fields that the
// sidecar says otherwise than this program's packet of `record` would is
// taken from the sidecar; the others stay as the record has them.
void take_newer_xmp_record(ImageMeta& record, const XmpSidecar& sidecar);

// What a photo's sidecar adds to its state.
struct PhotoSidecarRead {
  std::optional<ImageMeta> meta;        // the merged record; absent when the sidecar could not be read
  std::optional<AdjustParams> develop;  // when a develop value is not 0
  std::optional<CropRect> crop;         // when the sidecar holds a valid crop
};

// The sidecar of `photo_path` as read (from `sidecar`, by default its
// `xmp_sidecar_path`); absent when it cannot be read. A crop is turned into the
// frame the photo is shown in. Touches no shared state, so photos can be read
// in parallel, and before their JSON records are known. A file larger than any
// sidecar is not read at all and sets `oversized` (when given; see xmp_size.h).
std::optional<XmpSidecar> read_xmp_file(const std::string& photo_path, bool* oversized = nullptr);
std::optional<XmpSidecar> read_xmp_file(const std::string& photo_path, const std::string& sidecar,
                                        bool* oversized = nullptr);

// What a read sidecar adds to a photo whose JSON record is `json_record` (null:
// none); `newer`: the sidecar changed elsewhere since this program wrote it.
PhotoSidecarRead merge_photo_sidecar(const XmpSidecar& sidecar, const ImageMeta* json_record, bool newer = false);

}  // namespace vt
