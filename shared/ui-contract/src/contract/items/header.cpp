/*
 * Sizes and paints one column header cell: its title, sort mark, remove icon and resize edge. The
 * room left for the title is worked out first, the text is truncated to it, and the plan then
 * places title and sort icon from the resulting width. Both steps must get the same inset, remove
 * width and icon sizes, or the truncated text would not fit its place. A custom painter can
 * replace the title and sort mark, while the remove icon and the edge are still painted by the
 * cell.
 */
#include "tovrin_ui_contract/contract/items/header.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

TOVRIN_UI_CONTRACT_SOURCE(tovrin_ui_contract::contract::items::header::HeaderText);

namespace tovrin_ui_contract::contract::items::header {

namespace {

namespace text = primitives::text;
using runtime::theme::color::ColorToken;

// The title is cut at its end instead of wrapped, so a narrow column never makes the header taller
// by adding lines.
text::TextRun header_run(std::string_view t) {
  text::TextRun run;
  run.spans.push_back(style::span::Span::of_static(t));
  run.overflow = text::overflow::TRUNCATE_END;
  return text::TextRun::with_role(std::move(run), text::role::LABEL);
}

text::RunLook header_look(const gui::Context& ctx, const runtime::env::Env& env, gui::Color32 ink, bool rtl) {
  return text::RunLook{env.inherited().tokens.get(), ink, runtime::font_facts::stack_facts(ctx), rtl};
}

void header_icon(const gui::Ui& ui, const runtime::env::Env& env, bool rtl, gui::Rect square, std::string_view name,
                 gui::Color32 colour) {
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw d{ui.painter(), notes, *env.inherited().tokens, primitives::draw::Ink::Normal, rtl, {},
                                 rtl};
  primitives::icon::IconSpec spec;
  spec.colour = colour;
  spec.source.v = primitives::icon::source::Named{std::string(name)};
  d.icon(square, spec);
}

}  // namespace

style::cache::Styled<HeaderTextStyle> HeaderText::style(const HeaderTextStyleKey&, const style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  HeaderTextStyle s;
  s.resize_line = style::paint::resize_line_look(t);
  s.active_edge = runtime::theme::color::token(t, ColorToken::AccentSolid);
  s.active_edge_width = t.stroke.medium;
  s.icon_size = t.size.icon.sm;
  s.icon_gap = t.space.gap.tight;
  s.text_colour = runtime::theme::color::token(t, ColorToken::TextMuted);
  s.sorted_colour = runtime::theme::color::token(t, ColorToken::TextNormal);
  return {std::move(s), false};
}

// Takes both insets, the remove area and, when sorted, the icon with its gap off the cell. A cell
// of 100 with inset 8, remove width 16, icon 12 and gap 4 leaves 52, or 68 unsorted. Too narrow a
// cell gives 0.
float title_room(gui::Rect cell, float inset, float remove_width, bool sorted, float icon_size, float icon_gap) {
  const float room = (cell.max.x - inset) - (cell.min.x + inset) - remove_width;
  const float mark = sorted ? icon_gap + icon_size : 0.0F;
  return std::max(room - mark, 0.0F);
}

CellPlan plan(gui::Rect cell, bool rtl, float inset, float remove_width, float title_width, bool end_aligned,
              bool sorted, float icon_size, float icon_gap) {
  const float t = title_room(cell, inset, remove_width, sorted, icon_size, icon_gap);
  const float w = std::isnan(t) ? title_width : std::min(title_width, t);
  const float shift = end_aligned ? t - w : 0.0F;
  CellPlan out;
  if (!rtl) {
    const float start = cell.min.x + inset + shift;
    // Guards cells narrower than their insets and remove area, where the difference goes negative
    // and would turn the title rectangle inside out.
    const float span = std::max(0.0F, (cell.max.x - inset - remove_width) - start);
    out.title = {{start, cell.min.y}, {start + std::min(w, span), cell.max.y}};
  } else {
    const float end = cell.max.x - inset - shift;
    const float span = std::max(0.0F, end - (cell.min.x + inset + remove_width));
    out.title = {{end - std::min(w, span), cell.min.y}, {end, cell.max.y}};
  }
  if (sorted) {
    const float top = cell.min.y + (cell.height() - icon_size) * 0.5F;
    const float x = rtl ? out.title.min.x - icon_gap - icon_size : out.title.max.x + icon_gap;
    out.sort = gui::Rect{{x, top}, {x + icon_size, top + icon_size}};
  }
  return out;
}

gui::Vec2 HeaderText::measure(MeasureCx<HeaderText>& m) const {
  const runtime::env::Env env = runtime::env::Env::of(m.ui);
  const float width = m.room.width.value_or(std::numeric_limits<float>::infinity());
  const std::string t = env.text_of(title);
  const text::TextLayout l =
      header_run(t).layout(m.ui.ctx(), header_look(m.ui.ctx(), env, {}, m.ui.layout().prefer_right_to_left()), width);
  const float h = l.laid_out ? l.laid_out->rect.height() : 0.0F;
  // The mark's room is counted whichever way the column is sorted, so reversing the direction
  // leaves the width unchanged.
  const float mark = sort_mark ? m.style().icon_size + m.style().icon_gap : 0.0F;
  return {l.width() + mark + 2.0F * text_inset, h};
}

// Gives the full width the header wants, with the title laid out at infinite width so that nothing
// is truncated.
float text_width(gui::Ui& ui, const HeaderText& text) {
  const runtime::env::Env env = runtime::env::Env::of(ui);
  const std::string t = env.text_of(text.title);
  const text::TextLayout l = header_run(t).layout(
      ui.ctx(), header_look(ui.ctx(), env, {}, ui.layout().prefer_right_to_left()), std::numeric_limits<float>::infinity());
  float mark = 0.0F;
  if (text.sort_mark && env && env.inherited().tokens && env.inherited().tokens->tokens) {
    const auto& tokens = *env.inherited().tokens->tokens;
    // There is no resolved style here, so the icon size and gap are read from the tokens. They
    // must stay the same tokens that the style uses, or this width and the painted one would drift
    // apart.
    mark = tokens.size.icon.sm + tokens.space.gap.tight;
  }
  return l.width() + mark + 2.0F * text.text_inset;
}

void HeaderText::paint_remove(gui::Ui& ui, Cx<HeaderText>& cx) const {
  if (!remove) return;
  const runtime::env::Env& env = cx.env();
  const HeaderTextStyle& s = cx.style();
  const gui::Pos2 c = remove->rect.center();
  // The icon keeps its styled size and is only centred on the remove area, however large that area
  // is.
  const gui::Rect sq{{c.x - s.icon_size / 2.0F, c.y - s.icon_size / 2.0F}, {c.x + s.icon_size / 2.0F, c.y + s.icon_size / 2.0F}};
  const bool lit = remove->active && (cx.hovered() || cx.pressed_on());
  header_icon(ui, env, ui.layout().prefer_right_to_left(), sq, "close", lit ? s.sorted_colour : s.text_colour);
}

void HeaderText::paint_edge(gui::Ui& ui, Cx<HeaderText>& cx) const {
  if (!edge) return;
  const HeaderTextStyle& s = cx.style();
  gui::Color32 colour = s.active_edge;
  float width = s.active_edge_width;
  // An edge that is not active blends its colour and width from the hover, press and on amounts it
  // was given. The state arrives as a number and is cast, so it has to match the theme's enum
  // values.
  if (!edge->active) {
    const tovrin_theme::stateful::Flags flags{edge->flags};
    const tovrin_theme::stateful::Mix mix{edge->hover, edge->press, edge->on};
    const auto state = static_cast<tovrin_theme::stateful::State>(edge->state);
    colour = s.resize_line.line.resolve(state, flags, mix);
    width = s.resize_line.width.resolve(state, flags, mix);
  }
  if (colour.a == 0) return;
  const gui::Rect cell = cx.rect();
  const bool rtl = ui.layout().prefer_right_to_left();
  // Moves the line inward by half its width so the whole stroke stays inside the cell: at a right
  // edge of 100, a width of 2 is centred on 99 and covers 98..100.
  const float x = rtl ? cell.min.x + width / 2.0F : cell.max.x - width / 2.0F;
  ui.painter().line_segment({x, cell.min.y}, {x, cell.max.y}, gui::Stroke{width, colour});
}

void HeaderText::paint(gui::Ui& ui, Cx<HeaderText>& cx) {
  if (painter) {
    paint_remove(ui, cx);
    paint_edge(ui, cx);
    // The painter is taken out and cleared before the call, so it runs once for each time it is
    // set. It comes after the remove icon and edge, so whatever it draws lies over them.
    HeaderPainter custom = std::move(*painter);
    painter.reset();
    custom(ui, cx);
    return;
  }
  const runtime::env::Env& env = cx.env();
  const HeaderTextStyle& s = cx.style();
  const bool rtl = ui.layout().prefer_right_to_left();
  const gui::Rect cell = cx.rect();
  const gui::Color32 colour = sort_mark ? s.sorted_colour : s.text_colour;
  const float remove_w = remove ? remove->rect.width() : 0.0F;
  const float room = title_room(cell, text_inset, remove_w, sort_mark.has_value(), s.icon_size, s.icon_gap);
  const std::string t = env.text_of(title);
  const text::TextLayout l = header_run(t).layout(ui.ctx(), header_look(ui.ctx(), env, colour, rtl), room);
  const CellPlan p =
      plan(cell, rtl, text_inset, remove_w, l.width(), end_aligned, sort_mark.has_value(), s.icon_size, s.icon_gap);
  if (l.laid_out && !l.laid_out->text.empty() && p.title.width() > 0.0F) {
    const float h = l.laid_out->rect.height();
    // Right-to-left text is anchored at its right end, so if it is wider than its place the clip
    // cuts it on the left.
    const float x = rtl ? p.title.max.x - l.width() : p.title.min.x;
    // Intersecting with the current clip keeps the title inside its own place without letting it
    // escape a scrolled or clipped parent.
    const gui::Painter clipped = ui.painter().with_clip_rect(p.title.intersect(ui.clip_rect()));
    clipped.add(gui::Shape{gui::shape::Text{
        .pos = {x, cell.min.y + (cell.height() - h) * 0.5F}, .galley = l.laid_out, .fallback_color = colour}});
  }
  if (p.sort) header_icon(ui, env, rtl, *p.sort, *sort_mark == collection::columns::SortDirection::Ascending ? "sort_ascending" : "sort_descending", colour);
  // Painted last here, so the remove icon and the edge stay visible over the title and sort icon.
  paint_remove(ui, cx);
  paint_edge(ui, cx);
}

}  // namespace tovrin_ui_contract::contract::items::header
