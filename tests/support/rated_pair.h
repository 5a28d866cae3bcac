#pragma once
// A RAW and its JPEG as this program leaves them: both rated, their one
// sidecar naming the JPEG, and ".vantelle.json" holding both records and what
// this program wrote in the sidecar.
#include <gtest/gtest.h>

#include <string>

#include "sidecars/sidecar_json.h"
#include "sidecars/xmp_pending.h"
#include "support/records.h"
#include "support/transfer_fixture.h"

namespace vt::test {

// `stem`.CR2 and `stem`.JPG in `folder`, rated `stars`; returns the sidecar's bytes.
inline std::string put_rated_pair(const std::string& folder, const std::string& stem, uint8_t stars) {
  const std::string raw = folder + "/" + stem + ".CR2", jpeg = folder + "/" + stem + ".JPG";
  write_text(raw, "raw bytes");
  write_text(jpeg, "jpeg bytes");
  const std::string packet = rated_packet(stem + ".JPG", stars);
  write_text(folder + "/" + stem + ".xmp", packet);
  EXPECT_FALSE(save_sidecar_json(folder, {{raw, rated(stars)}, {jpeg, rated(stars)}}, {},
                                 XmpPending{{stem + ".xmp", xmp_content_hash(packet)}}));
  return packet;
}

}  // namespace vt::test
