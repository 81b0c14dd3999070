#pragma once
// An app's action strip, wherever the app shows (a card, a table row, the details sheet): the drag
// handle of a pinned app, a running job's bar with its pause and cancel buttons, a paused download's
// resume and discard buttons, or the primary button; then the pin toggle and the menu. And what the
// strip's parts say and get of its width.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <palevo_launcher_core/protocol.hpp>

#include "palevo_launcher_ui/model.hpp"
#include "palevo_launcher_ui/records.hpp"
#include "models/views.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::app_actions {

// The strip of `entry` at `place`, `width` points wide; `ui` lays out left to right.
// Its pins change `settings`, a drag of its handle `view`.
void actions_in(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view,
                const model::AppEntry& entry, model::AppStatus status, views::ActionsPlace place, float width);

// What the strip's controls get of its width `width`, with the toolkit's item spacing `spacing`.
struct StripWidths {
  float width = 0.0F;    // left after the drag handle
  float primary = 0.0F;  // the primary button, and the bar of a job without a size
  float bar = 0.0F;      // the bar of a download
  float resume = 0.0F;   // the resume button of a paused download
  friend bool operator==(const StripWidths&, const StripWidths&) = default;
};
// `handle`: a drag handle leads the strip; `toggle`: the pin toggle is drawn; `menu`: how wide the
// menu button at its end is drawn.
StripWidths strip_widths(float width, float spacing, bool handle, bool toggle, float menu = 34.0F);

// A running job's bar: its caption, its fill (none: the sliding segment), whether it takes the
// warning colour rather than the app's, and the buttons after it.
struct JobBar {
  enum class Buttons : std::uint8_t { None, Cancel, PauseCancel };
  std::string text;
  std::optional<float> fraction;
  bool warn = false;
  Buttons buttons = Buttons::None;
  std::string_view cancel_hover;  // "Cancel download" or "Cancel"
  friend bool operator==(const JobBar&, const JobBar&) = default;
};
// The bar of `phase` at `width` points; a download's width is `StripWidths::bar`, another
// phase's `StripWidths::primary`.
JobBar job_bar(const palevo_launcher_core::protocol::JobPhase& phase, float width);
bool job_is_download(const palevo_launcher_core::protocol::JobPhase& phase);

// "12 MB of 1.2 GB"; the size of `done` alone when `total` is unknown (0).
std::string done_of_total(std::uint64_t done, std::uint64_t total);
// " · 45%" when `total` is known, else empty; never above 100%.
std::string percent_suffix(std::uint64_t done, std::uint64_t total);
// The resume button's label at `width` points, and its hover text.
std::string resume_label(const model::Paused& paused, float width);
std::string resume_hover(const model::Paused& paused);

}  // namespace palevo_launcher_ui::app_actions
