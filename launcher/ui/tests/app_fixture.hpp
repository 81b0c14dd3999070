#pragma once
// App entries of the built-in catalog with releases read from the code host's release schema.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <github_fixture.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/release.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/model.hpp>

namespace app_fixture {

namespace core = palevo_launcher_core;
using core::platform::Arch;
using core::platform::Os;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::model::LatestRelease;

struct Machine {
  std::optional<Os> os;
  std::optional<Arch> arch;
};
inline constexpr Machine MAC{Os::MacOs, Arch::Arm64};
inline constexpr Machine WINDOWS{Os::Windows, Arch::X64};
inline constexpr Machine LINUX{Os::Linux, Arch::X64};
inline constexpr Machine FREEBSD{Os::FreeBsd, Arch::X64};

inline std::shared_ptr<const core::catalog::TovrinApp> app(std::string_view id) {
  return std::make_shared<const core::catalog::TovrinApp>(*core::catalog::builtin_app(id));
}

// A release of the app's repository as the code host lists it, with assets of these names.
inline core::release::Release release(const core::catalog::TovrinApp& app, const std::string& tag,
                                      const std::vector<std::string>& assets,
                                      const std::string& published = "2025-03-01T10:12:00Z") {
  const std::string repo(app.repo);
  auto value = core::fixtures::github_release(repo, tag);
  if (published.empty()) {
    value.erase("published_at");
  } else {
    value["published_at"] = published;
  }
  // Each with its published digest, as the code host lists them: the window offers only what it
  // can check.
  const std::string digest = "sha256:" + std::string(64, 'a');
  for (const std::string& name : assets)
    value["assets"].push_back(core::fixtures::github_asset(repo, tag, name, 52'428'800, digest));
  return *core::release::release_from_value(value, repo);
}

inline LatestRelease found(core::release::Release r) { return {LatestRelease::Found{std::move(r)}}; }

inline core::status::Installed installed(std::optional<std::string> version) {
  core::status::Installed copy;
  copy.location = "/Applications/App.app";
  if (version) copy.version = core::version::parse(*version);
  return copy;
}

// An entry the back end has reported on.
inline AppEntry entry(std::string_view id) {
  AppEntry e(app(id));
  e.detected = true;
  return e;
}

}  // namespace app_fixture
