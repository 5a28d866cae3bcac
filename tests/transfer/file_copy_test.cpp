// Files named from a held folder, size-checked copies and moves on real files,
// and the sidecar carried with them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "transfer/file_copy.h"
#include "transfer/ingest_worker.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_text;

// A file in a held folder is named from the folder's descriptor: the folder
// renamed meanwhile still gets it, while its path reads as the folder was
// given. Anything but a single name, or in a folder not held, goes by path.
TEST(FileOps, AHeldFolderNamesItsFilesFromItsDescriptor) {
  TempDir dir;
  fs::create_directory(dir.file("before"));
  FaultyOps ops;
  const HeldFolder held(ops, dir.file("before"));
  ASSERT_GE(held.folder.fd, 0);
  fs::rename(dir.file("before"), dir.file("after"));
  write_text(dir.file("after/taken.jpg"), "T");
  int fd = -1;
  ASSERT_FALSE(ops.create_new(in_folder(held.folder, "a.jpg"), fd));
  ASSERT_FALSE(ops.write_data(fd, "A", 1));
  ASSERT_FALSE(ops.close_file(fd));
  EXPECT_TRUE(ops.exists(in_folder(held.folder, "a.jpg")));
  const OsStatus clash = ops.rename_new(in_folder(held.folder, "a.jpg"), in_folder(held.folder, "taken.jpg"));
  ASSERT_TRUE(clash);
  EXPECT_EQ(clash->code, EEXIST);
  EXPECT_EQ(read_text(dir.file("after/taken.jpg")), "T");
  ASSERT_FALSE(ops.rename_new(in_folder(held.folder, "a.jpg"), in_folder(held.folder, "b.jpg")));
  EXPECT_EQ(read_text(dir.file("after/b.jpg")), "A");
  EXPECT_NE(ops.position("rename_new " + dir.file("before/a.jpg")), -1);
  ASSERT_FALSE(ops.sync_folder(held.folder));
  ASSERT_FALSE(ops.remove_file(in_folder(held.folder, "b.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("after/b.jpg")));

  struct Case {
    Folder folder;
    const char* name;
    std::string path;
    bool from_folder;
  };
  const Case cases[] = {
      {held.folder, "c.jpg", dir.file("before/c.jpg"), true},
      {held.folder, "sub/c.jpg", dir.file("before/sub/c.jpg"), false},
      {held.folder, "..", dir.file("before/.."), false},
      {Folder(dir.file("after")), "c.jpg", dir.file("after/c.jpg"), false},
  };
  for (const Case& c : cases) {
    const FilePath file = in_folder(c.folder, c.name);
    EXPECT_EQ(file.path, c.path) << c.name;
    EXPECT_EQ(file.dir, c.from_folder ? held.folder.fd : -1) << c.name;
    if (c.from_folder) EXPECT_EQ(file.path.substr(file.name_at), c.name);
  }
}

TEST(Copy, NeverOverwritesAndSurvivesARace) {
  TempDir src, dst;
  write_text(src.file("IMG_1.CR2"), "new bytes");
  write_text(dst.file("IMG_1.CR2"), "old");
  write_text(dst.file("IMG_1 (1).CR2"), "taken meanwhile");
  FaultyOps ops;
  ops.hidden = {dst.file("IMG_1 (1).CR2")};  // looks free, then the exclusive create finds it taken
  const PathOrError r = copy_or_move(ops, src.file("IMG_1.CR2"), dst.path(), "IMG_1.CR2", false);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(*r.path, dst.file("IMG_1 (2).CR2"));
  EXPECT_EQ(read_text(*r.path), "new bytes");
  EXPECT_EQ(read_text(dst.file("IMG_1.CR2")), "old");
  EXPECT_EQ(read_text(dst.file("IMG_1 (1).CR2")), "taken meanwhile");
  EXPECT_EQ(read_text(src.file("IMG_1.CR2")), "new bytes");
}

TEST(Copy, ShortCopyIsRemovedAndReported) {
  TempDir src, dst;
  write_text(src.file("a.jpg"), std::string(1000, 'x'));
  FaultyOps ops;
  ops.copy_limit = 600;
  const PathOrError r = copy_new_size_checked(ops, src.file("a.jpg"), dst.path(), "a.jpg", true);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "copie incomplète (600 / 1000 octets)");
  EXPECT_FALSE(fs::exists(dst.file("a.jpg")));
}

TEST(Move, SameFileSystemRenamesWithoutCopying) {
  TempDir dir;
  write_text(dir.file("a.jpg"), "A");
  FaultyOps ops;
  const PathOrError r = copy_or_move(ops, dir.file("a.jpg"), dir.path(), "a.jpg", true);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r.path, dir.file("a (1).jpg"));  // into its own folder: the next free name
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_EQ(ops.position("copy_data " + dir.file("a (1).jpg")), -1);
}

TEST(Move, AcrossFileSystemsFlushesTheCopyBeforeRemovingTheSource) {
  const auto other = test::other_file_system();
  if (!other) GTEST_SKIP() << "no second file system";
  TempDir shm(*other), dst;
  const std::string source = shm.file("IMG.CR2");
  write_text(source, std::string(300000, 'r'));
  FaultyOps ops;
  const PathOrError r = copy_or_move(ops, source, dst.path(), "IMG.CR2", true);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(read_text(dst.file("IMG.CR2")), std::string(300000, 'r'));
  // Data flushed under the partial name, then the name given, then the folder
  // entry flushed, and only then the source removed.
  const std::string partial = dst.file(".IMG.CR2.vantelle-part");
  const int synced = ops.position("sync_data " + partial);
  const int placed = ops.position("rename_new " + partial);
  const int folder_synced = ops.position("sync_folder " + dst.path());
  const int removed = ops.position("remove_file " + source);
  ASSERT_GE(synced, 0);
  EXPECT_LT(synced, placed);
  EXPECT_LT(placed, folder_synced);
  EXPECT_LT(folder_synced, removed);
}

TEST(Move, CutShortCopyKeepsTheSource) {
  const auto other = test::other_file_system();
  if (!other) GTEST_SKIP() << "no second file system";
  TempDir shm(*other), dst;
  const std::string source = shm.file("IMG.CR2");
  write_text(source, std::string(5000, 'r'));
  FaultyOps ops;
  ops.copy_limit = 4096;
  const PathOrError r = copy_or_move(ops, source, dst.path(), "IMG.CR2", true);
  const bool source_kept = fs::exists(source);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "copie incomplète (4096 / 5000 octets)");
  EXPECT_TRUE(source_kept);
  EXPECT_TRUE(fs::is_empty(dst.path()));
}

TEST(Move, FailuresAfterTheRenameIsRefused) {
  // Rename refused as across devices; then each later step fails in turn.
  struct Case {
    const char* op;
    bool source_kept, copy_kept;
  };
  const Case cases[] = {
      {"sync_data", true, false},
      {"sync_folder", true, false},
      {"remove_file", true, true},  // the source stays, so does its size-checked copy: reported as failed
  };
  for (const Case& c : cases) {
    TempDir src, dst;
    write_text(src.file("a.jpg"), "AAAA");
    FaultyOps ops;
    ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
      if (op == "rename_new" && path == src.file("a.jpg")) return os_error(EXDEV);
      if (op == c.op && (op != "remove_file" || path == src.file("a.jpg"))) return os_error(EIO);
      return std::nullopt;
    };
    const PathOrError r = copy_or_move(ops, src.file("a.jpg"), dst.path(), "a.jpg", true);
    EXPECT_FALSE(r) << c.op;
    EXPECT_EQ(r.error, os_error(EIO).text) << c.op;
    EXPECT_EQ(fs::exists(src.file("a.jpg")), c.source_kept) << c.op;
    EXPECT_EQ(fs::exists(dst.file("a.jpg")), c.copy_kept) << c.op;
  }
}

TEST(WriteNewFile, FailedWriteRemovesThePartialFile) {
  TempDir dir;
  write_text(dir.file("IMG.jpg"), "original");
  FaultyOps ops;
  ops.fault = test::fail_on("write_data", ".vantelle-part", ENOSPC);
  const PathOrError r = write_new_file(ops, dir.path(), "IMG.jpg", std::vector<uint8_t>(100, 1));
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, os_error(ENOSPC).text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(read_text(dir.file("IMG.jpg")), "original");
}

// Each step of a copy, a move and an ingest copy fails in
// turn (with the rename refused as across file systems, too). Whatever step
// fails, the photo is whole somewhere: a failure keeps the source, a success is
// a whole copy (and a move's source is gone), what stood at the destination is
// untouched, and no partial file is left
// unless removing it was the step that failed.
TEST(FileSteps, NoFailingStepLosesOrCutsAPhoto) {
  const std::string bytes(70000, 'p');
  struct Scenario {
    const char* name;
    bool move, across;
    std::function<bool(FaultyOps&, const std::string& source, const std::string& dst, std::string& made)> run;
  };
  auto move_or_copy = [](bool move) {
    return [move](FaultyOps& ops, const std::string& source, const std::string& dst, std::string& made) {
      const PathOrError r = copy_or_move(ops, source, dst, "a.jpg", move);
      if (r) made = *r.path;
      return bool(r);
    };
  };
  const Scenario scenarios[] = {
      {"copy", false, false, move_or_copy(false)},
      {"move", true, false, move_or_copy(true)},
      {"move across", true, true, move_or_copy(true)},
      {"ingest copy", false, false,
       [](FaultyOps& ops, const std::string& source, const std::string& dst, std::string& made) {
         auto [tx, rx] = channel<JobProgress>();
         ingest_worker(ops, IngestJob{tx, {source}, dst, "2026/12-15", "{filename}", std::nullopt, 1, nullptr});
         const std::optional<JobProgress> first = rx.try_recv();
         if (first && first->path) made = *first->path;
         return first && first->path.has_value();
       }},
  };
  for (const Scenario& sc : scenarios) {
    size_t steps = 0;
    for (size_t k = 0;; ++k) {  // k == steps: the run without a fault
      TempDir src, dst;
      const std::string source = src.file("a.jpg");
      write_text(source, bytes);
      write_text(dst.file("a.jpg"), "old");
      FaultyOps ops;
      size_t calls = 0;
      std::string failed;  // "op path" of the step made to fail
      ops.fault = [&](const std::string& op, const std::string& path) -> OsStatus {
        if (sc.across && path == source && (op == "rename_new" || op == "rename_over")) return os_error(EXDEV);
        if (calls++ != k) return std::nullopt;
        failed = op + " " + path;
        return os_error(EIO);
      };
      std::string made;
      const bool ok = sc.run(ops, source, dst.path(), made);
      const std::string at = std::string(sc.name) + ", step " + std::to_string(k) + " (" + failed + ")";
      if (failed.empty()) {  // every step ran: the clean run
        ASSERT_TRUE(ok) << at;
        steps = k;
      }
      const bool source_whole = fs::exists(source) && read_text(source) == bytes;
      if (ok) {
        EXPECT_EQ(read_text(made), bytes) << at;
        EXPECT_EQ(fs::exists(source), !sc.move) << at;
      } else {
        EXPECT_TRUE(source_whole) << at;
      }
      EXPECT_EQ(read_text(dst.file("a.jpg")), "old") << at;
      for (const auto& e : fs::recursive_directory_iterator(dst.path())) {
        if (!e.is_regular_file()) continue;
        const std::string body = read_text(e.path().string());
        if (failed != "remove_file " + e.path().string())
          EXPECT_TRUE(body == bytes || body == "old") << at << ": " << e.path() << " holds " << body.size() << " bytes";
      }
      if (failed.empty()) break;
    }
    EXPECT_GE(steps, 1u) << sc.name;  // a move on one file system is one rename
  }
}

}  // namespace
}  // namespace vt
