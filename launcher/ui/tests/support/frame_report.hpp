#pragma once
// What a window under test tells the test driving it besides its controls' places: how much input it
// has taken so far, and when a frame asked for no frame at once, that it came to rest. A driver that
// sent input waits for a rest line whose counts hold that input: the window took it, and whatever it
// set moving (a sheet's slide, a fade, a dialog finding its place) has ended. A pass rests when it
// asked neither to be drawn again nor for a frame at once.
//
// A rest line: {"rest": frame, "pointer": [x, y], "moves", "presses", "releases", "keys", "text",
// "wheel", "actions", "idle"}: the pointer in window pixels; its moves, buttons pressed and released,
// keys pressed (modifiers alone aside), characters typed, wheel events and assistive actions, each
// counted from the start; "idle" when the frame asked for no later frame either. The driver counts
// what it sent the same way (support/sent_input.hpp).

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

namespace launcher_ui_support {

class FrameReport {
 public:
  // The pass's input, from a plug-in's begin-pass hook: after every input hook, an accessibility
  // bridge's actions among its events.
  void take(const gui::Context& ctx) {
    ctx.input([&](const gui::InputState& in) { take(in.raw, in.pixels_per_point); });
  }
  void take(const gui::RawInput& in, float pixels_per_point) {
    for (const gui::Event& e : in.events) {
      if (const auto* moved = std::get_if<gui::event::PointerMoved>(&e)) {
        ++counts_.moves;
        counts_.pointer = {std::lround(moved->pos.x * pixels_per_point), std::lround(moved->pos.y * pixels_per_point)};
      } else if (const auto* button = std::get_if<gui::event::PointerButton>(&e)) {
        ++(button->pressed ? counts_.presses : counts_.releases);
      } else if (const auto* key = std::get_if<gui::event::Key>(&e)) {
        if (key->pressed && !key->repeat) ++counts_.keys;
      } else if (const auto* text = std::get_if<gui::event::Text>(&e)) {
        for (const char c : text->text) counts_.text += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
      } else if (std::holds_alternative<gui::event::MouseWheel>(e)) {
        ++counts_.wheel;
      } else if (std::holds_alternative<gui::event::AccessibilityAction>(e)) {
        ++counts_.actions;
      }
    }
  }

  // The rest line of a pass whose output is `out`, once the pass's other lines are out; none
  // while something still moves, and none when nothing changed since the last rest line.
  // `printed`: the frame printed lines of its own.
  std::optional<std::string> rest_line(const gui::FullOutput& out, std::uint64_t frame, bool printed) {
    const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
    const gui::Duration delay = it == out.viewport_output.end() ? gui::NEVER : it->second.repaint_delay;
    // A pass that asked to be discarded is drawn again before the frame ends, or was cut short and
    // asks for the next frame at once.
    const bool moving = delay <= gui::Duration::zero() || !out.platform_output.request_discard_reasons.empty();
    const bool was_moving = std::exchange(moving_, moving);
    if (moving) return std::nullopt;
    const bool idle = delay == gui::NEVER;
    Counts now = counts_;
    now.idle = idle;
    if (!was_moving && !printed && reported_ == now) return std::nullopt;
    reported_ = now;
    nlohmann::json line{{"rest", frame},         {"moves", now.moves}, {"presses", now.presses},
                        {"releases", now.releases}, {"keys", now.keys},   {"text", now.text},
                        {"wheel", now.wheel},       {"actions", now.actions}, {"idle", idle}};
    line["pointer"] =
        now.pointer ? nlohmann::json::array({now.pointer->first, now.pointer->second}) : nlohmann::json(nullptr);
    return line.dump();
  }

 private:
  struct Counts {
    std::uint64_t moves = 0;
    std::uint64_t presses = 0;
    std::uint64_t releases = 0;
    std::uint64_t keys = 0;
    std::uint64_t text = 0;
    std::uint64_t wheel = 0;
    std::uint64_t actions = 0;
    std::optional<std::pair<long, long>> pointer;
    bool idle = false;
    bool operator==(const Counts&) const = default;
  };
  Counts counts_;
  std::optional<Counts> reported_;
  bool moving_ = true;
};

}  // namespace launcher_ui_support
