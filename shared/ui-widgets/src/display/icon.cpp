/*
 * Draws a square icon whose side comes from the theme's icon sizes and whose colour comes from the
 * icon itself or the style. Hover sensing and the accessibility node both depend on whether a
 * label is set.
 */
#include "tovrin_ui_widgets/display/icon.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "display/tone.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::icon::Icon);

namespace tovrin_ui_widgets::display::icon {

using namespace tovrin_ui_contract::widget;

namespace {
namespace color = tovrin_ui_contract::runtime::theme::color;
using tovrin_theme::tokens::color::ColorToken;

ColorToken ink_token(Ink ink) {
  switch (ink) {
    case Ink::OnStrong:
      return ColorToken::TextOnStrong;
    case Ink::Accent:
      return ColorToken::AccentText;
    case Ink::Normal:
      break;
  }
  return ColorToken::TextNormal;
}
}  // namespace

Styled<IconStyle> Icon::style(const IconStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  // A tone takes precedence over the ink, which is then ignored.
  const color::StyleColor ink = token(t, key.tone ? tone::foreground(*key.tone) : ink_token(key.ink));
  IconStyle s;
  s.ink = {ink, ink, ink, token(t, ColorToken::TextDisabled), {}, {}};
  s.size = cx.by_size(t.size.icon.sm, t.size.icon.md);
  return {s, false};
}

gui::Vec2 Icon::measure(MeasureCx<Icon>& m) const {
  const float side = m.style().size;
  return {side, side};
}

void Icon::paint(PaintUi& p, Cx<Icon>& cx) const {
  IconSpec spec = spec_;
  // A colour set on the icon wins over the style and does not react to hover or press.
  if (!spec.colour) {
    const Motion motion = cx.motion();
    spec.colour = cx.style().ink.resolve(motion.mode, {}, {motion.hover, motion.press, motion.on});
  }
  p.draw(spec.ink).icon(cx.content_rect(), spec);
}

tovrin_behavior::sense::Sense Icon::sense(const Cx<Icon>& cx) const {
  // A labelled icon senses hover even without a tooltip.
  if (cx.has_tooltip() || !cx.label().empty()) return tovrin_behavior::sense::Sense::HOVER;
  return {};
}

void Icon::access(Access& a, const Cx<Icon>& cx) const {
  // Without a label there is nothing to announce, so the icon gets no node.
  if (cx.label().empty()) a.role = tovrin_ui_contract::runtime::access::NoNode{};
}

}  // namespace tovrin_ui_widgets::display::icon
