#pragma once
// A RAW and its JPEG share one XMP sidecar, while ".vantelle.json" keeps a
// record per file: the shared sidecar says, field by field, the newest
// decision made on either twin. A clear (no stars, a label removed, a text
// emptied) is a decision like any other; a twin that decided nothing on a
// field since the open never blanks what the other holds there.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/meta.h"
#include "develop/adjust.h"
#include "sidecars/xmp_reader.h"

namespace vt {

// The fields of a sidecar, as decisions are told apart.
enum class SidecarField : uint8_t {
  Rating,  // stars and the reject flag: one property
  Label,
  Tag,
  Creator,
  Rights,
  Headline,
  Caption,
  Keywords,
  City,
  Country,
  Develop,
  Crop,
};
inline constexpr size_t kSidecarFieldCount = 12;
// The fields a photo's record holds (rating to country); develop and crop
// are kept apart from it.
inline constexpr size_t kRecordFieldCount = static_cast<size_t>(SidecarField::Develop);

// For each field, the stamp of the edit that last changed it since the folder
// was opened (0: none). Stamps count up from one counter as the edits are
// made, so of two decisions the later has the larger stamp, whichever save
// carries them.
using DecisionStamps = std::array<uint64_t, kSidecarFieldCount>;
using DecisionMap = std::unordered_map<std::string, DecisionStamps>;

// Stamps the fields a change of one photo's record, settings or crop changes
// (`was`, `now`: null when absent).
void note_decision(DecisionMap& decided, const std::string& photo, const ImageMeta* was, const ImageMeta* now,
                   uint64_t stamp);
void note_decision(DecisionMap& decided, const std::string& photo, const AdjustParams* was,
                   const AdjustParams* now, uint64_t stamp);
void note_decision(DecisionMap& decided, const std::string& photo, const CropRect* was, const CropRect* now,
                   uint64_t stamp);

// One photo of a shot, as the save sees it (null: absent).
struct TwinData {
  const ImageMeta* meta = nullptr;
  const AdjustParams* develop = nullptr;
  const CropRect* crop = nullptr;
  const DecisionStamps* decided = nullptr;
};

// What the shot's sidecar says.
struct SharedDecisions {
  ImageMeta meta;
  AdjustParams develop;
  std::optional<CropRect> crop;
};

// Of the photos of a shot (in path order, at least one), the one their shared
// sidecar names (`rdf:about`): the last, whichever of them needs the packet,
// so that the file does not change with that.
const std::string& naming_twin(const std::vector<const std::string*>& photos);

// Each field from the twin that decided it last, holding a value or not;
// between twins that did not decide it since the open, the one that says what
// the file said then (`base`, when known: saying nothing where the file has
// nothing counts), else the later in path order of those that hold a value.
// `twins` in path order.
SharedDecisions shared_decisions(const std::vector<TwinData>& twins, const XmpSidecar* base);

}  // namespace vt
