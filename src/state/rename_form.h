#pragma once
// What the "Renommer par lot" window holds between frames: its form, the plan
// memo its preview reads and the last rename's errors (state/rename_apply.h).
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/rename_plan.h"
#include "transfer/types.h"

namespace vt {

struct RenameForm {
  std::string template_text = "{date}_{seq:4}";
  uint32_t seq_start = 1;
  BatchScope scope = BatchScope::Displayed;
  std::vector<std::string> errors;  // the last rename's failed moves
  RenamePlanMemo memo;              // plan_rename's expanded names while its inputs stay the same
};

}  // namespace vt
