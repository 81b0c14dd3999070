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
#include <utility>
#include <vector>

#include <tovrin_theme/tokens/type_motion.hpp>

#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion_level.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::motion {

using tovrin_theme::tokens::type_motion::Motion;
using tovrin_theme::tokens::type_motion::MotionTokens;

struct AnimSpec {
  bool decay = false;         // approach the target exponentially instead of along an eased leg
  MotionCategory category = MotionCategory::Plain;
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

void note_unsettled(const gui::Context& ctx);

// A list of keyed items that fade in while present and out once they leave (the ghosts of closed
// tabs): each entry's presence runs toward 1 while it is marked present in a frame, toward 0 after.
enum class KeyedState : std::uint8_t { Present = 0, Exiting = 1 };

template <class T>
struct KeyedEntry {
  KeyedState state = KeyedState::Present;
  std::uint64_t marked = 0;  // the frame it was last marked present in
  T value{};
  std::uint64_t key = 0;
  Tween<float> presence{};
};

template <class T>
struct Keyed {
  std::vector<KeyedEntry<T>> entries{};
  std::uint64_t frame = 0;  // the frame the list was made in

  KeyedEntry<T>* find(std::uint64_t key) {
    for (auto& e : entries) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }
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

  // The keyed presence list kept for the component, taken out while it is worked on (a measuring
  // run's read-only stage only copies it); an empty list made in this frame when there is none.
  template <class T>
  Keyed<T> load_keyed() {
    if (auto kept = stage.take<Keyed<T>>(keyed_id())) return *std::move(kept);
    Keyed<T> made;
    made.frame = frame();
    return made;
  }
  // Keeps the list for the next frame (never from a measuring run); while a presence is still on
  // its way, another frame is asked for.
  template <class T>
  void store_keyed(Keyed<T> list) {
    bool moving = false;
    for (const auto& e : list.entries) moving = moving || e.presence.value != e.presence.to;
    if (stage.read_only()) return;
    if (moving) note_unsettled(stage.context());
    stage.shown<Keyed<T>>(keyed_id()) = std::move(list);
  }
  // Marks the item present in this frame with its value; its presence runs toward 1. An item new
  // to the list starts at 1 when the list was made in this frame (shown at once), else at 0.
  template <class T>
  KeyedEntry<T>& mark_present(Keyed<T>& list, std::uint64_t key, T value) {
    const std::uint64_t now = frame();
    KeyedEntry<T>* e = list.find(key);
    if (e == nullptr) {
      const float start = list.frame == now ? 1.0F : 0.0F;
      list.entries.push_back(KeyedEntry<T>{KeyedState::Present, now, std::move(value), key, {start, start, 0.0, start}});
      e = &list.entries.back();
    } else {
      e->value = std::move(value);
    }
    e->state = KeyedState::Present;
    e->marked = now;
    presence_toward(e->presence, 1.0F);
    return *e;
  }
  // The exiting rule: an entry not marked present in this frame is exiting and its presence runs
  // toward 0; one at 0 or below leaves the list. `visit(presence, value)` sees each exiting entry
  // that stays, in list order.
  template <class T, class F>
  void exiting(Keyed<T>& list, F&& visit) {
    const std::uint64_t now = frame();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
      KeyedEntry<T>& e = list.entries[i];
      if (e.marked != now) {
        e.state = KeyedState::Exiting;
        presence_toward(e.presence, 0.0F);
        if (!(e.presence.value > 0.0F)) continue;
        visit(e.presence.value, std::as_const(e.value));
      }
      if (kept != i) list.entries[kept] = std::move(e);
      ++kept;
    }
    list.entries.resize(kept);
  }

 private:
  gui::Id keyed_id() const;
  // One step of a presence toward its target along the open token; at once when motion is off.
  void presence_toward(Tween<float>& presence, float target) const;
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
