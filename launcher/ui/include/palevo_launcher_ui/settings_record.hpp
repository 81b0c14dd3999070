#pragma once
// The launcher's settings record and its stored text: one compact line of the settings notation
// kept under the key "settings" of the toolkit's storage.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_error/error.hpp>

#include <gui/storage.hpp>
#include <palevo_launcher_core/platform.hpp>
#include <palevo_launcher_core/protocol.hpp>

#include "palevo_launcher_ui/theme_choice.hpp"

namespace palevo_launcher_ui::settings {

inline constexpr std::string_view STORAGE_KEY = "settings";
// Where a stored text that no longer decodes is kept, so that the next write does not lose it.
inline constexpr std::string_view UNREADABLE_KEY = "settings_unreadable";

using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::protocol::InstallLocations;
using palevo_launcher_core::protocol::VersionTrack;

enum class ViewMode : std::uint8_t { Grid, Table };
enum class Filter : std::uint8_t { All, Installed, Updates, NotInstalled, Hidden };
enum class SortKey : std::uint8_t { Suite, Name, Status, Installed, Latest, Released, Frequent };
// Hour, FourHours and Day all mean "check on its own"; only Never turns the checks off.
enum class CheckEvery : std::uint8_t { Hour, FourHours, Day, Never };

struct FontSettings {
  std::string sample;
  std::string preset = "sentence";
  std::uint16_t size = 36;
  bool hide_download_note = false;

  bool operator==(const FontSettings&) const = default;
};

struct Settings {
  InstallLocations install_locations;
  ViewMode view = ViewMode::Grid;
  Filter filter = Filter::All;
  SortKey sort = SortKey::Suite;
  bool sort_descending = false;
  theme::ThemeChoice theme = theme::ThemeChoice::System;
  std::string language = "auto";
  bool close_to_tray = true;
  bool show_on_current_desktop = true;
  bool hide_from_dock_when_hidden = false;
  CheckEvery check_every = CheckEvery::Hour;
  bool auto_update = false;
  bool batch_updates = false;
  bool notify = true;
  bool prereleases = false;
  bool nightly_enabled = false;
  std::map<std::string, VersionTrack> versions;
  VersionTrack launcher_version;
  std::uint8_t simultaneous_downloads = 1;  // 0: no limit
  std::vector<PackageKind> preferred_kinds;  // most preferred first
  // None: the stored text predates the field.
  std::optional<bool> preferred_kinds_explicit = false;
  std::set<std::string> dismissed_notices;
  std::set<std::string> read_notices;
  std::map<std::string, std::string> notified;
  std::optional<std::int64_t> last_check;  // seconds since 1970-01-01 UTC
  bool hide_community_apps = false;
  std::set<std::string> hidden;
  bool tray_hint_shown = false;
  std::map<std::string, std::uint32_t, std::less<>> launches;
  std::vector<std::string> pinned;
  std::map<std::string, std::string> launch_flags;
  FontSettings fonts;

  bool operator==(const Settings&) const = default;

  // Once, after the record is read: filters that depend on the back end's state go back to All,
  // and the official apps leave developer-build tracks, which only the nightly channel follows.
  void migrate();
  // Appends the id; nothing for an empty id or one already pinned.
  void pin_app(std::string_view id);
  // Removes every occurrence.
  void unpin_app(std::string_view id);
  // Moves the first occurrence of a pinned id into the gap `to` (0: before the first, size: after
  // the last), counted before the move.
  void reorder_pinned_to(std::string_view id, std::size_t to);
  // The index of the nearest pinned entry after the id's first occurrence, `step` (-1 or +1) at a
  // time, that `keep` accepts; none when the id isn't pinned or no entry qualifies.
  std::optional<std::size_t> pinned_neighbor(std::string_view id, std::ptrdiff_t step,
                                             const std::function<bool(std::string_view)>& keep) const;
  // Forgets read and dismissed announcements that are no longer published; an empty set forgets
  // nothing.
  void forget_notices_not_in(const std::set<std::string>& published);
};

// "Automatically" for every value but Never, "Only when I ask" for Never; translated.
std::string_view label(CheckEvery value);

struct DecodeError {
  std::string message;
  const std::string& to_string() const { return message; }
};

enum class EncodeErrorKind {
  NotUtf8,  // a text of the record is not UTF-8, so it can't be written
};
using EncodeError = tovrin_error::Error<EncodeErrorKind>;

// The stored text: one line, no whitespace outside strings, every field in declaration order.
// Fails only for a text that is not UTF-8.
std::expected<std::string, EncodeError> encode(const Settings& settings);
// Nothing of a text that fails is used.
std::expected<Settings, DecodeError> decode(std::string_view text);

// None when nothing is stored or the text does not decode; an undecodable text is copied under
// UNREADABLE_KEY before anything can replace it.
std::optional<Settings> read_from(gui::Storage& storage);
// On an encoding failure the stored text stays as it was.
void write_to(gui::Storage& storage, const Settings& settings);

}  // namespace palevo_launcher_ui::settings
