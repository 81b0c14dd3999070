// The release notes sheet of one app's latest release: a hero with icon, name, version and date,
// the notes in a scroll area that follows the window's zoom, and a footer with the release page.

#include <algorithm>
#include <string>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/kit.hpp"
#include "dialogs/release_notes.hpp"
#include "dialogs/sizes.hpp"
#include "layouts/notes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "layouts/sheet.hpp"
#include "models/views.hpp"
#include "widgets/links.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Dialog;
using app::Release;

namespace tr = i18n::translate;

// Height held back under the notes for the rule and the footer: 1 for the line, 32 for the
// footer's top and bottom margins, which leaves 35 for its row. Change it together with those, or
// the sheet outgrows the height it was given.
constexpr float NOTES_FOOTER_ROOM = 68.0F;
constexpr float NOTES_MARGIN = 24.0F;


}  // namespace

void NotesDialog::ui(gui::Ui& ui, bool& close, const app::Apps& apps, const Dialog::Notes& payload) {
  const model::AppEntry* e = apps.entry(payload.app);
  const Release* latest = e == nullptr ? nullptr : e->latest_release();
  if (latest == nullptr) {
    close = true;
    return;
  }
  const Release release = *latest;
  const theme::Palette p = theme::palette(ui.ctx());
  const gui::Vec2 window = dialog_kit::window_size(ui.ctx());
  // For a 1000 by 800 window at zoom 1.5 the box is min(1320, 936) = 936 wide and at most
  // min(1140, 752) = 752 high.
  const dialog_sizes::NotesBox box = dialog_sizes::notes(window.x, window.y, zoom);
  dialog_kit::set_width(ui, box.width);
  // With no gaps between hero, notes, rule and footer, the heights reckoned below add up to the
  // sheet's.
  ui.spacing_mut().item_spacing.y = 0.0F;

  std::string subtitle;
  if (release.published_at) subtitle = tr::fmt(tr::t("Released {date}"), {{"date", views::date_text(*release.published_at)}});
  const auto mark = dialog_kit::app_icon_uri(payload.app);
  const std::string title = std::string(e->app->name) + " " + release.version_label();
  const float top = ui.cursor().min.y;
  dialog_kit::name_dialog(
      ui, sheet::hero(ui, mark ? std::optional<std::string_view>(*mark) : std::nullopt, title, subtitle, [](gui::Ui&) {}));
  // The hero's height is known only once it is drawn, so it is read from how far the cursor moved.
  const float hero_height = ui.cursor().min.y - top;

  // Of a 752 high box, a 120 high hero leaves 752 - 120 - 68 = 564 for the notes; a very short
  // window leaves 0, never less.
  const float notes_height = std::max(0.0F, box.max_height - hero_height - NOTES_FOOTER_ROOM);
  const gui::Visuals saved = sheet::accent_scroll(ui, p.canvas, p.dark, p.accent);
  gui::ScrollArea::vertical()
      .id_salt("release-notes")
      .auto_shrink(false, true)
      .max_height(notes_height)
      .show(ui, [&](gui::Ui& area) {
        // The accent colours are meant for the scroll bar alone, so the content gets the saved
        // visuals back here, and the rest of the sheet after the area.
        area.style_mut().visuals = saved;
        gui::Frame frame;
        frame.inner_margin = gui::Margin::same(NOTES_MARGIN);
        frame.show(area, [&](gui::Ui& inner) {
          inner.set_min_width(inner.available_width());
          if (!release.notes.empty()) {
            // Parsed once per release, not every frame.
            notes::show_parsed(inner, *notes::parsed_release(inner, payload.app, release.tag, release.notes), zoom);
          } else {
            dialog_kit::sentence(inner, tr::t("These notes weren't fetched (GitHub's request limit was reached). "
                                              "They're on the release page."));
          }
        });
      });
  ui.style_mut().visuals = saved;
  const gui::Rect rule = ui.cursor();
  // Half a point down centres the one-point line in the one point of space added after it.
  ui.painter().line_segment({ui.max_rect().min.x, rule.min.y + 0.5F}, {ui.max_rect().max.x, rule.min.y + 0.5F},
                            {1.0F, p.line});
  ui.add_space(1);

  gui::Frame footer;
  footer.inner_margin = gui::Margin{NOTES_MARGIN, NOTES_MARGIN, 16.0F, 16.0F};
  footer.show(ui, [&](gui::Ui& inner) {
    inner.set_min_width(inner.available_width());
    inner.horizontal([&](gui::Ui& row) {
      widgets::hud_link(row, tr::t("Open on GitHub"), release.html_url);
      row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& end) {
        if (dialog_kit::button(end, tr::t("Close"), 90, widgets::ButtonTone::Outline).clicked()) close = true;
      });
    });
  });
}

}  // namespace palevo_launcher_ui::dialogs
