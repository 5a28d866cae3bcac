// The IPTC batch form: the merge of the form into a photo, when the apply acts,
// and which photos it writes.
#include <gtest/gtest.h>

#include "state/app_state.h"
#include "state/record_edits.h"

namespace vt {
namespace {

using Keywords = std::vector<std::string>;

IptcData filled() {
  return IptcData{"Ann", "© Ann", "Old title", "Old caption", {"old", "kw"}, "Lyon", "France"};
}

// An empty form leaves the photo as it was, and a city-only form changes only the city. A form
// keyword list replaces the stored {"old", "kw"} whole instead of being appended to it.
TEST(IptcMerge, NonEmptyFieldsOverwriteAndAKeywordListReplaces) {
  struct Case {
    const char* what;
    IptcData form;
    IptcData expected;
  };
  IptcData city_only;
  city_only.city = "Nantes";
  IptcData city_changed = filled();
  city_changed.city = "Nantes";

  IptcData keywords_only;
  keywords_only.keywords = {"mer", "plage"};
  IptcData keywords_replaced = filled();
  keywords_replaced.keywords = {"mer", "plage"};

  const IptcData all{"Bob", "© Bob", "T", "C", {"k"}, "Brest", "Belgique"};
  const Case cases[] = {
      {"empty form", IptcData{}, filled()},
      {"city only", city_only, city_changed},
      {"keywords only", keywords_only, keywords_replaced},
      {"every field", all, all},
  };
  for (const Case& c : cases) {
    IptcData photo = filled();
    merge_iptc(photo, c.form);
    EXPECT_EQ(photo, c.expected) << c.what;
  }
}

// The keyword text is split on commas, each piece is trimmed, and empty pieces are dropped: "  mer
// ,, plage ,  ,soleil  " gives {mer, plage, soleil}. A blank city counts as empty, and " Brest "
// alone is enough to enable the apply.
TEST(IptcForm, BlanksAndEmptyKeywordPiecesCountAsEmpty) {
  struct Case {
    const char* keywords;
    const char* city;
    Keywords parsed;
    bool enabled;
  };
  const Case cases[] = {
      {"  mer ,, plage ,  ,soleil  ", "", {"mer", "plage", "soleil"}, true},
      {" , ,, ", "", {}, false},
      {"", "   ", {}, false},
      {"", " Brest ", {}, true},
  };
  for (const Case& c : cases) {
    AppState app;
    app.iptc_form.keywords = c.keywords;
    app.iptc_form.city = c.city;
    const IptcData form = iptc_from_form(app.iptc_form);
    EXPECT_EQ(form.keywords, c.parsed) << c.keywords;
    // The 3 is the number of target photos; the check after the loop shows that 0 targets disable
    // the apply even with a city.
    EXPECT_EQ(iptc_apply_enabled(form, 3), c.enabled) << c.keywords << "|" << c.city;
  }
  AppState app;
  app.iptc_form.city = "Brest";
  EXPECT_FALSE(iptc_apply_enabled(iptc_from_form(app.iptc_form), 0));  // no target
}

// Three visible files: a has a full record and 3 stars, b is only tagged, and c has no record at
// all.
struct IptcApply : ::testing::Test {
  AppState app;
  void SetUp() override {
    app.files = {"/f/a.jpg", "/f/b.jpg", "/f/c.jpg"};
    app.visible = app.files;
    app.metas["/f/a.jpg"].iptc = filled();
    app.metas["/f/a.jpg"].stars = 3;
    app.metas["/f/b.jpg"].tagged = true;
  }
};

// The Displayed scope writes all three visible photos and returns that count. The city is trimmed
// to "Nantes", a keeps its other fields and stars, and c gets a new default record holding only
// the city.
TEST_F(IptcApply, DisplayedScopeWritesTheCityAndCreatesMissingRecords) {
  app.iptc_form.city = " Nantes ";
  app.iptc_form.scope = BatchScope::Displayed;
  EXPECT_EQ(apply_iptc_form(app), 3u);
  IptcData a = filled();
  a.city = "Nantes";
  EXPECT_EQ(app.metas.at("/f/a.jpg").iptc, a);
  EXPECT_EQ(app.metas.at("/f/a.jpg").stars, 3);
  IptcData only_city;
  only_city.city = "Nantes";
  ImageMeta c_expected;  // stars 0, not tagged, not rejected
  c_expected.iptc = only_city;
  EXPECT_EQ(app.metas.at("/f/c.jpg"), c_expected);
  EXPECT_TRUE(app.sidecar_dirty);
  EXPECT_TRUE(app.xmp_dirty);
  EXPECT_EQ(app.iptc_form.city, " Nantes ");  // the form stays as typed
}

// The Tagged scope reaches b even though the filter hides it, writes only b, and leaves a
// unchanged and c without a record.
TEST_F(IptcApply, TaggedScopeWritesHiddenTaggedPhotosOnly) {
  app.visible = {"/f/a.jpg"};  // b is hidden by a filter
  app.iptc_form.city = "Nantes";
  app.iptc_form.scope = BatchScope::Tagged;
  EXPECT_EQ(apply_iptc_form(app), 1u);
  ASSERT_TRUE(app.metas.at("/f/b.jpg").iptc);
  EXPECT_EQ(app.metas.at("/f/b.jpg").iptc->city, "Nantes");
  EXPECT_EQ(app.metas.at("/f/a.jpg").iptc, filled());
  EXPECT_FALSE(app.metas.count("/f/c.jpg"));
}

// " , " parses to no keywords and the caption is blank, so the form is empty: nothing is written,
// no record is created and the sidecar is not marked dirty.
TEST_F(IptcApply, AnEmptyFormWritesNothing) {
  app.iptc_form.keywords = " , ";
  app.iptc_form.caption = "  ";
  EXPECT_EQ(apply_iptc_form(app), 0u);
  EXPECT_EQ(app.metas.at("/f/a.jpg").iptc, filled());
  EXPECT_FALSE(app.metas.count("/f/c.jpg"));
  EXPECT_FALSE(app.sidecar_dirty);
}

}  // namespace
}  // namespace vt
