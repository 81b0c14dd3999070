/*
 * Measures and paints the face of a select: an optional picture with its own caption, a leading
 * icon, the box's caption and a closing chevron. The style functions turn theme tokens into the
 * colours and sizes that measure and paint read. Both build their adornments with the same helpers
 * and add up the same pieces, so a change to what is drawn in paint needs the matching change in
 * measure. Paint uses up the content function, so measuring has to come first.
 */
#include "tovrin_ui_widgets/pickers/select_box.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"
#include "list/row_thumb.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::pickers::select_box::SelectBox);

namespace tovrin_ui_widgets::pickers::select_box {

using namespace tovrin_ui_contract::widget;

namespace select_box_local {
namespace color = tovrin_ui_contract::runtime::theme::color;
namespace prim_text = tovrin_ui_contract::primitives::text;
namespace surface = tovrin_ui_contract::style::surface;
using tovrin_theme::stateful::Flags;
using tovrin_theme::tokens::color::ColorToken;

constexpr std::uint64_t CONTENT_CHILD = 0x5e1ec7c0;

// Hover and press repeat the rest colour, so of these four states only the disabled one changes
// the ink.
StateColors rest_and_disabled(StyleColor rest, StyleColor disabled) {
  return StateColors{rest, rest, rest, disabled, {}, {}};
}

// The chevron every box ends with: pointing down, of thin stroke; the plain triangle when the
// application asks for the alternative shape. One of each for the program.
const text::adorn::IconSpec& chevron(bool alternative) {
  static const text::adorn::IconSpec CHEVRON = text::adorn::chevron_icon();
  static const text::adorn::IconSpec TRIANGLE = [] {
    text::adorn::IconSpec spec;
    spec.source.v = IconSource::Art{std::make_shared<const controls::disclosure::DisclosureGlyph>(
        1.0F, draw::StrokeWidth::Thin, controls::disclosure::DisclosureShape::Triangle)};
    return spec;
  }();
  return alternative ? TRIANGLE : CHEVRON;
}
bool alternative_chevron(const Env& env) {
  if (!env) return false;
  // The setting is inherited through the environment; where nobody has set it, the ordinary
  // chevron is used.
  const AlternativeChevron* v = env.inherited().values.find<AlternativeChevron>();
  return v != nullptr && v->on;
}
// Called by measure to reserve the width and by paint to draw, so both agree on the shape.
Adornments trailing_of(const Env& env) {
  Adornments out;
  out.push_back(Adornment::icon(chevron(alternative_chevron(env))));
  return out;
}

TextRun one_run(std::string_view text, TextRole role, Overflow overflow) {
  TextRun r;
  // The span refers to the characters without copying them, so the text must outlive the run and
  // every layout made from it.
  r.spans.push_back(Span::of_static(text));
  r.overflow = overflow;
  return TextRun::with_role(std::move(r), role);
}

// A not-a-number operand gives way to the other one.
float max_of(float a, float b) {
  // Two NaN operands give 0, so a width or height built with this helper is a number whenever one
  // can be had.
  if (std::isnan(a)) return std::isnan(b) ? 0.0F : b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}
float min_of(float a, float b) {
  if (std::isnan(a)) return std::isnan(b) ? 0.0F : b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace select_box_local
using namespace select_box_local;

bool borderless_pickers(const Env& env) {
  if (!env) return false;
  const auto& values = env.inherited().values;
  // A PickerSetting that states a value wins, even when that value is false; only when it leaves
  // the choice open does BorderlessPickers decide.
  if (const PickerSetting* s = values.find<PickerSetting>(); s != nullptr && s->borderless) return *s->borderless;
  const BorderlessPickers* b = values.find<BorderlessPickers>();
  return b != nullptr && b->on;
}

// The returned run may point into the string held by keep, so the caller has to keep that pointer
// alive as long as it uses the run. There is no run without content, even when a content caption
// is set.
std::optional<TextRun> SelectBox::caption_run(TextRole role, const Env& env,
                                              std::shared_ptr<const std::string>& keep) const {
  if (!content || !content_caption) return std::nullopt;
  return one_run(env.view_of(*content_caption, keep), role, prim_text::overflow::SINGLE_LINE);
}

Adornments SelectBox::leading_glyphs() const {
  Adornments out;
  if (lead) out.push_back(Adornment::icon(*lead));
  return out;
}

// Builds the style from the key alone and the context, so two boxes with equal keys in the same
// context look alike. The key's three flags decide how far the field's usual sizes are given up.
Styled<SelectBoxStyle> SelectBox::style(const SelectBoxStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  const StyleColor disabled = tok(ColorToken::TextDisabled);
  SelectBoxStyle s;
  s.field = FieldStyle::at(cx);
  StateColors ink = rest_and_disabled(tok(ColorToken::TextNormal), disabled);
  StateColors faint = rest_and_disabled(tok(ColorToken::TextFaint), disabled);
  StateColors muted = rest_and_disabled(tok(ColorToken::TextMuted), disabled);
  // The override reaches the normal text and the icon, which share ink; the faint and muted looks
  // keep their theme colours.
  if (const StateColors* o = cx.ink_override()) ink = *o;
  s.looks[0] = TextLook{ink, std::nullopt, TextRole::Body};
  s.looks[1] = TextLook{faint, std::nullopt, TextRole::Body};
  s.looks[2] = TextLook{muted, std::nullopt, TextRole::Caption};
  s.icon = IconLook{ink, std::nullopt, s.field.icon.size};
  s.content_size = key.tight ? t.size.icon.sm : t.size.thumb.sm;
  s.content_gap = t.space.gap.tight;
  s.block = s.field.sizes;
  // Only a bordered, roomy box with a caption keeps the field's minimum and preferred width. Any
  // other box shrinks to its contents, and a tight one gives up the minimum height too.
  if (!(key.shows_caption && !key.borderless && !key.tight)) {
    s.block.min_width = 0.0F;
    s.block.preferred_width = 0.0F;
    if (key.tight) s.block.min_height = 0.0F;
  }
  if (key.tight) {
    // Entries 0 and 1 are the side paddings that measure subtracts from the length, and they stay;
    // a tight box drops the other pair.
    s.block.pad[2] = 0.0F;
    s.block.pad[3] = 0.0F;
  }
  return {s, false};
}

// The pieces stand side by side, so their widths add up while the height is that of the tallest.
// Asked for the least room, the caption is wrapped at width 0 and counts only as wide as its
// longest unbreakable piece.
gui::Vec2 SelectBox::measure(MeasureCx<SelectBox>& m) const {
  const SelectBoxStyle& s = m.style();
  constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
  const bool least_asked = m.call().kind == contract::run::RoomKind::Least;
  const auto height_of = [](const TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; };
  gui::Vec2 caption{};
  float least = 0.0F;
  // As in paint: the caption is the box's own, never its host's label.
  std::shared_ptr<const std::string> kept_caption;
  const std::string_view own = shows_caption ? m.env().view_of(common().label, kept_caption) : std::string_view{};
  if (!own.empty()) {
    // The widest piece that cannot be broken.
    const auto words = [&] { return m.layout_at(one_run(own, s.caption().role, prim_text::overflow::WRAP), 0.0F); };
    if (least_asked) {
      const auto laid = words();
      caption = {laid.width(), height_of(laid)};
      least = caption.x;
    } else {
      const auto laid = m.layout_at(one_run(own, s.caption().role, prim_text::overflow::SINGLE_LINE), UNBOUNDED);
      caption = {laid.width(), height_of(laid)};
      // Only a borderless box squeezes its caption further down, so the second layout is skipped
      // for the others.
      if (borderless) least = words().width();
    }
  }
  gui::Vec2 block{};
  if (content) {
    block = {s.content_aspect_width(content_aspect), s.content_size};
    std::shared_ptr<const std::string> kept_content;
    if (const auto run = caption_run(s.content_caption().role, m.env(), kept_content)) {
      const auto laid = m.layout_at(*run, m.has_width() ? m.width() : UNBOUNDED);
      // The content's caption sits below the picture: the wider of the two sets the width, while
      // the heights and the gap add up.
      block.x = max_of(block.x, laid.width());
      block.y += height_of(laid) + s.content_gap;
    }
    // The gap separates the content from the box's caption, so it is counted only when there is
    // one; paint follows the same rule.
    if (shows_caption) block.x += s.field.gap();
  }
  const float adorn = text::adorn::reserve(s.field, leading_glyphs(), trailing_of(m.env()));
  if (shows_caption && borderless) {
    // The caption gets what the usual field length leaves over, but never less than its longest
    // piece. With length 200, side paddings 8 and 8, content 40 and adornments 20, room is 124: a
    // caption of 180 is cut to 124. Were room only 30 and the longest piece 60, it would get 60.
    const float room = s.field.length() - s.block.pad[0] - s.block.pad[1] - (block.x + adorn);
    caption.x = min_of(caption.x, max_of(std::isnan(room) ? least : room, least));
  }
  return {std::max(0.0F, block.x + adorn + caption.x), max_of(caption.y, block.y)};
}

// Works from the start edge inwards: the content block first, then the adornments and the caption
// in what is left. The variable at is the distance already used, and stays between 0 and total.
void SelectBox::paint(PaintUi& p, Cx<SelectBox>& cx) const {
  const Draw d = p.draw();
  const auto& env = p.env();
  const SelectBoxStyle& s = cx.style();
  const bool rtl = p.ui().layout().prefer_right_to_left();
  const Motion motion = cx.motion();
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  const gui::Rect r = cx.content_rect();
  const float mid = (r.min.y + r.max.y) * 0.5F;
  // Pieces are laid from the start edge; `from_start` maps a start offset and width to a rectangle.
  const auto span = [&](float start, float width, float top, float bottom) {
    // With r from 100 to 300, start 10 and width 50 give 110 to 160 from left to right, and 240 to
    // 290 from right to left.
    const float w = std::max(0.0F, width);
    return rtl ? gui::Rect{{r.max.x - start - w, top}, {r.max.x - start, bottom}}
               : gui::Rect{{r.min.x + start, top}, {r.min.x + start + w, bottom}};
  };
  const float total = std::max(0.0F, r.width());
  float at = 0.0F;

  // The content block, run once in a thumbnail child of its own.
  if (content) {
    // Moves the function out and leaves content empty, so the picture is drawn once per box. Code
    // below this point must not test content to learn whether there was a picture.
    ContentFn fn = std::move(*std::exchange(content, std::nullopt));
    const float want = s.content_aspect_width(content_aspect);
    std::optional<TextLayout> cap;
    float cap_h = 0.0F;
    float block_w = want;
    // The runs refer to the caption's text, which `kept_content` holds when it is a translation.
    std::shared_ptr<const std::string> kept_content;
    const std::string_view content_text =
        content_caption ? env.view_of(*content_caption, kept_content) : std::string_view{};
    if (content_caption) {
      // This first layout only finds the caption's size. It is laid out again further down, once
      // the block's width is settled and the colour is known.
      cap.emplace(d.layout(one_run(content_text, s.content_caption().role, prim_text::overflow::TRUNCATE_END), total));
      cap_h = cap->laid_out ? cap->laid_out->rect.height() : 0.0F;
      block_w = max_of(block_w, cap->width());
    }
    block_w = min_of(total, block_w);
    // Picture, gap and caption are centred as one column. A picture of 24, a gap of 4 and a
    // caption of 12 make 40; with mid at 50 the picture starts at 30 and the caption at 58.
    const float column_h = s.content_size + (cap ? cap_h + s.content_gap : 0.0F);
    const float top = mid - column_h * 0.5F;
    const gui::Rect block = span(at, block_w, top, top + column_h);
    const float cx0 = block.center().x;
    // A caption wider than the picture widens the block but not the picture, which stays centred
    // above it.
    const gui::Rect inner{{cx0 - want * 0.5F, top}, {cx0 + want * 0.5F, top + s.content_size}};
    // Hover and press are fractions while they animate; the caller's function gets plain flags
    // that switch once past one half. The state is captured by value, along with the function, for
    // the child to use.
    const ContentState state{motion.mode != tovrin_theme::stateful::STATE_DISABLED, motion.hover > 0.5F, motion.press > 0.5F};
    (void)p.child_with(CONTENT_CHILD, inner, list::row::RowThumb([fn = std::move(fn), state](list::row::PaintUi& tp) mutable {
      // The caller's picture is drawn as made, never mirrored.
      fn(tp.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight), tp.rect(), state);
    }));
    if (cap) {
      TextRun run = one_run(content_text, s.content_caption().role, prim_text::overflow::TRUNCATE_END);
      run.colour = s.content_caption().ink.resolve(motion.mode, {}, mix);
      const auto laid = d.layout(run, block_w);
      d.galley(laid, {cx0 - laid.width() * 0.5F, inner.max.y + s.content_gap});
    }
    at += block_w;
    // The gap is cut to what is left, so the remaining rectangle never gets a negative width.
    if (shows_caption) at += std::min(s.field.gap(), std::max(0.0F, total - at));
  }

  // The rest of the content rectangle holds the pieces and the caption.
  const gui::Rect rest = span(at, total - at, r.min.y, r.max.y);
  const Adornments leading = leading_glyphs();
  const Adornments trailing = trailing_of(env);
  // The placed rectangles are matched to the adornments by index, so the same two lists must be
  // used for placing and for painting.
  const text::adorn::Placed placed = text::adorn::place(rest, s.field, leading, trailing, rtl);
  const gui::Color32 icon_ink = s.icon.ink.resolve(motion.mode, {}, mix);
  const TextRole role = s.caption().role;
  for (std::size_t i = 0; i < leading.size(); ++i) leading[i].paint(p, placed.leading[i], icon_ink, role);
  // A box runs on its host's core, whose label is the host's: the caption is the box's own.
  std::shared_ptr<const std::string> kept_caption;
  const std::string_view caption = shows_caption ? env.view_of(common().label, kept_caption) : std::string_view{};
  if (!caption.empty()) {
    // Measure sizes the caption with s.caption() in either case, so the look for no entry needs
    // the same text role for its width to fit.
    const TextLook& look = no_entry ? s.no_entry_caption() : s.caption();
    TextRun run = one_run(caption, look.role, prim_text::overflow::TRUNCATE_END);
    run.colour = look.ink.resolve(motion.mode, {}, mix);
    const gui::Rect room = placed.text;
    const auto laid = d.layout(run, std::max(0.0F, room.width()));
    const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
    // The laid-out text may be narrower than its room, so in right-to-left layouts it is pushed
    // against the right edge.
    const float x = rtl ? room.max.x - laid.width() : room.min.x;
    d.galley(laid, {x, mid - h * 0.5F});
  }
  for (std::size_t i = 0; i < trailing.size(); ++i) trailing[i].paint(p, placed.trailing[i], icon_ink, role);
}

// ---- The select's own style ----

SurfaceLook borderless(const StyleCx& cx, tovrin_theme::color::Rgba colour) {
  // Gives a box with no visible outline at rest. The ring is still there with its full width, but
  // takes the fill's colours, so gaining the focus recolours it without changing any size.
  const auto& t = cx.tokens();
  const StyleColor base = premultiply(colour);
  const StyleColor hover = token(t, ColorToken::StateHover);
  const StyleColor focus = token(t, ColorToken::LineFocus);
  SurfaceLook s;
  s.fill = StateColors{base, hover, hover, base, {}, {}};
  StateColors outline = s.fill;
  // The override goes on a copy of the fill's colours; set on the fill itself, it would flood the
  // whole box with the focus colour.
  outline.overrides.emplace_back(Flags{Flags::FOCUSED}, focus);
  s.ring = std::move(outline);
  s.ring_width = t.stroke.thin;
  s.radius = surface::surface_style(t, SurfaceKind::Field).radius;
  return s;
}

// A Well takes its fill, border and radius from the surrounding field context. The other looks
// have a theme colour as background and go through borderless; of those, only OnPanel asks for a
// least width.
SelectStyle select_style(SelectLook box, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return token(t, c); };
  SelectStyle s;
  if (box != SelectLook::Well) {
    const bool on_panel = box == SelectLook::OnPanel;
    s.surface_look = borderless(cx, t.color.get(on_panel ? ColorToken::SurfacePanel : ColorToken::SurfaceControl));
    s.least_width = on_panel ? t.size.length.short_ : 0.0F;
  } else {
    const tovrin_ui_contract::style::cx::WellLook well = cx.field();
    // The whole fill is copied first and two states are then replaced, so the order matters:
    // copying last would bring back the well's own hover and press colours.
    s.surface_look.fill = well.fill;
    s.surface_look.fill.hover = tok(ColorToken::StateHover);
    s.surface_look.fill.pressed = tok(ColorToken::StateHover);
    s.surface_look.ring = well.border;
    s.surface_look.ring_width = t.stroke.thin;
    s.surface_look.radius = well.surface.radius;
  }
  const StyleColor disabled = tok(ColorToken::TextDisabled);
  s.looks[0] = TextLook{rest_and_disabled(tok(ColorToken::TextNormal), disabled), std::nullopt, TextRole::Body};
  s.looks[1] = TextLook{rest_and_disabled(tok(ColorToken::TextFaint), disabled), std::nullopt, TextRole::Body};
  s.ring = {t.stroke.focus, tok(ColorToken::LineFocus), 0.0F};
  s.block.min_width = s.least_width;
  return s;
}

}  // namespace tovrin_ui_widgets::pickers::select_box
