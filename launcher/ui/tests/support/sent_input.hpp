#pragma once
// The driver's side of the rest lines a window under test prints (support/frame_report.hpp): what
// the test sent the window, counted as the window counts what it took, and whether a rest line
// holds it all.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace launcher_ui_support {

// What a driver sent the window, counted as the window's rest lines count it.
struct Sent {
  std::uint64_t moves = 0;
  std::uint64_t presses = 0;
  std::uint64_t releases = 0;
  std::uint64_t keys = 0;
  std::uint64_t text = 0;
  std::uint64_t wheel = 0;
  std::uint64_t actions = 0;
  std::optional<std::pair<long, long>> pointer;
  bool operator==(const Sent&) const = default;
};

// `sent` with what these xdotool arguments send the window added: the commands the tests use,
// chained; none for a command it does not know. A move counts only when it goes somewhere else than
// the last known place.
inline std::optional<Sent> sent_by_xdotool(Sent sent, const std::vector<std::string>& args) {
  const auto number = [&](std::size_t at) { return at < args.size() ? std::stol(args[at]) : 0L; };
  const auto option = [&](std::size_t& at) {
    while (at < args.size() && args[at].starts_with("--")) at += args[at] == "--sync" ? 1 : 2;
  };
  const auto move_to = [&](std::pair<long, long> to) {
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
      if (i < args.size() && args[i] == "--") ++i;
      if (sent.pointer) move_to({sent.pointer->first + number(i), sent.pointer->second + number(i + 1)});
      i += 2;
    } else if (command == "click") {
      long repeat = 1;
      for (; i < args.size() && args[i].starts_with("--"); i += 2) {
        if (args[i] == "--repeat") repeat = number(i + 1);
      }
      const long button = number(i++);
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
      sent.keys += args.size() - std::min(i, args.size());
      i = args.size();
    } else if (command == "type") {
      // A key pressed for each character; one of a keyboard's own keys is a key to the window too.
      option(i);
      for (; i < args.size(); ++i) {
        for (const char c : args[i]) {
          const auto u = static_cast<unsigned char>(c);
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

// Whether a rest line holds all that was sent.
inline bool holds(const nlohmann::json& rest, const Sent& sent) {
  const auto count = [&](const char* key) { return rest.value(key, std::uint64_t{0}); };
  if (count("moves") < sent.moves || count("presses") < sent.presses || count("releases") < sent.releases ||
      count("keys") < sent.keys || count("text") < sent.text || count("wheel") < sent.wheel ||
      count("actions") < sent.actions)
    return false;
  return !sent.pointer || (rest.contains("pointer") && rest["pointer"].is_array() &&
                           rest["pointer"][0] == sent.pointer->first && rest["pointer"][1] == sent.pointer->second);
}

}  // namespace launcher_ui_support
