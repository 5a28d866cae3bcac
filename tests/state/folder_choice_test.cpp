// The folder each use of a window asks for, each kept in its own setting.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/folder_choice.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

using test::TempDir;

// A folder chosen in the native picker or the in-app browser goes where its row asked.
TEST(FolderChoice, EachUseWritesItsOwnSettingOnly) {
  const FolderUse destinations[] = {FolderUse::IngestDest, FolderUse::IngestBackup, FolderUse::TransferDest,
                                    FolderUse::ExportDest};
  for (FolderUse use : destinations) {
    AppState app;
    use_folder(app, use, "/chosen");
    int set = 0;
    for (FolderUse other : destinations) {
      const std::optional<std::string>* slot = folder_slot(app, other);
      ASSERT_NE(slot, nullptr);
      if (*slot) {
        ++set;
        EXPECT_EQ(other, use);
        EXPECT_EQ(**slot, "/chosen");
      }
    }
    EXPECT_EQ(set, 1);
    EXPECT_FALSE(app.folder.has_value());
    EXPECT_FALSE(app.ingest_form.source.has_value());
  }
  TempDir source;
  AppState app;
  use_folder(app, FolderUse::IngestSource, source.path());
  EXPECT_EQ(app.ingest_form.source, source.path());
  EXPECT_TRUE(app.ingest_form.scanning);
  EXPECT_FALSE(app.ingest_form.dest.has_value());
  EXPECT_EQ(folder_slot(app, FolderUse::IngestSource), nullptr);
}

}  // namespace
}  // namespace vt
