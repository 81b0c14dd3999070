// An app's action strip: the drag handle of a pinned app, a running job's bar with its pause and
// cancel buttons, a paused download's resume and discard buttons, or the primary button; then the
// pin toggle and the menu.

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>
#include <gui/painter.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>

#include "app_actions/menu.hpp"
#include "app_actions/pins.hpp"
#include "app_actions/primary.hpp"
#include "app_actions/strip.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/buttons.hpp"
#include "widgets/glyph.hpp"
#include "widgets/indicators.hpp"
#include "widgets/more_menu.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::app_actions {

namespace {

using app::PinDrag;
using app::UiAction;

namespace translate = i18n::translate;
using palevo_launcher_core::protocol::JobPhase;

// The side that strip_widths counts for a square control: the drag handle, the pin toggle, and the
// pause, cancel and discard buttons. A control drawn wider than this breaks the sums below.
constexpr float STRIP_SQUARE = 34.0F;

}  // namespace

// Worked example: width 400, spacing 8, with handle and toggle, menu 34. A slot is 42, so 358 is
// left after the handle and 84 goes to what follows the button: primary 274, bar 358 - 84 - 4 =
// 270, resume 274 - 42 = 232.
StripWidths strip_widths(float width, float spacing, bool handle, bool toggle, float menu) {
  const float slot = STRIP_SQUARE + spacing;
  StripWidths w;
  w.width = handle ? width - slot : width;
  // Each control after the button takes a spacing and its width, so the button gets the rest: one
  // more spacing, or a menu button wider than counted, would push the menu past the strip's
  // width (cut off in table rows).
  const float after = menu + spacing + (toggle ? slot : 0.0F);
  // The floors here and below win over the fit: a strip too narrow for them comes out wider than
  // `width` instead of squeezing the button to nothing.
  w.primary = std::max(w.width - after, 120.0F);
  // Two slots for pause and cancel, and 4 points of slack. Toggle and menu are not counted, since
  // actions_in returns before drawing them while a job runs.
  w.bar = std::max(w.width - 2.0F * slot - 4.0F, 100.0F);
  // One slot less than the primary button, for the discard button beside it.
  w.resume = std::max(w.width - after - slot, 90.0F);
  return w;
}

std::string done_of_total(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return views::size_text(done);
  return translate::fmt(translate::t("{done} of {total}"),
                        {{"done", views::size_text(done)}, {"total", views::size_text(total)}});
}

namespace {

// The share done in whole percent; a report of more than the total reads as done.
std::string strip_percent(std::uint64_t done, std::uint64_t total) {
  // Divides by `total`, so callers must rule out 0 first. Rounds to the nearest percent: 996 of
  // 1000 already reads "100%", and so does 1200 of 1000 through the cap.
  const double p = std::min(100.0 * static_cast<double>(done) / static_cast<double>(total), 100.0);
  return fmt::format("{:.0f}%", p);
}

}  // namespace

// Carries its own separator, so callers append the result without testing whether the total is
// known.
std::string percent_suffix(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return {};
  return " · " + strip_percent(done, total);
}

// Reconnecting counts too, so the bar keeps its width when a connection drops. The phases accepted
// here must be those that job_bar gives PauseCancel, because StripWidths::bar leaves room for
// exactly those two buttons.
bool job_is_download(const JobPhase& phase) {
  return std::holds_alternative<JobPhase::Downloading>(phase.value) ||
         std::holds_alternative<JobPhase::Reconnecting>(phase.value);
}

// Depends on nothing but phase, width and language, and draws nothing. Each branch sets only what
// differs from a default JobBar, which has no fraction, no warning and no buttons.
JobBar job_bar(const JobPhase& phase, float width) {
  const auto t = translate::t;
  JobBar bar;
  // Divided as doubles and narrowed afterwards: a float holds whole numbers exactly only up to
  // 2^24, far below the byte counts of a large download.
  const auto fraction = [](std::uint64_t done, std::uint64_t total) -> std::optional<float> {
    if (total == 0) return std::nullopt;
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
  };
  // The last branch takes whatever phase is not named above it, so a phase added to JobPhase would
  // compile and be captioned as a removal until it gets its own branch.
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, JobPhase::Downloading>) {
          bar.fraction = fraction(p.done, p.total);
          bar.buttons = JobBar::Buttons::PauseCancel;
          bar.cancel_hover = t("Cancel download");
          // Without a total there is neither a share nor an "of", so the caption is the size
          // received so far, led by the word only from 200 points up.
          if (p.total == 0) {
            bar.text = width >= 200.0F ? std::string(t("Downloading")) + " " + views::size_text(p.done)
                                       : views::size_text(p.done);
          } else if (width < 150.0F) {
            // The narrowest form puts the percentage in the {done} place of the same message, as
            // in "45% of" the total size, so it needs no translation of its own.
            bar.text = translate::fmt(t("{done} of {total}"),
                                      {{"done", strip_percent(p.done, p.total)}, {"total", views::size_text(p.total)}});
          } else if (width < 200.0F) {
            bar.text = done_of_total(p.done, p.total) + percent_suffix(p.done, p.total);
          } else {
            bar.text =
                std::string(t("Downloading")) + " " + done_of_total(p.done, p.total) + percent_suffix(p.done, p.total);
          }
        } else if constexpr (std::is_same_v<P, JobPhase::Reconnecting>) {
          bar.fraction = fraction(p.done, p.total);
          bar.warn = true;
          bar.buttons = JobBar::Buttons::PauseCancel;
          bar.cancel_hover = t("Cancel download");
          bar.text = t("Reconnecting…");
          // Amounts are added only where there is room; done_of_total copes with an unknown total
          // by itself.
          if (width >= 200.0F) bar.text += " " + done_of_total(p.done, p.total);
        } else if constexpr (std::is_same_v<P, JobPhase::Verifying>) {
          // Buttons stay None here and while installing or removing, so the strip offers no way to
          // stop those phases.
          bar.text = t("Verifying checksum…");
        } else if constexpr (std::is_same_v<P, JobPhase::WaitingForDownload>) {
          // Nothing is being transferred, so there is nothing to pause. This bar gets
          // StripWidths::primary, which leaves at least the menu's width and a spacing free; the
          // cancel button goes there.
          bar.text = t("Waiting for another download…");
          bar.buttons = JobBar::Buttons::Cancel;
          bar.cancel_hover = t("Cancel");
        } else if constexpr (std::is_same_v<P, JobPhase::WaitingForInstall>) {
          bar.text = t("Waiting for another app…");
          bar.buttons = JobBar::Buttons::Cancel;
          bar.cancel_hover = t("Cancel");
        } else if constexpr (std::is_same_v<P, JobPhase::Installing>) {
          bar.text = t("Installing…");
        } else {
          bar.text = t("Removing…");
        }
      },
      phase.value);
  return bar;
}

// The narrowest width is tested first. For a download 45% done, 140 points give "Resume", 200 give
// "Resume · 45%" and 232 give "Resume download · 45%".
std::string resume_label(const model::Paused& paused, float width) {
  const auto t = translate::t;
  if (width < 150.0F) return std::string(t("Resume"));
  const std::string suffix = percent_suffix(paused.done, paused.total);
  if (width < 220.0F) return std::string(t("Resume")) + suffix;
  return std::string(t("Resume download")) + suffix;
}

std::string resume_hover(const model::Paused& paused) {
  const auto t = translate::t;
  if (paused.total == 0) return translate::fmt(t("{done} downloaded"), {{"done", views::size_text(paused.done)}});
  return translate::fmt(t("{done} of {total} downloaded"),
                        {{"done", views::size_text(paused.done)}, {"total", views::size_text(paused.total)}});
}

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

// Must stay equal to STRIP_SQUARE: the handle is allocated with this side, but strip_widths
// subtracts the other.
constexpr float HANDLE_SIDE = 34.0F;

}  // namespace

// Draws one of three middles: a running job wins over a paused download, and that over the primary
// button. Clicks on job and download buttons change nothing at once; they push actions onto the
// queues, and the strip changes when the entry does.
void actions_in(gui::Ui& ui, const app::Records& records, settings::Settings& settings, app::View& view,
                const model::AppEntry& entry, model::AppStatus status, views::ActionsPlace place, float width) {
  app::Queues& queues = records.queues;
  const auto t = translate::t;
  const std::string_view id = entry.app->id;
  const bool handle =
      place != views::ActionsPlace::Details && std::ranges::find(settings.pinned, id) != settings.pinned.end();
  const bool toggle = !settings.hidden.contains(std::string(id));
  // The same two flags decide below what is drawn, so the widths hold only if neither is
  // recomputed in between.
  const StripWidths widths =
      strip_widths(width, ui.spacing().item_spacing.x, handle, toggle, widgets::more_menu_side(ui));

  if (handle) {
    const auto [rect, r] = ui.allocate_exact_size({HANDLE_SIDE, HANDLE_SIDE}, gui::Sense::drag());
    const std::string label = translate::fmt(t("Reorder {name}"), {{"name", entry.app->name}});
    widgets::support::report_button(r, label);
    widgets::support::tooltip(r, label);
    // Only the painting is skipped when invisible; space, label and drag sensing are already in
    // place.
    if (ui.is_visible()) {
      const theme::Palette p = theme::palette(ui.ctx());
      if (r.hovered() || r.dragged()) {
        ui.painter().rect_filled(rect, {}, p.solid);
        widgets::paint_glyph(ui.painter(), rect, widgets::Glyph::Grip, p.on_solid);
      } else {
        ui.painter().rect_stroke(rect, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
        widgets::paint_glyph(ui.painter(), rect, widgets::Glyph::Grip, p.ink_muted);
      }
    }
    r.on_hover_cursor(r.dragged() ? gui::CursorIcon::Grabbing : gui::CursorIcon::Grab);
    // During a drag the pointer leaves the handle, where a hover cursor no longer applies, so the
    // cursor is also set for the whole context.
    if (r.dragged()) ui.ctx().set_cursor_icon(gui::CursorIcon::Grabbing);
    if (r.drag_started()) view.pin_drag = PinDrag{std::string(id), settings.pinned};
  }

  if (entry.job) {
    const bool download = job_is_download(*entry.job);
    const float bar_width = download ? widths.bar : widths.primary;
    const JobBar bar = job_bar(*entry.job, bar_width);
    const theme::Palette p = theme::palette(ui.ctx());
    widgets::progress(ui, bar.fraction, bar.text, bar.warn ? p.warn : model::app_color(*entry.app), bar_width);
    // The button is drawn by the call on the right of &&, so the test of `buttons` must come first
    // to keep it off the strip in other phases.
    if (bar.buttons == JobBar::Buttons::PauseCancel &&
        widgets::glyph_button(ui, widgets::Glyph::Pause, t("Pause download")).clicked()) {
      queues.actions.push_back({UiAction::Send{cmd::Pause{std::string(id)}}});
    }
    if (bar.buttons != JobBar::Buttons::None &&
        widgets::glyph_button(ui, widgets::Glyph::Close, bar.cancel_hover).clicked()) {
      queues.actions.push_back({UiAction::Send{cmd::Cancel{std::string(id)}}});
    }
    // Leaves out toggle and menu, whose room the bar and its buttons have used.
    return;
  }

  // Where installs() is false, a paused download falls through to the primary button.
  if (entry.paused && records.apps.installs()) {
    const std::string label = resume_label(*entry.paused, widths.resume);
    const gui::Response resume = widgets::labelled_button(ui, label, label, widths.resume, widgets::ButtonTone::Solid);
    widgets::support::tooltip(resume, resume_hover(*entry.paused));
    if (resume.clicked()) {
      // A remembered request is sent again as it was, so the download goes on with the choices it
      // began with; install_app makes a new one only when none is remembered.
      if (const auto sent = records.reports.install_requests.find(id); sent != records.reports.install_requests.end()) {
        queues.actions.push_back({UiAction::Send{sent->second}});
      } else {
        app::install_app(records.apps, settings, queues, id);
      }
    }
    if (widgets::glyph_button(ui, widgets::Glyph::Close, t("Discard download")).clicked()) {
      // Discarding also drops the remembered request, or a later resume would find it and send it
      // again.
      if (records.reports.install_requests.contains(id))
        queues.actions.push_back({UiAction::ForgetInstall{std::string(id)}});
      queues.actions.push_back({UiAction::Send{cmd::Cancel{std::string(id)}}});
    }
  } else {
    primary_button(ui, records, entry, id, status, widths.primary, place);
  }
  if (toggle) pin_toggle_button(ui, settings, view, *entry.app);
  menu(ui, records, settings, entry, status, place != views::ActionsPlace::Details,
       place != views::ActionsPlace::Details);
}

}  // namespace palevo_launcher_ui::app_actions
