#pragma once
// What the "Copier / Déplacer" window's form holds between frames; its start
// button copies it into the job (windows/batch_start.h).
#include <optional>
#include <string>

#include "transfer/types.h"

namespace vt {

struct TransferForm {
  TransferMode mode = TransferMode::Copy;
  bool include_xmp = true;
  BatchScope scope = BatchScope::Displayed;
  std::optional<std::string> dest;  // chosen through folder_slot (state/folder_choice.h)
};

}  // namespace vt
