// The portable zip: unpacked into a folder of the app's id, in the chosen folder or the data
// folder's "apps".

#include "install/format_code.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode PORTABLE_ZIP_CODE;

namespace portable_zip {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> app_folder(const TovrinApp& app, const std::optional<fs::path>& chosen,
                                 const paths::Paths& paths) {
  return {chosen.value_or(paths.data / "apps") / std::string(app.id)};
}

}  // namespace
}  // namespace portable_zip

const FormatCode PORTABLE_ZIP_CODE{
    .in_the_way = portable_zip::app_folder,
};

}  // namespace palevo_launcher_native::package_formats
