/*
 * Measures and paints a muted, wrapping line of body text for a collection that has nothing to
 * list. One helper builds the text run and another the insets, and the style, the painting and the
 * height calculation draw on them, so the space a host sets aside matches what is painted. A host
 * can ask for the height with only a context, then show the text at a rectangle of its own
 * choosing.
 */
#include "tovrin_ui_contract/contract/items/empty_text.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

TOVRIN_UI_CONTRACT_SOURCE(tovrin_ui_contract::contract::items::empty_text::EmptyText);

namespace tovrin_ui_contract::contract::items::empty_text {

namespace {

namespace text = primitives::text;

text::TextRun empty_run(std::string_view t) {
  text::TextRun run;
  run.spans.push_back(style::span::Span::of_static(t));
  run.overflow = text::overflow::WRAP;
  return text::TextRun::with_role(std::move(run), text::role::BODY);
}

// The horizontal and vertical insets.
std::pair<float, float> empty_insets(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens) {
  return {tokens.tokens->space.pad.regular, tokens.tokens->space.gap.tight};
}

// Text that could not be laid out counts as zero high.
float empty_height(const text::TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }

}  // namespace

style::cache::Styled<EmptyTextStyle> EmptyText::style(const EmptyTextStyleKey&, const style::cx::StyleCx& cx) {
  EmptyTextStyle s;
  const auto ink = runtime::theme::color::token(cx.tokens(), runtime::theme::color::ColorToken::TextMuted);
  s.text = style::look::TextLook{style::look::StateColors::all(ink), std::nullopt, style::look::ROLE_BODY};
  const auto [h, v] = empty_insets(cx.ui_tokens());
  // The order is left, right, top, bottom, which painting relies on when it indexes the array.
  s.insets.pad = {h, h, v, v};
  return {std::move(s), false};
}

gui::Vec2 EmptyText::measure(MeasureCx<EmptyText>& m) const {
  const runtime::env::Env env = runtime::env::Env::of(m.ui);
  // With no width given, the infinite width keeps the text from wrapping at all.
  const float width = m.room.width.value_or(std::numeric_limits<float>::infinity());
  const std::string t = env.text_of(text);
  const text::RunLook look{env.inherited().tokens.get(), {}, runtime::font_facts::stack_facts(m.ui.ctx()),
                           m.ui.layout().prefer_right_to_left()};
  const text::TextLayout l = empty_run(t).layout(m.ui.ctx(), look, width);
  return {l.width(), empty_height(l)};
}

void EmptyText::paint(gui::Ui& ui, Cx<EmptyText>& cx) const {
  const runtime::env::Env& env = cx.env();
  const EmptyTextStyle& s = cx.style();
  const bool rtl = ui.layout().prefer_right_to_left();
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw d{ui.painter(), notes, *env.inherited().tokens, primitives::draw::Ink::Normal, rtl, {},
                                 rtl};
  const gui::Rect r = cx.rect();
  const auto& p = s.insets.pad;
  // The far edges never cross the near ones: a rectangle 0..10 with insets of 8 gives 8..8, an
  // empty width instead of a negative one.
  const gui::Rect inner{{r.min.x + p[0], r.min.y + p[2]},
                        {std::max(r.max.x - p[1], r.min.x + p[0]), std::max(r.max.y - p[3], r.min.y + p[2])}};
  const tovrin_theme::stateful::State state = env->enabled ? tovrin_theme::stateful::State::Rest : tovrin_theme::stateful::State::Disabled;
  const std::string shown = env.text_of(text);
  text::TextRun run = empty_run(shown);
  run.colour = s.text.ink.resolve(state, {}, {});
  auto [laid, pos] = d.place_text(inner, run);
  d.galley(laid, pos);
}

// The same text serves as the content and as the component's label, and the caller's id becomes
// its identity.
Response show(gui::Ui& ui, gui::Id id, const Label& text, gui::Rect rect) {
  EmptyText e;
  e.text = text;
  e.common_mut().id = id;
  e.common_mut().label = text;
  std::optional<EmptyText> slot(std::move(e));
  return contract::show_leaf(slot, ui, Placement::at(rect));
}

// Takes the insets off the width before wrapping and adds the vertical ones back afterwards. With
// a width of 200 and insets of 12 and 4, the text wraps at 176, and a 20 high result gives 28. The
// environment must hold tokens, as they are dereferenced without a check.
float height(const gui::Context& ctx, const runtime::env::Env& env, const Label& text, float width) {
  const auto& tokens = *env.inherited().tokens;
  const auto [h, v] = empty_insets(tokens);
  const std::string t = env.text_of(text);
  const text::RunLook look{&tokens, {}, runtime::font_facts::stack_facts(ctx), false};
  const text::TextLayout l = empty_run(t).layout(ctx, look, std::max(width - 2.0F * h, 0.0F));
  return empty_height(l) + 2.0F * v;
}

}  // namespace tovrin_ui_contract::contract::items::empty_text
