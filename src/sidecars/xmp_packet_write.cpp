/*
 * Builds the photo's packet only when needs_packet calls for one, then lets plan_xmp_sidecar
 * choose to keep, write or remove the sidecar, with an empty SidecarHistory because nothing is
 * known of it.
 */
#include "sidecars/xmp_packet_write.h"

#include "sidecars/xmp_writer.h"
#include "util/photo_paths.h"

namespace vt {

FileError write_xmp_packet(const std::string& photo_path, const ImageMeta& meta, const AdjustParams& develop,
                           const std::optional<CropRect>& crop) {
  std::optional<std::string> packet;
  if (needs_packet(meta, develop, crop))
    packet = xmp_packet_text(photo_path, meta, develop, crop, frame_for_packet(photo_path, crop));
  const std::string sidecar = xmp_sidecar_path(photo_path);
  const SidecarStep step = plan_xmp_sidecar(sidecar, packet, SidecarHistory{});
  if (step.action == SidecarAction::Keep) return std::nullopt;
  // Only a Write step hands over text; any other step that is not Keep hands over none, with
  // keeps_theirs passed along.
  return put_xmp_sidecar(sidecar, step.action == SidecarAction::Write ? std::optional<std::string>(step.text)
                                                                      : std::nullopt,
                         nullptr, step.keeps_theirs);
}

}  // namespace vt
