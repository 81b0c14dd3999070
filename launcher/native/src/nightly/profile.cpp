#include "palevo_launcher_native/nightly/nightly_profile.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_platform_names/formats.hpp>
#include <tovrin_update/http.hpp>

#include "nightly/unix.hpp"

namespace palevo_launcher_native::nightly_profile {

namespace fs = std::filesystem;
namespace core = palevo_launcher_core;

namespace {

bool supported(Os os, Arch arch) {
  return (os == Os::Windows && arch == Arch::X64) || (os == Os::MacOs && arch == Arch::Arm64) ||
         (os == Os::Linux && arch == Arch::X64);
}

bool nightly_first(const core::version::Version& version) {
  return !version.pre.empty() && version.pre.front() == "nightly";
}

// Absolute, no "." or ".." pieces.
bool plain_absolute(const fs::path& path) {
  const auto text = path.native();
  if (text.empty() || text.front() != '/') return false;
  for (const auto& part : path) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

}  // namespace

std::string_view os_text(Os os) {
  switch (os) {
    case Os::Windows: return "windows";
    case Os::MacOs: return "macos";
    case Os::Linux: return "linux";
    case Os::FreeBsd: return "freebsd";
  }
  return "";
}

std::string_view arch_text(Arch arch) {
  switch (arch) {
    case Arch::X64: return "x86_64";
    case Arch::X86: return "x86";
    case Arch::Arm64: return "aarch64";
    case Arch::Riscv64: return "riscv64";
  }
  return "";
}

std::optional<std::string_view> suffix(Os os, PackageKind kind) {
  const tovrin_platform_names::NightlyFormat* build = tovrin_platform_names::nightly_format(os, kind);
  if (build == nullptr || build->suffix.empty()) return std::nullopt;
  return build->suffix;
}

std::optional<PackageKind> linux_format_kind(std::string_view format) {
  return tovrin_platform_names::nightly_kind(Os::Linux, format);
}

std::string Adapter::compact_name() const {
  std::string out;
  for (char c : name) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string Adapter::executable() const {
  switch (os) {
    case Os::Windows: return id + ".exe";
    case Os::MacOs: return fmt::format("{0} Nightly.app/Contents/MacOS/{0}", compact_name());
    default: return id;
  }
}

std::string Adapter::record_executable(PackageKind kind) const {
  if (tovrin_platform_names::one_program_file(os, kind))
    return id + std::string(tovrin_platform_names::nightly_format(os, kind)->program);
  return executable();
}

std::optional<std::pair<std::string, std::string>> Adapter::bundle() const {
  if (os != Os::MacOs) return std::nullopt;
  return std::pair{compact_name() + " Nightly.app", fmt::format("ai.brevant.{}.nightly", id)};
}

std::optional<std::string> Adapter::badge() const {
  if (os == Os::MacOs) return fmt::format("{} Nightly.app/Contents/Resources/{}-nightly.icns", compact_name(), id);
  if (os == Os::Linux) return id + "-nightly.png";
  return std::nullopt;
}

std::string Adapter::diagnostic() const {
  std::string_view system = os == Os::Windows ? "Windows" : os == Os::MacOs ? "Mac" : os == Os::Linux ? "Linux" : "FreeBSD";
  return fmt::format("{}{}V1", compact_name(), system);
}

Result<fs::path> Adapter::profile_root(const fs::path& data) const {
  if (!plain_absolute(data)) return failed(ErrorKind::Unsafe, NOT_PRIVATE_DATA);
  return data / "profiles" / id;
}

Result<std::vector<std::string>> Adapter::launch_arguments(const fs::path& data,
                                                           const std::vector<std::string>& extra) const {
  auto root = profile_root(data);
  if (!root) return std::unexpected(root.error());
  if (!tovrin_i18n::utf8::valid(root->native())) return failed(ErrorKind::Unsafe, LOSSY_PROFILE);
  std::vector<std::string> out{"--launch-profile", "nightly-v1", "--profile-root", root->native(), "--"};
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

Result<void> Adapter::validate_profile(const paths::Paths& channel, const std::optional<fs::path>& home) const {
  if (auto ok = validate_paths(channel); !ok) return ok;
  if (auto ok = nightly_unix::validate_namespaces(*this, channel, home); !ok) return ok;
  auto root = profile_root(channel.data);
  if (!root) return std::unexpected(root.error());
  return validate_tree(channel.data, *root);
}

Result<void> Adapter::validate_record(const paths::Paths& channel, const manifest::Record& record,
                                      const std::optional<fs::path>& home) const {
  if (auto ok = validate_paths(channel); !ok) return ok;
  const bool kind_ok = tovrin_platform_names::nightly_format(os, record.kind) != nullptr;
  const auto version = core::version::parse(record.version);
  if (!kind_ok || !version || !nightly_first(*version)) return failed(ErrorKind::Mismatch, NOT_VALID_COPY);
  if (record.kind != tovrin_platform_names::portable_nightly_kind(os) || record.needs_root)
    return failed(ErrorKind::Unsafe, NOT_PORTABLE_COPY);
  if (auto ok = validate_tree(channel.data, channel.data / "apps" / id); !ok) return ok;
  return nightly_unix::validate_record(*this, channel, record, home);
}

Result<void> Adapter::bind_release_for_kind(PackageKind kind, const core::release::Release& release,
                                            const core::release::Asset& asset) const {
  if (!release.version) return failed(ErrorKind::Mismatch, NO_EXACT_VERSION);
  const auto tail = suffix(os, kind);
  if (!tail) return failed(ErrorKind::Unavailable, UNSUPPORTED_FORMAT);
  const auto& version = *release.version;
  const auto canonical = version.to_string();
  const auto tagged = core::version::parse(release.tag);
  const auto expected_url =
      fmt::format("{}{}/releases/download/{}/{}", core::release::CODE_HOST_WEB_ROOT, repository, release.tag, asset.name);
  if (!nightly_first(version) || asset.name != fmt::format("{}-{}-{}", id, canonical, *tail) || !tagged ||
      tagged->to_string() != canonical || asset.url != expected_url)
    return failed(ErrorKind::Mismatch, PAYLOAD_MISMATCH);
  return {};
}

std::optional<Adapter> for_app(const core::catalog::TovrinApp& app, Os os, Arch arch) {
  const auto* row = core::catalog::TovrinApp::by_id(app.id);
  if (!row || row->community || app.community || row->repo != app.repo) return std::nullopt;
  if (!supported(os, arch)) return std::nullopt;
  return Adapter{std::string(row->id), std::string(row->name), std::string(row->repo), os, arch};
}

Result<void> validate_file(const fs::path& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return os_failed(path, errno);
  }
  if (!S_ISREG(st.st_mode)) return failed(ErrorKind::Unsafe, FILE_ALIAS);
  if (st.st_nlink != 1) return failed(ErrorKind::Unsafe, FILE_SHARED);
  return {};
}

Result<void> validate_tree(const fs::path& root, const fs::path& path) {
  if (root.empty() || root.native().front() != '/') return failed(ErrorKind::Unsafe, OUTSIDE);
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing slash
    if (p == path.end() || *p != *r) return failed(ErrorKind::Unsafe, OUTSIDE);
  }
  for (const auto& part : path) {
    if (part == "." || part == "..") return failed(ErrorKind::Unsafe, OUTSIDE);
  }
  fs::path walked;
  for (const auto& part : path) {
    if (part.empty()) continue;
    walked /= part;
    struct stat st{};
    if (::lstat(walked.c_str(), &st) != 0) {
      if (errno == ENOENT) return {};
      return os_failed(walked, errno);
    }
    if (!S_ISDIR(st.st_mode)) return failed(ErrorKind::Unsafe, TREE_ALIAS);
  }
  return {};
}

Result<void> validate_paths(const paths::Paths& paths) {
  for (const auto* folder : {&paths.data, &paths.cache}) {
    const auto trimmed = folder->has_filename() ? *folder : folder->parent_path();
    if (!trimmed.has_relative_path() && trimmed.has_root_path()) return failed(ErrorKind::Unsafe, NO_PARENT);
    const auto versioned = trimmed.parent_path();
    if (versioned.empty() || versioned == trimmed) return failed(ErrorKind::Unsafe, NO_PARENT);
    if (trimmed.filename() != "v1" || versioned.filename() != "pre-release")
      return failed(ErrorKind::Unsafe, NOT_VERSIONED);
    const auto owner = versioned.parent_path();
    if (owner.empty() || owner == versioned) return failed(ErrorKind::Unsafe, NO_OWNER);
    if (auto ok = validate_tree(owner, trimmed); !ok) return ok;
  }
  for (const char* name : {"apps", "profiles"}) {
    if (auto ok = validate_tree(paths.data, paths.data / name); !ok) return ok;
  }
  for (const char* name : {"downloads", "staging", "screenshots"}) {
    if (auto ok = validate_tree(paths.cache, paths.cache / name); !ok) return ok;
  }
  for (const auto& file : {paths.data / "installed.json", paths.cache / "releases.json", paths.cache / "feed-throttle.json"}) {
    if (auto ok = validate_file(file); !ok) return ok;
  }
  return {};
}

Result<void> validate_download(const paths::Paths& paths, const core::release::Asset& asset) {
  if (auto ok = validate_paths(paths); !ok) return ok;
  if (!core::release::valid_file_name(asset.name)) return failed(ErrorKind::Unsafe, UNSAFE_DOWNLOAD);
  const auto target = paths.download(asset.name);
  if (auto ok = validate_file(target); !ok) return ok;
  // The HTTP client writes beside the target until the download is complete.
  return validate_file(tovrin_update::http::part_path(target, asset.size));
}

Result<Adapter> configured_for_new_install(Adapter adapter, std::string_view maker_team) {
  if (adapter.os != Os::MacOs) return adapter;
  const auto* row = core::catalog::TovrinApp::by_id(adapter.id);
  if (!row || !row->mac_team || maker_team.size() != 10 || *row->mac_team != maker_team)
    return failed(ErrorKind::Mismatch, TEAM_DIFFERS);
  return adapter;
}

bool new_installs_available(Os os, Arch arch, std::string_view maker_team) {
  if (os != Os::MacOs) return false;
  for (const auto& app : core::catalog::TovrinApp::all()) {
    if (app.community || app.id == "palevo-launcher") continue;
    auto adapter = for_app(app, os, arch);
    if (adapter && configured_for_new_install(*adapter, maker_team)) return true;
  }
  return false;
}

Result<std::pair<Adapter, PackageKind>> adapter_for_artifact(const core::catalog::TovrinApp& app, Os os, Arch arch,
                                                             const core::nightly::Artifact& artifact,
                                                             const core::version::Version& version,
                                                             std::string_view maker_team) {
  auto adapter = for_app(app, os, arch);
  if (!adapter) return failed(ErrorKind::Unavailable, NO_ADAPTER);
  if (artifact.target.os != os_text(os) || artifact.target.arch != arch_text(arch))
    return failed(ErrorKind::Unavailable, NO_ADAPTER);
  const auto& iso = artifact.isolation;
  if (iso.package_identity != fmt::format("ai.brevant.{}.nightly", adapter->id) || iso.profile_contract != "nightly" ||
      iso.profile_version != 1 || iso.associations != "none")
    return failed(ErrorKind::Unavailable, NO_ADAPTER);
  const std::optional<PackageKind> kind = tovrin_platform_names::nightly_kind(os, artifact.target.format);
  if (!kind) return failed(ErrorKind::Unavailable, NO_ADAPTER);
  const auto tail = suffix(os, *kind);
  if (!tail || artifact.asset.name != fmt::format("{}-{}-{}", adapter->id, version.to_string(), *tail))
    return failed(ErrorKind::Unavailable, NO_ADAPTER);
  auto configured = configured_for_new_install(std::move(*adapter), maker_team);
  if (!configured) return std::unexpected(configured.error());
  return std::pair{std::move(*configured), *kind};
}

}  // namespace palevo_launcher_native::nightly_profile
