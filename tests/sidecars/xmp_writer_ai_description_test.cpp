// The AI's description put into a photo's existing sidecar, whichever program
// wrote it: the file stays namespace-well-formed XML that other readers take
// the caption from, with everything else of it kept.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "support/xmp_writes.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"
#include "support/exiftool_tags.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/xmp_reads.h"

namespace vt {
namespace {

using test::TempDir;

// The caption holds "&", "<" and ">", so a write that did not escape them would leave the sidecar
// unreadable to xmllint, exiftool and exiv2 below.
constexpr const char* kCaption = "Un phare & la mer <ouest>";
// The XPath count matches descriptions by namespace URI, not by prefix: one under "d" bound to
// Dublin Core counts, and one under "dc" bound elsewhere does not.
constexpr const char* kDcUri = "http://purl.org/dc/elements/1.1/";

// A tool counts as present when "--version" runs; each tool's checks below run only when it does.
bool can_run(const char* program) { return test::run({program, "--version"}); }

// What a program prints on its standard output; absent when it cannot be run or fails.
std::optional<std::string> output_of(std::vector<std::string> args, const TempDir& dir) {
  // Every call writes the same file in the test's folder, so each call replaces the previous
  // output.
  const std::string out = dir.file("tool.out");
  if (!test::run(std::move(args), out)) return std::nullopt;
  return test::get(out);
}

// xmllint's complaints about a file (a prefix bound nowhere in scope
// included); empty when it finds none.
std::string xmllint_errors(const std::string& file, const TempDir& dir) {
  const std::string err = dir.file("xmllint.err");
  // Standard output is thrown away and only the complaints on standard error are kept.
  const bool ok = test::run({"xmllint", "--noout", file}, "/dev/null", err);
  const std::string said = test::get(err).value_or("");
  // A failed run that printed nothing still returns a non-empty text, so the caller's comparison
  // with "" fails instead of passing.
  return ok || !said.empty() ? said : "xmllint failed";
}

// exiv2's lines for the language alternatives of one property
// ("Xmp.dc.description  LangAlt  1  lang=... value"). exiv2 names a property
// by the prefix in the file, so one of another namespace under "dc" shows
// under the same name, but not as a language alternative.
std::vector<std::string> exiv2_alternatives(const std::string& file, const std::string& key, const TempDir& dir) {
  // When exiv2 cannot run, the stream is empty and no line is returned.
  std::istringstream all(output_of({"exiv2", "-px", file}, dir).value_or(""));
  std::vector<std::string> out;
  for (std::string line; std::getline(all, line);)
    if (line.starts_with(key + " ") && line.find(" LangAlt ") != std::string::npos) out.push_back(line);
  return out;
}

// One sidecar as some program left it, with what the checks expect to survive the caption's write.
struct Shape {
  const char* what;
  std::string text;  // the sidecar as its program left it
  std::map<std::string, std::string> kept;  // exiftool's tags of it that stay, with their values
  bool exiv2_reads = true;  // false: exiv2's toolkit reads no file of this shape (rdf:nodeID)
  bool own = false;         // one of this program's packets: no backup
};

// The packet frame without xpacket instructions; cases put their descriptions between this and
// kRdfClose.
const std::string kRdfOpen =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other 1.0'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
const std::string kRdfClose = "</rdf:RDF></x:xmpmeta>";

// exiftool's form: one description per namespace, Dublin Core's after
// another one.
const char* const kExiftoolForm =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:aux='http://ns.adobe.com/exif/1.0/aux/'>\n"
    "  <aux:Lens>50mm</aux:Lens>\n </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "  <dc:title>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Phare</rdf:li>\n   </rdf:Alt>\n  </dc:title>\n"
    " </rdf:Description>\n\n"
    " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:Label>Red</xmp:Label>\n  <xmp:Rating>4</xmp:Rating>\n </rdf:Description>\n"
    "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";

// Keys are exiftool's group-qualified tag names; each must still carry the same value after the
// caption is added.
const std::map<std::string, std::string> kExiftoolFormKept = {
    {"XMP-aux:Lens", "50mm"}, {"XMP-dc:Title", "Phare"}, {"XMP-xmp:Rating", "4"}, {"XMP-xmp:Label", "Red"}};

// The same made by exiftool itself; absent when it cannot be run.
std::optional<std::string> exiftool_form() {
  // The folder is removed on return, after the made file has been read into memory.
  TempDir dir;
  const std::string made = dir.file("made.xmp");
  // With "-o" and no source file, exiftool makes a new sidecar holding only the given tags.
  if (!test::run({"exiftool", "-q", "-o", made, "-XMP-aux:Lens=50mm", "-XMP-dc:Title=Phare", "-XMP-xmp:Rating=4",
                  "-XMP-xmp:Label=Red"}))
    return std::nullopt;
  return test::get(made);
}

std::vector<Shape> shapes(const std::string& photo) {
  std::vector<Shape> out;
  out.push_back({"exiftool's form", kExiftoolForm, kExiftoolFormKept});
  // Added only when exiftool runs, so the list's length depends on the machine.
  if (auto made = exiftool_form()) out.push_back({"written by exiftool", *made, kExiftoolFormKept});
  std::string older = kExiftoolForm;
  // The older caption is placed before dc:title in the Dublin Core description, so the write must
  // replace it rather than add a second caption.
  older.insert(older.find("  <dc:title>"),
               "  <dc:description>\n   <rdf:Alt>\n    <rdf:li xml:lang='x-default'>Ancienne</rdf:li>\n"
               "   </rdf:Alt>\n  </dc:description>\n");
  out.push_back({"exiftool's form with an older caption", older, kExiftoolFormKept});
  // Properties as attributes of a self-closing description: the caption needs a child element
  // inside it.
  out.push_back({"a self-closing description",
                 kRdfOpen + "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                            "xmp:Rating='3' xmp:Label='Blue'/>" + kRdfClose,
                 {{"XMP-xmp:Rating", "3"}, {"XMP-xmp:Label", "Blue"}}});
  // The node named by rdf:nodeID closes before the rdf:about description, so the write must not
  // put the caption into it.
  out.push_back({"a node named by rdf:nodeID closing first",
                 kRdfOpen + "<rdf:Description rdf:nodeID='kw'><rdf:li>mer</rdf:li></rdf:Description>"
                            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2'><dc:subject rdf:nodeID='kw'/>"
                            "</rdf:Description>" + kRdfClose,
                 {{"XMP-xmp:Rating", "2"}, {"XMP-dc:Subject", "mer"}},
                 false});
  // Two captions in one description; the XPath count below must find one only after the write.
  out.push_back({"two captions",
                 kRdfOpen + "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='1'>"
                            "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Une</rdf:li></rdf:Alt>"
                            "</dc:description><dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Deux</rdf:li>"
                            "</rdf:Alt></dc:description></rdf:Description>" + kRdfClose,
                 {{"XMP-xmp:Rating", "1"}}});
  // Dublin Core bound to the prefix "d": the title must be found and kept by namespace.
  out.push_back({"the Dublin Core under another prefix",
                 kRdfOpen + "<rdf:Description rdf:about='' xmlns:d='http://purl.org/dc/elements/1.1/' "
                            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='5'><d:title><rdf:Alt>"
                            "<rdf:li xml:lang='x-default'>Phare</rdf:li></rdf:Alt></d:title></rdf:Description>" +
                     kRdfClose,
                 {{"XMP-xmp:Rating", "5"}, {"XMP-dc:Title", "Phare"}}});
  // "dc:description" here belongs to another namespace, so "Autre" is no caption and must not be
  // replaced or counted as one.
  out.push_back({"the prefix dc bound to another namespace",
                 kRdfOpen + "<rdf:Description rdf:about='' xmlns:dc='http://example.com/dc/' "
                            "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2' dc:description='Autre'/>" +
                     kRdfClose,
                 {{"XMP-xmp:Rating", "2"}}});
  // A record whose packet this program writes; its color 3 reads back through exiftool as the
  // label "Green".
  ImageMeta m;
  m.stars = 3;
  m.color = 3;
  m.iptc = IptcData{};
  m.iptc->caption = "Ancienne";
  m.iptc->keywords = {"mer"};
  // own is true: this packet is patched without a backup.
  out.push_back({"this program's packet",
                 xmp_packet_text(photo, m, {}, std::nullopt),
                 {{"XMP-xmp:Rating", "3"}, {"XMP-xmp:Label", "Green"}, {"XMP-dc:Subject", "mer"}},
                 true,
                 true});
  return out;
}

TEST(AiDescription, EveryProgramsSidecarStaysWellFormedAndReadable) {
  const bool xmllint = can_run("xmllint"), exiftool = test::exiftool_runs(), exiv2 = can_run("exiv2");
  // The own packet's text is built for a path outside the folder; the write finds the sidecar by
  // the photo's name in the folder.
  for (const Shape& s : shapes("/p/IMG_1.jpg")) {
    SCOPED_TRACE(s.what);
    TempDir dir;
    const std::string photo = dir.file("IMG_1.jpg"), sidecar = dir.file("IMG_1.xmp");
    // The photo itself is never created; only the sidecar beside its name exists.
    test::put(sidecar, s.text);
    EXPECT_FALSE(write_ai_description(photo, kCaption));
    const std::string after = test::get(sidecar).value_or("");
    // Failures below print the written text.
    SCOPED_TRACE(after);

    const XmpSidecar read = parse_xmp_sidecar(after);
    // A sidecar read back without IPTC data compares as an empty caption and fails.
    EXPECT_EQ(read.iptc ? read.iptc->caption : "", kCaption);
    // Another program's sidecar is kept byte for byte in ".bak" before the write; this program's
    // packet gets none.
    EXPECT_EQ(test::get(sidecar + ".bak"), s.own ? std::nullopt : std::optional<std::string>(s.text));
    EXPECT_FALSE(test::exists(sidecar + ".vantelle-tmp"));
    if (xmllint) {
      // An empty result means xmllint ran and found nothing, an unbound prefix included.
      EXPECT_EQ(xmllint_errors(sidecar, dir), "");
      // One caption is left, the older ones replaced whole.
      EXPECT_EQ(output_of({"xmllint", "--xpath",
                           std::string("count(//*[local-name()='description' and namespace-uri()='") + kDcUri +
                               "'])",
                           sidecar},
                          dir),
                "1\n");
    }
    if (exiftool) {
      // "-s3" prints the value alone, and the "-fr" suffix asks for the French alternative, so the
      // caption must be written with that language.
      EXPECT_EQ(output_of({"exiftool", "-s3", "-XMP-dc:Description-fr", sidecar}, dir), std::string(kCaption) + "\n");
      const auto tags =
          test::exiftool_tags(sidecar, dir.file("exiftool.out")).value_or(std::map<std::string, std::string>{});
      // Every kept tag must still be read with its value; a tag the write dropped is named in the
      // failure.
      for (const auto& [tag, value] : s.kept) {
        const auto it = tags.find(tag);
        EXPECT_TRUE(it != tags.end() && it->second == value) << tag << " " << value;
      }
    }
    if (exiv2 && s.exiv2_reads) {
      const std::vector<std::string> lines = exiv2_alternatives(sidecar, "Xmp.dc.description", dir);
      // Equal only when exactly one line is found: an empty list compares with {""} and fails.
      EXPECT_EQ(lines, std::vector<std::string>{lines.empty() ? "" : lines[0]});  // one alone
      EXPECT_TRUE(!lines.empty() && lines[0].ends_with(std::string("lang=\"fr\" ") + kCaption));
    }
  }
  // The skip comes after the checks, so every check that could run has already counted.
  if (!xmllint || !exiftool || !exiv2)
    GTEST_SKIP() << "xmllint, exiftool or exiv2 cannot be run: checked by this program's reader only";
}

// Written into one of this program's packets, the caption keeps it this
// program's packet: the next save writes the record's packet whole, and the
// description, which the record holds apart, is not taken for a caption.
TEST(AiDescription, OwnPacketIsWrittenWholeAtTheNextSave) {
  TempDir dir;
  const std::string photo = dir.file("a.jpg");
  test::put(photo, "");
  ImageMeta m;
  m.stars = 2;
  ASSERT_FALSE(test::write_photo_sidecar(photo, m, AdjustParams{}, std::nullopt));
  ASSERT_FALSE(write_ai_description(photo, kCaption));
  // After the caption's write, the file is still recognised as this program's packet.
  ASSERT_TRUE(is_own_packet(*test::get(dir.file("a.xmp"))));
  m.stars = 4;
  ASSERT_FALSE(test::write_photo_sidecar(photo, m, AdjustParams{}, std::nullopt));
  // Equal to a fresh packet for the record: the save writes the whole file again instead of
  // patching it, and the record's caption stays empty.
  EXPECT_EQ(test::get(dir.file("a.xmp")), xmp_packet_text(photo, m, AdjustParams{}, std::nullopt));
}

TEST(AiDescription, ASidecarWithNoPlaceForItIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::string text;
    // The description written; only the last case overrides it.
    std::string description = "Une description";
  };
  // Each text offers no well-formed description with rdf:about to hold a caption, or the caption
  // itself is not UTF-8.
  const Case cases[] = {
      {"not XML", "<rdf:Description xmp:Rating='2'>\n</rdf:Description> x:xmptk=\"vantelle\" <"},
      {"no packet frame", "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:Description rdf:about=''/></x:xmpmeta>"},
      {"no description", kRdfOpen + kRdfClose},
      {"only a node named by rdf:nodeID", kRdfOpen + "<rdf:Description rdf:nodeID='k'><rdf:li>a</rdf:li>"
                                                   "</rdf:Description>" + kRdfClose},
      {"not UTF-8", kRdfOpen + "<rdf:Description rdf:about='\xFF'/>" + kRdfClose},
      {"a description that is not UTF-8", kRdfOpen + "<rdf:Description rdf:about=''/>" + kRdfClose, "Caf\xE9"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::put(dir.file("a.xmp"), c.text);
    EXPECT_FALSE(write_ai_description(dir.file("a.jpg"), c.description)) << c.what;
    // Left byte for byte, with no backup made for it.
    EXPECT_EQ(test::get(dir.file("a.xmp")), c.text) << c.what;
    EXPECT_FALSE(test::exists(dir.file("a.xmp.bak"))) << c.what;
  }
  TempDir dir;
  // With no sidecar at all the write fails, and nothing is created.
  EXPECT_FALSE(write_ai_description(dir.file("none.jpg"), "Une description"));
  EXPECT_FALSE(test::exists(dir.file("none.xmp")));  // no sidecar is made for it
}

TEST(AiDescription, ReadsBackAsTheCaption) {
  TempDir dir;
  const std::string photo = dir.file("a.jpg");
  ImageMeta m;
  m.stars = 1;
  ASSERT_FALSE(test::write_photo_sidecar(photo, m, AdjustParams{}, std::nullopt));
  ASSERT_FALSE(write_ai_description(photo, "Vue de Paris & la Seine"));
  // The record's caption comes back from the same reader that a save's next load would use.
  const PhotoSidecarRead read = test::read_photo_sidecar(photo, nullptr);
  ASSERT_TRUE(read.meta && read.meta->iptc);
  EXPECT_EQ(read.meta->iptc->caption, "Vue de Paris & la Seine");
}

TEST(AiDescription, ForeignSidecarIsBackedUpFirst) {
  TempDir dir;
  // A description with an attribute of its own, and no mark of this program, so it counts as
  // foreign.
  const std::string foreign = kRdfOpen + "<rdf:Description rdf:about='' a='1'></rdf:Description>" + kRdfClose;
  test::put(dir.file("a.xmp"), foreign);
  ASSERT_FALSE(write_ai_description(dir.file("a.jpg"), "x"));
  EXPECT_EQ(test::get(dir.file("a.xmp.bak")), foreign);
  // The sidecar itself is rewritten once its text is safe in ".bak".
  EXPECT_NE(test::get(dir.file("a.xmp")), foreign);
}

}  // namespace
}  // namespace vt
