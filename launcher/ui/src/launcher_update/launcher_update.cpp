// The launcher's offer of a newer version of itself: the banner above the apps and fonts pages,
// which follows the update job while it runs, and the dialog that asks once.

#include <algorithm>
#include <string>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/images.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "artwork/icons.hpp"
#include "dialogs/kit.hpp"
#include "models/install_target.hpp"
#include "launcher_update/launcher_update.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "models/views.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/glyph.hpp"
#include "widgets/indicators.hpp"
#include "widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::launcher_update {

namespace {

using app::LAUNCHER_ID;
using app::Release;
using app::UiAction;

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;

constexpr float BANNER_AFTER = 14.0F;
constexpr float BANNER_BADGE_SIZE = 11.0F;
constexpr float BANNER_BADGE_SPACING = 1.65F;
// Added whole to the text size with the text centred, so it comes to 8 on the left and right and 4
// above and below.
constexpr gui::Vec2 BANNER_BADGE_PAD{16.0F, 8.0F};
// The widest the progress bar gets; banner_actions narrows it when less room is left.
constexpr float BANNER_BAR_WIDTH = 220.0F;
constexpr float BANNER_GLYPH = 34.0F;       // a glyph button's side
constexpr float BANNER_BUTTON_PAD = 16.0F;  // a labelled button's padding on each side
constexpr float UPDATE_DIALOG_WIDTH = 480.0F;
constexpr float UPDATE_DIALOG_SIDE = 80.0F;
constexpr float UPDATE_LATER_WIDTH = 80.0F;
constexpr std::string_view UPDATE_HOVER = TR("Downloads the new version, replaces this one and opens it again");

// Gives the dialog's title as an owned string. banner_body formats the same sentence into a frame
// text, so the two have to change together.
std::string update_available(const Release& release) {
  return tr::fmt(tr::t("Palevo Launcher {version} is available."), {{"version", release.version_label()}});
}

// The accent at an unmultiplied alpha, premultiplied.
gui::Color32 banner_accent(const theme::Palette& p, std::uint8_t alpha) {
  return widgets::support::times(p.accent, static_cast<float>(alpha) / 255.0F);
}

float banner_badge_width(const gui::Context& ctx) {
  // Has to lay out the same text, font, size and spacing as banner_badge, or the one-row test in
  // banner_body works with a wrong width. The colour is left empty because only the size is used.
  return widgets::caps(ctx, tr::t("Update"), theme::MONO_BOLD, {}, BANNER_BADGE_SIZE, BANNER_BADGE_SPACING)->rect.width() +
         BANNER_BADGE_PAD.x;
}

void banner_badge(gui::Ui& ui, const theme::Palette& p) {
  const auto text = widgets::caps(ui.ctx(), tr::t("Update"), theme::MONO_BOLD, gui::Color32{255, 255, 255, 255},
                                  BANNER_BADGE_SIZE, BANNER_BADGE_SPACING);
  // Room is claimed first, so the fill and the centred text both follow the rect the layout gave.
  const auto [rect, r] = ui.allocate_exact_size(text->rect.size() + BANNER_BADGE_PAD, gui::Sense::hover());
  ui.painter().rect_filled(rect, {}, p.accent);
  ui.painter().galley(rect.center() - text->rect.size() * 0.5F, text, gui::Color32{255, 255, 255, 255});
  widgets::support::report_label(r, tr::t("Update"));
}

// The "Update and restart" or "Download" button; true when it was clicked.
bool update_button(gui::Ui& ui, bool self_update) {
  const std::string_view label = self_update ? tr::t("Update and restart") : tr::t("Download");
  const gui::Response r = widgets::labelled_button(ui, label, label, 0.0F, widgets::ButtonTone::Solid);
  // The hint speaks of replacing and reopening the launcher, which the plain download doesn't do,
  // so that button goes without it.
  if (self_update) widgets::support::tooltip(r, tr::t(UPDATE_HOVER));
  return r.clicked();
}

// What the action area needs beside the banner's text.
float banner_actions_width(const app::Apps& apps, const app::Reports& reports, const gui::Ui& ui) {
  // Mirrors, case by case, what banner_actions adds, without drawing it. A control added there has
  // to be counted here too, or the one-row test lets the actions run into the text.
  const float spacing = ui.spacing().item_spacing.x;
  if (reports.launcher_job) {
    const bool cancel = launcher_job_bar(*reports.launcher_job).cancel;
    return BANNER_BAR_WIDTH + (cancel ? BANNER_GLYPH + spacing : 0.0F);
  }
  const std::string_view label = apps.capabilities.launcher_updates ? tr::t("Update and restart") : tr::t("Download");
  const float button = widgets::button_label(ui.ctx(), label)->rect.width() + 2.0F * BANNER_BUTTON_PAD;
  const std::string link = std::string(tr::t("What's new")) + " \u2197";
  const float what = widgets::caps(ui.ctx(), link, theme::MONO, {}, BANNER_BADGE_SIZE, BANNER_BADGE_SPACING)->rect.width();
  // The close glyph, the button, the link, the extra space of 8 and three gaps: with a button of
  // 120, a link of 90 and spacing of 8 that is 34 + 120 + 90 + 8 + 24 = 276.
  return BANNER_GLYPH + button + what + 8.0F + 3.0F * spacing;
}

// The banner's right-hand side: dismiss, update and "What's new", or the update job's bar.
void banner_actions(gui::Ui& ui, const app::Apps& apps, app::Queues& queues, const app::Reports& reports,
                    const theme::Palette& p, const Release& release) {
  // A running job takes the whole area, so meanwhile the banner offers neither a second update nor
  // Dismiss.
  if (reports.launcher_job) {
    const LauncherJobBar bar = launcher_job_bar(*reports.launcher_job);
    if (bar.cancel) {
      const gui::Response cancel = widgets::glyph_button(ui, widgets::Glyph::Close, tr::t("Cancel update"));
      widgets::support::tooltip(cancel, tr::t("Stop waiting; the update can be started again later"));
      // Only queues the request; the bar stays until reports no longer carries a job.
      if (cancel.clicked()) queues.actions.push_back({UiAction::Send{cmd::Cancel{std::string(LAUNCHER_ID)}}});
    }
    // The inner max keeps the width from going negative when the row is already full.
    widgets::progress(ui, bar.fraction, bar.text, p.accent,
                      std::min(BANNER_BAR_WIDTH, std::max(0.0F, ui.available_width())));
    return;
  }
  // The callers lay this out from right to left, so what is added first sits furthest right:
  // Dismiss, then the button, then the link.
  if (widgets::glyph_button(ui, widgets::Glyph::Close, tr::t("Dismiss")).clicked())
    queues.actions.push_back({UiAction::DismissLauncherRelease{}});
  if (update_button(ui, apps.capabilities.launcher_updates)) {
    // The same flag was given to update_button, so the label and the action agree.
    if (apps.capabilities.launcher_updates) {
      queues.actions.push_back({UiAction::Send{cmd::UpdateLauncher{}}});
    } else {
      widgets::open_external_link(ui.ctx(), download_link(apps, release));
    }
  }
  ui.add_space(8.0F);
  widgets::hud_link(ui, tr::t("What's new"), release.html_url);
}

// Inside the banner's frame: the badge, the line and the actions.
void banner_body(gui::Ui& inner, const app::Apps& apps, app::Queues& queues, const app::Reports& reports,
                 const theme::Palette& p, const Release& release) {
  // Stretches the frame to the full width even when its contents are short.
  inner.set_min_width(inner.available_width());
  const std::string_view text =
      tr::fmt_frame(tr::t("Palevo Launcher {version} is available."), {{"version", release.version_label()}});
  const gui::FontId font{inner.style().font_of(gui::TextStyle::body()).size, theme::family(theme::MEDIUM)};
  // Kept between frames, so measuring the line takes no new memory.
  thread_local gui::LayoutJob job;
  // The previous frame's string is taken out of the job, overwritten in place and moved into the
  // new job, so its buffer is passed on from frame to frame.
  std::string kept = std::move(job.text);
  kept.assign(text);
  job = gui::LayoutJob::single_line(std::move(kept), font, p.ink_strong);
  // Measured as a single line, because the test below asks whether the unwrapped text fits;
  // wrapped_label may still break it when it is drawn.
  const float label = gui::layout(inner.ctx(), job)->rect.width();
  const float spacing = inner.spacing().item_spacing.x;
  // Worked through for the test below: a badge of 90, a label of 260, spacing of 8 and actions of
  // 276 need 90 + 4 + 260 + 16 + 276 = 646, so 640 of room gives two rows.
  const float badge = banner_badge_width(inner.ctx());
  // A window too narrow for one row puts the actions on a row of their own rather than over the text.
  const bool one_row =
      badge + 4.0F + label + 2.0F * spacing + banner_actions_width(apps, reports, inner) <= inner.available_width();
  inner.horizontal([&](gui::Ui& row) {
    banner_badge(row, p);
    row.add_space(4.0F);
    widgets::support::wrapped_label(row, text, font, p.ink_strong);
    if (one_row) {
      row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& right) {
        // Counted before the buttons are added, so that stops_left_to_right knows where this row's
        // stops begin. The layout adds the buttons from the right, the reverse of reading order.
        const std::size_t stops = right.ctx().focus_interest_count();
        banner_actions(right, apps, queues, reports, p, release);
        widgets::stops_left_to_right(right, stops);
      });
    }
  });
  if (!one_row) {
    // The actions keep the same right-to-left order on their own row, which gets the height of one
    // interactive element.
    inner.allocate_ui_with_layout({inner.available_width(), inner.spacing().interact_size.y},
                                  gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& right) {
                                    const std::size_t stops = right.ctx().focus_interest_count();
                                    banner_actions(right, apps, queues, reports, p, release);
                                    widgets::stops_left_to_right(right, stops);
                                  });
  }
}

}  // namespace

// Turns the job's phase into what the bar shows. banner_actions draws from the result and
// banner_actions_width reads its cancel flag, so the measured and the drawn area agree. A phase
// with no branch of its own gets the installing text.
LauncherJobBar launcher_job_bar(const app::JobPhase& phase) {
  namespace tr = i18n::translate;
  using P = palevo_launcher_core::protocol::JobPhase;
  // Branches set fraction and cancel only where they have something to say; otherwise the defaults
  // of LauncherJobBar stand.
  LauncherJobBar bar;
  if (const auto* d = std::get_if<P::Downloading>(&phase.value)) {
    // A total of 0 can't be divided by, so it gets the text without sizes. The clamp covers a done
    // that runs past total: 30 of 120 gives 0.25, and 130 of 120 gives 1.
    if (d->total > 0) {
      bar.fraction =
          static_cast<float>(std::clamp(static_cast<double>(d->done) / static_cast<double>(d->total), 0.0, 1.0));
      bar.text = tr::fmt(tr::t("Downloading {done} of {total}"),
                         {{"done", views::size_text(d->done)}, {"total", views::size_text(d->total)}});
    } else {
      bar.text = tr::t("Downloading…");
    }
  } else if (std::holds_alternative<P::Reconnecting>(phase.value)) {
    // A reconnect is shown as a download still under way, without sizes.
    bar.text = tr::t("Downloading…");
  } else if (std::holds_alternative<P::Verifying>(phase.value)) {
    bar.text = tr::t("Verifying…");
  } else if (std::holds_alternative<P::WaitingForDownload>(phase.value)) {
    bar.text = tr::t("Waiting for another download…");
  } else if (std::holds_alternative<P::WaitingForInstall>(phase.value)) {
    bar.text = tr::t("Waiting for other installs…");
    // Cancel is offered in this phase alone, while the update is still waiting its turn.
    bar.cancel = true;
  } else {
    bar.text = tr::t("Installing, then restarting…");
  }
  return bar;
}

// Gives the direct address of a package the launcher can be installed from on this system. The
// release page stands in when the system or architecture is unknown or no asset fits.
std::string download_link(const app::Apps& apps, const Release& release) {
  if (apps.os && apps.arch) {
    const std::string_view names[] = {LAUNCHER_ID};
    const auto picked = palevo_launcher_core::platform::pick_asset(release, names, *apps.os, *apps.arch,
                                                                   install_target::launcher_kinds(*apps.os));
    // picked can be set and still hold no asset, so both are tested before the address is copied
    // out.
    if (picked && picked->asset != nullptr) return picked->asset->url;
  }
  return release.html_url;
}

void LauncherUpdate::banner(gui::Ui& ui, const app::Apps& apps, app::Queues& queues, const app::Reports& reports,
                            const theme::Palette& p, const Release& release) {
  gui::Frame frame;
  // 26, 18 and 153 out of 255 are about 10, 7 and 60 percent: a faint fill, slightly stronger in
  // the dark theme, inside a clearer border.
  frame.fill = banner_accent(p, p.dark ? 26 : 18);
  frame.stroke = {1.0F, banner_accent(p, 153)};
  frame.inner_margin = gui::Margin{16.0F, 16.0F, 10.0F, 10.0F};
  // One pointer captured, so std::function holds the callback without allocating.
  const struct {
    // These are references, and held itself ends with this call, so the callback must not be kept
    // beyond frame.show.
    const app::Apps& apps;
    app::Queues& queues;
    const app::Reports& reports;
    const theme::Palette& p;
    const Release& release;
  } held{apps, queues, reports, p, release};
  frame.show(ui, [h = &held](gui::Ui& inner) { banner_body(inner, h->apps, h->queues, h->reports, h->p, h->release); });
  ui.add_space(BANNER_AFTER);
}

// close is only ever set to true here, by Later and by the update button. "What's new" leaves it
// alone, so the dialog stays up while the notes are read.
void LauncherUpdate::dialog(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues,
                            const Release& release) {
  const float window = dialog_kit::window_size(ui.ctx()).x;
  // UPDATE_DIALOG_SIDE is the room kept free on both sides together: a window 500 wide gives a
  // dialog of 420, and from 560 on it stays at 480. The max covers a window narrower than 80.
  dialog_kit::set_width(ui, std::max(0.0F, std::min(window - UPDATE_DIALOG_SIDE, UPDATE_DIALOG_WIDTH)));
  const gui::Image mark{std::string(icons::BRAND_MARK)};
  dialog_kit::title(ui, &mark, update_available(release), {});
  // One flag picks the question, the button's label and what the button does, so the three can't
  // disagree.
  const bool self_update = apps.capabilities.launcher_updates;
  dialog_kit::muted(ui, self_update ? tr::t("A new version is available. Would you like to relaunch with the updated version?")
                                    : tr::t("A new version is available. Download it to replace this version?"));
  ui.add_space(14.0F);
  dialog_kit::button_row(
      ui, [&](gui::Ui& row) { widgets::hud_link(row, tr::t("What's new"), release.html_url); },
      [&](gui::Ui& row) {
        if (dialog_kit::button(row, tr::t("Later"), UPDATE_LATER_WIDTH, widgets::ButtonTone::Outline).clicked()) {
          close = true;
        }
      },
      [&](gui::Ui& row) {
        // Runs on each frame the dialog is drawn; without a click it has to leave both the queue
        // and close untouched.
        if (!update_button(row, self_update)) return;
        if (self_update) {
          // The command is only queued, so the dialog can close at once; the banner shows the job
          // as soon as reports carries it.
          queues.actions.push_back({UiAction::Send{cmd::UpdateLauncher{}}});
        } else {
          widgets::open_external_link(row.ctx(), download_link(apps, release));
        }
        close = true;
      });
}

}  // namespace palevo_launcher_ui::launcher_update
