/*
 * Pairs the artifacts of a nightly descriptor with release assets, vets the launcher's own
 * recorded copy and picks the package kind to install. verified_descriptor parses the text against
 * the release and hands the artifacts to collect_artifacts, whose result it folds into one of
 * three answers: an error sentence, nothing offered, or the release with its payloads.
 * owned_installation and select_kind stand apart from that path and work on records and system
 * facts passed in. No state is kept between calls.
 */
#include "nightly/nightly.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include <tovrin_i18n/utf8.hpp>
#include <tovrin_platform_names/formats.hpp>

namespace palevo_launcher_native::nightly {

namespace core = palevo_launcher_core;

namespace {

bool has(const std::vector<PackageKind>& kinds, PackageKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The owned copy's package source, in the descriptor format vocabulary: a Linux package format
// other than the portable one.
std::optional<PackageKind> kind_of_source(std::string_view source) {
  const auto kind = tovrin_platform_names::nightly_kind(Os::Linux, source);
  if (!kind || tovrin_platform_names::nightly_format(Os::Linux, *kind)->portable) return std::nullopt;
  return kind;
}

}  // namespace

std::expected<std::optional<std::pair<Adapter, std::vector<VerifiedArtifact>>>, Error> collect_artifacts(
    const core::catalog::TovrinApp& app, const core::release::Release& release,
    const std::vector<core::nightly::Artifact>& artifacts, Os os, Arch arch, std::string_view maker_team) {
  using Out = std::optional<std::pair<Adapter, std::vector<VerifiedArtifact>>>;
  // An empty inner optional means nothing here fits the platform, which verified_descriptor
  // reports as NotOffered; the error branch is kept for a release that contradicts its descriptor.
  if (artifacts.empty() || !release.version) return Out{};
  std::optional<Adapter> adapter;
  std::vector<VerifiedArtifact> out;
  for (const auto& artifact : artifacts) {
    auto matched = nightly_profile::adapter_for_artifact(app, os, arch, artifact, *release.version, maker_team);
    if (!matched) continue;
    const auto asset = std::find_if(release.assets.begin(), release.assets.end(),
                                    [&](const auto& a) { return a.name == artifact.asset.name; });
    // One accepted artifact without an asset of the same name fails the whole call, even when
    // earlier artifacts were already paired.
    if (asset == release.assets.end())
      return std::unexpected(Error(ErrorKind::PayloadMissing, std::string(PAYLOAD_MISSING)));
    out.push_back(VerifiedArtifact{*asset, artifact.asset, matched->second});
    adapter = std::move(matched->first);
  }
  if (out.empty()) return Out{};
  return Out{std::pair{std::move(*adapter), std::move(out)}};
}

Verification verified_descriptor(const core::catalog::TovrinApp& app, core::release::Release release,
                                 std::string_view descriptor, Os os, Arch arch, std::string_view maker_team) {
  auto parsed = core::nightly::parse(descriptor, app, release);
  if (!parsed) return std::move(parsed.error().text);
  auto collected = collect_artifacts(app, release, parsed->artifacts, os, arch, maker_team);
  if (!collected) return collected.error().text;
  if (!*collected) return NotOffered{};
  // The release is moved only now, because collect_artifacts had to read its assets and version
  // first.
  return VerifiedRelease{std::move(release), std::move((*collected)->second), std::move((*collected)->first)};
}

std::expected<core::status::Installed, Error> owned_installation(const core::catalog::TovrinApp& app,
                                                                 const manifest::Record& record,
                                                                 const paths::Paths& channel, Os os, Arch arch,
                                                                 const std::optional<std::filesystem::path>& home) {
  const auto adapter = nightly_profile::for_app(app, os, arch);
  if (!adapter) return std::unexpected(Error(ErrorKind::NoProfile, std::string(nightly_profile::NO_PROFILE)));
  if (auto ok = adapter->validate_record(channel, record, home); !ok)
    return std::unexpected(Error(ErrorKind::Unrecorded, std::move(ok.error().text)));
  struct stat st{};
  // stat follows symbolic links, so a link that leads to a regular file passes, while a folder or
  // a dangling link does not.
  if (::stat(record.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected(Error(ErrorKind::ExecutableMissing, std::string(EXECUTABLE_MISSING)));
  if (!tovrin_i18n::utf8::valid(record.path.native()))
    return std::unexpected(Error(ErrorKind::UnusualPath, std::string(LOSSY_PROGRAM)));
  core::status::Installed installed;
  installed.location = record.path.native();
  installed.version = core::version::parse(record.version);
  return installed;
}

std::optional<PackageKind> select_kind(const std::vector<PackageKind>& listed, Os os,
                                       const std::vector<PackageKind>& preferred,
                                       const std::optional<core::status::Installed>& owned,
                                       const std::optional<manifest::Record>& channel_record, const SystemKinds& system) {
  if (os != Os::Linux) {
    if (listed.empty()) return std::nullopt;
    return listed.front();
  }
  // An existing copy fixes the kind: the answer is that kind or nothing, and the preferences below
  // are never consulted. If the record names one kind and only another is listed, the result is
  // nullopt.
  if (channel_record || owned) {
    std::optional<PackageKind> candidate;
    // The channel's own record outranks the package source of the owned copy, which is read only
    // when there is no record.
    if (channel_record) {
      candidate = channel_record->kind;
    } else if (owned->package_source) {
      candidate = kind_of_source(*owned->package_source);
    }
    if (candidate && tovrin_platform_names::format_of(*candidate).arch_package && !system.arch_packages) return std::nullopt;
    if (candidate && has(listed, *candidate)) return candidate;
    return std::nullopt;
  }
  // The order of tests matters: a kind must be listed first, then the portable form passes
  // outright, and an Arch package depends on arch_packages alone, not on system.kinds.
  auto qualifies = [&](PackageKind kind) {
    if (!has(listed, kind)) return false;
    // The portable form needs nothing of the system.
    if (const tovrin_platform_names::NightlyFormat* build = tovrin_platform_names::nightly_format(Os::Linux, kind);
        build && build->portable)
      return true;
    if (tovrin_platform_names::format_of(kind).arch_package) return system.arch_packages;
    return has(system.kinds, kind);
  };
  for (const auto kind : preferred) {
    if (qualifies(kind)) return kind;
  }
  // Reached only when no preferred kind qualifies; the fixed preference order then decides,
  // skipping kinds that are no Linux nightly format.
  for (const auto kind : tovrin_platform_names::NIGHTLY_PREFERENCE) {
    if (tovrin_platform_names::nightly_format(Os::Linux, kind) && qualifies(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace palevo_launcher_native::nightly
