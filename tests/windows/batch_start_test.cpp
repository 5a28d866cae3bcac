// When the start buttons of the file-job windows act, and what their start
// hands the job: the form's settings as they are at the click.
#include <gtest/gtest.h>

#include <filesystem>

#include "state/app_state.h"
#include "state/intake.h"
#include "support/open_wait.h"
#include "support/transfer_fixture.h"
#include "windows/batch_start.h"
#include "windows/folder_browser.h"
#include "windows/ingest_window.h"
#include "support/wait_until.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void run_job(AppState& app) {
  ASSERT_TRUE(test::wait_until([&] {
    take_in_results(app);
    return !app.job;
  })) << "the job never ended";
}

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
    app.ingest_files.assign(c.files, "/card/DCIM/100MEDIA/A.JPG");
    app.source_scanning = c.scanning;
    if (c.dest) app.ingest_dest = "/photos";
    app.ingest_backup = c.backup;
    if (c.backup_dest) app.ingest_backup_dest = "/backup";
    EXPECT_EQ(ingest_start_enabled(app), c.enabled) << c.what;
  }
}

TEST(IngestWindow, StartUsesTrimmedTemplatesAndNoBackupWhileTheBoxIsUnticked) {
  TempDir card, main_root, backup_root;
  test::write_photo(card.file("IMG_1.JPG"));
  test::write_photo(card.file("IMG_2.JPG"));
  AppState app;
  app.ingest_files = {card.file("IMG_1.JPG"), card.file("IMG_2.JPG")};
  app.ingest_dest = main_root.path();
  app.ingest_backup_dest = backup_root.path();  // chosen, then the box unticked
  app.ingest_backup = false;
  app.ingest_subfolder_template = "  shoot  ";
  app.ingest_name_template = " day_{seq:3} ";
  app.ingest_seq_start = 7;
  app.ingest_open_after = false;
  start_ingest(app);
  ASSERT_TRUE(app.job);
  EXPECT_EQ(app.job->kind, TransferMode::Ingest);
  EXPECT_EQ(app.job_total, 2u);
  run_job(app);
  EXPECT_TRUE(app.job_errors.empty());
  EXPECT_TRUE(fs::exists(main_root.file("shoot/day_007.JPG")));
  EXPECT_TRUE(fs::exists(main_root.file("shoot/day_008.JPG")));
  EXPECT_TRUE(fs::is_empty(backup_root.path()));
  // The form keeps what was typed.
  EXPECT_EQ(app.ingest_subfolder_template, "  shoot  ");
  EXPECT_EQ(app.ingest_name_template, " day_{seq:3} ");
  EXPECT_EQ(app.ingest_files.size(), 2u);
}

TEST(BatchWindows, StartButtonTextAndEnabling) {
  struct Case {
    TransferMode mode;
    bool dest;
    size_t targets;
    const char* text;
    bool enabled;
  };
  const Case cases[] = {
      {TransferMode::Copy, true, 3, "Copier 3 photo(s)", true},
      {TransferMode::Move, true, 3, "Déplacer 3 photo(s)", true},
      {TransferMode::Copy, false, 3, "Copier 3 photo(s)", false},
      {TransferMode::Move, true, 0, "Déplacer 0 photo(s)", false},
  };
  for (const Case& c : cases) {
    AppState app;
    app.transfer_mode = c.mode;
    if (c.dest) app.transfer_dest = "/dest";
    const StartButton b = transfer_start_button(app, c.targets);
    EXPECT_EQ(b.text, c.text);
    EXPECT_EQ(b.enabled, c.enabled) << c.text;
  }
  AppState app;
  EXPECT_EQ(export_start_button(app, 4).text, "Exporter 4 photo(s)");
  EXPECT_FALSE(export_start_button(app, 4).enabled);  // no destination
  app.export_dest = "/export";
  EXPECT_TRUE(export_start_button(app, 4).enabled);
  EXPECT_FALSE(export_start_button(app, 0).enabled);
  app.transfer_dest = "/dest";  // the other window's destination does not count
  app.export_dest.reset();
  EXPECT_FALSE(export_start_button(app, 4).enabled);
}

// The folder's sidecar on disk, read back.
std::string sidecar_text(const TempDir& dir) { return test::read_text(dir.file(".vantelle.json")); }

TEST(BatchWindows, ACopyWritesThePendingSidecarsBeforeItStartsAnExportDoesNot) {
  TempDir shoot, dest, out;
  test::write_photo(shoot.file("a.jpg"));
  for (bool copy : {false, true}) {
    AppState app;
    test::open_folder_now(app, shoot.path());
    ASSERT_EQ(app.files.size(), 1u);
    app.metas[app.files[0]].stars = copy ? 4 : 2;
    app.sidecar_dirty = app.xmp_dirty = true;
    const std::vector<PhotoEntry> targets{{app.files[0], app.metas[app.files[0]]}};
    if (copy) {
      app.transfer_dest = dest.path();
      start_transfer(app, targets);
      // On disk before the job has handled anything: the job carries these files.
      EXPECT_NE(sidecar_text(shoot).find("\"stars\": 4"), std::string::npos) << sidecar_text(shoot);
      EXPECT_FALSE(app.sidecar_dirty);
    } else {
      app.export_dest = out.path();
      start_export(app, targets);
      EXPECT_TRUE(app.sidecar_dirty);
      EXPECT_EQ(sidecar_text(shoot).find("\"stars\": 2"), std::string::npos);
    }
    run_job(app);
  }
  EXPECT_TRUE(fs::exists(dest.file("a.jpg")));
  EXPECT_TRUE(fs::exists(out.file("a.jpg")));
}

}  // namespace
}  // namespace vt
