// The AppImage: one program file the launcher records; an update replaces it where it is.

#include "install/format_code.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode APPIMAGE_CODE;

namespace appimage {
namespace {

namespace fs = std::filesystem;
using palevo_launcher_core::status::Origin;

bool recorded_appimage(const Installed& copy, const std::optional<manifest::Record>& entry) {
  return copy.origin == Origin::LauncherRecord && entry && entry->kind == PackageKind::AppImage;
}

std::optional<fs::path> beside_record(const Installed&, const std::optional<manifest::Record>& entry) {
  if (entry && entry->kind == PackageKind::AppImage) return entry->path.parent_path();
  return std::nullopt;
}

bool goes_back(const install::Request& request, const install::Job&) {
  return request.current && recorded_appimage(*request.current, request.entry);
}

}  // namespace
}  // namespace appimage

const FormatCode APPIMAGE_CODE{
    .replacing = appimage::beside_record,
    .own_copy = appimage::recorded_appimage,
    .goes_back = appimage::goes_back,
};

}  // namespace palevo_launcher_native::package_formats
