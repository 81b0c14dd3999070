/*
 * Turns a variant into the colours a control shows in each state, and gives variants equality,
 * hashing and printing. For a built-in look, tone_colors() first picks the palette of the tone,
 * then VariantLook::of() arranges it according to the emphasis. A custom variant supplies its own
 * look and is identified by its name alone. Each group of four colours is ordered normal, hover,
 * pressed, disabled.
 */
#include "tovrin_theme/variant.hpp"

#include "tovrin_theme/derive.hpp"

namespace tovrin_theme::variant {

namespace {

using tokens::color::ColorTokens;

constexpr Rgba CLEAR{};

// The colours a tone speaks in.
struct ToneColors {
  // Filled by position in tone_colors(), and all fields share one type, so a changed order would
  // compile and silently swap colours.
  Rgba text, border, soft, on_solid, solid, solid_hover, solid_pressed, icon;
};

ToneColors tone_colors(Tone tone, const ColorTokens& c) {
  auto status = [&](const tokens::color::StatusColors& s) {
    return ToneColors{s.fg, s.border, s.bg, c.text.on_status, s.solid, s.solid_hover, s.solid_pressed, s.fg};
  };
  switch (tone) {
    case Tone::Neutral:
      // Neutral has no solid colours of its own, so it borrows text colours as fill and puts the
      // panel colour on top. The solid fill stays the same on hover and changes only when pressed.
      return {c.text.normal, c.line.outline, c.surface.sunken, c.surface.panel,
              c.text.muted,  c.text.muted,   c.text.normal,    c.text.muted};
    case Tone::Accent:
      return {c.accent.text,   c.accent.border,       c.accent.soft,           c.text.on_strong,
              c.accent.strong, c.accent.strong_hover, c.accent.strong_pressed, c.accent.text};
    case Tone::Info:
      return status(c.status.info);
    case Tone::Good:
      return status(c.status.good);
    case Tone::Warn:
      return status(c.status.warn);
    case Tone::Bad:
      return status(c.status.bad);
  }
  // Only a value outside the enumerators gets here; it is shown as Info.
  return status(c.status.info);
}

// FNV-1a over a few bytes at a time.
void mix_in(std::size_t& h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Emphasis e) {
  // Indexed by the enumerator's value without a range check, so names must keep the enum's order
  // and a new enumerator needs its name here. The two printers below work the same way.
  constexpr const char* NAMES[] = {"Solid", "Soft", "Outline", "Ghost", "Filled"};
  return os << NAMES[static_cast<int>(e)];
}

std::ostream& operator<<(std::ostream& os, Tone t) {
  constexpr const char* NAMES[] = {"Neutral", "Accent", "Info", "Good", "Warn", "Bad"};
  return os << NAMES[static_cast<int>(t)];
}

std::ostream& operator<<(std::ostream& os, LookRadius r) {
  constexpr const char* NAMES[] = {"Control", "Button", "Pill"};
  return os << NAMES[static_cast<int>(r)];
}

VariantLook VariantLook::of(Emphasis emphasis, Tone tone, const tokens::Tokens& tokens) {
  const ColorTokens& c = tokens.color;
  ToneColors t = tone_colors(tone, c);
  Rgba disabled_text = c.text.disabled;
  LookColors text{t.text, t.text, t.text, disabled_text};
  LookColors icon{t.icon, t.icon, t.icon, disabled_text};
  // Shared by Outline and Ghost, which paint a background only while hovered or pressed.
  LookColors states{CLEAR, c.state.hover, c.state.pressed, CLEAR};
  VariantLook look;
  look.radius = LookRadius::Button;
  switch (emphasis) {
    case Emphasis::Solid:
      // Solid assigns no border and keeps the default of VariantLook. Its disabled fill lies
      // half-way between the tone and the disabled fill, so a trace of the tone remains.
      look.fill = {t.solid, t.solid_hover, t.solid_pressed, derive::mix(t.solid, c.state.disabled_fill, 0.5)};
      look.text = {t.on_solid, t.on_solid, t.on_solid, disabled_text};
      look.icon = look.text;
      break;
    case Emphasis::Soft:
      look.fill = {t.soft, t.soft, t.soft, c.state.disabled_fill};
      look.text = text;
      look.icon = text;  // full-strength icons, even for the neutral tone
      look.border = LookColors{t.border, t.border, t.border, c.line.divider};
      break;
    case Emphasis::Outline: {
      // Neutral strengthens its border to the normal text colour on hover and press; other tones
      // keep one border until disabled.
      Rgba active = tone == Tone::Neutral ? c.text.normal : t.border;
      look.fill = states;
      look.text = text;
      look.icon = icon;
      look.border = LookColors{t.border, active, active, c.line.divider};
      break;
    }
    case Emphasis::Ghost:
      look.fill = states;
      look.text = text;
      look.icon = icon;
      look.border = LookColors{CLEAR, CLEAR, CLEAR, CLEAR};
      break;
    case Emphasis::Filled: {
      look.fill = {c.surface.control, c.state.hover, c.state.pressed,
                   derive::mix(c.surface.control, c.state.disabled_fill, 0.5)};
      look.text = text;
      look.icon = icon;
      // The border is clear at rest. For Neutral it appears as the control edge on hover and turns
      // to the accent border when pressed; other tones use their own border for both.
      Rgba hover = tone == Tone::Neutral ? c.line.control_edge : t.border;
      Rgba pressed = tone == Tone::Neutral ? c.accent.border : t.border;
      look.border = LookColors{CLEAR, hover, pressed, CLEAR};
      break;
    }
  }
  return look;
}

VariantLook Variant::look(const tokens::Tokens& tokens) const {
  if (auto l = std::get_if<Look>(&kind)) return VariantLook::of(l->emphasis, l->tone, tokens);
  return std::get<CustomVariant>(kind).look(tokens);
}

bool operator==(const Variant& a, const Variant& b) {
  // Must come first: std::get below throws if b holds the other alternative.
  if (a.kind.index() != b.kind.index()) return false;
  if (auto l = std::get_if<Variant::Look>(&a.kind)) {
    const auto& r = std::get<Variant::Look>(b.kind);
    return l->emphasis == r.emphasis && l->tone == r.tone;
  }
  // Only names are compared, so two custom variants with the same name but different looks count
  // as equal. Names have to be unique per look.
  return std::get<CustomVariant>(a.kind).name == std::get<CustomVariant>(b.kind).name;
}

// Covers exactly what operator== compares, so equal variants hash alike. A field added to one has
// to be added to the other.
std::size_t Variant::hash() const {
  std::size_t h = 14695981039346656037ull;
  std::size_t index = kind.index();
  // Hashing the alternative's index first keeps a Look and a custom variant from starting with the
  // same state.
  mix_in(h, &index, sizeof index);
  if (auto l = std::get_if<Look>(&kind)) {
    // Reads just one byte of each enum, so the whole value has to fit in its first byte.
    mix_in(h, &l->emphasis, 1);
    mix_in(h, &l->tone, 1);
  } else {
    std::string_view name = std::get<CustomVariant>(kind).name;
    mix_in(h, name.data(), name.size());
  }
  return h;
}

std::ostream& operator<<(std::ostream& os, const Variant& v) {
  if (auto l = std::get_if<Variant::Look>(&v.kind)) {
    return os << "Look { emphasis: " << l->emphasis << ", tone: " << l->tone << " }";
  }
  return os << "Custom(CustomVariant(" << std::get<CustomVariant>(v.kind).name << "))";
}

}  // namespace tovrin_theme::variant
