// The system's file operations: error texts, and creation and renames that
// never replace a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "support/transfer_fixture.h"

namespace vt {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

TEST(FileOps, ErrorTextAndNoReplaceRename) {
  EXPECT_EQ(os_error(ENOENT).text, "No such file or directory (os error 2)");
  TempDir dir;
  write_text(dir.file("a"), "A");
  write_text(dir.file("b"), "B");
  const OsStatus st = system_file_ops().rename_new(dir.file("a"), dir.file("b"));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->code, EEXIST);
  EXPECT_EQ(read_text(dir.file("a")), "A");
  EXPECT_EQ(read_text(dir.file("b")), "B");
  int fd = -1;
  uint64_t size = 0;
  ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("l").c_str()), 0);
  EXPECT_TRUE(system_file_ops().create_new(dir.file("l"), fd));  // never through a link
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(system_file_ops().open_read(dir.file("fifo"), fd, size));  // refused, without waiting for a writer
  EXPECT_TRUE(system_file_ops().open_read(dir.path(), fd, size));
}

}  // namespace
}  // namespace vt
