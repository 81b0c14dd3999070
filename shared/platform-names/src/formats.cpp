/*
 * Checks the table of package formats while compiling, then answers questions about nightly builds
 * and origins from it. The constexpr functions each test one rule of the table, and a row that
 * breaks a rule stops the build. The functions after them rely on the table alone and keep no
 * state.
 */
#include "tovrin_platform_names/formats.hpp"

#include <algorithm>

namespace tovrin_platform_names {

namespace {

// A kind's number is its row's index, so a new kind has to be inserted at the same place in both
// the enum and the table.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < KIND_COUNT; ++i)
    if (static_cast<std::size_t>(FORMATS[i].kind) != i) return false;
  return true;
}
static_assert(rows_in_kind_order(), "each row stands at its kind's place");

constexpr bool names_and_endings_apart() {
  for (const PackageFormat& a : FORMATS) {
    if (a.name.empty() || a.label.empty() || a.ending.empty()) return false;
    // Rows of the same kind are skipped so that a row isn't compared with itself. Labels are only
    // checked for being filled.
    for (const PackageFormat& b : FORMATS)
      if (a.kind != b.kind && (a.name == b.name || a.ending == b.ending)) return false;
  }
  return true;
}
static_assert(names_and_endings_apart(), "every kind has a name, a label and an ending of its own");

constexpr std::size_t rows_found_as(Origin origin) {
  std::size_t rows = 0;
  for (const PackageFormat& format : FORMATS) rows += format.origin == origin ? 1 : 0;
  return rows;
}

// The origins are numbered from the launcher's record on, without a gap; past the record, every origin
// is one format's.
constexpr bool every_origin_found_in_a_format() {
  std::uint8_t count = 0;
  while (is_origin(count)) ++count;
  // Looks for origins beyond the first gap: with 0, 1, 2 and 4 in use, count is 3 and the 4 fails
  // the check. The loop ends when the 8-bit number wraps from 255 to 0.
  for (std::uint8_t o = count; o != 0; ++o)
    if (is_origin(o)) return false;
  for (std::uint8_t o = static_cast<std::uint8_t>(Origin::AppBundle); o < count; ++o)
    if (rows_found_as(static_cast<Origin>(o)) != 1) return false;
  return rows_found_as(Origin::LauncherRecord) == 0;
}
static_assert(every_origin_found_in_a_format(), "the origins run without a gap, each past the record one format's");

// A format with nightly builds is in the preference once; one without is not.
constexpr bool every_nightly_format_preferred() {
  for (const PackageFormat& format : FORMATS)
    if (std::ranges::count(NIGHTLY_PREFERENCE, format.kind) != (format.nightly_formats.empty() ? 0 : 1)) return false;
  return true;
}
static_assert(every_nightly_format_preferred());

// A system's choices are numbered from 1 without a gap or a repeat.
constexpr bool choices_numbered() {
  for (const Os os : ALL_OSES) {
    std::size_t offered = 0;
    std::uint8_t highest = 0;
    for (const PackageFormat& format : FORMATS)
      if (const std::uint8_t choice = on_system(format, os).choice; choice != 0) {
        ++offered;
        highest = std::max(highest, choice);
      }
    // Choices 1 and 3 give two offered but a highest of 3, and 1, 2, 2 give three offered but a
    // highest of 2; both fail.
    if (choices_on(os).size != offered || highest != offered) return false;
  }
  return true;
}
static_assert(choices_numbered());

}  // namespace

// Null when the kind has no build for the system, which the callers below test before they read
// the entry.
const NightlyFormat* nightly_format(Os os, PackageKind kind) {
  const auto builds = format_of(kind).nightly_formats;
  const auto found = std::ranges::find(builds, os, &NightlyFormat::os);
  return found == builds.end() ? nullptr : &*found;
}

std::optional<PackageKind> nightly_kind(Os os, std::string_view format) {
  for (const PackageFormat& f : FORMATS)
    for (const NightlyFormat& build : f.nightly_formats)
      if (build.os == os && build.format == format) return f.kind;
  return std::nullopt;
}

std::optional<PackageKind> portable_nightly_kind(Os os) {
  // The first row in table order wins if several kinds have a portable build for the system.
  for (const PackageFormat& f : FORMATS)
    if (const NightlyFormat* build = nightly_format(os, f.kind); build && build->portable) return f.kind;
  return std::nullopt;
}

bool one_program_file(Os os, PackageKind kind) {
  const NightlyFormat* build = nightly_format(os, kind);
  return build != nullptr && !build->program.empty();
}

bool must_quit_first(Origin origin) {
  // The record is answered before the lookup because no row has it as its origin, as asserted
  // above. Any other origin without a format gives false.
  if (origin == Origin::LauncherRecord) return true;
  const PackageFormat* format = format_found_as(origin);
  return format != nullptr && format->quit_first;
}

}  // namespace tovrin_platform_names
