#pragma once
// A storage file that cannot be read is moved aside before anything writes over it: "app.ron"
// becomes "app.ron.malformed", then ".malformed.2" and so on, so that nothing the user or the
// toolkit had is lost.

#include <filesystem>

namespace gui {

void keep_malformed_aside(const std::filesystem::path& path);
// The same name for a copy, when only an entry of the file cannot be read: the file stays in use,
// and the copy keeps what the next save would write over.
void keep_malformed_copy(const std::filesystem::path& path);

}  // namespace gui
