// The cards of the "Ingest" window: the circle and the whole label, "##" and
// all, are one click target, as the toolkit's radio buttons are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "state/app_state.h"
#include "look/style.h"
#include "look/widgets.h"
#include "support/job_wait.h"
#include "support/open_wait.h"
#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "support/ui_harness.h"
#include "windows/ingest_window.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Click targets are derived from the style: the first row sits below the "SOURCE" title, the label
// begins after the square radio circle, and each case gets a fresh AppState so no earlier
// selection carries over.
TEST(IngestCards, ClickingTheLabelSelectsTheCard) {
  test::UiHarness ui(480.0f, 420.0f);
  test::TempDir a, b;
  const std::string label_a = "Carte EOS##2";  // a mount folder's name, shown whole
  // Rows from the top of the form: the "SOURCE" title, then one radio row per card.
  const ImGuiStyle& style = ImGui::GetStyle();
  float row_h = 0.0f;  // the frame height once a frame has set the font
  // The frame height depends on the font, which is only set once a frame has run, so an empty
  // frame is drawn to read it.
  ui.frame([&] { row_h = ImGui::GetFrameHeight(); }, ImVec2(-1.0f, -1.0f), false);
  // The title is measured at size 10.5, and one item spacing separates it from the first radio
  // row.
  const float first_top = text_size("SOURCE", 10.5f).y + style.ItemSpacing.y;
  // The circle is a square of frame height, so the label starts one frame height plus the inner
  // spacing from the left.
  const float label_left = row_h + style.ItemInnerSpacing.x;
  struct Case {
    const char* what;
    size_t row;  // card row clicked
    float x;     // from the label's left edge
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"first card, on its label", 0, 6.0f, a.path()},
      {"first card, on the text after ##", 0, text_size("Carte EOS##", size::text_body).x + 2.0f, a.path()},
      {"second card, on its label", 1, 6.0f, b.path()},
      {"second card, on its circle", 1, row_h * 0.5f - label_left, b.path()},
      {"beyond the label", 0, text_size(label_a, size::text_body).x + 12.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    AppState app;
    app.cards = {CardInfo{a.path(), label_a}, CardInfo{b.path(), "Carte Z"}};
    // Row 1, for example, is centred at first_top + row_h + ItemSpacing.y + row_h / 2.
    const float y = first_top + static_cast<float>(c.row) * (row_h + style.ItemSpacing.y) + row_h * 0.5f;
    ui.click([&] { ingest_window(app); }, ImVec2(label_left + c.x, y));
    EXPECT_EQ(app.ingest_form.source, c.chosen) << c.what;
  }
}

// The cases show Start enabled only with at least one file, no scan running and a destination, and
// also a backup folder when the backup box is ticked; a backup folder with the box unticked
// doesn't block it.
TEST(IngestWindow, StartActsOnlyWithPhotosNoScanAndTheDestinationsItNeeds) {
  struct Case {
    const char* what;
    size_t files;
    bool scanning;
    bool dest;
    bool backup;
    bool backup_dest;
    bool enabled;
  };
  const Case cases[] = {
      {"ready", 2, false, true, false, false, true},
      {"no photo found", 0, false, true, false, false, false},
      {"scan running", 2, true, true, false, false, false},
      {"no destination", 2, false, false, false, false, false},
      {"backup ticked, no backup folder", 2, false, true, true, false, false},
      {"backup ticked and chosen", 2, false, true, true, true, true},
      {"backup folder chosen, box unticked", 2, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    AppState app;
    // Only the count of files matters here, so one path is repeated.
    app.ingest_form.files.assign(c.files, "/card/DCIM/100MEDIA/A.JPG");
    app.ingest_form.scanning = c.scanning;
    if (c.dest) app.ingest_form.dest = "/photos";
    app.ingest_form.backup = c.backup;
    if (c.backup_dest) app.ingest_form.backup_dest = "/backup";
    EXPECT_EQ(ingest_start_enabled(app.ingest_form), c.enabled) << c.what;
  }
}

// "  shoot  " trims to "shoot", and " day_{seq:3} " with seq_start 7 gives day_007 and day_008,
// each keeping the source's ".JPG" extension.
TEST(IngestWindow, StartUsesTrimmedTemplatesAndNoBackupWhileTheBoxIsUnticked) {
  TempDir card, main_root, backup_root;
  test::write_photo(card.file("IMG_1.JPG"));
  test::write_photo(card.file("IMG_2.JPG"));
  AppState app;
  app.ingest_form.files = {card.file("IMG_1.JPG"), card.file("IMG_2.JPG")};
  app.ingest_form.dest = main_root.path();
  app.ingest_form.backup_dest = backup_root.path();  // chosen, then the box unticked
  app.ingest_form.backup = false;
  app.ingest_form.subfolder_template = "  shoot  ";
  app.ingest_form.name_template = " day_{seq:3} ";
  app.ingest_form.seq_start = 7;
  app.ingest_form.open_after = false;
  start_ingest(app);
  ASSERT_TRUE(app.job);
  EXPECT_EQ(app.job->kind, TransferMode::Ingest);
  EXPECT_EQ(app.job_total, 2u);
  // The files are only checked once the background job has ended.
  ASSERT_TRUE(test::wait_job_ended(app)) << "the job never ended";
  EXPECT_TRUE(app.job_errors.empty());
  EXPECT_TRUE(fs::exists(main_root.file("shoot/day_007.JPG")));
  EXPECT_TRUE(fs::exists(main_root.file("shoot/day_008.JPG")));
  // The backup folder is still set, but the unticked box means nothing is copied into it.
  EXPECT_TRUE(fs::is_empty(backup_root.path()));
  // The form keeps what was typed.
  EXPECT_EQ(app.ingest_form.subfolder_template, "  shoot  ");
  EXPECT_EQ(app.ingest_form.name_template, " day_{seq:3} ");
  EXPECT_EQ(app.ingest_form.files.size(), 2u);
}

}  // namespace
}  // namespace vt
