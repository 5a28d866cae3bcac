// What a RAW and its JPEG write into their one XMP sidecar: each field the
// newest decision of either twin, a clear included; between twins that
// decided nothing since the open, what the file said then, else the later in
// path order that holds a value. The file names the last twin in path order.
#include "sidecars/twin_decisions.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {
namespace {

using F = SidecarField;

// Builds a photo's stamps from field and stamp pairs. Every unlisted field keeps the
// value-initialized zero, and each listed field's slot, found by casting the SidecarField to an
// index, takes its stamp. For example, stamps({{F::Rating, 5}}) sets only the Rating slot to 5.
DecisionStamps stamps(std::initializer_list<std::pair<SidecarField, uint64_t>> fields) {
  DecisionStamps out{};
  for (const auto& [field, stamp] : fields) out[static_cast<size_t>(field)] = stamp;
  return out;
}

// Starts from a default ImageMeta and lets the caller set only the fields a case is about, so each
// case shows just what differs from an empty record.
ImageMeta meta(std::function<void(ImageMeta&)> set) {
  ImageMeta m;
  set(m);
  return m;
}

// Shorthand for a record whose only non-default field is its star count.
ImageMeta rated(uint8_t stars) {
  return meta([&](ImageMeta& m) { m.stars = stars; });
}

// Same pattern as meta for the descriptive IPTC block: a default IptcData with the caller's fields
// set.
IptcData iptc(std::function<void(IptcData&)> set) {
  IptcData i;
  set(i);
  return i;
}

// The stamps `note_decision` leaves for photo "a" (absent: no entry), from
// the stamps it had before.
struct NoteCase {
  const char* what;
  std::optional<DecisionStamps> before;
  // Called on a map that already holds `before` under "a", if `before` is given.
  std::function<void(DecisionMap&)> note;  // with stamp 7 unless said
  // Absent means the map must end with no entry for "a" at all, not an entry with every stamp
  // zero.
  std::optional<DecisionStamps> after;
};

TEST(TwinDecisions, AnEditStampsTheFieldsItChanges) {
  const ImageMeta three = rated(3);
  const ImageMeta rejected_three = meta([](ImageMeta& m) {
    m.stars = 3;
    m.reject = true;
  });
  const ImageMeta rejected = meta([](ImageMeta& m) { m.reject = true; });
  const ImageMeta rejected_four = meta([](ImageMeta& m) {
    m.stars = 4;
    m.reject = true;
  });
  const ImageMeta yellow = meta([](ImageMeta& m) { m.color = 2; });
  const ImageMeta tagged_headline = meta([](ImageMeta& m) {
    m.tagged = true;
    m.iptc = iptc([](IptcData& i) { i.headline = "Phare"; });
  });
  const ImageMeta empty_iptc = meta([](ImageMeta& m) { m.iptc = IptcData{}; });
  const ImageMeta sea = meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.keywords = {"mer"}; }); });
  const ImageMeta sea_light =
      meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.keywords = {"mer", "phare"}; }); });
  const ImageMeta scored = meta([](ImageMeta& m) { m.ai_rating_artistic = 8; });
  AdjustParams bright;
  bright.brightness = 0.5f;
  const AdjustParams neutral;
  const CropRect full;
  const CropRect inner{0.1f, 0.0f, 1.0f, 1.0f};

  // Wraps one note_decision call on photo "a" as a case's note. The pointers are captured by
  // value, and a null pointer stands for no record before or after the edit.
  const auto record = [](const ImageMeta* was, const ImageMeta* now, uint64_t stamp = 7) {
    return [=](DecisionMap& d) { note_decision(d, "a", was, now, stamp); };
  };
  // Each case compares the sidecar form of the fields, not the raw members. A rejected photo's
  // rating is written as -1 whatever its stars, so changing 3 to 4 stars on a rejected photo
  // stamps nothing. In "other fields keep their stamps", Rating 2 and City 5 stand before, a label
  // appears at stamp 9, and only the Label slot changes.
  const NoteCase cases[] = {
      {"the same record", std::nullopt, record(&three, &three), std::nullopt},
      {"a first rating", std::nullopt, record(nullptr, &three), stamps({{F::Rating, 7}})},
      {"rejected: the rating property changes", std::nullopt, record(&three, &rejected_three),
       stamps({{F::Rating, 7}})},
      {"stars of a rejected photo: still -1", std::nullopt, record(&rejected, &rejected_four), std::nullopt},
      {"a label removed", std::nullopt, record(&yellow, nullptr), stamps({{F::Label, 7}})},
      {"tagged and a headline", std::nullopt, record(nullptr, &tagged_headline),
       stamps({{F::Tag, 7}, {F::Headline, 7}})},
      {"empty descriptive fields are none", std::nullopt, record(nullptr, &empty_iptc), std::nullopt},
      {"a keyword added", std::nullopt, record(&sea, &sea_light), stamps({{F::Keywords, 7}})},
      {"an AI score is no sidecar field", std::nullopt, record(nullptr, &scored), std::nullopt},
      {"other fields keep their stamps", stamps({{F::Rating, 2}, {F::City, 5}}), record(nullptr, &yellow, 9),
       stamps({{F::Rating, 2}, {F::Label, 9}, {F::City, 5}})},
      {"settings given", std::nullopt,
       [&](DecisionMap& d) { note_decision(d, "a", static_cast<const AdjustParams*>(nullptr), &bright, 7); },
       stamps({{F::Develop, 7}})},
      {"neutral settings are none", std::nullopt,
       [&](DecisionMap& d) { note_decision(d, "a", static_cast<const AdjustParams*>(nullptr), &neutral, 7); },
       std::nullopt},
      {"a full frame is no crop", std::nullopt,
       [&](DecisionMap& d) { note_decision(d, "a", static_cast<const CropRect*>(nullptr), &full, 7); }, std::nullopt},
      {"a crop given", std::nullopt,
       [&](DecisionMap& d) { note_decision(d, "a", static_cast<const CropRect*>(nullptr), &inner, 7); },
       stamps({{F::Crop, 7}})},
      {"a crop reset", stamps({{F::Crop, 3}}),
       [&](DecisionMap& d) { note_decision(d, "a", &inner, static_cast<const CropRect*>(nullptr), 7); },
       stamps({{F::Crop, 7}})},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    DecisionMap decided;
    // Seeds the earlier stamps, so a case can check that note_decision merges into an existing
    // entry rather than replacing it.
    if (c.before) decided["a"] = *c.before;
    c.note(decided);
    const auto it = decided.find("a");
    // Asserted rather than expected: the next line dereferences `it` only when an entry is wanted,
    // and the two must agree first.
    ASSERT_EQ(it != decided.end(), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(it->second, *c.after);
    }
    // Also proves note_decision adds no key but "a", and leaves no empty entry when nothing
    // changed.
    EXPECT_EQ(decided.size(), c.after ? 1u : 0u);
  }
}

// One twin as the save sees it.
struct Twin {
  // Absent means the twin has no record at all, which differs from a present but default
  // ImageMeta.
  std::optional<ImageMeta> meta;
  std::optional<DecisionStamps> decided;  // absent: nothing decided since the open
  // Absent means the twin has no develop settings. The crop below follows the same rule.
  std::optional<AdjustParams> develop;
  std::optional<CropRect> crop;
};

struct SharedCase {
  const char* what;
  std::vector<Twin> twins;  // in path order
  // The XMP sidecar as last read from disk. Absent means no file was read, so only stamps and path
  // order decide.
  std::optional<XmpSidecar> base;
  SharedDecisions expected;
};

// A sidecar whose only value is the given rating, used as what the file said at the open.
XmpSidecar file_rated(int8_t rating) {
  XmpSidecar x;
  x.rating = rating;
  return x;
}

// Expected decisions about the metadata only: neutral develop settings and no crop.
SharedDecisions says(ImageMeta m) { return SharedDecisions{std::move(m), AdjustParams{}, std::nullopt}; }

TEST(TwinDecisions, EachFieldTakesTheNewestDecisionOfEitherTwin) {
  AdjustParams bright;
  bright.brightness = 0.5f;
  const CropRect first_crop{0.1f, 0.1f, 0.9f, 0.9f}, second_crop{0.2f, 0.0f, 1.0f, 0.8f};
  XmpSidecar file_cropped;
  file_cropped.crop = first_crop;
  const ImageMeta rejected_three = meta([](ImageMeta& m) {
    m.stars = 3;
    m.reject = true;
  });
  // The cases walk the rules in order. Among twins without stamps, the later in path order holding
  // a value wins. A higher stamp beats a lower stamp or none, and a clear counts as a decision.
  // With equal stamps, the twin that differs from the file wins: in "one edit on both", both are
  // stamped 6 and the file says 2, so the twin rated 5 is taken.
  const SharedCase cases[] = {
      // Path order, between twins that decided nothing.
      {"both rated before the open: the later", {{rated(2)}, {rated(4)}}, std::nullopt, says(rated(4))},
      {"only the earlier holds a rating", {{rated(2)}, {std::nullopt}}, std::nullopt, says(rated(2))},
      {"only the later holds a rating", {{std::nullopt}, {rated(4)}}, std::nullopt, says(rated(4))},
      {"neither holds one", {{ImageMeta{}}, {std::nullopt}}, std::nullopt, says(ImageMeta{})},
      // Stamps.
      {"the newer decision over path order",
       {{rated(2), stamps({{F::Rating, 5}})}, {rated(4), stamps({{F::Rating, 3}})}}, std::nullopt, says(rated(2))},
      {"a decision over a twin that decided nothing", {{rated(2), stamps({{F::Rating, 1}})}, {rated(4)}},
       std::nullopt, says(rated(2))},
      {"a clear is the newest decision",
       {{ImageMeta{}, stamps({{F::Rating, 8}})}, {rated(4), stamps({{F::Rating, 3}})}}, std::nullopt,
       says(ImageMeta{})},
      {"a twin without a record that decided nothing blanks nothing", {{std::nullopt}, {rated(4)}}, file_rated(4),
       says(rated(4))},
      {"a rejection carries its stars", {{rejected_three, stamps({{F::Rating, 4}})}, {rated(5)}}, std::nullopt,
       says(rejected_three)},
      // What the file said when last read.
      {"undecided: the twin that says what the file said", {{rated(2)}, {rated(4)}}, file_rated(2),
       says(rated(2))},
      {"undecided: saying nothing where the file has nothing counts", {{ImageMeta{}}, {rated(4)}}, file_rated(0),
       says(ImageMeta{})},
      {"one edit on both: the change from the file",
       {{rated(2), stamps({{F::Rating, 6}})}, {rated(5), stamps({{F::Rating, 6}})}}, file_rated(2), says(rated(5))},
      {"one edit on both, the change on the earlier",
       {{rated(5), stamps({{F::Rating, 6}})}, {rated(2), stamps({{F::Rating, 6}})}}, file_rated(2), says(rated(5))},
      // The other fields, each on its own.
      {"labels: the later", {{meta([](ImageMeta& m) { m.color = 1; })}, {meta([](ImageMeta& m) { m.color = 3; })}},
       std::nullopt, says(meta([](ImageMeta& m) { m.color = 3; }))},
      {"the tag cleared last", {{meta([](ImageMeta& m) { m.tagged = true; }), stamps({{F::Tag, 2}})},
                                {ImageMeta{}, stamps({{F::Tag, 5}})}},
       std::nullopt, says(ImageMeta{})},
      {"a headline on the earlier only",
       {{meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.headline = "Phare"; }); })}, {ImageMeta{}}},
       std::nullopt, says(meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.headline = "Phare"; }); }))},
      {"keywords decided last on the earlier",
       {{meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.keywords = {"mer"}; }); }),
         stamps({{F::Keywords, 3}})},
        {meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.keywords = {"phare"}; }); }),
         stamps({{F::Keywords, 1}})}},
       std::nullopt, says(meta([](ImageMeta& m) { m.iptc = iptc([](IptcData& i) { i.keywords = {"mer"}; }); }))},
      {"each field on its own: the rating of one, the label of the other",
       {{rated(2), stamps({{F::Rating, 9}})},
        {meta([](ImageMeta& m) {
           m.stars = 4;
           m.color = 2;
         }),
         stamps({{F::Rating, 1}, {F::Label, 1}})}},
       std::nullopt, says(meta([](ImageMeta& m) {
         // Stars from the first twin, whose Rating stamp 9 beats 1. The label comes from the
         // second twin, the only one with a Label decision.
         m.stars = 2;
         m.color = 2;
       }))},
      {"settings on the earlier only", {{std::nullopt, std::nullopt, bright}, {std::nullopt}}, std::nullopt,
       SharedDecisions{ImageMeta{}, bright, std::nullopt}},
      {"the crop decided last", {{std::nullopt, stamps({{F::Crop, 2}}), std::nullopt, first_crop},
                                 {std::nullopt, std::nullopt, std::nullopt, second_crop}},
       std::nullopt, SharedDecisions{ImageMeta{}, AdjustParams{}, first_crop}},
      // The file's crop is in its own frame: never what a twin is told by.
      {"undecided crops: the later, whatever the file holds",
       {{std::nullopt, std::nullopt, std::nullopt, first_crop},
        {std::nullopt, std::nullopt, std::nullopt, second_crop}},
       file_cropped, SharedDecisions{ImageMeta{}, AdjustParams{}, second_crop}},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TwinData> twins;
    // The TwinData pointers point into `c`, which outlives the call below. An absent optional
    // becomes a null pointer.
    for (const Twin& t : c.twins)
      twins.push_back({t.meta ? &*t.meta : nullptr, t.develop ? &*t.develop : nullptr, t.crop ? &*t.crop : nullptr,
                       t.decided ? &*t.decided : nullptr});
    // Each member of SharedDecisions is compared on its own, so a failure names the field that was
    // chosen wrongly.
    const SharedDecisions d = shared_decisions(twins, c.base ? &*c.base : nullptr);
    EXPECT_EQ(d.meta, c.expected.meta);
    EXPECT_EQ(d.develop, c.expected.develop);
    EXPECT_EQ(d.crop, c.expected.crop);
  }
}

TEST(TwinDecisions, TheSidecarNamesTheLastTwinInPathOrder) {
  // Each case lists the photos already in path order and names the one the sidecar should carry.
  // Byte order puts ".JPG" before ".jpg", so the lower-case JPEG is last in the third case.
  const struct {
    std::vector<std::string> photos;
    std::string named;
  } cases[] = {
      {{"/shoot/IMG_1.JPG"}, "/shoot/IMG_1.JPG"},
      {{"/shoot/IMG_1.CR2", "/shoot/IMG_1.JPG"}, "/shoot/IMG_1.JPG"},
      {{"/shoot/IMG_1.CR2", "/shoot/IMG_1.JPG", "/shoot/IMG_1.jpg"}, "/shoot/IMG_1.jpg"},
  };
  for (const auto& c : cases) {
    std::vector<const std::string*> photos;
    // Only pointers are passed, so naming_twin can hand back one of the caller's strings.
    for (const std::string& p : c.photos) photos.push_back(&p);
    // Comparing addresses proves the result is a reference to the last input string itself, not an
    // equal copy.
    EXPECT_EQ(&naming_twin(photos), photos.back());
    EXPECT_EQ(naming_twin(photos), c.named);
  }
}

}  // namespace
}  // namespace vt
