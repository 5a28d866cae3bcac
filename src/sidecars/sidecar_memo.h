#pragma once
// What each sidecar held when this program last read or wrote it, so a save can
// skip a file whose bytes would not change. An entry counts only while the file's
// stamp is unchanged: a file another program touched is read and written again.
// Of a file too large to keep, only whether it parsed is remembered.
// Safe to use from several threads (folder opening reads sidecars in parallel).
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace vt {

// `readable`: whether the bytes parsed as the sidecar they are meant to be.
void memo_remember(const std::string& path, const FileStamp& stamp, std::string_view bytes,
                   bool readable = true);
void memo_forget(const std::string& path);

// True when the entry's stamp is unchanged and it holds exactly `bytes`.
bool memo_matches(const std::string& path, const FileStamp& stamp, std::string_view bytes);

// The remembered bytes while the entry's stamp is unchanged.
std::optional<std::string> memo_bytes(const std::string& path, const FileStamp& stamp);

// Whether the remembered bytes hold `text`, without copying them; absent when
// nothing valid is remembered.
std::optional<bool> memo_holds(const std::string& path, const FileStamp& stamp, std::string_view text);

// Whether the remembered bytes parsed; absent when nothing valid is remembered.
std::optional<bool> memo_readable(const std::string& path, const FileStamp& stamp);

}  // namespace vt
