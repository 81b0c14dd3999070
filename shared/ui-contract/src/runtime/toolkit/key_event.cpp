// The toolkit's events as the key runtime classifies them, and the per-window keyboard marks the
// platform reports between passes.

#include <gui/context.hpp>

#include <type_traits>
#include <utility>
#include <variant>

#include <tovrin_keymap/toolkit_keys.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {

namespace {

using CKey = tovrin_keymap::chord::Key;
using CMods = tovrin_keymap::chord::Mods;

// Off the Mac, Control, command and mac_cmd all fold into cmd and ctrl stays false, so
// Control+Shift becomes cmd plus shift. On the Mac, Control keeps a flag of its own beside cmd.
CMods key_event_mods(const gui::Modifiers& m, bool non_mac) {
  if (non_mac) return {.cmd = m.ctrl || m.command || m.mac_cmd, .ctrl = false, .alt = m.alt, .shift = m.shift};
  return {.cmd = m.mac_cmd || m.command, .ctrl = m.ctrl, .alt = m.alt, .shift = m.shift};
}

}  // namespace

// Turns one toolkit event into one KeyEvent by visiting the variant. Events that match no branch,
// the Alt keys and a gained window focus come back as a default KeyEvent, so a caller must expect
// that value too.
KeyEvent key_event(const gui::Event& event, bool non_mac, const std::optional<CMods>& last_mods) {
  KeyEvent out;
  std::visit(
      [&](const auto& ev) {
        using E = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<E, gui::event::Key>) {
          // The Alt keys reach the runtime as modifier changes only.
          if (ev.key == gui::Key::AltLeft || ev.key == gui::Key::AltRight) return;
          const auto logical = tovrin_keymap::chord::from_toolkit(ev.key);
          const auto physical = ev.physical_key ? tovrin_keymap::chord::from_toolkit(*ev.physical_key) : std::nullopt;
          // A key the keymap knows neither by meaning nor by position cannot form a chord. It is
          // still reported as up or down, through KeyState, but without a key or modifiers.
          if (!logical && !physical) {
            out.kind = KeyEvent::Kind::KeyState;
            out.down = ev.pressed;
            return;
          }
          out.kind = ev.pressed ? KeyEvent::Kind::Press : KeyEvent::Kind::Release;
          out.press.mods = key_event_mods(ev.modifiers, non_mac);
          // The logical key wins and the physical one only stands in when the keymap has no
          // logical match. The physical key is also kept on its own, and may be empty.
          out.press.key = logical ? logical : physical;
          out.press.physical = physical;
          out.repeat = ev.repeat;
        } else if constexpr (std::is_same_v<E, gui::event::Text>) {
          out.kind = KeyEvent::Kind::Text;
        } else if constexpr (std::is_same_v<E, gui::event::Cut> || std::is_same_v<E, gui::event::Copy> ||
                             std::is_same_v<E, gui::event::Paste> || std::is_same_v<E, gui::event::PasteImage>) {
          out.kind = KeyEvent::Kind::Clipboard;
          using tovrin_behavior::intent::EditCommand;
          // PasteImage has no test of its own here and falls through to Paste.
          out.clip_op = std::is_same_v<E, gui::event::Cut>    ? EditCommand::Cut
                        : std::is_same_v<E, gui::event::Copy> ? EditCommand::Copy
                                                              : EditCommand::Paste;
          // The modifiers come from the caller for clipboard events, since they are not read from
          // the event. Without a last known state they count as none held.
          out.mods = last_mods.value_or(CMods{});
        } else if constexpr (std::is_same_v<E, gui::event::PointerButton>) {
          out.kind = ev.pressed ? KeyEvent::Kind::PointerPress : KeyEvent::Kind::PointerRelease;
        } else if constexpr (std::is_same_v<E, gui::event::ModifiersChanged>) {
          out.kind = KeyEvent::Kind::ModsChange;
          out.mods = key_event_mods(ev.modifiers, non_mac);
        } else if constexpr (std::is_same_v<E, gui::event::WindowFocused>) {
          // Losing focus counts as a key state with nothing down.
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
    // The marker flips at each note: empty becomes true, then false, then true again. An empty
    // marker therefore means that no change has been noted in this state.
    raw.layout_marker = !raw.layout_marker.value_or(false);
  });
}

std::optional<bool> layout_marker(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<RawState>::with(ctx, viewport, [](RawState& raw) noexcept { return raw.layout_marker; });
}

void note_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport) {
  frame::PerViewport<RawState>::visit(ctx, viewport, [](RawState& raw) noexcept { raw.alt_code_ended = true; });
}

bool take_alt_code_ended(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<RawState>::with(ctx, viewport, [](RawState& raw) noexcept {
    // Reading clears the mark, so a second take gives false until note_alt_code_ended or a prepare
    // run sets it again.
    return std::exchange(raw.alt_code_ended, false);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input
