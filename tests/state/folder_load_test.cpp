// The folder read's thread against what happens while it runs: moves that
// finish meanwhile, a folder chosen during its sidecar's parse, and the state
// that started it going away. Each order is forced with a gate on the read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "state/folder_open.h"
#include "state/intake.h"
#include "state/sidecar_save.h"
#include "util/photo_paths.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/sidecar_names.h"
#include "sidecars/xmp_size.h"
#include "support/open_wait.h"
#include "support/read_gate.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string xmp_rating(int stars) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description xmp:Rating=\"" + std::to_string(stars) +
         "\"/></rdf:RDF></x:xmpmeta>\n";
}

std::string json_stars(const std::vector<std::pair<std::string, int>>& records) {
  std::string text = "{\"entries\": {";
  for (size_t i = 0; i < records.size(); ++i)
    text += (i ? ", \"" : "\"") + records[i].first + "\": {\"stars\": " + std::to_string(records[i].second) +
            ", \"color\": null, \"reject\": false, \"tagged\": false}";
  return text + "}}";
}

// A running move whose progress messages the test sends itself.
Sender<JobProgress> fake_move(AppState& app) {
  auto [tx, rx] = channel<JobProgress>();
  app.job = RunningJob{std::move(rx), std::make_shared<std::atomic<bool>>(false), TransferMode::Move};
  return std::move(tx);
}

JobProgress moved(const std::string& path, size_t index, size_t total) {
  JobProgress p;
  p.name = fs::path(path).filename().string();
  p.path = path;
  p.index = index;
  p.total = total;
  return p;
}

class FolderRead : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); }
  void TearDown() override { test::wait_folder_reads_ended(); }
  test::TempDir data;
};

// b.jpg (rated in the JSON sidecar) and c.jpg (rated by its XMP sidecar, which
// stays behind) leave the folder after the read listed it, and the move's
// messages come in before the read is taken in; so does a message for a photo
// of the same name in another folder, and one for e.jpg (rated in the JSON
// sidecar), which left before the listing. Whichever way the folder was named.
TEST_F(FolderRead, PhotosMovedAwayWhileItIsReadAreNotListed) {
  enum class Named { AsIs, TrailingSlash, ThroughALink };
  for (const Named named : {Named::AsIs, Named::TrailingSlash, Named::ThroughALink}) {
    SCOPED_TRACE(static_cast<int>(named));
    test::TempDir dir, dest, other;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) test::write_file(dir.file(name), "x");
    test::write_file(dir.file(".vantelle.json"),
                     json_stars({{"a.jpg", 3}, {"b.jpg", 4}, {"d.jpg", 2}, {"e.jpg", 1}}));
    fs::rename(dir.file("e.jpg"), dest.file("e.jpg"));
    test::write_file(dir.file("c.xmp"), xmp_rating(5));
    test::write_file(other.file("a.jpg"), "x");
    std::string opened = dir.path();
    if (named == Named::TrailingSlash) opened += "/";
    if (named == Named::ThroughALink) {
      opened = data.file("link-" + std::to_string(static_cast<int>(named)));
      fs::create_symlink(dir.path(), opened);
    }
    const std::string key_a = join_path(opened, "a.jpg"), key_d = join_path(opened, "d.jpg");

    AppState app;
    test::ReadGate gate(FolderReadStep::Listed, opened);
    app.folder_read_hook = gate.hook();
    open_folder(app, opened);
    ASSERT_TRUE(gate.wait_reached());

    fs::rename(dir.file("b.jpg"), dest.file("b.jpg"));
    fs::rename(dir.file("c.jpg"), dest.file("c.jpg"));
    fs::rename(other.file("a.jpg"), dest.file("a.jpg"));
    Sender<JobProgress> tx = fake_move(app);
    tx.send(moved(dir.file("b.jpg"), 1, 4));
    tx.send(moved(dir.file("c.jpg"), 2, 4));
    tx.send(moved(other.file("a.jpg"), 3, 4));
    tx.send(moved(dir.file("e.jpg"), 4, 4));
    take_in_results(app);
    EXPECT_FALSE(app.folder);

    gate.release();
    test::wait_folder_taken_in(app);
    test::wait_folder_reads_ended();
    ASSERT_EQ(app.folder, opened);
    EXPECT_EQ(app.files, (std::vector<std::string>{key_a, key_d}));
    EXPECT_EQ(app.visible, app.files);
    EXPECT_EQ(app.thumbs_missing, 2u);
    for (const std::string& f : app.files) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(app.metas.size(), 2u);
    ASSERT_TRUE(app.metas.contains(key_a) && app.metas.contains(key_d));
    EXPECT_EQ(app.metas.at(key_a).stars, 3);
    EXPECT_EQ(app.metas.at(key_d).stars, 2);

    // The folder's sidecar forgets them at the next save.
    EXPECT_TRUE(app.sidecar_dirty);
    flush_sidecars(app);
    const MetaMap saved = load_sidecar_json(dir.path());
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved.contains(dir.file("b.jpg")));
    EXPECT_FALSE(saved.contains(dir.file("e.jpg")));
  }
}

// Folder a's read is held after it read its sidecar's bytes, as in the long
// parse of a large sidecar; folder b, chosen meanwhile, opens and saves
// without waiting for that parse.
TEST_F(FolderRead, ACancelledReadInItsSidecarsParseHoldsNoOtherBack) {
  test::TempDir a, b;
  test::write_file(a.file("x.jpg"), "x");
  test::write_file(a.file(".vantelle.json"), json_stars({{"x.jpg", 4}}));
  test::write_file(b.file("y.jpg"), "x");
  test::write_file(b.file(".vantelle.json"), json_stars({{"y.jpg", 2}}));
  AppState app;
  test::ReadGate gate(FolderReadStep::JsonRead, a.path());
  app.folder_read_hook = gate.hook();
  open_folder(app, a.path());
  ASSERT_TRUE(gate.wait_reached());

  open_folder(app, b.path());
  test::wait_folder_taken_in(app);
  ASSERT_FALSE(app.folder_load) << "b waits for a's parse";
  EXPECT_EQ(app.folder, b.path());
  ASSERT_TRUE(app.metas.contains(b.file("y.jpg")));
  EXPECT_EQ(app.metas.at(b.file("y.jpg")).stars, 2);
  app.metas[b.file("y.jpg")].stars = 5;
  app.sidecar_dirty = true;
  flush_sidecars(app);
  EXPECT_EQ(load_sidecar_json(b.path()).at(b.file("y.jpg")).stars, 5);

  gate.release();
  test::wait_folder_reads_ended();
  take_folder_load(app);  // a's read, cancelled, brings nothing
  EXPECT_EQ(app.folder, b.path());
  EXPECT_EQ(app.files, std::vector<std::string>{b.file("y.jpg")});
}

// The state that started a read goes while the read is held: the read ends on
// what it shares (its wake among them) and touches nothing of the state.
TEST_F(FolderRead, EndsWithoutHarmAfterTheStateThatStartedItIsGone) {
  test::TempDir dir;
  test::write_file(dir.file("a.jpg"), "x");
  test::write_file(dir.file(".vantelle.json"), json_stars({{"a.jpg", 1}}));
  auto wakes = std::make_shared<std::atomic<int>>(0);
  test::ReadGate gate(FolderReadStep::Listed, dir.path());
  {
    auto app = std::make_unique<AppState>();
    app->wake_frame_loop = [wakes] { ++*wakes; };
    app->folder_read_hook = gate.hook();
    open_folder(*app, dir.path());
    ASSERT_TRUE(gate.wait_reached());
  }
  gate.release();
  test::wait_folder_reads_ended();
  EXPECT_EQ(wakes->load(), 1);
}

// A file of the usual name is the photo's sidecar whatever it holds: one too
// large to be read is named as such, and a sidecar in other letters beside
// it is not read in its place.
TEST_F(FolderRead, AFileOfTheUsualNameIsTheSidecarEvenWhenItCannotBeRead) {
  test::TempDir dir;
  const std::string photo = dir.file("IMG_0001.JPG");
  std::ofstream(photo) << "photo";
  {
    std::ofstream big(dir.file("IMG_0001.xmp"));
    big << std::string(size_t(kMaxXmpSidecarBytes) + 1, ' ');
  }
  std::ofstream(dir.file("IMG_0001.XMP")) << xmp_rating(3);
  const std::atomic<bool> go_on{false};
  const FolderRecords records = read_folder_records(dir.path(), {photo}, go_on);
  EXPECT_EQ(sidecar_path_of(photo, records.xmp.names), dir.file("IMG_0001.xmp"));
  EXPECT_EQ(records.oversized, std::vector<std::string>{dir.file("IMG_0001.xmp")});
  const auto it = records.metas.find(photo);
  EXPECT_TRUE(it == records.metas.end() || it->second.stars == 0);
}

}  // namespace
}  // namespace vt
