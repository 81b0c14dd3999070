#pragma once
// Attached displays as the window runtime describes them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tovrin_behavior::monitor {

// Which display a saved window belongs to.
struct MonitorKey {
  std::string name;
  std::array<std::uint32_t, 2> size_px{};  // physical pixels
  bool matches(const MonitorKey& other) const { return name == other.name && size_px == other.size_px; }
  friend bool operator==(const MonitorKey&, const MonitorKey&) = default;
};

// The part of a display not taken by system bars, in desktop pixels.
struct WorkArea {
  std::array<std::int32_t, 2> pos{};
  std::array<std::uint32_t, 2> size{};
  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

struct Monitor {
  MonitorKey key;
  std::array<std::int32_t, 2> pos{};  // top-left on the desktop, physical pixels
  std::array<std::uint32_t, 2> size{};
  std::optional<WorkArea> work_area;
  float scale = 1.0F;  // physical pixels per logical point
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

}  // namespace tovrin_behavior::monitor
