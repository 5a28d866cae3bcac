#pragma once
// Records the tests give photos.
#include <cstdint>
#include <string>

#include "catalog/meta.h"

namespace vt::test {

// A record with `stars` and nothing else.
inline ImageMeta rated(uint8_t stars) {
  ImageMeta m;
  m.stars = stars;
  return m;
}

// A sidecar as this program writes it, reduced to its about and rating.
inline std::string rated_packet(const std::string& about, int rating) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"vantelle\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"" +
         about +
         "\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmp:Rating=\"" +
         std::to_string(rating) +
         "\">\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

// The same as another program (exiftool) leaves it: without this program's mark.
inline std::string foreign_packet(const std::string& about, int rating) {
  std::string text = rated_packet(about, rating);
  const std::string mark = " x:xmptk=\"vantelle\"";
  text.erase(text.find(mark), mark.size());
  return text;
}

}  // namespace vt::test
