#pragma once
// Edit gestures: their numbering, the count of edits noted running, the latest cancel-all request,
// and the watch that reports a gesture whose widget went away.

#include <gui/context.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::edit {

struct Gestures {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::EditGestures;
  std::uint64_t next = 0;     // the last gesture id handed out
  std::uint64_t running = 0;  // edits noted running
  std::vector<gui::Id> outer{};  // the outer edits running, by the slot that keeps each
};

struct CancelAll {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::CancelAll;
  std::uint64_t serial = 0;
  std::optional<tovrin_behavior::value::CancelReason> reason{};
};

// The edit origin an environment hands the edit events of its components (an application value):
// a text and two words whose meaning belongs to whoever sets them. Events share the text.
struct EditOrigin {
  std::shared_ptr<const std::string> text{};
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const EditOrigin& a, const EditOrigin& b) {
    const bool same_text = a.text == b.text || (a.text && b.text && *a.text == *b.text);
    return same_text && a.first == b.first && a.second == b.second;
  }
};

// A new gesture id, unique within the context: 1, 2, 3, …
tovrin_behavior::value::GestureId next_gesture_id(const gui::Context& ctx);
// Counts a running edit; while measuring nothing is counted.
void note_running(const gui::Context& ctx);
// Outer edits: a dialog's bracket around the edits of its controls, from its begin note to its
// closing one (or the removal of the slot that keeps it). A cancel while one runs holds its gesture.
void outer_began(const gui::Context& ctx, gui::Id slot);
void outer_ended(const gui::Context& ctx, gui::Id slot);
bool outer_running(const gui::Context& ctx);
// (serial, reason) of the latest cancel-all request.
std::pair<std::uint64_t, std::optional<tovrin_behavior::value::CancelReason>> latest(const gui::Context& ctx);

// Kept in a component's memory while one of its edit gestures is in progress. Dropped while armed
// (the widget went away mid-gesture), it hands the widget to the host as a removed gesture and asks
// for a pass that settles it; disarmed, dropping it does nothing. Moving it moves the arming. It
// holds the context weakly: the context's own memory keeps it.
class RemovalWatch {
 public:
  explicit RemovalWatch(gui::Id widget) : widget_(widget) {}
  RemovalWatch(RemovalWatch&& other) noexcept : context_(std::exchange(other.context_, std::nullopt)), widget_(other.widget_) {}
  RemovalWatch& operator=(RemovalWatch&& other) noexcept;
  RemovalWatch(const RemovalWatch&) = delete;
  RemovalWatch& operator=(const RemovalWatch&) = delete;
  ~RemovalWatch() { fire(); }

  void arm(const gui::Context& ctx) { context_ = gui::WeakContext(ctx); }
  void disarm() { context_.reset(); }
  bool armed() const { return context_.has_value(); }
  gui::Id widget() const { return widget_; }

 private:
  void fire() noexcept;

  std::optional<gui::WeakContext> context_{};
  gui::Id widget_;
};

}  // namespace tovrin_ui_contract::runtime::edit
