#pragma once
// Input as a person gives it, one act at a time: each act goes to the X server through xdotool and
// returns once a pass of the window at rest has taken it, so the next act meets the window as the
// last one left it. An act that was never taken says what the window last reported.

#include <cmath>
#include <cstdint>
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
  using Input = tovrin_test_support::rest_lines::Input;

  Hand(std::string display, std::string window, const PassWatch& watch)
      : display_(std::move(display)), window_(std::move(window)), watch_(watch) {}

  const std::string& window() const { return window_; }
  const PassWatch& watch() const { return watch_; }

  // Runs xdotool with `args` on the screen, waiting for nothing the window does; its output, or
  // none when it failed.
  std::optional<std::string> xdo(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return run_tool(display_, args);
  }

  // Waits until the window reports that it has the keyboard's focus.
  Failure focused() const {
    return watch_.rest_until([](const PassReport& r) { return r.focused; }, "the window to have the focus");
  }

  // Waits until the app reports its window where the X server has it: the window manager has
  // placed it, and a pass of the app has taken the place. Another window of the app's is named by
  // its X id and its title.
  Failure placed(const std::optional<std::pair<std::string, std::string>>& other = std::nullopt) const {
    const std::string& id = other ? other->first : window_;
    std::optional<Geometry> x;
    const auto why = watch_.rest_until(
        [&](const PassReport& r) {
          x = geometry_of(display_, id);
          return x && r.window_at(x->x, x->y, x->w, x->h, other ? std::optional(other->second) : std::nullopt);
        },
        other ? "the place of the window \"" + other->second + "\"" : "the window's place");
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
  // The pointer by this much from where it is, as one move the window takes.
  Failure nudge(int dx, int dy) const {
    return act({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)},
               "the move by " + std::to_string(dx) + "," + std::to_string(dy), &Input::moves, 1);
  }
  // With a button held, the pointer by `dx`, `dy` in `steps` steps, for a window that follows it
  // by its own code: after each step the X server shows the window moved (`resize` false) or resized
  // by as much, and a pass has taken that place before the next step. The window system passes on
  // no move to where it last saw the pointer, and places a button's release there, in the window as
  // it stood before it moved for the last step: so the steps differ by a pixel in turn (equal ones
  // would each end at the same place of a window that moves with the pointer), and the last is a
  // pixel, as little as the release can carry again.
  Failure drag_own(int dx, int dy, int steps, bool resize) const {
    const auto start = geometry_of(display_, window_);
    if (!start) return "the window " + window_ + " has no geometry";
    const int ux = (dx > 0) - (dx < 0);
    const int uy = (dy > 0) - (dy < 0);
    const int n = steps - 1;
    int x = 0;
    int y = 0;
    for (int k = 1; k <= steps; ++k) {
      int sx = ux;
      int sy = uy;
      if (k <= n) {
        const int turn = (k % 2 == 1 ? 1 : -1) * (k == n && n % 2 == 1 ? 0 : 1);
        sx = (dx - ux) * k / n - (dx - ux) * (k - 1) / n + turn;
        sy = (dy - uy) * k / n - (dy - uy) * (k - 1) / n + turn;
      }
      x += sx;
      y += sy;
      if (!xdo({"mousemove_relative", "--", std::to_string(sx), std::to_string(sy)})) {
        return "xdotool could not move the pointer";
      }
      if (auto why = stands_near(display_, window_, dragged(*start, x, y, resize))) {
        return "step " + std::to_string(k) + " of " + std::to_string(steps) + ": " + *why;
      }
      if (auto why = placed()) return why;
    }
    return std::nullopt;
  }
  Failure press(int button = 1) const {
    return act({"mousedown", std::to_string(button)}, "the press of button " + std::to_string(button), &Input::presses,
               1);
  }
  Failure release(int button = 1) const {
    return act({"mouseup", std::to_string(button)}, "the release of button " + std::to_string(button), &Input::releases,
               1);
  }
  // The pointer to this place, then a press and a release there, each taken in a pass of its own
  // as a person's click is.
  Failure click_at(gui::Pos2 at, int button = 1) const {
    if (auto why = move(at.x, at.y)) return why;
    if (auto why = press(button)) return why;
    return release(button);
  }
  // `times` clicks in a row, as quick as a double or triple click is: xdotool paces them, the one
  // pace of input the window tests keep, since the clicks must come within a double click's time.
  Failure click(int button = 1, int times = 1) const {
    return act({"click", "--repeat", std::to_string(times), "--delay", "40", std::to_string(button)},
               std::to_string(times) + " click(s) of button " + std::to_string(button), &Input::releases, times);
  }
  // Notches of the wheel: button 4 up, 5 down.
  Failure wheel(int button, int notches = 1) const {
    return act({"click", "--repeat", std::to_string(notches), "--delay", "40", std::to_string(button)},
               std::to_string(notches) + " notch(es) of the wheel", &Input::wheel, notches);
  }
  // One key with its modifiers ("ctrl+a"), taken as `keys` key presses (none for a modifier alone).
  Failure key(const std::string& combo, int keys = 1) const {
    return act({"key", combo}, "the key " + combo, &Input::keys, keys);
  }
  // Text typed key by key, taken as that many characters.
  Failure type(const std::string& text) const {
    std::uint64_t characters = 0;
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
    return act({"type", text}, "the text \"" + text + "\"", &Input::text, static_cast<int>(characters));
  }

 private:
  Failure act(std::vector<std::string> args, const std::string& what, std::uint64_t Input::*count, int more) const {
    const std::uint64_t wanted = watch_.now().taken.*count + static_cast<std::uint64_t>(more);
    if (!xdo(std::move(args))) return "xdotool could not send " + what;
    return watch_.rest_until([&](const PassReport& r) { return r.taken.*count >= wanted; }, what);
  }

  std::string display_;
  std::string window_;
  const PassWatch& watch_;
};

}  // namespace gui_sdl_test
