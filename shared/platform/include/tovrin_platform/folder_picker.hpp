#pragma once
// The desktop's folder picker: the desktop portal's file chooser when one serves the session
// bus, else zenity when it is installed. Blocks the calling thread until the user answers.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tovrin_platform::folder_picker {

struct Options {
  // Where the picker opens; the picker's own default place when none.
  std::optional<std::filesystem::path> start;
  // The zenity program: a name looked up on the search path, or a path.
  std::string zenity = "zenity";
};

// The chosen folder, nothing when the user cancelled or the portal left the bus meanwhile; an
// error when no picker could be shown at all.
std::expected<std::optional<std::filesystem::path>, std::string> pick(const Options& options);

}  // namespace tovrin_platform::folder_picker
