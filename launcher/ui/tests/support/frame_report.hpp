#pragma once
// What a window under test tells the test driving it besides its controls' places: its rest lines
// (tovrin_test_support/rest_lines.hpp), how much input it has taken so far, and when a frame asked for
// no frame at once, that it came to rest, at what size and in what state. A driver that sent input
// waits for a rest line whose counts hold that input: the window took it, and whatever it set moving
// (a sheet's slide, a fade, a dialog finding its place, a maximize the window manager has not yet
// made) has ended. A pass rests when it asked neither to be drawn again nor for a frame at once, nor
// asked the window manager for a change or waits for one (gui_sdl/window_manager.hpp). A pass that
// took input while something still moves reports it too, marked "moving", so that a driver knows its
// input was taken before what moves (a spinner) has stopped.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/input_state.hpp>
#include <gui/output.hpp>
#include <gui_sdl/window_manager.hpp>
#include <tovrin_test_support/rest_lines.hpp>

namespace launcher_ui_support {

class FrameReport {
 public:
  // The platform's input, from the first plug-in's input hook, before another may take an event
  // for itself (a framework's Escape).
  void input(const gui::Context& ctx, const gui::RawInput& in) {
    const float ppp = ctx.pixels_per_point();
    for (const gui::Event& e : in.events) {
      if (const auto* moved = std::get_if<gui::event::PointerMoved>(&e)) {
        ++counts_.input.moves;
        counts_.input.pointer = {std::lround(moved->pos.x * ppp), std::lround(moved->pos.y * ppp)};
      } else if (const auto* button = std::get_if<gui::event::PointerButton>(&e)) {
        ++(button->pressed ? counts_.input.presses : counts_.input.releases);
      } else if (const auto* key = std::get_if<gui::event::Key>(&e)) {
        const bool modifier = key->key == gui::Key::AltLeft || key->key == gui::Key::AltRight;
        if (key->pressed && !key->repeat && !modifier) ++counts_.input.keys;
      } else if (const auto* text = std::get_if<gui::event::Text>(&e)) {
        for (const char c : text->text) counts_.input.text += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
      } else if (std::holds_alternative<gui::event::MouseWheel>(e)) {
        ++counts_.input.wheel;
      }
    }
    if (const gui::ViewportInfo* info = in.viewport(); info != nullptr && in.viewport_id == gui::ViewportId::ROOT) {
      awaiting_ = info->awaiting_window_manager == true;
      if (info->inner_rect) {
        const float n = info->native_pixels_per_point.value_or(1.0F);
        counts_.window = {std::lround(info->inner_rect->width() * n), std::lround(info->inner_rect->height() * n)};
      }
      counts_.state = info->fullscreen == true  ? "fullscreen"
                      : info->minimized == true ? "minimized"
                      : info->maximized == true ? "maximized"
                                                : "normal";
    }
  }
  // The assistive actions, from the begin-pass hook: an accessibility bridge hands them in through
  // an input hook of its own.
  void begun(const gui::Context& ctx) {
    ctx.input([&](const gui::InputState& in) {
      for (const gui::Event& e : in.raw.events)
        counts_.input.actions += std::holds_alternative<gui::event::AccessibilityAction>(e) ? 1 : 0;
    });
  }

  // The report of a pass whose output is `out`, once the pass's other lines are out: a rest line
  // when it rests and anything changed since the last report (its input, what it painted, whether
  // it asks for a frame within a second, the window's size or state), or a line marked "moving"
  // when it took input while something still moves. `printed`: the pass printed lines of its own.
  std::optional<std::string> rest_line(const gui::FullOutput& out, std::uint64_t frame, bool printed) {
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    const gui::Duration delay = it == out.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
    // A pass that asked to be discarded is drawn again before the frame ends, or was cut short and
    // asks for the next frame at once.
    const bool moving = delay <= gui::Duration::zero() || !out.platform_output.request_discard_reasons.empty() ||
                        awaiting_ || gui_sdl::asks_window_manager(out);
    const bool was_moving = std::exchange(moving_, moving);
    const bool idle = delay == gui::NEVER;
    Counts now = counts_;
    now.idle = idle;
    now.moving = moving;
    now.soon = delay < std::chrono::seconds(1);
    now.layers = out.layers.size();
    now.shapes = 0;
    for (const auto& layer : out.layers) now.shapes += layer.shapes.size();
    if (moving ? reported_ && reported_->input == now.input : !was_moving && !printed && reported_ == now)
      return std::nullopt;
    reported_ = now;
    tovrin_test_support::rest_lines::Line line;
    line.frame = frame;
    line.taken = now.input;
    line.moving = moving;
    line.idle = idle;
    if (!idle) line.next = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    line.layers = now.layers;
    line.shapes = now.shapes;
    line.window = now.window;
    line.state = now.state;
    return tovrin_test_support::rest_lines::print(line);
  }

 private:
  struct Counts {
    tovrin_test_support::rest_lines::Input input;  // taken, counted as a driver counts what it sent
    std::optional<std::pair<long, long>> window;   // the root's size, pixels
    std::string state;
    bool idle = false;
    bool moving = false;
    bool soon = false;  // asks for a frame within a second
    std::size_t layers = 0;
    std::size_t shapes = 0;
    bool operator==(const Counts&) const = default;
  };
  Counts counts_;
  std::optional<Counts> reported_;
  bool moving_ = true;
  bool awaiting_ = false;  // the root waits for the window manager's answer
};

}  // namespace launcher_ui_support
