/*
 * Measures and paints text from one of three sources: a document if there is one, else styled
 * spans, else the plain label. `run` builds the text run for both `measure` and `paint`, so the
 * size asked for and the text drawn follow the same role, italics and overflow rule. `measure`
 * first settles which width applies, then answers according to the kind of question the layout
 * asks. `paint` places the result in the final rectangle and notes elided text.
 */
#include "tovrin_ui_widgets/display/text.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "display/tone.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::text::Text);

namespace tovrin_ui_widgets::display::text {

using namespace tovrin_ui_contract::widget;

namespace {

namespace color = tovrin_ui_contract::runtime::theme::color;
namespace prim_text = tovrin_ui_contract::primitives::text;
using tovrin_theme::tokens::color::ColorToken;

constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// A result with nothing laid out counts as zero height, and below as zero rows, so callers need no
// check of their own.
float text_height(const TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }
std::size_t text_rows(const TextLayout& l) { return l.laid_out ? l.laid_out->rows.size() : 0; }

RunLook measure_look(const MeasureCx<Text>& m) {
  RunLook look;
  look.tokens = &m.tokens();
  look.ink = premultiply(m.tone());
  look.stack_facts = font_stack_facts(m.ui.ctx());
  look.rtl = m.ui.layout().prefer_right_to_left();
  return look;
}

}  // namespace

prim_text::Overflow wrap_mode(TextOverflow overflow) {
  switch (overflow) {
    case TextOverflow::Wrap:
      return prim_text::overflow::WRAP;
    case TextOverflow::End:
      return prim_text::overflow::TRUNCATE_END;
    case TextOverflow::Middle:
      return prim_text::overflow::TRUNCATE_MIDDLE;
    case TextOverflow::Start:
      return prim_text::overflow::TRUNCATE_START;
    case TextOverflow::Path:
      return prim_text::overflow::TRUNCATE_PATH;
  }
  // Reached only by a value outside the enumeration, which is treated as wrapping.
  return prim_text::overflow::WRAP;
}

Styled<TextStyle> Text::style(const TextStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto first = tovrin_theme::tokens::color::ordinal(ColorToken::TextNormal);
  const auto last = tovrin_theme::tokens::color::ordinal(ColorToken::TextOnInverse);
  // A tone takes precedence over a shade. A shade is an offset from TextNormal, so 2 means the
  // second token after it, and the cap keeps a large one from passing TextOnInverse. This relies
  // on the shades and the text colour tokens standing in the same order.
  const ColorToken token = key.tone ? tone::foreground(*key.tone)
                                    : static_cast<ColorToken>(std::min<int>(first + static_cast<int>(key.shade), last));
  const color::StyleColor ink = color::token(t, token);
  TextStyle s;
  s.text.ink = {ink, ink, ink, color::token(t, ColorToken::TextDisabled), {}, {}};
  s.text.role = key.role;
  return {s, false};
}

// Spans replace `text` entirely when present. The widget's italic setting is only ever added, so a
// span that is already italic stays so when the setting is off.
TextRun Text::run(TextRole role, std::string_view text) const {
  TextRun r;
  if (!spans_.empty()) {
    r.spans = spans_;
  } else {
    // The shown text outlives every layout of the run: the memo copies what it keeps.
    r.spans.push_back(Span::of_static(text));
  }
  if (italic_) {
    for (Span& s : r.spans) s.italic = true;
  }
  r.overflow = wrap_mode(overflow_);
  return TextRun::with_role(std::move(r), role);
}

// Lays out every word by itself in unbounded room, with the style of the span it comes from, and
// keeps the greatest width. Text without words gives 0. Each word costs a layout, so `measure`
// calls this only where a word's width can change the answer.
float Text::longest_word(const MeasureCx<Text>& m, TextRole role, std::string_view text) const {
  float widest = 0.0F;
  const auto one = [&](const Span& piece) {
    each_word(piece.text.view(), [&](std::string_view word) {
      TextRun r;
      Span s = piece;
      s.text = tovrin_ui_contract::style::span::SpanText::of_static(word);
      if (italic_) s.italic = true;
      r.spans.push_back(std::move(s));
      r.overflow = wrap_mode(overflow_);
      widest = std::fmax(widest, m.layout_at(TextRun::with_role(std::move(r), role), UNBOUNDED).width());
    });
  };
  if (!spans_.empty()) {
    for (const Span& piece : spans_) one(piece);
  } else {
    one(Span::of_static(text));
  }
  return widest;
}

// Three widths must be kept apart here: `proposed` is what the caller asks for, `width` is what
// the text is laid out at, and the returned width is what the layout really took, except where
// elided text fills a proposed width.
gui::Vec2 Text::measure(MeasureCx<Text>& m) const {
  const TextRole role = m.style().text.role;
  const std::string_view label = m.label();
  const contract::run::RoomKind question = m.call().kind;
  const bool wraps = overflow_ == TextOverflow::Wrap;

  std::optional<float> proposed;
  // A fixed width comes first, then the number carried by a Width or Size question. Ideal and
  // Least questions carry no proposal.
  if (m.has_width()) {
    proposed = m.width();
  } else if (question == contract::run::RoomKind::Width || question == contract::run::RoomKind::Size) {
    proposed = m.call().a;
  }
  std::optional<float> width = proposed;
  if (!proposed) {
    // With no proposal, the width kept under this widget's id guides the layout if it is finite.
    // It is not copied to `proposed`, so text elided at this width still reports its own laid-out
    // width.
    const float kept = measured_input(m.ui.ctx(), m.id().with("text width"), 0, m.offered_width());
    if (std::isfinite(kept)) width = kept;
  }
  // A proposed width that elided the layout is the measured width itself; one below 0 (or not a
  // number) gives 0, never a negative size.
  const auto sized = [&](const TextLayout& l) -> gui::Vec2 {
    if (proposed && l.truncated) return {std::fmax(*proposed, 0.0F), text_height(l)};
    return {l.width(), text_height(l)};
  };

  if (!doc_.empty()) {
    tovrin_ui_contract::primitives::content::DocText d;
    d.wrap = true;
    d.width = width.value_or(UNBOUNDED);
    d.runs = doc_;
    d.single_row = !wraps;
    return sized(d.layout(m.ui.ctx(), m.tokens(), m.ui.layout().prefer_right_to_left()));
  }

  const TextRun shown = run(role, label);
  // From a layout at `at` on: no word broken, the elided rule.
  const auto at_width = [&](float at) {
    TextLayout l = m.layout_at(shown, at);
    // Only text of two or more rows can have had a word split. If the longest word needs 90 and
    // `at` is 60, the text is laid out again at 90 and the result is wider than requested.
    if (wraps && text_rows(l) >= 2) {
      const float word = longest_word(m, role, label);
      if (word > at) l = m.layout_at(shown, word);
    }
    return sized(l);
  };

  if (!width_sample_) {
    // The least width of wrapping text is its longest word, with the height it has when wrapped
    // there. For the eliding modes the run itself works out how far it can shrink.
    if (question == contract::run::RoomKind::Least) {
      if (wraps) {
        const float word = longest_word(m, role, label);
        return {word, text_height(m.layout_at(shown, word))};
      }
      const auto [laid, least] = shown.least(m.ui.ctx(), measure_look(m));
      return {least, text_height(laid)};
    }
    // A negative or NaN width becomes 0 before layout; no width at all means unbounded room.
    return at_width(width ? std::fmax(*width, 0.0F) : UNBOUNDED);
  }

  std::shared_ptr<const std::string> keep;
  const std::string_view sample_text = m.env().view_of(*width_sample_, keep);
  const float sample = m.layout_at(run(role, sample_text), UNBOUNDED).width();
  // Both questions are answered with the width laid out for the sample, whatever the label needs,
  // which keeps the width steady while the label changes. The height is still that of the shown
  // text.
  if (question == contract::run::RoomKind::Ideal || question == contract::run::RoomKind::Least) return {sample, text_height(m.layout_at(shown, UNBOUNDED))};
  float at = UNBOUNDED;
  // The sample is a lower limit for wrapping text only: with a width of 50 and a sample of 80 it
  // is laid out at 80, while eliding text is laid out at 50.
  if (width) at = wraps ? std::fmax(*width, sample) : std::fmax(*width, 0.0F);
  return at_width(at);
}

void Text::paint(PaintUi& p, Cx<Text>& cx) const {
  const auto d = p.draw();
  const gui::Rect rect = cx.rect();
  if (!doc_.empty()) {
    tovrin_ui_contract::primitives::content::DocText text;
    text.wrap = true;
    text.runs = doc_;
    text.single_row = overflow_ != TextOverflow::Wrap;
    p.note_elided(d.doc(rect, text));
    return;
  }
  const TextStyle& s = cx.style();
  TextRun r = run(s.text.role, cx.label());
  const Motion motion = cx.motion();
  // The colour is added after `run`, since it depends on the current hover, press and on steps,
  // which play no part in measuring.
  r.colour = s.text.ink.resolve(motion.mode, {}, {motion.hover, motion.press, motion.on});
  const auto [laid, pos] = d.place_text(rect, r);
  d.galley(laid, pos);
  p.note_elided(laid);
}

tovrin_behavior::sense::Sense Text::sense(const Cx<Text>& cx) const {
  using tovrin_behavior::sense::Sense;
  if (cx.has_tooltip()) return Sense::HOVER;
  // The overflow mode decides, not whether the text was really cut, so a label that fits also
  // senses hover in an eliding mode.
  if (overflow_ != TextOverflow::Wrap && !cx.label().empty()) return Sense::HOVER;
  return {};
}

void Text::access(Access& a, const Cx<Text>& cx) const {
  // Only text made from a number reports a value. Both limits equal the value, so 42 is given as
  // 42 in the range 42 to 42, with the label as its spoken form.
  if (!number_) return;
  ValueFacts v;
  v.value = *number_;
  v.text = std::string(cx.label());
  v.min = *number_;
  v.max = *number_;
  a.value = std::move(v);
}

}  // namespace tovrin_ui_widgets::display::text
