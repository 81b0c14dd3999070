/*
 * Draws the launcher's text and icon buttons and hands their responses back for the caller to act
 * on. A text button is measured from its laid-out label first and then given its space; the
 * response to that allocation picks a state, and tone and state together pick the colours.
 * Painting is skipped where the area isn't visible, but the space, the accessibility report and
 * the cursor are handled either way. Nothing is kept between frames.
 */
#include "widgets/buttons.hpp"

#include <gui/ui.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float BUTTON_HEIGHT = 34.0F;
constexpr float LABEL_PADDING = 32.0F;  // both sides together
constexpr float LABEL_SIZE = 11.0F;
constexpr float LABEL_LETTER_SPACING = 1.32F;
constexpr float HOVER_FACTOR = 0.8F;
constexpr float DISABLED_FACTOR = 0.5F;

enum class ButtonState : std::uint8_t { Idle, Hovered, Disabled };

struct ButtonLook {
  gui::Color32 fill;
  gui::Stroke outline;  // empty for none
  gui::Color32 label;
};

ButtonLook idle_look(const theme::Palette& p, ButtonTone tone) {
  switch (tone) {
    case ButtonTone::Solid: return {p.solid, {}, p.on_solid};
    case ButtonTone::Outline: return {p.canvas, {1.0F, p.line_strong}, p.ink};
    case ButtonTone::Danger: return {p.bad, {}, gui::WHITE};
  }
  // Reached only by a value outside the three tones, which gets a default look.
  return {};
}

ButtonLook button_look(const theme::Palette& p, ButtonTone tone, ButtonState state) {
  const ButtonLook idle = idle_look(p, tone);
  switch (state) {
    case ButtonState::Idle: return idle;
    case ButtonState::Hovered:
      // An outline button turns solid; the filled ones let the background through.
      if (tone == ButtonTone::Outline) return {p.solid, {}, p.on_solid};
      return {support::times(idle.fill, HOVER_FACTOR), {}, idle.label};
    case ButtonState::Disabled:
      // Fill, outline and label fade by the same factor while the outline keeps its width, so a
      // disabled outline button still differs from a filled one.
      return {support::times(idle.fill, DISABLED_FACTOR),
              {idle.outline.width, support::times(idle.outline.color, DISABLED_FACTOR)},
              support::times(idle.label, DISABLED_FACTOR)};
  }
  return idle;
}

}  // namespace

// The ink colour given here doesn't show on a drawn button: labelled_button overrides it with the
// look's label colour, so one layout serves every tone and state.
std::shared_ptr<const gui::Galley> button_label(const gui::Context& ctx, std::string_view text) {
  return caps(ctx, text, theme::MONO_BOLD, theme::palette(ctx).ink, LABEL_SIZE, LABEL_LETTER_SPACING);
}

gui::Response labelled_button(gui::Ui& ui, std::string_view label, std::string_view access_label, float min_width,
                              ButtonTone tone) {
  const theme::Palette p = theme::palette(ui.ctx());
  const auto galley = button_label(ui.ctx(), label);
  // A label 60 wide gives a button 92 wide; with a minimum of 120 it becomes 120, and the centred
  // label has 30 on each side.
  float width = galley->rect.width() + LABEL_PADDING;
  if (min_width > width) width = min_width;  // false for NaN
  auto [rect, response] = ui.allocate_exact_size({width, BUTTON_HEIGHT}, gui::Sense::click());

  // No pressed look, and never a hover look while disabled.
  ButtonState state = ButtonState::Idle;
  if (!ui.is_enabled()) {
    state = ButtonState::Disabled;
  } else if (response.hovered()) {
    state = ButtonState::Hovered;
  }
  if (ui.is_visible()) {
    const ButtonLook look = button_look(p, tone, state);
    ui.painter().add(gui::Shape{gui::shape::Rect{
        .rect = rect, .fill = look.fill, .stroke = look.outline, .stroke_kind = gui::StrokeKind::Inside}});
    if (!label.empty()) {
      const gui::Vec2 size = galley->rect.size();
      ui.painter().galley_with_override_text_color(rect.center() - size * 0.5F, galley, look.label);
    }
  }
  support::report_button(response, access_label);
  response.on_hover_cursor(gui::CursorIcon::PointingHand);
  return response;
}

gui::Response glyph_button(gui::Ui& ui, Glyph glyph, std::string_view hover) {
  const theme::Palette p = theme::palette(ui.ctx());
  auto [rect, response] = ui.allocate_exact_size({BUTTON_HEIGHT, BUTTON_HEIGHT}, gui::Sense::click());
  const bool hovered = response.hovered();
  if (ui.is_visible()) {
    // Hovering swaps the outline for a solid fill, so the glyph's colour has to switch with it.
    if (hovered) {
      ui.painter().rect_filled(rect, {}, p.solid);
    } else {
      ui.painter().rect_stroke(rect, {}, {1.0F, p.line}, gui::StrokeKind::Inside);
    }
    paint_glyph(ui.painter(), rect, glyph, hovered ? p.on_solid : p.ink_muted);
  }
  support::report_button(response, hover);
  support::tooltip(response, hover);
  response.on_hover_cursor(gui::CursorIcon::PointingHand);
  return response;
}

}  // namespace palevo_launcher_ui::widgets
