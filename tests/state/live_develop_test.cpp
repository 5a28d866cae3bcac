// The loupe's live develop: the quick develop of the 400-pixel copy, the
// full-size develop after 40 ms of rest with one job in flight, the automatic
// develop, and the frame loop's intake of their results.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "state/app_state.h"
#include "state/folder_open.h"
#include "state/intake.h"
#include "textures/texture.h"
#include "support/open_wait.h"
#include "develop/adjust.h"
#include "state/live_develop.h"
#include "support/wait_until.h"

namespace vt {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

SharedImage grey(uint32_t w, uint32_t h, uint8_t v = 128) {
  ColorImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(size_t(w) * h * 4, v);
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return std::make_shared<const ColorImage>(std::move(img));
}

AdjustParams exposure(float ev) {
  AdjustParams p;
  p.brightness = ev;
  return p;
}

TextureHandle texture(const std::string& name) { return upload_texture(*grey(4, 4), name); }

// Takes in results until `done` holds (the jobs run on the pool); false when it never does.
template <class Done>
bool intake_until(AppState& app, Done done) {
  return test::wait_until([&] {
    take_in_results(app);
    return done();
  });
}

const std::string kA = "/f/a.jpg";

// A photo with a cached preview and its 400-pixel copy, settings last changed at t0.
struct Photo {
  AppState app;
  Instant t0 = Clock::now();
  explicit Photo(AdjustParams p = exposure(0.5f)) {
    app.develop[kA] = p;
    app.full_images[kA] = grey(60, 40);
    app.small_images[kA] = grey(30, 20);
    app.last_develop_change = t0;
  }
};

TEST(LiveDevelop, RestRuleIsStrictlyMoreThanFortyMilliseconds) {
  const Instant t0 = Clock::now();
  struct Case {
    Instant now;
    bool due;
  };
  const Case cases[] = {
      {t0, false},
      {t0 + milliseconds(40), false},
      {t0 + milliseconds(40) + nanoseconds(1), true},
      {t0 + std::chrono::seconds(3), true},
      {t0 - std::chrono::seconds(1), false},  // a change stamped later than now
  };
  for (const Case& c : cases)
    EXPECT_EQ(develop_rest_elapsed(t0, c.now), c.due)
        << std::chrono::duration_cast<nanoseconds>(c.now - t0).count() << " ns";
}

TEST(LiveDevelop, NeutralSettingsShowNothingAndStartNothing) {
  AppState app;
  app.small_images[kA] = grey(30, 20);
  app.develop_lo[kA] = DevelopTexture{exposure(0.3f), texture("old lo")};
  app.develop_hi[kA] = DevelopTexture{exposure(0.3f), texture("old hi")};
  const Instant later = app.last_develop_change + std::chrono::seconds(1);
  EXPECT_FALSE(live_develop(app, kA, later));  // no entry
  app.develop[kA] = AdjustParams{};            // all thirteen zero
  EXPECT_FALSE(live_develop(app, kA, later));
  EXPECT_FALSE(app.develop_hi_busy);
  EXPECT_EQ(app.develop_lo[kA].params, exposure(0.3f));
}

TEST(LiveDevelop, QuickDevelopFollowsTheSettingsFrameByFrame) {
  Photo ph;
  AppState& app = ph.app;
  app.slider_dragging = true;
  const auto first = live_develop(app, kA, ph.t0);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)->name, "manual::lo::/f/a.jpg::" + adjust_params_debug(exposure(0.5f)));
  EXPECT_EQ((*first)->width, 30u);
  EXPECT_EQ(live_develop(app, kA, ph.t0), first);  // same settings: no new develop
  app.develop[kA] = exposure(0.6f);
  const auto second = live_develop(app, kA, ph.t0);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(app.develop_lo[kA].params, exposure(0.6f));
  EXPECT_FALSE(app.develop_hi_busy);  // never during a drag
}

TEST(LiveDevelop, FullSizeDevelopWaitsForRestAndRunsOneAtATime) {
  Photo ph;
  AppState& app = ph.app;
  app.slider_dragging = true;
  live_develop(app, kA, ph.t0 + std::chrono::seconds(1));
  EXPECT_FALSE(app.develop_hi_busy);  // dragging
  app.slider_dragging = false;
  live_develop(app, kA, ph.t0 + milliseconds(40));
  EXPECT_FALSE(app.develop_hi_busy);  // not rested yet
  live_develop(app, kA, ph.t0 + milliseconds(41));
  EXPECT_TRUE(app.develop_hi_busy);
  EXPECT_EQ(app.develop_hi_path, kA);

  // The settings move on while the job runs: the quick develop follows, no
  // second job starts.
  app.develop[kA] = exposure(0.7f);
  app.last_develop_change = ph.t0 + milliseconds(50);
  const auto quick = live_develop(app, kA, ph.t0 + std::chrono::seconds(2));
  ASSERT_TRUE(quick);
  EXPECT_EQ(app.develop_lo[kA].params, exposure(0.7f));

  ASSERT_TRUE(intake_until(app, [&] { return !app.develop_hi_busy; }));
  ASSERT_EQ(app.develop_hi.count(kA), 1u);
  EXPECT_EQ(app.develop_hi[kA].params, exposure(0.5f));  // stored although stale
  EXPECT_EQ(app.develop_hi[kA].texture->width, 60u);
  EXPECT_EQ(app.develop_hi[kA].texture->name,
            "manual::hi::/f/a.jpg::" + adjust_params_debug(exposure(0.5f)));
  std::this_thread::sleep_for(milliseconds(20));
  take_in_results(app);
  EXPECT_EQ(app.develop_hi[kA].params, exposure(0.5f));  // exactly one job ran

  // The stale result does not match: a new job once the settings rest.
  EXPECT_EQ(live_develop(app, kA, ph.t0 + std::chrono::seconds(3)), quick);
  EXPECT_TRUE(app.develop_hi_busy);
  ASSERT_TRUE(intake_until(app, [&] { return !app.develop_hi_busy; }));
  const auto shown = live_develop(app, kA, ph.t0 + std::chrono::seconds(4));
  EXPECT_EQ(shown, std::optional<TextureHandle>(app.develop_hi[kA].texture));
  EXPECT_FALSE(app.develop_hi_busy);  // it matches: nothing more to do
}

TEST(LiveDevelop, ShownTextureFollowsThePrecedence) {
  const AdjustParams now = exposure(0.5f), older = exposure(0.2f);
  const TextureHandle hi_now = texture("hi now"), hi_old = texture("hi old"),
                      lo_old = texture("lo old");
  struct Case {
    const char* what;
    std::optional<DevelopTexture> hi, lo;
    TextureHandle shown;
  };
  const Case cases[] = {
      {"matching full size over any quick develop", DevelopTexture{now, hi_now},
       DevelopTexture{older, lo_old}, hi_now},
      {"a stale quick develop over a stale full size", DevelopTexture{older, hi_old},
       DevelopTexture{older, lo_old}, lo_old},
      {"a stale full size alone", DevelopTexture{older, hi_old}, std::nullopt, hi_old},
      {"nothing yet", std::nullopt, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    AppState app;  // no 400-pixel copy, a job in flight: nothing new is made
    app.develop[kA] = now;
    app.develop_hi_busy = true;
    if (c.hi) app.develop_hi[kA] = *c.hi;
    if (c.lo) app.develop_lo[kA] = *c.lo;
    const auto shown = live_develop(app, kA, Clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(shown.value_or(nullptr), c.shown) << c.what;
  }
}

// Settings read from the XMP sidecar, no preview decoded yet: the photo is
// loaded by the job itself. A photo that cannot be loaded ends the job all the
// same and is not started again for the same settings.
TEST(LiveDevelop, FileDevelopOfAnUnreadablePhotoClearsTheBusyFlag) {
  AppState app;
  const std::string path = "/nonexistent/folder/photo.jpg";
  app.develop[path] = exposure(0.4f);
  const Instant later = app.last_develop_change + std::chrono::seconds(1);
  EXPECT_FALSE(live_develop(app, path, later));
  ASSERT_TRUE(app.develop_hi_busy);
  ASSERT_TRUE(intake_until(app, [&] { return !app.develop_hi_busy; }));
  EXPECT_FALSE(live_develop(app, path, later));
  EXPECT_FALSE(app.develop_hi_busy);  // not retried for the same settings
  app.develop[path] = exposure(0.45f);
  live_develop(app, path, later);
  EXPECT_TRUE(app.develop_hi_busy);  // new settings: tried again
}

TEST(LiveDevelop, LateResultsForAnotherFolderAreDropped) {
  AppState app;
  app.develop[kA] = exposure(0.5f);
  app.develop_hi_busy = true;
  app.develop_hi_path = kA;
  app.develop_tx.send(DevelopResult{"/old/x.jpg", exposure(0.9f), grey(8, 8)});
  app.auto_tx.send(DevelopResult{"/old/y.jpg", exposure(0.9f), grey(8, 8)});
  take_in_results(app);
  EXPECT_TRUE(app.develop_hi_busy);
  EXPECT_EQ(app.develop_hi_path, kA);
  EXPECT_TRUE(app.develop_hi.empty());
  EXPECT_TRUE(app.auto_textures.empty());
  EXPECT_EQ(app.develop.count("/old/y.jpg"), 0u);
  EXPECT_FALSE(app.xmp_dirty);
}

TEST(LiveDevelop, FullSizeTexturesAreBoundedBesidesTheShownPhoto) {
  AppState app;
  app.loupe_path = "/f/p0.jpg";
  for (int i = 0; i < 14; ++i) {
    const std::string path = "/f/p" + std::to_string(i) + ".jpg";
    app.develop_hi_busy = true;
    app.develop_hi_path = path;
    app.develop_tx.send(DevelopResult{path, exposure(0.5f), grey(8, 8)});
    take_in_results(app);
    ASSERT_FALSE(app.develop_hi_busy);
  }
  EXPECT_EQ(app.develop_hi.size(), 9u);
  EXPECT_EQ(app.develop_hi.count("/f/p0.jpg"), 1u);  // the shown photo stays
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(app.develop_hi.count("/f/p" + std::to_string(i) + ".jpg"), 0u) << i;
  for (int i = 6; i < 14; ++i) EXPECT_EQ(app.develop_hi.count("/f/p" + std::to_string(i) + ".jpg"), 1u) << i;
}

// A flat grey 128 photo: black = p15 = p85 = e = 128, white = 138.
void expect_grey_auto_settings(const AdjustParams& p) {
  EXPECT_NEAR(p.brightness, 7.0 - std::log2(133.0), 1e-5);
  EXPECT_EQ(p.highlights, 0.0f);
  EXPECT_EQ(p.shadows, 0.0f);
  EXPECT_EQ(p.whites, 100.0f);
  EXPECT_EQ(p.blacks, -100.0f);
  EXPECT_EQ(p.contrast, 23.75f);
  EXPECT_EQ(p.temperature, 0.0f);
  EXPECT_EQ(p.tint, 0.0f);
  EXPECT_EQ(p.vibrance, 15.0f);
  EXPECT_EQ(p.saturation, 10.0f);
  EXPECT_EQ(p.texture, 0.0f);
  EXPECT_EQ(p.clarity, 0.0f);
  EXPECT_EQ(p.dehaze, 0.0f);
}

TEST(AutoDevelop, AppliedOnceThenManualEditsAreKept) {
  AppState app;
  const std::vector<std::string> photos = {kA, "/f/b.jpg", "/f/c.jpg", "/f/d.jpg", "/f/e.jpg"};
  for (const std::string& p : photos) app.full_images[p] = grey(40, 30);

  EXPECT_FALSE(request_auto_develop(app, kA));
  EXPECT_FALSE(request_auto_develop(app, kA));  // asked once, not every frame
  EXPECT_EQ(app.pending_auto.size(), 1u);
  ASSERT_TRUE(intake_until(app, [&] { return app.pending_auto.empty(); }));
  ASSERT_EQ(app.develop.count(kA), 1u);
  expect_grey_auto_settings(app.develop[kA]);
  EXPECT_TRUE(app.xmp_dirty);
  const auto shown = request_auto_develop(app, kA);
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)->name, "auto::/f/a.jpg");

  // A manual change, then four other photos: A's automatic texture is dropped.
  app.develop[kA].contrast = -30.0f;
  for (size_t i = 1; i < photos.size(); ++i) request_auto_develop(app, photos[i]);
  ASSERT_TRUE(intake_until(app, [&] { return app.pending_auto.empty(); }));
  EXPECT_EQ(app.auto_textures.size(), 4u);
  EXPECT_EQ(app.auto_textures.count(kA), 0u);
  EXPECT_FALSE(request_auto_develop(app, kA));
  EXPECT_TRUE(app.pending_auto.empty());  // not developed automatically again
  EXPECT_EQ(app.develop[kA].contrast, -30.0f);
}

// Opening a folder starts afresh: its photos are developed automatically once
// more, and no full-size develop of the previous folder holds the busy flag.
TEST(AutoDevelop, OpeningAFolderForgetsWhatWasApplied) {
  const std::string dir = ::testing::TempDir() + "loupe_auto_folder";
  std::filesystem::create_directories(dir);
  AppState app;
  app.auto_applied.insert(kA);
  app.develop_hi_busy = true;
  app.develop_hi_path = kA;
  app.develop_hi_recent = {kA};
  open_folder(app, dir);
  EXPECT_TRUE(app.auto_applied.empty());
  EXPECT_FALSE(app.develop_hi_path);
  EXPECT_TRUE(app.develop_hi_recent.empty());
  request_auto_develop(app, kA);
  EXPECT_EQ(app.pending_auto.count(kA), 1u);
  test::wait_folder_reads_ended();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vt
