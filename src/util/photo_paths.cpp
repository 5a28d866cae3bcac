#include "util/photo_paths.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "util/path_order.h"

namespace vt {

namespace {

// Components as a path comparison sees them: a leading "/" is one component,
// empty components and inner "." are skipped (a leading "." of a relative path
// stays unless the path is to be joined to a folder).
std::vector<std::string_view> components(std::string_view p, bool joined_to_folder = false) {
  std::vector<std::string_view> out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out.push_back(p.substr(0, 1));
    i = 1;
  }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    const std::string_view c = p.substr(i, j - i);
    if (!c.empty() && !(c == "." && (joined_to_folder || !(out.empty() && i == 0)))) out.push_back(c);
    i = j + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& comps, size_t from) {
  std::string out;
  for (size_t k = from; k < comps.size(); ++k) {
    if (!out.empty() && out != "/") out += '/';
    out += comps[k];
  }
  return out;
}

// No empty or "." component and no trailing separator: such paths compare
// component by component exactly as their texts compare.
bool is_clean(std::string_view p) {
  if (p.empty() || p == "." || p.starts_with("./") || p.ends_with("/.") || (p.size() > 1 && p.back() == '/'))
    return false;
  return p.find("//") == std::string_view::npos && p.find("/./") == std::string_view::npos;
}

}  // namespace

std::string_view file_name_of(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name == ".." ? std::string_view() : name;
}

NameParts split_file_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return NameParts{name, std::nullopt};
  return NameParts{name.substr(0, dot), name.substr(dot + 1)};
}

std::string with_extension(std::string_view path, std::string_view ext) {
  const std::optional<std::string_view> old = split_file_name(file_name_of(path)).ext;
  std::string out(path.substr(0, old ? path.size() - old->size() - 1 : path.size()));
  out += '.';
  out += ext;
  return out;
}

std::optional<std::string> folder_of(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string with_file_name(std::string_view path, std::string_view name) {
  const size_t slash = path.find_last_of('/');
  std::string out(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
  out += name;
  return out;
}

std::string xmp_sidecar_path(std::string_view photo) { return with_extension(photo, "xmp"); }

std::vector<size_t> shot_numbers(const std::vector<std::string>& paths) {
  std::unordered_map<std::string, size_t> shots;  // by the sidecar they share
  shots.reserve(paths.size());
  std::vector<size_t> out;
  out.reserve(paths.size());
  for (const std::string& p : paths) out.push_back(shots.emplace(xmp_sidecar_path(p), shots.size()).first->second);
  return out;
}

std::vector<std::string> twins_in(const std::vector<std::string>& files, std::string_view photo) {
  std::vector<std::string> out;
  const std::string sidecar = xmp_sidecar_path(photo);
  // Names of one stem and an extension sort next to each other in path order:
  // every name that starts with the stem and a dot lies in one run.
  const std::string run = with_extension(photo, "");
  const auto in_run = [&](const std::string& p) { return p.size() >= run.size() && p.starts_with(run); };
  auto it = std::lower_bound(files.begin(), files.end(), run,
                             [](const std::string& a, const std::string& b) { return path_less(a, b); });
  for (; it != files.end() && in_run(*it); ++it)
    if (*it != photo && xmp_sidecar_path(*it) == sidecar) out.push_back(*it);
  return out;
}

std::string join_path(std::string_view folder, std::string_view name) {
  if (!name.empty() && name[0] == '/') return joined(components(name), 0);
  // A single name, as file jobs join thousands of: nothing in it to sort out.
  const bool single = !name.empty() && name != "." && name.find('/') == std::string_view::npos;
  const std::string rel = single ? std::string() : joined(components(name, !folder.empty()), 0);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  std::string out;
  out.reserve(folder.size() + 1 + (single ? name.size() : rel.size()));
  out += folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out += single ? name : std::string_view(rel);
  return out;
}

std::optional<std::string> relative_path(std::string_view folder, std::string_view path) {
  if (folder != "/" && is_clean(folder) && is_clean(path)) {  // the common case, without allocations
    if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/')
      return std::string(path.substr(folder.size() + 1));
    return path == folder ? std::optional<std::string>("") : std::nullopt;
  }
  const auto f = components(folder);
  const auto p = components(path);
  if (f.size() > p.size()) return std::nullopt;
  for (size_t k = 0; k < f.size(); ++k)
    if (f[k] != p[k]) return std::nullopt;
  return joined(p, f.size());
}

}  // namespace vt
