// A RAW and its JPEG share one XMP sidecar but keep a record each: every
// decision made on either reaches the shared sidecar, dated by when it was
// made (two within one save keep their order), a clear included; a twin that
// decided nothing blanks none of the other's; both show the pair's crop and
// develop settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <map>
#include <memory>

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_reader.h"
#include "state/app_state.h"
#include "state/develop_edits.h"
#include "state/record_edits.h"
#include "state/sidecar_save.h"
#include "support/exiftool_tags.h"
#include "support/file_bytes.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;
using Tags = std::map<std::string, std::string>;

constexpr const char* kRaw = "IMG_0004.CR2";
constexpr const char* kJpeg = "IMG_0004.JPG";
const CropRect kWide{0.0f, 0.125f, 1.0f, 0.875f};  // 16:9 out of a 3:2 frame

// One twin's decision: what it does to the state, what its record then is,
// as ".vantelle.json" keeps it, and the sidecar tags it decides (as exiftool
// reads them; empty: none).
struct Decision {
  const char* what;
  std::function<void(AppState&, const std::string&)> make;
  std::optional<ImageMeta> record;
  Tags tags;
};

ImageMeta with(std::function<void(ImageMeta&)> f) {
  ImageMeta m;
  f(m);
  return m;
}

IptcData fields(std::string headline, std::string city, std::vector<std::string> keywords) {
  IptcData i;
  i.headline = std::move(headline);
  i.city = std::move(city);
  i.keywords = std::move(keywords);
  return i;
}

// An edit of one photo's record, as the keys and panels make it.
void set_record(AppState& app, const std::string& photo, const ImageMeta& m) {
  const RecordsBefore before = records_before(app, {photo});
  app.metas[photo] = m;
  mark_record_changed(app, before);
}

// The earlier decisions, on the first twin.
std::vector<Decision> earlier() {
  const ImageMeta rated = with([](ImageMeta& m) { m.stars = 2; });
  const ImageMeta rejected = with([](ImageMeta& m) { m.reject = true; });
  const ImageMeta described = with([](ImageMeta& m) { m.iptc = fields("Phare", "", {"mer"}); });
  const ImageMeta scored = with([](ImageMeta& m) { m.ai_rating_artistic = 7; });  // needs no packet
  const auto setting = [](ImageMeta m) { return [m](AppState& app, const std::string& p) { set_record(app, p, m); }; };
  return {
      {"no record", [](AppState&, const std::string&) {}, std::nullopt, {}},
      {"rated 2", setting(rated), rated, {{"XMP-xmp:Rating", "2"}}},
      {"rejected", setting(rejected), rejected, {{"XMP-xmp:Rating", "-1"}}},
      {"a headline and a keyword", setting(described), described,
       {{"XMP-photoshop:Headline", "Phare"}, {"XMP-dc:Subject", "mer"}}},
      // An AI score alone is nothing the sidecars keep.
      {"needing no packet", setting(scored), std::nullopt, {}},
  };
}

// The later decisions, on the other twin: each wins where both decide.
std::vector<Decision> later() {
  const ImageMeta rejected = with([](ImageMeta& m) { m.reject = true; });
  const ImageMeta labelled = with([](ImageMeta& m) { m.color = 2; });
  const ImageMeta described = with([](ImageMeta& m) { m.iptc = fields("Tempête", "Brest", {}); });
  const auto setting = [](ImageMeta m) { return [m](AppState& app, const std::string& p) { set_record(app, p, m); }; };
  return {
      {"cropped 16:9", [](AppState& app, const std::string& p) { store_crop(app, p, kWide); }, std::nullopt,
       {{"XMP-crs:HasCrop", "True"},
        {"XMP-crs:CropLeft", "0.000000"},
        {"XMP-crs:CropTop", "0.125000"},
        {"XMP-crs:CropRight", "1.000000"},
        {"XMP-crs:CropBottom", "0.875000"}}},
      {"exposure +0.85",
       [](AppState& app, const std::string& p) {
         AdjustParams a;
         a.brightness = 0.85f;
         store_develop_change(app, p, a);
       },
       std::nullopt, {{"XMP-crs:Exposure2012", "+0.85"}}},
      {"rejected", setting(rejected), rejected, {{"XMP-xmp:Rating", "-1"}}},
      {"a yellow label", setting(labelled), labelled, {{"XMP-xmp:Label", "Yellow"}}},
      {"a headline and a city", setting(described), described,
       {{"XMP-photoshop:Headline", "Tempête"}, {"XMP-photoshop:City", "Brest"}}},
  };
}

// The tags the twins decide, out of all exiftool reads.
Tags decided_tags(const Tags& all) {
  Tags out;
  for (const char* t : {"XMP-xmp:Rating", "XMP-xmp:Label", "XMP-photoshop:Headline", "XMP-photoshop:City",
                        "XMP-dc:Subject", "XMP-crs:HasCrop", "XMP-crs:CropLeft", "XMP-crs:CropTop",
                        "XMP-crs:CropRight", "XMP-crs:CropBottom", "XMP-crs:Exposure2012"})
    if (const auto it = all.find(t); it != all.end()) out.insert(*it);
  return out;
}

// Whether `now` still holds every field `decided` set (the open may fill the others from the sidecar).
void expect_keeps(const ImageMeta& now, const ImageMeta& decided, const std::string& photo) {
  SCOPED_TRACE(photo);
  if (decided.stars) EXPECT_EQ(now.stars, decided.stars);
  if (decided.reject) EXPECT_TRUE(now.reject);
  if (decided.color) EXPECT_EQ(now.color, decided.color);
  if (decided.iptc) {
    ASSERT_TRUE(now.iptc);
    if (!decided.iptc->headline.empty()) EXPECT_EQ(now.iptc->headline, decided.iptc->headline);
    if (!decided.iptc->city.empty()) EXPECT_EQ(now.iptc->city, decided.iptc->city);
    if (!decided.iptc->keywords.empty()) EXPECT_EQ(now.iptc->keywords, decided.iptc->keywords);
  }
}

std::optional<ImageMeta> json_entry(const TempDir& dir, const std::string& name) {
  const auto text = test::get(dir.file(".vantelle.json"));
  const auto doc = text ? parse_sidecar_json(*text) : std::nullopt;
  if (!doc || !doc->entries.contains(name)) return std::nullopt;
  return doc->entries.at(name);
}

// Each pair of decisions in both orders of the twins, saved one by one and
// both by one save (decided faster than the save pace).
TEST(TwinSidecars, EachFieldHoldsTheNewestDecisionOfEitherTwin) {
  if (!test::exiftool_runs()) GTEST_SKIP() << "exiftool cannot be run";
  for (const bool one_save : {false, true})
  for (const bool raw_later : {true, false}) {
    const std::string first_name = raw_later ? kJpeg : kRaw, second_name = raw_later ? kRaw : kJpeg;
    for (const Decision& first : earlier())
      for (const Decision& second : later()) {
        SCOPED_TRACE(first_name + " " + first.what + ", then " + second_name + " " + second.what +
                     (one_save ? ", one save" : ", a save each"));
        TempDir dir;
        for (const char* n : {kRaw, kJpeg, "other.jpg"}) test::put(dir.file(n), "");
        const std::string a = dir.file(first_name), b = dir.file(second_name), sidecar = dir.file("IMG_0004.xmp");
        auto app = std::make_unique<AppState>();
        test::open_folder_now(*app, dir.path());
        // Another photo rated too, so that each save looks at every sidecar.
        set_record(*app, dir.file("other.jpg"), with([](ImageMeta& m) { m.stars = 1; }));
        if (one_save) flush_sidecars(*app);
        first.make(*app, a);
        if (!one_save) flush_sidecars(*app);
        second.make(*app, b);
        app->xmp_dirty = true;
        flush_sidecars(*app);
        ASSERT_FALSE(app->sidecar_error) << *app->sidecar_error;

        // Every packet of this program holds a rating, 0 for none.
        Tags expected{{"XMP-xmp:Rating", "0"}};
        for (const auto& [tag, value] : first.tags) expected[tag] = value;
        for (const auto& [tag, value] : second.tags) expected[tag] = value;
        const auto read = [&] {
          const auto tags = test::exiftool_tags(sidecar, dir.file("exiftool.out"));
          return tags ? decided_tags(*tags) : Tags{};
        };
        EXPECT_EQ(read(), expected) << test::get(sidecar).value_or("(no sidecar)");
        // Each twin's own record in ".vantelle.json", as it was decided.
        EXPECT_EQ(json_entry(dir, first_name), first.record);
        EXPECT_EQ(json_entry(dir, second_name), second.record);

        // The next session: both twins show the pair's crop and settings,
        // keep their own decisions, and a save leaves the sidecar as it is.
        app = std::make_unique<AppState>();
        test::open_folder_now(*app, dir.path());
        for (const std::string& p : {a, b}) {
          SCOPED_TRACE(p);
          EXPECT_EQ(app->crops.contains(p), expected.contains("XMP-crs:HasCrop"));
          EXPECT_EQ(app->develop.contains(p), expected.contains("XMP-crs:Exposure2012"));
          if (app->develop.contains(p)) EXPECT_FLOAT_EQ(app->develop.at(p).brightness, 0.85f);
        }
        if (first.record) expect_keeps(app->metas.at(a), *first.record, first_name);
        if (second.record) expect_keeps(app->metas.at(b), *second.record, second_name);
        const std::optional<std::string> before = test::get(sidecar);
        set_record(*app, dir.file("other.jpg"), with([](ImageMeta& m) { m.stars = 3; }));
        flush_sidecars(*app);
        EXPECT_EQ(test::get(sidecar), before);
      }
  }
}

// One field a twin clears: what the edit does to the current photo, and the
// shared sidecar's tag for the field once cleared (empty: none).
struct Clear {
  const char* what;
  std::function<void(AppState&)> clear;
  Tags left;
};

std::vector<Clear> clears() {
  return {
      {"stars", [](AppState& app) { set_stars(app, 0); }, {{"XMP-xmp:Rating", "0"}}},
      {"label", [](AppState& app) { set_color_label(app, 2); }, {}},  // the same label again removes it
      {"tag", [](AppState& app) { toggle_tagged(app); }, {}},
      // Un-rejected, the photo's own three stars are its rating again.
      {"reject", [](AppState& app) { toggle_reject(app); }, {{"XMP-xmp:Rating", "3"}}},
      {"caption", [](AppState& app) { edit_current(app, [](ImageMeta& m) { m.iptc->caption.clear(); }); }, {}},
  };
}

// Both twins rated 3, yellow, tagged and captioned (and rejected, for the reject row).
ImageMeta decided_on_both(bool rejected) {
  return with([&](ImageMeta& m) {
    m.stars = 3;
    m.color = 2;
    m.tagged = true;
    m.reject = rejected;
    m.iptc = IptcData{};
    m.iptc->caption = "Phare";
  });
}

// The tags of a twin's shared sidecar a clear touches, as exiftool reads them.
Tags clear_tags(const Tags& all) {
  Tags out;
  for (const char* t : {"XMP-xmp:Rating", "XMP-xmp:Label", "XMP-photomech:Tagged", "XMP-dc:Description"})
    if (const auto it = all.find(t); it != all.end()) out.insert(*it);
  return out;
}

// The fields a clear decides, compared as a decision: ".vantelle.json" may
// keep an emptied text as no text at all.
std::tuple<int, std::optional<uint8_t>, bool, std::string> decision_of(const std::optional<ImageMeta>& m) {
  if (!m) return {0, std::nullopt, false, ""};
  return {m->reject ? -1 : m->stars, m->color, m->tagged, m->iptc ? m->iptc->caption : ""};
}

void focus(AppState& app, const std::string& photo) {
  const auto it = std::find(app.visible.begin(), app.visible.end(), photo);
  ASSERT_NE(it, app.visible.end()) << photo;
  app.current = static_cast<size_t>(it - app.visible.begin());
}

// A clear is the field's newest decision: the shared sidecar holds nothing
// there, the cleared twin stays cleared through two reopenings (the second
// after a save rewrote every sidecar), and the other twin keeps its own.
TEST(TwinSidecars, AClearOnEitherTwinStaysThroughTwoReopenings) {
  if (!test::exiftool_runs()) GTEST_SKIP() << "exiftool cannot be run";
  for (const Clear& c : clears())
    for (const char* cleared_name : {kRaw, kJpeg}) {
      SCOPED_TRACE(std::string(c.what) + " cleared on " + cleared_name);
      const bool rejected = std::string(c.what) == "reject";
      const std::string other_name = cleared_name == kRaw ? kJpeg : kRaw;
      TempDir dir;
      for (const char* n : {kRaw, kJpeg, "other.jpg"}) test::put(dir.file(n), "");
      const std::string cleared = dir.file(cleared_name), other = dir.file(other_name);
      const std::string sidecar = dir.file("IMG_0004.xmp");
      const ImageMeta both = decided_on_both(rejected);
      auto app = std::make_unique<AppState>();
      test::open_folder_now(*app, dir.path());
      set_record(*app, cleared, both);
      set_record(*app, other, both);
      flush_sidecars(*app);
      focus(*app, cleared);
      c.clear(*app);
      flush_sidecars(*app);
      ASSERT_FALSE(app->sidecar_error) << *app->sidecar_error;
      ImageMeta was_cleared = app->metas.at(cleared);

      Tags expected{{"XMP-xmp:Rating", rejected ? "-1" : "3"},
                    {"XMP-xmp:Label", "Yellow"},
                    {"XMP-photomech:Tagged", "Yes"},
                    {"XMP-dc:Description", "Phare"}};
      const std::string field = c.what == std::string("stars") || rejected ? "XMP-xmp:Rating"
                                : c.what == std::string("label")           ? "XMP-xmp:Label"
                                : c.what == std::string("tag")             ? "XMP-photomech:Tagged"
                                                                           : "XMP-dc:Description";
      expected.erase(field);
      for (const auto& [tag, value] : c.left) expected[tag] = value;
      const auto read = [&] {
        const auto tags = test::exiftool_tags(sidecar, dir.file("exiftool.out"));
        return tags ? clear_tags(*tags) : Tags{};
      };
      EXPECT_EQ(read(), expected) << test::get(sidecar).value_or("(no sidecar)");
      EXPECT_EQ(decision_of(json_entry(dir, cleared_name)), decision_of(was_cleared));
      EXPECT_EQ(decision_of(json_entry(dir, other_name)), decision_of(both));

      for (const int round : {1, 2}) {
        SCOPED_TRACE("reopened " + std::to_string(round));
        app = std::make_unique<AppState>();
        test::open_folder_now(*app, dir.path());
        ASSERT_TRUE(app->metas.contains(cleared) && app->metas.contains(other));
        EXPECT_EQ(decision_of(app->metas.at(cleared)), decision_of(was_cleared));
        EXPECT_EQ(decision_of(app->metas.at(other)), decision_of(both));
        // Another photo's rating: every sidecar is written again.
        set_record(*app, dir.file("other.jpg"), with([&](ImageMeta& m) { m.stars = static_cast<uint8_t>(round); }));
        flush_sidecars(*app);
        EXPECT_EQ(read(), expected);
        EXPECT_EQ(decision_of(json_entry(dir, cleared_name)), decision_of(was_cleared));
        EXPECT_EQ(decision_of(json_entry(dir, other_name)), decision_of(both));
      }
    }
}

// Crop and develop settings belong to the pair: set on one twin, the other
// shows them at once; reset on either, both lose them.
TEST(TwinSidecars, CropAndSettingsAreThePairs) {
  TempDir dir;
  for (const char* n : {kRaw, kJpeg, "IMG_0005.JPG"}) test::put(dir.file(n), "");
  AppState app;
  test::open_folder_now(app, dir.path());
  const std::string raw = dir.file(kRaw), jpeg = dir.file(kJpeg), alone = dir.file("IMG_0005.JPG");
  store_crop(app, raw, kWide);
  AdjustParams a;
  a.brightness = 0.5f;
  store_develop_change(app, jpeg, a);
  for (const std::string& p : {raw, jpeg}) {
    ASSERT_TRUE(app.crops.contains(p)) << p;
    EXPECT_EQ(app.crops.at(p), kWide);
    ASSERT_TRUE(app.develop.contains(p)) << p;
    EXPECT_EQ(app.develop.at(p), a);
  }
  EXPECT_FALSE(app.crops.contains(alone));
  EXPECT_FALSE(app.develop.contains(alone));
  store_crop(app, jpeg, CropRect{});
  store_develop_change(app, raw, AdjustParams{});
  for (const std::string& p : {raw, jpeg}) {
    EXPECT_FALSE(app.crops.contains(p)) << p;
    EXPECT_FALSE(app.develop.contains(p)) << p;
  }
}

}  // namespace
}  // namespace vt
