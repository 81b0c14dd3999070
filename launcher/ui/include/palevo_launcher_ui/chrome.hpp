#pragma once
// The window's chrome: what the header, the footer and the announcements bell decide, apart from
// drawing them, and the bell's panel. The drawing itself is `LauncherUi::header`, `footer`, `bell`
// and `title`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <palevo_launcher_core/notices.hpp>

#include "palevo_launcher_ui/model.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::settings {
struct Settings;
}

namespace palevo_launcher_ui::nightly {
struct NightlyState;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::app {
enum class TitleBar : std::uint8_t;
}

namespace palevo_launcher_ui::header {

inline constexpr float HEIGHT = 48.0F;
// The system's window buttons inside the header.
inline constexpr float INSET_ROOM = 72.0F;
// The window's own buttons and the rule after them.
inline constexpr float WINDOW_BUTTONS_ROOM = 139.0F;
// Settings and the bell, and the gaps around the channel switch.
inline constexpr float CONTROLS_ROOM = 96.0F + 24.0F;
inline constexpr float LOGO_WIDTH = 134.56204F;
inline constexpr float LOGO_HEIGHT = 14.0F;
inline constexpr float LOGO_SLOT = LOGO_WIDTH + 40.0F;
inline constexpr float MARK_SIDE = 28.0F;
inline constexpr float SWITCH_GAP = 12.0F;
// The rule and the gap before the suite caption.
inline constexpr float CAPTION_ROOM = 17.0F;

// The width everything needs with the channel switch `switch_width` wide.
float needed_width(app::TitleBar bar, float switch_width);
// The brand mark replaces the logo; never without the switch.
bool compact(app::TitleBar bar, std::optional<float> switch_width, float available);
bool caption_fits(float available, float caption_width);

}  // namespace palevo_launcher_ui::header

namespace palevo_launcher_ui::bell {

using palevo_launcher_core::notices::Notice;

inline constexpr float PANEL_WIDTH = 360.0F;
inline constexpr float PANEL_MARGIN = 14.0F;
inline constexpr float PANEL_LIST_HEIGHT = 420.0F;

// Unexpired: no expiry, or `now` before it.
bool listed(const Notice& notice, std::int64_t now);
// Listed and neither read nor dismissed.
std::size_t unread_count(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now);
// The ids of the listed notices neither read nor dismissed, in their order.
std::vector<std::string> unread_ids(std::span<const Notice> notices, const settings::Settings& settings,
                                    std::int64_t now);
// "9" up to nine, then "9+".
std::string badge_text(std::size_t unread);
// The ids unread now, sorted as text without repeats: the panel's marks while it stays open.
std::set<std::string, std::less<>> unread_snapshot(std::span<const Notice> notices, const settings::Settings& settings,
                                                   std::int64_t now);
// Listed and not dismissed, newest first; undated ones last in their list order.
std::vector<Notice> shown(std::span<const Notice> notices, const settings::Settings& settings, std::int64_t now);

// The panel's contents; the id whose Dismiss was clicked in this pass. Until `focus_given` is set
// the first control drawn asks for keyboard focus and sets it. Links open through the window's
// gate, which also lets `community_link` through.
std::optional<std::string> panel(gui::Ui& ui, std::span<const Notice> list,
                                 const std::set<std::string, std::less<>>& unread, const theme::Palette& palette,
                                 bool& focus_given, std::string_view community_link = {});

}  // namespace palevo_launcher_ui::bell

namespace palevo_launcher_ui::footer {

inline constexpr float LINK_ICON = 13.0F;
// The long next-check note gives way to the short one beyond this share of the row.
inline constexpr float LONG_NOTE_SHARE = 0.7F;
// The status keeps at least this share of the row.
inline constexpr float STATUS_SHARE = 0.3F;

// "HH:MM", 24-hour, at `utc_offset` seconds east of UTC.
std::string clock_text(std::int64_t instant, std::int32_t utc_offset);
// The same in the system's time zone at that instant.
std::string clock_text(std::int64_t instant);

// "Palevo API", "GitHub", "Palevo API and GitHub", or none: which services answered the last check
// (a frame text of the window when it joins two).
std::optional<std::string_view> sources_text(std::span<const model::AppEntry> entries);
// The update side's status line, a frame text of the window (`translate::frame_text`): the footer
// writes it every frame.
std::string_view update_status(bool checking, std::optional<std::int64_t> last_check,
                               std::span<const model::AppEntry> entries, std::int64_t now);

struct NextCheckNote {
  std::string long_text;   // "· Next GitHub check at 14:05"
  std::string short_text;  // "· Next check at 14:05"
  bool operator==(const NextCheckNote&) const = default;
};
// None unless the next check lies after `now`.
std::optional<NextCheckNote> next_check_note(std::optional<std::int64_t> next_check, std::int64_t now);

// How the row of width `row` splits between the status and the note, given the widths the two
// forms of the note take; without a note the status has the whole row.
struct NoteFit {
  bool long_form = true;
  float status_width = 0.0F;
  bool operator==(const NoteFit&) const = default;
};
NoteFit fit_note(float row, std::optional<float> long_width, float short_width);

// The developer-builds side: whether "Check details" leads it, and its status line (empty: none).
struct DeveloperStatus {
  bool attention = false;
  std::string text;
  bool operator==(const DeveloperStatus&) const = default;
};
DeveloperStatus developer_status(const nightly::NightlyState& state, bool enabled, const theme::Palette& palette);

}  // namespace palevo_launcher_ui::footer
