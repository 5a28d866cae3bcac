#pragma once
// A fresh folder under the system temp directory, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::test {

class TempDir {
 public:
  TempDir() {
    std::string tpl = (std::filesystem::temp_directory_path() / "vt-folder-XXXXXX").string();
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

}  // namespace vt::test
