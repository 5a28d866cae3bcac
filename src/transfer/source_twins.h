#pragma once
// Photos of one stem (a RAW and its JPEG) share one sidecar: a move leaves
// it in its source folder, copying it only, while one of them stays there,
// as a rename keeps the sidecar of a photo that keeps its name.
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vt {

// A job's source folders, each listed the first time one of its photos asks.
struct SourceTwins {
  std::unordered_set<std::string> listed;
  // By sidecar path (xmp_sidecar_path): the names of the photos that stand there.
  std::unordered_map<std::string, std::unordered_set<std::string>> photos;
};

// Whether a photo of `photo`'s stem other than itself stands in its folder.
bool twin_stays(SourceTwins& twins, const std::string& photo);

// `photo` left its folder.
void twin_left(SourceTwins& twins, const std::string& photo);

}  // namespace vt
