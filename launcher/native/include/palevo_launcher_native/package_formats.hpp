#pragma once
// The package formats, in one list that the install and the developer-build roads both read: which
// detected copies are in each format, whether a chosen install folder suits it, which developer
// builds are published in it, and the format's own steps (internal/format_code.hpp).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/status.hpp"

namespace palevo_launcher_native::package_formats {

using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::status::Origin;

// One system's developer builds in a format.
struct DeveloperBuild {
  Os os;
  // The build descriptor's name for the format: "deb", "portable_zip".
  std::string_view format;
  // What follows "{id}-{version}-" in the build's file name; empty when no build of this system is
  // taken in the format, though it is the system's own.
  std::string_view suffix;
  // The form a developer build of this system is kept in once installed.
  bool portable = false;
  // What the installed build's program is named after the app id; empty: the profile's own
  // executable.
  std::string_view program = {};
};

struct FormatCode;

struct PackageFormat {
  PackageKind kind;
  // How a copy in this format is found on the system when the launcher has no record of it.
  std::optional<Origin> origin;
  // How a refused removal names that copy's installer: "Debian package"; empty when the launcher
  // removes such copies itself or names no installer.
  std::string_view origin_label;
  // A fresh install may go to a folder the user chose.
  bool chosen_folder = false;
  // A running copy must quit before it is replaced or removed.
  bool quit_first = false;
  // A recorded copy with no copy found is updated in the format, in its default place.
  bool kept_by_record = false;
  // Installable wherever the system's Arch package tools are found, whatever kinds it lists.
  bool arch_package = false;
  std::span<const DeveloperBuild> developer_builds;
  // A developer build in it is unpacked into the channel's own program folder.
  bool program_folder = false;
  // The format's own steps; none: every step takes its default.
  const FormatCode* code = nullptr;
};

// Every format, one for each package kind.
std::span<const PackageFormat> all();
const PackageFormat& of(PackageKind kind);
// The format a copy of that origin is in; none for the launcher's own record, whose entry names it.
const PackageFormat* of_origin(Origin origin);

// The system's developer builds in that kind, or none when its developer builds never come in it.
const DeveloperBuild* developer_build(Os os, PackageKind kind);
// The kind a developer build descriptor of that system names by its format text.
std::optional<PackageKind> developer_kind(Os os, std::string_view format);
// The kind an installed developer build of that system is kept in.
std::optional<PackageKind> portable_developer_kind(Os os);
// The kinds developer builds come in, the most wanted first.
std::span<const PackageKind> developer_preference();
// An installed developer build of that system and kind is its one program file.
bool one_program_file(Os os, PackageKind kind);

// The kinds whose formats have an installer here, in the list's order.
std::vector<PackageKind> installable_kinds();

// A running copy of that origin must quit before it is replaced or removed.
bool must_quit_first(Origin origin);

}  // namespace palevo_launcher_native::package_formats
