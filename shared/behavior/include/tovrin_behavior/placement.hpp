#pragma once
// A native window's saved geometry, restored onto the monitors present now.
// Positions are physical desktop pixels; sizes are logical points.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tovrin_behavior/geom.hpp"
#include "tovrin_behavior/monitor.hpp"

namespace tovrin_behavior::placement {

using monitor::Monitor;
using monitor::MonitorKey;

struct NormalRect {
  geom::Pos2 pos;   // logical points
  geom::Vec2 size;  // logical points
  friend bool operator==(const NormalRect&, const NormalRect&) = default;
};

struct Placement {
  NormalRect normal;  // the rectangle when neither maximized nor fullscreen
  std::optional<std::array<std::int32_t, 2>> position_px;
  float scale = 1.0F;
  float zoom = 1.0F;
  bool maximized = false;
  bool fullscreen = false;
  std::optional<MonitorKey> monitor;

  // A copy fit to store, or none when the size is unusable.
  std::optional<Placement> repaired() const;

  friend bool operator==(const Placement&, const Placement&) = default;
};

struct PlaceOptions {
  geom::Vec2 size;      // wanted when nothing is saved
  geom::Vec2 min_size;  // floor, unless the usable room is smaller
  geom::Vec2 reserve;   // taken off a monitor that reports no work area
  bool allow_fullscreen = false;
  bool ignore_position = false;
};

// The monitor with the largest overlap, else the nearest; none when no monitor has a size.
const Monitor* monitor_of(std::span<const Monitor> monitors, geom::Rect rect_px);

Placement place(const std::optional<Placement>& saved, std::span<const Monitor> monitors, bool prefer,
                std::size_t preferred, const PlaceOptions& options);

struct JsonError {
  std::string message;
  const std::string& to_string() const { return message; }
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

nlohmann::ordered_json to_json(const Placement& placement);
// Accepts an object, or an array of the values in field order.
std::expected<Placement, JsonError> from_json(const nlohmann::json& json);

}  // namespace tovrin_behavior::placement
