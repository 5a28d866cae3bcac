#pragma once
// What the "Exporter en JPEG" window's form holds between frames; its start
// button copies it into the job (windows/batch_start.h).
#include <cstdint>
#include <optional>
#include <string>

#include "transfer/export_jpeg.h"
#include "transfer/types.h"

namespace vt {

struct ExportForm {
  BatchScope scope = BatchScope::Displayed;
  std::optional<std::string> dest;  // chosen through folder_slot (state/folder_choice.h)
  uint32_t long_side = 2048;        // 0: the original size
  uint8_t quality = kDefaultJpegQuality;
};

}  // namespace vt
