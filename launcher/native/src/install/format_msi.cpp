// The Windows Installer package: it installs beside the copy found or into a folder of the app's
// name, and going back runs the older release's installer, downloaded first.

#include "install/format_code.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode MSI_CODE;

namespace msi {
namespace {

namespace fs = std::filesystem;
using palevo_launcher_core::status::Origin;

std::optional<fs::path> beside_copy(const Installed& copy, const std::optional<manifest::Record>&) {
  fs::path location = copy.location;
  if (location.is_absolute()) return location.parent_path();
  return std::nullopt;
}

// The installer checks the folder itself.
fs::path app_folder_in(const TovrinApp& app, const fs::path& folder) { return folder / std::string(app.name); }

std::vector<fs::path> app_folder(const TovrinApp&, const std::optional<fs::path>& chosen, const paths::Paths&) {
  if (chosen) return {*chosen};
  return {};
}

bool goes_back(const install::Request& request, const install::Job& job) {
  return request.current && request.current->origin == Origin::WindowsInstaller && job.older_release &&
         job.older_asset;
}

}  // namespace
}  // namespace msi

const FormatCode MSI_CODE{
    .replacing = msi::beside_copy,
    .into_chosen = msi::app_folder_in,
    .in_the_way = msi::app_folder,
    .goes_back = msi::goes_back,
};

}  // namespace palevo_launcher_native::package_formats
