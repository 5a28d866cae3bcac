// The crops and settings ".vantelle.json" keeps for XMP sidecars that cannot
// take them come back from a file anyone may have edited: each value passes
// the checks an XMP sidecar's value passes before it reaches a photo.
#include "sidecars/unwritten_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sidecars/sidecar_json.h"

namespace vt {
namespace {

// The file holding `member` as its "xmp_unwritten", beside one record.
std::string sidecar_with(const std::string& member) {
  // Wraps the member text verbatim as "xmp_unwritten" in a whole sidecar document. Arrays, null or
  // numbers in its place still make a complete file, and the record for a.jpg with 2 stars lets
  // each case check that the rest still parses.
  return R"({"entries": {"a.jpg": {"stars": 2}}, "xmp_pending": {}, "xmp_unwritten": )" + member + "}";
}

// Sets the named AdjustParams members through pointers to members. Every other setting keeps its
// default.
AdjustParams develop(std::initializer_list<std::pair<float AdjustParams::*, float>> values) {
  AdjustParams a;
  for (const auto& [field, v] : values) a.*field = v;
  return a;
}

// Whatever a file says, what comes out is finite and within the frame.
void expect_sound(const UnwrittenMap& parsed) {
  // Checks the invariants on whatever the parser returned, so a case whose expected map is itself
  // wrong still fails here.
  for (const auto& [name, s] : parsed) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(s.develop || s.crop) << "an entry with nothing is dropped";
    if (s.develop) {
      // Neutral settings carry nothing, so a kept develop part must differ from neutral.
      EXPECT_FALSE(develop_is_neutral(*s.develop));
      // Every setting listed in kDevelopSettings is checked, not only the ones a case wrote, so a
      // value reaching an untouched member would also fail.
      for (const DevelopSetting& d : kDevelopSettings) EXPECT_TRUE(std::isfinite((*s.develop).*d.field)) << d.name;
    }
    if (s.crop) {
      for (const float edge : {s.crop->left, s.crop->top, s.crop->right, s.crop->bottom}) {
        EXPECT_GE(edge, 0.0f);
        EXPECT_LE(edge, 1.0f);
      }
      // Strictly greater: a crop of zero width or height must have been dropped.
      EXPECT_GT(s.crop->right, s.crop->left);
      EXPECT_GT(s.crop->bottom, s.crop->top);
      // A crop that clamps to the whole frame is no crop and must not survive.
      EXPECT_FALSE(is_full_frame(*s.crop));
    }
  }
}

TEST(UnwrittenSettingsParse, HostileValuesAreCheckedAsTheXmpReaderChecksThem) {
  using A = AdjustParams;
  const CropRect inner{0.1f, 0.2f, 0.9f, 0.8f};
  // A case's expected map lists only what survives. Values past a float's range are dropped, not
  // clamped: 1e300 and 3.5e38 go, leaving tint 5. Values in range are clamped: temperature 150
  // becomes 100 and -1e30 becomes -100, while crop edges -0.5 and 1.5 become 0 and 1. The crop
  // [-1, -1, 2, 2] clamps to the whole frame and is dropped.
  const struct {
    const char* what;
    std::string member;
    UnwrittenMap expected;
  } cases[] = {
      {"sound values pass as they are",
       R"({"a.jpg": {"develop": {"brightness": 0.5, "temperature": -30}, "crop": [0.1, 0.2, 0.9, 0.8]}})",
       {{"a.jpg", {develop({{&A::brightness, 0.5f}, {&A::temperature, -30.0f}}), inner}}}},
      {"texts where numbers belong",
       R"({"a.jpg": {"develop": {"brightness": "0.5", "contrast": "abc"}, "crop": ["0.1", 0.2, 0.9, 0.8]}})",
       {}},
      {"NaN and infinities spelled as strings",
       R"({"a.jpg": {"develop": {"brightness": "NaN", "shadows": "inf", "dehaze": 12},
                     "crop": [0.1, "-Infinity", 0.9, 0.8]},
           "b.jpg": {"crop": ["nan", "nan", "nan", "nan"]}})",
       {{"a.jpg", {develop({{&A::dehaze, 12.0f}}), std::nullopt}}}},
      {"numbers past a float's range",
       R"({"a.jpg": {"develop": {"brightness": 1e300, "highlights": -1e300, "whites": 3.5e38, "tint": 5},
                     "crop": [0.1, 0.2, 1e300, 0.8]},
           "b.jpg": {"crop": [-1e300, 0.2, 0.9, 0.8]}})",
       {{"a.jpg", {develop({{&A::tint, 5.0f}}), std::nullopt}}}},
      // The temperature alone is clamped, as in an XMP sidecar; the develop
      // routine takes any other value as it stands.
      {"the temperature clamped to its range",
       R"({"a.jpg": {"develop": {"temperature": 150, "brightness": 2.5}},
           "b.jpg": {"develop": {"temperature": -1e30}}})",
       {{"a.jpg", {develop({{&A::temperature, 100.0f}, {&A::brightness, 2.5f}}), std::nullopt}},
        {"b.jpg", {develop({{&A::temperature, -100.0f}}), std::nullopt}}}},
      {"crop edges clamped to the frame", R"({"a.jpg": {"crop": [-0.5, 0.2, 1.5, 0.8]}})",
       {{"a.jpg", {std::nullopt, CropRect{0.0f, 0.2f, 1.0f, 0.8f}}}}},
      {"crops without area",
       R"({"inverted.jpg": {"crop": [0.9, 0.2, 0.1, 0.8]},
           "upside_down.jpg": {"crop": [0.1, 0.8, 0.9, 0.2]},
           "no_width.jpg": {"crop": [0.3, 0.2, 0.3, 0.8]},
           "past_the_edge.jpg": {"crop": [1.2, 0.1, 1.5, 0.8]},
           "whole_frame.jpg": {"crop": [-1, -1, 2, 2]}})",
       {}},
      {"a crop without area leaves the settings",
       R"({"a.jpg": {"develop": {"vibrance": -40}, "crop": [0.5, 0.5, 0.5, 0.5]}})",
       {{"a.jpg", {develop({{&A::vibrance, -40.0f}}), std::nullopt}}}},
      {"arrays, objects, null and booleans where numbers belong",
       R"({"a.jpg": {"develop": {"brightness": [1], "shadows": {"v": 1}, "whites": null, "blacks": true,
                                 "contrast": [[[0.5]]]},
                     "crop": [[0.1], {"x": 0.2}, null, 0.8]},
           "b.jpg": {"crop": [0.1, 0.2, 0.9, [0.8]]}})",
       {}},
      {"garbage where an entry's parts belong",
       R"({"a.jpg": {"develop": [0.5], "crop": {"left": 0.1, "top": 0.2, "right": 0.9, "bottom": 0.8}},
           "b.jpg": {"develop": "bright", "crop": [0.1, 0.2, 0.9]},
           "c.jpg": {"develop": null, "crop": [0.1, 0.2, 0.9, 0.8, 0.5]},
           "d.jpg": [0.1, 0.2, 0.9, 0.8], "e.jpg": null, "f.jpg": "crop", "g.jpg": 7})",
       {}},
      {"garbage beside a sound part keeps the sound part",
       R"({"a.jpg": {"develop": {"brightness": "x", "clarity": 30}, "crop": "none"},
           "b.jpg": {"develop": [], "crop": [0.1, 0.2, 0.9, 0.8]}})",
       {{"a.jpg", {develop({{&A::clarity, 30.0f}}), std::nullopt}}, {"b.jpg", {std::nullopt, inner}}}},
      {"settings all 0", R"({"a.jpg": {"develop": {"brightness": 0, "texture": -0.0}}})", {}},
      {"a member that is an array", R"([{"a.jpg": {"crop": [0.1, 0.2, 0.9, 0.8]}}])", {}},
      {"a member that is a text", R"("a.jpg")", {}},
      {"a member that is null", "null", {}},
      {"a member that is a number", "12", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = sidecar_with(c.member);
    const UnwrittenMap parsed = parse_unwritten(bytes);
    EXPECT_EQ(parsed, c.expected);
    // Run on every case, including the ones expected empty.
    expect_sound(parsed);
    // The file's other records are read as ever.
    const std::optional<SidecarFile> file = parse_sidecar_json(bytes);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->entries.contains("a.jpg"));
    EXPECT_EQ(file->entries.at("a.jpg").stars, 2);
  }
}

// What the checks let through is written back as it was read.
TEST(UnwrittenSettingsParse, CheckedEntriesReadBackTheSame) {
  AdjustParams a;
  a.brightness = 2.5f;
  // Temperature sits exactly at its clamp bound, and brightness lies past 1 with no clamp. Both
  // must come back unchanged.
  a.temperature = -100.0f;
  // The crop touches the left and right edges, yet its top and bottom lie inside, so it is not the
  // full frame and is kept.
  const UnwrittenMap kept{{"a.jpg", {a, CropRect{0.0f, 0.25f, 1.0f, 0.75f}}},
                          {"b.jpg", {std::nullopt, CropRect{0.1f, 0.2f, 0.9f, 0.8f}}}};
  // unwritten_text's output is spliced into a minimal file, so parse_unwritten reads it as it
  // would from disk.
  const std::string bytes = R"({"entries": {}, "xmp_unwritten": )" + unwritten_text(kept) + "}";
  EXPECT_EQ(parse_unwritten(bytes), kept) << bytes;
}

}  // namespace
}  // namespace vt
