#pragma once
// XMP sidecars read as XML documents: the properties of their top-level
// rdf:Description elements, with namespaces resolved, whichever form other
// programs write them in; and the rewrite that replaces only this program's
// properties in another program's sidecar.
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The properties this program writes, by their usual prefixed names; a
// property counts as one of them by its namespace URI and local name,
// whatever prefix a file binds to that namespace.
inline constexpr std::string_view kOwnXmpProperties[] = {
    "xmp:Rating",          "xmp:Label",          "photomechanic:Tagged", "photoshop:Headline",
    "photoshop:City",      "photoshop:Country",  "crs:HasCrop",          "crs:CropLeft",
    "crs:CropTop",         "crs:CropRight",      "crs:CropBottom",       "crs:CropAngle",
    "crs:ProcessVersion",  "crs:Exposure2012",   "crs:Highlights2012",   "crs:Shadows2012",
    "crs:Whites2012",      "crs:Blacks2012",     "crs:Contrast2012",     "crs:WhiteBalance",
    "crs:Temperature",     "crs:Tint",           "crs:Vibrance",         "crs:Saturation",
    "crs:Texture",         "crs:Texture2012",    "crs:Clarity2012",      "crs:Dehaze",
    "crs:HasSettings",     "dc:creator",         "dc:rights",            "dc:description",
    "dc:subject",          "tiff:ImageWidth",    "tiff:ImageLength",     "tiff:Orientation",
};

inline constexpr size_t kOwnXmpCount = std::size(kOwnXmpProperties);
// A set of this program's properties, by their index in kOwnXmpProperties.
using OwnXmpSet = std::bitset<kOwnXmpCount>;
// The index of one of this program's property names; absent for any other.
std::optional<size_t> own_xmp_index(std::string_view name);

// One parsed sidecar. Values are decoded (entity and character references)
// and trimmed of white space; the first occurrence of a property counts. A
// property that refers to a node by rdf:nodeID holds that node's items, read
// once however many properties refer to it; a reference to the description
// itself or to an element holding it (rdf:RDF, x:xmpmeta) is no value, like
// one to no node.
class XmpDocument {
 public:
  // Absent when the text is not well-formed XML (an undeclared entity
  // reference included). A byte-order mark is allowed.
  static std::optional<XmpDocument> parse(std::string_view text);

  // A simple property: an attribute, or an element holding only text. Absent
  // when missing, empty or structured.
  std::optional<std::string> text(std::string_view name) const;
  // The items of a list property (rdf:Bag, rdf:Seq or rdf:Alt), empty ones
  // skipped; a simple value counts as one item.
  std::vector<std::string> items(std::string_view name) const;
  // A language alternative's default: the "x-default" item, else the first.
  std::optional<std::string> default_item(std::string_view name) const;

  // What this program reads from a property, for comparing two documents:
  // the text of a simple one, all items of dc:subject, the first of dc:creator,
  // the default of dc:rights and dc:description. Absent when missing.
  std::optional<std::vector<std::string>> read_value(std::string_view name) const;

  // Whether the document holds anything besides this program's properties in
  // the packet structure (other properties, namespaces' values, other nodes).
  bool holds_foreign() const { return foreign_; }
  // Whether its x:xmpmeta element names this program as the toolkit.
  bool marked_own() const { return marked_; }

 private:
  struct Items {
    std::vector<std::string> items;
    std::optional<size_t> default_index;
  };
  struct Value {
    std::string text;                   // simple form
    std::shared_ptr<const Items> list;  // list form, shared by the properties referring to one node
    bool present = false, simple = false;
  };
  std::vector<Value> values_;  // indexed like kOwnXmpProperties
  bool foreign_ = false, marked_ = false;
  const Value* find(std::string_view name) const;
};

// `existing` (a sidecar as XML with an rdf:RDF element) with the properties
// of `changes` replaced by those of `packet` (a packet of this program's
// writer): each of them the file holds goes, with the copies of it that peers
// read before it (digiKam's label and keywords, Lightroom's, MediaPro's and
// Microsoft's keywords, Microsoft's rating), and the packet's is added. A
// node a removed property refers to by rdf:nodeID goes with it only when it
// is a node of its own under rdf:RDF that nothing else names. Every other
// property, namespace and node stays as it stands, the toolkit mark
// included: the file stays the other program's. A crs:ProcessVersion and
// the tiff: frame properties the file holds stay even in `changes` (they
// describe the settings and the frame the other program worked with);
// `changes` only adds them where missing. The packet's properties go into
// the file's first description of the photo, with their namespaces declared
// there when not in scope; a file without one gets one, unless
// `into_existing`. Absent when `existing` cannot be rewritten so (not XML, no
// rdf:RDF, or no description with `into_existing`).
std::optional<std::string> merge_xmp_packet(std::string_view existing, std::string_view packet,
                                            const OwnXmpSet& changes, bool into_existing = false);

}  // namespace vt
