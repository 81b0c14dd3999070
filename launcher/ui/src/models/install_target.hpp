#pragma once
// Which package kinds each system's rules look at and whether its fresh installs may go to a chosen
// folder, the kind an installed copy came from, and the kinds a fresh install of an app would take,
// in order: all read from the one table of package formats (tovrin_platform_names/formats.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/status.hpp>

namespace palevo_launcher_ui::install_target {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;

// The kinds a release's assets are matched against: downloads, sizes and the version picker.
std::span<const PackageKind> asset_kinds(Os os);
// The kinds the launcher itself ships as.
std::span<const PackageKind> launcher_kinds(Os os);
// The kinds the release facts name under "Download".
std::span<const PackageKind> facts_kinds(Os os);
// What a fresh install may take before preferences; none on Linux.
std::span<const PackageKind> fresh_base_kinds(Os os);
// What "Install new apps as" offers.
std::span<const PackageKind> choice_kinds(Os os);
// Whether a fresh install there may go to a folder the user chose, as a format of the system's own
// may: the window then asks for the folder, and the settings offer a default one.
bool chosen_folder(Os os);
// The one kind a fresh install to a chosen folder is held to there, when the system's other formats
// can't go to one; none where every format that may goes.
std::optional<PackageKind> chosen_folder_kind(Os os);

// Which "Install new apps as" page the settings show: none where nothing is offered, one kind
// always where fresh installs take a kind of their own, or the system's own pick by default.
enum class KindsPage : std::uint8_t { None, OneKind, SystemPick };
KindsPage kinds_page(Os os);

// Whether the launcher's own copy there may be a system package, so that only the kind its back
// end names tells which release file is its own.
bool launcher_kind_told(Os os);

// Whether an app is offered in that kind at all: a disk image only with a signing team, since
// without one it couldn't pass the signature check.
bool offered(PackageKind kind, std::optional<std::string_view> mac_team);

// The package an installed copy came from, by its origin; none when the origin doesn't say (the
// caller then takes the fresh kinds).
std::optional<PackageKind> installed_kind(palevo_launcher_core::status::Origin origin, Os os, const TovrinApp& app);

// The preferred kinds the system offers, in preference order (repeats kept), then the rest of its
// base kinds; a disk image only for an app with a signing team.
std::vector<PackageKind> fresh_kinds(std::optional<std::string_view> mac_team, Os os,
                                     std::span<const PackageKind> preferred);

// An app's id followed by its former ids: the names its assets may be published under. Kept on
// the stack for the usual few.
class AssetNames {
 public:
  explicit AssetNames(const TovrinApp& app);
  AssetNames(const AssetNames&) = delete;
  AssetNames& operator=(const AssetNames&) = delete;
  std::span<const std::string_view> names() const { return names_; }

 private:
  std::array<std::string_view, 8> few_{};
  std::vector<std::string_view> many_;
  std::span<const std::string_view> names_;
};

}  // namespace palevo_launcher_ui::install_target
