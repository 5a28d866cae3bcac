// Properties that refer to a node by rdf:nodeID, in every shape a hostile or
// careless writer makes: read without taking the photo's own elements for a
// value, rewritten without removing anything still in use, and read once
// however many properties refer to one node.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "sidecars/xmp_document.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/allocation_count.h"

namespace vt {
namespace {

constexpr const char* kNamespaces =
    " xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
    " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'"
    " xmlns:other='http://example.com/other/'";

// A sidecar whose x:xmpmeta and rdf:RDF carry the given attributes and hold `rdf`.
std::string sidecar(const std::string& meta_attrs, const std::string& rdf_attrs, const std::string& rdf) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other 1.0'" + std::string(kNamespaces) + meta_attrs +
         ">\n<rdf:RDF" + rdf_attrs + ">\n" + rdf + "</rdf:RDF>\n</x:xmpmeta>\n";
}

// The photo's description: a title, another program's property and `body`.
std::string description(const std::string& attrs, const std::string& body) {
  return " <rdf:Description rdf:about='a.jpg' photoshop:Headline='Titre'" + attrs +
         ">\n  <other:Note>garde</other:Note>\n" + body + " </rdf:Description>\n";
}

std::string nested_reference(int depth, const std::string& id) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<other:e>";
    close += "</other:e>";
  }
  return "  <other:Deep>" + open + "<other:Ref rdf:nodeID='" + id + "'/>" + close + "</other:Deep>\n";
}

struct ReferenceCase {
  const char* what;
  std::string text;
  std::vector<std::string> keywords;  // as read
  std::vector<std::string> kept;      // in the file after a save of a rating and keywords
  std::vector<std::string> gone;
};

std::vector<ReferenceCase> reference_cases() {
  const std::string bag = "<rdf:Bag rdf:nodeID='k'><rdf:li>un</rdf:li></rdf:Bag>\n";
  return {
      {"the description itself", sidecar("", "", description(" rdf:nodeID='me'", "  <xmp:Rating rdf:nodeID='me'/>\n")),
       {},
       {"rdf:nodeID=\"me\""},
       {}},
      {"the description itself, for its keywords",
       sidecar("", "",
               description(" rdf:nodeID='me'",
                           "  <rdf:li>pi\xC3\xA8ge</rdf:li>\n  <dc:subject rdf:nodeID='me'/>\n")),
       {},
       {"rdf:nodeID=\"me\"", "<rdf:li>pi\xC3\xA8ge</rdf:li>"},
       {}},
      {"rdf:RDF", sidecar("", " rdf:nodeID='r'", "<rdf:li>pi\xC3\xA8ge</rdf:li>\n" +
                                                     description("", "  <dc:subject rdf:nodeID='r'/>\n")),
       {},
       {"rdf:nodeID=\"r\"", "<rdf:li>pi\xC3\xA8ge</rdf:li>"},
       {}},
      {"x:xmpmeta",
       sidecar(" rdf:nodeID='m'", "", description("", "  <xmp:Rating rdf:nodeID='m'/>\n")) ,
       {},
       {"rdf:nodeID=\"m\"", "<rdf:RDF"},
       {}},
      {"a list holding the description",
       sidecar("", "",
               "<rdf:Bag rdf:nodeID='k'><rdf:li>un</rdf:li>\n" +
                   description("", "  <dc:subject rdf:nodeID='k'/>\n") + "</rdf:Bag>\n"),
       {},
       {"rdf:nodeID=\"k\"", "<rdf:li>un</rdf:li>"},
       {}},
      {"another description of the photo",
       sidecar("", "",
               description("", "  <xmp:Rating rdf:nodeID='d2'/>\n") +
                   "<rdf:Description rdf:about='a.jpg' rdf:nodeID='d2'><other:Second>aussi</other:Second>"
                   "</rdf:Description>\n"),
       {},
       {"rdf:nodeID=\"d2\"", "<other:Second>aussi</other:Second>"},
       {}},
      {"a cycle of nodes",
       sidecar("", "",
               description("", "  <dc:subject rdf:nodeID='a'/>\n") +
                   "<rdf:Description rdf:nodeID='a'><rdf:li rdf:nodeID='b'/></rdf:Description>\n"
                   "<rdf:Description rdf:nodeID='b'><rdf:li rdf:nodeID='a'/></rdf:Description>\n"),
       {},
       {"<rdf:Description rdf:nodeID=\"a\">", "<rdf:Description rdf:nodeID=\"b\">"},
       {}},
      {"a node that is nowhere", sidecar("", "", description("", "  <dc:subject rdf:nodeID='nulle'/>\n")),
       {},
       {},
       {"nulle"}},
      {"two nodes of one name",
       sidecar("", "",
               description("", "  <dc:subject rdf:nodeID='k'/>\n") + bag +
                   "<rdf:Bag rdf:nodeID='k'><rdf:li>deux</rdf:li></rdf:Bag>\n"),
       {"un"},
       {"<rdf:li>un</rdf:li>", "<rdf:li>deux</rdf:li>"},
       {}},
      {"a node another program's property refers to too",
       sidecar("", "", description("", "  <dc:subject rdf:nodeID='k'/>\n  <other:Ref rdf:nodeID='k'/>\n") + bag),
       {"un"},
       {"<rdf:li>un</rdf:li>", "<other:Ref rdf:nodeID=\"k\"/>"},
       {}},
      {"a node referred to from deep inside another program's property",
       sidecar("", "", description("", "  <dc:subject rdf:nodeID='k'/>\n" + nested_reference(40, "k")) + bag),
       {"un"},
       {"<rdf:li>un</rdf:li>", "<other:Ref rdf:nodeID=\"k\"/>"},
       {}},
      {"a node of its own only the keywords refer to",
       sidecar("", "", description("", "  <dc:subject rdf:nodeID='k'/>\n") + bag),
       {"un"},
       {},
       {"nodeID", "<rdf:li>un</rdf:li>"}},
  };
}

// A shape is read without taking the photo's own elements for a value, then
// saved with a rating and keywords: both written, the title and everything of
// the other program's kept, and a node removed only where nothing else uses it.
void expect_read_and_saved(const ReferenceCase& c) {
  SCOPED_TRACE(c.what);
  const XmpSidecar before = parse_xmp_sidecar(c.text);
  EXPECT_EQ(before.rating, 0);
  ASSERT_TRUE(before.iptc);
  EXPECT_EQ(before.iptc->headline, "Titre");
  EXPECT_EQ(before.iptc->keywords, c.keywords);

  ImageMeta m;
  m.stars = 5;
  m.iptc = IptcData{};
  m.iptc->keywords = {"neuf"};
  OwnXmpSet changes;
  changes.set(*own_xmp_index("xmp:Rating"));
  changes.set(*own_xmp_index("dc:subject"));
  const std::optional<std::string> merged =
      merge_xmp_packet(c.text, xmp_packet_text("/p/a.jpg", m, {}, std::nullopt), changes);
  ASSERT_TRUE(merged);
  ASSERT_TRUE(XmpDocument::parse(*merged)) << *merged;
  const XmpSidecar after = parse_xmp_sidecar(*merged);
  EXPECT_EQ(after.rating, 5) << *merged;
  ASSERT_TRUE(after.iptc) << *merged;
  EXPECT_EQ(after.iptc->headline, "Titre") << *merged;
  EXPECT_EQ(after.iptc->keywords, std::vector<std::string>{"neuf"}) << *merged;
  EXPECT_NE(merged->find("<other:Note>garde</other:Note>"), std::string::npos) << *merged;
  for (const std::string& k : c.kept) EXPECT_NE(merged->find(k), std::string::npos) << k << "\n" << *merged;
  for (const std::string& g : c.gone) EXPECT_EQ(merged->find(g), std::string::npos) << g << "\n" << *merged;
}

TEST(XmpReferences, ReadAndSavedWithoutTakingWhatIsStillUsed) {
  for (const ReferenceCase& c : reference_cases()) expect_read_and_saved(c);
}

// pugixml's allocations counted with the others while one lives.
class PugixmlCounted {
 public:
  PugixmlCounted()
      : allocate_(pugi::get_memory_allocation_function()), deallocate_(pugi::get_memory_deallocation_function()) {
    pugi::set_memory_management_functions([](size_t size) { return ::operator new(size, std::nothrow); },
                                          [](void* p) { ::operator delete(p); });
  }
  ~PugixmlCounted() { pugi::set_memory_management_functions(allocate_, deallocate_); }
  PugixmlCounted(const PugixmlCounted&) = delete;
  PugixmlCounted& operator=(const PugixmlCounted&) = delete;

 private:
  pugi::allocation_function allocate_;
  pugi::deallocation_function deallocate_;
};

// The most heap a read of a sidecar holds at once: the document, every
// property as a save compares it, and the values as the program takes them.
size_t peak_heap_of_reading(const std::string& text) {
  const PugixmlCounted pugixml;
  test::AllocationCount count;
  const std::optional<XmpDocument> doc = XmpDocument::parse(text);
  EXPECT_TRUE(doc);
  std::vector<std::optional<std::vector<std::string>>> values;
  if (doc) {
    for (const std::string_view name : kOwnXmpProperties) values.push_back(doc->read_value(name));
    const XmpSidecar read = xmp_sidecar_of(*doc);
    EXPECT_EQ(read.iptc ? read.iptc->keywords.size() : 0, 20000u);
  }
  return count.peak_bytes();
}

std::string items(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "<rdf:li>mot-cl\xC3\xA9 num\xC3\xA9ro " + std::to_string(100000 + i) + "</rdf:li>";
  return out;
}

// One node of many items referred to by every property of this program's
// costs what the same items in one property cost, not once per reference.
TEST(XmpReferences, ANodeReferredToByEveryPropertyIsReadOnce) {
  constexpr int kItems = 20000;
  const std::string plain =
      sidecar("", "", description("", "  <dc:subject><rdf:Bag>" + items(kItems) + "</rdf:Bag></dc:subject>\n"));
  std::string references;
  for (const std::string_view name : kOwnXmpProperties)
    if (name != "photoshop:Headline") references += "  <" + std::string(name) + " rdf:nodeID='k'/>\n";
  const std::string fan_out =
      sidecar(" xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'"
              " xmlns:photomechanic='http://ns.camerabits.com/photomechanic/1.0/'",
              "",
              description("", references) + "<rdf:Description rdf:nodeID='k'>" + items(kItems) +
                  "</rdf:Description>\n");
  const size_t plain_peak = peak_heap_of_reading(plain), fan_out_peak = peak_heap_of_reading(fan_out);
  EXPECT_GT(plain_peak, size_t{kItems} * 24);  // the measure sees the items
  EXPECT_LE(fan_out_peak, 2 * plain_peak) << "plain " << plain_peak << ", fan-out " << fan_out_peak;
}

}  // namespace
}  // namespace vt
