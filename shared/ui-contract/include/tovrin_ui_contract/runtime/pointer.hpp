#pragma once
// Pointer routing: the pass's pointer snapshot, the hit shapes components record, the hit test
// under the pointer, press winners and hover answers, shape queries, and press capture and cancel.
//
// Components record in pass N; the hit test and most queries of pass N+1 read those records, so a
// pass can decide presses before any of its own components ran. Everything runs on the UI thread.

#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/hit.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::sensing {
struct Hovered;
}  // namespace tovrin_ui_contract::runtime::sensing

namespace tovrin_ui_contract::runtime::pointer {

using Point = tovrin_behavior::geom::Pos2;
using Rect = tovrin_behavior::geom::Rect;
using tovrin_behavior::hit::Shape;
using tovrin_behavior::hit::Winner;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::press::Buttons;
using tovrin_behavior::press::PointerButton;
using tovrin_behavior::press::PointerEvent;
using tovrin_behavior::press::PointerSample;
using tovrin_behavior::press::PressCancel;
using tovrin_behavior::press::PressStart;
using tovrin_behavior::sense::Sense;
using tovrin_keymap::chord::Mods;

// ---- The pass's pointer snapshot ----

// The widgets the toolkit's own hit test picked for clicks and for drags when the press began.
struct PressTargets {
  std::optional<gui::Id> click_widget{};
  std::optional<gui::Id> drag_widget{};
  friend bool operator==(const PressTargets&, const PressTargets&) = default;
};

struct Tap {
  Point pos{};                 // centroid of the fingers' start points
  std::uint8_t fingers = 0;    // most fingers down at once, at most 255
  friend bool operator==(const Tap&, const Tap&) = default;
};

// An ongoing multi-touch gesture as the adapter reports it.
struct Gesture {
  tovrin_behavior::geom::Vec2 pan{};
  tovrin_behavior::geom::Vec2 second{};
  float zoom = 1.0F;
  float rotation = 0.0F;
  friend bool operator==(const Gesture&, const Gesture&) = default;
};

struct PointerFrame {
  std::optional<Tap> tap{};
  std::optional<PressStart> press{};
  double time = 0.0;
  tovrin_behavior::geom::Vec2 wheel{};  // points
  std::optional<Gesture> gesture{};
  std::optional<Point> pos{};
  std::optional<Point> held_pos{};
  std::optional<PointerSample> sample{};
  float zoom_delta = 1.0F;
  float rotation_delta = 0.0F;
  Mods mods{};
  Mods held_mods{};
  std::optional<Mods> press_mods{};
  float click_slop = 0.0F;
  std::optional<PointerButton> release_button{};
  Buttons buttons{};
  bool keys_stirred = false;  // keys stirred since the last pass
  bool focus_lost = false;    // the window lost focus in this pass
  bool pen = false;           // the pass has a pen reading
  friend bool operator==(const PointerFrame&, const PointerFrame&) = default;
};

// One per viewport and pass, never changed once installed: every reader of a pass sees one answer.
struct PassPointer {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::PassPointers;

  std::vector<PointerEvent> events{};  // click counts filled into primary presses
  std::optional<PointerFrame> frame{};
  PressTargets press_targets{};
  std::optional<Point> hit_pos{};
  bool primary_down = false;
  bool presses_cancelled = false;
  bool finger_joined = false;
};

// The number of the current pass: the running pass's when it is in the current viewport, else the
// toolkit's count of the current viewport's passes.
std::uint64_t pass_of(const gui::Context& ctx);
// A handle to the current viewport's snapshot; the default record before the first build.
std::shared_ptr<const PassPointer> pass_pointer(const gui::Context& ctx);
// A copy of the snapshot's frame, or the empty frame.
PointerFrame frame_raw(const gui::Context& ctx);
Mods mods(const gui::Context& ctx);
std::optional<PressStart> primary_press_in(const gui::Context& ctx);
Buttons buttons_of(const gui::Context& ctx);

// Runs `read` on the snapshot.
template <class F>
decltype(auto) with_pass_raw(const gui::Context& ctx, F&& read) {
  const auto handle = pass_pointer(ctx);
  return read(*handle);
}
// Runs `read` on the snapshot's frame, or answers `fallback` without one.
template <class R, class F>
R with_frame(const gui::Context& ctx, R fallback, F&& read) {
  const auto handle = pass_pointer(ctx);
  if (!handle->frame) return fallback;
  return read(*handle->frame);
}

// The begin-pass step: folds the pass's pointer input into the viewport's memory, installs the new
// snapshot, rolls the hit records over and runs the pass's hit test. `held`: modifiers the host
// reports as held, merged into every modifier set of the frame; `stirred`: keys stirred since the
// last pass.
void begin(const gui::Context& ctx, std::optional<Mods> held = std::nullopt, bool stirred = false);

// ---- Hit shapes ----

void add_shapes_in(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId layer, gui::Id root, Rect clip,
                   std::span<const Shape> shapes);
void record_widgets(const gui::Context& ctx, gui::LayerId layer, gui::Id root, std::span<const gui::Id> widgets,
                    bool clicks);
void record_widgets_in(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId layer, gui::Id root,
                       std::span<const gui::Id> widgets, bool clicks);
void record_body_layer(const gui::Context& ctx, gui::LayerId sublayer, gui::LayerId parent, gui::Id body);
void record_text_widget(const gui::Context& ctx, gui::Id editor, gui::Id component);
void record_layer_widget(const gui::Context& ctx, gui::Id widget);
// Recorded by a component in this pass.
bool made_by_component(const gui::Context& ctx, gui::Id widget);
// A toolkit widget that no component made in the previous pass.
bool foreign_target(const gui::Context& ctx, gui::Id widget);
// A press on this widget belongs to a component's text editor.
bool text_takes_press(const gui::Context& ctx, std::optional<gui::Id> widget);
bool part_senses(const gui::Context& ctx, gui::Id owner, const PartRef& part, Sense sense);
// The parts part sensing holds pressed, handed over at the end of each pass for the next.
void set_pressed_parts(const gui::Context& ctx, gui::ViewportId viewport, std::span<const std::pair<gui::Id, PartRef>> parts);
std::vector<std::pair<gui::Id, PartRef>> pressed_parts(const gui::Context& ctx);

// ---- Hit testing ----

// (click widget, drag widget, position): a NaN coordinate never equals anything.
struct UnderKey {
  PressTargets targets{};
  Point pos{};
  friend bool operator==(const UnderKey&, const UnderKey&) = default;
};

struct Under {
  std::optional<std::pair<Winner, gui::Id>> press{};
  std::optional<std::pair<Winner, gui::Id>> drag{};
  std::optional<std::pair<Winner, gui::Id>> passive{};
  absl::InlinedVector<gui::Id, 4> ids{};  // roots with a shape at the point, in candidate order
  friend bool operator==(const Under&, const Under&) = default;
};

Under find_under(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Id> click_widget,
                 std::optional<gui::Id> drag_widget, bool context_press, Point pos);

// ---- Press winners and hover ----

struct PressWinners {
  std::optional<std::pair<Winner, gui::Id>> press{};
  std::optional<std::pair<Winner, gui::Id>> drag{};
  friend bool operator==(const PressWinners&, const PressWinners&) = default;
};

PressWinners press_winners(const gui::Context& ctx, std::optional<gui::Id> click_widget,
                           std::optional<gui::Id> drag_widget, bool context_press, Point pos);

namespace detail {
void visit_hover(const gui::Context& ctx, absl::FunctionRef<void(const Under*, bool)> read);
}  // namespace detail

// Runs `read(pass_under or null, press_captured)` on the current viewport's pass-begin answer.
template <class F>
auto with_hover(const gui::Context& ctx, F&& read) {
  using R = std::invoke_result_t<F&, const Under*, bool>;
  std::optional<R> out;
  detail::visit_hover(ctx, [&](const Under* under, bool captured) { out.emplace(read(under, captured)); });
  return std::move(*out);
}

bool hovers(const gui::Context& ctx, gui::Id widget);
// The sensing outcome's reader for one root.
tovrin_ui_contract::runtime::sensing::Hovered hovered_root(const gui::Context& ctx, gui::Id root);
// The window body's move band lies under the pointer.
bool over_move_band(const gui::Context& ctx, gui::Id window_body);
// Key routing's hover target among its candidates.
std::optional<gui::Id> hover_target(const gui::Context& ctx, std::span<const gui::Id> candidates);

// ---- Shape and area queries ----

std::vector<std::pair<gui::Id, std::optional<PartRef>>> shapes_at(const gui::Context& ctx, Point pos);
std::optional<Rect> part_bounds(const gui::Context& ctx, gui::Id owner, const PartRef& part);
// As `part_bounds`, from the shapes recorded so far in this pass.
std::optional<Rect> part_bounds_now(const gui::Context& ctx, gui::Id owner, const PartRef& part);
std::optional<std::pair<gui::LayerId, Rect>> root_bounds(const gui::Context& ctx, gui::ViewportId viewport, gui::Id root);
// The layer the root's shapes were recorded in during the last pass.
std::optional<gui::LayerId> last_root_layer(const gui::Context& ctx, gui::ViewportId viewport, gui::Id root);
std::pair<std::vector<gui::Id>, std::vector<Rect>> over_part(const gui::Context& ctx, gui::ViewportId viewport,
                                                             gui::Id root, const PartRef& part);

// ---- Press capture and cancel ----

// Whether some component sensed in the viewport still has an open press.
using PressProbe = bool (*)(const gui::Context&, gui::ViewportId);

bool press_captured(const gui::Context& ctx);
// Part sensing's open-press test by default.
void register_press_probe(const gui::Context& ctx, PressProbe probe = nullptr);
// Keeps the press captured through the next pass begin; renewed each pass the surface keeps it.
void hold_surface_press(const gui::Context& ctx);
void sweep_surface_press(const gui::Context& ctx);
void cancel_press(const gui::Context& ctx, PressCancel reason);
std::optional<PressCancel> cancel_of_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::pointer
