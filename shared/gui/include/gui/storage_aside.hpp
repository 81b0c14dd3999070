#pragma once
// A storage file that cannot be read is moved aside before anything writes over it: "app.ron"
// becomes "app.ron.malformed", then ".malformed.2" and so on, so that nothing the user or the
// toolkit had is lost.

#include <filesystem>

namespace gui {

void keep_malformed_aside(const std::filesystem::path& path);

}  // namespace gui
