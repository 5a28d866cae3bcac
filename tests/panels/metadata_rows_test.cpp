// Read-out texts of the side panels: file sizes, formats, EXIF rows, filter chips.
#include <gtest/gtest.h>

#include <imgui.h>

#include "panels/filter_chips.h"
#include "panels/metadata_rows.h"

namespace vt {
namespace {

// The limits are 1024, 1024² and 1024³ bytes; KB and MB show one decimal and GB two.
TEST(FileSizeText, BranchesAndRounding) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},  // still below K²: the KB branch, rounded up by the format
      {1048576, "1.0 MB"},
      {5242880, "5.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.00 GB"},
      {3ull * 1073741824 / 2, "1.50 GB"},
  };
  // Streaming c.bytes names the failing case.
  for (const Case& c : cases) EXPECT_EQ(file_size_text(c.bytes), c.text) << c.bytes;
}

// The format is the text after the last dot of the file name, upper-cased; a name that starts with
// a dot, a name without one, or bytes that are not valid UTF-8 give no format.
TEST(FileFormatText, ExtensionRule) {
  struct Case {
    const char* path;
    std::optional<std::string> format;
  } cases[] = {
      {"/p/IMG_1.CR3", "CR3"},
      {"/p/IMG_1.nef", "NEF"},
      {"/p/a.b.jpeg", "JPEG"},
      {"/p/.hidden", std::nullopt},
      {"/p/..", std::nullopt},
      {"/p/noext", std::nullopt},
      {"/p.d/noext", std::nullopt},  // a dot in the folder is not the file's
      {"/p/x.\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},  // é upper-cases to É
      {"/p/x.\xff\xfe", std::nullopt},                   // not valid text
  };
  for (const Case& c : cases) EXPECT_EQ(file_format_text(c.path), c.format) << c.path;
}

// With no EXIF, no size and no path, each row keeps its fixed label and shows an em dash.
TEST(MetadataRows, AllDashesWithoutData) {
  auto rows = metadata_rows(nullptr, std::nullopt, nullptr);
  const char* labels[] = {"Appareil", "Objectif", "Ouverture", "Vitesse", "ISO",
                          "Focale",   "Date",     "Dimensions", "Taille", "Format"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_STREQ(rows[i].label, labels[i]);
    EXPECT_EQ(rows[i].value, "—") << labels[i];
  }
}

TEST(MetadataRows, FormatsEveryField) {
  ExifSummary e;
  e.camera = "X-T5";
  e.lens = "XF 56mm";
  e.f_number = 2.8;
  e.shutter = "1/250";
  e.iso = 400;
  e.focal_mm = 56.4;
  e.date = "2024-05-01 10:20:30";
  e.width = 6240;
  e.height = 4160;
  std::string path = "/p/DSCF1.raf";
  // The size 2048 becomes "2.0 KB" through the file size text, and the format comes from the
  // path's extension.
  auto rows = metadata_rows(&e, 2048, &path);
  const char* values[] = {"X-T5",          "XF 56mm",     "f/2.8",  "1/250", "400", "56 mm",
                          "2024-05-01 10:20:30", "6240 × 4160", "2.0 KB", "RAF"};
  // The f-number gets one decimal, the focal length is rounded to whole millimetres, and the
  // dimensions are joined with "×".
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].value, values[i]) << rows[i].label;

  // Dimensions need both sides; f-number and focal round to their formats.
  e.height.reset();
  e.f_number = 6.35;  // stored as 6.3499999…: rounds down
  e.focal_mm = 23.5;  // exactly half: rounds to even
  rows = metadata_rows(&e, std::nullopt, &path);
  // The rows are indexed in label order: 7 is Dimensions, 2 Ouverture, 5 Focale, 8 Taille.
  EXPECT_EQ(rows[7].value, "—");
  EXPECT_EQ(rows[2].value, "f/6.3");
  EXPECT_EQ(rows[5].value, "24 mm");
  // An absent size gives a dash, even with a path present.
  EXPECT_EQ(rows[8].value, "—");
}

// Setting all four filters yields four chips in the order stars, colour, reject, tagged.
TEST(FilterChips, OneChipPerFilterInOrder) {
  FilterSettings f;
  EXPECT_TRUE(filter_chips(f).empty());

  f.min_stars = 5;
  f.color = 4;
  f.reject_mode = RejectMode::Only;
  f.tagged_only = true;
  auto chips = filter_chips(f);
  ASSERT_EQ(chips.size(), 4u);
  EXPECT_EQ(chips[0].text, "= 5★");
  EXPECT_EQ(chips[1].text, "Étiq. Bleu");
  // The colour chip's dot is the blue label colour, compared as a packed RGBA value.
  EXPECT_EQ(chips[1].dot, IM_COL32(106, 167, 232, 255));
  EXPECT_EQ(chips[2].text, "Rejets seuls");
  EXPECT_EQ(chips[3].text, "Taguées");
  for (int i : {0, 2, 3}) EXPECT_FALSE(chips[i].dot.has_value());

  // Clearing one chip leaves the others in force.
  clear_filter(f, ChipFilter::Color);
  EXPECT_FALSE(f.color);
  EXPECT_EQ(f.min_stars, 5);
  clear_filter(f, ChipFilter::Reject);
  EXPECT_EQ(f.reject_mode, RejectMode::All);
  clear_filter(f, ChipFilter::Tagged);
  EXPECT_FALSE(f.tagged_only);
  clear_filter(f, ChipFilter::MinStars);
  // Clearing the last chip brings the settings back to their defaults.
  EXPECT_EQ(f, FilterSettings{});
}

// A single set field yields a single chip with the expected French text.
TEST(FilterChips, Texts) {
  struct Case {
    FilterSettings f;
    const char* text;
  } cases[] = {
      {{.min_stars = 1}, "≥ 1★"},
      {{.min_stars = 4}, "≥ 4★"},
      {{.color = 1}, "Étiq. Rouge"},
      {{.color = 2}, "Étiq. Jaune"},
      {{.color = 3}, "Étiq. Vert"},
      {{.color = 5}, "Étiq. Violet"},
      {{.reject_mode = RejectMode::Hide}, "Masquer rejets"},
  };
  for (const Case& c : cases) {
    auto chips = filter_chips(c.f);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].text, c.text);
  }
}

}  // namespace
}  // namespace vt
