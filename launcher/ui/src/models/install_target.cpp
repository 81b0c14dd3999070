/*
 * Answers which package kinds apply on a system and in what order, from tables worked out at
 * compile time from the shared list of package formats. The per-system lists are plain look-ups;
 * the questions about folders, settings pages and fresh installs are built on them, so a change to
 * the format table reaches them all. `offered` is the one test of the signing team, used for both
 * installed and fresh kinds.
 */
#include "models/install_target.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace palevo_launcher_ui::install_target {

namespace {

namespace formats = tovrin_platform_names;
using palevo_launcher_core::status::Origin;

// One list of kinds per system, indexed by the system.
using PerSystem = std::array<formats::KindList, std::size(formats::ALL_OSES)>;

// Each list is stored at its system's enum value, so the values in `ALL_OSES` must run below their
// count; one beyond it would stop the constants below from compiling.
constexpr PerSystem per_system(formats::KindList (*list)(Os, std::uint8_t), std::uint8_t uses) {
  PerSystem lists{};
  for (const Os os : formats::ALL_OSES) lists[static_cast<std::size_t>(os)] = list(os, uses);
  return lists;
}

// Takes an unused second argument just to fit the signature `per_system` expects, hence the 0
// passed for it.
constexpr formats::KindList choices(Os os, std::uint8_t) { return formats::choices_on(os); }

constexpr PerSystem ASSET_KINDS = per_system(formats::kinds_on, formats::use::ASSETS);
constexpr PerSystem LAUNCHER_KINDS = per_system(formats::kinds_on, formats::use::LAUNCHER);
constexpr PerSystem FACTS_KINDS = per_system(formats::kinds_on, formats::use::FACTS);
constexpr PerSystem FRESH_BASE_KINDS = per_system(formats::kinds_on, formats::use::FRESH);
constexpr PerSystem CHOICE_KINDS = per_system(choices, 0);

// A format counts only where the system also matches release assets against it; a folder-capable
// format of another system doesn't set the flag.
constexpr std::array<bool, std::size(formats::ALL_OSES)> CHOSEN_FOLDER = [] {
  std::array<bool, std::size(formats::ALL_OSES)> chosen{};
  for (const Os os : formats::ALL_OSES)
    for (const formats::PackageFormat& format : formats::FORMATS)
      if (format.chosen_folder && (formats::on_system(format, os).uses & formats::use::ASSETS) != 0)
        chosen[static_cast<std::size_t>(os)] = true;
  return chosen;
}();

// A value outside the known systems gives an empty list instead of reading past the table.
std::span<const PackageKind> on(const PerSystem& lists, Os os) {
  const auto at = static_cast<std::size_t>(os);
  return at < lists.size() ? lists[at].view() : std::span<const PackageKind>();
}

}  // namespace

std::span<const PackageKind> asset_kinds(Os os) { return on(ASSET_KINDS, os); }
std::span<const PackageKind> launcher_kinds(Os os) { return on(LAUNCHER_KINDS, os); }
std::span<const PackageKind> facts_kinds(Os os) { return on(FACTS_KINDS, os); }
std::span<const PackageKind> fresh_base_kinds(Os os) { return on(FRESH_BASE_KINDS, os); }
std::span<const PackageKind> choice_kinds(Os os) { return on(CHOICE_KINDS, os); }

bool chosen_folder(Os os) {
  const auto at = static_cast<std::size_t>(os);
  return at < CHOSEN_FOLDER.size() && CHOSEN_FOLDER[at];
}

// With kinds A and B where only A may go to a folder, the answer is A. If a second one may too, or
// if A is the only kind there is, nothing needs holding to and the answer is none.
std::optional<PackageKind> chosen_folder_kind(Os os) {
  std::optional<PackageKind> only;
  bool others = false;
  for (const PackageKind kind : asset_kinds(os)) {
    if (!formats::format_of(kind).chosen_folder) {
      others = true;
    } else if (only) {
      return std::nullopt;
    } else {
      only = kind;
    }
  }
  return others ? only : std::nullopt;
}

// The order matters: a system with no choices gets no page, even if it has fresh kinds.
KindsPage kinds_page(Os os) {
  if (choice_kinds(os).empty()) return KindsPage::None;
  return fresh_base_kinds(os).empty() ? KindsPage::SystemPick : KindsPage::OneKind;
}

bool launcher_kind_told(Os os) {
  return std::ranges::any_of(launcher_kinds(os),
                             [](PackageKind kind) { return formats::format_of(kind).system_package; });
}

// Only the presence of a team is tested, so an empty but present one counts as a team.
bool offered(PackageKind kind, std::optional<std::string_view> mac_team) {
  return mac_team || !formats::format_of(kind).signing_team;
}

// The first fitting format wins, so the order of the format table decides between several. A copy
// from the launcher's own record is matched by use alone; one found on the system must also have
// the format's origin.
std::optional<PackageKind> installed_kind(Origin origin, Os os, const TovrinApp& app) {
  const std::uint8_t copy = origin == Origin::LauncherRecord ? formats::use::RECORDED : formats::use::FOUND;
  for (const formats::PackageFormat& format : formats::FORMATS) {
    if (copy == formats::use::FOUND && format.origin != origin) continue;
    if ((formats::on_system(format, os).uses & copy) != 0 && offered(format.kind, app.mac_team)) return format.kind;
  }
  return std::nullopt;
}

// With base kinds A, B, C and preferences C, X, C, the result is C, C, A, B: X isn't in the base
// and drops out, and C isn't added a third time. An empty base gives an empty result whatever is
// preferred.
std::vector<PackageKind> fresh_kinds(std::optional<std::string_view> mac_team, Os os,
                                     std::span<const PackageKind> preferred) {
  const std::span<const PackageKind> base = fresh_base_kinds(os);
  const auto offered_here = [&](PackageKind kind) {
    return offered(kind, mac_team) && std::ranges::find(base, kind) != base.end();
  };
  std::vector<PackageKind> out;
  out.reserve(preferred.size() + base.size());
  for (const PackageKind kind : preferred) {
    if (offered_here(kind)) out.push_back(kind);
  }
  for (const PackageKind kind : base) {
    if (offered_here(kind) && std::ranges::find(out, kind) == out.end()) out.push_back(kind);
  }
  return out;
}

// Up to seven former ids fit beside the id in the eight slots; an eighth moves them all to the
// vector. `names_` points into this object's own storage, which is why it can't be copied. The
// names are views, so the text behind the app's ids must outlive this object.
AssetNames::AssetNames(const TovrinApp& app) {
  if (app.former_ids.size() < few_.size()) {
    few_[0] = app.id;
    std::ranges::copy(app.former_ids, few_.begin() + 1);
    names_ = std::span(few_.data(), 1 + app.former_ids.size());
  } else {
    many_.reserve(1 + app.former_ids.size());
    many_.push_back(app.id);
    many_.insert(many_.end(), app.former_ids.begin(), app.former_ids.end());
    names_ = many_;
  }
}

}  // namespace palevo_launcher_ui::install_target
