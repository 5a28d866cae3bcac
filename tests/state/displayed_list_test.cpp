/*
 * Tests how the displayed list is built. refresh_visible filters app.files by rating, reject mode,
 * color, tag and search text, and sorts by name or rating. It folds each burst into one
 * representative and keeps app.current on the same photo where it can. It queues thumbnail work
 * only for displayed photos that still have neither a thumbnail nor an error. sort_displayed is
 * first tested on its own, and the fixture starts each other test with four files and a fresh work
 * queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/displayed_list.h"
#include "catalog/displayed_list.h"
#include "state/record_edits.h"
#include "support/queue_picks.h"

namespace vt {
namespace {

// Prefixes each name with "/f/", matching the keys used for metas, exif and thumbnails.
std::vector<std::string> in_f(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back("/f/" + std::string(n));
  return out;
}

TEST(SortDisplayed, RatingOrderWhateverTheInputOrder) {
  std::unordered_map<std::string, ImageMeta> metas;
  metas["/f/a.jpg"].stars = 2;
  metas["/f/b.jpg"].stars = 5;
  metas["/f/c.jpg"].stars = 2;
  metas["/f/e.jpg"].stars = 127;  // the XMP reader may store ratings above 5
  // Stars run from most to fewest, and the tie between a and c keeps name order, with unrated d
  // last. Both input orders give this same result.
  const std::vector<std::string> want = in_f({"e.jpg", "b.jpg", "a.jpg", "c.jpg", "d.jpg"});
  for (auto input : {in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}),
                     in_f({"d.jpg", "c.jpg", "e.jpg", "a.jpg", "b.jpg"})}) {
    sort_displayed(input, true, metas);
    EXPECT_EQ(input, want);
  }
  auto shuffled = in_f({"d.jpg", "B.jpg", "a.jpg"});
  sort_displayed(shuffled, false, metas);
  // Name order compares bytes, so "B.jpg" sorts before "a.jpg".
  EXPECT_EQ(shuffled, in_f({"B.jpg", "a.jpg", "d.jpg"}));
}

class DisplayedList : public ::testing::Test {
 protected:
  void SetUp() override {
    app.files = in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    app.work_queue = std::make_shared<WorkQueue>();
  }
  // Uses operator[], so the first use adds a default ImageMeta for that photo.
  ImageMeta& meta(const char* name) { return app.metas["/f/" + std::string(name)]; }
  std::vector<std::string> shown_with_search(const std::string& text) {
    app.search_text = text;
    refresh_visible(app);
    return app.visible;
  }
  AppState app;
};

FilterSettings filters(std::optional<uint8_t> min_stars, std::optional<uint8_t> color, bool tagged,
                       RejectMode reject) {
  FilterSettings f;
  f.min_stars = min_stars;
  f.color = color;
  f.tagged_only = tagged;
  f.reject_mode = reject;
  return f;
}

TEST_F(DisplayedList, FiltersByRatingRejectLabelAndTag) {
  meta("a.jpg").stars = 3;
  meta("b.jpg").stars = 5;
  meta("b.jpg").reject = true;
  meta("c.jpg").color = 2;
  meta("c.jpg").tagged = true;
  const struct {
    const char* label;
    FilterSettings f;
    std::vector<std::string> want;
  } cases[] = {
      {"no filter", filters({}, {}, false, RejectMode::All), in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"})},
      {"three stars or more", filters(3, {}, false, RejectMode::All), in_f({"a.jpg", "b.jpg"})},
      {"hide rejects", filters({}, {}, false, RejectMode::Hide), in_f({"a.jpg", "c.jpg", "d.jpg"})},
      {"rejects only", filters({}, {}, false, RejectMode::Only), in_f({"b.jpg"})},
      {"yellow", filters({}, 2, false, RejectMode::All), in_f({"c.jpg"})},
      {"red", filters({}, 1, false, RejectMode::All), {}},
      {"tagged", filters({}, {}, true, RejectMode::All), in_f({"c.jpg"})},
      {"all tests together", filters(3, {}, false, RejectMode::Hide), in_f({"a.jpg"})},
  };
  for (const auto& c : cases) {
    app.filters = c.f;
    refresh_visible(app);
    EXPECT_EQ(app.visible, c.want) << c.label;
    EXPECT_EQ(app.current.has_value(), !c.want.empty()) << c.label;
  }
}

TEST_F(DisplayedList, SearchesNamesDescriptionsAndCamera) {
  app.files = in_f({"IMG_1.jpg", "beach.jpg", "dock.jpg", "\xff" "img.jpg", "port.jpg", "road.jpg"});
  IptcData beach;
  beach.copyright = "summer corp";
  beach.keywords = {"sand", "été"};
  app.metas["/f/beach.jpg"].iptc = beach;
  IptcData dock;
  dock.keywords = {"summer"};
  dock.city = "Οδος";  // Greek, with a final sigma in the lower-case form
  app.metas["/f/dock.jpg"].iptc = dock;
  app.exif["/f/port.jpg"].camera = "Canon EOS R5";
  app.exif["/f/road.jpg"].lens = "RF 24-70";

  EXPECT_EQ(shown_with_search("  IMG \t"), in_f({"IMG_1.jpg"}));  // the non-UTF-8 name is skipped
  // The ideographic space counts as white space too, so this search filters nothing.
  EXPECT_EQ(shown_with_search(" \u3000 ").size(), app.files.size());  // only white space: no search
  EXPECT_EQ(shown_with_search("canon"), in_f({"port.jpg"}));
  EXPECT_EQ(shown_with_search("rf 24"), in_f({"road.jpg"}));
  EXPECT_EQ(shown_with_search("summer"), in_f({"dock.jpg"}));  // copyright is never searched
  EXPECT_EQ(shown_with_search("ÉTÉ"), in_f({"beach.jpg"}));
  EXPECT_EQ(shown_with_search("ΟΔΟΣ"), in_f({"dock.jpg"}));  // key ends in ς like the text
  // Six files, five results: the name with the \xff byte is never matched.
  EXPECT_EQ(shown_with_search(".JPG").size(), 5u);
  EXPECT_TRUE(shown_with_search("nothing like it").empty());
  EXPECT_FALSE(app.current);
}

TEST_F(DisplayedList, SortsByNameOrRatingAndKeepsTheCurrentPhoto) {
  app.files = in_f({"IMG_10.jpg", "IMG_9.jpg", "Z.jpg", "a.jpg"});
  refresh_visible(app);
  // Plain byte order puts IMG_10 before IMG_9 and Z before a.
  EXPECT_EQ(app.visible, in_f({"IMG_10.jpg", "IMG_9.jpg", "Z.jpg", "a.jpg"}));

  app.files = in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
  meta("a.jpg").stars = 2;
  meta("b.jpg").stars = 5;
  meta("c.jpg").stars = 2;
  refresh_visible(app);
  app.current = 2;  // c.jpg
  app.sort_by_rating = true;
  refresh_visible(app);
  // Sorted by rating the list is b(5), a(2), c(2), d, so c stays at index 2.
  EXPECT_EQ(app.visible, in_f({"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(app.current, 2u);

  meta("c.jpg").stars = 5;  // rated while sorted: it moves and stays current
  refresh_visible(app);
  // c now ties b at 5 stars, and b comes first by name, so c moves to index 1 and stays current.
  EXPECT_EQ(app.visible, in_f({"b.jpg", "c.jpg", "a.jpg", "d.jpg"}));
  EXPECT_EQ(app.current, 1u);

  meta("c.jpg").reject = true;  // rejected while rejects are hidden: the first becomes current
  app.filters.reject_mode = RejectMode::Hide;
  refresh_visible(app);
  EXPECT_EQ(app.visible, in_f({"b.jpg", "a.jpg", "d.jpg"}));
  // c is hidden, so current falls back to index 0.
  EXPECT_EQ(app.current, 0u);
}

TEST_F(DisplayedList, BurstGroupingShowsRepresentatives) {
  app.group_bursts = true;
  refresh_visible(app);  // no burst yet: grouping filters nothing
  EXPECT_EQ(app.visible.size(), 4u);

  app.bursts = {in_f({"b.jpg", "a.jpg", "c.jpg"})};
  app.strip_burst = app.bursts[0];
  app.strip_index = 7;  // beyond the end: the burst's last photo is the current one
  refresh_visible(app);
  EXPECT_EQ(app.visible, in_f({"b.jpg"}));  // d.jpg has no capture time: hidden as well
  EXPECT_EQ(app.current, 0u);
  // refresh_visible leaves the strip state as it was, out-of-range index included.
  EXPECT_EQ(app.strip_burst, app.bursts[0]);
  EXPECT_EQ(app.strip_index, 7u);

  app.view_mode = ViewMode::Compare;  // the compare selection wins over the strip
  app.compare_list = in_f({"d.jpg", "b.jpg"});
  app.compare_selected = 1;
  app.group_bursts = false;
  refresh_visible(app);
  // compare_selected 1 is b.jpg. Ungrouped, the list is a, b, c, d, so b sits at index 1.
  EXPECT_EQ(app.current, 1u);
}

// A burst taken in the order b, a, c, e, d stands for itself by its first
// photo, in that order, that the filters let through.
TEST_F(DisplayedList, BurstShownByItsFirstPhotoThatPasses) {
  app.files = in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "z.jpg"});
  app.bursts = {in_f({"b.jpg", "a.jpg", "c.jpg", "e.jpg", "d.jpg"}), in_f({"z.jpg"})};
  app.group_bursts = true;
  meta("b.jpg").reject = true;
  meta("e.jpg").stars = 3;
  meta("c.jpg").color = 2;
  meta("d.jpg").tagged = true;
  meta("z.jpg").stars = 4;
  struct Case {
    const char* what;
    FilterSettings f;
    const char* search;
    std::vector<std::string> want;
  };
  // Each filter picks the burst's first passing photo in burst order. Hidden rejects skip b for a,
  // three stars give e, yellow gives c, tagged gives d. The trimmed, case-blind search gives d,
  // and at four stars only the single-photo burst z remains.
  const Case cases[] = {
      {"no filter", {}, "", in_f({"b.jpg", "z.jpg"})},
      {"first photo rejected, rejects hidden", filters({}, {}, false, RejectMode::Hide), "", in_f({"a.jpg", "z.jpg"})},
      {"rejects only", filters({}, {}, false, RejectMode::Only), "", in_f({"b.jpg"})},
      {"three stars or more", filters(3, {}, false, RejectMode::All), "", in_f({"e.jpg", "z.jpg"})},
      {"yellow", filters({}, 2, false, RejectMode::All), "", in_f({"c.jpg"})},
      {"tagged", filters({}, {}, true, RejectMode::All), "", in_f({"d.jpg"})},
      {"search", {}, " D.JPG ", in_f({"d.jpg"})},
      {"nothing of the burst passes", filters(4, {}, false, RejectMode::All), "", in_f({"z.jpg"})},
  };
  for (const Case& c : cases) {
    app.filters = c.f;
    app.search_text = c.search;
    refresh_visible(app);
    EXPECT_EQ(app.visible, c.want) << c.what;
  }
}

TEST_F(DisplayedList, KeptPhotoOfABurstStaysDisplayedWithRejectsHidden) {
  app.files = in_f({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  app.bursts = {app.files};
  app.group_bursts = true;
  app.filters.reject_mode = RejectMode::Hide;
  refresh_visible(app);
  app.strip_burst = app.bursts[0];
  app.strip_index = 2;
  app.view_mode = ViewMode::Loupe;
  keep_strip_photo(app);  // "✓ Garder cette photo" on the third
  // Keeping the third photo rejects the other four in the burst, so with rejects hidden only c.jpg
  // is displayed.
  for (const char* other : {"a.jpg", "b.jpg", "d.jpg", "e.jpg"}) EXPECT_TRUE(meta(other).reject) << other;
  EXPECT_EQ(app.visible, in_f({"c.jpg"}));
  EXPECT_EQ(app.current, 0u);

  app.strip_burst.reset();  // the strip closed, the kept photo is still the one shown
  refresh_visible(app);
  // The other four are rejected in their metadata, so c alone stays shown even after the strip
  // closes.
  EXPECT_EQ(app.visible, in_f({"c.jpg"}));
}

TEST_F(DisplayedList, QueuesOnlyPhotosStillWithoutThumbnail) {
  app.thumb_textures["/f/a.jpg"] = std::make_shared<Texture>();
  app.thumb_errors["/f/c.jpg"] = "bad file";
  refresh_visible(app);
  // a has a thumbnail and c has an error, so only b and d are missing, and they are queued in
  // display order.
  EXPECT_EQ(app.thumbs_missing, 2u);
  EXPECT_EQ(app.work_queue->pending_count(), 2u);
  std::vector<std::string> queued;
  while (auto p = test::try_take_next(*app.work_queue)) queued.push_back(*p);
  EXPECT_EQ(queued, in_f({"b.jpg", "d.jpg"}));

  app.filters.min_stars = 1;  // nothing displayed: the queue empties
  refresh_visible(app);
  EXPECT_TRUE(app.visible.empty());
  EXPECT_FALSE(app.current);
  EXPECT_EQ(app.thumbs_missing, 0u);
  // With nothing displayed the pending work is withdrawn and the count drops to 0.
  EXPECT_EQ(app.work_queue->pending_count(), 0u);

  app.work_queue.reset();  // without a queue the count is kept all the same
  app.filters = {};
  refresh_visible(app);
  // The missing count is still worked out without a work queue: b and d again.
  EXPECT_EQ(app.thumbs_missing, 2u);
}

}  // namespace
}  // namespace vt
