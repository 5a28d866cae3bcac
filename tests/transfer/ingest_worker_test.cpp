// Ingest into a main and a backup root: layout from the templates, counters,
// confinement to the roots, backup failures and flushed copies.
#include <algorithm>
#include <filesystem>

#include "transfer/ingest_worker.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::FaultyOps;
using test::read_text;
using test::TempDir;
using test::write_photo;

struct Ingest {
  std::vector<std::string> sources;
  std::string root;
  std::string subfolders = "{date}";
  std::string names = "{filename}";
  std::optional<std::string> backup;
  uint32_t seq = 1;
  bool cancelled = false;
};

std::vector<JobProgress> run(FileOps& ops, const Ingest& in) {
  auto [tx, rx] = channel<JobProgress>();
  ingest_worker(ops, IngestJob{tx, in.sources, in.root, in.subfolders, in.names, in.backup, in.seq,
                               std::make_shared<std::atomic<bool>>(in.cancelled)});
  tx = Sender<JobProgress>();
  return test::drain(rx);
}

// Every file under `root`, relative, sorted.
std::vector<std::string> tree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IngestWorker, DefaultLayoutByDateAndClashingNames) {
  TempDir card, dest;
  fs::create_directories(card.file("DCIM/100CANON"));
  fs::create_directories(card.file("DCIM/101CANON"));
  write_photo(card.file("DCIM/100CANON/IMG_0001.JPG"), 16, 8, "2024:05:17 10:11:12");
  write_photo(card.file("DCIM/101CANON/IMG_0001.JPG"), 16, 8, "2024:05:17 18:00:00");
  write_photo(card.file("DCIM/101CANON/IMG_0002.JPG"));  // no EXIF date
  FaultyOps ops;
  const auto all = run(ops, {{card.file("DCIM/100CANON/IMG_0001.JPG"), card.file("DCIM/101CANON/IMG_0001.JPG"),
                              card.file("DCIM/101CANON/IMG_0002.JPG")},
                             dest.path()});
  EXPECT_EQ(tree(dest.path()),
            (std::vector<std::string>{"20240517/IMG_0001 (1).JPG", "20240517/IMG_0001.JPG", "{date}/IMG_0002.JPG"}));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].path, dest.file("20240517/IMG_0001.JPG"));
  EXPECT_EQ(all[1].path, dest.file("20240517/IMG_0001 (1).JPG"));
  EXPECT_EQ(all[1].name, "IMG_0001.JPG");
  EXPECT_EQ(all[2].index, 3u);
  EXPECT_TRUE(all[3].done);
  EXPECT_EQ(all[3].index, 3u);
  EXPECT_EQ(read_text(all[0].path.value()), read_text(card.file("DCIM/100CANON/IMG_0001.JPG")));
  // Each copy is flushed before it takes its name, and its folder entry after.
  EXPECT_EQ(test::flushed_placements(ops.log), 3);
  const auto after_placing = ops.log.begin() + ops.position("rename_new " + dest.file("{date}/.IMG_0002.JPG.vantelle-part"));
  EXPECT_NE(std::find(after_placing, ops.log.end(), "sync_folder " + dest.file("{date}")), ops.log.end());
}

TEST(IngestStart, PathOrderCountersAndTrimmedTemplates) {
  TempDir card, dest;
  fs::create_directories(card.file("A"));
  fs::create_directories(card.file("A-B"));
  write_photo(card.file("A-B/b.JPG"), 16, 8, "2023:01:02 03:04:05");
  write_photo(card.file("A/x.JPG"), 16, 8, "2023:01:02 03:04:05");
  write_photo(card.file("A/y.JPG"), 16, 8, "2023:11:30 03:04:05");
  // A/x sorts before A-B/b by component, although "-" comes before "/" as a byte.
  RunningJob job = ingest::start({card.file("A-B/b.JPG"), card.file("A/y.JPG"), card.file("A/x.JPG")}, dest.path(),
                                 "  {year}/{month} ", " {seq:4} ", std::nullopt, 9999);
  EXPECT_EQ(job.kind, TransferMode::Ingest);
  const auto all = test::drain(job.progress_rx);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].path, dest.file("2023/01/9999.JPG"));   // A/x.JPG
  EXPECT_EQ(all[1].path, dest.file("2023/11/10000.JPG"));  // A/y.JPG
  EXPECT_EQ(all[2].path, dest.file("2023/01/10001.JPG"));  // A-B/b.JPG
}

TEST(IngestWorker, AFailedSourceUsesUpItsNumber) {
  TempDir card, dest;
  for (const char* n : {"a.JPG", "b.JPG", "c.JPG"}) write_photo(card.file(n));
  FaultyOps ops;
  ops.fault = test::fail_on("open_read", "b.JPG", EIO);
  const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG"), card.file("c.JPG")}, dest.path(), "",
                             "img_{seq:4}"});
  EXPECT_EQ(all[1].error, "b.JPG : " + os_error(EIO).text);
  EXPECT_FALSE(all[1].path);
  EXPECT_EQ(tree(dest.path()), (std::vector<std::string>{"img_0001.JPG", "img_0003.JPG"}));
}

// The files of one shot (one card folder, one stem) take one counter value,
// one stem and one folder, so they keep sharing their XMP sidecar; the same
// stem in another card folder is another shot.
TEST(IngestWorker, FilesOfOneShotTakeOneNumberAndOneStem) {
  struct Case {
    const char* what;
    const char* subfolders;
    const char* names;
    std::vector<std::string> already;  // in the main root before the ingest
    bool backup_beside;                // the backup root is the main root
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"pairs, singles, a pair split across folders", "", "{seq:4}", {}, false,
       {"0001.CR2", "0001.JPG", "0002.JPG", "0003.JPG", "0004.CR2", "0004.JPG"}},
      // The RAW's summary cannot be read: the shot's date is the JPEG's.
      {"one folder for the shot", "{date}", "{filename}", {}, false,
       {"20240615/IMG_0003 (1).JPG", "20240615/IMG_0003.CR2", "20240615/IMG_0003.JPG", "20240615/IMG_0004.JPG",
        "{date}/IMG_0005.CR2", "{date}/IMG_0005.JPG"}},
      // A name taken by one file of the shot numbers the whole shot.
      {"a name taken in the root", "", "{seq:4}", {"0001.JPG", "0001 (1).JPG"}, false,
       {"0001 (1).JPG", "0001 (2).CR2", "0001 (2).JPG", "0001.JPG", "0002.JPG", "0003.JPG", "0004.CR2", "0004.JPG"}},
      {"backup beside the main copies", "", "{seq:4}", {}, true,
       {"0001 (1).CR2", "0001 (1).JPG", "0001.CR2", "0001.JPG", "0002 (1).JPG", "0002.JPG", "0003 (1).JPG",
        "0003.JPG", "0004 (1).CR2", "0004 (1).JPG", "0004.CR2", "0004.JPG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir card, dest;
    fs::create_directories(card.file("DCIM/100CANON"));
    fs::create_directories(card.file("DCIM/101CANON"));
    fs::create_directories(card.file("DCIM/102CANON"));
    test::write_text(card.file("DCIM/100CANON/IMG_0003.CR2"), "raw bytes");
    write_photo(card.file("DCIM/100CANON/IMG_0003.JPG"), 16, 8, "2024:06:15 10:00:00");
    write_photo(card.file("DCIM/100CANON/IMG_0004.JPG"), 16, 8, "2024:06:15 10:00:01");
    write_photo(card.file("DCIM/101CANON/IMG_0003.JPG"), 16, 8, "2024:06:15 10:05:00");
    test::write_text(card.file("DCIM/102CANON/IMG_0005.CR2"), "raw bytes");
    test::write_text(card.file("DCIM/102CANON/IMG_0005.JPG"), "no EXIF either");
    for (const std::string& n : c.already) test::write_text(dest.file(n), "already there");
    std::vector<std::string> sources;
    for (const char* n : {"100CANON/IMG_0003.CR2", "100CANON/IMG_0003.JPG", "100CANON/IMG_0004.JPG",
                          "101CANON/IMG_0003.JPG", "102CANON/IMG_0005.CR2", "102CANON/IMG_0005.JPG"})
      sources.push_back(card.file(std::string("DCIM/") + n));
    FaultyOps ops;
    Ingest in{sources, dest.path(), c.subfolders, c.names};
    if (c.backup_beside) in.backup = dest.path();
    const auto all = run(ops, in);
    ASSERT_EQ(all.size(), 7u);
    for (size_t i = 0; i < 6; ++i) EXPECT_FALSE(all[i].error) << *all[i].error;
    EXPECT_EQ(tree(dest.path()), c.want);
    EXPECT_EQ(read_text(*all[1].path), read_text(sources[1]));
  }
}

// A shot whose sources fall into two groups of copies keeps one stem.
TEST(IngestWorker, AShotAcrossTwoGroupsKeepsOneStem) {
  TempDir card, dest;
  std::vector<std::string> sources{card.file("IMG_09.JPG")};
  test::write_text(sources.back(), "single");
  for (int i = 0; i < 8; ++i)  // the last pair: sources 16 and 17, one in each group
    for (const char* ext : {".CR2", ".JPG"}) {
      sources.push_back(card.file("IMG_" + std::to_string(10 + i) + ext));
      test::write_text(sources.back(), "photo " + std::to_string(i) + ext);
    }
  test::write_text(dest.file("x (8).CR2"), "already there");
  FaultyOps ops;
  const auto all = run(ops, {sources, dest.path(), "", "x"});
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(read_text(dest.file("x.JPG")), "single");
  // Each shot under the first stem free for both its files.
  for (int i = 0; i < 8; ++i) {
    const std::string stem = "x (" + std::to_string(i < 7 ? i + 1 : 9) + ")";
    EXPECT_EQ(read_text(dest.file(stem + ".CR2")), "photo " + std::to_string(i) + ".CR2") << stem;
    EXPECT_EQ(read_text(dest.file(stem + ".JPG")), "photo " + std::to_string(i) + ".JPG") << stem;
  }
  EXPECT_EQ(tree(dest.path()).size(), 18u);
}

TEST(IngestWorker, AnInvalidNameIsShownLossilyInItsErrorLine) {
  TempDir card, dest;
  test::write_text(card.file("IMG_\xff\xfe.CR2"), "raw");
  FaultyOps ops;
  ops.fault = test::fail_on("open_read", "IMG_", EACCES);
  const auto all = run(ops, {{card.file("IMG_\xff\xfe.CR2")}, dest.path(), "", "{filename}"});
  EXPECT_EQ(all[0].name, "");
  EXPECT_EQ(all[0].error, "IMG_\xEF\xBF\xBD\xEF\xBF\xBD.CR2 : " + os_error(EACCES).text);
}

TEST(IngestWorker, NamesFromTemplates) {
  struct Case {
    const char* name_template;
    const char* want;
  };
  const Case cases[] = {
      {"{filename}", "IMG_0001.CR2"},               // the extension as the card has it
      {"{filename}.{ext}", "IMG_0001.cr2.CR2"},     // {ext} is lower-case, the appended one is not
      {" . .. ", "IMG_0001.CR2"},                   // nothing left: the source's own stem
      {"{iso}_{filename}", "{iso}_IMG_0001.CR2"},   // no value: stays as written
  };
  for (const Case& c : cases) {
    TempDir card, dest;
    test::write_text(card.file("IMG_0001.CR2"), "raw bytes");
    FaultyOps ops;
    const auto all = run(ops, {{card.file("IMG_0001.CR2")}, dest.path(), "", c.name_template});
    EXPECT_EQ(tree(dest.path()), std::vector<std::string>{c.want}) << c.name_template;
    EXPECT_FALSE(all[0].error) << c.name_template;
  }
}

TEST(IngestWorker, TemplatesCannotLeaveTheRoot) {
  TempDir base;
  const std::string card = base.path() + "/card", dest = base.path() + "/dest";
  fs::create_directories(card);
  fs::create_directories(dest);
  write_photo(card + "/IMG.JPG", 16, 8, std::nullopt, "../../etc");
  FaultyOps ops;
  const auto all = run(ops, {{card + "/IMG.JPG"}, dest, "../{lens}\\..\\x", "{lens}"});
  EXPECT_FALSE(all[0].error);
  EXPECT_EQ(tree(dest), std::vector<std::string>{"-..-etc/x/-..-etc.JPG"});
  EXPECT_EQ(tree(base.path()), (std::vector<std::string>{"card/IMG.JPG", "dest/-..-etc/x/-..-etc.JPG"}));
}

TEST(IngestWorker, BackupCopies) {
  TempDir card, dest, backup;
  write_photo(card.file("a.JPG"));
  write_photo(card.file("b.JPG"));
  {
    // The backup beside the main copy when both roots are the same.
    FaultyOps ops;
    const auto all = run(ops, {{card.file("a.JPG")}, dest.path(), "", "{filename}", dest.path()});
    EXPECT_FALSE(all[0].error);
    EXPECT_EQ(tree(dest.path()), (std::vector<std::string>{"a (1).JPG", "a.JPG"}));
    EXPECT_EQ(test::flushed_placements(ops.log), 2);
  }
  {
    // A failed backup: the main copy stays, the source counts as failed, the next goes on.
    TempDir main;
    FaultyOps ops;
    ops.fault = test::fail_on("create_new", backup.file(".a.JPG"), ENOSPC);
    const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG")}, main.path(), "", "{filename}", backup.path()});
    EXPECT_EQ(all[0].error, "a.JPG : copie principale OK, backup échoué : " + os_error(ENOSPC).text);
    EXPECT_FALSE(all[0].path);
    EXPECT_FALSE(all[1].error);
    EXPECT_EQ(tree(main.path()), (std::vector<std::string>{"a.JPG", "b.JPG"}));
    EXPECT_EQ(tree(backup.path()), std::vector<std::string>{"b.JPG"});
  }
  {
    // No backup is tried after a failed main copy.
    TempDir main, other;
    FaultyOps ops;
    ops.fault = test::fail_on("make_dirs", main.file("sub"), EACCES);
    const auto all = run(ops, {{card.file("a.JPG")}, main.path(), "sub", "{filename}", other.path()});
    EXPECT_EQ(all[0].error, "a.JPG : " + os_error(EACCES).text);
    EXPECT_TRUE(fs::is_empty(other.path()));
  }
}

// The backup root is the main root under another path (a link to it): each
// folder is one folder to the job, so the backup's first write there leaves
// the main copy's partial file alone, and each photo gets its second copy "(1)".
TEST(IngestWorker, ABackupRootLinkedToTheMainRootGivesASecondCopy) {
  TempDir card, dest, links;
  write_photo(card.file("a.JPG"), 16, 8, "2024:05:17 10:11:12");
  write_photo(card.file("b.JPG"), 16, 8, "2024:05:18 10:11:12");
  write_photo(card.file("c.JPG"), 16, 8, "2024:05:18 11:00:00");
  const std::string linked = links.file("backup");
  ASSERT_EQ(::symlink(dest.path().c_str(), linked.c_str()), 0);
  FaultyOps ops;
  const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG"), card.file("c.JPG")}, dest.path(), "{date}",
                             "{filename}", linked});
  ASSERT_EQ(all.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(all[i].error) << *all[i].error;
  EXPECT_EQ(tree(dest.path()), (std::vector<std::string>{"20240517/a (1).JPG", "20240517/a.JPG", "20240518/b (1).JPG",
                                                          "20240518/b.JPG", "20240518/c (1).JPG", "20240518/c.JPG"}));
  for (const char* name : {"a", "b", "c"}) {
    const std::string photo = read_text(card.file(std::string(name) + ".JPG"));
    const std::string folder = name[0] == 'a' ? "20240517/" : "20240518/";
    EXPECT_EQ(read_text(dest.file(folder + name + ".JPG")), photo) << name;
    EXPECT_EQ(read_text(dest.file(folder + name + " (1).JPG")), photo) << name;
  }
}

// Each target folder is made and opened once for the job, however many
// sources go there; where it cannot be held open, its copies go by path.
TEST(IngestWorker, EachTargetFolderIsMadeOnceForTheJob) {
  for (const bool refused : {false, true}) {
    TempDir card, dest, backup;
    write_photo(card.file("a.JPG"), 16, 8, "2024:05:17 10:11:12");
    write_photo(card.file("b.JPG"), 16, 8, "2024:05:17 11:11:12");
    write_photo(card.file("c.JPG"), 16, 8, "2024:05:18 10:11:12");
    FaultyOps ops;
    if (refused) ops.fault = test::fail_on("open_folder", "/2024", EMFILE);
    const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG"), card.file("c.JPG")}, dest.path(),
                               "{year}/{date}", "{filename}", backup.path()});
    const char* at = refused ? "by path" : "held";
    ASSERT_EQ(all.size(), 4u) << at;
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(all[i].error) << at;
    const std::vector<std::string> want{"2024/20240517/a.JPG", "2024/20240517/b.JPG", "2024/20240518/c.JPG"};
    EXPECT_EQ(tree(dest.path()), want) << at;
    EXPECT_EQ(tree(backup.path()), want) << at;
    for (const std::string& op : {"make_dirs ", "open_folder "}) {
      for (const std::string& root : {dest.path(), backup.path()}) {
        for (const char* day : {"/2024/20240517", "/2024/20240518"})
          EXPECT_EQ(std::count(ops.log.begin(), ops.log.end(), op + root + day), 1) << at << ": " << op << day;
      }
    }
    EXPECT_EQ(test::flushed_placements(ops.log), 6) << at;
  }
}

// Copies are flushed in groups, yet each source counts only once its copies
// are on disk (data, name, folder entry), and the messages keep their order.
TEST(IngestWorker, ASourceCountsOnlyOnceItsCopiesAreOnDisk) {
  TempDir card, dest, backup;
  std::vector<std::string> sources;
  for (int i = 0; i < 21; ++i) {  // more than one group
    sources.push_back(card.file("IMG_" + std::to_string(100 + i) + ".CR2"));
    test::write_text(sources.back(), std::string(1000 + i, 'r'));
  }
  auto [tx, rx] = channel<JobProgress>();
  FaultyOps ops;
  // Messages sent so far join the log at each operation.
  std::vector<JobProgress> seen;
  auto note_messages = [&] {
    while (auto m = rx.try_recv()) {
      ops.log.push_back("message " + m->path.value_or(m->error.value_or("")));
      seen.push_back(std::move(*m));
    }
  };
  ops.fault = [&](const std::string&, const std::string&) -> OsStatus {
    note_messages();
    return std::nullopt;
  };
  ingest_worker(ops, IngestJob{tx, sources, dest.path(), "", "{filename}", backup.path(), 1, nullptr});
  note_messages();
  ASSERT_EQ(seen.size(), 22u);
  EXPECT_EQ(test::flushed_placements(ops.log), 42);
  for (size_t i = 0; i < 21; ++i) {
    const std::string name = "IMG_" + std::to_string(100 + i) + ".CR2";
    EXPECT_EQ(seen[i].index, i + 1);
    EXPECT_EQ(seen[i].name, name);
    ASSERT_EQ(seen[i].path, dest.file(name));
    const int counted = ops.position("message " + dest.file(name));
    for (const std::string& root : {dest.path(), backup.path()}) {
      const std::string partial = root + "/." + name + ".vantelle-part";
      const int placed = ops.position("rename_new " + partial);
      EXPECT_LT(placed, counted) << name;
      // The new name is flushed after it is given and before the source counts.
      bool name_flushed = false;
      for (int k = placed; k < counted; ++k) name_flushed |= ops.log[k] == "sync_folder " + root;
      EXPECT_TRUE(name_flushed) << name;
    }
    EXPECT_EQ(read_text(*seen[i].path), read_text(sources[i]));
    EXPECT_EQ(read_text(backup.file(name)), read_text(sources[i]));
  }
  EXPECT_TRUE(seen[21].done);
}

// A flush that fails inside a group fails that source alone, by the rules of
// main and backup copies, and leaves no partial file.
TEST(IngestWorker, AFailedFlushInAGroupFailsOnlyItsSource) {
  struct Case {
    const char* op;
    bool in_backup;
    const char* error;  // of b.JPG
    std::vector<std::string> main, backup;
  };
  const std::string eio = os_error(EIO).text;
  const Case cases[] = {
      {"sync_data", false, "", {"a.JPG", "c.JPG"}, {"a.JPG", "c.JPG"}},
      {"sync_data", true, "copie principale OK, backup échoué : ", {"a.JPG", "b.JPG", "c.JPG"}, {"a.JPG", "c.JPG"}},
      {"rename_new", false, "", {"a.JPG", "c.JPG"}, {"a.JPG", "c.JPG"}},
      {"rename_new", true, "copie principale OK, backup échoué : ", {"a.JPG", "b.JPG", "c.JPG"}, {"a.JPG", "c.JPG"}},
  };
  for (const Case& c : cases) {
    TempDir card, dest, backup;
    for (const char* n : {"a.JPG", "b.JPG", "c.JPG"}) write_photo(card.file(n));
    FaultyOps ops;
    ops.fault = test::fail_on(c.op, (c.in_backup ? backup : dest).file(".b.JPG"), EIO);
    const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG"), card.file("c.JPG")}, dest.path(), "",
                               "{filename}", backup.path()});
    const std::string at = std::string(c.op) + (c.in_backup ? " of the backup" : " of the main copy");
    ASSERT_EQ(all.size(), 4u) << at;
    EXPECT_FALSE(all[0].error) << at;
    EXPECT_EQ(all[1].error, "b.JPG : " + std::string(c.error) + eio) << at;
    EXPECT_FALSE(all[1].path) << at;
    EXPECT_EQ(all[2].path, dest.file("c.JPG")) << at;
    EXPECT_EQ(tree(dest.path()), c.main) << at;  // hidden partial files would show here
    EXPECT_EQ(tree(backup.path()), c.backup) << at;
  }
  // The backup folder's entries cannot be flushed: every backup of the group
  // fails, the main copies stay.
  TempDir card, dest, backup;
  for (const char* n : {"a.JPG", "b.JPG"}) write_photo(card.file(n));
  FaultyOps ops;
  ops.fault = test::fail_on("sync_folder", backup.path(), EIO);
  const auto all = run(ops, {{card.file("a.JPG"), card.file("b.JPG")}, dest.path(), "", "{filename}", backup.path()});
  EXPECT_EQ(all[0].error, "a.JPG : copie principale OK, backup échoué : " + eio);
  EXPECT_EQ(all[1].error, "b.JPG : copie principale OK, backup échoué : " + eio);
  EXPECT_EQ(tree(dest.path()), (std::vector<std::string>{"a.JPG", "b.JPG"}));
  EXPECT_TRUE(tree(backup.path()).empty());
}

TEST(IngestWorker, CancelBeforeTheFirstSource) {
  TempDir card, dest;
  write_photo(card.file("a.JPG"));
  FaultyOps ops;
  Ingest in{{card.file("a.JPG")}, dest.path()};
  in.cancelled = true;
  const auto all = run(ops, in);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(all[0].done);
  EXPECT_EQ(all[0].index, 0u);
  EXPECT_EQ(all[0].total, 1u);
  EXPECT_TRUE(fs::is_empty(dest.path()));
}

}  // namespace
}  // namespace vt
