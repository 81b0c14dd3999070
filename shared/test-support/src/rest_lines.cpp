/*
 * Compares the input a test has sent to a window with the input the window says it has taken.
 * sent_by_xdotool() adds the events of a command line to a running total, while print() and
 * parse() turn a window's report into JSON and back. A Reader keeps the latest report it could
 * read, and Input::holds() tells whether a reported total covers the sent one. The counts are
 * totals that grow, not differences between reports.
 */
#include "tovrin_test_support/rest_lines.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tovrin_test_support::rest_lines {

namespace rest_lines_detail {

// Gives no value unless the JSON is an array of exactly two numbers, so null, which json_of()
// writes for an absent pair, reads back as absent.
std::optional<std::pair<long, long>> pair_of(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
  return std::pair{j[0].get<long>(), j[1].get<long>()};
}

nlohmann::json json_of(const std::optional<std::pair<long, long>>& p) {
  return p ? nlohmann::json::array({p->first, p->second}) : nlohmann::json(nullptr);
}

std::string pair_text(const std::optional<std::pair<long, long>>& p, char between) {
  return p ? std::to_string(p->first) + between + std::to_string(p->second) : "none";
}

}  // namespace rest_lines_detail

// Counts may exceed what was sent, since a window can get other events too, but a pointer position
// must match exactly if one was sent. Taken moves of 3 cover 2 sent; a pointer at 10,21 doesn't
// cover one sent to 10,20.
bool Input::holds(const Input& sent) const {
  if (moves < sent.moves || presses < sent.presses || releases < sent.releases || keys < sent.keys ||
      text < sent.text || wheel < sent.wheel || actions < sent.actions)
    return false;
  return !sent.pointer || pointer == sent.pointer;
}

std::string Input::describe() const {
  return "moves " + std::to_string(moves) + ", presses " + std::to_string(presses) + ", releases " +
         std::to_string(releases) + ", keys " + std::to_string(keys) + ", text " + std::to_string(text) + ", wheel " +
         std::to_string(wheel) + ", actions " + std::to_string(actions) + ", pointer " +
         rest_lines_detail::pair_text(pointer, ',');
}

// Takes the total so far by value and returns it with the events of these arguments added, so the
// caller's copy stays as it was. A command it doesn't know gives no value, rather than a total
// that may be too low.
std::optional<Input> sent_by_xdotool(Input sent, const std::vector<std::string>& args) {
  // A missing argument counts as 0, while one that isn't a number makes std::stol throw.
  const auto number = [&](std::size_t at) { return at < args.size() ? std::stol(args[at]) : 0L; };
  // --sync stands alone and other options are taken to have a value: "--sync --window 5 100 200"
  // moves on by three, to "100". A last option without its value leaves the index past the end.
  const auto option = [&](std::size_t& at) {
    while (at < args.size() && args[at].starts_with("--")) at += args[at] == "--sync" ? 1 : 2;
  };
  const auto move_to = [&](std::pair<long, long> to) {
    // A pointer already at the target gets no motion event. With no known position the move isn't
    // counted, as the pointer may be there already; the target is still remembered for the next
    // move.
    if (sent.pointer && *sent.pointer != to) ++sent.moves;
    sent.pointer = to;
  };
  for (std::size_t i = 0; i < args.size();) {
    const std::string& command = args[i++];
    if (command == "mousemove") {
      option(i);
      move_to({number(i), number(i + 1)});
      i += 2;
    } else if (command == "mousemove_relative") {
      // The "--" lets a negative offset follow without being read as an option.
      if (i < args.size() && args[i] == "--") ++i;
      // An offset from an unknown position leads to no known place, so nothing is recorded.
      if (sent.pointer) move_to({sent.pointer->first + number(i), sent.pointer->second + number(i + 1)});
      i += 2;
    } else if (command == "click") {
      long repeat = 1;
      for (; i < args.size() && args[i].starts_with("--"); i += 2) {
        if (args[i] == "--repeat") repeat = number(i + 1);
      }
      const long button = number(i++);
      // X reports scrolling as buttons from 4 up, so "click --repeat 3 5" adds 3 to the wheel and
      // nothing to presses or releases.
      if (button >= 4) {
        sent.wheel += static_cast<std::uint64_t>(repeat);
      } else {
        sent.presses += static_cast<std::uint64_t>(repeat);
        sent.releases += static_cast<std::uint64_t>(repeat);
      }
    } else if (command == "mousedown" || command == "mouseup") {
      ++(command == "mousedown" ? sent.presses : sent.releases);
      ++i;
    } else if (command == "key") {
      // The keys run to the end: no test chains a command after them.
      option(i);
      // option() can step past the end, and without the min the unsigned subtraction would wrap to
      // a huge count.
      sent.keys += args.size() - std::min(i, args.size());
      i = args.size();
    } else if (command == "type") {
      // A key pressed for each character; one of a keyboard's own keys is a key to the window too.
      option(i);
      for (; i < args.size(); ++i) {
        for (const char c : args[i]) {
          const auto u = static_cast<unsigned char>(c);
          // UTF-8 continuation bytes have the top bits 10 and are skipped, so text counts
          // characters. "a" adds 1 to both counts; "é", bytes C3 A9, adds 1 to text and none to
          // keys.
          sent.text += (u & 0xC0U) != 0x80U ? 1 : 0;
          sent.keys += u >= 0x20U && u < 0x7FU ? 1 : 0;
        }
      }
    } else if (command == "windowfocus" || command == "windowactivate") {
      option(i);
      ++i;
    } else if (command == "search" || command == "getwindowgeometry" || command == "getwindowpid" ||
               command == "windowsize" || command == "windowmove" || command == "getmouselocation") {
      // Asks or changes the X server's windows, no input; the last command of a chain.
      i = args.size();
    } else {
      return std::nullopt;
    }
  }
  return sent;
}

std::string Line::describe() const {
  const char* how = moving ? " moving" : idle ? " idle" : " at rest";
  std::string s = "frame " + std::to_string(frame) + how + ", " + taken.describe() + ", window " +
                  rest_lines_detail::pair_text(window, 'x');
  if (!state.empty()) s += " " + state;
  return s;
}

std::string print(const Line& line) {
  nlohmann::json j{{"rest", line.frame},
                   {"moves", line.taken.moves},
                   {"presses", line.taken.presses},
                   {"releases", line.taken.releases},
                   {"keys", line.taken.keys},
                   {"text", line.taken.text},
                   {"wheel", line.taken.wheel},
                   {"actions", line.taken.actions},
                   {"idle", line.idle}};
  // Left out when false, which parse() takes as its default.
  if (line.moving) j["moving"] = true;
  j["next"] = line.next ? nlohmann::json(*line.next) : nlohmann::json(nullptr);
  j["layers"] = line.layers;
  j["shapes"] = line.shapes;
  j["pointer"] = rest_lines_detail::json_of(line.taken.pointer);
  j["window_size"] = rest_lines_detail::json_of(line.window);
  j["window_state"] = line.state;
  return j.dump();
}

// Needs an object with an unsigned "rest"; that is what marks a rest line. A count that is absent
// or of another type reads as 0, so a report with fewer keys is still accepted.
std::optional<Line> parse(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("rest") || !j["rest"].is_number_unsigned()) return std::nullopt;
  const auto count = [&](const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : std::uint64_t{0};
  };
  Line l;
  l.frame = j["rest"].get<std::uint64_t>();
  l.taken = {count("moves"), count("presses"), count("releases"), count("keys"),
             count("text"),  count("wheel"),   count("actions"),  std::nullopt};
  if (const auto it = j.find("pointer"); it != j.end()) l.taken.pointer = rest_lines_detail::pair_of(*it);
  if (const auto it = j.find("window_size"); it != j.end()) l.window = rest_lines_detail::pair_of(*it);
  l.moving = j.value("moving", false);
  l.idle = j.value("idle", false);
  if (const auto it = j.find("next"); it != j.end() && it->is_number()) l.next = it->get<long>();
  l.layers = count("layers");
  l.shapes = count("shapes");
  l.state = j.value("window_state", "");
  return l;
}

std::optional<Line> parse_line(std::string_view line) {
  // A cheap search drops other output before the costlier JSON parse. With exceptions off, broken
  // JSON gives a discarded value, which parse() turns down as no object.
  if (line.find("\"rest\"") == std::string_view::npos) return std::nullopt;
  return parse(nlohmann::json::parse(line, nullptr, false));
}

bool Reader::read_line(std::string_view line) {
  auto parsed = parse_line(line);
  // Other output leaves the last rest line in place, so last_seen() can still show it.
  if (!parsed) return false;
  last_ = std::move(parsed);
  return true;
}

bool Reader::read(const nlohmann::json& line) {
  auto parsed = parse(line);
  if (!parsed) return false;
  last_ = std::move(parsed);
  return true;
}

std::string Reader::last_seen(const Input& sent) const {
  const std::string wanted = "sent " + sent.describe();
  if (!last_) return wanted + "; the window printed no rest line";
  return wanted + "; the window's last rest line: " + last_->describe();
}

}  // namespace tovrin_test_support::rest_lines
