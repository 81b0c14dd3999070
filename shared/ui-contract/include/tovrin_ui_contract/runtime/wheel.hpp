#pragma once
// Wheel routing: components that can take the wheel register a taker in each pass; the next pass
// routes its wheel and gesture input once among them, and each taker peeks at or takes its share.
// A taker that started a scroll keeps the input for 0.3 s (the latch), so an inner area sliding
// under the pointer does not steal a fast scroll.

#include <gui/areas.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/wheel.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::wheel {

using Point = tovrin_behavior::geom::Pos2;
using Vec2 = tovrin_behavior::geom::Vec2;
using Taker = tovrin_behavior::wheel::WheelTaker<gui::Id>;
using tovrin_behavior::wheel::WheelNotch;
using tovrin_behavior::wheel::WheelRoom;

inline constexpr double LATCH_SECS = 0.3;

using Unit = toolkit::input::WheelUnit;
using Phase = toolkit::input::WheelPhase;
using Raw = toolkit::input::WheelRead;

// One taker's share of a pass's wheel input. `wheel.delta` is in points after the notch rule.
struct Share {
  tovrin_behavior::wheel::Wheel wheel{};
  Vec2 raw{};
  Unit unit = Unit::Points;
  std::optional<Phase> phase{};
  // For the latched taker: what it received during the latch, this share included.
  std::optional<Vec2> latch_sum{};
  friend bool operator==(const Share&, const Share&) = default;
};

struct State {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::WheelStates;

  std::vector<Taker> takers{};
  std::vector<Taker> routed_from{};
  std::vector<std::pair<gui::Id, std::optional<gui::Id>>> parents{};
  std::vector<std::pair<gui::Id, std::optional<gui::Id>>> previous_parents{};
  std::vector<std::pair<gui::Id, Share>> routed{};
  std::optional<gui::Id> hover_taker{};
  std::optional<gui::Id> latched{};
  double latched_at = -std::numeric_limits<double>::infinity();
  bool latch_released = false;
  Vec2 latch_sum{};
  std::optional<Phase> latch_phase{};
  std::optional<gui::Id> resume_taker{};
  double resume_at = -std::numeric_limits<double>::infinity();
  Vec2 resume_sum{};
  std::optional<Phase> resume_phase{};
  // Kept from pass to pass, so that routing reuses their storage.
  std::vector<Taker> candidates{};
  std::vector<std::pair<gui::Id, Share>> shares{};
};

// What the routing step reads of the pass, gathered by `begin_step`.
struct Facts {
  std::optional<gui::Id> press_winner{};  // won a primary press made in this pass
  std::optional<Point> pointer{};
  double now = 0.0;
  bool has_frame = false;
  tovrin_keymap::chord::Mods mods{};  // the frame's
  float zoom = 1.0F;
  float rotation = 0.0F;
  std::optional<Vec2> gesture_pan{};
  std::optional<Raw> raw{};
  bool sampler_forbids = false;
  std::optional<gui::Id> focused{};
  bool text_edit = false;
  bool held_back = false;
  std::optional<std::vector<gui::Id>> modal_family{};
  // The layer drawn on top under the pointer, as the last pass's areas stack: only its takers
  // take the wheel. None where no area is under the pointer.
  std::optional<gui::LayerId> top_layer{};
};

// Registers a taker for the current viewport's pass; none while a closing overlay draws.
void register_taker(const gui::Context& ctx, const Taker& taker);
std::optional<Share> peek(const gui::Context& ctx, gui::Id owner);
// Removes and gives the owner's first share.
std::optional<Share> take(const gui::Context& ctx, gui::Id owner);

// Routes the pass's input among the previous pass's takers; gives the delay after which a latched
// value taker must be sent its closing share.
std::optional<double> route(const gui::Context& ctx, const Facts& facts);
// Gathers the pass's facts, routes, and asks for the repaint the latch needs.
void begin_step(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::wheel
