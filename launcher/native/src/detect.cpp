#include "palevo_launcher_native/detect.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_update/plist.hpp>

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
  if (record.kind == manifest::PackageKind::Dmg) {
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

std::optional<Installed> read_bundle(const TovrinApp& app, const fs::path& bundle) {
  std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;

  auto dict = tovrin_update::plist::read_dictionary(bytes);
  if (!dict) return std::nullopt;
  auto text = [&](const std::string& key) -> const std::string* {
    auto it = dict->find(key);
    return it != dict->end() && it->second ? &*it->second : nullptr;
  };

  const std::string* identifier = text("CFBundleIdentifier");
  if (identifier == nullptr) return std::nullopt;
  bool ours = *identifier == app.bundle_id();
  for (std::string_view former : app.former_bundles) ours = ours || *identifier == former;
  if (!ours) return std::nullopt;

  const std::string* version_text = nullptr;
  for (std::string_view name : name_list(app)) {
    version_text = text(fmt::format("{}Version", name));
    if (version_text != nullptr) break;
  }
  if (version_text == nullptr) version_text = text("CFBundleShortVersionString");
  if (version_text == nullptr) version_text = text("CFBundleVersion");

  Installed state;
  state.location = tovrin_i18n::utf8::lossy(bundle.native());
  if (version_text != nullptr) state.version = palevo_launcher_core::version::parse(*version_text);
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
