#pragma once
// Where a photo's XMP sidecar goes when the photo is carried to a new name:
// a sidecar of that stem already there in any letter case belongs to another
// photo (or is an older copy) unless it holds the same bytes, and the carried
// one must never replace it nor stand beside it as a second sidecar.
#include <optional>
#include <string>

namespace vt {

// A photo's sidecar to carry with it, read before the photo goes.
struct SidecarToCarry {
  std::string source;  // its path
  std::string bytes;   // its content
};

// The sidecar to carry beside `photo`, if it has one that is small enough
// to be a sidecar (sidecars/xmp_size.h) and can be read.
std::optional<SidecarToCarry> sidecar_to_carry(const std::string& sidecar_path);

struct SidecarPlace {
  enum Kind {
    Free,      // no sidecar of that stem: `path` is the one to create
    Same,      // one with the same bytes stands at `path`: nothing to write
    Taken,     // another photo's sidecar: the photo needs another name
    NotAFile,  // a folder or anything not a file holds `path`
  } kind = Free;
  std::string path;
};

// The place of `sidecar` beside a photo put at `dest_photo`: the stem's eight
// spellings of ".xmp" are looked at; a free sidecar keeps its own spelling.
SidecarPlace sidecar_place(const std::string& dest_photo, const SidecarToCarry& sidecar);

// "le nom du sidecar {name} est pris par autre chose qu'un fichier".
std::string sidecar_not_a_file_error(const std::string& path);

}  // namespace vt
