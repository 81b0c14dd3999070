#include "palevo_launcher_native/self_update.hpp"

#include <utility>
#include <variant>

#include "tovrin_update/platform.hpp"
#include "tovrin_update/self_update/records.hpp"

#ifndef PALEVO_LAUNCHER_VERSION
#define PALEVO_LAUNCHER_VERSION "0.0.0"
#endif

namespace palevo_launcher_native::self_update {
namespace {

namespace lib = tovrin_update;
using palevo_launcher_core::protocol::JobPhase;

lib::platform::Os library_os(Os os) {
  switch (os) {
    case Os::Windows: return lib::platform::Os::Windows;
    case Os::MacOs: return lib::platform::Os::MacOs;
    case Os::Linux: return lib::platform::Os::Linux;
    case Os::FreeBsd: return lib::platform::Os::FreeBsd;
  }
  std::unreachable();
}

lib::platform::Arch library_arch(Arch arch) {
  switch (arch) {
    case Arch::X64: return lib::platform::Arch::X86_64;
    case Arch::X86: return lib::platform::Arch::X86;
    case Arch::Arm64: return lib::platform::Arch::Aarch64;
    case Arch::Riscv64: return lib::platform::Arch::Riscv64;
  }
  std::unreachable();
}

}  // namespace

lib::platform::PackageKind library_kind(PackageKind kind) {
  using L = lib::platform::PackageKind;
  switch (kind) {
    case PackageKind::Msi: return L::Msi;
    case PackageKind::PortableZip: return L::Portable;
    case PackageKind::Dmg: return L::Dmg;
    case PackageKind::AppImage: return L::AppImage;
    case PackageKind::Deb: return L::Deb;
    case PackageKind::Rpm: return L::Rpm;
    case PackageKind::ArchPkg: return L::ArchPkg;
    case PackageKind::Flatpak: return L::Flatpak;
    case PackageKind::TarGz: return L::TarGz;
  }
  std::unreachable();
}

PackageKind launcher_kind(lib::platform::PackageKind kind) {
  using L = lib::platform::PackageKind;
  switch (kind) {
    case L::Msi: return PackageKind::Msi;
    case L::Portable: return PackageKind::PortableZip;
    case L::Dmg: return PackageKind::Dmg;
    case L::AppImage: return PackageKind::AppImage;
    case L::Deb: return PackageKind::Deb;
    case L::Rpm: return PackageKind::Rpm;
    case L::ArchPkg: return PackageKind::ArchPkg;
    case L::Flatpak: return PackageKind::Flatpak;
    case L::TarGz: return PackageKind::TarGz;
  }
  std::unreachable();
}

lib::app::App product() {
  return lib::app::App{.id = std::string(PRODUCT_ID),
                       .name = "Palevo Launcher",
                       .repo = "wendmoor/tovrin-launcher",
                       .former_ids = {},
                       .bundle_identifier = std::nullopt};
}

lib::paths::Paths library_paths(const paths::Paths& paths) { return {paths.data, paths.cache}; }

PackageKind package_kind(const Install& install) {
  return std::visit(
      [](const auto& form) -> PackageKind {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, lib::self_update::MacApp>)
          return PackageKind::Dmg;
        else if constexpr (std::is_same_v<T, lib::self_update::MsiInstall>)
          return PackageKind::Msi;
        else if constexpr (std::is_same_v<T, lib::self_update::PortableInstall>)
          return PackageKind::PortableZip;
        else if constexpr (std::is_same_v<T, lib::self_update::AppImageInstall>)
          return PackageKind::AppImage;
        else if constexpr (std::is_same_v<T, lib::self_update::PackageInstall>)
          return launcher_kind(form.kind);
        else if constexpr (std::is_same_v<T, lib::self_update::FlatpakInstall>)
          return PackageKind::Flatpak;
        else
          return PackageKind::TarGz;
      },
      install);
}

JobPhase job_phase(const lib::protocol::JobPhase& phase) {
  return std::visit(
      [](const auto& p) -> JobPhase {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, lib::protocol::Downloading>)
          return {JobPhase::Downloading{p.done, p.total}};
        else if constexpr (std::is_same_v<T, lib::protocol::WaitingToRetry>)
          return {JobPhase::Reconnecting{p.done, p.total}};
        else if constexpr (std::is_same_v<T, lib::protocol::Verifying>)
          return {JobPhase::Verifying{}};
        else if constexpr (std::is_same_v<T, lib::protocol::Waiting>)
          return {JobPhase::WaitingForInstall{}};
        else
          return {JobPhase::Installing{}};
      },
      phase);
}

std::optional<Install> current() { return lib::self_update::detect::current(product()); }

bool is_self_updating() { return lib::self_update::detect::is_self_updating(product()); }

std::optional<std::string> take_failure(const paths::Paths& paths) {
  return lib::self_update::helper::take_failure(library_paths(paths));
}

lib::release::Release to_update_release(const palevo_launcher_core::release::Release& release,
                                        std::string_view repository) {
  lib::release::Release out{.tag = release.tag, .version = std::nullopt, .assets = {}, .repo = std::string(repository)};
  if (release.version) {
    const auto& v = *release.version;
    out.version =
        lib::version::Version{.major = v.major, .minor = v.minor, .patch = v.patch, .pre = v.pre, .build = v.build};
  }
  out.assets.reserve(release.assets.size());
  for (const auto& asset : release.assets)
    out.assets.push_back({.name = asset.name, .url = asset.url, .sha256 = asset.sha256, .size = asset.size});
  return out;
}

bool installs_from(const Install& install, const palevo_launcher_core::release::Release& release, Os os, Arch arch) {
  const lib::release::Release converted = to_update_release(release, "");
  const std::string ids[] = {std::string(PRODUCT_ID)};
  const lib::platform::PackageKind kinds[] = {library_kind(palevo_launcher_native::self_update::package_kind(install))};
  return lib::platform::pick_asset(converted, ids, library_os(os), library_arch(arch), kinds).has_value();
}

bool just_updated_to(const paths::Paths& paths, const palevo_launcher_core::release::Release& release) {
  return lib::self_update::detect::just_updated_to(library_paths(paths), to_update_release(release, ""));
}

std::string Settings::current_version() { return PALEVO_LAUNCHER_VERSION; }

std::expected<void, std::string> update(const Install& install, const palevo_launcher_core::release::Release& release,
                                        std::string_view repository, Os os, Arch arch, const paths::Paths& paths,
                                        const lib::http::SharedStop& cancel, const Progress& progress, const Wait& wait,
                                        const Settings& settings) {
  const lib::release::Release converted = to_update_release(release, repository);
  const lib::paths::Paths folders = library_paths(paths);
  lib::http::Options options = settings.http;
  if (options.user_agent.empty()) options.user_agent = USER_AGENT;
  const lib::http::Http http(std::move(options));
  auto scheduled = lib::self_update::prepare_update_with_options(
      product(), install, converted, library_os(os), library_arch(arch), http, folders, cancel,
      [&](const lib::protocol::JobPhase& phase) {
        if (progress) progress(job_phase(phase));
      },
      wait, settings.version);
  if (!scheduled) return std::unexpected(scheduled.error());
  return std::move(*scheduled).run();
}

}  // namespace palevo_launcher_native::self_update
