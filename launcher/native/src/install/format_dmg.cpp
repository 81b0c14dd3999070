// The Mac's disk image: its bundle is put in place by shared/update's disk-image installer, over
// the copy found, into the chosen folder, or into the default one.

#include <fmt/format.h>

#include <algorithm>

#include "install/format_code.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "tovrin_log/log.hpp"

namespace palevo_launcher_native::package_formats {

extern const FormatCode DMG_CODE;

namespace dmg {
namespace {

namespace fs = std::filesystem;
using palevo_launcher_core::status::Origin;
using install::JobKind;

const tovrin_log::Logger LOG{"palevo_launcher_native::install"};

std::unexpected<install::JobError> fail(JobKind kind, std::string message) {
  return std::unexpected(install::JobError(kind, std::move(message)));
}

// Only a bundle signed by the app's publisher is installed.
bool signed_by_team(const TovrinApp& app) { return app.mac_team.has_value(); }

std::vector<fs::path> bundles_in(const TovrinApp& app, const std::optional<fs::path>& chosen, const paths::Paths&) {
  std::vector<fs::path> out;
  if (chosen)
    for (std::string_view name : detect::name_list(app)) out.push_back(*chosen / fmt::format("{}.app", name));
  return out;
}

bool found_bundle(const Installed& copy, const std::optional<manifest::Record>&) {
  return copy.origin == Origin::AppBundle;
}

bool goes_back(const install::Request& request, const install::Job&) {
  return request.current && found_bundle(*request.current, request.entry);
}

std::expected<void, process::Error> open_bundle(const TovrinApp&, const Installed& copy,
                                                const std::vector<std::string>& args, const Environment&,
                                                const tovrin_tool_paths::ToolPaths& tools) {
  return process::open_app(copy.location, args, tools);
}

install::Result<manifest::Record> install_bundle(const install::Request& request, install::Job& job,
                                                 const Fetched& fetched) {
  const TovrinApp& app = request.app;
  if (!app.mac_team)
    return fail(JobKind::Unavailable,
                "Palevo Launcher has no macOS signing team recorded for this app, so it wasn't installed here");
  std::optional<fs::path> approved;
  if (job.replace_consent) approved = job.replace_approved;
  install::macos::Check check{std::string(*app.mac_team), request.release.version};
  auto bundle = install::macos::install_dmg(app, fetched.path, request.current, fetched.folder, approved, job.paths,
                                            check, job.environment);
  if (!bundle) {
    if (bundle.error().kind == tovrin_update::install::macos::ErrorKind::Cancelled) {
      LOG.info("{}: installation cancelled", app.name);
      return fail(JobKind::InstallCancelled, std::string(palevo_launcher_core::protocol::INSTALL_CANCELLED));
    }
    return fail(JobKind::Install, std::move(bundle.error().text));
  }
  return manifest::Record{.version = request.release.version_label(),
                          .kind = PackageKind::Dmg,
                          .path = *bundle,
                          .installed_at = job.clock ? std::max<std::int64_t>(job.clock(), 0) : palevo_launcher_native::now(),
                          .files = {},
                          .needs_root = false};
}

}  // namespace
}  // namespace dmg

const FormatCode DMG_CODE{
    .offers = dmg::signed_by_team,
    .in_the_way = dmg::bundles_in,
    .own_copy = dmg::found_bundle,
    .goes_back = dmg::goes_back,
    .install = dmg::install_bundle,
    .open = dmg::open_bundle,
    .remove = to_trash,
};

}  // namespace palevo_launcher_native::package_formats
