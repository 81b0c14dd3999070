#pragma once
// The settings record's fields, each named once: its stored name, its member, how its value is
// stored, and the options of the main back end and of the developer one it is sent as. Writing the
// stored text, reading it and both back ends' options all walk this table, so a field is stored,
// read and sent by the same entry.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include <palevo_launcher_core/protocol.hpp>
#include <tovrin_platform_names/formats.hpp>

#include "palevo_launcher_ui/settings_record.hpp"

namespace palevo_launcher_ui::settings::fields {

using palevo_launcher_core::protocol::BackendOptions;

// How a value is stored.
struct Boolean {};
struct Text {};
// Stable, Nightly or Pinned("…").
struct Track {};
// A whole number from 0 to T's largest.
template <class T>
struct Unsigned {};
// A whole number of 64 bits.
struct Signed {};
// The value's name from `names`, by its place; `older` is an earlier name still read as `older_value`.
template <class E, std::size_t N>
struct Variant {
  std::array<const char*, N> names;
  std::string_view older{};
  E older_value{};
};
// None or Some(…).
template <class C>
struct Optional {
  C inner;
};
// […]: a set is written in its order and read without its repeats.
template <class C>
struct List {
  C item;
};
// {"key":…}: a repeated key keeps the value given last.
template <class C>
struct Map {
  C value;
};
// (name:…,…), optionally under the type's name; a field it doesn't know is skipped.
template <class R, class Fields>
struct Record {
  using Value = R;
  std::string_view type;
  Fields fields;
};

template <class S, class T, class C>
struct Field {
  std::string_view name;
  T S::*member;
  C codec;
  // The main back end's option this field is sent as; none for a setting the back end doesn't read.
  T BackendOptions::*option = nullptr;
  // The developer back end's option it is sent as, only while `nightly_when` holds where there is
  // one; none for a setting that back end doesn't read.
  T BackendOptions::*nightly_option = nullptr;
  bool (*nightly_when)(const S&) = nullptr;
  // A stored record without the field predates it: the field reads as empty (none for an optional)
  // rather than as the record's default.
  bool empty_when_absent = false;

  constexpr Field sent_as(T BackendOptions::*to) const {
    Field out = *this;
    out.option = to;
    return out;
  }
  constexpr Field sent_to_nightly_as(T BackendOptions::*to, bool (*when)(const S&) = nullptr) const {
    Field out = *this;
    out.nightly_option = to;
    out.nightly_when = when;
    return out;
  }
  constexpr Field older_records_lack_it() const {
    Field out = *this;
    out.empty_when_absent = true;
    return out;
  }
};

template <class S, class T, class C>
constexpr Field<S, T, C> field(std::string_view name, T S::*member, C codec) {
  return {name, member, codec};
}

template <class R, class... Fs>
constexpr Record<R, std::tuple<Fs...>> record(std::string_view type, Fs... fields) {
  return {type, std::tuple<Fs...>{fields...}};
}

template <class E, std::size_t N>
constexpr Variant<E, N> variant(const char* const (&names)[N], std::string_view older = {}, E older_value = {}) {
  Variant<E, N> out{{}, older, older_value};
  for (std::size_t i = 0; i < N; ++i) out.names[i] = names[i];
  return out;
}

// Calls `f` with each field of the record, in the record's order.
template <class R, class Fields, class F>
constexpr void each(const Record<R, Fields>& record, F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, record.fields);
}

// Each kind's stored name, at its kind's place.
inline constexpr std::array<const char*, tovrin_platform_names::KIND_COUNT> KIND_NAMES = [] {
  std::array<const char*, tovrin_platform_names::KIND_COUNT> names{};
  for (const auto& format : tovrin_platform_names::FORMATS)
    names[static_cast<std::size_t>(format.kind)] = format.name.data();
  return names;
}();

inline constexpr auto INSTALL_LOCATIONS =
    record<InstallLocations>("InstallLocations", field("root", &InstallLocations::root, Optional<Text>{}),
                             field("per_app", &InstallLocations::per_app, Map<Text>{}));

inline constexpr auto FONTS = record<FontSettings>(
    "FontSettings", field("sample", &FontSettings::sample, Text{}), field("preset", &FontSettings::preset, Text{}),
    field("size", &FontSettings::size, Unsigned<std::uint16_t>{}),
    field("hide_download_note", &FontSettings::hide_download_note, Boolean{}));

// The user chose the kinds to install in; a record that predates the choice chose them by listing any.
constexpr bool kinds_chosen(const Settings& s) {
  return s.preferred_kinds_explicit.value_or(!s.preferred_kinds.empty());
}

// In declaration order, which is the stored text's order.
inline constexpr auto SETTINGS = record<Settings>(
    "Settings",
    field("install_locations", &Settings::install_locations, INSTALL_LOCATIONS)
        .sent_as(&BackendOptions::install_locations),
    field("view", &Settings::view, variant<ViewMode>({"Grid", "Table"})),
    field("filter", &Settings::filter, variant<Filter>({"All", "Installed", "Updates", "NotInstalled", "Hidden"})),
    field("sort", &Settings::sort,
          variant<SortKey>({"Suite", "Name", "Status", "Installed", "Latest", "Released", "Frequent"}, "InspiredBy",
                           SortKey::Suite)),
    field("sort_descending", &Settings::sort_descending, Boolean{}),
    field("theme", &Settings::theme, variant<theme::ThemeChoice>({"System", "Dark", "Light"})),
    field("language", &Settings::language, Text{}), field("close_to_tray", &Settings::close_to_tray, Boolean{}),
    field("show_on_current_desktop", &Settings::show_on_current_desktop, Boolean{}),
    field("hide_from_dock_when_hidden", &Settings::hide_from_dock_when_hidden, Boolean{}),
    field("check_every", &Settings::check_every, variant<CheckEvery>({"Hour", "FourHours", "Day", "Never"})),
    field("auto_update", &Settings::auto_update, Boolean{}),
    field("batch_updates", &Settings::batch_updates, Boolean{}), field("notify", &Settings::notify, Boolean{}),
    field("prereleases", &Settings::prereleases, Boolean{}).sent_as(&BackendOptions::prereleases),
    // The developer builds have a back end of their own: the main one is always told they are off,
    // and that one is told they are on only where they are offered.
    field("nightly_enabled", &Settings::nightly_enabled, Boolean{})
        .sent_to_nightly_as(&BackendOptions::nightly_enabled),
    field("versions", &Settings::versions, Map<Track>{}).sent_as(&BackendOptions::versions),
    field("launcher_version", &Settings::launcher_version, Track{}).sent_as(&BackendOptions::launcher_version),
    field("simultaneous_downloads", &Settings::simultaneous_downloads, Unsigned<std::uint8_t>{})
        .sent_as(&BackendOptions::simultaneous_downloads)
        .sent_to_nightly_as(&BackendOptions::simultaneous_downloads),
    field("preferred_kinds", &Settings::preferred_kinds, List<Variant<PackageKind, KIND_NAMES.size()>>{{KIND_NAMES}})
        .sent_as(&BackendOptions::preferred_kinds)
        .sent_to_nightly_as(&BackendOptions::preferred_kinds, kinds_chosen),
    field("preferred_kinds_explicit", &Settings::preferred_kinds_explicit, Optional<Boolean>{}).older_records_lack_it(),
    field("dismissed_notices", &Settings::dismissed_notices, List<Text>{}),
    field("read_notices", &Settings::read_notices, List<Text>{}), field("notified", &Settings::notified, Map<Text>{}),
    field("last_check", &Settings::last_check, Optional<Signed>{}),
    field("hide_community_apps", &Settings::hide_community_apps, Boolean{}),
    field("hidden", &Settings::hidden, List<Text>{}), field("tray_hint_shown", &Settings::tray_hint_shown, Boolean{}),
    field("launches", &Settings::launches, Map<Unsigned<std::uint32_t>>{}),
    field("pinned", &Settings::pinned, List<Text>{}), field("launch_flags", &Settings::launch_flags, Map<Text>{}),
    field("fonts", &Settings::fonts, FONTS));

}  // namespace palevo_launcher_ui::settings::fields
