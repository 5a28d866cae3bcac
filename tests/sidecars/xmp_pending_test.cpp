/*
 * Tests the record the JSON sidecar keeps of XMP sidecars a save has not yet written, under the
 * `xmp_pending` member. Shoot builds a temporary folder of empty photos and opens it in an
 * AppState. `save_cut` imitates a save killed between the JSON and XMP writes by blocking chosen
 * sidecar paths during `flush_sidecars`. `reopen` then starts a fresh state on the same folder and
 * flushes, as the next run would. The tests check the repair at that open, and that cleared
 * records and develop or crop values survive it. They also check that sidecars another program
 * changed, or a folder with no pending member, are only read. The last tests cover retrying a
 * failed repair, the writer's own recheck, and which planned changes `pending_before` notes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "state/app_state.h"
#include "sidecars/sidecar_writer.h"
#include "state/sidecar_save.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_writer.h"
#include "support/blocked_writes.h"
#include "support/open_wait.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/file_state.h"

namespace vt {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Text before the last dot, so "a_raised.jpg" gives "a_raised"; with no dot, `rfind` returns npos
// and the whole name is kept.
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

using test::same_file_state;
using test::stat_of;

// A folder of photos, opened as the program does; each run of the program is
// a fresh state opened on it.
struct Shoot {
  TempDir dir;
  // Declared after `dir`, so it is destroyed before the folder is; `reopen` replaces it to drop
  // every in-memory value and keep only what is on disk.
  std::unique_ptr<AppState> app = std::make_unique<AppState>();
  explicit Shoot(const std::vector<std::string>& names) {
    // The photos are created empty before the folder is opened; each test uses their names only.
    for (const std::string& n : names) test::put(dir.file(n), "");
    test::open_folder_now(*app, dir.path());
  }
  std::string at(const std::string& name) const { return dir.file(name); }
  std::string xmp(const std::string& photo) const { return dir.file(stem_of(photo) + ".xmp"); }
  test::BlockedWrites disk;
  void set(const std::string& photo, const ImageMeta& m) {
    // Records are keyed by the photo's full path, and both dirty flags are raised so the next
    // flush writes the JSON and the XMP sidecars.
    app->metas[at(photo)] = m;
    app->sidecar_dirty = app->xmp_dirty = true;
  }
  // A save whose XMP sidecars of `cut` cannot be written: its JSON sidecar is
  // on disk, those sidecars are not, as when the program is killed between them.
  void save_cut(const std::vector<std::string>& cut) {
    // Blocked only for this one flush; releasing them afterwards lets later saves and reopens
    // write those paths again.
    for (const std::string& p : cut) disk.block(xmp(p));
    flush_sidecars(*app);
    for (const std::string& p : cut) disk.let_go(xmp(p));
  }
  // The next run of the program opens the folder and has written what it writes at once.
  void reopen() {
    app = std::make_unique<AppState>();
    test::open_folder_now(*app, dir.path());
    // The flush right after opening is where a pending repair is written, so the checks after
    // `reopen` see its result.
    flush_sidecars(*app);
  }
  std::optional<SidecarFile> json() const {
    const auto text = test::get(dir.file(".vantelle.json"));
    // An absent or unparsable JSON sidecar both give nullopt.
    return text ? parse_sidecar_json(*text) : std::nullopt;
  }
};

// IPTC data is set only when a headline is given; otherwise `iptc` keeps its default.
ImageMeta record(uint8_t stars, std::optional<uint8_t> color = std::nullopt, bool reject = false,
                 bool tagged = false, const char* headline = nullptr) {
  ImageMeta m;
  m.stars = stars;
  m.color = color;
  m.reject = reject;
  m.tagged = tagged;
  if (headline) {
    m.iptc = IptcData{};
    m.iptc->headline = headline;
  }
  return m;
}

TEST(XmpPending, ACutSaveIsBroughtInLineAtTheNextOpen) {
  struct Case {
    const char* photo;
    ImageMeta before, after;
    bool cut;  // its XMP sidecar was not written
  };
  // Each photo is saved once with `before`, then again with `after` while its XMP write is blocked
  // if `cut` is set; `g_written` is the control whose sidecar is written normally.
  const std::vector<Case> cases = {
      {"a_raised.jpg", record(1), record(3), true},
      {"b_label.jpg", record(2), record(2, 4), true},
      {"c_rejected.jpg", record(3), record(3, std::nullopt, true), true},
      {"e_untagged.jpg", record(1, std::nullopt, false, true), record(1), true},
      {"f_headline.jpg", record(1, std::nullopt, false, false, "Avant"),
       record(1, std::nullopt, false, false, "Après"), true},
      {"g_written.jpg", record(1), record(5), false},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.photo);
  Shoot s(names);
  for (const Case& c : cases) s.set(c.photo, c.before);
  // This full save gives every cut photo a sidecar that holds the stale `before` record when the
  // cut save runs.
  flush_sidecars(*s.app);
  std::vector<std::string> cut;
  for (const Case& c : cases) {
    s.set(c.photo, c.after);
    if (c.cut) cut.push_back(c.photo);
  }
  s.save_cut(cut);

  // The JSON sidecar names the sidecars left behind, with what they hold.
  const auto cut_doc = s.json();
  ASSERT_TRUE(cut_doc);
  for (const Case& c : cases) {
    const std::string name = stem_of(c.photo) + ".xmp";
    const auto it = cut_doc->xmp_pending.find(name);
    // Only the cut sidecars may be listed; `g_written` must be absent.
    ASSERT_EQ(it != cut_doc->xmp_pending.end(), c.cut) << name;
    if (c.cut) {
      // The recorded hash is of the stale packet still on disk, i.e. what the sidecar held when
      // the cut save ran.
      EXPECT_EQ(it->second, xmp_content_hash(*test::get(s.xmp(c.photo)))) << name;
    }
  }
  // Its file state is taken now to show that the reopen does not rewrite a sidecar that is already
  // current.
  const auto written = stat_of(s.xmp("g_written.jpg"));

  s.reopen();
  for (const Case& c : cases) {
    const auto it = s.app->metas.find(s.at(c.photo));
    // A photo with no record compares as an empty `ImageMeta`.
    const ImageMeta shown = it == s.app->metas.end() ? ImageMeta{} : it->second;
    EXPECT_EQ(shown, c.after) << c.photo << ": the record, not the stale sidecar";
    // The repaired sidecar holds exactly our packet for `after`, with default develop values and
    // no crop.
    EXPECT_EQ(test::get(s.xmp(c.photo)), xmp_packet_text(s.at(c.photo), c.after, {}, std::nullopt)) << c.photo;
  }
  EXPECT_TRUE(same_file_state(written, stat_of(s.xmp("g_written.jpg"))));
  const auto doc = s.json();
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->xmp_pending.empty());
  // The pending list is emptied only when every repair succeeded, and no error is left raised.
  EXPECT_FALSE(s.app->sidecar_error);
}

TEST(XmpPending, ARecordClearedBeforeAKillDoesNotComeBackFromItsSidecar) {
  Shoot s({"a.jpg", "b.jpg"});
  s.set("a.jpg", record(2, std::nullopt, false, true));
  s.set("b.jpg", record(3));
  flush_sidecars(*s.app);
  const std::string old = *test::get(s.xmp("a.jpg"));
  // Clearing the record makes the next flush remove a's sidecar rather than write an empty packet.
  s.set("a.jpg", ImageMeta{});
  flush_sidecars(*s.app);
  ASSERT_FALSE(test::exists(s.xmp("a.jpg")));
  // As the kill leaves it: the JSON sidecar of that save names the sidecar, which still stands.
  SidecarFile killed = *s.json();
  // The kill is rebuilt by hand: the JSON names a.xmp with the hash of the packet it held, and
  // that packet is put back.
  killed.xmp_pending["a.xmp"] = xmp_content_hash(old);
  test::put(s.dir.file(".vantelle.json"), sidecar_json_text(killed));
  test::put(s.xmp("a.jpg"), old);

  s.reopen();
  // Either a has no record or its record is empty; the stale sidecar's tag and rating must not be
  // read back.
  EXPECT_FALSE(s.app->metas.contains(s.at("a.jpg")) && has_content(s.app->metas.at(s.at("a.jpg"))));
  EXPECT_FALSE(test::exists(s.xmp("a.jpg")));
  EXPECT_EQ(s.app->metas.at(s.at("b.jpg")), record(3));
  const auto doc = s.json();
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->xmp_pending.empty());
  // Only b keeps an entry once a's cleared record is saved.
  EXPECT_EQ(doc->entries.size(), 1u);
}

TEST(XmpPending, DevelopAndCropOfAStaleSidecarAreKept) {
  Shoot s({"a.jpg"});
  s.set("a.jpg", record(1));
  s.app->develop[s.at("a.jpg")].contrast = 20.0f;
  s.app->crops[s.at("a.jpg")] = CropRect{0.25f, 0.125f, 0.75f, 0.875f};
  flush_sidecars(*s.app);
  s.set("a.jpg", record(4));
  // The record changes after develop and crop were written, so the stale sidecar is the only
  // holder of those values at the next open.
  s.save_cut({"a.jpg"});

  s.reopen();
  AdjustParams develop;
  develop.contrast = 20.0f;
  const CropRect crop{0.25f, 0.125f, 0.75f, 0.875f};
  EXPECT_EQ(s.app->metas.at(s.at("a.jpg")), record(4));
  EXPECT_EQ(s.app->develop.at(s.at("a.jpg")).contrast, 20.0f);
  EXPECT_EQ(s.app->crops.at(s.at("a.jpg")), crop);
  // The repaired packet carries the new record together with the develop and crop values read from
  // the stale sidecar.
  EXPECT_EQ(test::get(s.xmp("a.jpg")), xmp_packet_text(s.at("a.jpg"), record(4), develop, crop));
}

TEST(XmpPending, SidecarsChangedByAnotherProgramAfterTheCutAreReadAndKept) {
  Shoot s({"a.jpg", "b.jpg"});
  s.set("a.jpg", record(1));
  s.set("b.jpg", record(1));
  flush_sidecars(*s.app);
  s.set("a.jpg", record(3));
  s.set("b.jpg", record(3));
  s.save_cut({"a.jpg", "b.jpg"});
  // One program writes its own packet, another edits ours in place.
  const std::string other =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other\"><rdf:RDF><rdf:Description "
      "xmp:Rating=\"5\" photomechanic:Tagged=\"True\" crs:Contrast2012=\"+20\"/></rdf:RDF></x:xmpmeta>\n";
  // A packet from another program now replaces ours, so a.xmp's content no longer matches the hash
  // the cut save recorded.
  test::put(s.xmp("a.jpg"), other);
  std::string edited = *test::get(s.xmp("b.jpg"));
  const std::string rating = "    xmp:Rating=\"1\"\n";
  // The tag line goes right after our packet's stale rating line of 1, so b.xmp is still our
  // packet but its hash has changed.
  edited.insert(edited.find(rating) + rating.size(), "    photomechanic:Tagged=\"True\"\n");
  test::put(s.xmp("b.jpg"), edited);

  s.reopen();
  // Neither changed sidecar is rewritten; both keep their bytes exactly.
  EXPECT_EQ(test::get(s.xmp("a.jpg")), other);
  EXPECT_EQ(test::get(s.xmp("b.jpg")), edited);
  // Read as always: the record's rating wins, the tag and develop values come in.
  EXPECT_EQ(s.app->metas.at(s.at("a.jpg")), record(3, std::nullopt, false, true));
  // The record's rating of 3 beats the sidecars' 5 and 1, while the tag and a's contrast of +20
  // are taken from them.
  EXPECT_EQ(s.app->metas.at(s.at("b.jpg")), record(3, std::nullopt, false, true));
  EXPECT_EQ(s.app->develop.at(s.at("a.jpg")).contrast, 20.0f);
}

TEST(XmpPending, SidecarsOfAFolderWithoutTheMemberAreOnlyRead) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) test::put(dir.file(n), "");
  const std::string other =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other\"><rdf:RDF><rdf:Description "
      "xmp:Rating=\"4\" xmp:Label=\"Red\"/></rdf:RDF></x:xmpmeta>\n";
  test::put(dir.file("a.xmp"), other);
  // A packet of ours that disagrees with the record: without the member nothing says it is stale.
  test::put(dir.file("b.xmp"), xmp_packet_text(dir.file("b.jpg"), record(2), {}, std::nullopt));
  // The JSON has entries but no `xmp_pending` member, so no sidecar is marked stale.
  test::put(dir.file(".vantelle.json"), R"({"entries": {"b.jpg": {"stars": 5, "color": null, "reject": false, "tagged": false}}})");
  const auto a0 = stat_of(dir.file("a.xmp")), b0 = stat_of(dir.file("b.xmp")), j0 = stat_of(dir.file(".vantelle.json"));

  AppState app;
  test::open_folder_now(app, dir.path());
  flush_sidecars(app);
  // a.xmp has no record, so its rating 4 and label "Red" (colour 1) are taken; b's record of 5
  // stars wins over its sidecar's 2.
  EXPECT_EQ(app.metas.at(dir.file("a.jpg")), record(4, 1));
  EXPECT_EQ(app.metas.at(dir.file("b.jpg")), record(5));
  // None of the three files is touched by the open or the flush, the JSON included.
  EXPECT_TRUE(same_file_state(a0, stat_of(dir.file("a.xmp"))));
  EXPECT_TRUE(same_file_state(b0, stat_of(dir.file("b.xmp"))));
  EXPECT_TRUE(same_file_state(j0, stat_of(dir.file(".vantelle.json"))));
}

TEST(XmpPending, ARepairThatFailsIsTriedAgainByTheNextSave) {
  Shoot s({"a.jpg", "b.jpg"});
  s.set("a.jpg", record(1));
  flush_sidecars(*s.app);
  s.set("a.jpg", record(2));
  s.save_cut({"a.jpg"});
  const std::string stale = *test::get(s.xmp("a.jpg"));

  // The repair at this reopen will fail, so the stale packet stays and the error flag is raised.
  s.disk.block(s.xmp("a.jpg"));
  s.reopen();
  EXPECT_EQ(test::get(s.xmp("a.jpg")), stale);
  EXPECT_TRUE(s.app->sidecar_error);
  ASSERT_TRUE(s.json());
  // The failed repair stays listed so that a later save can try again.
  EXPECT_TRUE(s.json()->xmp_pending.contains("a.xmp"));

  // A save of the records alone writes it once it can.
  s.disk.let_go(s.xmp("a.jpg"));
  s.app->metas[s.at("b.jpg")].ai_rating_comment = "net";
  // Only the JSON side is marked dirty, yet the flush still writes the pending a.xmp.
  s.app->sidecar_dirty = true;
  flush_sidecars(*s.app);
  EXPECT_EQ(test::get(s.xmp("a.jpg")), xmp_packet_text(s.at("a.jpg"), record(2), {}, std::nullopt));
  // A record holding only an AI rating comment gets no XMP sidecar.
  EXPECT_FALSE(test::exists(s.xmp("b.jpg")));
  EXPECT_TRUE(s.json()->xmp_pending.empty());
  EXPECT_FALSE(s.app->sidecar_error);
}

TEST(XmpPending, TheWriterChecksEachSidecarAgainBeforeItRepairsIt) {
  TempDir dir;
  for (const char* n : {"a.jpg", "b.jpg"}) test::put(dir.file(n), "");
  const std::string old_a = xmp_packet_text(dir.file("a.jpg"), record(1), {}, std::nullopt);
  const std::string old_b = xmp_packet_text(dir.file("b.jpg"), record(1), {}, std::nullopt);
  test::put(dir.file("a.xmp"), old_a);
  // b.xmp differs from the packet whose hash is listed, as if changed after the folder was opened.
  test::put(dir.file("b.xmp"), old_b + "<!-- changed since the folder was opened -->\n");
  SidecarRecords r;
  r.folder = dir.path();
  r.folder_id = folder_id(dir.path());
  r.files = {dir.file("a.jpg"), dir.file("b.jpg"), dir.file("c.jpg")};
  r.metas = {{dir.file("a.jpg"), record(4)}, {dir.file("b.jpg"), record(4)}, {dir.file("c.jpg"), record(4)}};
  // c.xmp was due to be created and still is not there.
  r.xmp_pending = {{"a.xmp", xmp_content_hash(old_a)}, {"b.xmp", xmp_content_hash(old_b)}, {"c.xmp", std::nullopt}};

  const SidecarOutcome out = write_sidecars(r, false);
  // a.xmp matches its hash and is rewritten, b.xmp does not and is kept, and c.xmp is created; the
  // pending list is cleared in place and in the JSON.
  EXPECT_FALSE(out.error);
  EXPECT_EQ(test::get(dir.file("a.xmp")), xmp_packet_text(dir.file("a.jpg"), record(4), {}, std::nullopt));
  EXPECT_EQ(test::get(dir.file("b.xmp")), old_b + "<!-- changed since the folder was opened -->\n");
  EXPECT_EQ(test::get(dir.file("c.xmp")), xmp_packet_text(dir.file("c.jpg"), record(4), {}, std::nullopt));
  EXPECT_TRUE(r.xmp_pending.empty());
  const auto doc = parse_sidecar_json(*test::get(dir.file(".vantelle.json")));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->xmp_pending.empty());
  EXPECT_EQ(doc->entries.size(), 3u);
}

TEST(XmpPending, OnlyThisProgramsSidecarsThatChangeAreNoted) {
  TempDir dir;
  // Our packet for record(1); `other` is marked as written by another program through its
  // `x:xmptk` value.
  const std::string ours = xmp_packet_text(dir.file("a.jpg"), record(1), {}, std::nullopt);
  const std::string other = "<x:xmpmeta x:xmptk=\"Other\"><rdf:Description xmp:Rating=\"5\"/></x:xmpmeta>";
  test::put(dir.file("ours.xmp"), ours);
  test::put(dir.file("other.xmp"), other);
  struct Case {
    const char* sidecar;
    std::optional<std::string> packet;
    bool noted;
    std::optional<std::string> was;
  };
  // A change is noted only for our own sidecar that would be replaced or removed, with `was`
  // holding its current hash, or for an absent one to be created; one trailing space is enough to
  // count as a change.
  const std::vector<Case> cases = {
      {"ours.xmp", ours, false, std::nullopt},                        // already holds it
      {"ours.xmp", ours + " ", true, xmp_content_hash(ours)},         // to be replaced
      {"ours.xmp", std::nullopt, true, xmp_content_hash(ours)},       // to be removed
      {"other.xmp", ours, false, std::nullopt},                       // another program's
      {"other.xmp", std::nullopt, false, std::nullopt},
      {"new.xmp", ours, true, std::nullopt},                          // to be created
      {"new.xmp", std::nullopt, false, std::nullopt},                 // nothing to do
  };
  for (const Case& c : cases) {
    const PendingBefore p = pending_before(dir.file(c.sidecar), c.packet);
    EXPECT_EQ(p.noted, c.noted) << c.sidecar << (c.packet ? " to a packet" : " removed");
    EXPECT_EQ(p.was, c.was) << c.sidecar;
  }
}

}  // namespace
}  // namespace vt
