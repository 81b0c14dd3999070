/*
 * Maps theme tokens to the looks of rules, state layers, resize lines and scroll bars, and hashes
 * ink colours for use as a key. The look functions are pure: they read the tokens and return a
 * filled value, with colours given in the order rest, hover, pressed, disabled. The list scroll
 * bar starts from the plain one and replaces parts of it, so changes to the plain bar can carry
 * over.
 */
#include "tovrin_ui_contract/style/paint.hpp"

#include <array>
#include <cstddef>

#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::style::paint {

namespace {

using runtime::theme::color::ColorToken;

StyleColor tok(const Tokens& t, ColorToken c) { return runtime::theme::color::token(t, c); }

StateColors four(StyleColor rest, StyleColor hover, StyleColor pressed, StyleColor disabled) {
  return StateColors{rest, hover, pressed, disabled, {}, {}};
}

// Writes the length 4 and then the channels in the fixed order r, g, b, a, so the hash does not
// depend on how the colour is laid out in memory.
void hash_color(tovrin_hash::siphash13::Hasher& h, StyleColor c) {
  h.write_u64(4);
  const std::array<std::byte, 4> bytes{std::byte{c.r}, std::byte{c.g}, std::byte{c.b}, std::byte{c.a}};
  h.write(bytes);
}

}  // namespace

RuleLook rule_look(const Tokens& t, RuleKind kind) {
  switch (kind) {
    case RuleKind::Divider:
      return {RuleLine{t.stroke.thin, tok(t, ColorToken::LineDivider)}};
    case RuleKind::Border:
      return {RuleLine{t.stroke.thin, tok(t, ColorToken::LineBorder)}};
    case RuleKind::Grid:
      return {RuleFill{tok(t, ColorToken::OverlayGrid)}};
    case RuleKind::Accent:
      // Leaves the switch for the return below it, which also gives a value outside the enum the
      // accent line.
      break;
  }
  return {RuleLine{t.stroke.thick, tok(t, ColorToken::AccentSolid)}};
}

StateColors state_layer_look(const Tokens& t) {
  // Clear at rest and when disabled, so the layer then adds nothing to what it covers.
  return four({}, tok(t, ColorToken::StateHover), tok(t, ColorToken::StatePressed), {});
}

ResizeLineLook resize_line_look(const Tokens& t) {
  const StyleColor border = tok(t, ColorToken::LineBorder);
  const StyleColor accent = tok(t, ColorToken::AccentSolid);
  const float thin = t.stroke.thin;
  const float thick = t.stroke.thick;
  return ResizeLineLook{
      .line = four(border, accent, accent, border),
      .halo = four({}, accent, accent, {}),
      .width = StateFloats{thin, thick, thick, thin, {}, {}},
      .focus = tok(t, ColorToken::LineFocus),
      .focus_width = thick,
  };
}

ScrollBarLook scroll_bar_look_of(const Tokens& t) {
  const StyleColor hover = tok(t, ColorToken::StateHover);
  const float thick = t.stroke.thick;
  const float handle = t.size.handle.sm;
  return ScrollBarLook{
      .track = four({}, hover, hover, {}),
      .thumb = four(tok(t, ColorToken::TextFaint), tok(t, ColorToken::TextMuted), tok(t, ColorToken::TextNormal),
                    tok(t, ColorToken::StateDisabledFill)),
      .thumb_thickness = StateFloats{thick, handle, handle, thick, {}, {}},
      .bar_thickness = handle,
      .min_thumb = 2.0F * t.size.handle.md,
  };
}

ScrollBarLook list_scroll_bar_look_of(const Tokens& t) {
  const StyleColor track = tok(t, ColorToken::SurfaceSunken);
  const float handle = t.size.handle.md;
  // Thumb colours and the minimum thumb length carry over from the plain bar. The track becomes
  // visible in every state, and the thumb keeps one thickness.
  ScrollBarLook look = scroll_bar_look_of(t);
  look.track = four(track, track, track, track);
  look.thumb_thickness = StateFloats{handle, handle, handle, handle, {}, {}};
  look.bar_thickness = handle;
  return look;
}

StyleColor ink_color(const Tokens& t, Ink ink) {
  switch (ink) {
    case Ink::Normal:
      return tok(t, ColorToken::TextNormal);
    case Ink::OnStrong:
      return tok(t, ColorToken::TextOnStrong);
    case Ink::Accent:
      break;
  }
  return tok(t, ColorToken::AccentText);
}

// Everything that can change the ink enters the hash: the four states, the optional on colours,
// then each override as mask and colour. Overrides are hashed in list order, so the same ones in
// another order give another hash.
std::uint64_t ink_hash(const StateColors& c) {
  tovrin_hash::siphash13::Hasher h;
  for (StyleColor v : {c.rest, c.hover, c.pressed, c.disabled}) hash_color(h, v);
  if (c.on) {
    for (StyleColor v : *c.on) hash_color(h, v);
  }
  for (const auto& [mask, v] : c.overrides) {
    h.write_u32(mask.bits);
    hash_color(h, v);
  }
  return h.finish();
}

}  // namespace tovrin_ui_contract::style::paint
