/*
 * Draws the sheets with fixed, made-up contents, so the same palette and size give the same
 * picture. Each sheet reads its colours from the theme of the context it is drawn in and places
 * its widgets in that Ui. Along the way it records the parts to be shown hovered through a pointer
 * that is null until a caller sets it, so a sheet can also be drawn with nothing collected. Where
 * a widget returns no response to record, the sheet works the hovered area out from fixed sizes,
 * and those numbers must follow the widget's own.
 */
#pragma once
// The pictures of the launcher's own widgets: the glyph sheet, and the controls sheet of buttons in
// every tone and state, segmented choices, split buttons, badges and progress bars, the window's
// header and a settings sheet. A widget shown
// hovered names itself with `hover_target`; the picture is then drawn once more with the pointer
// on it and that part pasted in, so one picture shows every hovered look.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gui/containers.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "artwork/icons.hpp"
#include "layouts/sheet.hpp"
#include "widgets/buttons.hpp"
#include "widgets/caps.hpp"
#include "widgets/choice.hpp"
#include "widgets/glyph.hpp"
#include "widgets/indicators.hpp"
#include "widgets/links.hpp"
#include "widgets/nav.hpp"
#include "widgets/rows.hpp"
#include "widgets/split.hpp"
#include "widgets/window.hpp"

namespace widget_scenes {

namespace theme = palevo_launcher_ui::theme;
namespace widgets = palevo_launcher_ui::widgets;

// A part of the picture to show hovered: what is pasted and where the pointer rests.
struct HoverTarget {
  // The two are separate because the pasted part can be larger than the widget under the pointer,
  // as with a whole row of choices where the pointer rests on one cell.
  gui::Rect paste;
  gui::Pos2 pointer;
};

// Set while a picture's frames collect their hover targets.
inline thread_local std::vector<HoverTarget>* HOVER_TARGETS = nullptr;

// Each call appends, with no check for duplicates, so a sheet drawn for several frames records its
// targets once per frame. The vector is not owned here and must outlive the time the pointer is
// set. The pointer is per thread, so sheets drawn on different threads don't mix their targets.
inline void hover_target(gui::Rect paste, gui::Pos2 pointer) {
  if (HOVER_TARGETS != nullptr) HOVER_TARGETS->push_back({paste, pointer});
}
// Suits a single widget, where the centre is certain to lie on it; a row of cells needs the form
// above to choose which cell.
inline void hover_target(const gui::Response& r) { hover_target(r.rect(), r.rect().center()); }

// std::pair turns each literal into a plain character pointer, so names of different lengths give
// one element type, which deducing the array's type requires. The sheet's rows loop over this
// list, so a glyph added here appears in each of them.
constexpr std::array GLYPHS = {
    std::pair{widgets::Glyph::Pause, "Pause"}, std::pair{widgets::Glyph::Close, "Close"},
    std::pair{widgets::Glyph::Refresh, "Refresh"}, std::pair{widgets::Glyph::Lock, "Lock"},
    std::pair{widgets::Glyph::Grip, "Grip"}, std::pair{widgets::Glyph::Pin, "Pin"},
    std::pair{widgets::Glyph::Pinned, "Pinned"},
};

// A row headed by a muted HUD caption in a fixed column.
template <class F>
void captioned_row(gui::Ui& ui, std::string_view caption, float caption_width, F&& add) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.horizontal([&](gui::Ui& row) {
    row.allocate_ui_with_layout({caption_width, 34}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& cell) {
      // Holds the column at its full width however short the caption is, so the contents of rows
      // given the same width start at the same x.
      cell.set_min_width(caption_width);
      widgets::hud(cell, caption, p.ink_faint);
    });
    // Runs at once, inside the row, so callers may capture their locals by reference.
    add(row);
  });
}

// Each glyph in a 34-point cell and a 16-point cell, and as a glyph button idle and hovered.
inline void glyph_sheet(gui::Ui& ui) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.add_space(6);
  widgets::eyebrow(ui, "01", "Glyphs");
  constexpr float CAPTION = 96;
  captioned_row(ui, "34 cell", CAPTION, [&](gui::Ui& row) {
    for (const auto& [glyph, name] : GLYPHS) {
      auto [rect, r] = row.allocate_exact_size({34, 34}, gui::Sense::hover());
      row.painter().rect_stroke(rect, {}, {1, p.line}, gui::StrokeKind::Inside);
      widgets::paint_glyph(row.painter(), rect, glyph, p.ink);
    }
  });
  captioned_row(ui, "16 cell", CAPTION, [&](gui::Ui& row) {
    for (const auto& [glyph, name] : GLYPHS) {
      auto [rect, r] = row.allocate_exact_size({34, 34}, gui::Sense::hover());
      // The layout still hands out 34-point cells, so these glyphs stand under those of the row
      // above. The small square is centred by stepping back 8 from the middle: in a cell from x
      // 100 to 134 the centre is 117 and the square runs from 109 to 125.
      const gui::Rect small = gui::Rect::from_min_size(rect.center() - gui::Vec2{8, 8}, {16, 16});
      row.painter().rect_stroke(small, {}, {1, p.line_strong}, gui::StrokeKind::Inside);
      widgets::paint_glyph(row.painter(), small, glyph, p.accent_text);
    }
  });
  captioned_row(ui, "Button", CAPTION, [&](gui::Ui& row) {
    for (const auto& [glyph, name] : GLYPHS) widgets::glyph_button(row, glyph, name);
  });
  captioned_row(ui, "Hovered", CAPTION, [&](gui::Ui& row) {
    // Made by the same call as the idle row; these buttons look hovered only once their recorded
    // targets are drawn with the pointer on them.
    for (const auto& [glyph, name] : GLYPHS) hover_target(widgets::glyph_button(row, glyph, name));
  });
}

// Values for the example choices below to select between; no setting is read or written through
// them here.
enum class Mode : std::uint8_t { System, Dark, Light };
enum class Shelf : std::uint8_t { All, Updates, Hidden };

// Buttons in every tone and state, the segmented choice touching and apart, split buttons side by
// side and stacked, badges and progress bars.
inline void controls_sheet(gui::Ui& ui) {
  const theme::Palette p = theme::palette(ui.ctx());
  ui.add_space(6);
  widgets::eyebrow(ui, "02", "Buttons");
  constexpr float CAPTION = 78;
  constexpr std::array TONES = {std::pair{widgets::ButtonTone::Solid, "Solid"},
                                std::pair{widgets::ButtonTone::Outline, "Outline"},
                                std::pair{widgets::ButtonTone::Danger, "Danger"}};
  for (const auto& [tone, name] : TONES) {
    captioned_row(ui, name, CAPTION, [&](gui::Ui& row) {
      // Three buttons per tone: idle, hovered, and disabled with the pointer on it. The label,
      // width and tone are the same in all three, so only the state differs.
      widgets::labelled_button(row, "Install", "Install", 110, tone);
      hover_target(widgets::labelled_button(row, "Install", "Install", 110, tone));
      row.add_enabled_ui(false, [&](gui::Ui& off) {
        hover_target(widgets::labelled_button(off, "Install", "Install", 110, tone));
      });
    });
  }
  captioned_row(ui, "Width", CAPTION, [&](gui::Ui& row) {
    // Width 0 is tried with an empty and a short label, then the short label again at 160, which
    // shows what the label and the width argument each do to the button's size.
    widgets::labelled_button(row, "", "Empty", 0, widgets::ButtonTone::Outline);
    widgets::labelled_button(row, "Open", "Open", 0, widgets::ButtonTone::Outline);
    widgets::labelled_button(row, "Open", "Open", 160, widgets::ButtonTone::Solid);
  });

  ui.add_space(4);
  widgets::eyebrow(ui, "03", "Choices");
  static const std::vector<widgets::ChoiceCell<Mode>> MODES = {
      {Mode::System, "Match system", "Match system"}, {Mode::Dark, "Dark", "Dark"}, {Mode::Light, "Light", "Light"}};
  // Rebuilt on each call, unlike the static list above, because the counts carry a colour of the
  // current palette; a static list would keep the first theme's colour in the other theme's
  // picture. The counts cover one without a colour of its own, one with a colour, and zero.
  const std::vector<widgets::ChoiceCell<Shelf>> shelves = {
      {Shelf::All, "All", "Every app", widgets::ChoiceCount{12, std::nullopt}},
      {Shelf::Updates, "Updates", "Apps with an update", widgets::ChoiceCount{3, p.warn}},
      {Shelf::Hidden, "Hidden", "Apps you hid", widgets::ChoiceCount{0, p.warn}},
  };
  captioned_row(ui, "Gap 0", CAPTION, [&](gui::Ui& row) {
    // A local set afresh on each call, so the same cell starts out selected in every frame.
    Mode mode = Mode::Dark;
    // The response covers the whole row, and all of it is pasted, so anything hovering changes in
    // the neighbouring cells is shown too. A row starting at x 90 gets the pointer at 96.
    const auto r = row.horizontal([&](gui::Ui& cells) { widgets::cells_apart(cells, MODES, mode, 0); }).response;
    // The first cell hovered.
    hover_target(r.rect(), {r.rect().min.x + 6, r.rect().center().y});
  });
  captioned_row(ui, "Gap 6", CAPTION, [&](gui::Ui& row) {
    Shelf shelf = Shelf::All;
    const auto r = row.horizontal([&](gui::Ui& cells) { widgets::cells_apart(cells, shelves, shelf, 6); }).response;
    // Six points in from the right edge, so the pointer lands on the last cell, the one with the
    // zero count.
    hover_target(r.rect(), {r.rect().max.x - 6, r.rect().center().y});
  });

  ui.add_space(4);
  widgets::eyebrow(ui, "04", "Split, badges, progress");
  // A long and a short wording for each half. The same pairs are laid out side by side at 260 and
  // 200 and stacked at 140, so the effect of the width on the wording can be compared.
  const std::array<std::string_view, 2> open{"Open 2.4.1", "Open"};
  const std::array<std::string_view, 2> seconds{"Update to 2.5.0", "Update"};
  const widgets::SplitPart open_part{"Open PhotoTovrin 2.4.1", widgets::ButtonTone::Outline, true};
  const widgets::SplitPart update_part{"Update PhotoTovrin to 2.5.0", widgets::ButtonTone::Solid, true};
  ui.horizontal_top([&](gui::Ui& row) {
    row.vertical([&](gui::Ui& col) {
      col.horizontal([&](gui::Ui& r) {
        widgets::split_button(r, open_part, update_part, widgets::split_layout(r.ctx(), open, seconds, false, 260));
      });
      col.horizontal([&](gui::Ui& r) {
        widgets::split_button(r, open_part, {update_part.text, widgets::ButtonTone::Solid, false},
                              widgets::split_layout(r.ctx(), open, seconds, false, 200));
      });
      col.horizontal([&](gui::Ui& badges) {
        widgets::badge(badges, "Update available", p.good);
        widgets::badge(badges, "Nightly", p.accent_text);
        widgets::badge(badges, "Installed", p.ink_muted);
      });
    });
    row.add_space(8);
    row.vertical([&](gui::Ui& col) {
      widgets::split_button(col, {open_part.text, widgets::ButtonTone::Outline, false},
                            {update_part.text, widgets::ButtonTone::Danger, true},
                            widgets::split_layout(col.ctx(), open, seconds, true, 140));
    });
  });
  ui.horizontal_top([&](gui::Ui& row) {
    // The fraction and the text are passed separately, so 0.4 and "40%" have to be changed
    // together. The second bar has no fraction at all, for work whose extent isn't known.
    widgets::progress(row, 0.4F, "Downloading 40%", p.accent, 200);
    row.add_space(8);
    widgets::progress(row, std::nullopt, "Installing", p.accent, 200);
  });
}

// A frameless window's header: the logo, a HUD link, the community links, the nav icons and the
// window buttons at the right edge, every one of them hovered.
inline void header_sheet(gui::Ui& ui) {
  const theme::Palette p = theme::palette(ui.ctx());
  const float width = ui.available_width();
  ui.allocate_ui_with_layout({width, 48}, gui::Layout::left_to_right(gui::Align::Center), [&](gui::Ui& row) {
    row.add_space(12);
    row.add(gui::Image(std::string(p.dark ? palevo_launcher_ui::icons::LOGO_LIGHT_INK : palevo_launcher_ui::icons::LOGO))
                .fit_to_exact_size({134.56204F, 14}));
    row.add_space(12);
    hover_target(widgets::hud_link(row, "GitHub", "https://example.org/palevo"));
    // Laid out from the right edge inwards: the window buttons come first and end up outermost,
    // then the bell, then the settings icon to its left.
    row.with_layout(gui::Layout::right_to_left(gui::Align::Center), [&](gui::Ui& end) {
      // The window buttons' places are computed, as no response is taken from the call: three
      // cells of 46 make 138. With the right edge at x 800 the cells start at 662, 708 and 754.
      const gui::Rect buttons = gui::Rect::from_min_size({end.max_rect().max.x - 138, end.max_rect().min.y}, {138, 48});
      widgets::window_buttons(end, 48);
      for (int i = 0; i < 3; ++i) {
        const gui::Rect cell = gui::Rect::from_min_size({buttons.min.x + 46.0F * static_cast<float>(i), buttons.min.y}, {46, 48});
        hover_target(cell, cell.center() + gui::Vec2{0, 4});
      }
      hover_target(widgets::nav_icon(end, palevo_launcher_ui::icons::BELL_ICON, "Announcements", 48));
      hover_target(widgets::nav_icon(end, palevo_launcher_ui::icons::SETTINGS_ICON, "Settings", 48));
    });
  });
  ui.painter().line_segment({0, 48.5F}, {width, 48.5F}, {1, p.line});
  ui.add_space(12);
  ui.horizontal([&](gui::Ui& row) {
    row.add_space(12);
    const auto links = widgets::community_links(widgets::CommunityRow::Footer, "https://example.org/invite");
    // The target after this row is found by arithmetic: 12 of padding and two steps of 28 give x
    // 68, and the 48-point header plus 12 of space gives y 60. Changing the padding, the icon size
    // or the header's height moves the link away from it.
    widgets::icon_links(row, links, 14, {});
  });
  // The third link hovered.
  hover_target(gui::Rect::from_min_size({12 + 2 * 28, 60}, {26, 26}), {12 + 2 * 28 + 13, 73});
}

// A settings sheet: the hero, two panels in columns, and the accent scroll bar beside them.
inline void settings_sheet(gui::Ui& ui) {
  const theme::Palette p = theme::palette(ui.ctx());
  palevo_launcher_ui::sheet::hero(ui, palevo_launcher_ui::icons::BRAND_MARK, "Settings", "Palevo Launcher 1.4.0",
                                  [](gui::Ui&) {});
  ui.add_space(4);
  // Recolours this Ui's visuals for the scroll bar and hands back the earlier ones, which the body
  // takes on again first thing. It has to come before the scroll area is shown; without the
  // restoring, the widgets inside would be drawn in the scroll bar's colours.
  const gui::Visuals saved = palevo_launcher_ui::sheet::accent_scroll(ui, p.canvas, p.dark, p.accent);
  gui::ScrollArea::vertical().max_height(ui.available_height() - 4).show(ui, [&](gui::Ui& body) {
    body.style_mut().visuals = saved;
    body.add_space(4);
    body.horizontal([&](gui::Ui& padded) {
      padded.add_space(12);
      padded.vertical([&](gui::Ui& inner) {
        // The left padding is the space added before this column, the right one comes from
        // narrowing it: of a body 600 wide, 588 are left after the first and 576 after the second.
        inner.set_max_width(inner.available_width() - 12);
        palevo_launcher_ui::sheet::columns(
            inner, 16,
            [&](gui::Ui& left) {
              palevo_launcher_ui::sheet::panel(left, "Updates", [&](gui::Ui& panel) {
                palevo_launcher_ui::widgets::setting_row(panel, "Check", 90, [&](gui::Ui& box, gui::Id) {
                  // The button's width repeats the 90 given to the row, so the two should change
                  // together.
                  widgets::labelled_button(box, "Daily", "Daily", 90, widgets::ButtonTone::Outline);
                });
                palevo_launcher_ui::widgets::setting_note(panel,
                                                          "The launcher looks for new versions in the background.");
              });
            },
            [&](gui::Ui& right) {
              palevo_launcher_ui::sheet::panel(right, "Community", [&](gui::Ui& panel) {
                panel.horizontal([](gui::Ui& row) {
                  widgets::icon_links(row, widgets::community_links(widgets::CommunityRow::SettingsPage, {}), 16, {});
                });
              });
            });
        palevo_launcher_ui::sheet::panel(inner, "Running in the background", [&](gui::Ui& panel) {
          bool on = true;
          panel.checkbox(on, "Keep running in the menu bar");
          // The repeated note makes the body taller, since the scroll bar has something to scroll
          // only when the contents exceed the area's height.
          for (int i = 0; i < 4; ++i)
            palevo_launcher_ui::widgets::setting_note(panel, "Closing the window keeps the launcher in the menu bar.");
        });
      });
    });
  });
}

}  // namespace widget_scenes
