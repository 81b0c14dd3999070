#pragma once
// What a component, or a helper it calls, asks of the frame beyond its run's context: the keyboard
// focus, its overlays, animated values and values kept from frame to frame, measuring runs and the
// inputs they record, the pass and its reruns, keys, the wheel and the pointer, commands, a
// dialog's outer edit, and text and pictures. Brought by widget.hpp into the author namespace; each
// takes the toolkit context the caller runs in (`ui.ctx()`, `cx.ctx()`).

#include <gui/id.hpp>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/press.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/font_facts.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"

namespace gui {
class Context;
struct FontFamily;
}  // namespace gui
namespace tovrin_behavior::columns {
class ColumnKey;
}  // namespace tovrin_behavior::columns
namespace tovrin_behavior::cursor {
struct Cursor;
}  // namespace tovrin_behavior::cursor
namespace tovrin_behavior::part {
struct PartRef;
}  // namespace tovrin_behavior::part
namespace tovrin_keymap::chord {
struct Chord;
}  // namespace tovrin_keymap::chord
namespace tovrin_keymap::command {
struct CommandRef;
}  // namespace tovrin_keymap::command
namespace tovrin_svg::tree {
struct Tree;
}  // namespace tovrin_svg::tree
namespace tovrin_ui_contract::contract {
enum class PartActivation : std::uint8_t;
}  // namespace tovrin_ui_contract::contract
namespace tovrin_ui_contract::runtime::commands {
struct ResolvedCommand;
enum class Via : std::uint8_t;
}  // namespace tovrin_ui_contract::runtime::commands
namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env
namespace tovrin_ui_contract::runtime::edit {
class RemovalWatch;
}  // namespace tovrin_ui_contract::runtime::edit
namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::widget {

// ---- The keyboard focus ----
// Moves the focus to the stop `id` (to its `part` when given) at the next pass start; whether the
// request was taken.
bool request_focus(const gui::Context& ctx, gui::Id id);
bool request_focus(const gui::Context& ctx, gui::Id id, const tovrin_behavior::part::PartRef& part);
// The id of the stop the focus is on, none when it is on none.
std::optional<gui::Id> focused_stop(const gui::Context& ctx);
// The keyboard focus is in an open menu.
bool keyboard_in_menu(const gui::Context& ctx);

// ---- Overlays ----
// The overlay `id` opens in this pass.
bool overlay_opening(const gui::Context& ctx, gui::Id id);
// The activation of `id` this pass is its own (it opened or closed an overlay of its own): it
// closes none of the overlays `id` is drawn in.
void claim_activation(const gui::Context& ctx, gui::Id id);

// ---- Animated values ----
// The driver of the values a component animates under `id`, kept in `stage`, at the motion level
// and with the motion tokens of `env` (full motion and the default tokens without one).
runtime::motion::Driver motion_driver(runtime::memory::MemoryStage& stage, gui::Id id, const runtime::env::Env& env);

// ---- Memory kept from frame to frame, beside a component's own stage ----
// A copy of the value of T kept under `id`; none when nothing is.
template <class T>
std::optional<T> kept_value(const gui::Context& ctx, gui::Id id) {
  return runtime::toolkit::memory::peek_clone<T>(ctx, id);
}
// Keeps `value` under `id`, in place of what was kept.
template <class T>
void keep_value(const gui::Context& ctx, gui::Id id, T value) {
  runtime::toolkit::memory::put(ctx, id, std::move(value));
}
// The value of T kept under `id` goes with the transient values `owner` keeps.
template <class T>
void tie_kept_value(const gui::Context& ctx, gui::Id id, gui::Id owner) {
  runtime::memory::adopt<T>(ctx, id, owner);
}
// Runs `f` on the value of T kept under `id` (a default one when none is), changed in place: a
// steady pass boxes no new value.
template <class T, class F>
void keep_value_in_place(const gui::Context& ctx, gui::Id id, F&& f) {
  runtime::toolkit::memory::locked(ctx, [&](gui::IdTypeMap& memory) { f(memory.get_temp_mut_or_default<T>(id)); });
}

// ---- Measuring runs ----
// Inside a trial layout: nothing with an effect outside the pass may happen.
bool measuring(const gui::Context& ctx);
// A table cell's measured width, for the row being measured; lost outside a row measure.
void report_cell_width(const gui::Context& ctx, const tovrin_behavior::columns::ColumnKey& column, float width);
// The open measure scopes, their trailing leaf calls left out: taken when a scope of the caller
// opens, it is the first scope `measured_input` records in.
std::size_t measure_scopes(const gui::Context& ctx);
// An input's value for the code that is measuring: a replayed call's recorded value, else `value`,
// recorded (the largest per input) in the open scopes from `first_scope` inward.
float measured_input(const gui::Context& ctx, gui::Id id, std::size_t first_scope, float value);

// ---- The pass ----
// The running pass's number, for marks that expire when a pass goes by without them.
std::uint64_t pass_number(const gui::Context& ctx);
// The root viewport's count of frames drawn.
std::uint64_t root_frame_number(const gui::Context& ctx);
// The number of the frame being drawn: the passes a frame runs again share it.
std::uint64_t frame_number(const gui::Context& ctx);
// The running pass's clock, in seconds: a run's `cx.clock()`, for code outside a run.
double pass_clock(const gui::Context& ctx);
// Another pass of the viewport being drawn, as soon as this frame is done.
void repaint_soon(const gui::Context& ctx);
// Callable from any thread: another pass of the viewport the window draws then; nothing once the
// context is gone.
std::function<void()> repaint_from_any_thread(const gui::Context& ctx);
// Tells the pass journal that what this pass showed is not settled, so that no later pass repeats it.
void journal_unsettled(const gui::Context& ctx);
// Whether the toolkit may still run this pass again in the same frame.
bool pass_rerunnable(const gui::Context& ctx);
// Whether this pass will be run again in the same frame, so that work it starts can wait for the last.
bool pass_reruns(const gui::Context& ctx);
// Asks the toolkit to run this pass again, for `reason` (logged and recorded for the next pass).
void rerun_pass(const gui::Context& ctx, runtime::toolkit::sizing::Rerun reason);
// The time from the viewport's last pass to the running one, in seconds; 0 outside a pass.
double pass_interval(const gui::Context& ctx);
// Another pass of the viewport being drawn, `seconds` from now.
void repaint_after(const gui::Context& ctx, double seconds);

// ---- Keys ----
// The member the keyboard activated this pass in the group or component `id`.
std::optional<gui::Id> activated_member(const gui::Context& ctx, gui::Id id);
// Captures `chord` for `id` ahead of the focused component, and takes one press of it routed
// there this pass; false while measuring.
bool take_captured(const gui::Context& ctx, gui::Id id, const tovrin_keymap::chord::Chord& chord);
// The part a context-menu request named for `target` this pass.
std::optional<tovrin_behavior::part::PartRef> context_part(const gui::Context& ctx, gui::Id target);

// ---- The wheel and the pointer ----
// Registers `taker` for this pass's routing and takes its share of the input the last pass's
// takers were routed; none when the routing gave it elsewhere.
std::optional<runtime::wheel::Share> take_wheel(const gui::Context& ctx, const runtime::wheel::Taker& taker);
// The pointer is over the response of `id` in this pass.
bool pointer_hovers(const gui::Context& ctx, gui::Id id);
// Calls `f` on each pointer press of this pass, oldest first (a primary press with its click count).
void for_each_press(const gui::Context& ctx, absl::FunctionRef<void(const tovrin_behavior::press::PointerEvent::Pressed&)> f);
// Asks for `cursor` in this pass; the highest `priority` asked wins, the later among equals.
void push_cursor(const gui::Context& ctx, const tovrin_behavior::cursor::Cursor& cursor, std::uint8_t priority);

// ---- Commands ----
// The command as the chain of `env` resolves it; none when nothing handles it.
std::shared_ptr<const runtime::commands::ResolvedCommand> resolve_command(
    const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command);
// Fires the command through the chain of `env`, set off `via` with the modifiers `mods`; whether
// it was queued (not when nothing handles it or it is disabled).
bool fire_command(const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command,
                  runtime::commands::Via via, std::uint32_t mods);
// The same for a part activated `how`: set off by the keyboard, the pointer or an assistive client
// as the part was, or by the component's pass where no activation is named.
bool fire_command(const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command,
                  contract::PartActivation how, std::uint32_t mods);

// ---- A dialog's outer edit: one bracket around the edits made while it is open ----
// Opens the bracket kept under `slot`: a new gesture, the host's begin note with the dialog's edit
// `source` and `label`, and in `watch` an armed watch that ends the bracket when the slot is
// dropped while open. The gesture's id.
std::uint64_t open_outer_edit(const gui::Context& ctx, gui::Id slot, std::pair<std::uint64_t, std::uint64_t> source,
                              std::shared_ptr<const std::string> label, std::shared_ptr<runtime::edit::RemovalWatch>& watch);
// Closes the bracket of `gesture`, accepted or withdrawn, and drops its watch.
void close_outer_edit(const gui::Context& ctx, gui::Id slot, std::uint64_t gesture, bool accepted,
                      std::shared_ptr<runtime::edit::RemovalWatch>& watch);

// ---- Accessibility, text and pictures ----
// Ends the accessibility scope a label step opened for the field `id`, merging nothing into it.
void finish_access_scope(const gui::Context& ctx, gui::Id id);
// Runs inside a field's label, which speaks for what it labels.
bool in_field_label(const gui::Context& ctx);
// The keyboard focus is in the editable text `part` of `component` (its toolkit editor).
bool text_has_focus(const gui::Context& ctx, gui::Id component, std::string_view part);
// Gives the keyboard focus to the editable text `part` of `component` at once.
void focus_text(const gui::Context& ctx, gui::Id component, std::string_view part);
// The text caret's width in the theme in use, in points.
float caret_width(const gui::Context& ctx);
// The facts of the installed font stack that text layout reads.
runtime::font_facts::StackFacts font_stack_facts(const gui::Context& ctx);
// Whether the family's own first face draws every character of the text, its fallbacks aside; none
// while the family has no face yet.
std::optional<bool> first_face_covers(const gui::Context& ctx, const gui::FontFamily& family, std::string_view text);
// The characters the family's first face maps, in code point order.
std::vector<char32_t> first_face_characters(const gui::Context& ctx, const gui::FontFamily& family);
// Hands the assistive node `node`, registered this pass, to the part `part` of `owner`, which acts
// for it; it keeps its scrolling and expanded state.
void redirect_access_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner,
                          const tovrin_behavior::part::PartRef& part);
// An SVG document of the interface parsed under the framework's guard (its limits; compressed data
// refused), or the refusal's sentence.
std::expected<tovrin_svg::tree::Tree, std::string> parse_ui_svg(std::string_view bytes);

}  // namespace tovrin_ui_contract::widget
