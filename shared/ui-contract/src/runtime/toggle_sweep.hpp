#pragma once
// Toggle sweeps: a press on a toggle dragged across other toggles sets them all to the opposite of
// the pressed toggle's value. The pointer's path of each pass is kept as segments; a toggle that
// asks is answered with the sweep's value once the path crosses a visible part of it.

#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/press.hpp>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toggle_sweep {

using Point = tovrin_behavior::geom::Pos2;
using Rect = tovrin_behavior::geom::Rect;
using Segment = std::pair<Point, Point>;
using tovrin_behavior::press::PointerButton;
using tovrin_behavior::press::PointerEvent;

// Where the pointer went since the press.
struct Travel {
  std::optional<Point> last{};
  Point origin{};
  bool traveling = false;  // left the click-slop circle around `origin`
  bool ended = false;      // the primary release was consumed

  // Appends the path of `events` to `segments`, from `origin` once the pointer leaves the slop.
  void advance(std::span<const PointerEvent> events, float threshold, std::vector<Segment>& segments);
};

struct Sweep {
  Travel travel{};
  gui::Id owner{};
  const void* sweep_key = nullptr;  // only toggles passing the same key are swept
  absl::flat_hash_set<gui::Id, toolkit::memory::IdHash> crossed{};
  bool value = false;
};

struct Record {
  std::optional<Sweep> pending{};
  std::optional<std::pair<Sweep, std::shared_ptr<std::vector<Segment>>>> finished{};
  std::shared_ptr<std::vector<Segment>> path = std::make_shared<std::vector<Segment>>();
  std::uint64_t pass = 0;
  bool keep_path = false;

  // The pending sweep becomes the finished one with the current path; a new path starts.
  void finish();
};

// A toggle part's press as part sensing reports it: it began in this pass, or it ends the owner's
// own sweep (the numbers are part sensing's).
enum class PressKind : std::uint8_t { None = 0, Began = 2, EndsSweep = 7 };

struct PartPress {
  PressKind kind = PressKind::None;
  Point pos{};
  double time = 0.0;
  PointerButton button = PointerButton::Primary;
};

struct SweepQuery {
  gui::LayerId layer{};
  std::optional<PartPress> press{};
  gui::Id id{};
  Rect rect{};  // in the layer's coordinates
  bool sweepable = true;
};

// The value the toggle must take now, or none (it then toggles by its own click).
std::optional<bool> value(const gui::Context& ctx, const SweepQuery& query, const void* sweep_key,
                          std::optional<bool> current);
// Whether a segment crosses a part of the rectangle that shows on `layer`, not covered by a layer above.
bool crosses_visible(const gui::Context& ctx, gui::LayerId layer, Rect rect, std::span<const Segment> segments);

}  // namespace tovrin_ui_contract::runtime::toggle_sweep
