/*
 * Chooses what an XMP sidecar shared by photos of one stem says, field by field. The kRules table
 * is indexed like SidecarField. For each field it tells whether a twin holds a value, whether two
 * states agree, whether a twin agrees with the file last read, and how to copy the value out.
 * note_decision stamps the fields that differ between a photo's old and new state.
 * shared_decisions ranks the twins per field by stamp, by agreement with the file and by position,
 * then copies the winner's value when the winner holds one.
 */
#include "sidecars/twin_decisions.h"

#include <tuple>

#include "catalog/color_labels.h"

namespace vt {

namespace {

// A reject rates -1 whatever its stars; otherwise the stars are read as a signed byte.
int rating_of(const ImageMeta& m) { return m.reject ? -1 : static_cast<int>(static_cast<int8_t>(m.stars)); }

const std::string kNoText;
const std::vector<std::string> kNoKeywords;

template <std::string IptcData::*Field>
const std::string& text_of(const ImageMeta* m) {
  // No record, or no IPTC block, reads as empty text, the same as an empty field.
  return m && m->iptc ? (*m->iptc).*Field : kNoText;
}
const std::vector<std::string>& keywords_of(const ImageMeta* m) {
  return m && m->iptc ? m->iptc->keywords : kNoKeywords;
}

IptcData& iptc_of(SharedDecisions& out) {
  // The IPTC block is created only when a text or keyword field is taken, so output whose twins
  // hold none of these leaves it absent.
  if (!out.meta.iptc) out.meta.iptc.emplace();
  return *out.meta.iptc;
}

// One field: what a twin holds of it, whether two states of one photo say the
// same, whether a twin says what the file said, and taking it over. A twin
// without a record holds nothing.
struct FieldRule {
  bool (*holds)(const TwinData&);
  bool (*same)(const TwinData&, const TwinData&);
  bool (*says)(const TwinData&, const XmpSidecar&);  // null: not compared with the file
  void (*take)(SharedDecisions&, const TwinData&);
};

template <std::string IptcData::*Field>
constexpr FieldRule text_rule() {
  return {[](const TwinData& t) { return !text_of<Field>(t.meta).empty(); },
          [](const TwinData& a, const TwinData& b) { return text_of<Field>(a.meta) == text_of<Field>(b.meta); },
          [](const TwinData& t, const XmpSidecar& x) {
            return (x.iptc ? (*x.iptc).*Field : kNoText) == text_of<Field>(t.meta);
          },
          [](SharedDecisions& out, const TwinData& t) { iptc_of(out).*Field = text_of<Field>(t.meta); }};
}

int rating_in(const TwinData& t) { return t.meta ? rating_of(*t.meta) : 0; }
std::optional<uint8_t> color_in(const TwinData& t) { return t.meta ? t.meta->color : std::nullopt; }
bool tagged_in(const TwinData& t) { return t.meta && t.meta->tagged; }

const CropRect kFullFrame{};
const CropRect& crop_or_full(const TwinData& t) { return t.crop ? *t.crop : kFullFrame; }
const AdjustParams kNeutral{};
const AdjustParams& develop_or_neutral(const TwinData& t) { return t.develop ? *t.develop : kNeutral; }

// In the order of SidecarField.
const FieldRule kRules[kSidecarFieldCount] = {
    {[](const TwinData& t) { return rating_in(t) != 0; },
     [](const TwinData& a, const TwinData& b) { return rating_in(a) == rating_in(b); },
     [](const TwinData& t, const XmpSidecar& x) { return x.rating == rating_in(t); },
     [](SharedDecisions& out, const TwinData& t) {
       // take runs only on a twin whose holds is true, and a nonzero rating implies a record, so
       // t.meta is set here; the same reasoning covers the other takes' dereferences.
       out.meta.stars = t.meta->stars;
       out.meta.reject = t.meta->reject;
     }},
    {[](const TwinData& t) { return color_in(t).has_value(); },
     [](const TwinData& a, const TwinData& b) { return color_in(a) == color_in(b); },
     [](const TwinData& t, const XmpSidecar& x) {
       return (x.label ? color_of_label(*x.label) : std::nullopt) == color_in(t);
     },
     [](SharedDecisions& out, const TwinData& t) { out.meta.color = t.meta->color; }},
    {[](const TwinData& t) { return tagged_in(t); },
     [](const TwinData& a, const TwinData& b) { return tagged_in(a) == tagged_in(b); },
     [](const TwinData& t, const XmpSidecar& x) { return x.tagged == tagged_in(t); },
     [](SharedDecisions& out, const TwinData&) { out.meta.tagged = true; }},
    text_rule<&IptcData::creator>(),
    text_rule<&IptcData::copyright>(),
    text_rule<&IptcData::headline>(),
    text_rule<&IptcData::caption>(),
    {[](const TwinData& t) { return !keywords_of(t.meta).empty(); },
     [](const TwinData& a, const TwinData& b) { return keywords_of(a.meta) == keywords_of(b.meta); },
     [](const TwinData& t, const XmpSidecar& x) { return (x.iptc ? x.iptc->keywords : kNoKeywords) == keywords_of(t.meta); },
     [](SharedDecisions& out, const TwinData& t) { iptc_of(out).keywords = keywords_of(t.meta); }},
    text_rule<&IptcData::city>(),
    text_rule<&IptcData::country>(),
    {[](const TwinData& t) { return !develop_is_neutral(develop_or_neutral(t)); },
     [](const TwinData& a, const TwinData& b) { return develop_or_neutral(a) == develop_or_neutral(b); },
     [](const TwinData& t, const XmpSidecar& x) { return x.develop == develop_or_neutral(t); },
     [](SharedDecisions& out, const TwinData& t) { out.develop = *t.develop; }},
    // The file's crop is in its own frame: not compared.
    {[](const TwinData& t) { return !is_full_frame(crop_or_full(t)); },
     [](const TwinData& a, const TwinData& b) { return crop_or_full(a) == crop_or_full(b); }, nullptr,
     [](SharedDecisions& out, const TwinData& t) { out.crop = *t.crop; }},
};

void note(DecisionMap& decided, const std::string& photo, const TwinData& was, const TwinData& now, size_t first,
          size_t last, uint64_t stamp) {
  DecisionStamps* stamps = nullptr;
  for (size_t f = first; f < last; ++f) {
    if (kRules[f].same(was, now)) continue;
    // A photo's stamp entry is created only when some field changed, so an edit that changes
    // nothing adds none.
    if (!stamps) stamps = &decided.try_emplace(photo, DecisionStamps{}).first->second;
    (*stamps)[f] = stamp;
  }
}

}  // namespace

void note_decision(DecisionMap& decided, const std::string& photo, const ImageMeta* was, const ImageMeta* now,
                   uint64_t stamp) {
  // Compares only the fields before kRecordFieldCount: a rating moved from 3 to 4 stamps the
  // rating field alone, and an unchanged caption keeps its old stamp.
  note(decided, photo, TwinData{was}, TwinData{now}, 0, kRecordFieldCount, stamp);
}

void note_decision(DecisionMap& decided, const std::string& photo, const AdjustParams* was,
                   const AdjustParams* now, uint64_t stamp) {
  TwinData a, b;
  a.develop = was;
  b.develop = now;
  const size_t f = static_cast<size_t>(SidecarField::Develop);
  // Only the Develop slot is compared and stamped; a null pointer reads as neutral settings, so
  // going from null to neutral stamps nothing.
  note(decided, photo, a, b, f, f + 1, stamp);
}

void note_decision(DecisionMap& decided, const std::string& photo, const CropRect* was, const CropRect* now,
                   uint64_t stamp) {
  TwinData a, b;
  a.crop = was;
  b.crop = now;
  const size_t f = static_cast<size_t>(SidecarField::Crop);
  note(decided, photo, a, b, f, f + 1, stamp);
}

// The last of `photos` names the file, so the order of that vector decides which twin.
const std::string& naming_twin(const std::vector<const std::string*>& photos) { return *photos.back(); }

SharedDecisions shared_decisions(const std::vector<TwinData>& twins, const XmpSidecar* base) {
  SharedDecisions out;
  for (size_t f = 0; f < kSidecarFieldCount; ++f) {
    const FieldRule& rule = kRules[f];
    const TwinData* pick = nullptr;
    // Ranks compare as tuples: the higher stamp first, then the flag, then the later position.
    std::tuple<uint64_t, bool, size_t> best{};
    for (size_t i = 0; i < twins.size(); ++i) {
      const TwinData& t = twins[i];
      // A twin never stamped since the open reads as stamp 0.
      const uint64_t stamp = t.decided ? (*t.decided)[f] : 0;
      const bool says_base = base && rule.says && rule.says(t, *base);
      // A twin that decided nothing since the open and holds nothing speaks
      // only for what the file said.
      if (stamp == 0 && !says_base && !rule.holds(t)) continue;
      // Undecided since the open, what the file said stands; decided by one
      // edit on both, the change from it is the decision.
      const std::tuple<uint64_t, bool, size_t> rank{stamp, stamp == 0 ? says_base : !says_base, i};
      // Worked case: A holds rating 3 as the file says, B holds 5, and neither is stamped, so the
      // ranks are (0,true,0) and (0,false,1) and 3 stays. Once B's rating is stamped 7, B ranks
      // (7,true,1) and 5 is taken.
      if (!pick || rank > best) {
        pick = &t;
        best = rank;
      }
    }
    // A winner holding nothing, such as a twin whose rating was just cleared, leaves the field at
    // its default in out.
    if (pick && rule.holds(*pick)) rule.take(out, *pick);
  }
  return out;
}

}  // namespace vt
