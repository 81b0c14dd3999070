/*
 * Turns the toolkit's input state into the runtime's own records for pointer, wheel and modifiers.
 * `prepare_pointer` refills a viewport's stored record from the raw event list and the toolkit's
 * pointer state, while `wheel_read` computes its answer from the events on request and stores
 * nothing. Both take the modifier rules from the installed shell's system if there is one, and
 * from the build platform otherwise. The stored press modifiers outlive a single refill and last
 * while a button is held.
 */
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <type_traits>
#include <variant>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::toolkit::input {

namespace {

namespace press = tovrin_behavior::press;
using tovrin_behavior::geom::Pos2;

// These two scales apply to the pointer record only; `wheel_read` gets its line and page sizes
// from the caller.
constexpr float POINTS_PER_LINE = 40.0F;
constexpr float POINTS_PER_PAGE = 400.0F;

Pos2 pos_of(gui::Pos2 p) { return {p.x, p.y}; }
// The cast relies on both enums numbering the buttons alike.
press::PointerButton button_of(gui::PointerButton b) { return static_cast<press::PointerButton>(b); }

#ifdef __APPLE__
constexpr bool MAC_HOST = true;
#else
constexpr bool MAC_HOST = false;
#endif

// Refills `out` in place. The lists are cleared and the flags reset first, because the record is
// reused and the event loop only ever sets flags, never lowers them. `press_mods` is deliberately
// not reset at the top: it must carry the modifiers of a press into later passes.
void read_input(const gui::ViewportState& vs, const gui::Options& options, bool mac, PointerInput& out,
                std::optional<tovrin_keymap::chord::Mods>& press_mods) {
  const gui::InputState& in = vs.input;
  out.events.clear();
  out.touches.clear();
  out.time = in.time;
  out.mods = mods_of(in.modifiers, mac);
  out.click_slop = options.input.max_click_dist;
  out.zoom = in.zoom_factor_delta;
  out.rotation = in.rotation_radians;
  out.wheel = {};
  out.release_button.reset();
  out.presses_cancelled = false;
  out.focus_lost = false;
  out.press_began = false;
  out.side_press = false;
  for (const gui::Event& e : in.raw.events) {
    std::visit(
        [&](const auto& ev) {
          using E = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<E, gui::event::PointerMoved>) {
            out.events.push_back({press::PointerEvent::Moved{pos_of(ev.pos), std::nullopt}});
          } else if constexpr (std::is_same_v<E, gui::event::PointerButton>) {
            const auto button = button_of(ev.button);
            if (ev.pressed) {
              const auto m = mods_of(ev.modifiers, mac);
              out.events.push_back({press::PointerEvent::Pressed{pos_of(ev.pos), in.time, 1, button, m}});
              press_mods = m;
              if (button == press::PointerButton::Primary) out.press_began = true;
              if (button == press::PointerButton::Secondary || button == press::PointerButton::Middle) {
                out.side_press = true;
              }
            } else {
              out.events.push_back({press::PointerEvent::Released{pos_of(ev.pos), button}});
              // With several releases in one pass, the last one is kept.
              out.release_button = button;
            }
          } else if constexpr (std::is_same_v<E, gui::event::WindowFocused>) {
            if (!ev.focused) out.focus_lost = true;
          } else if constexpr (std::is_same_v<E, gui::event::PointerGone>) {
            out.events.push_back({press::PointerEvent::Gone{}});
          } else if constexpr (std::is_same_v<E, gui::event::Touch>) {
            out.touches.push_back({ev.id, pos_of(ev.pos), ev.phase});
            if (ev.phase == gui::TouchPhase::Cancel) out.presses_cancelled = true;
          } else if constexpr (std::is_same_v<E, gui::event::MouseWheel>) {
            const float f = ev.unit == gui::MouseWheelUnit::Line   ? POINTS_PER_LINE
                            : ev.unit == gui::MouseWheelUnit::Page ? POINTS_PER_PAGE
                                                                   : 1.0F;
            // Wheel events add up over the pass in points: two line steps of y = 1 and a page step
            // of y = 0.5 give 40 + 40 + 200 = 280.
            out.wheel = out.wheel + tovrin_behavior::geom::Vec2{ev.delta.x * f, ev.delta.y * f};
          }
        },
        e);
  }
  const gui::PointerState& p = in.pointer;
  out.pos = p.hover_pos() ? std::optional(pos_of(*p.hover_pos())) : std::nullopt;
  out.buttons = {};
  std::optional<press::PointerButton> held_button;
  for (std::size_t b = 0; b < gui::POINTER_BUTTON_COUNT; ++b) {
    const auto button = static_cast<gui::PointerButton>(b);
    if (!p.button_down(button)) continue;
    out.buttons.insert(button_of(button));
    // The first button found down, in the toolkit's numbering, stands for the hold when several
    // are down.
    if (!held_button) held_button = button_of(button);
  }
  out.primary_down = p.primary_down();
  out.held.reset();
  // A held press needs both a button that is down and a known origin; without the origin no hold
  // is reported.
  if (held_button && p.press_origin()) out.held = HeldPress{pos_of(*p.press_origin()), *held_button};
  // This runs after the event loop, so a press released within the same pass leaves no modifiers
  // behind, while a press still held keeps those it set.
  if (!held_button) press_mods.reset();
  out.click_widget = vs.interaction.potential_click_id;
  out.drag_widget = vs.interaction.potential_drag_id;
}

}  // namespace

tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m) { return mods_of(m, MAC_HOST); }

tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m, bool mac) {
  // On a Mac, Command and Control stay separate. Elsewhere Control is reported as `cmd` and `ctrl`
  // is always false, so Ctrl+Shift becomes cmd and shift.
  if (mac) return {.cmd = m.mac_cmd || m.command, .ctrl = m.ctrl, .alt = m.alt, .shift = m.shift};
  return {.cmd = m.ctrl || m.command, .ctrl = false, .alt = m.alt, .shift = m.shift};
}

void prepare_pointer(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto os = windows::shell::installed_os(ctx);
  const bool mac = os ? *os == windows::shell::Os::MacOs : MAC_HOST;
  frame::PerViewport<RawState>::visit(ctx, viewport, [&](RawState& raw) noexcept {
    ctx.read([&](const gui::ContextState& s) {
      // A viewport the context does not know is read as an empty one, which clears the stored
      // record instead of leaving the values of an earlier pass in it.
      static const gui::ViewportState EMPTY;
      const auto* vs = s.find_viewport(viewport);
      read_input(vs != nullptr ? *vs : EMPTY, s.options, mac, raw.pointer, raw.press_mods);
    });
  });
}

namespace {

// A wheel turned with the zoom modifier zooms: it scrolls nothing. The platform command flag of
// the option stands for Control and Command alike.
bool wheel_read_zooms(const gui::Modifiers& e, const gui::Modifiers& zoom) {
  // With no zoom modifier configured nothing zooms; without this line the checks below would all
  // hold and every wheel event would count as a zoom.
  if (!(zoom.alt || zoom.shift || zoom.ctrl || zoom.mac_cmd || zoom.command)) return false;
  if (zoom.alt && !e.alt) return false;
  if (zoom.shift && !e.shift) return false;
  if (zoom.ctrl && !e.ctrl) return false;
  if (zoom.mac_cmd && !e.mac_cmd) return false;
  return !zoom.command || e.command || e.ctrl || e.mac_cmd;
}

bool wheel_read_alt_key(const gui::event::Key& k) { return k.key == gui::Key::AltLeft || k.key == gui::Key::AltRight; }

}  // namespace

// Folds the wheel events of a pass into one reading, or none when there was no wheel event. Deltas
// add up, while unit, phase and modifiers come from the last wheel event. Alt is followed through
// the key events in between, so each wheel event sees the state of Alt at its own place in the
// list.
std::optional<WheelRead> wheel_read(const gui::Context& ctx, float line, float page) {
  const auto os = windows::shell::installed_os(ctx);
  const bool mac = os ? *os == windows::shell::Os::MacOs : MAC_HOST;
  const gui::ViewportId viewport = pass::current_viewport(ctx);
  return ctx.read([&](const gui::ContextState& s) -> std::optional<WheelRead> {
    const gui::ViewportState* vs = s.find_viewport(viewport);
    if (vs == nullptr) return std::nullopt;
    const gui::InputState& in = vs->input;
    // Alt held before the list: a first Alt event that releases or repeats says so, a first press
    // says it was up; without one, the keys the toolkit holds down.
    std::optional<bool> alt_held;
    for (const gui::Event& e : in.raw.events) {
      if (const auto* k = std::get_if<gui::event::Key>(&e); k != nullptr && wheel_read_alt_key(*k)) {
        alt_held = !k->pressed || k->repeat;
        break;
      }
    }
    bool alt = alt_held.value_or(in.key_down(gui::Key::AltLeft) || in.key_down(gui::Key::AltRight));
    std::optional<WheelRead> read;
    for (const gui::Event& e : in.raw.events) {
      if (const auto* k = std::get_if<gui::event::Key>(&e); k != nullptr && wheel_read_alt_key(*k)) {
        // For Alt pressed, wheel, Alt released, wheel, `alt` is true at the first wheel event and
        // false at the second, and the second decides the reported modifiers.
        alt = k->pressed;
        continue;
      }
      const auto* w = std::get_if<gui::event::MouseWheel>(&e);
      if (w == nullptr) continue;
      const auto unit = static_cast<WheelUnit>(w->unit);
      const float f = unit == WheelUnit::Lines ? line : unit == WheelUnit::Pages ? page : 1.0F;
      // A zooming event adds nothing to the delta but still makes a reading, so the caller gets
      // its phase and modifiers with a zero movement.
      const tovrin_behavior::geom::Vec2 part = wheel_read_zooms(w->modifiers, s.options.input.zoom_modifier)
                                                   ? tovrin_behavior::geom::Vec2{}
                                                   : tovrin_behavior::geom::Vec2{w->delta.x * f, w->delta.y * f};
      std::uint8_t momentum = w->momentum;
      // Once a reading has reached `MOMENTUM_KEPT`, a later event below it in the same pass cannot
      // lower the value.
      if (read && read->phase && read->phase->momentum >= MOMENTUM_KEPT && momentum < MOMENTUM_KEPT) {
        momentum = read->phase->momentum;
      }
      if (!read) read = WheelRead{};
      read->delta = read->delta + part;
      read->unit = unit;
      read->phase = WheelPhase{w->phase, momentum};
      auto mods = mods_of(w->modifiers, mac);
      mods.alt = mods.alt || alt;
      read->mods = mods;
    }
    return read;
  });
}

void with_current_input(const gui::Context& ctx, absl::FunctionRef<void(gui::InputState&)> edit) {
  ctx.write([&](gui::ContextState& s) { edit(s.viewport(s.viewport_id()).input); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input
