#pragma once
// Folders of RAW+JPEG pairs ("twins": one stem, one folder, one shot) and what
// grouping, "✓ Garder cette photo" and the AI's best-of-burst pick make of
// them. Shared by the catalogue, AI and assistant tests, so that the three
// read one table. Names are file names in the folder "/f".
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vt::test {

struct TwinFolder {
  const char* label;
  std::vector<std::pair<const char*, int64_t>> photos;  // name, capture time (ms), in path order
  std::vector<std::vector<const char*>> bursts;          // as grouping makes them
  const char* kept;                                       // kept in its burst, in the strip
  std::vector<const char*> keep_rejects;                  // what keeping it rejects
  std::vector<const char*> ai_sends;                      // the AI's job on that burst: one per shot
  size_t ai_pick;                                         // the model's "meilleure" (1-based)
  std::vector<const char*> ai_rejects;                    // what applying that pick rejects
};

inline const std::vector<TwinFolder>& twin_folders() {
  static const std::vector<TwinFolder> folders = {
      {"twins alone are no burst",
       {{"IMG_0001.CR2", 0}, {"IMG_0001.JPG", 0}},
       {{"IMG_0001.CR2"}, {"IMG_0001.JPG"}},
       "IMG_0001.JPG",
       {},
       {"IMG_0001.JPG"},
       1,
       {}},
      {"twins inside a burst of three shots",
       {{"IMG_0001.CR2", 0}, {"IMG_0001.JPG", 0}, {"IMG_0002.CR2", 300}, {"IMG_0002.JPG", 300},
        {"IMG_0003.CR2", 600}, {"IMG_0003.JPG", 600}, {"IMG_0004.CR2", 5000}, {"IMG_0004.JPG", 5000}},
       {{"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.CR2", "IMG_0002.JPG", "IMG_0003.CR2", "IMG_0003.JPG"},
        {"IMG_0004.CR2"},
        {"IMG_0004.JPG"}},
       "IMG_0002.JPG",
       {"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0003.CR2", "IMG_0003.JPG"},
       {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"},
       3,
       {"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0002.CR2", "IMG_0002.JPG"}},
      // Two sidecars (IMG_0001.xmp, img_0001.xmp), two shots, as for ingest and rename.
      {"stems that differ only in case are two shots",
       {{"IMG_0001.CR2", 0}, {"img_0001.jpg", 0}},
       {{"IMG_0001.CR2", "img_0001.jpg"}},
       "img_0001.jpg",
       {"IMG_0001.CR2"},
       {"IMG_0001.CR2", "img_0001.jpg"},
       2,
       {"IMG_0001.CR2"}},
      {"a RAW without its JPEG",
       {{"IMG_0001.NEF", 0}, {"IMG_0002.JPG", 400}, {"IMG_0002.NEF", 400}},
       {{"IMG_0001.NEF", "IMG_0002.JPG", "IMG_0002.NEF"}},
       "IMG_0002.NEF",
       {"IMG_0001.NEF"},
       {"IMG_0001.NEF", "IMG_0002.JPG"},
       1,
       {"IMG_0002.JPG", "IMG_0002.NEF"}},
      // A RAW and its JPEG written 200 ms apart, another shot between them.
      {"twins apart in time, another shot between them",
       {{"IMG_0001.CR2", 0}, {"IMG_0001.JPG", 200}, {"IMG_0002.JPG", 100}},
       {{"IMG_0001.CR2", "IMG_0002.JPG", "IMG_0001.JPG"}},
       "IMG_0002.JPG",
       {"IMG_0001.CR2", "IMG_0001.JPG"},
       {"IMG_0001.JPG", "IMG_0002.JPG"},
       1,
       {"IMG_0002.JPG"}},
  };
  return folders;
}

inline std::string in_folder(const char* name) { return std::string("/f/") + name; }

inline std::vector<std::string> in_folder(const std::vector<const char*>& names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(in_folder(n));
  return out;
}

// The folder's photos in path order.
inline std::vector<std::string> folder_files(const TwinFolder& f) {
  std::vector<std::string> out;
  for (const auto& [name, ms] : f.photos) out.push_back(in_folder(name));
  return out;
}

// The burst of the kept photo, as the table expects it.
inline std::vector<std::string> kept_burst(const TwinFolder& f) {
  for (const auto& b : f.bursts)
    for (const char* n : b)
      if (std::string(n) == f.kept) return in_folder(b);
  return {};
}

}  // namespace vt::test
