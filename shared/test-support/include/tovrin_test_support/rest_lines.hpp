#pragma once
// The rest lines a window under test prints, and the driver's side of them. A window prints one when
// a frame rests (asks neither to be drawn again nor for a frame at once) and something changed since
// its last line, and one marked "moving" when a pass took input while something still moves (a
// spinner, a sheet's slide, a request to the window manager not yet answered), so that a driver
// knows its input was taken:
//
//   {"rest": frame, "moves", "presses", "releases", "keys", "text", "wheel", "actions",
//    "idle", "next", "layers", "shapes", "pointer": [x, y], "window_size": [w, h], "window_state",
//    "moving": true}
//
// The input counts run from the start (pointer moves, buttons pressed and released, keys pressed,
// characters typed, wheel events, assistive actions); "pointer" is where the last move put it, in
// window pixels; "idle" when the frame asked for no later frame either, else "next": in how many
// milliseconds; the layers and shapes the frame painted; the window's size in pixels and its state
// ("normal", "maximized", "fullscreen", "minimized") as the pass laid it out. A driver counts what it
// sent the same way and waits for a rest line that holds it all: the window took it, and whatever it
// set moving has ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovrin_test_support::rest_lines {

// Input counted from the start: by the window as it takes it, by the driver as it sends it.
struct Input {
  std::uint64_t moves = 0;
  std::uint64_t presses = 0;
  std::uint64_t releases = 0;
  std::uint64_t keys = 0;  // modifiers alone and repeats aside
  std::uint64_t text = 0;  // characters
  std::uint64_t wheel = 0;
  std::uint64_t actions = 0;
  std::optional<std::pair<long, long>> pointer;  // window pixels; none before the first move
  bool operator==(const Input&) const = default;

  // Whether this much taken holds all that `sent` counts: as many of each at least, and the pointer
  // where `sent` last put it, when it says.
  bool holds(const Input& sent) const;
  std::string describe() const;
};

// `sent` with what these xdotool arguments send the window added: the commands the tests use,
// chained; none for a command it does not know. A move counts only when it goes somewhere else than
// the last known place.
std::optional<Input> sent_by_xdotool(Input sent, const std::vector<std::string>& args);

// One rest line.
struct Line {
  std::uint64_t frame = 0;
  Input taken;
  bool moving = false;
  bool idle = false;
  std::optional<long> next;  // milliseconds to the frame it asks for
  std::uint64_t layers = 0;
  std::uint64_t shapes = 0;
  std::optional<std::pair<long, long>> window;  // size in pixels
  std::string state;

  // Whether the window rests having taken all of `sent`.
  bool rests_with(const Input& sent) const { return !moving && taken.holds(sent); }
  // Whether it rests asking for no frame within a second (its timers' far ones aside).
  bool idles() const { return !moving && (idle || next.value_or(0) >= 1000); }
  std::string describe() const;
};

// The line as the window prints it (without its newline).
std::string print(const Line& line);
// A printed line, or one parsed already, as a rest line; none for any other line.
std::optional<Line> parse_line(std::string_view line);
std::optional<Line> parse(const nlohmann::json& line);

// The rest lines of one window, read in the order printed.
class Reader {
 public:
  // Takes a printed line, or one parsed already; whether it was a rest line.
  bool read_line(std::string_view line);
  bool read(const nlohmann::json& line);
  // The last rest line read.
  const std::optional<Line>& last() const { return last_; }
  // Whether the last rest line holds all of `sent`, whether or not something still moves.
  bool taken(const Input& sent) const { return last_ && last_->taken.holds(sent); }
  // Whether the window rests having taken all of `sent`.
  bool rests(const Input& sent) const { return last_ && last_->rests_with(sent); }
  // For a wait that gave up: what the last rest line said, against what was sent.
  std::string last_seen(const Input& sent) const;

 private:
  std::optional<Line> last_;
};

}  // namespace tovrin_test_support::rest_lines
