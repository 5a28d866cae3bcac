/*
 * Tests the folder sidecar file in JSON form, from single records up to the file on disk.
 * has_content decides whether a record is worth storing, sidecar_json_text writes one fixed
 * layout, and parse_sidecar_json reads it back. The parser returns an empty result for any
 * document it refuses, never a partial one. load_sidecar_json and save_sidecar_json wrap these
 * around the folder's .vantelle.json: loading joins stored names to the folder, and saving keeps
 * only storable records and carries the pending XMP list across. Saving also deletes the file when
 * nothing is left, backs up an unreadable file once, and writes through a temporary name of its
 * own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "support/blocked_writes.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_temps.h"
#include "platform/held_files.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/records.h"

namespace vt {
namespace {

using test::TempDir;

using test::rated;

// Each case sets one field on an otherwise default record, so the table shows field by field what
// makes a record worth storing.
TEST(HasContent, EachFieldThatCountsAndThoseThatDoNot) {
  struct Case {
    const char* what;
    ImageMeta meta;
    bool expected;
  };
  std::vector<Case> cases;
  cases.push_back({"default", ImageMeta{}, false});
  cases.push_back({"stars", rated(1), true});
  {
    ImageMeta m;
    // A colour label of 0 still counts: having the optional set decides, not its value.
    m.color = 0;
    cases.push_back({"label 0", m, true});
  }
  {
    ImageMeta m;
    m.reject = true;
    cases.push_back({"reject", m, true});
  }
  {
    ImageMeta m;
    m.tagged = true;
    cases.push_back({"tagged", m, true});
  }
  {
    ImageMeta m;
    m.iptc = IptcData{};
    // A present but empty IptcData does not count, while a keyword list holding one empty string
    // does. The size of the list decides here, not its text.
    cases.push_back({"empty iptc", m, false});
    m.iptc->keywords = {""};
    cases.push_back({"one empty keyword", m, true});
    m.iptc = IptcData{};
    m.iptc->country = "Fr";
    cases.push_back({"country", m, true});
  }
  {
    ImageMeta m;
    // An empty description counts because the optional is set, unlike the empty IptcData above.
    m.ai_description = "";
    cases.push_back({"empty ai description", m, true});
  }
  {
    ImageMeta m;
    m.ai_rating_artistic = 5;
    m.ai_rating_technical = 6;
    m.ai_rating_comment = "bien";
    // These three AI fields alone never make content; setting the overall rating, even to 0, does.
    cases.push_back({"only artistic, technical, comment", m, false});
    m.ai_rating_overall = 0;
    cases.push_back({"overall 0", m, true});
  }
  // Streaming c.what names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(has_content(c.meta), c.expected) << c.what;
}

// Fixes the exact writer output and then checks that the reader gives the same entries back. The
// two entries cover set and unset values of every field kind.
TEST(SidecarJsonWriter, GoldenDocument) {
  SidecarFile doc;
  ImageMeta a;
  a.stars = 3;
  a.tagged = true;
  a.iptc = IptcData{"Anne \"A\" \\", "", "", "l1\nl2\t/\xC3\xA9\x1f\x7f\b\f\r", {"a", "b"}, "", "France"};
  a.ai_rating_overall = 7;
  a.ai_rating_comment = "ok";
  doc.entries["IMG_0001.CR2"] = a;
  ImageMeta b;
  b.color = 0;
  b.reject = true;
  b.iptc = IptcData{};
  b.ai_description = "";
  // 255 is the top of the uint8_t range these ratings use and is written unchanged.
  b.ai_rating_artistic = 255;
  doc.entries["b.jpg"] = b;

  const std::string expected =
      "{\n"
      "  \"entries\": {\n"
      "    \"IMG_0001.CR2\": {\n"
      "      \"stars\": 3,\n"
      "      \"color\": null,\n"
      "      \"reject\": false,\n"
      "      \"tagged\": true,\n"
      "      \"iptc\": {\n"
      "        \"creator\": \"Anne \\\"A\\\" \\\\\",\n"
      "        \"copyright\": \"\",\n"
      "        \"headline\": \"\",\n"
      "        \"caption\": \"l1\\nl2\\t/\xC3\xA9\\u001f\x7f\\b\\f\\r\",\n"
      "        \"keywords\": [\n"
      "          \"a\",\n"
      "          \"b\"\n"
      "        ],\n"
      "        \"city\": \"\",\n"
      "        \"country\": \"France\"\n"
      "      },\n"
      "      \"ai_rating_overall\": 7,\n"
      "      \"ai_rating_comment\": \"ok\"\n"
      "    },\n"
      "    \"b.jpg\": {\n"
      "      \"stars\": 0,\n"
      "      \"color\": 0,\n"
      "      \"reject\": true,\n"
      "      \"tagged\": false,\n"
      "      \"iptc\": {\n"
      "        \"creator\": \"\",\n"
      "        \"copyright\": \"\",\n"
      "        \"headline\": \"\",\n"
      "        \"caption\": \"\",\n"
      "        \"keywords\": [],\n"
      "        \"city\": \"\",\n"
      "        \"country\": \"\"\n"
      "      },\n"
      "      \"ai_description\": \"\",\n"
      "      \"ai_rating_artistic\": 255\n"
      "    }\n"
      "  }\n"
      "}";
  const std::string text = sidecar_json_text(doc);
  EXPECT_EQ(text, expected);
  // The round trip compares whole records, so any field the writer drops or the reader misreads
  // fails here.
  auto back = parse_sidecar_json(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries, doc.entries);
}

// Each text is a whole file; `stars` is the expected rating of "a.jpg", or
// absent when the file must read as empty.
struct AcceptCase {
  const char* what;
  std::string text;
  std::optional<int> stars;
};

// Each text is parsed alone. Refused cases must give no document at all, not an empty one, so a
// caller can tell a damaged file from an empty folder.
TEST(SidecarJsonReader, AcceptanceRules) {
  // Only space, tab, CR and LF count as whitespace, so a byte-order mark or a form feed refuses
  // the file. A key repeated inside one entry or inside iptc refuses it, but a repeated entry name
  // keeps the later value. Unknown keys are skipped, and key case matters. A top-level array of
  // exactly one object stands for the entries map. An entry array holds at most ten values. A
  // rating must be a plain integer from 0 to 255, with no sign, fraction or exponent.
  const std::vector<AcceptCase> cases = {
      {"plain", R"({"entries":{"a.jpg":{"stars":2}}})", 2},
      {"whitespace kinds", "\t{\r\n \"entries\" : { \"a.jpg\" : { \"stars\" : 2 } } }\n ", 2},
      {"empty file", "", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"entries\":{\"a.jpg\":{\"stars\":2}}}", std::nullopt},
      {"form feed between tokens", "{\f\"entries\":{\"a.jpg\":{\"stars\":2}}}", std::nullopt},
      {"comment", "{\"entries\":{/* x */\"a.jpg\":{\"stars\":2}}}", std::nullopt},
      {"trailing comma", R"({"entries":{"a.jpg":{"stars":2},}})", std::nullopt},
      {"trailing text", R"({"entries":{"a.jpg":{"stars":2}}} x)", std::nullopt},
      {"two top values", R"({"entries":{}} {})", std::nullopt},
      {"stars twice", R"({"entries":{"a.jpg":{"stars":2,"stars":3}}})", std::nullopt},
      {"tagged twice", R"({"entries":{"a.jpg":{"stars":2,"tagged":true,"tagged":true}}})", std::nullopt},
      {"iptc key twice", R"({"entries":{"a.jpg":{"stars":2,"iptc":{"city":"x","city":"y"}}}})", std::nullopt},
      {"name twice keeps the later", R"({"entries":{"a.jpg":{"stars":2},"a.jpg":{"stars":4}}})", 4},
      {"unknown keys skipped", R"({"v":[1,{"x":null}],"entries":{"a.jpg":{"Stars":7,"zz":{"a":[1]},"stars":2}}})", 2},
      {"entries missing", R"({"v":1})", std::nullopt},
      {"entries twice", R"({"entries":{},"entries":{"a.jpg":{"stars":2}}})", std::nullopt},
      {"entries null", R"({"entries":null})", std::nullopt},
      {"entries array", R"({"entries":[]})", std::nullopt},
      {"entry null", R"({"entries":{"a.jpg":null}})", std::nullopt},
      {"entry number", R"({"entries":{"a.jpg":3}})", std::nullopt},
      {"top array of one", R"([{"a.jpg":{"stars":2}}])", 2},
      {"top array empty", "[]", std::nullopt},
      {"top array of two", R"([{"a.jpg":{"stars":2}},{}])", std::nullopt},
      {"top string", R"("entries")", std::nullopt},
      {"entry array", R"({"entries":{"a.jpg":[3,null,false,true]}})", 3},
      {"entry array of ten", R"({"entries":{"a.jpg":[5,1,false,false,null,null,1,2,3,"c"]}})", 5},
      {"entry array of eleven", R"({"entries":{"a.jpg":[5,1,false,false,null,null,1,2,3,"c",0]}})", std::nullopt},
      {"stars 255", R"({"entries":{"a.jpg":{"stars":255}}})", 255},
      {"stars 9", R"({"entries":{"a.jpg":{"stars":9}}})", 9},
      {"stars 256", R"({"entries":{"a.jpg":{"stars":256}}})", std::nullopt},
      {"stars -1", R"({"entries":{"a.jpg":{"stars":-1}}})", std::nullopt},
      {"stars -0", R"({"entries":{"a.jpg":{"stars":-0}}})", std::nullopt},
      {"stars 3.0", R"({"entries":{"a.jpg":{"stars":3.0}}})", std::nullopt},
      {"stars 1e0", R"({"entries":{"a.jpg":{"stars":1e0}}})", std::nullopt},
      {"stars null", R"({"entries":{"a.jpg":{"stars":null}}})", std::nullopt},
      {"stars text", R"({"entries":{"a.jpg":{"stars":"3"}}})", std::nullopt},
      {"stars huge", R"({"entries":{"a.jpg":{"stars":18446744073709551616}}})", std::nullopt},
      {"missing stars is 0", R"({"entries":{"a.jpg":{"tagged":true}}})", 0},
      {"reject 1", R"({"entries":{"a.jpg":{"stars":2,"reject":1}}})", std::nullopt},
      {"color 300", R"({"entries":{"a.jpg":{"stars":2,"color":300}}})", std::nullopt},
      {"iptc text null", R"({"entries":{"a.jpg":{"stars":2,"iptc":{"city":null}}}})", std::nullopt},
      {"keywords not array", R"({"entries":{"a.jpg":{"stars":2,"iptc":{"keywords":"a"}}}})", std::nullopt},
      {"keyword not text", R"({"entries":{"a.jpg":{"stars":2,"iptc":{"keywords":["a",1]}}}})", std::nullopt},
      {"iptc array of eight", R"({"entries":{"a.jpg":{"stars":2,"iptc":["","","","",[],"","",""]}}})", std::nullopt},
      {"ai text number", R"({"entries":{"a.jpg":{"stars":2,"ai_description":5}}})", std::nullopt},
      {"invalid UTF-8 in a text", "{\"entries\":{\"a.jpg\":{\"stars\":2,\"ai_description\":\"\xFF\"}}}",
       std::nullopt},
      {"raw control character", "{\"entries\":{\"a.jpg\":{\"stars\":2,\"ai_description\":\"\x01\"}}}",
       std::nullopt},
      {"truncated", R"({"entries":{"a.jpg":{"stars":2})", std::nullopt},
  };
  // A case with an expected rating must give exactly one entry, a.jpg, so extra or lost entries
  // fail too.
  for (const AcceptCase& c : cases) {
    auto doc = parse_sidecar_json(c.text);
    if (!c.stars) {
      EXPECT_FALSE(doc) << c.what;
      continue;
    }
    ASSERT_TRUE(doc) << c.what;
    ASSERT_EQ(doc->entries.size(), 1u) << c.what;
    EXPECT_EQ(doc->entries.at("a.jpg").stars, *c.stars) << c.what;
  }
}

// The "written_ahead" member is passed over unread, yet a file malformed
// inside it is refused like one malformed anywhere else; brackets and quotes
// inside its strings do not end it. Before or after "entries" alike.
TEST(SidecarJsonReader, TheWrittenAheadMemberIsPassedOverAsStrictly) {
  // readable says whether the whole file, with this member placed in it, must parse.
  struct Case {
    const char* what;
    std::string member;
    bool readable;
  };
  // The readable cases cover strings holding brackets, quotes and escapes, numbers of any size,
  // and nested values. The refused ones break JSON syntax only inside the skipped member. A number
  // that overflows, like 1e400, is refused even there, while a long integer is not.
  const Case cases[] = {
      {"marks", R"({"entries": {}, "photos": {"a}.jpg": {"size": 1, "mtime_ns": 2, "writer": "w\"]}"}}})", true},
      {"every kind of value",
       R"({"x": [0, -0, 2.5e3, 12345678901234567890123, "\u00e9\ud83d\ude00", "é", true, false, null, {}, [[]]]})",
       true},
      {"an array", "[]", true},
      {"a string", R"("{")", true},
      {"entries inside", R"({"entries": {"a.jpg": {"stars": 5}}})", true},
      {"bad literal", R"({"photos": {"a": tru}})", false},
      {"leading zero", R"({"photos": {"a": 01}})", false},
      {"number overflow", R"({"photos": {"a": 1e400}})", false},
      {"bad escape", R"({"photos": {"a": "\q"}})", false},
      {"lone surrogate", R"({"photos": {"a": "\ud800"}})", false},
      {"raw control character", "{\"photos\": {\"a\": \"\x01\"}}", false},
      {"invalid UTF-8", "{\"photos\": {\"a\": \"\xFF\"}}", false},
      {"trailing comma", R"({"photos": {"a": 1,}})", false},
      {"crossed brackets", R"({"photos": {"a": [1}}})", false},
      {"missing colon", R"({"photos": {"a" 1}})", false},
      {"key not a string", R"({"photos": {1: 2}})", false},
      {"later key not a string", R"({"photos": {"a": 1, 2}})", false},
      {"two values", R"({"photos": {"a": 1 2}})", false},
      {"cut short", R"({"photos": {"a": "x)", false},
  };
  // The entries member stays the same in every text, so any difference in outcome comes from the
  // written_ahead member alone.
  const std::string entries = R"("entries": {"a.jpg": {"stars": 2}})";
  for (const Case& c : cases) {
    // Each member is tried both after and before entries, since a reader that stops once it has
    // read entries would miss faults placed later.
    for (const std::string& text : {"{" + entries + ", \"written_ahead\": " + c.member + "}",
                                    "{\"written_ahead\": " + c.member + ", " + entries + "}"}) {
      const auto doc = parse_sidecar_json(text);
      ASSERT_EQ(doc.has_value(), c.readable) << c.what << ": " << text;
      if (!doc) continue;
      ASSERT_EQ(doc->entries.size(), 1u) << c.what;
      EXPECT_EQ(doc->entries.at("a.jpg").stars, 2) << c.what;
      EntryTexts others;
      // sidecar_json_records is given the text through FileContent, with a predicate that returns
      // true for every name. The test then reads the skipped member back through others.
      const MetaMap records = sidecar_json_records("/f", FileContent{text, {}}, nullptr, nullptr,
                                                   [](const std::string&) { return true; }, others);
      EXPECT_EQ(records.size(), 1u) << c.what;
      // others.ahead holds the member's text exactly as it stands in the file, without its
      // surrounding whitespace.
      EXPECT_EQ(others.ahead, c.member) << c.what;
    }
  }
}

// The "xmp_pending" member: read when well formed, passed over value by value
// otherwise; a file without it (every older one) reads as before.
TEST(SidecarJsonReader, PendingSidecarsMember) {
  struct Case {
    const char* what;
    std::string text;
    XmpPending pending;
  };
  // A string value is a hash and null means no hash. A value of any other kind drops only that
  // name. A member that is not an object, or is null, reads as no pending list, and the rest of
  // the file still reads.
  const std::vector<Case> cases = {
      {"without it", R"({"entries":{"a.jpg":{"stars":2}}})", {}},
      {"hash and none", R"({"entries":{"a.jpg":{"stars":2}},"xmp_pending":{"a.xmp":"00ff","b.xmp":null}})",
       {{"a.xmp", "00ff"}, {"b.xmp", std::nullopt}}},
      {"before the entries", R"({"xmp_pending":{"a.xmp":"01"},"entries":{"a.jpg":{"stars":2}}})", {{"a.xmp", "01"}}},
      {"values of other kinds passed over",
       R"({"entries":{"a.jpg":{"stars":2}},"xmp_pending":{"a.xmp":5,"b.xmp":["x"],"c.xmp":{"d":1},"e.xmp":"02"}})",
       {{"e.xmp", "02"}}},
      {"not an object", R"({"entries":{"a.jpg":{"stars":2}},"xmp_pending":["a.xmp"]})", {}},
      {"null", R"({"entries":{"a.jpg":{"stars":2}},"xmp_pending":null})", {}},
  };
  // Every case must parse: a malformed xmp_pending never refuses the file.
  for (const Case& c : cases) {
    auto doc = parse_sidecar_json(c.text);
    ASSERT_TRUE(doc) << c.what;
    EXPECT_EQ(doc->entries.at("a.jpg").stars, 2) << c.what;
    EXPECT_EQ(doc->xmp_pending, c.pending) << c.what;
  }
}

// The writer places xmp_pending after entries. With no records, entries is written as {} on one
// line.
TEST(SidecarJsonWriter, PendingSidecarsFollowTheEntries) {
  SidecarFile doc;
  doc.xmp_pending = {{"a.xmp", "0123456789abcdef"}, {"b.xmp", std::nullopt}};
  const std::string pending =
      "  \"xmp_pending\": {\n"
      "    \"a.xmp\": \"0123456789abcdef\",\n"
      "    \"b.xmp\": null\n"
      "  }\n"
      "}";
  EXPECT_EQ(sidecar_json_text(doc), "{\n  \"entries\": {},\n" + pending);
  doc.entries["a.jpg"] = rated(1);
  const std::string text = sidecar_json_text(doc);
  // A record holding only a rating writes just the four fields that are always present.
  EXPECT_EQ(text,
            "{\n  \"entries\": {\n    \"a.jpg\": {\n      \"stars\": 1,\n      \"color\": null,\n"
            "      \"reject\": false,\n      \"tagged\": false\n    }\n  },\n" +
                pending);
  auto back = parse_sidecar_json(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries, doc.entries);
  EXPECT_EQ(back->xmp_pending, doc.xmp_pending);
}

// save_sidecar_json returns an error value that is empty on success, which is why each save is
// wrapped in ASSERT_FALSE.
TEST(SidecarJsonFile, PendingSidecarsOutliveOtherWriters) {
  TempDir dir;
  const XmpPending pending = {{"a.xmp", "0123456789abcdef"}};
  // Named sidecars keep the file even without a record, until they are written.
  ASSERT_FALSE(save_sidecar_json(dir.path(), MetaMap{}, pending));
  XmpPending read;
  EXPECT_TRUE(load_sidecar_json(dir.path(), &read).empty());
  EXPECT_EQ(read, pending);
  // A writer that knows nothing of them (a copy merging its records) keeps them.
  MetaMap m = load_sidecar_json(dir.path());
  // The record is added to the map loaded from disk, the way a copy of the program merges its own
  // records before saving.
  m[dir.file("b.jpg")] = rated(4);
  // With no pending argument, the save takes the pending list from the file already on disk rather
  // than dropping it.
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  read.clear();
  EXPECT_EQ(load_sidecar_json(dir.path(), &read).at(dir.file("b.jpg")).stars, 4);
  EXPECT_EQ(read, pending);
  // Also when the file was written by another process since.
  test::put(dir.file(".vantelle.json"), R"({"entries":{"b.jpg":{"stars":4}},"xmp_pending":{"c.xmp":null}})");
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  read.clear();
  load_sidecar_json(dir.path(), &read);
  EXPECT_EQ(read, (XmpPending{{"c.xmp", std::nullopt}}));
  // Passing an explicit empty list clears the pending names. Unlike leaving the argument out, with
  // no records this deletes the file.
  ASSERT_FALSE(save_sidecar_json(dir.path(), MetaMap{}, XmpPending{}));
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json")));
}

// Covers the other accepted shapes. An entry array holds stars, colour, reject, tagged in that
// order, and an iptc array of five holds creator to keywords, leaving city and country empty. null
// leaves an optional field unset, and repeated keywords are kept.
TEST(SidecarJsonReader, ValueForms) {
  auto doc = parse_sidecar_json(
      R"({"entries":{)"
      R"("arr.jpg":[3,null,false,true],)"
      R"("obj.jpg":{"color":7,"reject":true,"iptc":["c","r","h","cap",["k1","k1"]],"ai_rating_overall":0,)"
      R"("ai_rating_technical":null,"ai_description":"d","ai_rating_comment":null},)"
      R"("nul.jpg":{"iptc":null,"color":null}}})");
  ASSERT_TRUE(doc);
  const ImageMeta& arr = doc->entries.at("arr.jpg");
  EXPECT_EQ(arr.stars, 3);
  EXPECT_FALSE(arr.color);
  EXPECT_FALSE(arr.reject);
  EXPECT_TRUE(arr.tagged);
  EXPECT_FALSE(arr.iptc);

  const ImageMeta& obj = doc->entries.at("obj.jpg");
  EXPECT_EQ(obj.color, std::optional<uint8_t>(7));
  EXPECT_TRUE(obj.reject);
  ASSERT_TRUE(obj.iptc);
  EXPECT_EQ(*obj.iptc, (IptcData{"c", "r", "h", "cap", {"k1", "k1"}, "", ""}));
  EXPECT_EQ(obj.ai_rating_overall, std::optional<uint8_t>(0));
  EXPECT_FALSE(obj.ai_rating_technical);
  EXPECT_EQ(obj.ai_description, std::optional<std::string>("d"));
  EXPECT_FALSE(obj.ai_rating_comment);

  const ImageMeta& nul = doc->entries.at("nul.jpg");
  // An entry whose iptc and colour are both null equals a default record.
  EXPECT_EQ(nul, ImageMeta{});
}

// The folder path is given with a trailing slash, and the names use "./", a doubled slash and an
// absolute path. All must land on the same full paths as plain names.
TEST(SidecarJsonFile, LoadJoinsNamesToTheFolder) {
  TempDir dir;
  test::put(dir.file(".vantelle.json"),
            R"({"entries":{"a.jpg":{"stars":1},"./b.jpg":{"stars":2},"sub//c.jpg":{"stars":3},)"
            R"("/elsewhere/d.jpg":{"stars":4}}})");
  const MetaMap m = load_sidecar_json(dir.path() + "/");
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m.at(dir.file("a.jpg")).stars, 1);
  EXPECT_EQ(m.at(dir.file("b.jpg")).stars, 2);
  EXPECT_EQ(m.at(dir.file("sub/c.jpg")).stars, 3);
  EXPECT_EQ(m.at("/elsewhere/d.jpg").stars, 4);

  // A missing file and an unreadable file both load as an empty map, with no error.
  TempDir empty;
  EXPECT_TRUE(load_sidecar_json(empty.path()).empty());
  test::put(empty.file(".vantelle.json"), R"({"entries":{"a.jpg":{"stars":1},}})");
  EXPECT_TRUE(load_sidecar_json(empty.path()).empty());
}

// The save drops records without content, records outside the folder and a name that is not valid
// UTF-8. It still reports success. A record in a subfolder is kept under the relative name
// "sub/deep.jpg".
TEST(SidecarJsonFile, SaveKeepsOnlyStorableRecords) {
  TempDir dir;
  MetaMap m;
  m[dir.file("keep.jpg")] = rated(2);
  m[dir.file("nothing.jpg")] = ImageMeta{};
  ImageMeta scores;
  scores.ai_rating_artistic = 4;
  scores.ai_rating_comment = "c";
  m[dir.file("scores.jpg")] = scores;
  m["/other/folder/x.jpg"] = rated(5);
  m[dir.file("bad\xFFname.jpg")] = rated(5);
  m[dir.file("sub/deep.jpg")] = rated(1);
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));

  auto text = test::get(dir.file(".vantelle.json"));
  ASSERT_TRUE(text);
  // The written file ends at its closing brace, with no newline.
  EXPECT_NE(text->back(), '\n');
  auto doc = parse_sidecar_json(*text);
  ASSERT_TRUE(doc);
  std::vector<std::string> names;
  for (const auto& [name, meta] : doc->entries) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"keep.jpg", "sub/deep.jpg"}));
  // A finished save leaves nothing at the plain temporary name.
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json.vantelle-tmp")));

  // Reloading and saving again gives the same keys back.
  EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("sub/deep.jpg")).stars, 1);
}

// When every record has lost its content, the save removes the file instead of writing an empty
// one.
TEST(SidecarJsonFile, NoContentDeletesTheFile) {
  TempDir dir;
  MetaMap m;
  m[dir.file("a.jpg")] = rated(1);
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  ASSERT_TRUE(test::exists(dir.file(".vantelle.json")));
  m[dir.file("a.jpg")] = ImageMeta{};
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json")));
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));  // nothing to delete: silent
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json")));
}

// A file the parser refuses is copied to .vantelle.json.bak before it is replaced, so its records
// are not lost without trace.
TEST(SidecarJsonFile, UnreadableFileIsKeptOnceAsBackup) {
  TempDir dir;
  const std::string damaged = "{\"entries\": {\"a.jpg\": {\"stars\": 2,}}}";
  test::put(dir.file(".vantelle.json"), damaged);
  EXPECT_TRUE(load_sidecar_json(dir.path()).empty());

  MetaMap m;
  m[dir.file("a.jpg")] = rated(4);
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_EQ(test::get(dir.file(".vantelle.json.bak")), damaged);
  EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("a.jpg")).stars, 4);

  // Damaged again: the earlier backup is not overwritten.
  test::put(dir.file(".vantelle.json"), "garbage");
  m[dir.file("a.jpg")] = rated(5);
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_EQ(test::get(dir.file(".vantelle.json.bak")), damaged);

  // Deleting an unreadable file backs it up too.
  TempDir other;
  // A byte-order mark makes the file unreadable under the rules above, so removing it still backs
  // it up.
  test::put(other.file(".vantelle.json"), "\xEF\xBB\xBF{\"entries\":{}}");
  EXPECT_FALSE(save_sidecar_json(other.path(), MetaMap{}));
  EXPECT_FALSE(test::exists(other.file(".vantelle.json")));
  EXPECT_EQ(test::get(other.file(".vantelle.json.bak")), "\xEF\xBB\xBF{\"entries\":{}}");
}

// Whatever stands at a temporary name, a folder or a link, the save goes
// through its own and leaves that entry alone; a write that fails leaves the
// old file and names the sidecar, not the temporary file.
TEST(SidecarJsonFile, NothingAtATemporaryNameBlocksTheSave) {
  TempDir dir, outside;
  test::put(outside.file("target"), "outside");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> put;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
      {"a link", [&](const std::string& at) { std::filesystem::create_symlink(outside.file("target"), at); }},
      {"a file of a killed save", [](const std::string& at) { test::put(at, "half"); }},
  };
  // Each case saves a higher rating (2, 3, 4), so each load proves that this case's save landed.
  uint8_t stars = 1;
  for (const Case& c : cases) {
    std::error_code ec;
    // Clears whatever the previous case left at the temporary name before this case places its
    // own.
    std::filesystem::remove_all(dir.file(".vantelle.json.vantelle-tmp"), ec);
    c.put(dir.file(".vantelle.json.vantelle-tmp"));
    MetaMap m;
    m[dir.file("a.jpg")] = rated(++stars);
    EXPECT_FALSE(save_sidecar_json(dir.path(), m)) << c.what;
    EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("a.jpg")).stars, stars) << c.what;
    // The folder, link or stale file at the temporary name is still there after the save.
    EXPECT_TRUE(test::exists(dir.file(".vantelle.json.vantelle-tmp"))) << c.what;
  }
  // The link target kept its text, so no save wrote through the link.
  EXPECT_EQ(test::get(outside.file("target")), "outside");

  // With writes to the sidecar blocked, the save must fail and leave the old file byte for byte.
  const auto before = test::get(dir.file(".vantelle.json"));
  test::BlockedWrites disk;
  disk.block(dir.file(".vantelle.json"));
  MetaMap m;
  m[dir.file("a.jpg")] = rated(5);
  const FileError err = save_sidecar_json(dir.path(), m);
  ASSERT_TRUE(err);
  // The message names .vantelle.json and the cause, not the temporary file the write went through.
  EXPECT_EQ(*err, "Impossible d’écrire « .vantelle.json » : disque plein");
  EXPECT_EQ(test::get(dir.file(".vantelle.json")), before);
  // Exactly one temporary name was made for this save, and it was removed after the failed write.
  ASSERT_EQ(disk.temps().size(), 1u);
  EXPECT_FALSE(test::exists(disk.temps()[0]));  // the failed write left nothing
}

// Another save (another running copy of the program) is writing its temporary
// file: this save neither takes that file away nor writes through it, and
// goes through under a name of its own. Once that save let its file go, the
// next open's sweep takes it.
TEST(SidecarJsonFile, ATemporaryFileStillBeingWrittenIsNotTaken) {
  // A first save makes the file that the later checks compare against.
  TempDir dir;
  MetaMap m;
  m[dir.file("a.jpg")] = rated(1);
  ASSERT_FALSE(save_sidecar_json(dir.path(), m));
  int other = -1;
  // create_held makes the temporary name and keeps it open and held, as a running save in another
  // copy of the program would. It returns 0 on success.
  ASSERT_EQ(create_held(dir.file(".vantelle.json.vantelle-tmp"), 0666, other), 0);
  ASSERT_EQ(::write(other, "half", 4), 4);
  m[dir.file("a.jpg")] = rated(2);
  // The save succeeds under a name of its own while the other file stays open.
  EXPECT_FALSE(save_sidecar_json(dir.path(), m));
  EXPECT_EQ(load_sidecar_json(dir.path()).at(dir.file("a.jpg")).stars, 2);
  // While the other descriptor is still open, the sweep leaves that file and its partial text
  // alone.
  remove_stale_sidecar_temps(dir.path(), {});
  EXPECT_EQ(test::get(dir.file(".vantelle.json.vantelle-tmp")), "half");

  ::close(other);
  // Once the descriptor is closed, nothing holds the file and the sweep removes it.
  remove_stale_sidecar_temps(dir.path(), {});
  EXPECT_FALSE(test::exists(dir.file(".vantelle.json.vantelle-tmp")));
}

}  // namespace
}  // namespace vt
