/*
 * Lists a folder's visible sub-directories and derives parent and child paths by plain string
 * work, for the in-app browser; the functions share no state. Paths are never resolved, so links
 * or ".." stay as written.
 */
#include "platform/folder_browse.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vt {

namespace fs = std::filesystem;

SubFolders list_sub_folders(const std::string& dir) {
  SubFolders out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // Names gathered before the failure are dropped, so a partial read never shows as a complete
  // listing.
  auto fail = [&] {
    out.names.clear();
    out.error = "Impossible de lire ce dossier : " + ec.message();
    return out;
  };
  if (ec) return fail();
  // Errors from increment are seen at the loop's next check or, when the iterator reached the end,
  // after the loop.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail();
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // symlink_status: a link is skipped whatever it points to.
    std::error_code st_ec;
    // A failed query gives file_type::none, so that entry is skipped.
    if (it->symlink_status(st_ec).type() != fs::file_type::directory) continue;
    out.names.push_back(std::move(name));
  }
  if (ec) return fail();
  // char_traits<char> compares as unsigned char: byte order, UTF-8 after ASCII.
  std::sort(out.names.begin(), out.names.end());
  return out;
}

std::string parent_folder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  // "/a" (slash at 0) and "a" (no slash) both give "/".
  if (slash == std::string::npos || slash == 0) return "/";
  // "/a/b/" is trimmed to "/a/b", slash at 2, result "/a".
  p.resize(slash);
  while (p.size() > 1 && p.back() == '/') p.pop_back();  // "/a//b" → "/a"
  return p;
}

std::string child_folder(const std::string& dir, const std::string& name) {
  // child_folder("/", "x") gives "/x", child_folder("/a", "x") gives "/a/x".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string browse_start_folder() {
  const char* home = std::getenv("HOME");
  struct stat st {};
  // An unset, relative or non-directory HOME falls back to "/".
  if (home && home[0] == '/' && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode)) return home;
  return "/";
}

}  // namespace vt
