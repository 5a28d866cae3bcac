#pragma once
// What exiftool reads from an XMP file, to compare files as another program
// sees them.
#include <pugixml.hpp>

#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/file_bytes.h"

namespace vt::test {

inline bool exiftool_runs() {
  static const bool runs = run({"exiftool", "-ver"});
  return runs;
}

// exiftool's tags of an XMP file (`exiftool -X -XMP:All`), each with its value
// as exiftool prints it; absent when exiftool cannot be run. `scratch` is a
// file the output goes through.
inline std::optional<std::map<std::string, std::string>> exiftool_tags(const std::string& xmp,
                                                                       const std::string& scratch) {
  if (!run({"exiftool", "-X", "-XMP:All", xmp}, scratch)) return std::nullopt;
  const auto text = get(scratch);
  pugi::xml_document doc;
  if (!text || !doc.load_string(text->c_str())) return std::nullopt;
  std::map<std::string, std::string> tags;
  for (pugi::xml_node d : doc.child("rdf:RDF").children("rdf:Description"))
    for (pugi::xml_node tag : d.children()) {
      std::ostringstream value;
      for (pugi::xml_node c : tag.children()) c.print(value, "", pugi::format_raw);
      tags[tag.name()] = value.str();
    }
  return tags;
}

}  // namespace vt::test
