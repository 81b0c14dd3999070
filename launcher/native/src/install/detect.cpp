#include "palevo_launcher_native/install/detect.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_platform_names/formats.hpp>
#include <tovrin_update/install/dmg.hpp>

namespace fs = std::filesystem;

namespace palevo_launcher_native::detect {

namespace version = palevo_launcher_core::version;

Roots Roots::current() {
  Roots roots;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    roots.home = fs::path(home);
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    roots.home = fs::path(pw->pw_dir);
  }
  return roots;
}

std::vector<std::string_view> name_list(const TovrinApp& app) {
  std::vector<std::string_view> names;
  std::string_view first = app.mac_bundle_name.value_or(app.name);
  names.push_back(first);
  if (app.name != first) names.push_back(app.name);
  for (std::string_view former : app.former_names) {
    if (former != first && former != app.name) names.push_back(former);
  }
  return names;
}

std::optional<Installed> detect(const TovrinApp& app, const manifest::Manifest& manifest) {
  return detect(app, manifest, Roots::current());
}

std::optional<Installed> detect(const TovrinApp& app, const manifest::Manifest& manifest, const Roots& roots) {
  auto found = manifest.apps.find(std::string(app.id));
  if (found == manifest.apps.end()) return macos::detect(app, roots);
  const manifest::Record& record = found->second;
  std::error_code ec;
  if (!fs::exists(fs::status(record.path, ec))) return macos::detect(app, roots);
  // A recorded bundle is read from the bundle itself.
  if (tovrin_platform_names::format_of(record.kind).origin == palevo_launcher_core::status::Origin::AppBundle) {
    if (auto state = macos::read_bundle(app, record.path)) return state;
    return macos::detect(app, roots);
  }
  Installed state;
  state.location = tovrin_i18n::utf8::lossy(record.path.native());
  state.version = version::parse(record.version);
  state.origin = palevo_launcher_core::status::Origin::LauncherRecord;
  return state;
}

}  // namespace palevo_launcher_native::detect

namespace palevo_launcher_native::detect::macos {

std::vector<fs::path> candidates(const TovrinApp& app) { return candidates(app, Roots::current()); }

std::vector<fs::path> candidates(const TovrinApp& app, const Roots& roots) {
  std::vector<fs::path> out;
  for (std::string_view name : name_list(app)) {
    std::string file = fmt::format("{}.app", name);
    out.push_back(roots.system_applications / file);
    if (roots.home) out.push_back(*roots.home / "Applications" / file);
  }
  return out;
}

tovrin_update::install::macos::Bundle bundle_of(const TovrinApp& app) {
  tovrin_update::install::macos::Bundle bundle{.id = std::string(app.id), .names = {}, .identifiers = {app.bundle_id()}};
  for (std::string_view name : name_list(app)) bundle.names.emplace_back(name);
  for (std::string_view former : app.former_bundles) bundle.identifiers.emplace_back(former);
  return bundle;
}

std::optional<Installed> read_bundle(const TovrinApp& app, const fs::path& bundle) {
  const auto facts = tovrin_update::install::macos::read_bundle(bundle_of(app), bundle);
  if (!facts) return std::nullopt;
  Installed state;
  state.location = tovrin_i18n::utf8::lossy(bundle.native());
  if (facts->version) state.version = palevo_launcher_core::version::parse(*facts->version);
  state.origin = palevo_launcher_core::status::Origin::AppBundle;
  return state;
}

std::optional<Installed> detect(const TovrinApp& app) { return detect(app, Roots::current()); }

std::optional<Installed> detect(const TovrinApp& app, const Roots& roots) {
  for (const fs::path& candidate : candidates(app, roots)) {
    if (auto state = read_bundle(app, candidate)) return state;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_native::detect::macos
