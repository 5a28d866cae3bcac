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
#include "support/job_wait.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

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
    app.transfer_form.mode = c.mode;
    if (c.dest) app.transfer_form.dest = "/dest";
    const StartButton b = transfer_start_button(app.transfer_form, c.targets);
    EXPECT_EQ(b.text, c.text);
    EXPECT_EQ(b.enabled, c.enabled) << c.text;
  }
  AppState app;
  EXPECT_EQ(export_start_button(app.export_form, 4).text, "Exporter 4 photo(s)");
  EXPECT_FALSE(export_start_button(app.export_form, 4).enabled);  // no destination
  app.export_form.dest = "/export";
  EXPECT_TRUE(export_start_button(app.export_form, 4).enabled);
  EXPECT_FALSE(export_start_button(app.export_form, 0).enabled);
  app.transfer_form.dest = "/dest";  // the other window's destination does not count
  app.export_form.dest.reset();
  EXPECT_FALSE(export_start_button(app.export_form, 4).enabled);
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
      app.transfer_form.dest = dest.path();
      start_transfer(app, targets);
      // On disk before the job has handled anything: the job carries these files.
      EXPECT_NE(sidecar_text(shoot).find("\"stars\": 4"), std::string::npos) << sidecar_text(shoot);
      EXPECT_FALSE(app.sidecar_dirty);
    } else {
      app.export_form.dest = out.path();
      start_export(app, targets);
      EXPECT_TRUE(app.sidecar_dirty);
      EXPECT_EQ(sidecar_text(shoot).find("\"stars\": 2"), std::string::npos);
    }
    ASSERT_TRUE(test::wait_job_ended(app)) << "the job never ended";
  }
  EXPECT_TRUE(fs::exists(dest.file("a.jpg")));
  EXPECT_TRUE(fs::exists(out.file("a.jpg")));
}

}  // namespace
}  // namespace vt
