#pragma once
// What a window under test tells the test driving it besides its controls' places: how much input it
// has taken so far, and when a frame asked for no frame at once, that it came to rest. A driver that
// sent input waits for a rest line whose counts hold that input: the window took it, and whatever it
// set moving (a sheet's slide, a fade, a dialog finding its place) has ended. A pass rests when it
// asked neither to be drawn again nor for a frame at once.
//
// A rest line: {"rest": frame, "pointer": [x, y], "moves", "presses", "releases", "keys", "text",
// "wheel", "actions", "idle", "next", "layers", "shapes"}: the pointer in window pixels; its moves,
// buttons pressed and released, keys pressed (modifiers alone aside), characters typed, wheel events
// and assistive actions, each counted from the start; "idle" when the frame asked for no later frame
// either, else "next": in how many milliseconds; the layers and shapes the frame painted. A pass that
// took input while something still moves reports it too, marked "moving": true, so that a driver
// knows its input was taken before what moves (a spinner) has stopped. The driver counts
// what it sent the same way (support/sent_input.hpp).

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
#include <nlohmann/json.hpp>

#include "sent_input.hpp"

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
  // it asks for a frame within a second), or a line marked "moving" when it took input while
  // something still moves. `printed`: the pass printed lines of its own.
  std::optional<std::string> rest_line(const gui::FullOutput& out, std::uint64_t frame, bool printed) {
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    const gui::Duration delay = it == out.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
    // A pass that asked to be discarded is drawn again before the frame ends, or was cut short and
    // asks for the next frame at once.
    const bool moving = delay <= gui::Duration::zero() || !out.platform_output.request_discard_reasons.empty();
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
    nlohmann::json line{{"rest", frame},
                        {"moves", now.input.moves},
                        {"presses", now.input.presses},
                        {"releases", now.input.releases},
                        {"keys", now.input.keys},
                        {"text", now.input.text},
                        {"wheel", now.input.wheel},
                        {"actions", now.input.actions},
                        {"idle", idle}};
    if (moving) line["moving"] = true;
    line["next"] = idle ? nlohmann::json(nullptr)
                        : nlohmann::json(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count());
    line["layers"] = now.layers;
    line["shapes"] = now.shapes;
    line["pointer"] = now.input.pointer ? nlohmann::json::array({now.input.pointer->first, now.input.pointer->second})
                                        : nlohmann::json(nullptr);
    return line.dump();
  }

 private:
  struct Counts {
    Sent input;  // taken, counted as a driver counts what it sent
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
};

}  // namespace launcher_ui_support
