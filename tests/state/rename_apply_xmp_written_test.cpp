// A rename carries what this program last wrote in each sidecar ("xmp_written"
// of ".vantelle.json") to the sidecar's new name: a change another program
// makes there afterwards is taken in at the next open, as before the rename.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "catalog/folder_listing.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_pending.h"
#include "state/app_state.h"
#include "state/folder_load.h"
#include "state/rename_apply.h"
#include "support/open_wait.h"
#include "support/rated_pair.h"
#include "support/records.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::foreign_packet;
using test::rated;
using test::rated_packet;
using test::read_text;
using test::TempDir;
using test::write_text;

std::optional<std::string> written_entry(const std::string& folder, const std::string& sidecar) {
  XmpPending written;
  load_sidecar_json(folder, nullptr, &written);
  const auto it = written.find(sidecar);
  return it == written.end() ? std::nullopt : it->second;
}

int stars_at_open(const std::string& folder, const std::string& photo) {
  const std::atomic<bool> go_on{false};
  const FolderRecords r = read_folder_records(folder, list_folder(folder), go_on);
  const auto it = r.metas.find(photo);
  return it == r.metas.end() ? 0 : it->second.stars;
}

// A photo's record (4 stars) is ahead of the sidecar this program wrote (3
// stars): until someone else changes the sidecar, the record wins at the open.
TEST(RenameXmpWritten, TheRenamedSidecarKeepsWhatThisProgramLastWroteThere) {
  struct Case {
    const char* what;
    bool changed_before;  // another program rated a.xmp 2 before the folder was opened
    bool changed_after;   // another program rates the renamed sidecar 1
    int stars_at_open;
  };
  const Case cases[] = {
      {"left alone", false, false, 4},
      {"changed after the rename", false, true, 1},
      {"changed before the rename", true, false, 2},
  };
  const std::string ours = rated_packet("a.jpg", 3);
  for (const Case& c : cases) {
    TempDir dir;
    const std::string photo = dir.file("a.jpg");
    write_text(photo, "jpeg bytes");
    write_text(dir.file("a.xmp"), c.changed_before ? foreign_packet("a.jpg", 2) : ours);
    ASSERT_FALSE(save_sidecar_json(dir.path(), {{photo, rated(4)}}, {}, XmpPending{{"a.xmp", xmp_content_hash(ours)}}));
    {
      AppState app;
      test::open_folder_now(app, dir.path());
      app.rename_form.template_text = "x_{seq:1}";
      execute_rename(app);
      ASSERT_TRUE(app.rename_form.errors.empty()) << c.what << ": " << app.rename_form.errors.front();
    }
    const std::string sidecar = dir.file("x_1.xmp");
    ASSERT_TRUE(fs::exists(sidecar)) << c.what;
    EXPECT_EQ(written_entry(dir.path(), "x_1.xmp"),
              c.changed_before ? xmp_content_hash(ours) : xmp_content_hash(read_text(sidecar)))
        << c.what;
    EXPECT_EQ(written_entry(dir.path(), "a.xmp"), std::nullopt) << c.what;
    if (c.changed_after) write_text(sidecar, foreign_packet("x_1.jpg", 1));
    EXPECT_EQ(stars_at_open(dir.path(), dir.file("x_1.jpg")), c.stars_at_open) << c.what;
  }
}

// Two photos swapping names, each sidecar with them: each new name has the
// entry of the sidecar that now stands there, not of the one that left it.
TEST(RenameXmpWritten, SwappedSidecarsEachKeepTheirOwnEntry) {
  TempDir dir;
  const std::string one = dir.file("1.jpg"), two = dir.file("2.jpg");
  write_text(one, "first");
  write_text(two, "second");
  // The records are ahead of the sidecars, whose ratings would show at the
  // open if they were taken for another program's change.
  const std::string first = rated_packet("1.jpg", 5), second = rated_packet("2.jpg", 4);
  write_text(dir.file("1.xmp"), first);
  write_text(dir.file("2.xmp"), second);
  ASSERT_FALSE(save_sidecar_json(dir.path(), {{one, rated(2)}, {two, rated(1)}}, {},
                                 XmpPending{{"1.xmp", xmp_content_hash(first)}, {"2.xmp", xmp_content_hash(second)}}));
  {
    AppState app;
    test::open_folder_now(app, dir.path());
    app.rename_form.template_text = "{stars}";
    execute_rename(app);
    ASSERT_TRUE(app.rename_form.errors.empty()) << app.rename_form.errors.front();
  }
  ASSERT_EQ(read_text(one), "second");
  for (const char* name : {"1.xmp", "2.xmp"})
    EXPECT_EQ(written_entry(dir.path(), name), xmp_content_hash(read_text(dir.file(name)))) << name;
  // Neither reads as changed elsewhere: each photo keeps its record.
  EXPECT_EQ(stars_at_open(dir.path(), one), 1);
  EXPECT_EQ(stars_at_open(dir.path(), two), 2);
}

// The JPEG of a pair renamed alone: the RAW keeps the sidecar and its entry,
// the JPEG's copy has its own.
TEST(RenameXmpWritten, AJpegRenamedAwayFromItsRawHasItsCopysEntry) {
  TempDir dir;
  const std::string raw = dir.file("IMG_1.CR2"), jpeg = dir.file("IMG_1.JPG");
  const std::string ours = test::put_rated_pair(dir.path(), "IMG_1", 3);
  {
    AppState app;
    test::open_folder_now(app, dir.path());
    ASSERT_EQ(app.visible.size(), 2u);
    app.current = app.visible[0] == jpeg ? 0 : 1;
    app.rename_form.scope = BatchScope::Current;
    app.rename_form.template_text = "X";
    execute_rename(app);
    ASSERT_TRUE(app.rename_form.errors.empty()) << app.rename_form.errors.front();
  }
  ASSERT_TRUE(fs::exists(dir.file("X.JPG")));
  EXPECT_EQ(read_text(dir.file("IMG_1.xmp")), ours);
  EXPECT_EQ(written_entry(dir.path(), "IMG_1.xmp"), xmp_content_hash(ours));
  EXPECT_EQ(written_entry(dir.path(), "X.xmp"), xmp_content_hash(read_text(dir.file("X.xmp"))));
  EXPECT_NE(read_text(dir.file("X.xmp")), ours);  // it names X.JPG
}

}  // namespace
}  // namespace vt
