#pragma once
// One photo's XMP sidecar written as a save writes each sidecar of a folder
// (`write_sidecars`, sidecars/sidecar_writer.h): its packet, the step
// `plan_xmp_sidecar` plans with nothing known of the file, and that step put
// on disk; for tests that look at one photo alone.
#include <optional>
#include <string>

#include "sidecars/xmp_writer.h"
#include "util/photo_paths.h"

namespace vt::test {

inline FileError write_photo_sidecar(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                                     const std::optional<CropRect>& crop) {
  std::optional<std::string> packet;
  if (needs_packet(meta, develop, crop))
    packet = xmp_packet_text(photo_path, meta, develop, crop, frame_for_packet(photo_path, crop));
  const std::string sidecar = xmp_sidecar_path(photo_path);
  const SidecarStep step = plan_xmp_sidecar(sidecar, packet, SidecarHistory{});
  if (step.action == SidecarAction::Keep) return std::nullopt;
  return put_xmp_sidecar(sidecar, step.action == SidecarAction::Write ? std::optional<std::string>(step.text)
                                                                      : std::nullopt,
                         nullptr, step.keeps_theirs);
}

}  // namespace vt::test
