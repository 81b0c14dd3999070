#pragma once
// The nodes access_states.py writes, read back: one per line, in the order a reader meets them.

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace access_states {

// A node as the states client wrote it: its depth, role, name, box in the window, whether it
// reports itself showing and visible, and its value when it has one.
struct Stated {
  int depth = 0;
  std::string role;
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  bool showing = false;
  bool visible = false;
  std::optional<double> value;
};

inline std::vector<Stated> stated(const std::string& written) {
  std::vector<Stated> out;
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    Stated n;
    std::string depth;
    std::string showing;
    std::string visible;
    if (!std::getline(f, depth, '\t') || !std::getline(f, n.role, '\t') || !std::getline(f, n.name, '\t')) continue;
    if (!(f >> n.x >> n.y >> n.w >> n.h >> showing >> visible)) continue;
    n.depth = std::stoi(depth);
    n.showing = showing == "1";
    n.visible = visible == "1";
    if (std::string value; f >> value && value != "-") n.value = std::stod(value);
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace access_states
