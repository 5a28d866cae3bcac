// The ingest source scan: the walk, the thread, the drain and the card intake
// that starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "state/app_state.h"
#include "state/intake.h"
#include "state/source_scan_start.h"
#include "util/path_order.h"
#include "support/temp_dir.h"
#include "transfer/source_scan.h"
#include "support/unprivileged.h"
#include "support/wait_until.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Creates any missing parent folders, then a one-byte file.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

// Sorts with path_less, so results compare in path order whatever order the walk found them in.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::stable_sort(v.begin(), v.end(), path_less);
  return v;
}

// Frames until the scan's result has been taken.
void run_until_scanned(AppState& app) {
  // Polls the drain each frame until the scan's result clears the scanning flag; the assertion
  // fails if wait_until gives up first.
  ASSERT_TRUE(test::wait_until([&] {
    take_in_results(app);
    return !app.ingest_form.scanning;
  })) << "the scan never ended";
}

// A card tree with every kind of entry the walk must keep or leave.
struct CardTree : ::testing::Test {
  TempDir tmp;
  // outside is a sibling of the card, reachable from it only through the two symlinks made in
  // SetUp.
  fs::path card = fs::path(tmp.path()) / "card" / "DCIM";
  fs::path outside = fs::path(tmp.path()) / "outside";

  // The tree mixes photos with entries the walk must leave out: an .xmp, a .vantelle.json, a text
  // file, a linked folder and a linked photo. A hidden folder and a photo six levels down must
  // still be found.
  void SetUp() override {
    touch(card / "101MEDIA" / "C.JPG");
    touch(card / "100MEDIA" / "B.JPG");
    touch(card / "100MEDIA" / "A.JPG");
    touch(card / "100MEDIA" / "A.CR2");  // the RAW of the same shot
    touch(card / "100MEDIA" / "A.xmp");
    touch(card / "100MEDIA" / ".vantelle.json");
    touch(card / "100MEDIA" / "notes.txt");
    touch(card / ".hidden" / "H.jpg");
    touch(card / "deep" / "1" / "2" / "3" / "4" / "5" / "D.nef");
    touch(outside / "X.jpg");
    fs::create_directory_symlink(outside, card / "linked_folder");
    fs::create_symlink(outside / "X.jpg", card / "linked.jpg");
  }

  // Paths are built from the given root, so a scan started through a link expects them under the
  // link's name.
  std::vector<std::string> expected(const fs::path& root) const {
    return sorted({(root / "100MEDIA" / "A.CR2").string(), (root / "100MEDIA" / "A.JPG").string(),
                   (root / "100MEDIA" / "B.JPG").string(), (root / "101MEDIA" / "C.JPG").string(),
                   (root / ".hidden" / "H.jpg").string(),
                   (root / "deep" / "1" / "2" / "3" / "4" / "5" / "D.nef").string()});
  }
};

TEST_F(CardTree, EveryDepthAndHiddenFoldersNoLinksBelowTheSource) {
  EXPECT_EQ(sorted(scan_source(card.string())), expected(card));
}

// The source itself may be a symlink; it is followed, and the results keep the link's path rather
// than the resolved one.
TEST_F(CardTree, ASourceThatIsALinkIsFollowed) {
  const fs::path link = fs::path(tmp.path()) / "card_link";
  fs::create_directory_symlink(card, link);
  EXPECT_EQ(sorted(scan_source(link.string())), expected(link));
}

// The two locked folders sort before and after everything else, so the walk must skip an
// unreadable folder at either end and go on.
TEST_F(CardTree, AnUnreadableFolderIsSkippedAndTheWalkGoesOn) {
  touch(card / "000LOCK" / "L.JPG");
  touch(card / "999LOCK" / "M.JPG");
  ::chmod((card / "000LOCK").c_str(), 0);
  ::chmod((card / "999LOCK").c_str(), 0);
  // Root reads every folder: the walk then runs in a child as an unprivileged user.
  for (fs::path p = card; p != fs::path(tmp.path()).parent_path(); p = p.parent_path())
    ::chmod(p.c_str(), 0755);
  const std::optional<std::string> got = test::run_unprivileged([&] {
    std::string out;
    for (const std::string& p : sorted(scan_source(card.string()))) out += p + "\n";
    return out;
  });
  ::chmod((card / "000LOCK").c_str(), 0755);
  ::chmod((card / "999LOCK").c_str(), 0755);
  ASSERT_TRUE(got) << "the walk's child failed";
  std::string want;
  for (const std::string& p : expected(card)) want += p + "\n";
  EXPECT_EQ(*got, want);
}

TEST_F(CardTree, TheDrainSortsTheResultByPath) {
  AppState app;
  start_source_scan(app, card.string());
  // start_source_scan sets the source and the scanning flag at once; the files arrive later
  // through source_scan_rx, which the drain clears once the result is taken.
  EXPECT_TRUE(app.ingest_form.scanning);
  EXPECT_EQ(app.ingest_form.source, card.string());
  run_until_scanned(app);
  ASSERT_FALSE(app.ingest_form.scanning);
  EXPECT_FALSE(app.source_scan_rx.has_value());
  EXPECT_EQ(app.ingest_form.files, expected(card));  // 100MEDIA before 101MEDIA
}

// The second start replaces the first scan, so only the later source and its one photo remain when
// the scanning flag drops.
TEST_F(CardTree, ANewerChoiceSupersedesTheScanInFlight) {
  AppState app;
  start_source_scan(app, card.string());
  start_source_scan(app, outside.string());
  run_until_scanned(app);
  EXPECT_EQ(app.ingest_form.source, outside.string());
  EXPECT_EQ(app.ingest_form.files, std::vector<std::string>{(outside / "X.jpg").string()});
}

TEST(SourceScan, AMissingSourceFindsNothingAndEndsTheScan) {
  AppState app;
  app.ingest_form.files = {"/old/photo.jpg"};
  start_source_scan(app, "/nonexistent/DCIM");
  EXPECT_TRUE(app.ingest_form.files.empty());  // emptied at once, not when the result comes
  run_until_scanned(app);
  EXPECT_FALSE(app.ingest_form.scanning);
  EXPECT_TRUE(app.ingest_form.files.empty());
  EXPECT_EQ(app.ingest_form.source, "/nonexistent/DCIM");
}

// The sender is dropped at the end of the block. The drain must treat a closed channel without a
// result as the scan's end: scanning cleared, receiver dropped, no files.
TEST(SourceScan, AScannerGoneWithoutAResultEndsTheScanningState) {
  AppState app;
  {
    auto [tx, rx] = channel<SourceScanResult>();
    app.source_scan_rx = std::move(rx);
  }  // the sender is dropped without sending
  app.ingest_form.scanning = true;
  take_in_results(app);
  EXPECT_FALSE(app.ingest_form.scanning);
  EXPECT_FALSE(app.source_scan_rx.has_value());
  EXPECT_TRUE(app.ingest_form.files.empty());
}

// The card drain, with card folders that exist so that their scans find them.
struct CardIntake : ::testing::Test {
  TempDir tmp;
  AppState app;
  // Kept in the fixture so the channel stays open between sends.
  Sender<CardList> tx;

  void SetUp() override {
    auto [s, r] = channel<CardList>();
    tx = std::move(s);
    app.cards_rx = std::move(r);
  }
  // Makes a card folder holding one photo named after the card, and returns its DCIM path with a
  // label.
  CardInfo card(const std::string& name) {
    const fs::path dcim = fs::path(tmp.path()) / name / "DCIM";
    touch(dcim / "100MEDIA" / (name + ".JPG"));
    return CardInfo{dcim.string(), "Carte " + name};
  }
};

// The first list received is only the baseline: cards already present open nothing and start no
// scan.
TEST_F(CardIntake, CardsPresentAtStartOpenNothing) {
  const CardInfo a = card("A");
  tx.send({a});
  take_in_results(app);
  EXPECT_FALSE(app.ingest_open);
  EXPECT_FALSE(app.ingest_form.source.has_value());
  EXPECT_FALSE(app.ingest_form.scanning);
  EXPECT_EQ(app.cards, CardList{a});
}

// Growing from one card to two opens ingest and scans the last card of the new list.
TEST_F(CardIntake, AnInsertedCardOpensIngestAndScansTheLastCard) {
  const CardInfo a = card("A"), b = card("B");
  tx.send({a});
  take_in_results(app);
  tx.send({a, b});
  take_in_results(app);
  EXPECT_TRUE(app.ingest_open);
  EXPECT_EQ(app.ingest_form.source, b.dcim);
  run_until_scanned(app);
  EXPECT_EQ(app.ingest_form.files, std::vector<std::string>{b.dcim + "/100MEDIA/B.JPG"});
}

// Neither a same-size list with another card nor a shorter list reopens ingest or replaces a
// chosen source. The cards list still ends as the latest one sent.
TEST_F(CardIntake, ASwapOrARemovalKeepsTheWindowAndTheSource) {
  const CardInfo a = card("A"), b = card("B"), c = card("C");
  tx.send({a, b});
  take_in_results(app);
  app.ingest_form.source = "/chosen/before";
  tx.send({a, c});  // same count, another path
  tx.send({c});     // a card taken out
  take_in_results(app);
  EXPECT_FALSE(app.ingest_open);
  EXPECT_EQ(app.ingest_form.source, "/chosen/before");
  EXPECT_EQ(app.cards, CardList{c});
}

// All four lists are drained by one take_in_results call. Each is compared with the count just
// before it, so growth happens at {a} and at {b, c}, and the later scan, of C, is the one that
// stands.
TEST_F(CardIntake, ListsOfOneFrameAreEachComparedWithTheCountBeforeThem) {
  const CardInfo a = card("A"), b = card("B"), c = card("C");
  tx.send({});
  tx.send({a});     // grows: scans A
  tx.send({b});     // same count
  tx.send({b, c});  // grows: scans C
  take_in_results(app);
  EXPECT_TRUE(app.ingest_open);
  EXPECT_EQ(app.ingest_form.source, c.dcim);
  run_until_scanned(app);
  EXPECT_EQ(app.ingest_form.files, std::vector<std::string>{c.dcim + "/100MEDIA/C.JPG"});
}

}  // namespace
}  // namespace vt
