// The metadata loader: one summary per path until cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "catalog/metadata_loader.h"
#include "support/temp_dir.h"
#include "support/tiff_builder.h"

namespace vt {
namespace {

TEST(MetadataLoader, SendsOneSummaryPerPathUntilCancelled) {
  test::TempDir dir;
  test::write_file(dir.file("a.jpg"), test::jpeg_with_exif(test::build_tiff({test::ascii(0x010F, "Acme")}, {})));
  const std::vector<std::string> paths = {dir.file("a.jpg"), dir.file("missing.jpg")};
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    auto [tx, rx] = channel<ExifResult>();
    metadata_loader(tx, paths, cancel);
    auto first = rx.try_recv(), second = rx.try_recv();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->path(), paths[0]);
    EXPECT_EQ(first->exif().camera, "Acme");
    EXPECT_EQ(second->path(), paths[1]);  // an unreadable file is sent with the empty summary
    EXPECT_EQ(second->exif(), ExifSummary{});
    EXPECT_FALSE(rx.try_recv());
  }
  {
    cancel->store(true);
    auto [tx, rx] = channel<ExifResult>();
    metadata_loader(tx, paths, cancel);
    EXPECT_FALSE(rx.try_recv());
  }
  {
    cancel->store(false);
    auto [tx, rx] = channel<ExifResult>();
    { auto gone = std::move(rx); }
    metadata_loader(tx, std::vector<std::string>(100000, paths[1]), cancel);  // stops at the first failed send
  }
}

}  // namespace
}  // namespace vt
