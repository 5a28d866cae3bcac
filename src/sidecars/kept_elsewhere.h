#pragma once
// A sidecar another program changed since this program last read or wrote it
// holds that program's newer decisions. Where a save keeps them in the file
// (the fields this program decided nothing on since), the photos' records
// take them too, so that ".vantelle.json" and later sessions agree with the file.
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "catalog/meta.h"
#include "sidecars/twin_decisions.h"
#include "sidecars/xmp_reader.h"

namespace vt {

// Fields of a record, by SidecarField.
using RecordFields = std::bitset<kRecordFieldCount>;

// The fields on which `theirs` (the file) says otherwise than `ours` (this
// program's packet, as it reads back) while `ours` says what `base` (the file
// when last read or written here) did: kept as the other program has them.
RecordFields fields_changed_elsewhere(const XmpSidecar& theirs, const XmpSidecar& ours, const XmpSidecar& base);

// `record` with those fields as `theirs` says them.
void take_xmp_fields(ImageMeta& record, const XmpSidecar& theirs, const RecordFields& fields);

// What a save took into a photo's record.
struct TakenFields {
  std::string photo;
  std::shared_ptr<const XmpSidecar> values;
  RecordFields fields;
};

}  // namespace vt
