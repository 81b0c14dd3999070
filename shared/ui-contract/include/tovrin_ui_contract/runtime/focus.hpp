#pragma once
// Keyboard focus, decided by the runtime rather than by the toolkit. Components register stops,
// groups, rows, documents and scopes every pass; the pass start moves focus for Tab and pane keys
// over the previous pass's registrations, requests move it during or between passes, and the pass
// end settles presses and lost stops and writes the focused record the next pass reads first.
// Every change reaches the toolkit as focus acts through `apply`.
//
// Every operation works on the focus state of the current viewport (the running pass's).

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/focus/state.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::focus {

// Bumped by every `apply` that hands the toolkit at least one act: readers that cache focus facts
// read again when it changed.
extern std::atomic<std::uint64_t> WRITES;

// Runs `f` on the current viewport's focus state.
template <class F>
decltype(auto) with_state(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<State>::with(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

// ---- Stops ----

void register_stop(const gui::Context& ctx, const registration::Stop& stop);
void register_group(const gui::Context& ctx, const registration::Group& group);
// The group registered under `id`: this pass's first, then the last pass's.
std::optional<registration::Group> group_of(const gui::Context& ctx, gui::Id id);
void register_row_groups(const gui::Context& ctx, gui::Id owner, bool flag, std::span<const gui::Id> rows);
void register_doc(const gui::Context& ctx, std::string_view key, gui::Id widget);
void takes_group_position(const gui::Context& ctx, gui::Id stop, gui::Id group);

std::size_t stop_count(const gui::Context& ctx);
std::optional<StopRec> stop_rec(const gui::Context& ctx, const Target& target);
std::optional<StopRec> focused_rec(const gui::Context& ctx);
std::optional<Target> focused_stop(const gui::Context& ctx);
std::optional<policy::FocusTarget> first_stop_inside(const gui::Context& ctx, gui::Id scope, std::size_t first);
bool has_reachable_stop(const gui::Context& ctx, gui::Id stop);
std::vector<std::pair<gui::Id, access::SetPosition>> group_positions(const gui::Context& ctx, gui::Id group);

// ---- Scopes ----

void push_scope_from(const gui::Context& ctx, gui::Id scope, const policy::FocusPolicy& policy,
                     std::optional<Target> return_to, bool closing, policy::Autofocus autofocus);
void pop_scope(const gui::Context& ctx);
std::optional<gui::Id> open_scope(const gui::Context& ctx);
std::vector<gui::Id> scope_chain(const gui::Context& ctx, const StopRec& stop);
std::optional<gui::Id> menu_scope(const gui::Context& ctx, gui::Id scope);
std::optional<StopRec> return_stop(const gui::Context& ctx, gui::Id scope);
// None when nothing has focus.
std::optional<bool> focus_in_scope(const gui::Context& ctx, gui::Id scope);
void surrender_after_scopes(const gui::Context& ctx, gui::Id component);
std::optional<Target> focus_in_layer(const gui::Context& ctx, gui::Id layer_scope);
bool holds_anchored_layer(const gui::Context& ctx, gui::Id stop);

// ---- Canvases ----

std::optional<registration::Stop> canvas_stop(const gui::Context& ctx);
std::optional<StopRec> document_canvas(const gui::Context& ctx);
struct CanvasHold {
  std::optional<gui::Id> held{};
  std::optional<gui::Id> released{};
  friend bool operator==(const CanvasHold&, const CanvasHold&) = default;
};
CanvasHold hold_canvas_focus(const gui::Context& ctx, std::optional<gui::Id> widget);
bool is_canvas_member(const gui::Context& ctx, const StopRec& stop);
absl::InlinedVector<gui::Id, 1> report_undrawn_canvases(const gui::Context& ctx);

// ---- Pass start ----

struct FocusBeginInput {
  std::optional<Target> target{};  // the press's winner; none without a press
  bool pressed = false;            // a primary press began in this pass
  tovrin_behavior::sense::Sense input_flags{};
  gui::Id fallback_widget{};
  gui::Id target_widget{};
  bool keep_held = false;
  std::vector<std::uint8_t> tab_moves{};   // 1 forward, 0 backward
  std::vector<std::uint8_t> pane_moves{};  // 1 next, 0 previous
  gui::Id toolkit_focus{};
  std::uint64_t frame = 0;
  bool all_controls = true;
  bool dialog_text_only = false;
};

struct BeginResult {
  Acts acts{};
  std::vector<std::string> announcements{};
  bool toolkit_moves = false;
};

BeginResult begin(const gui::Context& ctx, const FocusBeginInput& input);
void set_visible(const gui::Context& ctx, bool visible);
bool tab_has_no_stop(const gui::Context& ctx);
bool move_this_pass(const gui::Context& ctx);
void begin_body(const gui::Context& ctx);

// ---- Requests and acts ----

void apply(const gui::Context& ctx, std::span<const Act> acts);
inline void apply(const gui::Context& ctx, const Acts& acts) { apply(ctx, std::span<const Act>(acts.data(), acts.size())); }
bool request(const gui::Context& ctx, const policy::FocusTarget& target);
void request_now(const gui::Context& ctx, const policy::FocusTarget& target);
Acts take_request(const gui::Context& ctx, gui::Id component);
void take_app_widgets(const gui::Context& ctx, std::optional<gui::Id> skip);
// Some(part) once, when the last focus move asked this component to bring the part into view.
std::optional<std::optional<PartRef>> take_reveal_of(const gui::Context& ctx, gui::Id component);

struct FocusFacts {
  std::optional<PartRef> part{};
  std::optional<PartRef> arrived_part{};
  bool focused = false;
  bool visible = false;
  std::optional<FocusOrigin> origin{};
  std::uint64_t writes = 0;
  friend bool operator==(const FocusFacts&, const FocusFacts&) = default;
};
FocusFacts facts(const gui::Context& ctx, gui::Id component);
std::optional<FocusOrigin> origin(const gui::Context& ctx, const Target& target);
// The focused part's rectangle, in its component's layer, as the component laid it out this pass.
// A host that rings the focused toolkit widget rings this part of it, not the whole component.
void note_focused_part(const gui::Context& ctx, gui::Id component, gui::Rect rect);
std::optional<gui::Rect> focused_part_rect(const gui::Context& ctx, gui::Id component);
// Some(forward) in the pass in which Tab left the widget.
std::optional<bool> tabbed_off(const gui::Context& ctx, gui::Id widget);
// The stop a pointer press of this pass is about to focus.
std::optional<Target> pressed_stop(const gui::Context& ctx);

// ---- Returns ----

void return_from_pick(const gui::Context& ctx, gui::Id scope);
struct MenuReturn {
  Target target{};
  gui::Id outermost{};
  bool via_bar = false;
};
std::optional<MenuReturn> out_of_menus(const gui::Context& ctx, gui::Id scope);
std::optional<Target> bar_return_of(const gui::Context& ctx, gui::Id bar);
bool give_back_bar(const gui::Context& ctx);
std::optional<std::pair<gui::Id, policy::FocusPolicy>> escaping_dialog(const gui::Context& ctx);
std::vector<gui::Id> menus_closed_from(const gui::Context& ctx, gui::Id scope);
bool keyboard_in_menu(const gui::Context& ctx);
bool popup_above_focus(const gui::Context& ctx, gui::Pos2 pointer);

// ---- Pass end ----

void end(const gui::Context& ctx);
FocusedRecord record(const gui::Context& ctx);
std::optional<gui::Id> commit_now(const gui::Context& ctx);

// ---- The frame hooks' focus steps ----

// The begin-pass step: the focus pass start with this pass's press and Tab presses, the toolkit's
// own move cancelled when the runtime moves focus, canvas hand-back, the acts and announcements.
// `stage_moves` are the Tab presses the key stage took from the toolkit and no command consumed
// (1 forward, 0 backward), in key order.
void begin_step(const gui::Context& ctx, std::span<const std::uint8_t> stage_moves = {});
// The end-pass step: application widgets, the canvas report and the focus pass end.
void end_step(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::focus
