#pragma once
// The native folder picker: zenity's directory chooser (kdialog's when zenity
// is not installed). Blocks until the user closes it.
#include <optional>
#include <string>

namespace vt {

enum class PickKind : unsigned char {
  Chosen,    // `dir` holds an existing directory
  Cancelled, // closed, failed, or answered something that is not a directory
  NoPicker,  // neither program could be started: the caller offers its own browser
};

struct FolderPick {
  PickKind kind = PickKind::Cancelled;
  std::string dir;  // set only when Chosen

  bool operator==(const FolderPick&) const = default;
};

FolderPick pick_folder();

// Reads the picker's answer: exit status 0, one trailing LF removed, and an
// existing directory; anything else is no choice.
std::optional<std::string> picker_answer(int exit_status, std::string out);

}  // namespace vt
