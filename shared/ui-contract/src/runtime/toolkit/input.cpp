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

constexpr float POINTS_PER_LINE = 40.0F;
constexpr float POINTS_PER_PAGE = 400.0F;

Pos2 pos_of(gui::Pos2 p) { return {p.x, p.y}; }
press::PointerButton button_of(gui::PointerButton b) { return static_cast<press::PointerButton>(b); }

#ifdef __APPLE__
constexpr bool MAC_HOST = true;
#else
constexpr bool MAC_HOST = false;
#endif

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
  out.wheel_raw.reset();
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
            out.wheel = out.wheel + tovrin_behavior::geom::Vec2{ev.delta.x * f, ev.delta.y * f};
            const auto unit = static_cast<WheelUnit>(ev.unit);
            const tovrin_behavior::geom::Vec2 d{ev.delta.x, ev.delta.y};
            if (!out.wheel_raw) {
              out.wheel_raw = WheelRead{.delta = d, .unit = unit};
            } else if (out.wheel_raw->unit == unit) {
              out.wheel_raw->delta = out.wheel_raw->delta + d;
            } else {
              out.wheel_raw->delta = out.wheel;
              out.wheel_raw->unit = WheelUnit::Points;
            }
            out.wheel_raw->phase = WheelPhase{static_cast<std::uint8_t>(ev.phase), ev.momentum};
            out.wheel_raw->mods = mods_of(ev.modifiers, mac);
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
    if (!held_button) held_button = button_of(button);
  }
  out.primary_down = p.primary_down();
  out.held.reset();
  if (held_button && p.press_origin()) out.held = HeldPress{pos_of(*p.press_origin()), *held_button};
  if (!held_button) press_mods.reset();
  out.click_widget = vs.interaction.potential_click_id;
  out.drag_widget = vs.interaction.potential_drag_id;
}

}  // namespace

tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m) { return mods_of(m, MAC_HOST); }

tovrin_keymap::chord::Mods mods_of(const gui::Modifiers& m, bool mac) {
  if (mac) return {.cmd = m.mac_cmd || m.command, .ctrl = m.ctrl, .alt = m.alt, .shift = m.shift};
  return {.cmd = m.ctrl || m.command, .ctrl = false, .alt = m.alt, .shift = m.shift};
}

void prepare_pointer(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto os = windows::shell::installed_os(ctx);
  const bool mac = os ? *os == windows::shell::Os::MacOs : MAC_HOST;
  frame::PerViewport<RawState>::visit(ctx, viewport, [&](RawState& raw) noexcept {
    ctx.read([&](const gui::ContextState& s) {
      static const gui::ViewportState EMPTY;
      const auto* vs = s.find_viewport(viewport);
      read_input(vs != nullptr ? *vs : EMPTY, s.options, mac, raw.pointer, raw.press_mods);
    });
  });
}

std::optional<WheelRead> wheel_read(const gui::Context& ctx, float line, float page) {
  auto read = frame::PerViewport<RawState>::with(ctx, pass::current_viewport(ctx), [](RawState& raw) noexcept {
    return raw.pointer.wheel_raw;
  });
  if (!read) return std::nullopt;
  const float f = read->unit == WheelUnit::Lines ? line : read->unit == WheelUnit::Pages ? page : 1.0F;
  if (f != 1.0F) {
    read->delta = {read->delta.x * f, read->delta.y * f};
    read->unit = WheelUnit::Points;
  }
  return read;
}

void with_current_input(const gui::Context& ctx, absl::FunctionRef<void(gui::InputState&)> edit) {
  ctx.write([&](gui::ContextState& s) { edit(s.viewport(s.viewport_id()).input); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::input
