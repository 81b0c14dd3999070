// The title row's style, value, measure, part layout, update, accessibility and output.

#include "tovrin_ui_panels/sections/title_row.hpp"

#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <unicode/ustring.h>

#include <tovrin_ui_contract/widget_source.hpp>

#include "tovrin_ui_contract/widget_window.hpp"
#include "title_row_text.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_panels::sections::title_row::TitleRow);

namespace tovrin_ui_panels::sections::title_row {

using namespace tovrin_ui_contract::widget;

namespace title_row_local {

using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::cursor::CursorIcon;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
// Above the row's own surface, which would otherwise win where its centre is nearer the pointer.
constexpr std::uint32_t PART_STACKING = 1;

// Neutral and any tone without a case of its own end at TextNormal, so a new tone stays plain
// until it is listed here.
ColorToken tone_token(Tone t) {
  switch (t) {
    case Tone::Accent: return ColorToken::AccentOnSoft;
    case Tone::Info: return ColorToken::StatusInfoFg;
    case Tone::Good: return ColorToken::StatusGoodFg;
    case Tone::Warn: return ColorToken::StatusWarnFg;
    case Tone::Bad: return ColorToken::StatusBadFg;
    case Tone::Neutral: break;
  }
  return ColorToken::TextNormal;
}

ColorToken ink_token(IconInk i) {
  switch (i) {
    case IconInk::OnStrong: return ColorToken::TextOnStrong;
    case IconInk::Accent: return ColorToken::AccentText;
    case IconInk::Normal: break;
  }
  return ColorToken::TextNormal;
}

// These are the four kinds whose height style() takes from h0. A kind added here also needs h = h0
// in that switch, or it would become compact without the matching row height.
bool offers_compact(TitleKind k) {
  return k == TitleKind::Faint || k == TitleKind::Plain || k == TitleKind::Muted || k == TitleKind::Caps;
}

// The same colour at rest, hovered and pressed; its own colour when disabled.
StateColors steady(gui::Color32 c, gui::Color32 disabled) {
  StateColors s = StateColors::all(c);
  s.disabled = disabled;
  return s;
}

// Packs the modifiers into one number, for example ctrl and shift into 2 + 8 = 10. The bits must
// agree with cx.activation().mods, since update passes either of the two to the same fire call.
std::uint32_t mods_bits(const tovrin_keymap::chord::Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}

// Takes `w` off the start or the end of [lo, hi], clamped to what remains, and answers the cell.
struct Cursor1 {
  float lo;
  float hi;
  bool rtl;
  std::pair<float, float> take(bool from_start, float w) {
    // A NaN width counts as zero, and the upper bound is never negative, which std::clamp
    // requires. Taking 15 from [0, 10] yields the cell 0 to 10 and leaves no room, so later cells
    // come out empty instead of overlapping.
    const float cut = std::clamp(std::isnan(w) ? 0.0F : w, 0.0F, std::max(hi - lo, 0.0F));
    // Start is the left edge, the right one in right to left.
    const bool left = from_start != rtl;
    if (left) {
      lo += cut;
      return {lo - cut, lo};
    }
    hi -= cut;
    return {hi, hi + cut};
  }
  float room() const { return std::max(hi - lo, 0.0F); }
};

gui::Rect span_of(std::pair<float, float> x, float y0, float y1) { return {{x.first, y0}, {x.second, y1}}; }

// Centres the square without clipping it to the cell: a side of 16 in a cell from 0 to 10 runs
// from -3 to 13.
gui::Rect square_in(gui::Rect cell, float side, float y0, float y1) {
  const float cx = (cell.min.x + cell.max.x) * 0.5F;
  const float cy = (y0 + y1) * 0.5F;
  return {{cx - side / 2.0F, cy - side / 2.0F}, {cx + side / 2.0F, cy + side / 2.0F}};
}

}  // namespace title_row_local
using namespace title_row_local;

std::string_view action_icon(TitleAction a) {
  switch (a) {
    case TitleAction::Menu: return "more";
    case TitleAction::Float: return "float";
    case TitleAction::Close: break;
  }
  return "close";
}

// Upper-cases UTF-8 through ICU by way of UTF-16. Each of the three conversions runs twice, first
// for the length and then into a buffer of that size. Any failure, such as malformed input,
// returns the text unchanged.
std::string upper_cased(std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t wide_len = 0;
  u_strFromUTF8(nullptr, 0, &wide_len, s.data(), static_cast<std::int32_t>(s.size()), &err);
  // Asking with a null buffer normally reports an overflow, so that code is the expected answer
  // here and not a failure.
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  // The overflow has to be cleared, because ICU functions return at once when they are handed an
  // error code that already signals failure.
  err = U_ZERO_ERROR;
  std::u16string wide(static_cast<std::size_t>(wide_len), u'\0');
  // The buffer has no space for a terminator. ICU reports that as a warning, which U_FAILURE does
  // not count.
  u_strFromUTF8(wide.data(), wide_len, nullptr, s.data(), static_cast<std::int32_t>(s.size()), &err);
  if (U_FAILURE(err)) return std::string(s);
  // Full mapping may lengthen the text ("ß" → "SS"): ask for the length first.
  std::int32_t up_len = u_strToUpper(nullptr, 0, wide.data(), wide_len, "", &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  err = U_ZERO_ERROR;
  std::u16string up(static_cast<std::size_t>(up_len), u'\0');
  // The empty locale selects the root rules, so "i" becomes "I" whatever the user's language, also
  // where Turkish would give a dotted capital. It must match the length query above, or the sizes
  // could differ.
  u_strToUpper(up.data(), up_len, wide.data(), wide_len, "", &err);
  if (U_FAILURE(err)) return std::string(s);
  std::int32_t out_len = 0;
  u_strToUTF8(nullptr, 0, &out_len, up.data(), up_len, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return std::string(s);
  err = U_ZERO_ERROR;
  std::string out(static_cast<std::size_t>(out_len), '\0');
  u_strToUTF8(out.data(), out_len, nullptr, up.data(), up_len, &err);
  if (U_FAILURE(err)) return std::string(s);
  return out;
}

// ---- Style ----

Styled<TitleRowStyle> TitleRow::style(const TitleRowStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  const float c = cx.control_height();
  bool compact = false;
  float h0 = c;
  // Finding CompactTitleRows lowers these kinds to the text row height even when its flag is off;
  // the flag only decides s.compact, which measure reads. Without the value they keep the control
  // height.
  if (offers_compact(key.kind)) {
    if (const CompactTitleRows* v = cx.app_values().find<CompactTitleRows>()) {
      h0 = t.size.row.text;
      compact = v->on;
    }
  }
  TextRole role = TextRole::Label;
  float h = c;
  ColorToken fallback = ColorToken::TextNormal;
  switch (key.kind) {
    case TitleKind::Label: break;
    case TitleKind::Title:
      role = TextRole::Title, h = t.size.panel_header;
      break;
    case TitleKind::Strong:
      role = TextRole::BodyStrong, h = t.size.panel_header;
      break;
    case TitleKind::Heading:
      role = TextRole::Heading, h = t.size.panel_header;
      break;
    case TitleKind::Faint: h = h0, fallback = ColorToken::TextFaint; break;
    case TitleKind::Plain: h = h0; break;
    case TitleKind::Muted:
      role = TextRole::Caption, h = h0, fallback = ColorToken::TextMuted;
      break;
    case TitleKind::Text: h = t.size.row.text; break;
    case TitleKind::Caps:
      role = TextRole::Caption, h = h0, fallback = ColorToken::TextFaint;
      break;
  }
  const gui::Color32 disabled = tok(ColorToken::TextDisabled);
  TitleRowStyle s;
  // A tone replaces the kind's own colour: a Caps row with Tone::Bad takes StatusBadFg instead of
  // TextFaint.
  s.title.ink = steady(tok(key.tone ? tone_token(*key.tone) : fallback), disabled);
  s.title.role = role;
  s.icon.ink = steady(tok(ink_token(key.icon_ink)), disabled);
  s.icon.size = t.size.icon.sm;
  s.detail.ink = steady(tok(ColorToken::TextFaint), disabled);
  s.detail.role = TextRole::Caption;
  // Buttons keep the control height as their side whatever the kind; place() shrinks them when the
  // row is lower.
  s.button = c;
  s.row_height = h;
  s.gap = t.space.gap.inline_;
  s.compact = compact;
  s.block.min_height = h;
  return {s, false};
}

// ---- Value ----

const TitleToggle* TitleRow::toggle() const {
  if (const auto* d = std::get_if<lead::Disclosure>(&lead)) return &d->toggle;
  if (const auto* g = std::get_if<lead::Gate>(&lead)) return &g->toggle;
  return nullptr;
}

std::optional<BindMut<bool>> TitleRow::binding() const {
  const TitleToggle* t = toggle();
  if (t == nullptr) return std::nullopt;
  return t->bind.binding();
}

std::optional<bool> TitleRow::reset_value() const {
  const TitleToggle* t = toggle();
  if (t == nullptr) return std::nullopt;
  return t->reset_to;
}

TitleRowOutput TitleRow::show(gui::Ui& ui) && {
  std::optional<TitleRow> slot(std::move(*this));
  return show_leaf_in_flow(slot, ui);
}

// ---- Measure ----

gui::Vec2 TitleRow::measure(MeasureCx<TitleRow>& m) const {
  const TitleRowStyle& s = m.style();
  const float limit = m.has_width() ? m.width() : UNBOUNDED;
  text_of::Storage storage;
  const text_of::Texts texts = text_of::texts(*this, m.env(), m.label(), storage);
  const TextLayout title = m.layout_at(text_of::title_run(texts.title, s, true), limit);
  const float tw = title.width();
  const float th = text_of::height(title);
  // The gap is part of the note's width, and of the detail's below, so an empty text costs no
  // space at all.
  const float nw = texts.note.empty() ? 0.0F : m.layout_at(text_of::note_run(texts.note), limit).width() + s.gap;
  const float dw = texts.detail.empty() ? 0.0F : m.layout_at(text_of::detail_run(texts.detail, s), limit).width() + s.gap;
  // The side at which each button and the lead are counted: the row height, or the title's height
  // if that is larger. A NaN row height leaves only the title's.
  const float b = std::isnan(s.row_height) ? th : std::max(th, s.row_height);
  const std::size_t k = commands.size() + actions.size() + (has_lead() ? 1U : 0U);
  float w = tw + nw + dw + (b + s.gap) * static_cast<float>(k);
  if (icon) w += s.icon.size + s.gap;
  if (grip) w += s.icon.size + s.gap;
  // The lead was counted as a full button, but a disclosure is only as wide as its icon. With a
  // title of 80, two actions, b = 28, a gap of 4 and an icon of 16, the sum is 80 + 3 * 32 = 176,
  // corrected by 16 - 28 to 164.
  if (std::holds_alternative<lead::Disclosure>(lead)) w += s.icon.size - b;
  float width = w;
  if (m.has_width()) width = fills_width ? m.width() : std::min(w, m.width());
  float height = th;
  if (s.compact) {
    const TextLayout x = m.layout_at(text_of::x_run(s), UNBOUNDED);
    // A compact row centres on the middle of the letter x instead of the middle of the line, so
    // the text may need more height on one side. With th = 16 and c = 9 the candidates are 18 and
    // 14, and the height becomes 18. Bounds that are not finite are skipped.
    if (x.laid_out && std::isfinite(x.laid_out->mesh_bounds.min.y)) {
      const float c = (x.laid_out->mesh_bounds.min.y + x.laid_out->mesh_bounds.max.y) * 0.5F;
      for (const float v : {2.0F * c, 2.0F * (th - c)}) {
        if (!std::isnan(v)) height = std::max(height, v);
      }
    }
  }
  return {width, height};
}

// ---- Parts ----

RowPlaces place(const PlaceInput& in) {
  RowPlaces out;
  const float y0 = in.rect.min.y;
  const float y1 = in.rect.max.y;
  const float h = y1 - y0;
  Cursor1 at{in.rect.min.x, in.rect.max.x, in.rtl};
  // 1. The lead cell.
  if (in.lead != LeadKind::None) out.lead = span_of(at.take(true, in.lead == LeadKind::Disclosure ? in.icon_size : h), y0, y1);
  // 2. The buttons, taken from the end without gaps, the last one outermost.
  const float side = std::isnan(h) ? in.button : std::min(in.button, h);
  const std::size_t n = in.commands + in.actions;
  out.buttons.resize(n);
  // Running backwards puts the last index at the outer end, so the buttons still read in index
  // order from the start, commands before actions.
  for (std::size_t i = n; i-- > 0;) out.buttons[i] = span_of(at.take(false, side), y0, y1);
  // 3. The title part between them.
  out.title_part = span_of({at.lo, at.hi}, y0, y1);
  // 4. Inside it, the disclosure's gap, the grip at the end and the icon at the start.
  Cursor1 inner{at.lo, at.hi, in.rtl};
  // The gap is taken inside the title part, so the title's clickable area touches the disclosure.
  // A gate gets no such gap.
  if (in.lead == LeadKind::Disclosure) (void)inner.take(true, in.gap);
  if (in.grip) {
    const gui::Rect cell = span_of(inner.take(false, in.icon_size), y0, y1);
    (void)inner.take(false, in.gap);
    out.layout.grip = square_in(cell, in.icon_size, y0, y1);
  }
  if (in.icon) {
    const gui::Rect cell = span_of(inner.take(true, in.icon_size), y0, y1);
    (void)inner.take(true, in.gap);
    out.layout.icon = square_in(cell, in.icon_size, y0, y1);
  }
  // 6. The detail, only when everything fits.
  if (in.has_detail && inner.room() >= in.note + in.title + in.gap + in.detail) {
    out.layout.detail = span_of(inner.take(false, in.detail), y0, y1);
    (void)inner.take(false, in.gap);
  }
  // 7. The note, only when the title fits with room to spare.
  if (in.has_note && inner.room() > in.title + in.gap) {
    out.layout.title = span_of(inner.take(true, in.title), y0, y1);
    (void)inner.take(true, in.gap);
    out.layout.note = span_of({inner.lo, inner.hi}, y0, y1);
  } else {
    out.layout.title = span_of({inner.lo, inner.hi}, y0, y1);
  }
  return out;
}

// Measures the texts, lets place() divide the row and registers a part for each cell. It leaves
// layout behind for paint and menu_anchor for finish, so it has to run before both.
void TitleRow::parts(PartsCx& p, Cx<TitleRow>& cx) {
  const TitleRowStyle& s = cx.style();
  const auto& env = cx.env();
  const bool rtl = right_to_left(env);
  const bool disclosure = std::holds_alternative<lead::Disclosure>(lead);

  text_of::Storage storage;
  const text_of::Texts texts = text_of::texts(*this, env, cx.label(), storage);
  const RunLook look = RunLook::of(cx.ctx(), env.inherited().tokens.get(), rtl);
  // Natural widths, measured without a limit, because place() has to compare them with the room to
  // decide what fits.
  const auto width_of = [&](const TextRun& run) { return run.layout(cx.ctx(), look, UNBOUNDED).width(); };
  PlaceInput in;
  in.rect = p.content();
  in.rtl = rtl;
  in.icon_size = s.icon.size;
  in.button = s.button;
  in.gap = s.gap;
  in.lead = disclosure ? LeadKind::Disclosure : has_lead() ? LeadKind::Gate : LeadKind::None;
  in.commands = commands.size();
  in.actions = actions.size();
  in.grip = grip;
  in.icon = icon.has_value();
  in.title = width_of(text_of::title_run(texts.title, s, false));
  in.has_note = !texts.note.empty();
  in.has_detail = !texts.detail.empty();
  if (in.has_note) in.note = width_of(text_of::note_run(texts.note)) + s.gap;
  if (in.has_detail) in.detail = width_of(text_of::detail_run(texts.detail, s));
  const RowPlaces places = place(in);

  auto title_b = p.part(TITLE_PART, places.title_part);
  title_b = std::move(title_b).stacking(PART_STACKING);
  // Clicking the title of a disclosure row works as clicking its lead. In other rows, gates
  // included, the title only senses hovering, which paint uses to show the grip.
  title_b = disclosure ? std::move(title_b).sense(Sense::CLICK).proxy(LEAD_PART) : std::move(title_b).sense(Sense::HOVER);
  if (grip) title_b = std::move(title_b).cursor(Cursor{CursorIcon::Grab});
  // A cut title carries the whole one as its tooltip.
  if (text_of::title_run(texts.title, s, true).layout(cx.ctx(), look, places.layout.title.width()).truncated) {
    (void)std::move(title_b).tooltip(Label::shared(std::make_shared<const std::string>(cx.label())));
  }
  if (places.lead) (void)p.part(LEAD_PART, *places.lead).sense(Sense::CLICK | Sense::FOCUS).stacking(PART_STACKING).stop();
  // Cleared on each pass, so a row that no longer has a Menu action does not keep an old
  // rectangle.
  menu_anchor.reset();
  for (std::size_t i = 0; i < places.buttons.size(); ++i) {
    const bool is_command = i < commands.size();
    // The buttons form one list with the commands first: with two commands, i = 3 is action 1.
    // update and paint address the parts by the same pairs, so the numbering must stay equal in
    // all three.
    const PartRef ref = is_command ? PartRef{COMMAND_PART, i} : PartRef{ACTION_PART, i - commands.size()};
    (void)p.part(ref, places.buttons[i]).sense(Sense::CLICK | Sense::FOCUS).stacking(PART_STACKING).stop();
    // The last Menu action anchors the menu.
    if (!is_command && actions[i - commands.size()] == TitleAction::Menu) menu_anchor = places.buttons[i];
  }
  layout = places.layout;
}

// ---- Update ----

void TitleRow::update(gui::Ui& ui, Cx<TitleRow>& cx) {
  if (has_lead()) {
    bool hit = cx.part_activated(LEAD_PART) != PartActivation::None;
    // Lead and title are merged into one hit, so an activation reported on both flips the value
    // once and not back again.
    if (std::holds_alternative<lead::Disclosure>(lead)) hit = cx.part_activated(TITLE_PART) != PartActivation::None || hit;
    if (hit) {
      const bool* v = cx.value();
      // A missing value counts as off, as it does in paint, so the first activation turns it on.
      cx.set(v != nullptr ? !*v : true);
    }
  } else if (cx.command() && cx.command()->checked) {
    // A lead-less row shows its command's published check state.
    const bool on = *cx.command()->checked;
    // Written straight into the edit state and not through cx.set, since the state comes from the
    // command. A new value is allocated only when it differs from the one shown.
    auto& shown = cx.edit_state().current;
    if (!shown || *shown != on) shown = std::make_shared<const bool>(on);
  }
  for (std::size_t j = 0; j < actions.size(); ++j) {
    // If several actions are activated in one pass, the last in the list wins. Nothing here resets
    // the field, so finish still finds an activation from an earlier pass.
    if (cx.part_activated(PartRef{ACTION_PART, j}) != PartActivation::None) activated = actions[j];
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const PartActivation how = cx.part_activated(PartRef{COMMAND_PART, i});
    // A button without a command id is still laid out and painted, but activating it fires
    // nothing.
    if (how == PartActivation::None || !commands[i].command) continue;
    // The modifiers come from the activation for the keyboard and from the button's own press for
    // the pointer; any other kind of activation fires with none.
    std::uint32_t mods = 0;
    if (how == PartActivation::Keyboard) {
      mods = cx.activation().mods;
    } else if (how == PartActivation::Pointer) {
      if (const PartResult* r = cx.part(PartRef{COMMAND_PART, i})) mods = mods_bits(r->press.mods);
    }
    (void)tovrin_ui_contract::widget::window::commands::fire(ui, cx.env(), *commands[i].command, how, mods);
  }
}

// ---- Access and output ----

void TitleRow::access(Access& a, Cx<TitleRow>& cx) const {
  a.level = level;
  // The note is described here even when place() found no room to draw it, so it stays available
  // to assistive technology.
  if (note) {
    std::string d(text_of::NOTE_PREFIX);
    d += cx.env().text_of(*note);
    a.description = std::move(d);
  }
}

TitleRowOutput TitleRow::finish(Cx<TitleRow>&& cx) && {
  // Braced initialisers are evaluated from left to right, so edit_response runs before menu_anchor
  // and activated are read.
  TitleRowOutput out{std::move(cx).edit_response(*this), menu_anchor, activated};
  return out;
}

}  // namespace tovrin_ui_panels::sections::title_row
