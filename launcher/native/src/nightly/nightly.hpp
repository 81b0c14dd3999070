#pragma once
// Which published payloads of a nightly build fit this app and platform, which kind to install,
// and the nightly copy the launcher owns.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/nightly.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::nightly {

using nightly_profile::Adapter;
using nightly_profile::Arch;
using nightly_profile::Os;
using nightly_profile::PackageKind;

inline constexpr std::string_view PAYLOAD_MISSING = "The verified nightly payload is missing from the selected release.";
inline constexpr std::string_view EXECUTABLE_MISSING = "The recorded nightly executable is missing.";
inline constexpr std::string_view LOSSY_PROGRAM = "The nightly program path cannot be represented without loss.";

struct VerifiedArtifact {
  palevo_launcher_core::release::Asset asset;
  std::optional<palevo_launcher_core::nightly::Download> download;
  PackageKind kind = PackageKind::PortableZip;

  bool operator==(const VerifiedArtifact&) const = default;
  VerifiedArtifact clone() const { return *this; }
};

struct VerifiedRelease {
  palevo_launcher_core::release::Release release;
  std::vector<VerifiedArtifact> artifacts;
  Adapter adapter;
};

struct NotOffered {};

using Verification = std::variant<std::string, NotOffered, VerifiedRelease>;

Verification verified_descriptor(const palevo_launcher_core::catalog::TovrinApp& app,
                                 palevo_launcher_core::release::Release release, std::string_view descriptor, Os os,
                                 Arch arch, std::string_view maker_team = nightly_profile::MAKER_TEAM);

enum class ErrorKind {
  PayloadMissing,     // a matching artifact's file is not among the release's assets
  NoProfile,          // no separate nightly profile is known for the app and platform
  Unrecorded,         // the record does not describe a copy inside the channel's own folders
  ExecutableMissing,  // the recorded program is gone
  UnusualPath,        // the recorded program's path is not UTF-8
};
using Error = tovrin_error::Error<ErrorKind>;

[[nodiscard]] std::expected<std::optional<std::pair<Adapter, std::vector<VerifiedArtifact>>>, Error> collect_artifacts(
    const palevo_launcher_core::catalog::TovrinApp& app, const palevo_launcher_core::release::Release& release,
    const std::vector<palevo_launcher_core::nightly::Artifact>& artifacts, Os os, Arch arch,
    std::string_view maker_team = nightly_profile::MAKER_TEAM);

// The nightly copy this launcher installed, as the channel's manifest records it.
[[nodiscard]] std::expected<palevo_launcher_core::status::Installed, Error> owned_installation(
    const palevo_launcher_core::catalog::TovrinApp& app, const manifest::Record& record, const paths::Paths& channel,
    Os os, Arch arch, const std::optional<std::filesystem::path>& home);

struct SystemKinds {
  std::vector<PackageKind> kinds;
  bool arch_packages = false;
};

std::optional<PackageKind> select_kind(const std::vector<PackageKind>& listed, Os os,
                                       const std::vector<PackageKind>& preferred,
                                       const std::optional<palevo_launcher_core::status::Installed>& owned,
                                       const std::optional<manifest::Record>& channel_record, const SystemKinds& system);

}  // namespace palevo_launcher_native::nightly
