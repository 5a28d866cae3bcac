// A photo whose record holds a long keyword list costs a frame nothing per
// keyword, whichever view shows it: what the views and panels draw from a
// record they read in place, where a copy of the record per frame would make
// one allocation per keyword.
#include <gtest/gtest.h>

#include "frame/update.h"
#include "support/allocation_count.h"
#include "support/app_fixture.h"
#include "support/headless_ui.h"
#include "textures/texture.h"
#include "views/compare.h"

namespace vt {
namespace {

constexpr size_t kKeywords = 100000;

struct LongKeywords : ::testing::Test {
  AppState app;
  LongKeywords() {
    test::make_headless_context();
    test::show_photos(app, 4);
    ImageMeta& m = app.metas[test::photo(0)];
    m.stars = 3;
    m.iptc = IptcData{};
    // Longer than a string keeps in place: each copied keyword is allocated.
    for (size_t k = 0; k < kKeywords; ++k) m.iptc->keywords.push_back("mot-clé numéro " + std::to_string(k));
  }
  ~LongKeywords() override { ImGui::DestroyContext(); }

  // The allocations of one frame once the view has settled.
  size_t allocations_of_a_frame() {
    for (int i = 0; i < 3; ++i) frame();
    test::AllocationCount count;
    frame();
    return count.count();
  }
  void frame() {
    ImGui::NewFrame();
    update(app);
    ImGui::Render();
    flush_texture_deletes();
  }
};

TEST_F(LongKeywords, NoViewCopiesTheRecordPerFrame) {
  const struct {
    const char* name;
    ViewMode mode;
  } views[] = {{"grille", ViewMode::Grid}, {"loupe", ViewMode::Loupe}, {"comparaison", ViewMode::Compare}};
  for (const auto& v : views) {
    if (v.mode == ViewMode::Compare) toggle_compare(app);
    else app.view_mode = v.mode;
    ASSERT_EQ(app.view_mode, v.mode) << v.name;
    EXPECT_LT(allocations_of_a_frame(), kKeywords / 10) << v.name;
  }
}

}  // namespace
}  // namespace vt
