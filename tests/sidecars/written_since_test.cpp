// Whether an XMP sidecar changed since this program last knew it, and whether
// it holds what this program last wrote, told by content hash.
#include <gtest/gtest.h>

#include "sidecars/written_since.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_writer.h"

namespace vt {
namespace {

// An empty record of what this program last knew makes any current state count as unchanged,
// whether a file is there or not. Once something is known, presence counts as content: a file
// appearing where there was none, or vanishing, is a change just as different bytes are.
TEST(WrittenSince, AnXmpSidecarChangedElsewhereByItsContent) {
  struct Case {
    const char* what;
    bool known;
    std::optional<std::string> then, now;
    bool changed;
  };
  const Case cases[] = {
      {"nothing known, a file", false, std::nullopt, "a1", false},
      {"nothing known, no file", false, std::nullopt, std::nullopt, false},
      {"the same content", true, "a1", "a1", false},
      {"another content", true, "a1", "b2", true},
      {"no file then a file", true, std::nullopt, "a1", true},
      {"a file then none", true, "a1", std::nullopt, true},
      {"no file then none", true, std::nullopt, std::nullopt, false},
  };
  // The table's description is streamed into each failure so a failing row can be told apart from
  // the others.
  for (const Case& c : cases) EXPECT_EQ(xmp_changed_elsewhere(c.known, c.then, c.now), c.changed) << c.what;
}

// Without a recorded write, ownership falls back to the last seen state. A packet counts as ours
// only when nothing was seen and its bytes have this program's form, or when it was seen with the
// very same hash. A recorded write must match the current hash exactly.
TEST(WrittenSince, AnXmpSidecarLastWrittenHere) {
  ImageMeta rated;
  rated.stars = 3;
  const std::string own = xmp_packet_text("a.jpg", rated, {}, std::nullopt);
  const std::string foreign =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>";
  const std::string own_hash = xmp_content_hash(own), foreign_hash = xmp_content_hash(foreign);
  // One trailing space makes a hash that differs from that of the current own bytes, standing for
  // a state that no longer holds.
  const std::string older = xmp_content_hash(own + " ");
  struct Case {
    const char* what;
    std::optional<std::string> written;
    bool seen;
    std::optional<std::string> seen_hash;
    // A reference, so each row points at `own` or `foreign`, which outlive the array.
    const std::string& bytes;
    bool ours;
  };
  const Case cases[] = {
      {"what was written here", own_hash, false, std::nullopt, own, true},
      {"another packet of ours than the one written", older, true, own_hash, own, false},
      {"nothing known, our packet", std::nullopt, false, std::nullopt, own, true},
      {"nothing known, another program's", std::nullopt, false, std::nullopt, foreign, false},
      {"our packet as seen", std::nullopt, true, own_hash, own, true},
      {"our packet, changed since seen", std::nullopt, true, older, own, false},
      {"our packet where there was no file", std::nullopt, true, std::nullopt, own, false},
      {"another program's as seen", std::nullopt, true, foreign_hash, foreign, false},
  };
  // The current hash is always computed from the same bytes passed beside it, so the two arguments
  // never disagree.
  for (const Case& c : cases)
    EXPECT_EQ(xmp_last_ours(c.written, c.seen, c.seen_hash, xmp_content_hash(c.bytes), c.bytes), c.ours) << c.what;
}

}  // namespace
}  // namespace vt
