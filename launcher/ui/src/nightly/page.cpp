// The developer-builds page: heading with its warning, the page actions, the notice panels, the
// storage notices and the grid of developer-build cards.

#include <algorithm>
#include <cmath>
#include <string>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "nightly/page.hpp"
#include "nightly/texts.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "widgets/caps.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::nightly {

namespace {

using app::Dialog;
using app::UiAction;

}  // namespace

// One app that must wait holds back the check for all of them. A retry_at of 1000 blocks at 999
// and no longer at 1000; with no statuses at all, only a running check blocks.
bool check_allowed(const NightlyState& state, std::int64_t now) {
  if (state.checking) return false;
  return std::none_of(state.statuses.begin(), state.statuses.end(),
                      [&](const auto& s) { return s.second.retry_at && *s.second.retry_at > now; });
}

namespace {

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;

constexpr float PAGE_TOP_GAP = 12.0F;
constexpr float PAGE_HEADING_GAP = 8.0F;
// Upper limit for the width of the warning's lines, so the paragraph doesn't stretch over a wide
// window.
constexpr float PAGE_WARNING_WIDTH = 600.0F;
constexpr float PAGE_PANEL_MARGIN = 12.0F;
constexpr float PAGE_GRID_GAP = 12.0F;
constexpr float CARD_MARGIN = 16.0F;
// Besides the stroke width this is the overlap between neighbouring cards and a part of each
// card's inset, so all three change together.
constexpr float CARD_BORDER = 1.0F;
constexpr float PAGE_HEADING_SIZE = 24.0F;

// The constants hold the source text and are looked up with tr::t when drawn. page_warning also
// compares the results with them to tell whether a translation was found.
constexpr std::string_view WARNING_TEMPLATE =
    TR("The developer channel is updated automatically every night with the latest code. {warning} Please use the "
       "stable channel for important work.");
constexpr std::string_view WARNING_SENTENCE =
    TR("It may have bugs, performance and stability issues, and unfinished work.");
// The same paragraph without a placeholder, for when the two-part form can't be used. Its wording
// has to be kept in step with the two parts above.
constexpr std::string_view WARNING_WHOLE =
    TR("The developer channel is updated automatically every night with the latest code. It may have bugs, "
       "performance and stability issues, and unfinished work. Please use the stable channel for important work.");

// The warning paragraph: the middle sentence in bold where the language allows the split.
gui::LayoutJob page_warning(const gui::Ui& ui, const theme::Palette& p, float wrap) {
  const gui::FontId body = ui.style().font_of(gui::TextStyle::body());
  gui::TextFormat plain;
  plain.font_id = body;
  plain.color = p.ink;
  gui::LayoutJob job;
  job.wrap.max_width = wrap;
  const std::string_view t = tr::t(WARNING_TEMPLATE);
  const std::string_view w = tr::t(WARNING_SENTENCE);
  const auto at = t.find("{warning}");
  // In the default language the looked-up text is the source text itself, so being equal to it
  // doesn't mean that a translation is missing.
  const bool source = tr::current() == i18n::lang::Lang{};
  // Both parts must be translated. If only the template were, a sentence in the source language
  // would stand in the middle of a translated paragraph.
  const bool translated = t != WARNING_TEMPLATE && w != WARNING_SENTENCE;
  // The fallback also covers a translation that lost its {warning} marker, as there is then no
  // place to put the bold sentence. It is one plain run with no line break of its own.
  if (at == std::string_view::npos || !(source || translated)) {
    job.append(tr::t(WARNING_WHOLE), 0.0F, plain);
    return job;
  }
  // The blank before the marker would be left hanging at the line's end, so "latest code. "
  // becomes "latest code." and the newline after it starts the bold sentence on its own line.
  std::string_view before = t.substr(0, at);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\t' || before.back() == '\n')) before.remove_suffix(1);
  job.append(before, 0.0F, plain);
  job.append("\n", 0.0F, plain);
  // Copied from the plain format so that only the font family differs; size and colour stay the
  // same.
  gui::TextFormat bold = plain;
  bold.font_id.family = theme::family(theme::BOLD);
  job.append(w, 0.0F, bold);
  // Skips just the marker. The text after it keeps its leading space, which parts it from the bold
  // sentence.
  job.append(t.substr(at + std::string_view("{warning}").size()), 0.0F, plain);
  return job;
}

// Measures on one unwrapped line in the button font. Padding isn't included; page_heading adds it.
float page_button_text_width(const gui::Ui& ui, std::string_view text) {
  const gui::FontId font = ui.style().font_of(gui::TextStyle::button());
  return gui::layout(ui.ctx(), gui::LayoutJob::single_line(std::string(text), font, gui::Color32{}))->rect.width();
}

// The heading and its warning paragraph.
void page_heading_block(gui::Ui& ui, const theme::Palette& p) {
  const gui::Response heading = ui.add(gui::Label(gui::RichText(std::string(tr::t("Developer Builds")))
                                                     .with_family(theme::family(theme::DISPLAY))
                                                     .with_size(PAGE_HEADING_SIZE)
                                                     .with_color(p.ink_strong)));
  widgets::support::report(heading, gui::access::Role::Heading, tr::t("Developer Builds"));
  ui.add_space(PAGE_HEADING_GAP);
  gui::LayoutJob warning = page_warning(ui, p, std::min(ui.available_width(), PAGE_WARNING_WIDTH));
  // The text is copied before the job is moved into the label below, and its line break becomes a
  // space so that it is reported as one running paragraph.
  std::string said = warning.text;
  std::ranges::replace(said, '\n', ' ');
  widgets::support::report_label(ui.add(gui::Label(std::move(warning)).wrap()), said);
}

// A `well` panel across the width: a strong line, a wrapping line and one button.
bool page_panel(gui::Ui& ui, const theme::Palette& p, std::string_view title, std::string_view text,
                std::string_view button) {
  // Set from within the frame's closure, which runs during show, so the result is ready on return
  // and is true in the frame of the click. Acting on it is left to the caller.
  bool clicked = false;
  gui::Frame frame;
  frame.fill = p.well;
  frame.inner_margin = gui::Margin::same(PAGE_PANEL_MARGIN);
  frame.show(ui, [&](gui::Ui& inner) {
    // Claims the whole width first; otherwise the panel would shrink to its longest line.
    inner.set_min_width(inner.available_width());
    widgets::support::report_label(
        inner.add(gui::Label(gui::RichText(std::string(title)).with_color(inner.visuals().strong_text_color()))), title);
    widgets::support::report_label(inner.add(gui::Label(gui::RichText(std::string(text))).wrap()), text);
    const gui::Response r = inner.button(std::string(button));
    widgets::support::report_button(r, button);
    clicked = r.clicked();
  });
  return clicked;
}

// "Check for updates" and "Turn off developer builds", each at least `width` wide.
void page_actions(gui::Ui& ui, app::Queues& queues, const nightly::NightlyState& channel, float width) {
  // While a check runs or an app has to wait, the button is still drawn but disabled, so the
  // layout doesn't jump.
  const bool can_check = nightly::check_allowed(channel, channel.now());
  const gui::Response check = ui.add_enabled(
      can_check, gui::Button(gui::RichText(std::string(tr::t("Check for updates")))).with_min_size({width, 0.0F}));
  widgets::support::report_button(check, tr::t("Check for updates"));
  // The button only queues an action; nothing is sent or switched while the page is being drawn.
  if (check.clicked()) queues.actions.push_back({UiAction::SendNightly{cmd::Check{true}}});
  const gui::Response off =
      ui.add(gui::Button(gui::RichText(std::string(tr::t("Turn off developer builds")))).with_min_size({width, 0.0F}));
  widgets::support::report_button(off, tr::t("Turn off developer builds"));
  if (off.clicked()) queues.actions.push_back({UiAction::SetNightly{false}});
}

// The heading block, beside the page actions when both fit, else above them.
void page_heading(gui::Ui& ui, const settings::Settings& settings, app::Queues& queues,
                  const nightly::NightlyState& channel) {
  const theme::Palette p = theme::palette(ui.ctx());
  // When developer builds are off or not available there are no page actions, so the heading gets
  // the full width. Page::ui then shows a panel with the button that fits the case.
  if (!(settings.nightly_enabled && channel.available)) {
    page_heading_block(ui, p);
    return;
  }
  // The wider label sets the width of both buttons, whatever the language: labels of 110 and 160
  // points with a padding of 8 give 160 + 16 = 176.
  const float label = std::max({0.0F, page_button_text_width(ui, tr::t("Check for updates")),
                                page_button_text_width(ui, tr::t("Turn off developer builds"))});
  const float actions_width = label + 2.0F * ui.spacing().button_padding.x;
  const float available = ui.available_width();
  if (!nightly::heading_beside_actions(available, actions_width)) {
    page_heading_block(ui, p);
    // When stacked, the buttons may be asked to be no wider than the page itself, which matters in
    // a very narrow window.
    page_actions(ui, queues, channel, std::min(actions_width, available));
    return;
  }
  // Heading, gap and actions add up to exactly the available width. The row's item spacing is set
  // to the same gap below, so it must not be added a second time.
  const float heading_width = available - nightly::HEADING_ACTIONS_GAP - actions_width;
  // Mirrored for right-to-left languages: the heading is still added first but then stands on the
  // right.
  const gui::Layout layout = ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Min)
                                                                : gui::Layout::left_to_right(gui::Align::Min);
  ui.allocate_ui_with_layout({available, 0.0F}, layout, [&](gui::Ui& row) {
    row.spacing_mut().item_spacing.x = nightly::HEADING_ACTIONS_GAP;
    const auto heading =
        row.allocate_ui_with_layout({heading_width, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& block) {
          block.set_min_width(heading_width);
          block.set_max_width(heading_width);
          page_heading_block(block, p);
        });
    // The heading has to be laid out before the actions, because its wrapped height is what they
    // are centred against.
    const float block_height = heading.response.rect().height();
    row.allocate_ui_with_layout({actions_width, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& side) {
      side.set_min_width(actions_width);
      side.set_max_width(actions_width);
      const float buttons = 2.0F * side.spacing().interact_size.y + side.spacing().item_spacing.y;
      // Centres the two stacked buttons and rounds to 1/32 point. A block of 101.3 and buttons of
      // 56 give 22.65, rounded to 22.65625; a heading lower than the buttons gives 0 and not a
      // negative offset.
      const float down = std::round(std::max(0.0F, (block_height - buttons) / 2.0F) * 32.0F) / 32.0F;
      side.add_space(down);
      page_actions(side, queues, channel, actions_width);
    });
  });
}

}  // namespace

// The heading, panels and backend line stay in place while the notices and cards scroll below
// them. Clicks leave through the queues, and the channel state is only read.
void Page::ui(gui::Ui& ui, const app::Apps& apps, const settings::Settings& settings, app::Queues& queues,
              const nightly::NightlyState& channel) {
  ui.add_space(PAGE_TOP_GAP);
  const theme::Palette p = theme::palette(ui.ctx());
  page_heading(ui, settings, queues, channel);
  ui.add_space(PAGE_HEADING_GAP);

  // At most one of the two panels shows. When the builds are both off and unavailable, the second
  // one does, since there is nothing left to turn off.
  if (settings.nightly_enabled && !channel.available) {
    if (page_panel(ui, p, tr::t("Developer builds aren't available on this platform yet."),
                   tr::t("Separate installs, settings and data. Turning this off keeps installed copies and their data."),
                   tr::t("Turn off developer builds"))) {
      queues.actions.push_back({UiAction::SetNightly{false}});
    }
  } else if (!settings.nightly_enabled) {
    if (page_panel(ui, p, tr::t("Developer builds are off."),
                   tr::t("Installed copies and their data are kept. To discover new builds, enable developer builds "
                         "in Settings."),
                   tr::t("Settings"))) {
      queues.open(Dialog{Dialog::Settings{}});
    }
  }
  // Separate from the panels: this line can appear below either of them, or with developer builds
  // on and available.
  if (!channel.backend) {
    const std::string_view line = tr::t("Developer build installation is unavailable on this platform.");
    widgets::support::report_label(ui.label(std::string(line)), line);
  }
  const std::int64_t now = channel.now();
  const bool active = settings.nightly_enabled && channel.available;
  // These are positions in channel.entries, not the entries themselves, so they hold only as long
  // as that list stays unchanged, here for the current frame.
  const std::vector<std::size_t> cards = nightly::card_indices(channel, active);

  // The normal spacing is kept here because the grid overwrites it further down; each card's
  // contents get it back.
  const float spacing_before = ui.spacing().item_spacing.y;
  const float spacing_x_before = ui.spacing().item_spacing.x;
  gui::ScrollArea::vertical().id_salt("nightly-page").show(ui, [&](gui::Ui& body) {
    // An inactive page shows every notice, including those that repeat an app's status. While
    // active, this list is not drawn here.
    if (!active) storage_notices(body, channel, false);
    body.add_space(PAGE_GRID_GAP);
    // Leaves only the scroll area's closure, after the notices and the gap have been added.
    if (cards.empty()) return;
    const nightly::CardGrid grid = nightly::card_grid(body.available_width());
    // Negative spacing lets neighbouring cards overlap by one border, so they share a 1-point line
    // instead of showing two side by side.
    body.spacing_mut().item_spacing.y = -CARD_BORDER;
    const gui::Layout row_layout = body.layout().prefer_right_to_left() ? gui::Layout::right_to_left(gui::Align::Min)
                                                                        : gui::Layout::left_to_right(gui::Align::Min);
    // Takes one row per pass and relies on grid.columns being at least 1 to move on. Seven cards
    // in three columns give the ranges 0-3, 3-6 and 6-7.
    for (std::size_t first = 0; first < cards.size(); first += grid.columns) {
      const std::size_t last = std::min(cards.size(), first + grid.columns);
      body.with_layout(row_layout, [&](gui::Ui& row) {
        row.spacing_mut().item_spacing.x = -CARD_BORDER;
        // Keeps each card's reserved paint slot and rectangle until the height of the whole row is
        // known.
        struct Placed {
          gui::ShapeIdx frame;
          gui::Rect rect;
        };
        std::vector<Placed> placed;
        float tallest = 0.0F;
        for (std::size_t i = first; i < last; ++i) {
          const model::AppEntry& e = channel.entries[cards[i]];
          // An empty shape holds a place in the paint order before the contents are drawn. The
          // frame needs the row's final height, but if added afterwards its fill would cover the
          // card.
          const gui::ShapeIdx frame = row.painter().add(gui::Shape{gui::shape::Noop{}});
          const auto shown = row.allocate_ui_with_layout(
              {grid.card_width, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& card) {
                card.set_min_width(grid.card_width);
                card.set_max_width(grid.card_width);
                card.spacing_mut().item_spacing = {0.0F, 0.0F};
                // 17 points on each side: the margin plus the border, which is drawn inside the
                // card's rectangle. A 300-point card keeps 300 - 34 = 266 for its contents.
                const float inset = CARD_MARGIN + CARD_BORDER;
                card.add_space(inset);
                card.horizontal_top([&](gui::Ui& line) {
                  line.add_space(inset);
                  const float inner = grid.card_width - 2.0F * inset;
                  line.allocate_ui_with_layout({inner, 0.0F}, gui::Layout::top_down(gui::Align::Min), [&](gui::Ui& content) {
                    content.set_min_width(inner);
                    content.set_max_width(inner);
                    content.spacing_mut().item_spacing = {spacing_x_before, spacing_before};
                    // The id comes from the app and not from the place in the grid, so what is
                    // tied to it stays with the app when cards move or the column count changes.
                    content.scope_builder(
                        gui::UiBuilder{}.id("nightly-card-" + std::string(e.app->id)),
                        [&](gui::Ui& scoped) { nightly::card(scoped, apps, queues, channel, e, active, now, p); });
                  });
                });
                card.add_space(inset);
              });
          placed.push_back({frame, shown.response.rect()});
          tallest = std::max(tallest, shown.response.rect().height());
        }
        // Every card of the row as tall as the tallest, its frame behind its contents.
        for (auto& card : placed) {
          // Only the lower edge moves: with cards of 120 and 150 points, both frames become 150
          // high while the contents stay at the top.
          card.rect.max.y = card.rect.min.y + tallest;
          row.painter().set(card.frame, gui::Shape{gui::shape::Rect{.rect = card.rect,
                                                                    .fill = p.canvas,
                                                                    .stroke = {CARD_BORDER, p.line_strong},
                                                                    .stroke_kind = gui::StrokeKind::Inside}});
        }
        // Reserves the height of the tallest card, so the next row starts below the stretched
        // frames.
        row.set_min_height(tallest);
      });
    }
  });
}

// Shared by this page and the details popup. Notices are drawn in the list's order, and an empty
// list draws nothing.
void storage_notices(gui::Ui& ui, const nightly::NightlyState& channel, bool skip_reported) {
  for (const auto& [app, reason] : channel.notices) {
    if (skip_reported) {
      const auto status = channel.statuses.find(app);
      // Skipped only when the text is the same. An app with no status, no problem or a different
      // problem still gets its notice, so no reason is lost.
      if (status != channel.statuses.end() && status->second.problem == reason) continue;
    }
    const std::string line = nightly::nightly_failure(app, reason, tr::t("{app} developer build: {reason}"));
    widgets::support::report_label(ui.add(gui::Label(gui::RichText(line)).wrap()), line);
  }
}

}  // namespace palevo_launcher_ui::nightly
