// Painting an icon spec: named icons, glyphs, swatches, dots, letter tiles and pointer badges fitted
// into a square, with the mark that may sit on them.

#include <gui/painter.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include <tovrin_i18n/utf8.hpp>

#include "primitives/pointer_art.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::primitives {

namespace {

using ColorToken = tovrin_theme::tokens::color::ColorToken;

std::string icon_utf8_of(char32_t c) {
  // Not a scalar value: the replacement character stands in.
  std::string out;
  tovrin_i18n::utf8::append(out, c);
  return out;
}

// Moves each edge inwards by the given amount, so width and height shrink by twice that: a 20 by
// 20 rect inset by 1 becomes 18 by 18.
gui::Rect icon_inset(gui::Rect r, float by) { return {{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}}; }

}  // namespace

namespace icon {

// An explicit colour takes precedence over the ink.
gui::Color32 IconSpec::colour_of(const tovrin_theme::tokens::Tokens& tokens) const {
  return colour ? *colour : style::paint::ink_color(tokens, ink);
}

// The largest centred square: a 30 by 20 rect at the origin gives x from 5 to 25 and y from 0 to
// 20.
std::optional<gui::Rect> icon_square(gui::Rect rect) {
  const float w = rect.max.x - rect.min.x;
  const float h = rect.max.y - rect.min.y;
  const float s = std::isnan(h) ? w : std::min(w, h);
  // An inverted or unusable rect paints nothing.
  if (!std::isfinite(s) || !(s > 0.0F)) return std::nullopt;
  const gui::Pos2 c{(rect.min.x + rect.max.x) / 2.0F, (rect.min.y + rect.max.y) / 2.0F};
  // Catches what the side test lets through, such as an endless width with a normal height: the
  // side is finite there, but the centre is not.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
  return gui::Rect{{c.x - s / 2.0F, c.y - s / 2.0F}, {c.x + s / 2.0F, c.y + s / 2.0F}};
}

// Paints named icons, art, dots and badges. Letters and swatches match no branch and draw nothing
// here; Draw::icon handles them itself before calling this.
void paint(const gui::Painter& painter, const tovrin_ui_contract::runtime::theme::tokens::UiTokens& tokens, bool mirrored, gui::Rect rect,
           const IconSpec& spec, bool single_colour, bool on_strong) {
  const auto square = icon_square(rect);
  if (!square || !tokens.tokens) return;
  const tovrin_theme::tokens::Tokens& t = *tokens.tokens;
  const gui::Color32 colour = spec.colour_of(t);
  const float s = square->max.x - square->min.x;
  const gui::Pos2 c{(square->min.x + square->max.x) / 2.0F, (square->min.y + square->max.y) / 2.0F};
  std::visit(
      [&](const auto& src) {
        using S = std::decay_t<decltype(src)>;
        if constexpr (std::is_same_v<S, IconSource::Named>) {
          const SvgIcon found = SvgIcon::of(tokens, tokens.icons, mirrored, src.name, s, spec.keep_direction);
          if (found.missing()) return;
          IconTints tints;
          // Tested first, so on a strong surface the accent is not used and base and accent share
          // one colour. Fixed parts keep their own colours unless a single colour is asked for.
          if (on_strong || spec.ink == style::paint::Ink::OnStrong) {
            tints = {single_colour ? std::optional{colour} : std::nullopt, colour, colour};
          } else if (single_colour) {
            tints = {colour, colour, colour};
          } else {
            // The empty first tint makes paint_layers show the fixed parts in their own colours.
            tints = {std::nullopt, colour, runtime::theme::color::token(t, ColorToken::AccentSolid)};
          }
          found.paint_layers(painter, *square, tints);
        } else if constexpr (std::is_same_v<S, IconSource::Art>) {
          if (!src.glyph) return;
          // Art is flipped at paint time if it has a direction; named icons get the same decision
          // inside SvgIcon::of.
          const bool flip = mirrored && src.glyph->directional() && !spec.keep_direction;
          src.glyph->paint(painter, t, *square, colour, flip);
        } else if constexpr (std::is_same_v<S, IconSource::Dot>) {
          painter.circle_filled(c, s / 2.0F, colour);
        } else if constexpr (std::is_same_v<S, IconSource::Badge>) {
          pointer_art::Pen pen;
          pen.ink = colour;
          pen.halo = {};
          pen.width = t.stroke.thin;
          pen.mirrored = mirrored;
          // Built around the origin and then painted at the centre of the square.
          pointer_art::badge(pen, src.badge, 0.0F, 0.0F);
          pen.art.paint(painter, c);
        }
      },
      spec.source.v);
}

}  // namespace icon

namespace draw {

// Letters and swatches are finished here and return early, so a mark is not drawn on them. The
// other sources go through icon::paint first, which puts the mark on top.
void Draw::icon(gui::Rect rect, const icon::IconSpec& spec) const {
  const auto square = icon::icon_square(rect);
  if (!square || !tokens.tokens) return;
  const Tokens& t = *tokens.tokens;
  const gui::Color32 colour = spec.colour_of(t);
  const float s = square->max.x - square->min.x;
  const gui::Pos2 c{(square->min.x + square->max.x) / 2.0F, (square->min.y + square->max.y) / 2.0F};
  const gui::Stroke outline{t.stroke.thin, colour};

  if (const auto* letter = std::get_if<icon::IconSource::Letter>(&spec.source.v)) {
    const float r = std::round(t.shape.radius.sm);
    // The finite check and the clamp come before the cast, as a float outside 0 to 255 cannot be
    // converted to a byte with a defined result. A radius of 300 becomes 255, and NaN becomes 0.
    const auto radius = static_cast<std::uint8_t>(std::isfinite(r) ? std::clamp(r, 0.0F, 255.0F) : 0.0F);
    paint_placed({PaintShape::Rect{gui::CornerRadius::same(radius), icon_inset(*square, t.stroke.thin / 2.0F)}},
                 std::nullopt, outline, gui::StrokeKind::Inside);
    TextRun run;
    run.spans.push_back(style::span::Span::owned(icon_utf8_of(letter->letter)));
    run.colour = colour;
    // Unlimited width keeps the letter from wrapping.
    const TextLayout laid = layout(run, std::numeric_limits<float>::infinity());
    // Without a layout result the box is empty and the position below is simply the centre.
    const gui::Rect box = laid.laid_out ? laid.laid_out->rect : gui::Rect{};
    galley(laid, {c.x - box.width() / 2.0F, c.y - box.height() / 2.0F});
    return;
  }

  if (const auto* swatch = std::get_if<icon::IconSource::Swatch>(&spec.source.v)) {
    const PaintShape sq{PaintShape::Rect{{}, *square}};
    if (swatch->colour) {
      // The checker has to be painted before the colour, so that it shows through a translucent
      // swatch; an opaque one would cover it.
      if (swatch->colour->a < 1.0F) data_checker(painter, t, data, kit::Checker{}, *square);
      const auto p = swatch->colour->to_premultiplied();
      paint_placed(sq, data.color(t, gui::Color32{p[0], p[1], p[2], p[3]}), std::nullopt, gui::StrokeKind::Inside);
    } else {
      paint_placed(sq, runtime::theme::color::token(t, ColorToken::SurfaceSunken), std::nullopt, gui::StrokeKind::Inside);
      // A swatch without a colour gets a dash half as wide as the square: for s = 16 it runs from
      // 4 left of the centre to 4 right of it.
      paint_placed({PaintShape::Polyline{{{c.x - s / 4.0F, c.y}, {c.x + s / 4.0F, c.y}}}}, std::nullopt,
                   gui::Stroke{t.stroke.medium, runtime::theme::color::token(t, ColorToken::TextMuted)}, gui::StrokeKind::Middle);
    }
    // Drawn last so that the fill does not cover it.
    paint_placed(sq, std::nullopt, outline, gui::StrokeKind::Inside);
    return;
  }

  // Any data mode but Plain asks for a single colour, which also recolours the fixed parts of an
  // icon.
  icon::paint(painter, tokens, mirrored, rect, spec, data != DataMode::Plain, ink == Ink::OnStrong);
  if (!spec.mark) return;
  if (const auto* dot = std::get_if<icon::IconMark::Dot>(&spec.mark->v)) {
    const float r = t.size.handle.sm / 2.0F;
    // Sits in the bottom corner at the right, or at the left when mirrored, touching both edges.
    // With r = 4 in a square from 0 to 20 the centre is (16, 16), or (4, 16) mirrored. The outline
    // lies outside the circle and so reaches past the square.
    const gui::Pos2 centre{mirrored ? square->min.x + r : square->max.x - r, square->max.y - r};
    paint_placed({PaintShape::Circle{r, centre}}, data.color(t, dot->colour), outline, gui::StrokeKind::Outside);
  } else if (const auto* bar = std::get_if<icon::IconMark::Bar>(&spec.mark->v)) {
    // Limited to the square's height, so the bar cannot rise above its top. The upper bound is
    // above 0 because icon_square rejects other sides. A thickness of 3 in a square from 0 to 20
    // covers y from 17 to 20.
    const float thick = std::clamp(bar->thickness.value_or(t.stroke.thick), 0.0F, s);
    paint_placed({PaintShape::Rect{{}, {{square->min.x, square->max.y - thick}, square->max}}}, data.color(t, bar->colour),
                 std::nullopt, gui::StrokeKind::Inside);
  }
}

}  // namespace draw

}  // namespace tovrin_ui_contract::primitives
