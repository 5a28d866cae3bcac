// The batch rename on disk and in the application state: whatever the order of
// the plan and whichever move fails, every file keeps its own data.
#include <cerrno>

#include "state/rename_apply.h"
#include "sidecars/sidecar_json.h"
#include "support/rename_fixture.h"

namespace vt {
namespace {

using test::fail_first;
using test::fail_on;
using test::PhotoSpec;
using test::Shoot;

std::set<std::string> names(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST(ExecuteRename, SwapUnderStarsKeepsEachPhotosData) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 1}});
  s.app.rename_form.template_text = "{stars}";
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.rename_form.errors.empty());
  EXPECT_EQ(s.photo_at(s.path("2.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("1.jpg")), 2);
  EXPECT_EQ(s.names(), names({"1.jpg", "1.xmp", "2.jpg", "2.xmp"}));
  s.expect_data_follows_pixels();
  EXPECT_EQ(s.app.metas.at(s.path("2.jpg")).stars, 2);
}

TEST(ExecuteRename, ChainGivesTheSameResultInEitherPlanOrder) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Shoot s({{"1.jpg", 2}, {"2.jpg", 3}});  // 1 → 2, 2 → 3
    if (reversed) std::reverse(s.app.visible.begin(), s.app.visible.end());
    // A stale entry under a new path gives way to the renamed photo's own.
    s.app.metas[s.path("3.jpg")].color = 9;
    s.app.rename_form.template_text = "{stars}";
    execute_rename(s.app, s.ops);
    EXPECT_TRUE(s.app.rename_form.errors.empty());
    EXPECT_EQ(s.names(), names({"2.jpg", "2.xmp", "3.jpg", "3.xmp"}));
    EXPECT_EQ(s.photo_at(s.path("2.jpg")), 1);
    EXPECT_EQ(s.photo_at(s.path("3.jpg")), 2);
    EXPECT_EQ(s.app.files, (std::vector<std::string>{s.path("2.jpg"), s.path("3.jpg")}));
    s.expect_data_follows_pixels();
    EXPECT_FALSE(s.app.metas.count(s.path("1.jpg")));
  }
}

TEST(ExecuteRename, FilenameAndCounterInDisplayedOrder) {
  Shoot s({{"b.jpg"}, {"a.jpg", 0, false}, {"c.jpg"}});
  s.app.rename_form.template_text = "{filename}_{seq:2}";
  s.app.rename_form.seq_start = 7;
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.rename_form.errors.empty());
  EXPECT_EQ(s.names(), names({"b_07.jpg", "b_07.xmp", "a_08.jpg", "c_09.jpg", "c_09.xmp"}));
  EXPECT_EQ(s.photo_at(s.path("b_07.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("a_08.jpg")), 2);
  s.expect_data_follows_pixels();
  // The path order of the folder, not the order of the plan.
  EXPECT_EQ(s.app.files, (std::vector<std::string>{s.path("a_08.jpg"), s.path("b_07.jpg"), s.path("c_09.jpg")}));
}

TEST(ExecuteRename, UnchangedNameIsNotMovedButKeepsItsPosition) {
  Shoot s({{"x.jpg", 1}, {"2.jpg", 2}, {"y.jpg", 3}});
  s.app.rename_form.template_text = "{stars}";
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.rename_form.errors.empty());
  EXPECT_EQ(s.names(), names({"1.jpg", "1.xmp", "2.jpg", "2.xmp", "3.jpg", "3.xmp"}));
  s.expect_data_follows_pixels();
  EXPECT_EQ(s.ops.position("rename_new " + s.path("2.jpg")), -1);
  EXPECT_NE(s.ops.position("rename_new " + s.path(".kx_ren_0.tmp")), -1);
  EXPECT_NE(s.ops.position("rename_new " + s.path(".kx_ren_2.tmp")), -1);
  EXPECT_EQ(s.ops.position("rename_new " + s.path(".kx_ren_1.tmp")), -1);
}

TEST(ExecuteRename, PlansThatCannotBeCarriedOutChangeNothing) {
  struct Case {
    const char* what;
    std::vector<PhotoSpec> photos;
    const char* tpl;
  };
  const std::vector<Case> cases = {
      {"a shot takes the stem of another", {{"IMG_1.CR2"}, {"IMG_1.JPG", 0, false}, {"b.jpg"}}, "x"},
      {"empty names", {{"a.jpg"}, {"b.jpg"}}, " .. "},
      {"same stars, no counter", {{"a.jpg", 3}, {"b.jpg", 3}}, "{stars}"},
      {"nothing in scope", {}, "{seq}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shoot s(c.photos);
    s.app.rename_form.template_text = c.tpl;
    s.app.rename_form.errors = {"x.jpg : earlier"};
    s.app.strip_burst = std::vector<std::string>{"kept"};
    const std::set<std::string> before = s.names();
    const std::vector<std::string> files = s.app.files;
    execute_rename(s.app, s.ops);
    EXPECT_EQ(s.names(), before);
    EXPECT_EQ(s.app.files, files);
    EXPECT_EQ(s.app.rename_form.errors, std::vector<std::string>{"x.jpg : earlier"});
    EXPECT_TRUE(s.app.strip_burst.has_value());
    EXPECT_FALSE(s.app.sidecar_dirty);
    EXPECT_TRUE(s.ops.log.empty() || s.ops.log.front().rfind("rename_new", 0) != 0);
  }
}

TEST(ExecuteRename, TwinsKeepSharingTheirSidecar) {
  Shoot s({{"IMG_1.CR2"}, {"IMG_1.JPG", 0, false}});  // one IMG_1.xmp for both
  s.app.rename_form.template_text = "{seq:2}";
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.rename_form.errors.empty());
  EXPECT_EQ(s.names(), names({"01.CR2", "01.JPG", "01.xmp"}));
  EXPECT_EQ(test::read_text(s.path("01.xmp")), Shoot::xmp(1));
}

TEST(ExecuteRename, RemovesDecodedImagesAndPendingWorkAndStartsTheViewsAgain) {
  Shoot s({{"a.jpg", 1}, {"b.jpg", 2}, {"3.jpg", 3}});
  s.app.rename_form.template_text = "{stars}";
  s.app.strip_burst = std::vector<std::string>{s.path("a.jpg"), s.path("b.jpg")};
  s.app.strip_index = 1;
  s.app.loupe_path = s.path("b.jpg");
  s.app.preview_lru.insert(s.path("a.jpg"), nullptr);
  s.app.compare_list = {s.path("a.jpg")};
  s.app.current = 1;  // b.jpg, which becomes 2.jpg
  // Bookkeeping that belongs with the moved data.
  s.app.thumb_residency.done = {s.path("a.jpg"), s.path("3.jpg")};
  s.app.auto_applied = {s.path("a.jpg")};
  s.app.failed_previews = {s.path("b.jpg")};
  s.app.develop_hi_recent = {s.path("a.jpg"), s.path("3.jpg")};
  execute_rename(s.app, s.ops);
  ASSERT_TRUE(s.app.rename_form.errors.empty());
  const std::string kept = s.path("3.jpg");
  for (const char* old : {"a.jpg", "b.jpg"}) {
    const std::string p = s.path(old);
    SCOPED_TRACE(p);
    EXPECT_FALSE(s.app.full_images.count(p));
    EXPECT_FALSE(s.app.small_images.count(p));
    EXPECT_FALSE(s.app.auto_textures.count(p));
    EXPECT_FALSE(s.app.pending_previews.count(p));
    EXPECT_FALSE(s.app.pending_exif.count(p));
    EXPECT_FALSE(s.app.pending_auto.count(p));
  }
  for (const char* now : {"1.jpg", "2.jpg"}) EXPECT_FALSE(s.app.full_images.count(s.path(now)));
  EXPECT_EQ(s.app.full_recent, std::vector<std::string>{kept});
  EXPECT_EQ(s.app.auto_recent, std::vector<std::string>{kept});
  EXPECT_TRUE(s.app.full_images.count(kept) && s.app.pending_exif.count(kept));
  EXPECT_EQ(s.app.thumb_residency.done, (std::unordered_set<std::string>{s.path("1.jpg"), kept}));
  EXPECT_EQ(s.app.auto_applied, std::unordered_set<std::string>{s.path("1.jpg")});
  EXPECT_EQ(s.app.failed_previews, std::unordered_set<std::string>{s.path("2.jpg")});
  EXPECT_EQ(s.app.develop_hi_recent, (std::vector<std::string>{s.path("1.jpg"), kept}));
  // Left for their own rebuilding.
  EXPECT_TRUE(s.app.preview_lru.contains(s.path("a.jpg")));
  EXPECT_EQ(s.app.compare_list, std::vector<std::string>{s.path("a.jpg")});
  EXPECT_FALSE(s.app.strip_burst);
  EXPECT_EQ(s.app.strip_index, 0u);
  EXPECT_FALSE(s.app.loupe_path);
  EXPECT_FALSE(s.app.sidecar_dirty);  // saved at once under the new names
  EXPECT_TRUE(s.app.bursts_dirty);
  EXPECT_FALSE(s.app.xmp_dirty);
  EXPECT_EQ(s.app.visible, (std::vector<std::string>{s.path("1.jpg"), s.path("2.jpg"), kept}));
  ASSERT_TRUE(s.app.current);
  EXPECT_EQ(s.app.visible[*s.app.current], s.path("2.jpg"));
}

TEST(ExecuteRename, StrayTemporaryFileIsNeverOverwritten) {
  Shoot s({{"a.jpg", 1}, {"b.jpg", 2}});
  test::write_text(s.path(".kx_ren_0.tmp"), "left by an earlier rename");
  test::write_text(s.path(".kx_ren_1.xmp"), "stray sidecar");
  s.app.rename_form.template_text = "{stars}";
  s.app.rename_form.errors = {"old line"};
  execute_rename(s.app, s.ops);
  EXPECT_EQ(test::read_text(s.path(".kx_ren_0.tmp")), "left by an earlier rename");
  EXPECT_EQ(test::read_text(s.path(".kx_ren_1.xmp")), "stray sidecar");
  // a.jpg cannot reach its temporary name and stays; b.jpg is renamed but its
  // sidecar cannot pass through the taken temporary name, so it stays too.
  EXPECT_EQ(s.names(), names({".kx_ren_0.tmp", ".kx_ren_1.xmp", "a.jpg", "a.xmp", "2.jpg", "b.xmp"}));
  EXPECT_EQ(s.photo_at(s.path("a.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("2.jpg")), 2);
  EXPECT_EQ(test::read_text(s.path("b.xmp")), Shoot::xmp(2));
  ASSERT_EQ(s.app.rename_form.errors.size(), 2u);
  EXPECT_EQ(s.app.rename_form.errors[0], "a.jpg : " + os_error(EEXIST).text);
  EXPECT_EQ(s.app.rename_form.errors[1], "b.jpg : XMP laissé sous son ancien nom (" + os_error(EEXIST).text + ")");
  EXPECT_EQ(s.app.files, (std::vector<std::string>{s.path("2.jpg"), s.path("a.jpg")}));
  EXPECT_EQ(s.app.metas.at(s.path("a.jpg")).color, 1);
  EXPECT_EQ(s.app.metas.at(s.path("2.jpg")).color, 2);
}

TEST(ExecuteRename, SidecarOfAPhotoOutsideTheRenameIsNotTaken) {
  Shoot s({{"a.jpg", 0}, {"c.CR2", 0}});
  s.app.visible = {s.path("a.jpg")};  // c.CR2 is not a target but owns c.xmp
  s.app.rename_form.template_text = "c";
  execute_rename(s.app, s.ops);
  EXPECT_EQ(s.names(), names({"c.jpg", "a.xmp", "c.CR2", "c.xmp"}));
  EXPECT_EQ(s.photo_at(s.path("c.jpg")), 1);
  EXPECT_EQ(test::read_text(s.path("c.xmp")), Shoot::xmp(2));
  EXPECT_EQ(test::read_text(s.path("a.xmp")), Shoot::xmp(1));
  EXPECT_EQ(s.app.rename_form.errors, std::vector<std::string>{"a.jpg : XMP laissé sous son ancien nom, « c.xmp » existe déjà"});
  EXPECT_EQ(s.app.metas.at(s.path("c.jpg")).color, 1);
  EXPECT_EQ(s.app.metas.at(s.path("c.CR2")).color, 2);
}

TEST(ExecuteRename, FailedFirstStepOfAChainDoesNotLetTheNextPhotoTakeItsPlace) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 3}});  // 1 → 2, 2 → 3
  s.ops.fault = fail_on("rename_new", "/2.jpg", EACCES);
  s.app.rename_form.template_text = "{stars}";
  execute_rename(s.app, s.ops);
  EXPECT_EQ(s.names(), names({"1.jpg", "1.xmp", "2.jpg", "2.xmp"}));
  s.expect_data_follows_pixels();
  EXPECT_EQ(s.photo_at(s.path("1.jpg")), 1);
  ASSERT_EQ(s.app.rename_form.errors.size(), 2u);
  EXPECT_EQ(s.app.rename_form.errors[0], "2.jpg : " + os_error(EACCES).text);
  EXPECT_EQ(s.app.rename_form.errors[1], "1.jpg : " + os_error(EEXIST).text);
  EXPECT_TRUE(s.app.bursts_dirty);  // the state steps run even when nothing moved
}

TEST(ExecuteRename, FailuresInTheSecondPhase) {
  struct Case {
    const char* what;
    std::function<OsStatus(const std::string&, const std::string&)> fault;
    std::set<std::string> names;
    std::string error;
    bool b_listed_as;  // the state still lists b.jpg
  };
  const std::string eio = os_error(EIO).text;
  const std::vector<Case> cases = {
      {"photo returns", fail_first("rename_new", ".kx_ren_1.tmp", EIO),
       {"1.jpg", "1.xmp", "b.jpg", "b.xmp"}, "b.jpg : " + eio, true},
      {"photo cannot return", fail_on("rename_new", ".kx_ren_1.tmp", EIO),
       {"1.jpg", "1.xmp", ".kx_ren_1.tmp", "b.xmp"}, "b.jpg : " + eio + " ; photo laissée sous « .kx_ren_1.tmp »",
       true},
      {"sidecar returns", fail_first("rename_new", ".kx_ren_1.xmp", EIO),
       {"1.jpg", "1.xmp", "2.jpg", "b.xmp"}, "b.jpg : XMP laissé sous son ancien nom (" + eio + ")", false},
      {"sidecar cannot return", fail_on("rename_new", ".kx_ren_1.xmp", EIO),
       {"1.jpg", "1.xmp", "2.jpg", ".kx_ren_1.xmp"}, "b.jpg : XMP laissé sous « .kx_ren_1.xmp » (" + eio + ")",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shoot s({{"a.jpg", 1}, {"b.jpg", 2}});
    s.ops.fault = c.fault;
    s.app.rename_form.template_text = "{stars}";
    execute_rename(s.app, s.ops);
    EXPECT_EQ(s.names(), c.names);
    EXPECT_EQ(s.app.rename_form.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(s.photo_at(s.path("1.jpg")), 1);
    const std::string b = s.path(c.b_listed_as ? "b.jpg" : "2.jpg");
    EXPECT_EQ(s.app.files, (std::vector<std::string>{s.path("1.jpg"), b}));
    EXPECT_EQ(s.app.metas.at(b).color, 2);
    EXPECT_FLOAT_EQ(s.app.crops.at(b).left, 0.02f);
  }
}

TEST(ExecuteRename, PendingEditsReachTheSidecarsBeforeTheyMove) {
  Shoot s({{"a.jpg", 4}, {"b.jpg", 1}});
  s.app.folder = s.dir.path();
  s.app.rename_form.template_text = "{stars}";
  s.app.sidecar_dirty = s.app.xmp_dirty = true;
  execute_rename(s.app, s.ops);
  ASSERT_TRUE(s.app.rename_form.errors.empty());
  EXPECT_NE(test::read_text(s.path("4.xmp")).find("xmp:Rating=\"4\""), std::string::npos);
  EXPECT_NE(test::read_text(s.path("1.xmp")).find("xmp:Rating=\"1\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(s.path("a.xmp")));
  EXPECT_FALSE(std::filesystem::exists(s.path("b.xmp")));
  EXPECT_EQ(s.photo_at(s.path("4.jpg")), 1);
  // The folder's sidecar names the new files as soon as they have moved, and the plan is gone.
  EXPECT_FALSE(s.app.sidecar_dirty);
  const MetaMap saved = load_sidecar_json(s.dir.path());
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at(s.path("4.jpg")).color, 1);
  EXPECT_EQ(saved.at(s.path("1.jpg")).color, 2);
  EXPECT_FALSE(std::filesystem::exists(s.path(".vantelle-rename.json")));
}

// In a rotation whose first photo cannot move, the last can go neither to the
// first's name nor back to its own, which the second photo took: it stays under
// its temporary name, listed there with its own data, and its sidecar stays
// beside it instead of going to its old stem beside the second photo.
TEST(ExecuteRename, APhotoWhoseOldNameWasTakenIsListedUnderItsTemporaryName) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 3, false}, {"3.jpg", 1}});  // 1 → 2 → 3 → 1
  s.ops.fault = fail_on("rename_new", "/1.jpg", EIO);
  s.app.rename_form.template_text = "{stars}";
  execute_rename(s.app, s.ops);
  const std::string exists = os_error(EEXIST).text;
  EXPECT_EQ(s.app.rename_form.errors,
            (std::vector<std::string>{"1.jpg : " + os_error(EIO).text,
                                      "3.jpg : " + exists + " ; photo laissée sous « .kx_ren_2.tmp »"}));
  EXPECT_EQ(s.names(), names({"1.jpg", "1.xmp", "3.jpg", ".kx_ren_2.tmp", ".kx_ren_2.xmp"}));
  EXPECT_EQ(s.app.files,
            (std::vector<std::string>{s.path(".kx_ren_2.tmp"), s.path("1.jpg"), s.path("3.jpg")}));
  EXPECT_EQ(s.photo_at(s.path("3.jpg")), 2);
  EXPECT_EQ(s.photo_at(s.path(".kx_ren_2.tmp")), 3);
  s.expect_data_follows_pixels();  // photo 3's sidecar included
}

// A rotation of three photos with their sidecars, each step of it failing in
// turn: no photo and no sidecar is lost or doubled, and the state lists every
// photo where its own bytes are, with its own data. (A photo that can go
// neither forward nor back, its old name taken by the photo before it in the
// rotation, is listed under its temporary name, its sidecar beside it.)
// The same with a sidecar whose extension is written in capitals, which
// follows its photo under that spelling.
TEST(ExecuteRename, NoFailingStepLosesAPhotoOrASidecar) {
  for (const char* spelled : {"xmp", "XMP"}) {
    SCOPED_TRACE(std::string("the second sidecar spelled ") + spelled);
    for (size_t k = 0;; ++k) {
      Shoot s({{"1.jpg", 2}, {"2.jpg", 3, true, spelled}, {"3.jpg", 1}});  // 1 → 2 → 3 → 1
      size_t calls = 0;
      std::string failed;
      s.ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
        if (calls++ != k) return std::nullopt;
        failed = op + " " + path;
        return os_error(EIO);
      };
      s.app.rename_form.template_text = "{stars}";
      execute_rename(s.app, s.ops);
      SCOPED_TRACE("step " + std::to_string(k) + ": " + failed);
      std::multiset<std::string> contents;
      for (const std::string& n : s.names()) contents.insert(test::read_text(s.path(n)));
      for (int photo = 1; photo <= 3; ++photo) {
        EXPECT_EQ(contents.count(Shoot::pixels(photo)), 1u) << "photo " << photo;
        EXPECT_EQ(contents.count(Shoot::xmp(photo)), 1u) << "sidecar " << photo;
      }
      std::set<int> listed;
      for (const std::string& p : s.app.files) {
        const int photo = s.photo_at(p);
        ASSERT_NE(photo, 0) << p;
        EXPECT_TRUE(listed.insert(photo).second) << p;
        EXPECT_EQ(s.app.metas.at(p).color, uint8_t(photo)) << p;
      }
      EXPECT_EQ(listed.size(), 3u);
      if (failed.empty()) {  // every step ran
        EXPECT_TRUE(s.app.rename_form.errors.empty());
        s.expect_data_follows_pixels();
        EXPECT_GE(k, 12u);  // three photos and three sidecars, two moves each
        break;
      }
      EXPECT_FALSE(s.app.rename_form.errors.empty());
    }
  }
}

}  // namespace
}  // namespace vt
