// The system's own installer, launcher and self-update steps behind the back end's seams.

#include <tovrin_update/app.hpp>
#include <tovrin_update/self_update/records.hpp>

#include "backend/shared.hpp"
#include "palevo_launcher_native/install.hpp"
#include "palevo_launcher_native/install_plan.hpp"
#include "palevo_launcher_native/process.hpp"

#ifndef PALEVO_LAUNCHER_VERSION
#define PALEVO_LAUNCHER_VERSION "0.0.0"
#endif

namespace palevo_launcher_native::backend {

namespace {

const tovrin_update::app::App& launcher_identity() {
  static const tovrin_update::app::App app{std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID),
                                           "Palevo Launcher", "wendmoor/palevo-launcher", {}, std::nullopt};
  return app;
}

palevo_launcher_core::version::Version to_core(const tovrin_update::version::Version& v) {
  return {v.major, v.minor, v.patch, v.pre, v.build};
}

tovrin_update::version::Version to_update(const palevo_launcher_core::version::Version& v) {
  return {v.major, v.minor, v.patch, v.pre, v.build};
}

tovrin_update::release::Release to_update(const Release& r, std::string repo) {
  tovrin_update::release::Release out;
  out.tag = r.tag;
  if (r.version) out.version = to_update(*r.version);
  for (const Asset& a : r.assets) out.assets.push_back({a.name, a.url, a.sha256, a.size});
  out.repo = std::move(repo);
  return out;
}

}  // namespace

Installer Installer::platform_default() {
  Installer i;
  // Downloading and installing a release is the installation module's; until it is wired in, an
  // install says so instead of pretending.
  i.install = [](InstallRequest&) {
    return InstallResult{std::unexpected(std::string("installing isn't available in this build")), std::nullopt};
  };
  i.uninstall = [](const TovrinApp& app, const Installed& installed) { return install::uninstall(app, installed); };
  i.launch = [](const TovrinApp&, const Installed& installed,
                const std::vector<std::string>& args) -> std::optional<std::string> {
    if (auto opened = process::open_app(installed.location, args); !opened) return opened.error();
    return std::nullopt;
  };
  i.reveal = [](const std::filesystem::path& path) -> std::optional<std::string> {
    if (auto shown = process::reveal(path); !shown) return shown.error();
    return std::nullopt;
  };
  i.occupied = [](const TovrinApp& app, PackageKind kind, const std::optional<Installed>& current,
                  const std::optional<manifest::Record>& record, const protocol::InstallLocations& locations,
                  const paths::Paths& folders) {
    return install::occupied(app, kind, current, record, locations, folders);
  };
  return i;
}

SelfUpdate SelfUpdate::platform_default() {
  SelfUpdate s;
  s.current = [] { return tovrin_update::self_update::detect::current(launcher_identity()); };
  s.is_self_updating = [] { return tovrin_update::self_update::detect::is_self_updating(launcher_identity()); };
  s.current_version = []() -> std::optional<palevo_launcher_core::version::Version> {
    auto v = tovrin_update::self_update::detect::current_version(launcher_identity(), PALEVO_LAUNCHER_VERSION);
    if (!v) return std::nullopt;
    return to_core(*v);
  };
  s.just_updated_to = [](const paths::Paths& folders, const Release& release) {
    return tovrin_update::self_update::detect::just_updated_to({folders.data, folders.cache},
                                                               to_update(release, launcher_identity().repo));
  };
  s.installs_from = [](const Install& install, const Release& release, Platform platform) {
    // The launcher ships as a disk image; other kinds of copies are replaced by hand.
    if (!std::holds_alternative<tovrin_update::self_update::MacApp>(install) &&
        !std::holds_alternative<tovrin_update::self_update::Standalone>(install))
      return false;
    static constexpr std::string_view STEMS[] = {"palevo-launcher", "Palevo-Launcher", "PalevoLauncher"};
    const PackageKind kinds[] = {std::holds_alternative<tovrin_update::self_update::MacApp>(install)
                                     ? PackageKind::Dmg
                                     : PackageKind::TarGz};
    return palevo_launcher_core::platform::pick_asset(release, STEMS, platform.os, platform.arch, kinds).has_value();
  };
  s.update = [](const Install&, const Release&, std::string_view, Platform, const paths::Paths&, const SharedStop&,
                const std::function<void(const protocol::JobPhase&)>&,
                const std::function<std::expected<void, std::string>()>&) -> std::expected<void, std::string> {
    return std::unexpected(std::string(protocol::CANNOT_SELF_UPDATE));
  };
  return s;
}

}  // namespace palevo_launcher_native::backend
