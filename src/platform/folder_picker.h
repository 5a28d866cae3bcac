#pragma once
// The native folder picker: zenity's directory chooser (kdialog's when zenity
// is not installed). Blocks until the user closes it.
#include <optional>
#include <string>

namespace vt {

// The chosen folder, or nothing when cancelled, when the picker cannot run,
// or when the answer is not an existing directory.
std::optional<std::string> pick_folder();

// Reads the picker's answer: exit status 0, one trailing LF removed, and an
// existing directory; anything else is no choice.
std::optional<std::string> picker_answer(int exit_status, std::string out);

}  // namespace vt
