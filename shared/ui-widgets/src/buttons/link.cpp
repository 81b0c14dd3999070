#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_widgets/buttons/link.hpp"

#include <limits>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::buttons::link::Link>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::buttons::link::Link>;

namespace tovrin_ui_widgets::buttons::link {

namespace link_local {
namespace text = tovrin_ui_contract::primitives::text;

text::TextRun run_of(const tovrin_ui_contract::runtime::env::label::Label& label,
                     const tovrin_ui_contract::runtime::env::Env& env, std::uint8_t role, bool underline) {
  static const tovrin_i18n::words::Words english;
  const auto& words = env.inherited().words ? *env.inherited().words : english;
  text::TextRun run;
  auto span = tovrin_ui_contract::style::span::Span::owned(label.text(words));
  span.underline = underline;
  run.spans.push_back(std::move(span));
  run.role = role;
  run.overflow = text::overflow::TRUNCATE_END;
  return run;
}
}  // namespace link_local

tovrin_ui_contract::style::cache::Styled<LinkStyle> Link::style(const LinkStyleKey&,
                                                                const tovrin_ui_contract::style::cx::StyleCx& cx) {
  LinkStyle s;
  s.text = cx.link_look(true);
  return {s, false};
}

gui::Vec2 Link::measure(contract::MeasureCx<Link>& m) const {
  const auto laid = m.layout_at(link_local::run_of(text, m.env(), m.style().text.role, false),
                                std::numeric_limits<float>::infinity());
  return {laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
}

void Link::paint(contract::steps::paint::PaintUi& p, contract::Cx<Link>& cx) const {
  const auto env = p.env();
  if (!env.inherited().tokens) return;
  const auto m = cx.motion();
  auto run = link_local::run_of(text, env, cx.style().text.role, m.hover > 0.5F);
  run.colour = cx.style().text.ink.resolve(m.mode, {}, {m.hover, m.press, 0.0F});
  tovrin_ui_contract::primitives::draw::SharedNotes notes;
  const bool rtl = tovrin_ui_contract::layout::facts::right_to_left(*p.env());
  const tovrin_ui_contract::primitives::draw::Draw d{p.ui().painter(), notes, *env.inherited().tokens,
                                                    tovrin_ui_contract::primitives::draw::Ink::Normal, rtl, {}, rtl};
  d.text_on_centre_line(cx.rect(), run);
}

}  // namespace tovrin_ui_widgets::buttons::link
