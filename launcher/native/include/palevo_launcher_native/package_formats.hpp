#pragma once
// The package formats as the back end reads them: each format's facts, from the one table of
// tovrin_platform_names that the window reads too, and the kinds whose own steps
// (internal/format_code.hpp) have an installer here.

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
using tovrin_platform_names::DeveloperBuild;
using tovrin_platform_names::PackageFormat;

using tovrin_platform_names::developer_build;
using tovrin_platform_names::developer_kind;
using tovrin_platform_names::must_quit_first;
using tovrin_platform_names::one_program_file;
using tovrin_platform_names::portable_developer_kind;

// Every format, one for each package kind.
constexpr std::span<const PackageFormat> all() { return tovrin_platform_names::FORMATS; }
constexpr const PackageFormat& of(PackageKind kind) { return tovrin_platform_names::format_of(kind); }
// The format a copy of that origin is in; none for the launcher's own record, whose entry names it.
constexpr const PackageFormat* of_origin(Origin origin) { return tovrin_platform_names::format_found_as(origin); }
// The kinds developer builds come in, the most wanted first.
constexpr std::span<const PackageKind> developer_preference() { return tovrin_platform_names::DEVELOPER_PREFERENCE; }

// The kinds whose formats have an installer here, in the list's order.
std::vector<PackageKind> installable_kinds();

}  // namespace palevo_launcher_native::package_formats
