#pragma once
// What the IPTC section's batch form holds between frames; applied to its
// scope by apply_iptc_form (state/record_edits.h).
#include <string>

#include "transfer/types.h"

namespace vt {

struct IptcForm {
  std::string creator, copyright, headline, caption, keywords, city, country;  // keywords: comma-separated
  BatchScope scope = BatchScope::Displayed;
};

}  // namespace vt
