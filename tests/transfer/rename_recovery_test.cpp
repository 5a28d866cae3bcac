// A batch rename cut short at any of its file operations (the process killed
// there), then the folder opened again: every photo is under a real name with
// its own bytes, record and sidecar, and the plan the rename left is gone.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "state/folder_open.h"
#include "state/rename_apply.h"
#include "catalog/folder_listing.h"
#include "sidecars/sidecar_json.h"
#include "support/open_wait.h"
#include "support/rename_fixture.h"
#include "transfer/rename_journal.h"
#include "transfer/rename_recovery.h"

namespace vt {
namespace {

using test::PhotoSpec;
using test::Shoot;

// What a new open of the folder sees, taken the way open_folder takes it.
struct Reopened {
  RenameRecovery recovery;
  std::vector<std::string> files;
  MetaMap metas;
};

Reopened reopen(const std::string& dir, FileOps& ops = system_file_ops()) {
  Reopened r;
  r.recovery = finish_interrupted_rename(ops, dir);
  r.files = list_folder(dir);
  r.metas = load_sidecar_json(dir);
  return r;
}

// A rename whose records are on disk (keyed by the old names) before it starts.
void prepare(Shoot& s) {
  s.app.folder = s.dir.path();
  s.app.sidecar_dirty = true;
  s.app.rename_form.template_text = "{stars}";
}

// Runs the rename; the process dies at its file operation number `k`.
// False when the rename ended before.
bool rename_killed_at(Shoot& s, size_t k) {
  size_t calls = 0;
  auto fault = s.ops.fault;
  s.ops.fault = [&calls, k, fault](const std::string& op, const std::string& path) -> OsStatus {
    if (calls++ == k) throw test::Killed{};
    return fault ? fault(op, path) : std::nullopt;
  };
  try {
    execute_rename(s.app, s.ops);
  } catch (const test::Killed&) {
    s.ops.die();
    return true;
  }
  return false;
}

// Every photo listed once, under a name of its own, with its own record and
// sidecar beside it; no plan, no temporary name left.
void expect_whole(const Shoot& s, const Reopened& r, size_t photos) {
  EXPECT_FALSE(r.recovery.error) << *r.recovery.error;
  std::set<int> seen;
  for (const std::string& p : r.files) {
    SCOPED_TRACE(p);
    const int k = s.photo_at(p);
    ASSERT_NE(k, 0) << "no photo's bytes here";
    EXPECT_TRUE(seen.insert(k).second);
    const auto record = r.metas.find(p);
    ASSERT_NE(record, r.metas.end()) << "no record";
    EXPECT_EQ(record->second.color, uint8_t(k)) << "the record of another photo";
    EXPECT_EQ(test::read_text(s.own_sidecar_at(p, k)), Shoot::xmp(k));
  }
  EXPECT_EQ(seen.size(), photos);
  for (const std::string& n : s.names()) {
    EXPECT_EQ(n.find("kx_ren"), std::string::npos) << n;
    EXPECT_NE(n, kRenameJournalName);
  }
}

struct Case {
  const char* what;
  std::vector<PhotoSpec> photos;  // "{stars}" names them
  std::map<std::string, int> renamed;  // name → photo, once every move is done
  bool reversed = false;               // plan in the opposite order
};

const std::vector<Case> kCases = {
    {"swap", {{"1.jpg", 2}, {"2.jpg", 1}}, {{"2.jpg", 1}, {"1.jpg", 2}}},
    {"chain", {{"1.jpg", 2}, {"2.jpg", 3}}, {{"2.jpg", 1}, {"3.jpg", 2}}},
    {"chain, last first", {{"1.jpg", 2}, {"2.jpg", 3}}, {{"2.jpg", 1}, {"3.jpg", 2}}, true},
    {"rotation", {{"1.jpg", 2}, {"2.jpg", 3}, {"3.jpg", 1}}, {{"2.jpg", 1}, {"3.jpg", 2}, {"1.jpg", 3}}},
    {"rotation, a sidecar named in capitals",
     {{"1.jpg", 2}, {"2.jpg", 3, true, "XMP"}, {"3.jpg", 1}},
     {{"2.jpg", 1}, {"3.jpg", 2}, {"1.jpg", 3}}},
};

// Once a photo left its temporary name, every photo of the plan had reached its own.
bool second_phase_started(const std::vector<std::string>& log) {
  return std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("rename_new", 0) == 0 && l.find("/.kx_ren_") != std::string::npos && l.ends_with(".tmp");
  });
}

struct CaseShoot : Shoot {
  explicit CaseShoot(const Case& c) : Shoot(c.photos) {
    if (c.reversed) std::reverse(app.visible.begin(), app.visible.end());
    prepare(*this);
  }
};

TEST(RenameRecovery, KilledAtEveryStepThenReopenedEveryPhotoKeepsItsOwnData) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (size_t k = 0;; ++k) {
      CaseShoot s(c);
      const bool killed = rename_killed_at(s, k);
      SCOPED_TRACE("killed at step " + std::to_string(k) + ": " + (killed ? s.ops.log.back() : "never"));
      const Reopened r = reopen(s.dir.path());
      expect_whole(s, r, c.photos.size());
      if (second_phase_started(s.ops.log)) {
        for (const auto& [name, photo] : c.renamed) EXPECT_EQ(s.photo_at(s.path(name)), photo) << name;
      }
      if (!killed) {
        EXPECT_GE(k, 4 * c.photos.size());  // two moves per photo and per sidecar
        break;
      }
    }
  }
}

// The open that finishes the rename can be cut short too; the next one finishes it.
TEST(RenameRecovery, AnOpenKilledWhileFinishingIsFinishedByTheNext) {
  const Case& c = kCases.back();
  for (size_t k = 0;; ++k) {
    bool rename_killed = true;
    for (size_t j = 0; rename_killed; ++j) {
      SCOPED_TRACE("rename killed at " + std::to_string(k) + ", open killed at " + std::to_string(j));
      CaseShoot s(c);
      rename_killed = rename_killed_at(s, k);
      test::FaultyOps ops;
      size_t calls = 0;
      ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
        if (calls++ == j) throw test::Killed{};
        return std::nullopt;
      };
      bool open_killed = false;
      try {
        finish_interrupted_rename(ops, s.dir.path());
      } catch (const test::Killed&) {
        ops.die();
        open_killed = true;
      }
      expect_whole(s, reopen(s.dir.path()), c.photos.size());
      if (!open_killed) break;
    }
    if (!rename_killed) break;
  }
}

// The JPEG of a pair and a single photo renamed, the RAW left as it is, cut
// short at every step; the open that finishes the rename is cut short at
// every step too, once all the photos are under their temporary names: every
// photo keeps a sidecar of its own (the RAW the one it had, the JPEG the same
// or a copy naming its new name), and nothing of the rename is left.
TEST(RenameRecovery, APairSplitByARenameKilledAtEveryStep) {
  const auto packet = [](const std::string& about) {
    return "<x:xmpmeta x:xmptk=\"vantelle\">\n <rdf:Description rdf:about=\"" + about +
           "\" xmp:Rating=\"3\"/>\n</x:xmpmeta>\n";
  };
  bool open_cut = false;  // the open has been cut short at each of its steps
  for (size_t k = 0;; ++k) {
    bool rename_killed = true, cut_open = false;
    for (size_t j = 0;; ++j) {
      SCOPED_TRACE("rename killed at " + std::to_string(k) + ", open killed at " + std::to_string(j));
      Shoot s({{"IMG_1.CR2", 2}, {"IMG_1.JPG", 4, false}, {"a.jpg", 3}});
      prepare(s);
      test::write_text(s.path("IMG_1.xmp"), packet("IMG_1.JPG"));
      test::write_text(s.path("a.xmp"), packet("a.jpg"));
      s.app.visible = {s.path("IMG_1.JPG"), s.path("a.jpg")};  // the RAW is not renamed
      rename_killed = rename_killed_at(s, k);
      if (j == 0) cut_open = !open_cut && rename_killed && second_phase_started(s.ops.log);
      test::FaultyOps ops;
      size_t calls = 0;
      ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
        if (cut_open && calls++ == j) throw test::Killed{};
        return std::nullopt;
      };
      bool open_killed = false;
      try {
        finish_interrupted_rename(ops, s.dir.path());
      } catch (const test::Killed&) {
        ops.die();
        open_killed = true;
      }
      const Reopened r = reopen(s.dir.path());
      EXPECT_FALSE(r.recovery.error) << *r.recovery.error;
      ASSERT_EQ(r.files.size(), 3u);
      for (const std::string& p : r.files) {
        const int photo = s.photo_at(p);
        ASSERT_NE(photo, 0) << p;
        ASSERT_TRUE(r.metas.count(p)) << p;
        EXPECT_EQ(r.metas.at(p).color, uint8_t(photo)) << p;
        const std::string name(file_name_of(p));
        // The RAW's sidecar is the one it had; each renamed photo's names it.
        EXPECT_EQ(test::read_text(xmp_sidecar_path(p)), packet(photo == 1 ? "IMG_1.JPG" : name)) << p;
      }
      if (second_phase_started(s.ops.log)) {
        EXPECT_EQ(r.files, (std::vector<std::string>{s.path("3.jpg"), s.path("4.JPG"), s.path("IMG_1.CR2")}));
      }
      for (const std::string& n : s.names()) {
        EXPECT_EQ(n.find("kx_ren"), std::string::npos) << n;
        EXPECT_EQ(n.find("vantelle-tmp"), std::string::npos) << n;
        EXPECT_NE(n, kRenameJournalName);
      }
      if (!open_killed) break;
    }
    open_cut |= cut_open;
    if (!rename_killed) break;
  }
  EXPECT_TRUE(open_cut);
}

// The JPEG of a pair renamed to a stem whose sidecar another program wrote
// in capitals (X.NEF beside X.XMP): killed at any step and reopened, that
// sidecar stays as it was and no second one of the stem appears.
TEST(RenameRecovery, NoSecondSidecarBesideOneInOtherLetters) {
  for (size_t k = 0;; ++k) {
    SCOPED_TRACE("rename killed at " + std::to_string(k));
    Shoot s({{"IMG_1.CR2", 2}, {"IMG_1.JPG", 4, false}});
    prepare(s);
    s.app.rename_form.template_text = "X";
    test::write_text(s.path("IMG_1.xmp"), "<x:xmpmeta x:xmptk=\"vantelle\"/>\n");
    test::write_text(s.path("X.NEF"), "another photo");
    test::write_text(s.path("X.XMP"), "another program's sidecar");
    s.app.visible = {s.path("IMG_1.JPG")};
    const bool killed = rename_killed_at(s, k);
    const Reopened r = reopen(s.dir.path());
    EXPECT_EQ(test::read_text(s.path("X.XMP")), "another program's sidecar");
    EXPECT_FALSE(std::filesystem::exists(s.path("X.xmp")));
    if (!killed) break;
  }
}

// The rotation whose first photo cannot move leaves the last under its
// temporary name (its new name and its old one are taken); the rename dies
// before its plan goes. The next open lists the photo there, with its own
// record and sidecar, and says why in the status bar.
TEST(RenameRecovery, APhotoWhoseNamesAreBothTakenIsListedUnderItsTemporaryName) {
  test::TempDir data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);  // the thumbnail cache of the open
  Shoot s({{"1.jpg", 2}, {"2.jpg", 3}, {"3.jpg", 1}});
  prepare(s);
  s.ops.fault = [](const std::string& op, const std::string& path) -> OsStatus {
    if (op == "rename_new" && path.ends_with("/1.jpg")) return os_error(EIO);
    if (op == "remove_file" && path.ends_with(std::string("/") + std::string(kRenameJournalName))) throw test::Killed{};
    return std::nullopt;
  };
  EXPECT_THROW(execute_rename(s.app, s.ops), test::Killed);
  ASSERT_TRUE(std::filesystem::exists(s.path(".kx_ren_2.tmp")));

  AppState app;
  test::open_folder_now(app, s.dir.path());
  const std::string temp = s.path(".kx_ren_2.tmp");
  EXPECT_EQ(app.files, (std::vector<std::string>{temp, s.path("1.jpg"), s.path("3.jpg")}));
  EXPECT_EQ(s.photo_at(temp), 3);
  EXPECT_EQ(s.photo_at(s.path("1.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("3.jpg")), 2);
  EXPECT_EQ(app.metas.at(temp).color, 3);
  EXPECT_EQ(app.metas.at(s.path("3.jpg")).color, 2);
  EXPECT_EQ(test::read_text(s.path(".kx_ren_2.xmp")), Shoot::xmp(3));
  EXPECT_EQ(app.rename_recovery_error,
            "Renommage interrompu : « 3.jpg » laissé sous « .kx_ren_2.tmp » : « 1.jpg » et « 3.jpg » existent déjà");
  EXPECT_FALSE(std::filesystem::exists(s.path(std::string(kRenameJournalName))));
  app.work_queue->shutdown();
  app.exif_scan_cancel->store(true);

  // The next open of a folder without a plan has nothing to say.
  test::open_folder_now(app, s.dir.path());
  EXPECT_FALSE(app.rename_recovery_error);
  app.work_queue->shutdown();
  app.exif_scan_cancel->store(true);
}

// A file system that numbers its files afresh (a card remounted): the photos
// under temporary names are still told apart by their sizes.
TEST(RenameRecovery, PhotosAreFoundBySizeWhenTheirFileNumbersChanged) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 1}});
  prepare(s);
  // Killed at the first move of the second phase: both photos under temporary names.
  s.ops.fault = [](const std::string& op, const std::string& path) -> OsStatus {
    if (op == "rename_new" && path.find(".kx_ren_0.tmp") != std::string::npos) throw test::Killed{};
    return std::nullopt;
  };
  EXPECT_THROW(execute_rename(s.app, s.ops), test::Killed);
  for (const char* name : {".kx_ren_0.tmp", ".kx_ren_1.tmp", ".kx_ren_0.xmp", ".kx_ren_1.xmp"}) {
    const std::string p = s.path(name), copy = p + ".copy";
    test::write_text(copy, test::read_text(p));  // made while the original exists: another number
    std::filesystem::rename(copy, p);
  }
  const Reopened r = reopen(s.dir.path());
  EXPECT_FALSE(r.recovery.error);
  EXPECT_EQ(r.files, (std::vector<std::string>{s.path("1.jpg"), s.path("2.jpg")}));
  EXPECT_EQ(r.metas.at(s.path("2.jpg")).color, 1);
  EXPECT_EQ(r.metas.at(s.path("1.jpg")).color, 2);
  EXPECT_EQ(s.photo_at(s.path("2.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("1.jpg")), 2);
  EXPECT_EQ(test::read_text(s.path("2.xmp")), Shoot::xmp(1));
  EXPECT_EQ(test::read_text(s.path("1.xmp")), Shoot::xmp(2));
}

// A photo whose file has gone is not taken for another photo of the same size
// found by its own number, so that photo keeps its record.
TEST(RenameRecovery, AGoneFileIsNotTakenForAnotherOfTheSameSize) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 3}});  // 1 → 2, 2 → 3; the same sizes
  prepare(s);
  s.ops.fault = [](const std::string& op, const std::string&) -> OsStatus {
    if (op == "rename_new") throw test::Killed{};  // the plan is written, nothing moved
    return std::nullopt;
  };
  EXPECT_THROW(execute_rename(s.app, s.ops), test::Killed);
  std::filesystem::remove(s.path("1.jpg"));
  const Reopened r = reopen(s.dir.path());
  EXPECT_EQ(r.files, std::vector<std::string>{s.path("2.jpg")});
  EXPECT_EQ(r.metas.at(s.path("2.jpg")).color, 2);
  EXPECT_FALSE(std::filesystem::exists(s.path(std::string(kRenameJournalName))));
}

// A plan is used only when every name in it stays inside the folder and every
// temporary name is one the rename makes; otherwise it is removed and nothing moves.
TEST(RenameRecovery, APlanThatCannotBeReadOrLeavesTheFolderIsSetAsideUnused) {
  struct PlanCase {
    const char* what;
    std::string old_name, temp_name, new_name;
    bool used;
  };
  const std::vector<PlanCase> cases = {
      {"a plain plan", "a.jpg", ".kx_ren_0.tmp", "b.jpg", true},
      {"old name in the parent folder", "../a.jpg", ".kx_ren_0.tmp", "b.jpg", false},
      {"new name in a subfolder", "a.jpg", ".kx_ren_0.tmp", "sub/b.jpg", false},
      {"new name is the parent", "a.jpg", ".kx_ren_0.tmp", "..", false},
      {"temporary name of another kind", "a.jpg", "b.tmp", "b.jpg", false},
      {"temporary name that climbs", "a.jpg", ".kx_ren_0.tmp/../../.kx_ren_0.tmp", "b.jpg", false},
  };
  const std::string kept_name = ".vantelle-rename (1).json";
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir top;
    const std::string dir = top.file("shoot");
    std::filesystem::create_directories(dir + "/sub");
    const std::string temp = dir + "/.kx_ren_0.tmp";
    test::write_text(temp, "photo a");
    RenameJournal j;
    j.entries.push_back(JournalEntry{c.old_name, c.temp_name, c.new_name, *file_identity(temp), std::nullopt});
    const std::string plan = journal_text(j);
    test::write_text(dir + "/" + std::string(kRenameJournalName), plan);
    const RenameRecovery r = finish_interrupted_rename(system_file_ops(), dir);
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + std::string(kRenameJournalName)));
    EXPECT_EQ(std::filesystem::exists(dir + "/b.jpg"), c.used);
    EXPECT_EQ(std::filesystem::exists(temp), !c.used);
    EXPECT_FALSE(std::filesystem::exists(top.file("a.jpg")));
    EXPECT_FALSE(std::filesystem::exists(top.file(".kx_ren_0.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dir + "/sub/b.jpg"));
    if (c.used) {
      EXPECT_FALSE(r.error);
      EXPECT_FALSE(std::filesystem::exists(dir + "/" + kept_name));
    } else {
      // The photo is listed where it stands, and the plan, the only record
      // of its name, is kept aside.
      EXPECT_EQ(r.error, "Renommage interrompu : plan « .vantelle-rename.json » illisible, ignoré et gardé sous « " +
                             kept_name + " »");
      EXPECT_EQ(test::read_text(dir + "/" + kept_name), plan);
      EXPECT_EQ(list_folder(dir), std::vector<std::string>{temp});
    }
  }
  for (const char* text : {"", "{", "not json", "{\"records\": null}", "{\"records\": null, \"photos\": [{}]}"}) {
    SCOPED_TRACE(text);
    test::TempDir dir;
    test::write_text(dir.file(".kx_ren_0.tmp"), "photo a");
    test::write_text(dir.file(std::string(kRenameJournalName)), text);
    const RenameRecovery r = finish_interrupted_rename(system_file_ops(), dir.path());
    EXPECT_EQ(r.error, "Renommage interrompu : plan « .vantelle-rename.json » illisible, ignoré et gardé sous « " +
                           kept_name + " »");
    EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(kRenameJournalName))));
    EXPECT_EQ(test::read_text(dir.file(kept_name)), text);
    EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{dir.file(".kx_ren_0.tmp")});
  }
}

// A plan larger than its folder could need is not used, and the larger one
// not even read: the folder opens at once. The largest plan a rename can
// write for the folder is used.
TEST(RenameRecovery, APlanLargerThanTheFolderCouldNeedIsRefused) {
  const std::string plan_name(kRenameJournalName);
  const std::string kept_name = ".vantelle-rename (1).json";
  const std::string refused = "Renommage interrompu : plan « .vantelle-rename.json » trop grand pour ce dossier, "
                              "ignoré et gardé sous « " + kept_name + " »";
  {
    // 100 MB of zeros: read, it would be an unreadable plan.
    test::TempDir dir;
    test::write_text(dir.file("a.jpg"), "photo a");
    test::write_text(dir.file(plan_name), "");
    std::filesystem::resize_file(dir.file(plan_name), uint64_t(100) << 20);
    const RenameRecovery r = finish_interrupted_rename(system_file_ops(), dir.path());
    EXPECT_EQ(r.error, refused);
    EXPECT_EQ(std::filesystem::file_size(dir.file(kept_name)), uint64_t(100) << 20);
  }
  // Entries for three photos, in a folder of one file (the plan itself) and of
  // two; the longest names a rename can give (255 bytes, not text).
  const std::string long_old(255, '\xE9'), long_new(255, '\xFF');
  for (const size_t others : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(others);
    test::TempDir dir;
    RenameJournal j;
    j.records = FileStamp{~uint64_t(0), ~uint64_t(0), ~uint64_t(0), INT64_MIN, INT64_MIN};
    for (size_t i = 0; i < 3; ++i) {
      const std::string n(1, char('0' + i));
      j.entries.push_back(JournalEntry{long_old.substr(1) + n, ".kx_ren_" + std::to_string(1000000 + i) + ".tmp",
                                       long_new.substr(1) + n, {~uint64_t(0), ~uint64_t(0)},
                                       FileIdentity{~uint64_t(0), ~uint64_t(0)}});
    }
    for (size_t f = 0; f < others; ++f) test::write_text(dir.file("f" + std::to_string(f)), "file");
    test::write_text(dir.file(plan_name), journal_text(j));
    const RenameRecovery r = finish_interrupted_rename(system_file_ops(), dir.path());
    if (others == 0) {
      EXPECT_EQ(r.error, refused);
      EXPECT_EQ(test::read_text(dir.file(kept_name)), journal_text(j));
    } else {
      EXPECT_FALSE(r.error) << *r.error;
      EXPECT_FALSE(std::filesystem::exists(dir.file(plan_name)));
      EXPECT_FALSE(std::filesystem::exists(dir.file(kept_name)));
    }
  }
}

// A photo that an earlier rename left under a temporary name (listed there)
// can be renamed from it; its plan is used at the next open like any other,
// unless its old name is a temporary name of the same plan.
TEST(RenameRecovery, APhotoRenamedFromATemporaryName) {
  const auto plan = [](std::string old_name, std::string temp_name) {
    RenameJournal j;
    j.entries.push_back(JournalEntry{"a.jpg", ".kx_ren_0.tmp", "b.jpg", {1, 2}, std::nullopt});
    j.entries.push_back(JournalEntry{std::move(old_name), std::move(temp_name), "c.tmp", {3, 4}, std::nullopt});
    return parse_journal(journal_text(j));
  };
  EXPECT_TRUE(plan(".kx_ren_7.tmp", ".kx_ren_1.tmp"));
  EXPECT_FALSE(plan(".kx_ren_0.tmp", ".kx_ren_1.tmp"));
}

TEST(RenameRecovery, ThePlanKeepsNamesThatAreNotText) {
  RenameJournal j;
  j.records = FileStamp{1, 2, 3, -4, 5};
  j.entries.push_back(JournalEntry{"\xE9t\xE9.jpg", ".kx_ren_0.tmp", "\xC3\xA9t\xC3\xA9.jpg", {7, 8}, FileIdentity{9, 10}});
  j.entries.push_back(JournalEntry{"b.jpg", ".kx_ren_12.tmp", "c.jpg", {11, 12}, std::nullopt});
  const std::optional<RenameJournal> back = parse_journal(journal_text(j));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->records, j.records);
  ASSERT_EQ(back->entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back->entries[i].old_name, j.entries[i].old_name);
    EXPECT_EQ(back->entries[i].temp_name, j.entries[i].temp_name);
    EXPECT_EQ(back->entries[i].new_name, j.entries[i].new_name);
    EXPECT_EQ(back->entries[i].photo, j.entries[i].photo);
    EXPECT_EQ(back->entries[i].sidecar, j.entries[i].sidecar);
  }
}

// A rename whose records cannot be saved keeps its plan for the next open, and
// no other rename replaces that plan before they are saved.
TEST(RenameRecovery, WhileTheRecordsCannotBeSavedThePlanStaysAndNoRenameStarts) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 1}});
  prepare(s);
  std::filesystem::create_directory(s.path(".vantelle.json"));  // no sidecar can be written there
  execute_rename(s.app, s.ops);
  EXPECT_TRUE(s.app.sidecar_error);
  EXPECT_EQ(s.photo_at(s.path("2.jpg")), 1);
  EXPECT_TRUE(std::filesystem::exists(s.path(".vantelle-rename.json")));
  const std::string plan = test::read_text(s.path(".vantelle-rename.json"));

  s.app.rename_form.template_text = "x{seq}";
  execute_rename(s.app, s.ops);
  ASSERT_EQ(s.app.rename_form.errors.size(), 1u);
  EXPECT_EQ(s.app.rename_form.errors[0].rfind(".vantelle-rename.json : notes du renommage précédent non enregistrées (", 0),
            0u)
      << s.app.rename_form.errors[0];
  EXPECT_TRUE(s.app.rename_form.errors[0].ends_with(") ; renommage non commencé"));
  EXPECT_EQ(s.names(), (std::set<std::string>{".vantelle.json", ".vantelle-rename.json", "1.jpg", "1.xmp", "2.jpg",
                                               "2.xmp"}));
  EXPECT_EQ(test::read_text(s.path(".vantelle-rename.json")), plan);
}

TEST(RenameRecovery, APlanThatCannotBeWrittenStartsNothing) {
  Shoot s({{"1.jpg", 2}, {"2.jpg", 1}});
  prepare(s);
  s.ops.fault = test::fail_on("sync_data", ".vantelle-rename.json", ENOSPC);
  execute_rename(s.app, s.ops);
  EXPECT_EQ(s.app.rename_form.errors,
            std::vector<std::string>{".vantelle-rename.json : " + os_error(ENOSPC).text + " ; renommage non commencé"});
  EXPECT_EQ(s.photo_at(s.path("1.jpg")), 1);
  EXPECT_EQ(s.photo_at(s.path("2.jpg")), 2);
  EXPECT_EQ(s.app.files, (std::vector<std::string>{s.path("1.jpg"), s.path("2.jpg")}));
  s.expect_data_follows_pixels();
  EXPECT_FALSE(std::filesystem::exists(s.path(".vantelle-rename.json.vantelle-tmp")));
}

}  // namespace
}  // namespace vt
