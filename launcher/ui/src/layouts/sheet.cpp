/*
 * Lays out the parts of a large dialog from nested ui callbacks, with colours read from the theme
 * palette or passed in. The hero band and the panels are frames stretched to the available width,
 * and the columns split that width in two. Rows follow the ui's reading direction through one
 * shared layout helper. Nothing is kept between calls, but the scroll bar styling changes the
 * caller's ui, and the visuals it returns have to be put back inside the scroll area.
 */
#include "layouts/sheet.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"
#include "widgets/focus.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::sheet {

namespace {

constexpr float MARK_SIDE = 44.0F;
constexpr float MARK_GAP = 6.0F;
constexpr float TITLE_SIZE = 26.0F;
constexpr float TITLE_GAP = 4.0F;
constexpr float STRIP_HEIGHT = 2.0F;
constexpr float CAPTION_GAP = 8.0F;
constexpr float PANEL_GAP = 14.0F;
// This and the three tints below are opacities out of 255: 18 gives about 7 percent accent, 23
// about 9.
constexpr float HERO_OPACITY_LIGHT = 18.0F;
constexpr float HERO_OPACITY_DARK = 23.0F;
constexpr int TRACK_TINT_LIGHT = 26;
constexpr int TRACK_TINT_DARK = 36;

gui::Layout line_layout(const gui::Ui& ui, gui::Align cross) {
  return ui.layout().prefer_right_to_left() ? gui::Layout::right_to_left(cross) : gui::Layout::left_to_right(cross);
}

// `accent` laid over `base` at opacity w / 255, in integers so that each channel rounds once.
gui::Color32 tinted_track(gui::Color32 base, gui::Color32 accent, int w) {
  // With base 200, accent 100 and w 26, the base adds 180 and the accent 10, which makes 190. The
  // cap matters because both parts are rounded, and a sum of 256 would wrap to 0 in eight bits.
  // `w` must lie within 0 to 255.
  const auto channel = [w](int b, int a) {
    const int x = a * w + 128;
    return static_cast<std::uint8_t>(std::min(255, (b * (255 - w) + 127) / 255 + (x + x / 256) / 256));
  };
  // Alpha counts the accent as opaque, so an opaque base stays at 255.
  return {channel(base.r, accent.r), channel(base.g, accent.g), channel(base.b, accent.b),
          static_cast<std::uint8_t>(std::min(255, (base.a * (255 - w) + 127) / 255 + w))};
}

}  // namespace

gui::Response hero(gui::Ui& ui, std::optional<std::string_view> mark, std::string_view title, std::string_view subtitle,
                   const std::function<void(gui::Ui&)>& extra) {
  const theme::Palette p = theme::palette(ui.ctx());
  gui::Frame frame;
  frame.inner_margin = {24.0F, 24.0F, 18.0F, 18.0F};
  frame.fill = widgets::support::times(p.accent, (p.dark ? HERO_OPACITY_DARK : HERO_OPACITY_LIGHT) / 255.0F);
  // Filled inside the frame's callback and dereferenced at the end, which relies on the callback
  // having run before show returns.
  std::optional<gui::Response> heading;
  const auto shown = frame.show(ui, [&](gui::Ui& inner) {
    // Without this the fill, the strip and the hairline would be only as wide as the content.
    inner.set_min_width(inner.available_width());
    const gui::Vec2 line{inner.available_width(), inner.spacing().interact_size.y};
    inner.allocate_ui_with_layout(line, line_layout(inner, gui::Align::Center), [&](gui::Ui& row) {
      if (mark) {
        const auto [rect, r] = row.allocate_exact_size({MARK_SIDE, MARK_SIDE}, gui::Sense::hover());
        widgets::support::paint_icon(row, *mark, rect, gui::WHITE);
        row.add_space(MARK_GAP);
      }
      row.vertical([&](gui::Ui& block) {
        block.spacing_mut().item_spacing.y = TITLE_GAP;
        heading = block.add(gui::Label(widgets::heading(std::string(title), p.ink_strong, TITLE_SIZE)));
        widgets::support::report(*heading, gui::access::Role::Heading, title);
        if (!subtitle.empty()) widgets::hud(block, subtitle, p.ink_faint);
      });
      // Runs after the mark and the title, so `extra` gets the room they leave. The first widget
      // it adds stands furthest right.
      row.with_layout(gui::Layout::right_to_left(gui::Align::Center), extra);
    });
  });
  // Over the fill, across the margins too.
  const gui::Rect r = shown.response.rect();
  if (ui.is_visible()) {
    ui.painter().rect_filled({r.min, {r.max.x, r.min.y + STRIP_HEIGHT}}, {}, p.accent);
    ui.painter().line_segment({r.min.x, r.max.y - 0.5F}, {r.max.x, r.max.y - 0.5F}, {1.0F, p.line});
  }
  return *heading;
}

void panel_with_heading(gui::Ui& ui, std::string_view caption, const std::function<void(gui::Ui&, gui::Id)>& body) {
  const theme::Palette p = theme::palette(ui.ctx());
  gui::Frame frame;
  frame.inner_margin = {14.0F, 14.0F, 12.0F, 12.0F};
  frame.stroke = {1.0F, p.line};
  frame.show(ui, [&](gui::Ui& inner) {
    inner.set_min_width(inner.available_width());
    const gui::Response heading = widgets::hud(inner, caption, p.ink_faint);
    inner.add_space(CAPTION_GAP);
    // Read before the body runs, so that focus interest registered by the body's controls counts
    // as new to heading_with_focus.
    const std::size_t stops = inner.ctx().focus_interest_count();
    body(inner, heading.id());
    // A control of the panel the program focuses shows with the caption it stands under.
    widgets::heading_with_focus(inner, heading.rect(), stops);
  });
  // Added after every panel, so the last one leaves this space below it as well.
  ui.add_space(PANEL_GAP);
}

void panel(gui::Ui& ui, std::string_view caption, const std::function<void(gui::Ui&)>& body) {
  panel_with_heading(ui, caption, [&](gui::Ui& inner, gui::Id) { body(inner); });
}

void columns(gui::Ui& ui, float gap, const std::function<void(gui::Ui&)>& left, const std::function<void(gui::Ui&)>& right) {
  // 615 available with a gap of 14 gives 300.5, floored to 300. A ui narrower than the gap gives 0
  // instead of a negative width.
  const float width = std::max(0.0F, std::floor((ui.available_width() - gap) / 2.0F));
  ui.allocate_ui_with_layout(ui.available_size(), line_layout(ui, gui::Align::Min), [&](gui::Ui& row) {
    // This spacing is what parts the columns, so it has to be the same gap that was taken off the
    // width above.
    row.spacing_mut().item_spacing.x = gap;
    // Pointers avoid copying the callbacks. `left` is placed first, so it stands on the right in a
    // right-to-left layout.
    for (const auto* column : {&left, &right}) {
      row.vertical([&](gui::Ui& col) {
        // Equal upper and lower limits fix the width, so a column with little content does not
        // pull the next one towards it.
        col.set_max_width(width);
        col.set_min_width(width);
        (*column)(col);
      });
    }
  });
}

gui::Visuals accent_scroll(gui::Ui& ui, gui::Color32 base, bool dark, gui::Color32 accent) {
  gui::Style& style = ui.style_mut();
  style.spacing.scroll_bar_width = 10.0F;
  style.spacing.scroll_handle_min_length = 12.0F;
  style.spacing.scroll_bar_inner_margin = 4.0F;
  style.spacing.scroll_bar_outer_margin = 0.0F;
  // Taken after the spacing changes and before the colours. Restoring it brings back the colours
  // alone, while the bar's measures stay in this ui.
  gui::Visuals saved = style.visuals;
  gui::Visuals& v = style.visuals;
  v.scroll_bar_corner_radius = gui::CornerRadius{};
  v.widgets.inactive.bg_fill = widgets::support::times(accent, 0.8F);
  v.widgets.hovered.bg_fill = accent;
  v.widgets.active.bg_fill = accent;
  v.extreme_bg_color = tinted_track(base, accent, dark ? TRACK_TINT_DARK : TRACK_TINT_LIGHT);
  // The bar takes the fills above, not the window's own scroll bar colours.
  v.scroll_bar_colors.reset();
  return saved;
}

}  // namespace palevo_launcher_ui::sheet
