#pragma once
#include <string>
#include <vector>

namespace vt {

// Folders whose sub-folders are mounted memory cards, in search order:
// VANTELLE_CARD_ROOTS (colon-separated) when set, else /media/$USER,
// /run/media/$USER, /media, /mnt.
std::vector<std::string> card_mount_parents();

}  // namespace vt
