#pragma once
// Motion: values animated across passes on the pass clock. A component asks its `Driver` for the
// value an animated quantity shows now on its way to a target; the driver keeps one `Tween` per
// quantity in the toolkit's memory, owned by the component, advances it with the theme's motion
// tokens and honours the motion level. Each viewport's `Wanted` tells the end of the pass whether
// to draw again at once (something still moves) or later (a wake time).

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

#include <tovrin_theme/tokens/type_motion.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::runtime::motion {

using tovrin_theme::tokens::type_motion::Motion;
using tovrin_theme::tokens::type_motion::MotionTokens;

// Which motion token an animation uses, in the order of the tokens' fields.
enum class MotionSlot : std::uint8_t { Hover, Open, Move, Caret, Outline };
enum class MotionLevel : std::uint8_t { Full, Reduced, Off };

struct AnimSpec {
  bool decay = false;         // approach the target exponentially instead of along an eased leg
  std::uint8_t category = 0;  // 0 and 3 stop only at Off; 1 and 2 at any level below Full
  MotionSlot slot = MotionSlot::Open;
  friend bool operator==(const AnimSpec&, const AnimSpec&) = default;
};

template <class T>
struct Tween {
  T from{};            // the value at the start of the current eased leg
  T to{};              // the leg's target
  double start = 0.0;  // pass clock at the leg's start (decay: at the last step; 0 at rest)
  T value{};           // the value shown in the last pass
  friend bool operator==(const Tween&, const Tween&) = default;
};

// Per viewport: what the pass asks of the frames to come; emptied by the end of the pass.
struct Wanted {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::MotionWanted;
  std::optional<double> wake{};  // pass clock seconds
  bool unsettled = false;
  friend bool operator==(const Wanted&, const Wanted&) = default;
};

struct Presence {
  float progress = 0.0F;
  bool shown = false;
  bool closing = false;
  friend bool operator==(const Presence&, const Presence&) = default;
};

// Built by the caller for one component run; tweens are keyed by `id` and ("anim", key).
struct Driver {
  memory::MemoryStage& stage;
  gui::Id id{};
  MotionTokens motion{};
  MotionLevel level = MotionLevel::Full;

  float anim(std::string_view key, AnimSpec spec, float target);
  // A decay along the Move token, animating only at level Full ("glide").
  gui::Vec2 anim(std::string_view key, gui::Vec2 target);
  // An eased leg along the Move token, animating only at level Full.
  float run(std::string_view key, float target);
  // Puts the quantity at rest at the value: no animation, no notes.
  void jump(std::string_view key, float value);
  void jump(std::string_view key, gui::Vec2 value);
  // The toolkit's cumulative frame number of the viewport the driver runs in.
  std::uint64_t frame() const;
};

// Advances a caller-held tween toward 0 (items that are leaving).
void advance_tween(const MotionTokens& motion, MotionLevel level, Tween<float>& tween, AnimSpec spec, double now);
// The current viewport draws again at once after this pass.
void note_unsettled(const gui::Context& ctx);
// The current viewport draws again at the earliest time asked for.
void wake_at(const gui::Context& ctx, double time);
// A layer's appear and disappear progress for this pass.
Presence layer_presence(const gui::Context& ctx, gui::Id layer, gui::Id owner, const MotionTokens& motion,
                        MotionLevel level, bool open, AnimSpec spec);
// The frame loop's step at the end of a pass: takes the current viewport's `Wanted`, leaving it
// empty, and asks for a repaint at once when unsettled, else at its wake time.
void end_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::motion
