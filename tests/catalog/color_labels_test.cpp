// The colour labels' table and the places that read it: every row as the
// filter chips show it, as the XMP writer writes it and as the reader reads it back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "catalog/color_labels.h"
#include "catalog/meta.h"
#include "look/style.h"
#include "panels/filter_chips.h"
#include "sidecars/xmp_reader.h"
#include "sidecars/xmp_writer.h"

namespace vt {
namespace {

struct Expected {
  uint8_t value;
  const char* chip;
  const char* xmp;
  ImU32 colour;
};

constexpr Expected kExpected[] = {
    {1, "Étiq. Rouge", "Red", IM_COL32(226, 109, 109, 255)},
    {2, "Étiq. Jaune", "Yellow", IM_COL32(228, 193, 88, 255)},
    {3, "Étiq. Vert", "Green", IM_COL32(111, 195, 135, 255)},
    {4, "Étiq. Bleu", "Blue", IM_COL32(106, 167, 232, 255)},
    {5, "Étiq. Violet", "Purple", IM_COL32(180, 140, 224, 255)},
};

TEST(ColorLabels, EveryRowInTheChipsTheWriterAndTheReader) {
  ASSERT_EQ(kColorLabels.size(), std::size(kExpected));
  for (const Expected& e : kExpected) {
    const ColorLabel* row = color_label(e.value);
    ASSERT_NE(row, nullptr) << int(e.value);
    EXPECT_EQ(row->value, e.value);
    EXPECT_EQ("Étiq. " + std::string(row->name), e.chip);
    EXPECT_EQ(label_colour(e.value), e.colour) << int(e.value);

    FilterSettings f;
    f.color = e.value;
    const auto chips = filter_chips(f);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].text, e.chip);
    EXPECT_EQ(chips[0].dot, e.colour) << e.chip;

    ImageMeta m;
    m.color = e.value;
    const std::string packet = xmp_packet_text("/p/a.jpg", m, {}, std::nullopt);
    const XmpSidecar read = parse_xmp_sidecar(packet);
    EXPECT_EQ(read.label, std::optional<std::string>(e.xmp)) << packet;
    ASSERT_TRUE(read.label);
    EXPECT_EQ(color_of_label(*read.label), e.value) << *read.label;
    // The French name, as other programs may write it, is read too.
    EXPECT_EQ(color_of_label(row->name), e.value) << row->name;
  }
}

TEST(ColorLabels, NoRowOutsideOneToFive) {
  for (int v : {0, 6, 255}) EXPECT_EQ(color_label(static_cast<uint8_t>(v)), nullptr) << v;
  EXPECT_EQ(color_label(std::nullopt), nullptr);

  // Such a value is kept in the record but written as no label at all.
  ImageMeta m;
  m.color = 6;
  EXPECT_EQ(xmp_packet_text("/p/a.jpg", m, {}, std::nullopt).find("xmp:Label"), std::string::npos);
}

TEST(ColorLabels, LabelsInEnglishOrFrenchInAnyCase) {
  const std::pair<const char*, std::optional<uint8_t>> cases[] = {
      {"Red", 1},   {"red", 1},    {"ROUGE", 1},  {"Rouge", 1},  {"Yellow", 2}, {"jaune", 2}, {"Green", 3},
      {"vert", 3},  {"VERT", 3},   {"Blue", 4},   {"Bleu", 4},   {"bLEU", 4},   {"Purple", 5}, {"Violet", 5},
      {"violet", 5}, {"Orange", {}}, {"Rouges", {}}, {"", {}},     {"Gr\xC3\xBCn", {}}};
  for (const auto& [label, color] : cases) EXPECT_EQ(color_of_label(label), color) << label;

  // Written as ever.
  ImageMeta m;
  m.color = 5;
  EXPECT_NE(xmp_packet_text("/p/a.jpg", m, {}, std::nullopt).find("    xmp:Label=\"Purple\"\n"), std::string::npos);
}

}  // namespace
}  // namespace vt
