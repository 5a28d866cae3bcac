#pragma once
// Free destination names: "{stem} ({n}).{ext}" after a taken one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace vt {

// The longest a file name may be, in bytes.
constexpr size_t kMaxNameBytes = 255;

// The longest start of `s` of at most `max_bytes` bytes that does not cut a
// UTF-8 character.
std::string_view utf8_prefix(std::string_view s, size_t max_bytes);

// The first path for `name` in `folder` that has no entry (a dangling link is
// taken): the name itself, else "{stem} ({n}).{ext}" or "{stem} ({n})" for
// n = 1, 2, … A stem that is missing or not UTF-8 becomes "photo"; an extension
// that is not UTF-8 counts as empty. The stem is shortened, by whole
// characters, where the numbered name would pass 255 bytes. Only tests: callers create exclusively.
std::string unique_destination(const FileOps& ops, const std::string& folder, std::string_view name);
// The same with another test of which paths are taken.
std::string unique_destination(const std::function<bool(const std::string&)>& taken, const std::string& folder,
                               std::string_view name);

}  // namespace vt
