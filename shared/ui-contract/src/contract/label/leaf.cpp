/*
 * Sizes, senses and paints a field's side label. Before the leaf runs, colon builds the text with
 * its separator, and style turns the style key into inks and sizes. measure and paint both go
 * through lay_out, so the room that was asked for and the drawing follow the same arithmetic.
 * update stores the press flags, which paint reads for its state and finish hands out, so it has
 * to run before both.
 */
#include "contract/label/leaf.hpp"

#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <tovrin_i18n/message.hpp>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/label.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/word_sets/common.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

TOVRIN_UI_CONTRACT_SOURCE(tovrin_ui_contract::contract::label::leaf::LabelLeaf);

namespace tovrin_ui_contract::contract::label::leaf {

namespace {

namespace text = primitives::text;
using runtime::theme::color::ColorToken;
using style::look::StateColors;
using style::look::TextLook;

constexpr float LEAF_UNBOUNDED = std::numeric_limits<float>::infinity();

// The second form is the fullwidth colon used in East Asian text.
bool ends_with_colon(std::string_view t) { return t.ends_with(":") || t.ends_with("\uFF1A"); }

text::TextRun leaf_run(std::string_view t, text::TextRole role, text::Overflow overflow) {
  text::TextRun run;
  run.spans.push_back(style::span::Span::of_static(t));
  run.overflow = overflow;
  return text::TextRun::with_role(std::move(run), role);
}

float leaf_text_height(const text::TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }

// The width of the last row and how far its top is below the layout's top.
std::pair<float, float> last_row(const text::TextLayout& l) {
  // An empty layout gives zeros, so a note placed after it starts at the text's own top.
  if (!l.laid_out || l.laid_out->rows.empty()) return {0.0F, 0.0F};
  const auto& r = l.laid_out->rows.back().rect;
  // Measured from the layout's top: with two rows of height 18 set without a gap, the last row
  // gives 18.
  return {r.width(), r.min.y - l.laid_out->rect.min.y};
}

const tovrin_ui_contract::runtime::theme::tokens::UiTokens& leaf_tokens(const runtime::env::Env& env) { return *env.inherited().tokens; }

std::string filled(std::string_view pattern, std::string_view name, std::string_view value) {
  return tovrin_i18n::message::fill(pattern, {{name, value}}, true, false);
}

std::shared_ptr<const runtime::words::common::CommonWords> common_words(const runtime::env::Env& env) {
  if (env && env.inherited().words) return env.inherited().words->set<runtime::words::common::CommonWords>();
  // Without an environment or its word sets the English words stand in, so callers need no null
  // check.
  return std::make_shared<const runtime::words::common::CommonWords>(runtime::words::common::CommonWords::english());
}


// The colon texts made so far for one caption pattern; a label's text gets its colon text built once.
struct KeptColons {
  std::string pattern;
  absl::flat_hash_map<std::string, std::shared_ptr<const std::string>> made;
};

std::shared_ptr<const std::string> kept_colon(std::string_view pattern, std::string_view text) {
  constexpr std::size_t MOST = 4096;
  // One table for each thread, so no lock is needed.
  thread_local KeptColons kept;
  // The kept texts were made with the old pattern, so a new one, as after a change of language,
  // empties the table.
  if (kept.pattern != pattern) {
    kept.made.clear();
    kept.pattern.assign(pattern);
  }
  // This absl's string view is its own type.
  if (const auto it = kept.made.find(absl::string_view(text.data(), text.size())); it != kept.made.end()) {
    return it->second;
  }
  // The table is emptied whole at its limit. Strings already handed out live on through their
  // shared pointers.
  if (kept.made.size() >= MOST) kept.made.clear();
  // One pass: a text that itself holds "{caption}" is not filled again.
  auto made = std::make_shared<const std::string>(filled(pattern, "caption", text));
  kept.made.emplace(std::string(text), made);
  return made;
}

}  // namespace

std::shared_ptr<const std::string> colon(const runtime::env::Env& env, const Label& own,
                                         const props::SideLabel& side) {
  // A null result means that no separator is added; shown_text then falls back to the glyph or the
  // plain text.
  if (!side.place.column()) return nullptr;
  if (props::label_scheme(env) == props::LabelScheme::Kind::Column) return nullptr;
  if (side.kind.hidden()) return nullptr;
  // Both are declared ahead of the branches because t may view text they hold, and it is read
  // until the last line.
  std::shared_ptr<const std::string> translated;
  std::optional<Glyph> resolved;
  std::string_view t;
  if (const auto* g = side.kind.glyph()) {
    // A glyph gets a colon only inside a bar, and only when it resolves to text; an icon has
    // nothing to put one after.
    if (!props::in_bar(env)) return nullptr;
    resolved = g->glyph.resolved(env);
    if (resolved->is_icon()) return nullptr;
    t = resolved->text();
  } else if (const auto* c = side.kind.custom()) {
    t = env.view_of(c->label, translated);
  } else {
    t = env.view_of(own, translated);
  }
  // A text that already ends in a colon would otherwise show two.
  if (t.empty() || ends_with_colon(t)) return nullptr;
  return kept_colon(common_words(env)->caption, t);
}

style::cache::Styled<LabelStyle> LabelLeaf::style(const LabelLeafStyleKey& key, const style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  LabelStyle s;
  s.reset_mark = cx.reset_mark();
  const auto ink = runtime::theme::color::token(t, key.after ? ColorToken::TextNormal : ColorToken::TextMuted);
  // The disabled ink comes from the reset mark's look, which ties the two together when the field
  // is off.
  s.text = TextLook{StateColors{ink, ink, ink, s.reset_mark.disabled, {}, {}}, std::nullopt, text::role::LABEL};
  // The link look replaces the whole text look, so its role and its disabled ink apply too, the
  // latter also to the reset ring.
  if (key.link) s.text = cx.link_look(true);
  const auto faint = runtime::theme::color::token(t, ColorToken::TextFaint);
  s.note = TextLook{StateColors{faint, faint, faint, s.reset_mark.disabled, {}, {}}, std::nullopt, text::role::CAPTION};
  s.icon_size = cx.by_size(t.size.icon.sm, t.size.icon.md);
  s.glyph_gap = t.space.gap.inline_;
  return {std::move(s), false};
}

std::string_view LabelLeaf::shown_text() const {
  // The colon text comes first because it already contains the glyph's or the label's text.
  if (colon_text) return *colon_text;
  if (glyph) return glyph->text();
  return text.plain();
}

// Works in three steps: a single-line layout of the shown text, then one of four arrangements
// (icon glyph, text glyph, label text, mark only), and last the reset slot's width. The result
// depends on the available width, so measure and paint can get different wraps from it.
LeafLayout LabelLeaf::lay_out(const gui::Context& ctx, const LabelStyle& s, bool rtl, float available,
                              bool wraps, gui::Color32 ink, gui::Color32 note_ink) const {
  const runtime::env::Env root = runtime::env::Env::of_root(ctx);
  text::RunLook look{root.inherited().tokens.get(), ink, runtime::font_facts::stack_facts(ctx), rtl};
  text::RunLook second = look;
  second.ink = note_ink;
  const text::TextRole role = s.text.role;
  const bool constrained = std::isfinite(available);
  // Made from its first layout: a blank layout would cost a heap call of its own.
  LeafLayout out{.text = leaf_run(shown_text(), role, text::overflow::SINGLE_LINE).layout(ctx, look, LEAF_UNBOUNDED)};
  out.text_width = out.text.width();
  out.text_height = leaf_text_height(out.text);

  if (glyph && glyph->is_icon()) {
    // The taller of icon and text sets the height and the text is centred in it: an icon of 20
    // with a text height of 16 and baseline 12 gives height 20 and baseline 14.
    const float h = std::max(s.icon_size, out.text_height);
    out.size = {s.icon_size, h};
    out.baseline = (h - out.text_height) / 2.0F + out.text.baseline;
  } else if (glyph) {
    out.size = {out.text_width, out.text_height};
    out.baseline = out.text.baseline;
  } else if (show_text) {
    // The gap is counted only together with its mark or icon, so a label with neither starts at
    // the edge.
    const float mark_ext = mark_width > 0.0F ? mark_width + s.glyph_gap : 0.0F;
    const float icon_ext = icon ? s.icon_size + s.glyph_gap : 0.0F;
    float sep_ext = 0.0F;
    if (colon_text) {
      // The separator's width is the difference between the text with and without it, such as 52 -
      // 48 = 4. It is held at 0 because shaping could make the longer text no wider.
      sep_ext = std::max(out.text_width -
                             leaf_run(text.plain(), role, text::overflow::SINGLE_LINE)
                                 .layout(ctx, look, LEAF_UNBOUNDED)
                                 .width(),
                         0.0F);
    }
    float room = LEAF_UNBOUNDED;
    // What is left for text and note: 200 available, less a reset slot of 16 and an icon of 16
    // with a gap of 4, gives 164.
    if (constrained) room = std::max(available - reset_width - icon_ext - mark_ext, 0.0F);
    // Only a label that follows its control wraps here. With an unbounded width room stays
    // infinite, so the test fails and the text keeps its single line even when wraps is set.
    if ((constrained || wraps) && after && out.text_width > room - sep_ext) {
      const float at = std::max(room - sep_ext, 0.0F);
      out.text = leaf_run(shown_text(), role, text::overflow::WRAP).layout(ctx, look, at);
      out.text_width = std::min(out.text.width(), std::isfinite(at) ? at : out.text.width());
      out.text_height = leaf_text_height(out.text);
    }
    float w = out.text_width;
    float h = out.text_height;
    if (note) {
      const std::string_view n = note->plain();
      out.note = leaf_run(n, s.note.role, text::overflow::SINGLE_LINE).layout(ctx, second, LEAF_UNBOUNDED);
      const float nw = out.note->width();
      const auto [last_w, last_top] = last_row(out.text);
      // The note follows the last row if it fits, else it goes below. A last row of 40, a gap of 4
      // and a note of 30 need 74: a room of 80 keeps the note beside the text, a room of 70 moves
      // it below.
      if (!constrained || last_w + s.glyph_gap + nw <= room) {
        w = std::max(w, last_w + s.glyph_gap + nw);
        h = std::max(h, last_top + leaf_text_height(*out.note));
      } else {
        out.note_below = true;
        w = std::max(w, std::min(nw, room));
        h += leaf_text_height(*out.note);
      }
    }
    const float height_all = std::max({h, icon ? s.icon_size : 0.0F, mark_height});
    out.size = {mark_ext + icon_ext + w, height_all};
    // The text block is centred in the full height, so its baseline moves down by half of the
    // spare height.
    out.baseline = out.text.baseline + (height_all - h) / 2.0F;
  } else {
    const float h = std::max(mark_height, out.text_height);
    // Without text only the mark area counts in the width, while the height still allows for a
    // line of text.
    out.size = {mark_width, h};
    out.baseline = (h - out.text_height) / 2.0F + out.text.baseline;
  }
  // Added last so that every arrangement reserves the slot; paint takes the same width off again
  // before it places the contents.
  out.size.x += reset_width;
  return out;
}

gui::Vec2 LabelLeaf::measure(MeasureCx<LabelLeaf>& m) const {
  const float available = m.room.width ? *m.room.width : LEAF_UNBOUNDED;
  const LeafLayout l = lay_out(m.ui.ctx(), m.style(), m.ui.layout().prefer_right_to_left(), available, m.room.wraps);
  // Both are mutable because measure is const; they hold the values of the latest measure.
  baseline = l.baseline;
  height = l.size.y;
  return l.size;
}

gui::Sense LabelLeaf::sense() const {
  // This comes before acts: a label whose field claims the press does not sense clicks, and update
  // then returns early.
  if (offers_claim) return gui::Sense::hover();
  // Never a focus stop of its own: the field takes the focus.
  return acts ? gui::Sense{gui::Sense::CLICK | gui::Sense::DRAG} : gui::Sense{gui::Sense::CLICK};
}

std::optional<ResetPart> LabelLeaf::reset_part(const runtime::env::Env& env, gui::Rect rect, bool rtl) const {
  // An unmodified field has no reset part even though its slot stays reserved, so the label does
  // not shift when the value changes.
  if (!(reset_width > 0.0F) || !modified) return std::nullopt;
  // The slot never grows past the rectangle: a reset width of 16 in a rectangle 10 wide gives 10.
  const float w = std::min(reset_width, std::max(rect.width(), 0.0F));
  // The slot sits at the trailing end, which is the left edge in right to left.
  const gui::Rect slot = rtl ? gui::Rect{rect.min, {rect.min.x + w, rect.max.y}}
                             : gui::Rect{{rect.max.x - w, rect.min.y}, rect.max};
  ResetPart part;
  part.rect = slot;
  part.decl.key = tovrin_behavior::part::PartKey("reset");
  part.decl.shape = tovrin_ui_contract::runtime::sensing::HitShape{
      tovrin_ui_contract::runtime::sensing::HitShape::Rect{{{slot.min.x, slot.min.y}, {slot.max.x, slot.max.y}}}};
  part.decl.sense = tovrin_behavior::sense::Sense::CLICK;
  const auto words = common_words(env);
  // The tooltip names the value when the reset text is known, else it uses the general wording in
  // the environment's words or the built-in defaults.
  if (reset_text) {
    part.tooltip = filled(words->reset_to_value, "value", *reset_text);
  } else if (env && env.inherited().words) {
    part.tooltip = words->reset_to_default.text(*env.inherited().words);
  } else {
    part.tooltip = words->reset_to_default.text(tovrin_i18n::words::Words());
  }
  return part;
}

void LabelLeaf::update(gui::Ui& ui, Cx<LabelLeaf>& cx) {
  const gui::Sense s = sense();
  // Leaving here keeps the flags as they were, which on a newly built leaf is false.
  if (!s.senses_click()) return;
  const gui::Response r = ui.interact(cx.rect(), cx.id(), s);
  // A click counts as pressed too, because the button is already up again in the frame that
  // reports it.
  pressed_ = r.clicked() || r.is_pointer_button_down_on();
  if (r.clicked()) cx.activate(Activation{Activation::Kind::Click, 0});
  double_pressed = has_reset && r.double_clicked();
  reset_pressed = false;
  if (reset_width > 0.0F && modified && r.clicked()) {
    const runtime::env::Env& env = cx.env();
    // The click must lie in the same slot that reset_part declares. A click without a pointer
    // position, as from the keyboard, cannot reset this way.
    if (const auto part = reset_part(env, cx.rect(), ui.layout().prefer_right_to_left());
        part && r.interact_pointer_pos() && part->rect.contains(*r.interact_pointer_pos())) {
      reset_pressed = true;
    }
  }
  // Read after cx.activate above, so a click of this frame is included.
  activated = cx.activation().kind != Activation::Kind::None;
  // A label that scrubs its field hands the field its press and drag.
  if (acts) {
    namespace sensing = tovrin_ui_contract::runtime::sensing;
    steps::label::LabelFacts facts;
    sensing::Phase phase = sensing::Phase::None;
    // The start and the end of a drag are tested first, so they are reported even if dragged holds
    // in the same frame; a button held without a drag comes last.
    if (r.drag_started()) {
      phase = sensing::Phase::DragStarted;
    } else if (r.drag_stopped()) {
      phase = sensing::Phase::Released;
    } else if (r.dragged()) {
      phase = sensing::Phase::Dragging;
    } else if (r.is_pointer_button_down_on()) {
      phase = sensing::Phase::Held;
    }
    facts.press.phase = phase;
    const gui::Context& ctx = ui.ctx();
    const auto [mods, origin, at] = ctx.input([](const gui::InputState& i) {
      return std::tuple{i.modifiers, i.pointer.press_origin(), i.pointer.hover_pos()};
    });
    // Control and both command flags fold into one modifier, so a shortcut works the same on each
    // platform.
    facts.press.mods = {mods.ctrl || mods.command || mods.mac_cmd, false, mods.alt, mods.shift};
    // Without a pointer over the window the position keeps its default, so readers should look at
    // the phase first.
    if (at) {
      facts.pos = *at;
      facts.press.at = {at->x, at->y};
    }
    if (origin) facts.press.origin = {origin->x, origin->y};
    facts.hovered = r.hovered();
    steps::label::note_label_press(ui.ctx(), cx.id(), facts);
  }
}

AccessFacts LabelLeaf::access() const {
  AccessFacts a;
  a.role = link ? runtime::access::Role::Link : FACTS.role;
  // Copied, because spoken only views the leaf's text and the facts may outlive the leaf.
  if (spoken) a.label = std::string(*spoken);
  return a;
}

void LabelLeaf::paint(gui::Ui& ui, Cx<LabelLeaf>& cx) const {
  const gui::Context& ctx = ui.ctx();
  const runtime::env::Env& env = cx.env();
  const auto& tokens = leaf_tokens(env);
  const LabelStyle& s = cx.style();
  const bool rtl = ui.layout().prefer_right_to_left();
  const gui::Rect rect = cx.rect();
  primitives::draw::SharedNotes notes;
  const primitives::draw::Draw d{ui.painter(), notes, tokens, primitives::draw::Ink::Normal, rtl, {}, rtl};

  // The reset slot at the trailing end; everything else in the rest.
  const float rw = std::min(reset_width, std::max(rect.width(), 0.0F));
  gui::Rect body = rect;
  gui::Rect slot = rect;
  if (rtl) {
    body.min.x += rw;
    slot.max.x = slot.min.x + rw;
  } else {
    body.max.x -= rw;
    slot.min.x = slot.max.x - rw;
  }
  using tovrin_theme::stateful::State;
  // The order matters: disabled hides every other state, and a press wins over the hover that
  // usually comes with it.
  const State state = !env->enabled ? State::Disabled
                      : pressed_     ? State::Pressed
                      : cx.hovered() ? State::Hovered
                                     : State::Rest;
  const tovrin_theme::stateful::Mix mix{state == State::Hovered ? 1.0F : 0.0F, state == State::Pressed ? 1.0F : 0.0F, 0.0F};
  const gui::Color32 ink = s.text.ink.resolve(state, {}, mix);
  const gui::Color32 note_ink = s.note.ink.resolve(state, {}, mix);
  // Laid out again with the rectangle actually given and with the inks, both of which measure did
  // not have.
  const LeafLayout l = lay_out(ctx, s, rtl, std::max(rect.width(), 0.0F), false, ink, note_ink);
  // Icons centre on this line instead of on the body: a top of 10, a baseline of 14 and a text
  // height of 16 give 16.
  const float first_line_mid = body.min.y + l.baseline - l.text_height / 2.0F;

  // x advances from the leading edge: right in left to right, left in right to left.
  float lead = 0.0F;
  auto span_at = [&](float width) {
    // With a body from 0 to 100, a lead of 20 and a width of 30, this spans 20 to 50 in left to
    // right and 50 to 80 in right to left.
    const float a = rtl ? body.max.x - lead - width : body.min.x + lead;
    return gui::Rect{{a, body.min.y}, {a + width, body.max.y}};
  };
  // The mark is not drawn here; the lead only steps over its area.
  if (mark_width > 0.0F && !glyph) lead += mark_width + s.glyph_gap;
  if (icon && !glyph) {
    const gui::Rect at = span_at(s.icon_size);
    const gui::Rect sq{{at.min.x, first_line_mid - s.icon_size / 2.0F},
                       {at.max.x, first_line_mid + s.icon_size / 2.0F}};
    props::IconSpec spec = *icon;
    // An icon that brings its own colour keeps it; the others follow the text's state.
    if (!spec.colour) spec.colour = ink;
    d.icon(sq, spec);
    lead += s.icon_size + s.glyph_gap;
  }
  if (glyph && glyph->is_icon()) {
    const gui::Rect at = span_at(s.icon_size);
    const float top = body.min.y + (l.size.y - s.icon_size) / 2.0F;
    props::IconSpec spec = glyph->icon()->spec();
    if (!spec.colour) spec.colour = ink;
    d.icon({{at.min.x, top}, {at.max.x, top + s.icon_size}}, spec);
  } else if (show_text || glyph) {
    const float room = std::max(rtl ? body.max.x - lead - body.min.x : body.max.x - (body.min.x + lead), 0.0F);
    // A text cut to its room: long labels never overflow their rectangle.
    text::TextLayout shown = l.text;
    // Half a unit of tolerance keeps rounding from cutting a text that fits: in a room of 100, a
    // width of 100.4 is left alone. A text of several rows is laid out again in any case, for the
    // room it really has.
    if (l.text_width > room + 0.5F || (l.text.laid_out && l.text.laid_out->rows.size() > 1)) {
      const text::Overflow mode = after ? text::overflow::WRAP : text::overflow::TRUNCATE_END;
      text::RunLook look = d.run_look();
      look.ink = ink;
      shown = leaf_run(shown_text(), s.text.role, mode).layout(ctx, look, room);
    }
    const float w = std::min(shown.width(), room);
    const gui::Rect at = span_at(w);
    // The new layout may have another baseline, so the offset puts it back on the one from
    // lay_out. In right to left the right edges are aligned instead of the left.
    const gui::Pos2 pos{rtl ? at.max.x - shown.width() : at.min.x, body.min.y + l.baseline - shown.baseline};
    primitives::text::TextLayout inked = shown;
    if (inked.laid_out && !inked.laid_out->text.empty()) {
      ui.painter().add(gui::Shape{gui::shape::Text{.pos = pos, .galley = inked.laid_out, .fallback_color = ink}});
    }
    if (l.note) {
      const float nw = std::min(l.note->width(), room);
      float nx = 0.0F;
      float ny = 0.0F;
      if (l.note_below) {
        const gui::Rect n = span_at(nw);
        nx = rtl ? n.max.x - l.note->width() : n.min.x;
        // Uses the height of the text as shown, since the second layout can have other rows than
        // the first.
        ny = pos.y + leaf_text_height(shown);
      } else {
        const auto [last_w, last_top] = last_row(shown);
        const float off = last_w + s.glyph_gap;
        nx = rtl ? at.max.x - off - l.note->width() : at.min.x + off;
        // The note shares the last row's baseline: a text top of 10, a last row 18 down and a
        // baseline of 12 give 40, and a note with baseline 9 then starts at 31.
        const float last_base = pos.y + last_top + shown.baseline;
        ny = last_base - l.note->baseline;
      }
      if (l.note->laid_out && !l.note->laid_out->text.empty()) {
        ui.painter().add(
            gui::Shape{gui::shape::Text{.pos = {nx, ny}, .galley = l.note->laid_out, .fallback_color = note_ink}});
      }
    }
  }

  if (rw > 0.0F) {
    const gui::Pos2 c{(slot.min.x + slot.max.x) / 2.0F, (rect.min.y + rect.max.y) / 2.0F};
    const float r = s.reset_mark.radius / 2.0F;
    // A filled dot marks a changed value and a ring an unchanged one.
    if (modified) {
      ui.painter().circle_filled(c, r, s.reset_mark.color);
    } else {
      const float w = s.reset_mark.stroke;
      // The ring is drawn in by its stroke so it stays within the dot's radius: 4 with a stroke of
      // 1 gives 3.
      ui.painter().circle_stroke(c, std::max(r - w, 0.0F), gui::Stroke{w, s.text.ink.disabled});
    }
  }
}

// Consumes the leaf and its context, so it must be the last call on both.
LeafOutput LabelLeaf::finish(Cx<LabelLeaf>&& cx) && {
  LeafOutput out{std::move(cx).response()};
  out.pressed = pressed_;
  out.double_pressed = double_pressed;
  out.reset_pressed = reset_pressed;
  out.activated = activated;
  return out;
}

}  // namespace tovrin_ui_contract::contract::label::leaf
