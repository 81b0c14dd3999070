// Developer-build cards: what a card shows for its app's entry and the channel's state, and the
// card's contents as the developer-builds page draws them in its grid.

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include <gui/access.hpp>
#include <gui/images.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/version.hpp>

#include "artwork/icons.hpp"
#include "nightly/page.hpp"
#include "nightly/texts.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "models/views.hpp"
#include "widgets/caps.hpp"
#include "widgets/indicators.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

using app::UiAction;

namespace tr = i18n::translate;
using palevo_launcher_core::protocol::JobPhase;
using palevo_launcher_core::protocol::LatestRelease;

// True exactly when `latest_release` returns a release, so callers may use that pointer after this
// check.
bool card_has_found(const model::AppEntry& entry) {
  return entry.latest && std::holds_alternative<LatestRelease::Found>(entry.latest->value);
}

}  // namespace

// At least one column comes back even for a width of zero or less, so dividing by the column count
// is always defined.
CardGrid card_grid(float available_width) {
  const float width = std::max(available_width, 0.0F);
  const auto columns = static_cast<std::size_t>(std::max(1.0F, std::floor(width / CARD_MIN_WIDTH)));
  // n cards overlapping by one point fill the width exactly.
  const auto n = static_cast<float>(columns);
  // With 3 columns and a width of 901 each card is (901 + 2) / 3 = 301 wide; three of them less
  // the two shared points make 901 again.
  return {columns, (width + n - 1.0F) / n};
}

bool heading_beside_actions(float available_width, float actions_width) {
  return available_width - HEADING_ACTIONS_GAP - actions_width >= HEADING_MIN_WIDTH;
}

// The label always has text, while the fraction is set only for a download of known size. The last
// branch takes every phase not named before it, so a phase added to the variant would read
// "Removing…" until it gets a branch of its own.
JobProgress job_progress(const JobPhase& phase) {
  return std::visit(
      [](const auto& p) -> JobProgress {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, JobPhase::Downloading>) {
          // A total of 0 gives no fraction, which also keeps the division below from dividing by
          // zero.
          if (p.total == 0) return {std::string(tr::t("Downloading\u2026")), std::nullopt};
          const std::string done = views::size_text(p.done);
          const std::string total = views::size_text(p.total);
          // The division is done in double and narrowed afterwards, so large byte counts lose less
          // precision: 5 MiB of 20 MiB gives 0.25.
          return {tr::fmt(tr::t("Downloading {done} of {total}"), {{"done", done}, {"total", total}}),
                  static_cast<float>(static_cast<double>(p.done) / static_cast<double>(p.total))};
        } else if constexpr (std::is_same_v<P, JobPhase::Reconnecting>) {
          return {std::string(tr::t("Downloading\u2026")), std::nullopt};
        } else if constexpr (std::is_same_v<P, JobPhase::Verifying>) {
          return {std::string(tr::t("Verifying\u2026")), std::nullopt};
        } else if constexpr (std::is_same_v<P, JobPhase::WaitingForDownload>) {
          return {std::string(tr::t("Waiting for another download\u2026")), std::nullopt};
        } else if constexpr (std::is_same_v<P, JobPhase::WaitingForInstall>) {
          return {std::string(tr::t("Waiting for other installs\u2026")), std::nullopt};
        } else if constexpr (std::is_same_v<P, JobPhase::Installing>) {
          return {std::string(tr::t("Installing\u2026")), std::nullopt};
        } else {
          return {std::string(tr::t("Removing\u2026")), std::nullopt};
        }
      },
      phase.value);
}

// Decides everything a card shows without drawing, from the entry, the channel's stored status and
// `now`. `card` calls it each time it draws and only turns the result into widgets.
CardView card_view(const NightlyState& state, const model::AppEntry& entry, bool active, std::int64_t now,
                   bool stable_installed) {
  CardView view;
  view.installed = entry.installed.has_value();
  if (view.installed && entry.installed->version) view.installed_version = entry.installed->version->to_string();
  const auto status = state.statuses.find(std::string(entry.app->id));
  const bool has_status = status != state.statuses.end();
  // An app with no stored status is treated like one whose status has gone stale.
  const bool needs_check = !has_status || !is_fresh(status->second, now);
  const bool backing_off = has_status && status->second.failed_until && now < *status->second.failed_until;
  const bool can_install = state.can_install(entry, active, now);
  // A running job takes away the Install and Update buttons but not the candidate line, which goes
  // by `can_install` alone.
  const bool can_install_now = can_install && !entry.job;

  // Over an installed copy a candidate appears only if it can be installed; without one, any
  // release found is shown, at worst as last seen. An inactive channel shows no candidate at all.
  if (active && (!view.installed || can_install) && card_has_found(entry)) {
    const std::string text = entry.latest_release()->version_label();
    // A label that parses is shown in the version's own spelling, which matches
    // `installed_version`; one that doesn't parse is kept as it stands.
    const auto parsed = palevo_launcher_core::version::parse(text);
    view.candidate = parsed ? parsed->to_string() : text;
    if (view.installed) {
      view.candidate_kind = CandidateKind::UpdateAvailable;
    } else if (can_install) {
      view.candidate_kind = CandidateKind::Available;
    } else {
      view.candidate_kind = CandidateKind::LastSeen;
      // Said only when the status is fresh and no back-off is running. Otherwise the refusal may
      // just come from a check that is due or has failed, and the card stays at "Last seen".
      view.cannot_install = !needs_check && !backing_off;
    }
  }

  // The order of these pushes is the order on the card. An installed app with an update and a
  // stable copy gets Open, Update, Show in folder, Uninstall, Open stable; Install and Open never
  // appear together.
  if (view.installed) view.buttons.push_back(CardButton::Open);
  if (view.installed && can_install_now) view.buttons.push_back(CardButton::Update);
  if (view.installed) {
    view.buttons.push_back(CardButton::ShowInFolder);
    view.buttons.push_back(CardButton::Uninstall);
  }
  if (!view.installed && can_install_now) view.buttons.push_back(CardButton::Install);
  if (stable_installed) view.buttons.push_back(CardButton::OpenStable);

  if (entry.job) view.progress = job_progress(*entry.job);
  return view;
}

// An installed copy or a running job keeps its card even while the channel is inactive, so it can
// still be opened, removed or followed. The results are positions in `state.entries`, in its
// order, and go stale when that list changes.
std::vector<std::size_t> card_indices(const NightlyState& state, bool active) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < state.entries.size(); ++i) {
    const model::AppEntry& e = state.entries[i];
    if (e.installed || e.job || (active && card_has_found(e))) out.push_back(i);
  }
  return out;
}

namespace {

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using nightly::CandidateKind;
using nightly::CardButton;

constexpr float CARD_ICON_SIZE = 48.0F;

std::string_view card_button_label(CardButton button) {
  switch (button) {
    case CardButton::Open: return tr::t("Open");
    case CardButton::Update: return tr::t("Update");
    case CardButton::ShowInFolder: return tr::t("Show in folder");
    case CardButton::Uninstall: return tr::t("Uninstall\u2026");
    case CardButton::Install: return tr::t("Install");
    case CardButton::OpenStable: return tr::t("Open stable");
  }
  // Reached only by a value outside the enum; such a button gets an empty label.
  return {};
}

// At most one button on a card is filled: Open needs an installed copy and Install needs none.
// Update therefore stays plain beside Open.
bool card_button_strong(CardButton button) { return button == CardButton::Open || button == CardButton::Install; }

}  // namespace

// Draws from top to bottom the title row, the installed build, the candidate, the buttons and the
// progress bar. Clicks change nothing directly; they go into `queues`.
void card(gui::Ui& ui, const app::Apps& apps, app::Queues& queues, const nightly::NightlyState& channel,
          const model::AppEntry& entry, bool active, std::int64_t now, const theme::Palette& palette) {
  const std::string id(entry.app->id);
  const nightly::CardView view = nightly::card_view(channel, entry, active, now, apps.is_installed(id));

  // Title row: icon, name and channel badge.
  ui.horizontal([&](gui::Ui& row) {
    row.set_min_height(row.spacing().interact_size.y);
    // The nightly artwork comes first, then the app's general image; with neither, the row starts
    // at the name.
    auto image = icons::nightly_image(row.ctx(), id);
    if (!image) image = icons::app_image(row.ctx(), id, true);
    if (image) {
      const gui::Response icon = row.add(image->fit_to_exact_size({CARD_ICON_SIZE, CARD_ICON_SIZE}));
      const std::string name = std::string(entry.app->name) + " \u00b7 " + std::string(tr::t("Developer Build"));
      widgets::support::report(icon, gui::access::Role::Image, tr::fmt(tr::t("{name} icon"), {{"name", name}}));
    }
    row.horizontal_wrapped([&](gui::Ui& names) {
      const gui::Response name =
          names.add(gui::Label(widgets::heading(std::string(entry.app->name), palette.ink_strong, views::CARD_NAME_SIZE)));
      widgets::support::report(name, gui::access::Role::Heading, entry.app->name);
      // `apps` holds the stable side of the same app and may have no entry for it, in which case
      // the badge reads just "Nightly".
      const model::AppEntry* stable = apps.entry(id);
      const bool only_nightly = stable != nullptr && stable->is_nightly_only(apps.os, apps.arch, apps.installs());
      widgets::badge(names, only_nightly ? tr::t("Nightly only") : tr::t("Nightly"), palette.accent_text);
    });
  });

  if (view.installed) {
    nightly::build_identity(ui, view.installed_version, tr::t("Installed \u00b7 {date}"), tr::t("Installed"), palette.ink,
                            palette.ink_muted);
  }
  if (view.candidate) {
    switch (view.candidate_kind) {
      case CandidateKind::UpdateAvailable:
        // Only this kind can follow an installed line, since the other two need an app that isn't
        // installed, so only this one adds space above.
        ui.add_space(2);
        nightly::build_identity(ui, view.candidate, tr::t("Update available \u00b7 {date}"), tr::t("Update available"),
                                palette.ink, palette.ink_muted);
        break;
      case CandidateKind::Available:
        nightly::build_identity(ui, view.candidate, tr::t("Available \u00b7 {date}"), tr::t("Available"), palette.ink,
                                palette.ink_muted);
        break;
      case CandidateKind::LastSeen:
        nightly::build_identity(ui, view.candidate, tr::t("Last seen \u00b7 {date}"), tr::t("Last seen"), palette.ink,
                                palette.ink_muted);
        if (view.cannot_install) {
          const std::string_view text = tr::t("This build can\u2019t be installed.");
          widgets::support::report_label(ui.add(gui::Label(gui::RichText(std::string(text))).wrap()), text);
        }
        break;
    }
  }

  if (!view.buttons.empty()) {
    ui.add_space(8);
    ui.horizontal_wrapped([&](gui::Ui& row) {
      for (const CardButton button : view.buttons) {
        gui::Button b{gui::RichText(std::string(card_button_label(button)))};
        if (card_button_strong(button)) {
          b.text.with_color(palette.on_solid);
          b.with_fill(palette.solid);
        }
        const gui::Response response = row.add(std::move(b));
        // The label is fetched again because `b` was moved into the row. Reporting comes before
        // the click test so that assistive technology learns of every button, not only a clicked
        // one.
        widgets::support::report_button(response, card_button_label(button));
        if (!response.clicked()) continue;
        const auto* release = entry.latest_release();
        switch (button) {
          case CardButton::Open: queues.actions.push_back({UiAction::SendNightly{cmd::Launch{id, {}}}}); break;
          // Both buttons send the same command with the release attached, and whether it replaces
          // a copy isn't part of it. Without a release the click queues nothing.
          case CardButton::Update:
          case CardButton::Install:
            if (release != nullptr)
              queues.actions.push_back({UiAction::SendNightly{cmd::InstallDeveloperBuild{id, *release}}});
            break;
          case CardButton::ShowInFolder: queues.actions.push_back({UiAction::SendNightly{cmd::Reveal{id}}}); break;
          // Uninstalling opens a dialog first; no removal command is queued from here.
          case CardButton::Uninstall: queues.open(app::Dialog{app::Dialog::DeveloperUninstall{id}}); break;
          // Starts the stable copy through the ordinary launch queue, while Open above sends its
          // launch to the nightly side under the same id.
          case CardButton::OpenStable: queues.launch_app(id); break;
        }
      }
    });
  }

  // Drawn last and independent of the buttons, so a job shows its progress even on a card that has
  // none. The fraction may be unset, for example while verifying.
  if (view.progress) {
    widgets::progress(ui, view.progress->fraction, view.progress->label, palette.accent, ui.available_width());
  }
}

}  // namespace palevo_launcher_ui::nightly
