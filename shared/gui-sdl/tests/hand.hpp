#pragma once
// Input as a person gives it, one act at a time: each act goes to the X server through xdotool and
// returns once a pass of the window at rest has taken it, so the next act meets the window as the
// last one left it. An act that was never taken says what the window last reported.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pass_watch.hpp"
#include "xvfb.hpp"

namespace gui_sdl_test {

class Hand {
 public:
  // Why an act failed; none when the window took it.
  using Failure = std::optional<std::string>;

  Hand(std::string display, std::string window, const PassWatch& watch)
      : display_(std::move(display)), window_(std::move(window)), watch_(watch) {}

  const std::string& window() const { return window_; }

  // Waits until the app reports its window where the X server has it: the window manager has
  // placed it, and the app has seen the place.
  Failure placed() const {
    std::optional<Geometry> x;
    const auto why = watch_.rest_until(
        [&](const PassReport& r) {
          x = geometry_of(display_, window_);
          return x && r.window_at(x->x, x->y, x->w, x->h);
        },
        "the window's place");
    if (why) return *why + "; the X server has it " + describe(x);
    return std::nullopt;
  }

  // The pointer to this place of the window, in its pixels.
  Failure move(float x, float y) const {
    const std::string to = std::to_string(std::lround(x)) + "," + std::to_string(std::lround(y));
    if (!xdo({"mousemove", "--window", window_, std::to_string(std::lround(x)), std::to_string(std::lround(y))})) {
      return "xdotool could not move the pointer to " + to;
    }
    return watch_.rest_until([&](const PassReport& r) { return r.pointer_at(x, y); }, "the pointer at " + to);
  }
  Failure press(int button = 1) const {
    return act({"mousedown", std::to_string(button)}, "the press of button " + std::to_string(button),
               &PassReport::presses, 1);
  }
  Failure release(int button = 1) const {
    return act({"mouseup", std::to_string(button)}, "the release of button " + std::to_string(button),
               &PassReport::releases, 1);
  }
  // `times` clicks in a row, as quick as a double or triple click is.
  Failure click(int button = 1, int times = 1) const {
    return act({"click", "--repeat", std::to_string(times), "--delay", "40", std::to_string(button)},
               std::to_string(times) + " click(s) of button " + std::to_string(button), &PassReport::releases, times);
  }
  // Notches of the wheel: button 4 up, 5 down.
  Failure wheel(int button, int notches = 1) const {
    return act({"click", "--repeat", std::to_string(notches), "--delay", "40", std::to_string(button)},
               std::to_string(notches) + " notch(es) of the wheel", &PassReport::wheel, notches);
  }
  // One key with its modifiers ("ctrl+a"), taken as `keys` key presses (none for a modifier alone).
  Failure key(const std::string& combo, int keys = 1) const {
    return act({"key", combo}, "the key " + combo, &PassReport::keys, keys);
  }
  // Text typed key by key, taken as that many characters.
  Failure type(const std::string& text) const {
    std::uint64_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return act({"type", text}, "the text \"" + text + "\"", &PassReport::text, static_cast<int>(characters));
  }

 private:
  std::optional<std::string> xdo(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run_tool(display_, args);
  }
  Failure act(std::vector<std::string> args, const std::string& what, std::uint64_t PassReport::*count,
              int more) const {
    const std::uint64_t wanted = watch_.now().*count + static_cast<std::uint64_t>(more);
    if (!xdo(std::move(args))) return "xdotool could not send " + what;
    return watch_.rest_until([&](const PassReport& r) { return r.*count >= wanted; }, what);
  }

  std::string display_;
  std::string window_;
  const PassWatch& watch_;
};

}  // namespace gui_sdl_test
