// The tab's resolved style, per mode, title accent, size and look.

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/display/progress.hpp"
#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tovrin_ui_widgets::tabs::tab {

using namespace tovrin_ui_contract::widget;

namespace tab_style_local {

using Tokens = tovrin_theme::tokens::Tokens;
using Flags = tovrin_theme::stateful::Flags;

gui::Color32 tok(const Tokens& t, ColorToken c) { return token(t, c); }

// Rounds before clamping, and clamps before the cast to a byte: a radius of 6.5 becomes 7 and one
// of 300 becomes 255 instead of wrapping.
std::uint8_t corner(float radius) {
  return static_cast<std::uint8_t>(std::clamp(std::round(radius), 0.0F, 255.0F));
}

// Without the on colours the look has nothing separate for a chosen tab, and tab_style then adds
// no selected override to it.
StateColors lit(gui::Color32 rest, gui::Color32 hover, gui::Color32 pressed, gui::Color32 disabled,
                std::optional<std::array<gui::Color32, 4>> on = std::nullopt) {
  return StateColors{rest, hover, pressed, disabled, {}, on};
}

}  // namespace tab_style_local
using namespace tab_style_local;

Styled<TabStyle> tab_style(const TabStyleKey& key, const StyleCx& cx) {
  const Tokens& t = cx.tokens();
  const StripMode mode = key.mode;
  const bool large = key.large;
  const bool whole = mode == StripMode::Whole || mode == StripMode::WholeFading;
  const bool fading = mode == StripMode::WholeFading;
  const gui::Color32 clear{};
  TabStyle s;

  s.indicator = cx.ui_tokens().high_contrast() && !whole;
  s.indicator_colour = tok(t, ColorToken::AccentSolid);

  // Texts: the title quiet until chosen, the count quieter still.
  const gui::Color32 muted = tok(t, ColorToken::TextMuted);
  const gui::Color32 normal = tok(t, ColorToken::TextNormal);
  const gui::Color32 off = tok(t, ColorToken::TextDisabled);
  const gui::Color32 accent_text = tok(t, ColorToken::AccentText);
  const gui::Color32 faint = tok(t, ColorToken::TextFaint);
  using R = TextRole;
  // The fading test comes first, so large has no effect on the role there. Elsewhere a large tab
  // or a Whole strip takes Body, and a small Closable or Overflow tab takes Label.
  s.selected_role = fading ? R::BodyStrong : (large || mode == StripMode::Whole) ? R::Body : R::Label;
  // Outside the fading mode both roles are the same, so choosing a tab changes its colour but not
  // its text role.
  s.unselected_role = fading ? R::Body : s.selected_role;
  StateColors title = lit(muted, muted, muted, off, std::array{normal, normal, normal, off});
  if (fading) {
    title.on = std::array{accent_text, accent_text, accent_text, off};
    // Reads title.on, so it has to follow the line that sets it. The accent then shows at rest
    // too, while a disabled title keeps the disabled colour.
    if (key.accent_title) title = lit(accent_text, accent_text, accent_text, off, title.on);
  }
  s.text_looks[0] = TextLook{title, std::nullopt, s.selected_role};
  s.text_looks[1] =
      TextLook{lit(faint, faint, faint, off, std::array{faint, faint, faint, off}), std::nullopt, R::Caption};
  s.icon_look = TextLook{title, std::nullopt, s.selected_role};

  // The surface behind the tab.
  const gui::Color32 panel = tok(t, ColorToken::SurfacePanel);
  const gui::Color32 hover = tok(t, ColorToken::StateHover);
  const gui::Color32 control = tok(t, ColorToken::SurfaceControl);
  if (mode == StripMode::Overflow && key.look == TabLook::Pill) {
    // There are no on colours here, so the override step below skips this look; the pill carries
    // the hover and chosen colours instead.
    s.surface_look.fill = lit(clear, clear, clear, clear);
    s.pill = Pill{lit(clear, control, control, clear, std::array{control, control, control, clear}),
                  gui::CornerRadius::same(corner(t.shape.radius.control)), t.size.control.sm};
  } else if (mode == StripMode::Overflow && key.look == TabLook::Filled) {
    s.surface_look.fill = lit(clear, hover, hover, clear, std::array{control, control, control, clear});
  } else if (mode == StripMode::Whole) {
    s.surface_look.fill = lit(clear, clear, clear, clear);
  } else if (fading) {
    // The chosen colours are present but clear, which takes the hover fill off a chosen tab; their
    // zero alpha also keeps the override step from adding one.
    s.surface_look.fill = lit(clear, hover, clear, clear, std::array{clear, clear, clear, clear});
    s.surface_look.radius = gui::CornerRadius::same(corner(t.shape.radius.sm));
  } else {
    // Reached by Closable, and by Overflow with a look other than Pill or Filled.
    s.surface_look.fill = lit(clear, panel, panel, clear, std::array{panel, panel, panel, clear});
  }

  // The contract paints surfaces by state flags without the selection amount: a chosen tab's fill
  // is its flag override.
  if (s.surface_look.fill.on) {
    const gui::Color32 chosen = (*s.surface_look.fill.on)[0];
    if (chosen.a != 0) s.surface_look.fill.overrides.emplace_back(tovrin_theme::stateful::Flags{Flags::SELECTED}, chosen);
  }

  // Sizes.
  s.gap = t.space.gap.inline_;
  s.icon_size = t.size.icon.sm;
  s.close_size = t.size.icon.md;
  s.end_padding = whole ? t.space.gap.section : 0.0F;
  // Follows the selected role for chosen and unchosen tabs alike, so a fading tab keeps one line
  // height while its role moves between Body and BodyStrong.
  s.line_height = tovrin_ui_contract::runtime::theme::type_style(t.typography, s.selected_role).line_height;
  s.second_line_height = t.typography.caption.line_height;
  s.underline_offset = t.space.gap.tight;
  s.indicator_thickness = t.stroke.thick;
  s.whole_modes = whole;
  s.fading_mode = fading;
  s.underline_colour = normal;
  s.dot_size = t.size.handle.sm;
  s.dot_fill = tok(t, ColorToken::AccentSolid);
  s.dot_ring = tok(t, ColorToken::LineMark);
  s.dot_stroke = t.stroke.thin;
  s.separator = mode == StripMode::Closable;
  s.progress_height =
      display::progress::Progress::style(display::progress::ProgressStyleKey{}, cx).style.thickness();

  float height = 0.0F;
  float pad = 0.0F;
  switch (mode) {
    case StripMode::Closable:
    case StripMode::Overflow:
      // Size wins over mode: a large Overflow tab takes tab_large, and panel_header applies to the
      // small one.
      height = large ? t.size.bar.tab_large : mode == StripMode::Overflow ? t.size.panel_header : t.size.bar.tab;
      pad = 2.0F * t.space.pad.control;
      break;
    case StripMode::Whole:
      // Sums the text line, the underline offset and the indicator thickness: a line of 20, a gap
      // of 4 and a stroke of 2 would give 26. The padding stays 0 in this mode.
      height = t.typography.body.line_height + t.space.gap.tight + t.stroke.thick;
      break;
    case StripMode::WholeFading:
      height = t.size.bar.tab + t.space.gap.tight;
      pad = t.space.gap.item + t.space.gap.tight;
      break;
  }
  s.block.pad = {pad, pad, 0.0F, 0.0F};
  s.block.min_height = height;
  s.block.further = {s.gap, 0.0F};
  return {std::move(s), false};
}

}  // namespace tovrin_ui_widgets::tabs::tab
