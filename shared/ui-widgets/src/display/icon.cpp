#include "tovrin_ui_widgets/display/icon.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_widgets/display/tone.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::display::icon::Icon>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::display::icon::Icon>;

namespace tovrin_ui_widgets::display::icon {

namespace {
namespace color = tovrin_ui_contract::style::color;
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

tovrin_ui_contract::style::cache::Styled<IconStyle> Icon::style(const IconStyleKey& key,
                                                                const tovrin_ui_contract::style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  const color::StyleColor ink = color::token(t, key.tone ? tone::foreground(*key.tone) : ink_token(key.ink));
  IconStyle s;
  s.ink = {ink, ink, ink, color::token(t, ColorToken::TextDisabled), {}, {}};
  // The theme has small, medium and large icons; later steps take the large one.
  const std::uint8_t step = cx.size();
  s.size = step == 0 ? t.size.icon.sm : step == 1 ? t.size.icon.md : t.size.icon.lg;
  return {s, false};
}

gui::Vec2 Icon::measure(contract::MeasureCx<Icon>& m) const {
  const float side = m.style().size;
  return {side, side};
}

void Icon::paint(contract::steps::paint::PaintUi& p, contract::Cx<Icon>& cx) const {
  const auto& env = p.env();
  if (!env || !env.inherited().tokens) return;
  namespace draw = tovrin_ui_contract::primitives::draw;
  IconSpec spec = spec_;
  if (!spec.colour) {
    const contract::Motion motion = cx.motion();
    spec.colour = cx.style().ink.resolve(motion.mode, {}, {motion.hover, motion.press, motion.on});
  }
  const bool rtl = p.ui().layout().prefer_right_to_left();
  draw::SharedNotes notes;
  const draw::Draw d{p.ui().painter(), notes, *env.inherited().tokens, spec.ink, rtl, {}, rtl};
  d.icon(cx.content_rect(), spec);
}

tovrin_behavior::sense::Sense Icon::sense(const contract::Cx<Icon>& cx) const {
  if (cx.has_tooltip() || !cx.label().empty()) return tovrin_behavior::sense::Sense::HOVER;
  return {};
}

void Icon::access(tovrin_ui_contract::runtime::access::Access& a, const contract::Cx<Icon>& cx) const {
  if (cx.label().empty()) a.role = tovrin_ui_contract::runtime::access::NoNode{};
}

}  // namespace tovrin_ui_widgets::display::icon
