/*
 * These tests pin down which photo counts as current and check that each edit acts on that photo
 * alone. The edits covered are stars, colour labels, the tag and reject toggles, IPTC form parsing
 * and crops. One table of view setups drives both current_photo and the setters, so a setter
 * writes exactly the path current_photo returns, or nothing when it returns none. Each edit that
 * writes marks both sidecar_dirty and xmp_dirty.
 */
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/record_edits.h"
#include "state/current_photo.h"
#include "support/app_fixture.h"

namespace vt {
namespace {

using test::photo;
using test::show_photos;

using Paths = std::vector<std::string>;

// One view setup together with the path current_photo should give for it, or nullopt when no photo
// should be current.
struct Selection {
  const char* what;
  ViewMode mode;
  Paths compare;
  size_t compare_selected;
  std::optional<Paths> burst;
  size_t strip_index;
  std::optional<size_t> current;
  std::optional<std::string> expected;
};

// Always three files, all visible, so current indexes into {a, b, c}.
void select(AppState& app, const Selection& s) {
  app.files = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"};
  app.visible = app.files;
  app.view_mode = s.mode;
  app.compare_list = s.compare;
  app.compare_selected = s.compare_selected;
  app.strip_burst = s.burst;
  app.strip_index = s.strip_index;
  app.current = s.current;
}

// Traced rule: in Compare view, an in-range compare_selected picks from compare_list. Otherwise a
// non-empty strip burst gives strip_burst[strip_index], with an index past the end clamped to the
// last photo (index 9 in {b, c} gives c). Otherwise visible[current] is used, and current 3 past
// the three files gives none.
const std::vector<Selection>& selections() {
  static const std::vector<Selection> cases = {
      {"compare pane", ViewMode::Compare, {"/f/b.jpg", "/f/c.jpg"}, 1, Paths{"/f/a.jpg", "/f/b.jpg"}, 0, 0,
       "/f/c.jpg"},
      {"compare index beyond: strip", ViewMode::Compare, {"/f/b.jpg"}, 1, Paths{"/f/a.jpg", "/f/b.jpg"}, 1, 2,
       "/f/b.jpg"},
      {"compare index beyond, no strip: list", ViewMode::Compare, {"/f/b.jpg"}, 3, std::nullopt, 0, 2, "/f/c.jpg"},
      {"compare list outside compare view is ignored", ViewMode::Grid, {"/f/b.jpg"}, 0, std::nullopt, 0, 0,
       "/f/a.jpg"},
      {"strip index beyond: last photo", ViewMode::Loupe, {}, 0, Paths{"/f/b.jpg", "/f/c.jpg"}, 9, 0, "/f/c.jpg"},
      {"strip applies in the grid too", ViewMode::Grid, {}, 0, Paths{"/f/c.jpg", "/f/b.jpg"}, 1, 0, "/f/b.jpg"},
      {"empty strip burst: list", ViewMode::Loupe, {}, 0, Paths{}, 0, 1, "/f/b.jpg"},
      {"current beyond the list: none", ViewMode::Grid, {}, 0, std::nullopt, 0, 3, std::nullopt},
      {"no current: none", ViewMode::Grid, {}, 0, std::nullopt, 0, std::nullopt, std::nullopt},
  };
  return cases;
}

TEST(CurrentPhoto, Rule) {
  for (const Selection& s : selections()) {
    AppState app;
    select(app, s);
    EXPECT_EQ(current_photo(app), s.expected) << s.what;
  }
}

// With a current photo, set_stars creates exactly one record, at the expected path. Without one,
// neither set_stars nor set_color_label creates a record or marks anything dirty.
TEST(CullingEdits, SettersActOnTheCurrentPhotoOrNothing) {
  for (const Selection& s : selections()) {
    AppState app;
    select(app, s);
    set_stars(app, 3);
    if (!s.expected) {
      EXPECT_TRUE(app.metas.empty()) << s.what;
      EXPECT_FALSE(app.sidecar_dirty || app.xmp_dirty) << s.what;
      set_color_label(app, 2);
      EXPECT_TRUE(app.metas.empty()) << s.what;
      continue;
    }
    ASSERT_EQ(app.metas.size(), 1u) << s.what;
    EXPECT_EQ(app.metas.at(*s.expected).stars, 3) << s.what;
    EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty) << s.what;
  }
}

TEST(CullingEdits, StarsAndLabels) {
  AppState app;
  select(app, {"list", ViewMode::Grid, {}, 0, std::nullopt, 0, 0, "/f/a.jpg"});
  const std::string a = "/f/a.jpg";

  // Zero stars still creates a record, equal to a default ImageMeta.
  set_stars(app, 0);  // a default record, no content
  ASSERT_TRUE(app.metas.count(a));
  EXPECT_EQ(app.metas.at(a), ImageMeta{});

  // Stars are not clamped.
  set_stars(app, 9);  // stored as passed
  EXPECT_EQ(app.metas.at(a).stars, 9);

  // Pressing the label already stored clears it, and any other value replaces it, 0 included: 3
  // sets 3, 3 again clears, 2 sets 2, 0 sets 0, 0 again clears.
  const std::pair<uint8_t, std::optional<uint8_t>> labels[] = {{3, 3}, {3, std::nullopt}, {3, 3},
                                                               {2, 2}, {0, 0},            {0, std::nullopt}};
  for (const auto& [press, after] : labels) {
    set_color_label(app, press);
    EXPECT_EQ(app.metas.at(a).color, after) << int(press);
  }

  // The same value again still marks both sidecars.
  app.sidecar_dirty = app.xmp_dirty = false;
  set_stars(app, 9);
  EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty);
}

TEST(CullingEdits, IptcForm) {
  AppState app;
  app.iptc_form.creator = " \t Anne\xC2\xA0";
  app.iptc_form.copyright = "\xE3\x80\x80(c) A\xE2\x80\xAF";
  app.iptc_form.headline = "\n \r\n";
  app.iptc_form.caption = "  ligne 1\nligne 2 \n";
  app.iptc_form.city = "Saint\xE2\x80\x82Malo";
  app.iptc_form.country = "";
  app.iptc_form.keywords = " mer , ,\xE2\x80\x83,Mer;plage, mer,\n";
  const IptcData i = iptc_from_form(app.iptc_form);
  EXPECT_EQ(i, (IptcData{"Anne", "(c) A", "", "ligne 1\nligne 2", {"mer", "Mer;plage", "mer"},
                         "Saint\xE2\x80\x82Malo", ""}));
  EXPECT_EQ(app.iptc_form.creator, " \t Anne\xC2\xA0");  // the form is left as it is
  EXPECT_FALSE(app.sidecar_dirty);

  // A keyword text of only blanks gives no keywords, while ';' and a newline do not split.
  app.iptc_form.keywords = "  \t ";
  EXPECT_TRUE(iptc_from_form(app.iptc_form).keywords.empty());
  app.iptc_form.keywords = "a;b\nc";
  EXPECT_EQ(iptc_from_form(app.iptc_form).keywords, std::vector<std::string>{"a;b\nc"});
  // Neither a lone continuation byte nor a non-space letter is trimmed.
  app.iptc_form.keywords = "\x85x\xC3\xA0";
  EXPECT_EQ(iptc_from_form(app.iptc_form).keywords, std::vector<std::string>{"\x85x\xC3\xA0"});
}

// A default state has no current photo, so neither toggle creates a record.
TEST(Toggles, NoCurrentPhotoChangesNothing) {
  AppState app;
  toggle_tagged(app);
  toggle_reject(app);
  EXPECT_TRUE(app.metas.empty());
  EXPECT_FALSE(app.sidecar_dirty);
  EXPECT_FALSE(app.xmp_dirty);
}

// Toggling tagged twice leaves an all-default record in place rather than erasing it; outside Hide
// mode, reject leaves current unchanged.
TEST(Toggles, FlipTheCurrentPhotosRecord) {
  AppState app;
  show_photos(app, 3);
  app.current = 1;
  toggle_tagged(app);
  ASSERT_TRUE(app.metas.count(photo(1)));
  EXPECT_TRUE(app.metas[photo(1)].tagged);
  EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty);
  toggle_tagged(app);  // an all-default record stays
  ASSERT_TRUE(app.metas.count(photo(1)));
  EXPECT_FALSE(app.metas[photo(1)].tagged);
  toggle_reject(app);
  EXPECT_TRUE(app.metas[photo(1)].reject);
  EXPECT_EQ(app.current, 1u);
}

// Under Hide, the rejected photo leaves visible: current 2 of three becomes 0, and with a single
// photo the list empties and current becomes none.
TEST(Toggles, RejectUnderHideRejectsHidesThePhoto) {
  AppState app;
  show_photos(app, 3);
  app.filters.reject_mode = RejectMode::Hide;
  app.current = 2;
  toggle_reject(app);
  EXPECT_EQ(app.visible, (std::vector<std::string>{photo(0), photo(1)}));
  EXPECT_EQ(app.current, 0u);
  show_photos(app, 1);
  app.metas.clear();
  toggle_reject(app);
  EXPECT_TRUE(app.visible.empty());
  EXPECT_FALSE(app.current.has_value());
}

// Reading a crop never inserts one: a missing crop comes back as the full 0 to 1 frame.
TEST(CropRectOf, StoredCropOrFullFrame) {
  AppState app;
  app.crops[photo(0)] = CropRect{0.1f, 0.2f, 0.9f, 0.8f};
  EXPECT_FLOAT_EQ(crop_rect_of(app, photo(0)).left, 0.1f);
  const CropRect full = crop_rect_of(app, photo(1));
  EXPECT_EQ(full.left, 0.0f);
  EXPECT_EQ(full.bottom, 1.0f);
  EXPECT_EQ(app.crops.size(), 1u);
}

// A crop within a thousandth of the full frame, such as {0.0005, 0, 1, 0.9995}, erases the stored
// entry instead of being stored. Both dirty flags are set either way, and other photos' crops stay
// untouched.
TEST(StoreCrop, StoresACropAndRemovesTheFullFrame) {
  struct Case {
    const char* name;
    CropRect crop;
    bool stored;
  };
  const Case cases[] = {
      {"a crop is stored", {0.1f, 0.0f, 0.9f, 1.0f}, true},
      {"the full frame removes the stored crop", {0, 0, 1, 1}, false},
      {"within a thousandth of the frame removes it", {0.0005f, 0, 1, 0.9995f}, false},
  };
  for (const Case& c : cases) {
    AppState app;
    app.crops[photo(0)] = CropRect{0.2f, 0.2f, 0.8f, 0.8f};
    app.crops[photo(1)] = CropRect{0.3f, 0.3f, 0.7f, 0.7f};
    store_crop(app, photo(0), c.crop);
    EXPECT_TRUE(app.sidecar_dirty && app.xmp_dirty) << c.name;
    ASSERT_EQ(app.crops.count(photo(0)), c.stored ? 1u : 0u) << c.name;
    if (c.stored) {
      EXPECT_FLOAT_EQ(app.crops.at(photo(0)).left, c.crop.left) << c.name;
    }
    EXPECT_FLOAT_EQ(app.crops.at(photo(1)).left, 0.3f) << c.name;  // other photos untouched
  }
}

}  // namespace
}  // namespace vt
