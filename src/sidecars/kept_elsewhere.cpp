/*
 * Compares three readings of a photo's sidecar field by field, finds the fields another program
 * changed while this program's own packet still matches the last-seen base, and copies those
 * fields from the file into the photo's record. Fields are indexed by SidecarField. Text fields
 * are reached through a member-pointer table offset from Creator, and keywords are handled on
 * their own. A sidecar without IPTC data reads as empty text and no keywords, so absent and empty
 * compare equal.
 */
#include "sidecars/kept_elsewhere.h"

#include "catalog/color_labels.h"

namespace vt {

namespace {

std::optional<uint8_t> color_of(const XmpSidecar& x) { return x.label ? color_of_label(*x.label) : std::nullopt; }

const std::string kNoText;
const std::vector<std::string> kNoKeywords;

// The descriptive fields in the order of SidecarField, from Creator on.
constexpr std::string IptcData::*kTexts[] = {&IptcData::creator, &IptcData::copyright, &IptcData::headline,
                                              &IptcData::caption, nullptr,            &IptcData::city,
                                              &IptcData::country};
constexpr size_t kFirstText = static_cast<size_t>(SidecarField::Creator);
constexpr size_t kKeywords = static_cast<size_t>(SidecarField::Keywords);

// The Keywords slot of kTexts is null, so callers must route Keywords to keywords_of and never
// here.
const std::string& text_of(const XmpSidecar& x, size_t f) { return x.iptc ? (*x.iptc).*kTexts[f - kFirstText] : kNoText; }
const std::vector<std::string>& keywords_of(const XmpSidecar& x) { return x.iptc ? x.iptc->keywords : kNoKeywords; }

bool same_field(const XmpSidecar& a, const XmpSidecar& b, size_t f) {
  switch (static_cast<SidecarField>(f)) {
    case SidecarField::Rating: return a.rating == b.rating;
    case SidecarField::Label: return color_of(a) == color_of(b);
    case SidecarField::Tag: return a.tagged == b.tagged;
    case SidecarField::Keywords: return keywords_of(a) == keywords_of(b);
    default: return text_of(a, f) == text_of(b, f);
  }
}

}  // namespace

// A bit is set only when ours still equals base and theirs differs: for a rating with base 3, ours
// 3 and theirs 5 the bit is set, while ours 4 leaves it clear.
RecordFields fields_changed_elsewhere(const XmpSidecar& theirs, const XmpSidecar& ours, const XmpSidecar& base) {
  RecordFields out;
  for (size_t f = 0; f < kRecordFieldCount; ++f)
    out[f] = same_field(ours, base, f) && !same_field(theirs, ours, f);
  return out;
}

void take_xmp_fields(ImageMeta& rec, const XmpSidecar& theirs, const RecordFields& fields) {
  if (fields[static_cast<size_t>(SidecarField::Rating)]) {
    // -1 marks a reject and leaves the stars as they were.
    if (theirs.rating == -1) {
      rec.reject = true;
    } else if (theirs.rating >= 0) {  // ratings of -2 and below are no decision
      rec.reject = false;
      rec.stars = static_cast<uint8_t>(theirs.rating);
    }
  }
  if (fields[static_cast<size_t>(SidecarField::Label)]) rec.color = color_of(theirs);
  if (fields[static_cast<size_t>(SidecarField::Tag)]) rec.tagged = theirs.tagged;
  for (size_t f = kFirstText; f < kRecordFieldCount; ++f) {
    if (!fields[f]) continue;
    if (!rec.iptc) rec.iptc.emplace();
    if (f == kKeywords)
      rec.iptc->keywords = keywords_of(theirs);
    else
      (*rec.iptc).*kTexts[f - kFirstText] = text_of(theirs, f);
  }
  // An IPTC block left with no field set is dropped, so the record matches one that never had any.
  if (rec.iptc && !has_any_field(*rec.iptc)) rec.iptc.reset();
}

}  // namespace vt
