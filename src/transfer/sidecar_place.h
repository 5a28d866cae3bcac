#pragma once
// Where a photo's XMP sidecar goes when the photo is carried to a new name:
// a sidecar of that stem already there in any letter case belongs to another
// photo (or is an older copy) unless it holds the same bytes, and the carried
// one must never replace it nor stand beside it as a second sidecar. Where
// none stands but another photo holds the stem, a sidecar written there would
// be read as that photo's.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vt {

// A photo's sidecar to carry with it, read before the photo goes.
struct SidecarToCarry {
  std::string source;   // its path
  std::string bytes;    // its content
  bool shared = false;  // another photo of its stem stays at the source: a move only copies it
  // The file names of the photos of its stem that the job carries, the
  // carried one among them, in one order for all of them. None: it goes as
  // it is.
  std::vector<std::string> photos;
};

// What `sidecar` holds beside a photo put at `dest_photo`: its bytes, with
// rdf:about retargeted (sidecar_about.h) where the photo's stem changes, so
// that it names its photo at once as the next save would: the photo of
// `photos` it names, else the first of them, under the new stem with its own
// extension. Both photos of a pair arriving together so find the same sidecar.
std::string bytes_beside(const SidecarToCarry& sidecar, const std::string& dest_photo);

// The sidecar to carry, none, or why the photo cannot go.
struct SidecarLookup {
  std::optional<SidecarToCarry> sidecar;
  std::optional<std::string> error;
};

// The sidecar at `sidecar_path` to carry beside its photo: none where no
// file stands there or one that is not a sidecar (above the cap, not a file:
// sidecars/xmp_size.h), and an error where a sidecar stands that cannot be
// read, so that the photo never goes without it.
SidecarLookup sidecar_to_carry(const std::string& sidecar_path);

// "le sidecar {name} ne peut pas être lu".
std::string sidecar_unreadable_error(const std::string& path);

// The sidecar paths (xmp_sidecar_path) of a destination's photos: where no
// sidecar stands, one written there would be theirs.
using SidecarClaims = std::unordered_set<std::string>;

// Those of the photos directly in `folder`.
SidecarClaims sidecar_claims_in(const std::string& folder);

struct SidecarPlace {
  enum Kind {
    Free,      // no sidecar of that stem: `path` is the one to create
    Same,      // one with the same bytes stands at `path`: nothing to write
    Taken,     // another photo's sidecar, or its stem: the photo needs another name
    NotAFile,  // a folder or anything not a file holds `path`
  } kind = Free;
  std::string path;
  std::string bytes;  // Free and Same: what the sidecar holds there once the photo arrives (bytes_beside)
};

// The place of `sidecar` beside a photo put at `dest_photo`: the stem's eight
// spellings of ".xmp" are looked at, for the bytes it would hold there
// (bytes_beside), then `claims`; a free sidecar keeps its own spelling.
SidecarPlace sidecar_place(const std::string& dest_photo, const SidecarToCarry& sidecar, const SidecarClaims& claims);

// "le nom du sidecar {name} est pris par autre chose qu'un fichier".
std::string sidecar_not_a_file_error(const std::string& path);

}  // namespace vt
