// A copy or move with its XMP sidecar brings into the destination's
// ".vantelle.json" what this program last wrote in that sidecar ("xmp_written"),
// under the sidecar's new name: a change another program makes there later is
// taken in at the next open, as it is in the source folder. A sidecar that
// arrives under a new stem names its new photo in rdf:about at once.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/folder_listing.h"
#include "sidecars/records_ahead.h"
#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_pending.h"
#include "state/folder_load.h"
#include "support/rated_pair.h"
#include "support/records.h"
#include "support/transfer_fixture.h"
#include "transfer/transfer_worker.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::foreign_packet;
using test::rated;
using test::rated_packet;
using test::read_text;
using test::TempDir;
using test::write_text;

// The rdf:about of the sidecar at `path`, as an XML reader finds it.
std::string about_of(const std::string& path) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return "<unreadable>";
  const pugi::xpath_node d = doc.select_node("//rdf:Description");
  return d ? d.node().attribute("rdf:about").value() : "<none>";
}

// The "xmp_written" member of the folder's ".vantelle.json".
XmpPending written_in(const std::string& folder) {
  XmpPending written;
  load_sidecar_json(folder, nullptr, &written);
  return written;
}

std::optional<std::string> entry(const XmpPending& written, const std::string& name) {
  const auto it = written.find(name);
  return it == written.end() ? std::nullopt : it->second;
}

void run(TransferMode mode, const std::vector<PhotoEntry>& items, const std::string& dest) {
  auto [tx, rx] = channel<JobProgress>();
  FaultyOps ops;
  transfer_worker(ops, TransferJob{tx, items, dest, std::make_shared<std::atomic<bool>>(false), 0, 85, true, mode});
  tx = Sender<JobProgress>();
  for (const JobProgress& m : test::drain(rx)) EXPECT_FALSE(m.error) << m.error.value_or("");
}

// Stars of `photo` as an open of its folder reads them.
int stars_at_open(const std::string& folder, const std::string& photo) {
  const std::atomic<bool> go_on{false};
  const FolderRecords r = read_folder_records(folder, list_folder(folder), go_on);
  const auto it = r.metas.find(photo);
  return it == r.metas.end() ? 0 : it->second.stars;
}

enum class Sidecar {
  Ours,     // holds what this program last wrote there
  Changed,  // another program changed it since
  Unknown,  // this program never wrote it
};

// One photo, IMG_1.JPG, whose record (4 stars) is ahead of its sidecar (3
// stars as this program wrote it): while the sidecar is as written, the
// record wins at the open; once someone else changed it, the sidecar does.
TEST(CarriedSidecarWritten, TheDestinationKnowsWhatThisProgramLastWroteThere) {
  struct Case {
    const char* what;
    Sidecar source;
    bool name_taken;     // the destination holds another IMG_1.JPG: the pair takes IMG_1 (1)
    bool changed_after;  // another program rates the carried sidecar 1 in the destination
    int stars_at_open;
  };
  const Case cases[] = {
      {"ours, same name, changed there", Sidecar::Ours, false, true, 1},
      {"ours, same name, left alone", Sidecar::Ours, false, false, 4},
      {"ours, free name, changed there", Sidecar::Ours, true, true, 1},
      {"ours, free name, left alone: its new bytes are ours too", Sidecar::Ours, true, false, 4},
      {"changed before it went, free name", Sidecar::Changed, true, false, 2},
      {"changed before it went, same name", Sidecar::Changed, false, false, 2},
      {"never ours, changed there: nothing known, the record stands", Sidecar::Unknown, true, true, 4},
  };
  const std::string ours = rated_packet("IMG_1.JPG", 3);
  for (const Case& c : cases) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
      const std::string at = std::string(c.what) + (mode == TransferMode::Move ? ", move" : ", copy");
      TempDir src, dst;
      const std::string photo = src.file("IMG_1.JPG");
      write_text(photo, "jpeg bytes");
      const std::string carried = c.source == Sidecar::Changed ? foreign_packet("IMG_1.JPG", 2) : ours;
      write_text(src.file("IMG_1.xmp"), carried);
      XmpPending written;
      if (c.source != Sidecar::Unknown) written["IMG_1.xmp"] = xmp_content_hash(ours);
      ASSERT_FALSE(save_sidecar_json(src.path(), {{photo, rated(4)}}, {}, written)) << at;
      if (c.name_taken) write_text(dst.file("IMG_1.JPG"), "another shot");

      run(mode, {PhotoEntry{photo, rated(4)}}, dst.path());

      const std::string stem = c.name_taken ? "IMG_1 (1)" : "IMG_1";
      const std::string sidecar = dst.file(stem + ".xmp");
      ASSERT_TRUE(fs::exists(sidecar)) << at;
      EXPECT_EQ(about_of(sidecar), stem + ".JPG") << at;
      const std::optional<std::string> entry_there = entry(written_in(dst.path()), stem + ".xmp");
      switch (c.source) {
        case Sidecar::Ours: EXPECT_EQ(entry_there, xmp_content_hash(read_text(sidecar))) << at; break;
        case Sidecar::Changed: EXPECT_EQ(entry_there, xmp_content_hash(ours)) << at; break;
        case Sidecar::Unknown: EXPECT_EQ(entry_there, std::nullopt) << at; break;
      }
      EXPECT_EQ(sidecar_member_text(read_text(dst.file(".vantelle.json")), kAheadKey), "") << at << ": settled";

      if (c.changed_after) write_text(sidecar, foreign_packet(stem + ".JPG", 1));
      EXPECT_EQ(stars_at_open(dst.path(), dst.file(stem + ".JPG")), c.stars_at_open) << at;
    }
  }
}

// A RAW and its JPEG sharing one sidecar, both carried under a free name:
// they arrive as one pair with one sidecar, which names the JPEG as this
// program's save names a pair's last photo, and whose entry is its bytes'.
TEST(CarriedSidecarWritten, APairUnderAFreeNameKeepsOneSidecarNamingItsNewJpeg) {
  for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
    const char* at = mode == TransferMode::Move ? "move" : "copy";
    TempDir src, dst;
    const std::string raw = src.file("IMG_7.CR2"), jpeg = src.file("IMG_7.JPG");
    const std::string ours = test::put_rated_pair(src.path(), "IMG_7", 5);
    write_text(dst.file("IMG_7.CR2"), "another shot");

    run(mode, {PhotoEntry{raw, rated(5)}, PhotoEntry{jpeg, rated(5)}}, dst.path());

    EXPECT_EQ(read_text(dst.file("IMG_7 (1).CR2")), "raw bytes") << at;
    EXPECT_EQ(read_text(dst.file("IMG_7 (1).JPG")), "jpeg bytes") << at;
    EXPECT_FALSE(fs::exists(dst.file("IMG_7 (2).JPG"))) << at;
    const std::string sidecar = dst.file("IMG_7 (1).xmp");
    EXPECT_EQ(about_of(sidecar), "IMG_7 (1).JPG") << at;
    EXPECT_EQ(entry(written_in(dst.path()), "IMG_7 (1).xmp"), xmp_content_hash(read_text(sidecar))) << at;
    EXPECT_EQ(fs::exists(src.file("IMG_7.xmp")), mode == TransferMode::Copy) << at;
  }
}

// A move whose sidecar another program changes while it is being written
// beside its new name: the photo stays with the newer sidecar at its source.
TEST(CarriedSidecarWritten, ASidecarChangedWhileItIsRewrittenStaysWithItsPhoto) {
  TempDir src, dst;
  const std::string photo = src.file("IMG_2.JPG"), xmp = src.file("IMG_2.xmp");
  write_text(photo, "jpeg bytes");
  write_text(xmp, rated_packet("IMG_2.JPG", 3));
  write_text(dst.file("IMG_2.JPG"), "another shot");
  const std::string newer = foreign_packet("IMG_2.JPG", 1);
  FaultyOps ops;
  bool changed = false;
  ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
    // The retargeted copy takes its name: the moment another program writes the source.
    if (!changed && op == "rename_new" && path.find("IMG_2 (1).xmp") != std::string::npos) {
      write_text(xmp, newer);
      changed = true;
    }
    return std::nullopt;
  };
  auto [tx, rx] = channel<JobProgress>();
  transfer_worker(ops, TransferJob{tx, {PhotoEntry{photo, rated(3)}}, dst.path(),
                                   std::make_shared<std::atomic<bool>>(false), 0, 85, true, TransferMode::Move});
  tx = Sender<JobProgress>();
  const std::vector<JobProgress> msgs = test::drain(rx);
  ASSERT_TRUE(changed);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[0].error);
  EXPECT_EQ(read_text(photo), "jpeg bytes");
  EXPECT_EQ(read_text(xmp), newer);
  EXPECT_FALSE(fs::exists(dst.file("IMG_2 (1).JPG")));
  EXPECT_FALSE(fs::exists(dst.file("IMG_2 (1).xmp")));
}

// A move killed at any step, then its destination opened: a photo that
// arrived with its sidecar has that sidecar's entry, with the hash of what
// stands there; a name no photo took has none.
TEST(CarriedSidecarWritten, AMoveKilledAtAnyStepLeavesEntriesOnlyForSidecarsThatArrived) {
  for (const bool across : {false, true}) {
    for (const bool name_taken : {false, true}) {
      for (size_t k = 0;; ++k) {
        const std::string at = std::string(across ? "across file systems" : "same file system") +
                               (name_taken ? ", free name" : ", same name") + ", killed at step " + std::to_string(k);
        TempDir src, dst;
        const std::string photo = src.file("IMG_1.JPG"), ours = rated_packet("IMG_1.JPG", 3);
        write_text(photo, "jpeg bytes");
        write_text(src.file("IMG_1.xmp"), ours);
        ASSERT_FALSE(save_sidecar_json(src.path(), {{photo, rated(3)}}, {},
                                       XmpPending{{"IMG_1.xmp", xmp_content_hash(ours)}}));
        if (name_taken) write_text(dst.file("IMG_1.JPG"), "another shot");
        const std::string json = dst.file(".vantelle.json");
        std::optional<std::string> left;
        bool killed = false;
        size_t calls = 0;
        FaultyOps ops;
        ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
          if (across && path.starts_with(src.path()) && (op == "rename_new" || op == "link_new"))
            return os_error(EXDEV);
          if (!killed && calls++ == k) {
            left = fs::exists(json) ? std::optional(read_text(json)) : std::nullopt;
            killed = true;
          }
          if (killed) throw test::Killed{};
          return std::nullopt;
        };
        auto [tx, rx] = channel<JobProgress>();
        try {
          transfer_worker(ops, TransferJob{tx, {PhotoEntry{photo, rated(3)}}, dst.path(),
                                           std::make_shared<std::atomic<bool>>(false), 0, 85, true, TransferMode::Move});
        } catch (const test::Killed&) {
        }
        ops.die();
        if (!killed) break;
        // The job's later writes never happened.
        if (left)
          write_text(json, *left);
        else
          fs::remove(json);

        const std::string stem = name_taken ? "IMG_1 (1)" : "IMG_1";
        const std::string arrived = dst.file(stem + ".JPG"), sidecar = dst.file(stem + ".xmp");
        const bool photo_there = fs::exists(arrived) && read_text(arrived) == "jpeg bytes";
        ASSERT_TRUE(photo_there || fs::exists(photo)) << at;
        stars_at_open(dst.path(), arrived);  // the open settles what the job left
        const std::optional<std::string> entry_there = entry(written_in(dst.path()), stem + ".xmp");
        if (photo_there && fs::exists(sidecar))
          EXPECT_EQ(entry_there, xmp_content_hash(read_text(sidecar))) << at;
        if (!photo_there) EXPECT_EQ(entry_there, std::nullopt) << at;
      }
    }
  }
}

}  // namespace
}  // namespace vt
