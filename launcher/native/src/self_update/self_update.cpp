#include "palevo_launcher_native/self_update/self_update.hpp"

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

}  // namespace

lib::app::App product() {
  return lib::app::App{.id = std::string(PRODUCT_ID),
                       .name = "Palevo Launcher",
                       .repo = "wendmoor/tovrin-launcher",
                       .former_ids = {},
                       .bundle_identifier = std::nullopt};
}

lib::paths::Paths library_paths(const paths::Paths& paths) { return {paths.data, paths.cache}; }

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
  out.version = release.version;
  out.assets.reserve(release.assets.size());
  for (const auto& asset : release.assets)
    out.assets.push_back({.name = asset.name, .url = asset.url, .sha256 = asset.sha256, .size = asset.size});
  return out;
}

bool installs_from(const Install& install, const palevo_launcher_core::release::Release& release, Os os, Arch arch) {
  const std::string_view ids[] = {PRODUCT_ID};
  const lib::platform::PackageKind kinds[] = {package_kind(install)};
  return palevo_launcher_core::platform::pick_asset(release, ids, os, arch, kinds).has_value();
}

bool just_updated_to(const paths::Paths& paths, const palevo_launcher_core::release::Release& release) {
  return lib::self_update::detect::just_updated_to(library_paths(paths), to_update_release(release, ""));
}

std::string Settings::current_version() { return PALEVO_LAUNCHER_VERSION; }

std::expected<void, Error> update(const Install& install, const palevo_launcher_core::release::Release& release,
                                  std::string_view repository, Os os, Arch arch, const paths::Paths& paths,
                                  const std::shared_ptr<lib::http::Stop>& cancel, const Progress& progress, const Wait& wait,
                                  const Settings& settings) {
  const lib::release::Release converted = to_update_release(release, repository);
  const lib::paths::Paths folders = library_paths(paths);
  lib::http::Options options = settings.http;
  if (options.user_agent.empty()) options.user_agent = USER_AGENT;
  const lib::http::Http http(std::move(options));
  auto scheduled = lib::self_update::prepare_update_with_options(
      product(), install, converted, os, arch, http, folders, cancel,
      [&](const lib::protocol::JobPhase& phase) {
        if (progress) progress(job_phase(phase));
      },
      wait, settings.version, settings.tools);
  if (!scheduled) return std::unexpected(Error(ErrorKind::Prepare, std::move(scheduled.error().text)));
  if (auto replaced = std::move(*scheduled).run(); !replaced)
    return std::unexpected(Error(ErrorKind::Replace, std::move(replaced.error().text)));
  return {};
}

}  // namespace palevo_launcher_native::self_update
