#pragma once
// The band along the bottom of the window: when the apps were last checked and by which services,
// when the next check is due, or on the developer-builds page the channel's state with its "Check
// details" button; and the row of community links at the right.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <gui/response.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::footer {

struct Footer {
  // The "Check details" button's response when it was drawn.
  std::optional<gui::Response> ui(gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings,
                                  const app::Reports& reports, const app::Look& look,
                                  const nightly::NightlyState& channel);
};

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
struct NightlyStatusLine {
  bool attention = false;
  std::string text;
  bool operator==(const NightlyStatusLine&) const = default;
};
NightlyStatusLine nightly_status_line(const nightly::NightlyState& state, bool enabled, const theme::Palette& palette);

}  // namespace palevo_launcher_ui::footer
