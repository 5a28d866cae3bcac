// A RAW and its JPEG share one XMP sidecar: a rename keeps them together, or,
// when only one of them is renamed, leaves each with a sidecar of its own;
// every sidecar that reaches a new name names its photo's new name.
#include "state/rename_apply.h"
#include "state/sidecar_save.h"
#include "support/open_wait.h"
#include "support/records.h"
#include "support/rename_fixture.h"

namespace vt {
namespace {

using test::read_text;
using test::rated_packet;
using test::Shoot;
using test::write_text;

// Renaming the JPEG of a pair alone: the RAW keeps the sidecar as it was, the
// JPEG gets a copy naming it, the records follow each photo, and from then on
// each sidecar holds its own photo's record.
TEST(RenamePairs, OnePhotoOfAPairRenamedLeavesTheOtherItsSidecar) {
  test::TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);  // the thumbnail cache of the open
  Shoot s({{"IMG_0070.CR2", 2}, {"IMG_0070.JPG", 4, false}, {"IMG_0071.JPG", 1}});
  const std::string shared = rated_packet("IMG_0070.JPG", 4);
  write_text(s.path("IMG_0070.xmp"), shared);
  s.app.folder = s.dir.path();
  s.app.sidecar_dirty = true;
  s.app.visible = {s.path("IMG_0070.JPG")};
  s.app.current = 0;
  s.app.rename_form.scope = BatchScope::Current;
  s.app.rename_form.template_text = "20240615_{seq:4}";
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.rename_form.errors.empty()) << s.app.rename_form.errors.front();
  EXPECT_EQ(s.names(), (std::set<std::string>{".vantelle.json", "IMG_0070.CR2", "IMG_0070.xmp", "20240615_0001.JPG",
                                              "20240615_0001.xmp", "IMG_0071.JPG", "IMG_0071.xmp"}));
  EXPECT_EQ(s.photo_at(s.path("20240615_0001.JPG")), 2);
  EXPECT_EQ(read_text(s.path("IMG_0070.xmp")), shared);
  EXPECT_EQ(read_text(s.path("20240615_0001.xmp")), rated_packet("20240615_0001.JPG", 4));
  EXPECT_FALSE(std::filesystem::exists(s.path(".vantelle-rename.json")));

  AppState app;
  test::open_folder_now(app, s.dir.path());
  EXPECT_EQ(app.files, (std::vector<std::string>{s.path("20240615_0001.JPG"), s.path("IMG_0070.CR2"),
                                                 s.path("IMG_0071.JPG")}));
  EXPECT_EQ(app.metas.at(s.path("IMG_0070.CR2")).stars, 2);
  EXPECT_EQ(app.metas.at(s.path("IMG_0070.CR2")).color, 1);
  EXPECT_EQ(app.metas.at(s.path("20240615_0001.JPG")).stars, 4);
  EXPECT_EQ(app.metas.at(s.path("20240615_0001.JPG")).color, 2);
  app.xmp_dirty = true;
  flush_sidecars(app);
  EXPECT_NE(read_text(s.path("IMG_0070.xmp")).find("xmp:Rating=\"2\""), std::string::npos);
  EXPECT_NE(read_text(s.path("20240615_0001.xmp")).find("xmp:Rating=\"4\""), std::string::npos);
  app.work_queue->shutdown();
  app.exif_scan_cancel->store(true);
}

// Both photos of a pair renamed: one sidecar still, moved once and naming the
// photo it named before under its new name; in a swap each sidecar names the
// photo it went with.
TEST(RenamePairs, ASidecarAtItsNewNameNamesTheNewPhoto) {
  {
    Shoot s({{"IMG_1.CR2"}, {"IMG_1.JPG", 0, false}, {"a.jpg"}, {"b.jpg"}});
    write_text(s.path("IMG_1.xmp"), rated_packet("IMG_1.JPG", 3));
    write_text(s.path("a.xmp"), rated_packet("a.jpg", 1));
    write_text(s.path("b.xmp"), rated_packet("", 5));  // another program's
    s.app.rename_form.template_text = "{seq:2}";
    execute_rename(s.app, s.ops);
    EXPECT_TRUE(s.app.rename_form.errors.empty());
    EXPECT_EQ(s.names(), (std::set<std::string>{"01.CR2", "01.JPG", "01.xmp", "02.jpg", "02.xmp", "03.jpg", "03.xmp"}));
    EXPECT_EQ(read_text(s.path("01.xmp")), rated_packet("01.JPG", 3));
    EXPECT_EQ(read_text(s.path("02.xmp")), rated_packet("02.jpg", 1));
    EXPECT_EQ(read_text(s.path("03.xmp")), rated_packet("", 5));
  }
  {
    Shoot s({{"1.jpg", 2}, {"2.jpg", 1}});
    write_text(s.path("1.xmp"), rated_packet("1.jpg", 2));
    write_text(s.path("2.xmp"), rated_packet("2.jpg", 1));
    s.app.rename_form.template_text = "{stars}";
    execute_rename(s.app, s.ops);
    EXPECT_TRUE(s.app.rename_form.errors.empty());
    EXPECT_EQ(s.photo_at(s.path("2.jpg")), 1);
    EXPECT_EQ(read_text(s.path("2.xmp")), rated_packet("2.jpg", 2));
    EXPECT_EQ(read_text(s.path("1.xmp")), rated_packet("1.jpg", 1));
  }
}

// The copy for the renamed photo is never written over a file that has its
// name, and a failed copy says so; the photo that stays keeps its sidecar.
TEST(RenamePairs, ACopyThatCannotBeMadeIsReported) {
  struct Case {
    const char* what;
    const char* taken;  // the file standing under the copy's name, in its letters; null: none
    std::string error;
  };
  const Case cases[] = {
      {"its name is taken", "X.xmp", "IMG_1.JPG : XMP non copié, « X.xmp » existe déjà"},
      {"its name is taken in other letters", "X.XMP", "IMG_1.JPG : XMP non copié, « X.XMP » existe déjà"},
      {"the disk is full", nullptr, "IMG_1.JPG : XMP non copié (" + os_error(ENOSPC).text + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shoot s({{"IMG_1.CR2"}, {"IMG_1.JPG", 0, false}});
    write_text(s.path("IMG_1.xmp"), rated_packet("IMG_1.CR2", 3));
    if (c.taken) write_text(s.path(c.taken), "someone else's");
    else s.ops.fault = test::fail_on("write_data", "X.xmp", ENOSPC);
    s.app.visible = {s.path("IMG_1.JPG")};
    s.app.rename_form.template_text = "X";
    execute_rename(s.app, s.ops);
    EXPECT_EQ(s.app.rename_form.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(s.photo_at(s.path("X.JPG")), 2);
    EXPECT_EQ(read_text(s.path("IMG_1.xmp")), rated_packet("IMG_1.CR2", 3));
    if (c.taken) {
      EXPECT_EQ(read_text(s.path(c.taken)), "someone else's");
      EXPECT_EQ(s.names().count("X.xmp") + s.names().count("X.XMP"), 1u);  // one sidecar for the stem
    } else {
      EXPECT_FALSE(std::filesystem::exists(s.path("X.xmp")));
    }
    EXPECT_FALSE(std::filesystem::exists(s.path("X.xmp.vantelle-tmp")));
  }
}

}  // namespace
}  // namespace vt
