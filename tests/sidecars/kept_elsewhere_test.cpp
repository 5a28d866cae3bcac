// Another program's newer values in a sidecar: the fields it changed where
// this program's packet still says what the file said when last read here,
// and those fields taken into a photo's record as the file says them.
#include "sidecars/kept_elsewhere.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {
namespace {

using F = SidecarField;

// Sets one bit per listed field, at that field's enum value; a field listed twice sets the same
// bit only once.
RecordFields fields(std::initializer_list<SidecarField> list) {
  RecordFields out;
  for (const SidecarField f : list) out.set(static_cast<size_t>(f));
  return out;
}

// A `T` as `set` leaves it.
template <class T, class Set>
T made(Set set) {
  // The value is default-constructed first, so every member the setter leaves alone keeps its
  // default and compares equal to a default-built value.
  T value;
  set(value);
  return value;
}

XmpSidecar rated(int8_t rating) {
  return made<XmpSidecar>([&](XmpSidecar& x) { x.rating = rating; });
}

XmpSidecar labelled(const char* label) {
  return made<XmpSidecar>([&](XmpSidecar& x) { x.label = label; });
}

// Descriptive fields: texts by member, and keywords.
IptcData iptc(std::initializer_list<std::pair<std::string IptcData::*, std::string>> texts,
              std::vector<std::string> keywords = {}) {
  IptcData i;
  // Each pair assigns its text through the member pointer; for example, {&IptcData::city, "Brest"}
  // fills only city.
  for (const auto& [field, text] : texts) i.*field = text;
  i.keywords = std::move(keywords);
  return i;
}

XmpSidecar described(IptcData i) {
  return made<XmpSidecar>([&](XmpSidecar& x) { x.iptc = std::move(i); });
}

// Each case compares the file's values now (theirs), this program's packet (ours) and what the
// file said when last read (base). A field is reported only when theirs differs from base while
// ours still equals base. So a rating of 4 elsewhere, against 2 here and 2 before, is reported,
// but it is not reported once ours has moved to 3.
TEST(KeptElsewhere, TheFieldsChangedElsewhereThatThisProgramLeftAsTheyWere) {
  const struct {
    const char* what;
    XmpSidecar theirs, ours, base;
    RecordFields changed;
  } cases[] = {
      {"a rating changed elsewhere", rated(4), rated(2), rated(2), fields({F::Rating})},
      {"a rating changed here too: ours", rated(4), rated(3), rated(2), {}},
      {"nothing changed", rated(2), rated(2), rated(2), {}},
      {"elsewhere as here", rated(3), rated(3), rated(2), {}},
      // Labels are told apart by the colour they name.
      {"a label changed elsewhere", labelled("Blue"), labelled("rouge"), labelled("Red"), fields({F::Label})},
      {"a label no colour names is none", labelled("Orange"), XmpSidecar{}, XmpSidecar{}, {}},
      {"tagged elsewhere", made<XmpSidecar>([](XmpSidecar& x) { x.tagged = true; }), XmpSidecar{}, XmpSidecar{},
       fields({F::Tag})},
      {"a caption changed elsewhere", described(iptc({{&IptcData::caption, "b"}})),
       described(iptc({{&IptcData::caption, "a"}})), described(iptc({{&IptcData::caption, "a"}})),
       fields({F::Caption})},
      {"a keyword added elsewhere", described(iptc({}, {"x", "y"})), described(iptc({}, {"x"})),
       described(iptc({}, {"x"})), fields({F::Keywords})},
      {"a city where there were no descriptive fields", described(iptc({{&IptcData::city, "Brest"}})),
       XmpSidecar{}, XmpSidecar{}, fields({F::City})},
      {"several fields, one of them changed here too",
       [] {
         // Theirs brings a creator, rating 5 and a tag over an empty base. Ours moved the rating
         // to 1, so only Tag and Creator are reported.
         XmpSidecar x = described(iptc({{&IptcData::creator, "Anne"}}));
         x.rating = 5;
         x.tagged = true;
         return x;
       }(),
       made<XmpSidecar>([](XmpSidecar& x) { x.rating = 1; }), XmpSidecar{}, fields({F::Tag, F::Creator})},
      // Develop settings and crops are no record fields.
      {"settings changed elsewhere", made<XmpSidecar>([](XmpSidecar& x) { x.develop.brightness = 1.0f; }),
       XmpSidecar{}, XmpSidecar{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_changed_elsewhere(c.theirs, c.ours, c.base), c.changed) << c.what;
}

ImageMeta with_iptc(IptcData i) {
  return made<ImageMeta>([&](ImageMeta& m) { m.iptc = std::move(i); });
}

// take_xmp_fields copies into the record only the fields that the mask names. It reads the
// sidecar's rating and label as decisions rather than copying them raw, as the cases below show.
TEST(KeptElsewhere, ARecordTakesTheFieldsAsTheFileSaysThem) {
  const ImageMeta three_yellow = made<ImageMeta>([](ImageMeta& m) {
    m.stars = 3;
    m.color = 2;
    m.tagged = true;
  });
  const struct {
    const char* what;
    ImageMeta before;
    XmpSidecar theirs;
    // This is the mask passed to take_xmp_fields; fields outside it stay as they were before, even
    // when theirs differs.
    RecordFields taken;
    ImageMeta after;
  } cases[] = {
      {"rejected elsewhere: the stars stay", three_yellow, rated(-1), fields({F::Rating}),
       made<ImageMeta>([](ImageMeta& m) {
         m.stars = 3;
         m.color = 2;
         m.tagged = true;
         // A file rating of -1 adds the reject flag and keeps the 3 stars. A positive rating
         // instead sets the stars and clears the reject, and -2 changes nothing.
         m.reject = true;
       })},
      {"rated elsewhere: no longer rejected", made<ImageMeta>([](ImageMeta& m) { m.reject = true; }), rated(4),
       fields({F::Rating}), made<ImageMeta>([](ImageMeta& m) { m.stars = 4; })},
      {"a rating of -2 is no decision", three_yellow, rated(-2), fields({F::Rating}), three_yellow},
      {"the label taken, none in the file: the rating stays", three_yellow, rated(5), fields({F::Label}),
       made<ImageMeta>([](ImageMeta& m) {
         // With only Label taken, the file's rating of 5 is ignored, and the file's missing label
         // clears the colour.
         m.stars = 3;
         m.tagged = true;
       })},
      {"a label", three_yellow, labelled("Green"), fields({F::Label}), made<ImageMeta>([](ImageMeta& m) {
         m.stars = 3;
         m.color = 3;
         m.tagged = true;
       })},
      {"untagged", three_yellow, XmpSidecar{}, fields({F::Tag}), made<ImageMeta>([](ImageMeta& m) {
         // A default sidecar carries no tag, so taking Tag clears it.
         m.stars = 3;
         m.color = 2;
       })},
      {"a caption into a record without descriptive fields", ImageMeta{},
       described(iptc({{&IptcData::caption, "Au large"}})), fields({F::Caption}),
       with_iptc(iptc({{&IptcData::caption, "Au large"}}))},
      {"the last descriptive field emptied: none left", with_iptc(iptc({{&IptcData::caption, "x"}})), XmpSidecar{},
       fields({F::Caption}), ImageMeta{}},
      {"keywords beside a headline kept", with_iptc(iptc({{&IptcData::headline, "Phare"}})),
       described(iptc({{&IptcData::headline, "Autre"}}, {"mer", "granit"})), fields({F::Keywords}),
       with_iptc(iptc({{&IptcData::headline, "Phare"}}, {"mer", "granit"}))},
  };
  // Each case copies its record first so it starts from its own state. The last cases show that
  // emptying the last descriptive field compares equal to ImageMeta{}, and that a headline outside
  // the mask survives beside the taken keywords.
  for (const auto& c : cases) {
    ImageMeta rec = c.before;
    take_xmp_fields(rec, c.theirs, c.taken);
    EXPECT_EQ(rec, c.after) << c.what;
  }
}

}  // namespace
}  // namespace vt
