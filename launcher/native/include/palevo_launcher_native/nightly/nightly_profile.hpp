/*
 * Models an app's nightly build as a plain value, the `Adapter`, and checks folders, records and
 * releases against it. An `Adapter` comes from `for_app`, or from `adapter_for_artifact`, which
 * also returns the package kind that the kind-dependent methods take. It stores no paths: the data
 * folder, channel paths and home folder are passed to the calls that need them. Checks report
 * failure through `Result`, with a sentence for the user, while plain lookups give an empty
 * optional and leave the reason to the caller.
 */
#pragma once
// The fixed shape of one app's nightly build on one platform, and the guards that keep the
// nightly channel's folders and state files private.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/nightly.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"
#include "palevo_launcher_native/nightly/nightly_error.hpp"

namespace palevo_launcher_native::nightly_profile {

using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;

#ifndef PALEVO_MAC_TEAM_ID
// Used only when the build defines no team itself. A replacement must be a quoted string literal,
// since it initialises a `string_view`, and must be the same in every translation unit, because
// `MAKER_TEAM` is an inline constant and a default argument below.
#define PALEVO_MAC_TEAM_ID "W7DM2PLV4K"
#endif
// The maker's code-signing team, which signs every nightly build for macOS.
inline constexpr std::string_view MAKER_TEAM = PALEVO_MAC_TEAM_ID;

// These are bare sentences, not `Refusal` values, so each call to `failed` has to choose the
// `ErrorKind` itself.
inline constexpr std::string_view NO_PROFILE = "No separate nightly profile is known for this app and platform.";
inline constexpr std::string_view NOT_PRIVATE_DATA = "The nightly profile needs an absolute private data folder.";
inline constexpr std::string_view LOSSY_PROFILE = "The nightly profile path cannot be passed losslessly to the app.";
inline constexpr std::string_view FILE_ALIAS = "The nightly file is an alias or not a regular file.";
// A hardlink is a regular file, so a test for aliases alone lets it pass; yet a write through its
// other name, perhaps in another folder, changes this file too.
inline constexpr std::string_view FILE_SHARED = "The nightly file has a shared hardlink identity.";
inline constexpr std::string_view OUTSIDE = "The nightly folder is outside its private namespace.";
// Distinct from `OUTSIDE`: a path can begin with the right folder as text and still lead elsewhere
// through a linked component.
inline constexpr std::string_view TREE_ALIAS = "The nightly folder contains an alias or a non-directory component.";
inline constexpr std::string_view NO_PARENT = "The nightly folder has no private parent.";
inline constexpr std::string_view NOT_VERSIONED = "The nightly folder has no versioned private namespace.";
inline constexpr std::string_view NO_OWNER = "The nightly namespace has no owner.";
inline constexpr std::string_view NO_EXACT_VERSION = "The nightly has no exact version.";
inline constexpr std::string_view UNSUPPORTED_FORMAT = "The nightly package format is unsupported on this platform.";
inline constexpr std::string_view PAYLOAD_MISMATCH =
    "The nightly payload does not match its source-owned target and exact release.";
// Promises that nothing was changed, so it is true only if returned before any copy or data is
// touched.
inline constexpr std::string_view TEAM_DIFFERS =
    "The macOS Nightly signing team differs from the stable app's; existing copies and data were left unchanged.";
inline constexpr std::string_view NOT_VALID_COPY = "The saved copy is not a valid nightly installation.";
inline constexpr std::string_view NOT_PORTABLE_COPY = "The saved copy is not a private nightly portable installation.";
inline constexpr std::string_view UNSAFE_DOWNLOAD = "The nightly download has an unsafe filename.";
inline constexpr std::string_view NO_ADAPTER = "This app, target or profile has no separate nightly adapter.";

std::string_view os_text(Os os);
std::string_view arch_text(Arch arch);
std::optional<std::string_view> suffix(Os os, PackageKind kind);
std::optional<PackageKind> linux_format_kind(std::string_view format);

// A default-made value already names macOS on Arm64 but has empty texts, so its platform alone
// doesn't show that it was filled in. Equality compares all five fields: the same app for another
// architecture is a different adapter.
struct Adapter {
  std::string id;
  std::string name;
  std::string repository;
  Os os = Os::MacOs;
  Arch arch = Arch::Arm64;

  bool operator==(const Adapter&) const = default;

  std::string compact_name() const;
  std::string executable() const;
  std::string record_executable(PackageKind kind) const;
  std::optional<std::pair<std::string, std::string>> bundle() const;
  std::optional<std::string> badge() const;
  std::string diagnostic() const;

  Result<std::filesystem::path> profile_root(const std::filesystem::path& data) const;
  Result<std::vector<std::string>> launch_arguments(const std::filesystem::path& data,
                                                    const std::vector<std::string>& extra) const;
  // `home` is the user's home folder, none when unknown; the checks of the stable app's
  // namespaces need it.
  Result<void> validate_profile(const paths::Paths& channel, const std::optional<std::filesystem::path>& home) const;
  Result<void> validate_record(const paths::Paths& channel, const manifest::Record& record,
                               const std::optional<std::filesystem::path>& home) const;
  // Binds by checking only: the adapter, release and asset are all const, and success carries no
  // value.
  Result<void> bind_release_for_kind(PackageKind kind, const palevo_launcher_core::release::Release& release,
                                     const palevo_launcher_core::release::Asset& asset) const;
};

// The app's profile for the platform, found through the active app table.
std::optional<Adapter> for_app(const palevo_launcher_core::catalog::TovrinApp& app, Os os, Arch arch);

Result<void> validate_file(const std::filesystem::path& path);
// Both parameters have the same type, so swapped arguments still compile; the enclosing folder
// goes first.
Result<void> validate_tree(const std::filesystem::path& root, const std::filesystem::path& path);
Result<void> validate_paths(const paths::Paths& paths);
// The channel guard, a safe asset file name, and both the download and its partial file.
Result<void> validate_download(const paths::Paths& paths, const palevo_launcher_core::release::Asset& asset);

// `maker_team` is the build's code-signing team setting.
Result<Adapter> configured_for_new_install(Adapter adapter, std::string_view maker_team = MAKER_TEAM);
// Takes no app, so the answer holds for the platform and team as a whole, and a false one carries
// no reason.
bool new_installs_available(Os os, Arch arch, std::string_view maker_team = MAKER_TEAM);

Result<std::pair<Adapter, PackageKind>> adapter_for_artifact(const palevo_launcher_core::catalog::TovrinApp& app, Os os,
                                                             Arch arch,
                                                             const palevo_launcher_core::nightly::Artifact& artifact,
                                                             const palevo_launcher_core::version::Version& version,
                                                             std::string_view maker_team = MAKER_TEAM);

}  // namespace palevo_launcher_native::nightly_profile
