#pragma once
// The tests' one temporary folder: a fresh folder, removed with everything in it.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vt::test {

class TempDir {
 public:
  // Under the system temp directory, or under `parent`.
  explicit TempDir(const std::string& parent = std::filesystem::temp_directory_path().string()) {
    std::string tpl = parent + "/vt-folder-XXXXXX";
    path_ = ::mkdtemp(tpl.data()) ? tpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// /dev/shm when it lies on another file system than the temp directory (for
// moves across file systems), else none.
inline std::optional<std::string> other_file_system() {
  struct stat a, b;
  if (::stat("/dev/shm", &a) != 0 || ::stat(std::filesystem::temp_directory_path().c_str(), &b) != 0 ||
      a.st_dev == b.st_dev)
    return std::nullopt;
  return "/dev/shm";
}

}  // namespace vt::test
