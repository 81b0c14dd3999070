// The toolkit's events as the key runtime classifies them, and the per-window keyboard marks the
// platform reports between passes.

#include <gui/context.hpp>

#include <type_traits>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {

namespace {

using CKey = tovrin_keymap::chord::Key;
using CMods = tovrin_keymap::chord::Mods;

CKey key_offset(CKey first, gui::Key from, gui::Key at) {
  return static_cast<CKey>(static_cast<int>(first) + (static_cast<int>(at) - static_cast<int>(from)));
}

CMods key_event_mods(const gui::Modifiers& m, bool non_mac) {
  if (non_mac) return {.cmd = m.ctrl || m.command || m.mac_cmd, .ctrl = false, .alt = m.alt, .shift = m.shift};
  return {.cmd = m.mac_cmd || m.command, .ctrl = m.ctrl, .alt = m.alt, .shift = m.shift};
}

}  // namespace

std::optional<CKey> chord_key(gui::Key key) {
  using G = gui::Key;
  if (key >= G::A && key <= G::Z) return key_offset(CKey::A, G::A, key);
  if (key >= G::Num0 && key <= G::Num9) return key_offset(CKey::Num0, G::Num0, key);
  if (key >= G::F1 && key <= G::F35) return key_offset(CKey::F1, G::F1, key);
  switch (key) {
    case G::ArrowDown: return CKey::Down;
    case G::ArrowLeft: return CKey::Left;
    case G::ArrowRight: return CKey::Right;
    case G::ArrowUp: return CKey::Up;
    case G::Escape: return CKey::Escape;
    case G::Tab: return CKey::Tab;
    case G::Backspace: return CKey::Backspace;
    case G::Enter: return CKey::Enter;
    case G::Space: return CKey::Space;
    case G::Insert: return CKey::Insert;
    case G::Delete: return CKey::Delete;
    case G::Home: return CKey::Home;
    case G::End: return CKey::End;
    case G::PageUp: return CKey::PageUp;
    case G::PageDown: return CKey::PageDown;
    case G::Colon: return CKey::Colon;
    case G::Comma: return CKey::Comma;
    case G::Backslash: return CKey::Backslash;
    case G::Slash: return CKey::Slash;
    case G::Pipe: return CKey::Pipe;
    case G::Questionmark: return CKey::Questionmark;
    case G::Exclamationmark: return CKey::Exclamationmark;
    case G::OpenBracket: return CKey::OpenBracket;
    case G::CloseBracket: return CKey::CloseBracket;
    case G::OpenCurlyBracket: return CKey::OpenCurlyBracket;
    case G::CloseCurlyBracket: return CKey::CloseCurlyBracket;
    case G::Backtick: return CKey::Backtick;
    case G::Minus: return CKey::Minus;
    case G::Period: return CKey::Period;
    case G::Plus: return CKey::Plus;
    case G::Equals: return CKey::Equals;
    case G::Semicolon: return CKey::Semicolon;
    case G::Quote: return CKey::Quote;
    default: return std::nullopt;
  }
}

KeyEvent key_event(const gui::Event& event, bool non_mac, const std::optional<CMods>& last_mods) {
  KeyEvent out;
  std::visit(
      [&](const auto& ev) {
        using E = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<E, gui::event::Key>) {
          // The Alt keys reach the runtime as modifier changes only.
          if (ev.key == gui::Key::AltLeft || ev.key == gui::Key::AltRight) return;
          const auto logical = chord_key(ev.key);
          const auto physical = ev.physical_key ? chord_key(*ev.physical_key) : std::nullopt;
          if (!logical && !physical) {
            out.kind = KeyEvent::Kind::KeyState;
            out.down = ev.pressed;
            return;
          }
          out.kind = ev.pressed ? KeyEvent::Kind::Press : KeyEvent::Kind::Release;
          out.press.mods = key_event_mods(ev.modifiers, non_mac);
          out.press.key = logical ? logical : physical;
          out.press.physical = physical;
          out.repeat = ev.repeat;
        } else if constexpr (std::is_same_v<E, gui::event::Text>) {
          out.kind = KeyEvent::Kind::Text;
        } else if constexpr (std::is_same_v<E, gui::event::Cut> || std::is_same_v<E, gui::event::Copy> ||
                             std::is_same_v<E, gui::event::Paste> || std::is_same_v<E, gui::event::PasteImage>) {
          out.kind = KeyEvent::Kind::Clipboard;
          out.clip_op = std::is_same_v<E, gui::event::Cut> ? 0 : std::is_same_v<E, gui::event::Copy> ? 1 : 2;
          out.mods = last_mods.value_or(CMods{});
        } else if constexpr (std::is_same_v<E, gui::event::PointerButton>) {
          out.kind = ev.pressed ? KeyEvent::Kind::PointerPress : KeyEvent::Kind::PointerRelease;
        } else if constexpr (std::is_same_v<E, gui::event::ModifiersChanged>) {
          out.kind = KeyEvent::Kind::ModsChange;
          out.mods = key_event_mods(ev.modifiers, non_mac);
        } else if constexpr (std::is_same_v<E, gui::event::WindowFocused>) {
          if (!ev.focused) {
            out.kind = KeyEvent::Kind::KeyState;
            out.down = false;
          }
        } else if constexpr (std::is_same_v<E, gui::event::AccessibilityAction>) {
          out.kind = KeyEvent::Kind::Access;
        }
      },
      event);
  return out;
}

void note_layout_change(const gui::Context& ctx, gui::ViewportId viewport) {
  frame::PerViewport<RawState>::visit(ctx, viewport, [](RawState& raw) noexcept {
    raw.layout_marker = raw.layout_marker == 1 ? 0 : 1;
  });
}

std::uint8_t layout_marker(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<RawState>::with(ctx, viewport, [](RawState& raw) noexcept { return raw.layout_marker; });
}

void note_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport) {
  frame::PerViewport<RawState>::visit(ctx, viewport, [](RawState& raw) noexcept { raw.alt_code_ended = true; });
}

bool take_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<RawState>::with(ctx, viewport, [](RawState& raw) noexcept {
    return std::exchange(raw.alt_code_ended, false);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input
