#include "tovrin_ui_contract/widget_calls.hpp"

#include <gui/context.hpp>

#include <algorithm>

#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/primitives/text_adapter.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/keys/nodes.hpp"
#include "tovrin_ui_contract/runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/theme/svg_tree.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/style.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

namespace tovrin_ui_contract::widget {

bool request_focus(const gui::Context& ctx, gui::Id id) {
  return runtime::focus::request(ctx, runtime::focus::policy::bare(id));
}

bool request_focus(const gui::Context& ctx, gui::Id id, const tovrin_behavior::part::PartRef& part) {
  return runtime::focus::request(ctx, runtime::focus::policy::stop(id, part));
}

std::optional<gui::Id> focused_stop(const gui::Context& ctx) {
  const auto stop = runtime::focus::focused_stop(ctx);
  if (!stop) return std::nullopt;
  return stop->id;
}

bool keyboard_in_menu(const gui::Context& ctx) { return runtime::focus::keyboard_in_menu(ctx); }

bool overlay_opening(const gui::Context& ctx, gui::Id id) { return runtime::overlay::opening(ctx, id); }

void claim_activation(const gui::Context& ctx, gui::Id id) { runtime::overlay::claim_activation(ctx, id); }

runtime::motion::Driver motion_driver(runtime::memory::MemoryStage& stage, gui::Id id, const runtime::env::Env& env) {
  namespace motion = runtime::motion;
  if (!env) return motion::Driver{stage, id};
  return motion::Driver{stage, id, env.inherited().motion, std::min(env.inherited().motion_mode, motion::MotionLevel::Off)};
}

bool measuring(const gui::Context& ctx) { return runtime::measure::active(ctx); }

void report_cell_width(const gui::Context& ctx, const tovrin_behavior::columns::ColumnKey& column, float width) {
  runtime::measure::report_cell_width(ctx, column, width);
}

std::size_t measure_scopes(const gui::Context& ctx) { return runtime::layout_memory::calls_from(ctx); }

float measured_input(const gui::Context& ctx, gui::Id id, std::size_t first_scope, float value) {
  return runtime::layout_memory::read_input(ctx, id, first_scope, value);
}

std::uint64_t pass_number(const gui::Context& ctx) {
  namespace pass = runtime::toolkit::pass;
  return pass::pass_nr(ctx, pass::current_viewport(ctx));
}

std::uint64_t root_frame_number(const gui::Context& ctx) { return runtime::toolkit::textures::frame_nr(ctx); }

void repaint_soon(const gui::Context& ctx) { runtime::toolkit::repaint::request(ctx); }

void journal_unsettled(const gui::Context& ctx) { runtime::journal::note_unsettled(ctx); }

bool pass_rerunnable(const gui::Context& ctx) { return runtime::frame::discardable(ctx); }

void rerun_pass(const gui::Context& ctx, runtime::toolkit::sizing::Rerun reason) {
  runtime::toolkit::sizing::request_discard(ctx, reason);
}

double pass_interval(const gui::Context& ctx) { return runtime::frame::facts(ctx).dt; }

void repaint_after(const gui::Context& ctx, double seconds) { runtime::frame::request_repaint_after(ctx, seconds); }

std::optional<gui::Id> activated_member(const gui::Context& ctx, gui::Id id) {
  return runtime::keys::route::activated_member(ctx, id);
}

bool take_captured(const gui::Context& ctx, gui::Id id, const tovrin_keymap::chord::Chord& chord) {
  runtime::keys::claims::capture(ctx, id, chord);
  return runtime::keys::claims::take_claimed(ctx, id, chord);
}

std::optional<tovrin_behavior::part::PartRef> context_part(const gui::Context& ctx, gui::Id target) {
  return runtime::keys::intents::context_part(ctx, target);
}

std::optional<runtime::wheel::Share> take_wheel(const gui::Context& ctx, const runtime::wheel::Taker& taker) {
  runtime::wheel::register_taker(ctx, taker);
  return runtime::wheel::take(ctx, taker.owner);
}

bool pointer_hovers(const gui::Context& ctx, gui::Id id) { return runtime::pointer::hovers(ctx, id); }

void for_each_press(const gui::Context& ctx, absl::FunctionRef<void(const tovrin_behavior::press::PointerEvent::Pressed&)> f) {
  const auto pass = runtime::pointer::pass_pointer(ctx);
  if (!pass) return;
  for (const auto& e : pass->events) {
    if (const auto* press = std::get_if<tovrin_behavior::press::PointerEvent::Pressed>(&e.kind)) f(*press);
  }
}

void push_cursor(const gui::Context& ctx, const tovrin_behavior::cursor::Cursor& cursor, std::uint8_t priority) {
  runtime::cursor::push(ctx, cursor, priority);
}

std::shared_ptr<const runtime::commands::ResolvedCommand> resolve_command(
    const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command) {
  runtime::commands::CommandChain chain;
  if (env) {
    if (const auto* c = env.inherited().values.find<contract::steps::env::Commands>()) chain = c->chain;
  }
  return runtime::commands::board::resolve_scoped(ctx, chain, command);
}

bool fire_command(const gui::Context& ctx, const runtime::env::Env& env, const tovrin_keymap::command::CommandRef& command,
                  runtime::commands::Via via, std::uint32_t mods) {
  const auto resolved = resolve_command(ctx, env, command);
  return resolved != nullptr && runtime::commands::board::fire_resolved(ctx, *resolved, via, mods);
}

std::uint64_t open_outer_edit(const gui::Context& ctx, gui::Id slot, std::pair<std::uint64_t, std::uint64_t> source,
                              std::shared_ptr<const std::string> label, std::shared_ptr<runtime::edit::RemovalWatch>& watch) {
  namespace frame = runtime::frame;
  const std::uint64_t gesture = runtime::edit::next_gesture_id(ctx);
  watch = std::make_shared<runtime::edit::RemovalWatch>(slot);
  watch->arm(ctx);
  runtime::edit::outer_began(ctx, slot);
  frame::note_outer_edit(ctx, frame::OuterEdit{frame::OuterEditKind::Begin, gesture, source, std::move(label)});
  return gesture;
}

void close_outer_edit(const gui::Context& ctx, gui::Id slot, std::uint64_t gesture, bool accepted,
                      std::shared_ptr<runtime::edit::RemovalWatch>& watch) {
  namespace frame = runtime::frame;
  if (watch) watch->disarm();
  watch.reset();
  runtime::edit::outer_ended(ctx, slot);
  const frame::OuterEditKind kind = accepted ? frame::OuterEditKind::Accepted : frame::OuterEditKind::Withdrawn;
  frame::note_outer_edit(ctx, frame::OuterEdit{kind, gesture, {}, {}});
}

std::expected<tovrin_svg::tree::Tree, std::string> parse_ui_svg(std::string_view bytes) {
  return runtime::theme::svg_tree::parse_styled(bytes, std::nullopt);
}

void finish_access_scope(const gui::Context& ctx, gui::Id id) { runtime::access::scope::finish(ctx, id, std::nullopt); }

bool in_field_label(const gui::Context& ctx) { return runtime::access::scope::in_label(ctx); }

bool text_has_focus(const gui::Context& ctx, gui::Id component, std::string_view part) {
  return ctx.has_focus(primitives::text_adapter::editor_id(component, part));
}

void focus_text(const gui::Context& ctx, gui::Id component, std::string_view part) {
  ctx.request_focus(primitives::text_adapter::editor_id(component, part));
}

float caret_width(const gui::Context& ctx) { return runtime::toolkit::style::caret_width(ctx); }

runtime::font_facts::StackFacts font_stack_facts(const gui::Context& ctx) { return runtime::font_facts::stack_facts(ctx); }

void redirect_access_node(const gui::Context& ctx, std::uint64_t node, gui::Id owner,
                          const tovrin_behavior::part::PartRef& part) {
  runtime::keys::nodes::redirect_node(ctx, node, owner, part);
}

}  // namespace tovrin_ui_contract::widget
