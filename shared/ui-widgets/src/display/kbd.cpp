/*
 * Turns a command's chord, a given chord or a shortcut text into key names, and shows them as one
 * joined line or as a row of caps. Measure, paint and access each read the naming from the
 * environment afresh, so a change of language, key layout or platform shows at the next pass.
 * Measure and paint obtain the parts through the same helper and add up the same paddings and
 * gaps, which keeps the row within its measured size. In a row, each cap is a child Kbd with `cap`
 * set, which draws its text as a single key.
 */
#include "display/kbd.hpp"

#include <gui/painter.hpp>

#include <cmath>
#include <limits>
#include <string_view>

#include <absl/container/inlined_vector.h>
#include <utility>

#include <tovrin_host/os.hpp>
#include <tovrin_i18n/message.hpp>

#include <tovrin_ui_contract/widget_source.hpp>

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::kbd::Kbd);

namespace tovrin_ui_widgets::display::kbd {

using namespace tovrin_ui_contract::widget;

namespace {

using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::TriggerKind;
using Label = words::Label;

// The display word of a named key under the naming, none for keys that keep the key map's text.
const Label* kbd_word_for(Key key, bool words, const DisplayWords& d) {
  // These six use the display words under both namings; the second switch is reached under word
  // naming only.
  switch (key) {
    case Key::Space: return &d.space;
    case Key::Insert: return &d.insert;
    case Key::Home: return &d.home;
    case Key::End: return &d.end;
    case Key::PageUp: return &d.page_up;
    case Key::PageDown: return &d.page_down;
    default: break;
  }
  if (!words) return nullptr;
  switch (key) {
    case Key::Escape: return &d.escape;
    case Key::Tab: return &d.tab;
    case Key::Backspace: return &d.backspace;
    case Key::Enter: return &d.enter;
    case Key::Delete: return &d.delete_;
    case Key::Up: return &d.up;
    case Key::Down: return &d.down;
    case Key::Left: return &d.left;
    case Key::Right: return &d.right;
    default: return nullptr;
  }
}

using PartViews = absl::InlinedVector<std::string_view, 4>;

// A shortcut text split at its plus signs; a plus sign that would open an empty part is a key.
// The parts are views into the text.
void kbd_split_into(std::string_view text, PartViews& parts) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Requiring i > start keeps a plus sign that stands where a part begins: "Ctrl+S" gives "Ctrl"
    // and "S", and "Ctrl++" gives "Ctrl" and "+". A single trailing plus, as in "Ctrl+", adds no
    // part.
    if (text[i] == '+' && i > start) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) parts.push_back(text.substr(start));
}

std::vector<std::string> kbd_split(std::string_view text) {
  PartViews views;
  kbd_split_into(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

// The keys of one pass as views: into the shortcut text, or into `owned` when a chord names them.
// `lasting` when the views point into a static text, which outlives the pass.
struct KeyViews {
  PartViews parts;
  bool glyphs = false;
  bool lasting = false;
};

std::string kbd_joined(const KeyViews& keys) {
  std::string out;
  for (std::size_t i = 0; i < keys.parts.size(); ++i) {
    if (i > 0 && !keys.glyphs) out += '+';
    out += keys.parts[i];
  }
  return out;
}

TextRun kbd_run(std::string text) {
  TextRun run;
  run.spans.push_back(Span::owned(std::move(text)));
  run.role = TextRole::Caption;
  return run;
}

gui::Color32 kbd_ink(const StateColors& c, const Cx<Kbd>& cx, std::uint32_t flags) {
  const auto m = cx.motion();
  return c.resolve(m.mode, tovrin_theme::stateful::Flags{flags}, tovrin_theme::stateful::Mix{m.hover, m.press, m.on});
}

const tovrin_keymap::layout::Layout& kbd_no_layout() {
  // Static, because Naming keeps a plain pointer to it.
  static const tovrin_keymap::layout::Layout none{};
  return none;
}

// As `Kbd::keys`, without copying a shortcut text's parts.
KeyViews kbd_views(const Kbd& k, const ResolvedCommand* command, const Naming& naming, Keys& owned) {
  // The result may hold views into `owned`, so the caller must keep `owned` alive and unchanged
  // for as long as it uses the parts.
  KeyViews out;
  if (k.cap || (command == nullptr && !k.chord)) {
    const std::string_view text = k.text.english();
    // A cap shows its text whole; splitting it again would break up a cap that stands for the plus
    // key.
    if (k.cap) {
      out.parts.push_back(text);
    } else {
      kbd_split_into(text, out.parts);
    }
    out.lasting = k.text.static_text() != nullptr;
    return out;
  }
  owned = k.keys(command, naming);
  out.parts.assign(owned.parts.begin(), owned.parts.end());
  out.glyphs = owned.glyphs;
  return out;
}

}  // namespace

Naming Naming::of(const Env& env) {
  Naming n;
  n.layout = &kbd_no_layout();
  // Without an environment the naming is in words, in English and with an empty layout, so
  // `layout` and `display` are set on every path and keys() can dereference them.
  if (!env) {
    n.display = std::make_shared<const DisplayWords>(DisplayWords::english());
    return n;
  }
  const auto& in = env.inherited();
  // macOS gets glyph naming; the other systems get words.
  n.words = in.os != tovrin_host::target::Os::MacOs;
  // Borrowed from the environment, so a Naming must not outlive the environment it was read from.
  if (in.key_layout) n.layout = in.key_layout.get();
  if (in.words) {
    n.display = in.words->set<DisplayWords>();
  } else {
    static const auto english = std::make_shared<const DisplayWords>(DisplayWords::english());
    n.display = english;
  }
  return n;
}

Styled<KbdStyle> Kbd::style(const KbdStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  KbdStyle s;
  s.padding = {t.space.gap.inline_, t.space.gap.inline_, t.space.pad.chip, t.space.pad.chip};
  s.gap = t.space.gap.tight;
  s.text.role = TextRole::Caption;
  // A cap has its own surface and text colour and disregards an inherited ink.
  if (key.cap) {
    SurfaceLook surface;
    surface.fill = StateColors::all(premultiply(t.color.surface.raised));
    const std::uint8_t r = tovrin_ui_contract::style::surface::radius_byte(std::round(t.shape.radius.control));
    surface.radius = gui::CornerRadius{r, r, r, r};
    // The same kind in each state, so a cap does not look pushed in when pressed or on.
    surface.kind = SurfaceKind::Raised;
    surface.pressed_kind = SurfaceKind::Raised;
    surface.on_kind = SurfaceKind::Raised;
    s.surface_look = surface;
    s.text.ink = StateColors::all(premultiply(t.color.text.normal));
    // Set for a cap alone. A row leaves its block padding at zero, since measure and paint add
    // `padding` around each key themselves.
    s.block.pad = s.padding;
  } else if (const StateColors* inherited = cx.ink_override()) {
    // The text colour the enclosing component hands down (a menu item's shortcut column).
    s.text.ink = *inherited;
  } else {
    s.text.ink = StateColors::all(premultiply(t.color.text.muted));
  }
  return {s, false};
}

Keys Kbd::keys(const ResolvedCommand* command, const Naming& naming) const {
  Keys out;
  if (cap) {
    out.parts.emplace_back(text.english());
    return out;
  }
  std::optional<Chord> from = chord;
  if (command != nullptr) {
    // A command without a chord shows no keys, even if the display also has a chord of its own.
    if (!command->chord) return out;
    from = command->chord;
  } else if (!from) {
    out.parts = kbd_split(text.english());
    return out;
  }
  out.parts = from->parts_for(naming.words, *naming.layout);
  // Modifiers come first, so the last part is the key itself and the only one replaced by a
  // display word. With modifiers Ctrl and the key Home, "Ctrl" stays and the last part becomes the
  // word for Home.
  if (const Label* word = kbd_word_for(from->key, naming.words, *naming.display); word != nullptr && !out.parts.empty()) {
    out.parts.back() = std::string(word->plain());
  }
  out.glyphs = !naming.words;
  return out;
}

std::string text(const Trigger& trigger, bool words, const DisplayWords& display, bool enter_glyph) {
  const Chord& chord = trigger.chord;
  std::string full = chord.display_key_with(words, std::nullopt, enter_glyph);
  if (const Label* word = kbd_word_for(chord.key, words, display)) {
    // Naming the key without modifiers gives the suffix to swap: if the full text is "Ctrl+Home"
    // and the key alone "Home", the last four characters give way to the display word. The text
    // stays as it is when the suffix does not match.
    const std::string key_only = Chord{{}, chord.key}.display_key_with(words, std::nullopt, enter_glyph);
    if (full.ends_with(key_only)) full.replace(full.size() - key_only.size(), key_only.size(), word->plain());
  }
  switch (trigger.kind) {
    case TriggerKind::Press: return full;
    case TriggerKind::Double: return full + " " + full;
    case TriggerKind::Hold: break;
  }
  // The hold wording comes from the display words, with the chord filled in by name, so a language
  // can place it where its grammar needs it.
  return tovrin_i18n::message::fill(display.hold, {{"chord", full}}, true, false);
}

gui::Vec2 Kbd::measure(MeasureCx<Kbd>& m) const {
  const Naming naming = Naming::of(m.env());
  Keys owned;
  // A cap takes no command, since its text is already one finished key.
  const KeyViews k = kbd_views(*this, bound && !cap ? m.command() : nullptr, naming, owned);
  if (k.parts.empty()) {
    // An inline display with no keys keeps the height of an empty line at zero width; a row of
    // caps takes no room at all.
    if (look == KbdLook::Inline || cap) {
      const auto laid = m.layout_at(kbd_run({}), std::numeric_limits<float>::infinity());
      return {0.0F, laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
    }
    return {};
  }
  const float width = m.has_width() ? m.width() : std::numeric_limits<float>::infinity();
  const auto size_of = [&](std::string_view t, float w) {
    TextRun run = kbd_run(std::string(t));
    // Wrapping is asked for only under a finite width; an unbounded line has nothing to wrap
    // against.
    if (std::isfinite(w)) run.overflow = overflow::WRAP;
    const auto laid = m.layout_at(run, w);
    return gui::Vec2{laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
  };
  if (look == KbdLook::Inline || cap) return size_of(kbd_joined(k), width);
  const KbdStyle& s = m.style();
  gui::Vec2 out{};
  for (std::size_t i = 0; i < k.parts.size(); ++i) {
    const gui::Vec2 t = size_of(k.parts[i], std::numeric_limits<float>::infinity());
    const float w = t.x + s.padding[0] + s.padding[1];
    const float h = t.y + s.padding[2] + s.padding[3];
    // The gap goes between caps, not before the first: texts 20 and 8 wide with 4 of padding on
    // each side and a gap of 2 make 28 + 2 + 16 = 46.
    out.x += w + (i > 0 ? s.gap : 0.0F);
    if (!std::isnan(h)) out.y = std::max(out.y, h);
  }
  return out;
}

void Kbd::paint(PaintUi& p, Cx<Kbd>& cx) const {
  // Key names read left to right in every layout.
  const Draw d = p.draw(Ink::Normal, {}, PaintUi::Reading::LeftToRight);
  const Naming naming = Naming::of(p.env());
  Keys owned;
  const KeyViews k = kbd_views(*this, cap ? nullptr : cx.command(), naming, owned);
  if (k.parts.empty()) return;
  const gui::Rect r = cx.content_rect();
  const KbdStyle& s = cx.style();
  // Caps end here as well, which stops the row's children from creating children of their own.
  if (look == KbdLook::Inline || cap) {
    TextRun run = kbd_run(kbd_joined(k));
    run.colour = kbd_ink(s.text.ink, cx, cx.state_flags());
    const auto laid = d.layout(run, std::max(r.width(), 0.0F));
    const gui::Vec2 size = laid.laid_out ? laid.laid_out->rect.size() : gui::Vec2{};
    // Centred on both axes within the content rectangle.
    d.galley(laid, r.center() - size * 0.5F);
    return;
  }
  float x = r.min.x;
  const float mid = r.center().y;
  for (std::size_t i = 0; i < k.parts.size(); ++i) {
    const auto laid = d.layout(kbd_run(std::string(k.parts[i])), std::numeric_limits<float>::infinity());
    const float w = laid.width() + s.padding[0] + s.padding[1];
    const float h = (laid.laid_out ? laid.laid_out->rect.height() : 0.0F) + s.padding[2] + s.padding[3];
    // Sized as in measure, so the caps fill the measured width; each is centred vertically,
    // whatever its height.
    const gui::Rect cap_rect = gui::Rect::from_min_size({x, mid - h / 2.0F}, {w, h});
    Kbd child;
    // A static text's parts outlive the pass; others are copied for the cap.
    child.text = k.lasting ? contract::props::Label::text(k.parts[i])
                           : contract::props::Label::shared(std::make_shared<const std::string>(k.parts[i]));
    child.look = KbdLook::Caps;
    child.cap = true;
    (void)p.child_with(i, cap_rect, std::move(child));
    x = cap_rect.max.x + s.gap;
  }
}

void Kbd::access(Access& a, Cx<Kbd>& cx) const {
  using tovrin_ui_contract::runtime::access::Name;
  if (cap) {
    // The caps stay out of the accessibility tree, so the chord is announced once by the enclosing
    // display rather than key by key.
    a.role = tovrin_ui_contract::runtime::access::NoNode{};
    return;
  }
  const bool words = Naming::of(cx.env()).words;
  if (cx.command()) {
    // The command takes precedence over the chord as in keys(), and one without a chord gives an
    // empty name. A plain shortcut text sets no name here.
    a.name = Name{Name::Text{cx.command()->chord ? cx.command()->chord->spoken(words) : std::string()}};
  } else if (chord) {
    a.name = Name{Name::Text{chord->spoken(words)}};
  }
}

}  // namespace tovrin_ui_widgets::display::kbd
