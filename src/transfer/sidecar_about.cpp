/*
 * Rewrites the rdf:about attribute of an XMP sidecar so it names a renamed photo. retarget_about
 * finds the first rdf:about, decodes its value, picks the new name from the changes and splices
 * the escaped name back in. retarget_sidecar applies that over an existing sidecar,
 * copy_sidecar_retargeted writes a new one from a source, and both report content hashes of the
 * bytes before and after.
 */
#include "transfer/sidecar_about.h"

#include <cerrno>

#include "platform/atomic_file.h"
#include "sidecars/xmp_pending.h"
#include "sidecars/xmp_size.h"
#include "transfer/rename_journal.h"
#include "util/photo_paths.h"
#include "util/unicode.h"

namespace vt {

namespace {

// The attribute's value as text; absent when it holds a reference other than
// the five predefined ones, which this does not try to read.
std::optional<std::string> unescaped(std::string_view v) {
  // Example: "a&amp;b.jpg" gives "a&b.jpg"; a reference such as one starting "&#" makes the whole
  // value absent.
  static constexpr std::pair<std::string_view, char> refs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    bool known = false;
    for (const auto& [ref, c] : refs)
      if (v.substr(i, ref.size()) == ref) {
        out += c;
        i += ref.size();
        known = true;
        break;
      }
    if (!known) return std::nullopt;
  }
  return out;
}

// Only the delimiting quote is escaped: "it's.jpg" stays as it is inside double quotes and becomes
// "it&apos;s.jpg" inside single ones. Control characters are dropped.
std::string escaped(std::string_view name, char quote) {
  std::string out;
  for (char c : name) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"' && quote == '"') out += "&quot;";
    else if (c == '\'' && quote == '\'') out += "&apos;";
    else if (static_cast<unsigned char>(c) < 0x20) continue;  // not allowed in XML
    else out += c;
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The folder's entries are flushed once for the whole rename, before its plan goes.
constexpr FlushedPlacing kOverSidecar{.replace = true, .flush_folder = false};
// Not replacing: the copy takes its name only while that name is free, so a sidecar that appeared
// meanwhile is never overwritten.
constexpr FlushedPlacing kNewSidecar{.replace = false, .flush_folder = false};

}  // namespace

std::optional<std::string> retarget_about(std::string_view text, const std::vector<NameChange>& moved) {
  if (moved.empty()) return std::nullopt;
  constexpr std::string_view attr = "rdf:about";
  const size_t at = text.find(attr);
  // Only the first rdf:about is looked at; whitespace may surround the equals sign and either
  // quote may delimit the value.
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + attr.size();
  while (i < text.size() && is_space(text[i])) ++i;
  if (i >= text.size() || text[i] != '=') return std::nullopt;
  ++i;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
  const char quote = text[i];
  const size_t start = i + 1;
  const size_t end = text.find(quote, start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<std::string> named = unescaped(text.substr(start, end - start));
  if (!named) return std::nullopt;

  const std::string* new_name = nullptr;
  // No break: when two changes share an old name, the last one wins.
  for (const auto& [old_name, to] : moved)
    if (*named == old_name) new_name = &to;
  if (!new_name) {
    // A value naming none of the old names is still retargeted when it shares the first change's
    // old stem: "IMG_1.CR2" with change ("IMG_1.JPG", "trip_1.JPG") becomes "trip_1.JPG".
    if (named->empty() || split_file_name(*named).stem != split_file_name(moved.front().first).stem)
      return std::nullopt;
    new_name = &moved.front().second;
  }
  // As the packet writer names a photo: by its name when it is text.
  const std::string value = is_valid_utf8(*new_name) ? escaped(*new_name, quote) : std::string();
  // Compared with the raw, still escaped value, so an attribute already right yields absent and
  // nothing is rewritten.
  if (text.substr(start, end - start) == value) return std::nullopt;
  std::string out(text.substr(0, start));
  out += value;
  out += text.substr(end);
  return out;
}

std::optional<RetargetHashes> retarget_sidecar(FileOps& ops, const std::string& path,
                                               const std::vector<NameChange>& moved) {
  const std::optional<FileContent> file = read_xmp_bytes(path);
  if (!file) return std::nullopt;
  RetargetHashes out{xmp_content_hash(file->bytes), {}};
  // now changes only when the rewrite succeeds, so a failed write reports the sidecar as
  // unchanged.
  out.now = out.was;
  if (const std::optional<std::string> text = retarget_about(file->bytes, moved))
    if (!write_file_flushed(ops, path, *text, kOverSidecar)) out.now = xmp_content_hash(*text);
  return out;
}

OsStatus copy_sidecar_retargeted(FileOps& ops, const std::string& source, const std::string& dest,
                                 const std::vector<NameChange>& moved, RetargetHashes* hashes) {
  bool oversized = false;
  const std::optional<FileContent> file = read_xmp_bytes(source, &oversized);
  // An oversized sidecar is refused as EFBIG; an unreadable one is ENOENT when nothing exists at
  // source, EIO otherwise.
  if (oversized) return os_error(EFBIG);
  if (!file) return os_error(entry_kind(source) == EntryKind::None ? ENOENT : EIO);
  const std::optional<std::string> text = retarget_about(file->bytes, moved);
  // Without a change to rdf:about the copy holds the source bytes as they are.
  const std::string_view written = text ? std::string_view(*text) : std::string_view(file->bytes);
  if (OsStatus st = write_file_flushed(ops, dest, written, kNewSidecar)) return st;
  // Filled only once the write succeeded.
  if (hashes) *hashes = RetargetHashes{xmp_content_hash(file->bytes), xmp_content_hash(written)};
  return std::nullopt;
}

}  // namespace vt
