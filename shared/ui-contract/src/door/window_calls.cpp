/*
 * Gives window-level widgets their calls for commands, focus, the host window, raw input and
 * overlay layers, grouped in a namespace for each. The functions take the context from the Ui, or
 * directly, and ask the runtime; this code keeps no state of its own. Where something is missing,
 * such as a running pass, a scope or a shell entry, the answer is an empty optional or an unset
 * field, so callers must check before use. The toggle_menu function is the one that edits a stored
 * record, through the caller's memory stage.
 */
#include "tovrin_ui_contract/widget_window.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/contract/reorder.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "runtime/keys/input.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "tovrin_ui_contract/widget_calls.hpp"

namespace tovrin_ui_contract::widget {

namespace window::commands {

namespace commands_board = tovrin_ui_contract::runtime::commands::board;

namespace {

// Null both for an empty environment and for one without a Commands value, so callers need a
// single check.
const tovrin_ui_contract::runtime::commands::CommandChain* chain_of(const Env& env) {
  if (!env) return nullptr;
  const auto* scopes = env.inherited().values.find<tovrin_ui_contract::contract::steps::env::Commands>();
  return scopes != nullptr ? &scopes->chain : nullptr;
}

}  // namespace

void stand_for_window(const gui::Ui& ui, gui::Id panel) { commands_board::stand_for_viewport(ui.ctx(), panel); }

// The belongs function selects which waiting command may be taken. Only the command itself is
// handed on; the rest of the fired record, such as how it was fired, is dropped.
std::optional<CommandRef> take_where(const gui::Ui& ui, gui::Id panel, absl::FunctionRef<bool(const CommandRef&)> belongs) {
  auto fired = commands_board::take_where(ui.ctx(), panel, belongs);
  if (!fired) return std::nullopt;
  return std::move(fired->command);
}

// Without a command chain around the Ui there is no scope to publish into, and the call does
// nothing.
void publish_handled(const gui::Ui& ui, const CommandRef& command) {
  if (const auto* chain = chain_of(Env::of(ui))) commands_board::publish(ui.ctx(), *chain, command, {});
}

bool fire(const gui::Ui& ui, const Env& env, const CommandRef& command, PartActivation how, std::uint32_t mods) {
  return fire_command(ui.ctx(), env, command, how, mods);
}

}  // namespace window::commands

namespace window::focus {

// The fields build on one another. With no open scope, inside stays unset, which differs from
// false, meaning a scope is open but focus is elsewhere.
InScope in_open_scope(const gui::Ui& ui) {
  namespace rt_focus = tovrin_ui_contract::runtime::focus;
  const gui::Context& ctx = ui.ctx();
  InScope out;
  out.scope = rt_focus::open_scope(ctx);
  if (out.scope) out.inside = rt_focus::focus_in_scope(ctx, *out.scope);
  if (out.inside.value_or(false)) {
    const auto rec = rt_focus::focused_rec(ctx);
    // Keys are free only when a focus record exists, it is not an editor and its keys do not
    // belong to text. A window shortcut on a plain key could otherwise swallow typing.
    out.keys_free = rec && !rec->editor && rec->key_facts.key_kind != rt_focus::registration::KeyOwner::Text;
  }
  return out;
}

}  // namespace window::focus

namespace window::host {

namespace windows = tovrin_ui_contract::runtime::windows;

tovrin_host::target::Os os(const gui::Ui& ui) { return windows::shell::os_of(ui.ctx()); }

std::optional<RunningPass> running_pass(const gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  // A measuring run is not a real pass of the window, so it reports none, just as when nothing
  // runs or the running pass has no viewport.
  if (tovrin_ui_contract::runtime::measure::active(ctx)) return std::nullopt;
  const auto* running = tovrin_ui_contract::runtime::frame::running_of(ctx);
  if (running == nullptr || !running->viewport) return std::nullopt;
  const auto facts = windows::host::WindowHost(ctx).facts(*running->viewport);
  // A window whose facts are unknown counts as not focused.
  return RunningPass{running->frame, running->dt, facts && facts->focused};
}

std::optional<Caption> caption(const gui::Ui& ui) {
  const windows::host::WindowHost host(ui.ctx());
  auto regions = host.caption_regions(host.current());
  if (!regions) return std::nullopt;
  Caption c{std::move(regions->captions), std::move(regions->holes), {}};
  // Only the rectangles are kept, in the order the host lists them; which button each belongs to
  // is lost here.
  for (const auto& [button, r] : regions->buttons) c.buttons.push_back(r);
  return c;
}

CaptionFacts caption_facts(const gui::Ui& ui) {
  const windows::host::WindowHost host(ui.ctx());
  const auto shell = windows::shell::shell_of(ui.ctx(), host.current());
  return {host.frame(), shell.title_bar_action, shell.window.state == tovrin_host::target::STATE_MAXIMIZED};
}

void minimize(const gui::Ui& ui) {
  // Acts on the current window. The result is discarded, so a caller learns of the change only
  // from the window state in a later caption_facts call.
  const windows::host::WindowHost host(ui.ctx());
  (void)windows::native::act(ui.ctx(), host.current(), windows::native::action::Minimize{});
}

void set_maximized(const gui::Ui& ui, bool on) {
  const windows::host::WindowHost host(ui.ctx());
  (void)windows::native::act(ui.ctx(), host.current(), windows::native::action::SetMaximized{on});
}

}  // namespace window::host

namespace window::input {

namespace rt_input = tovrin_ui_contract::runtime;

bool take_untaken_confirm(const gui::Ui& ui) {
  using tovrin_behavior::intent::Intent;
  return rt_input::keys::intents::take_untaken(ui.ctx(), Intent{Intent::Confirm{}});
}

std::optional<std::pair<bool, bool>> take_move_item(const RunCx& cx) {
  return tovrin_ui_contract::contract::reorder::take_move_item(cx.intents());
}

// Any held pointer button counts, but of the held keys only Enter and Space do, so holding a
// letter or an arrow key does not read as a press.
bool press_held(const gui::Ui& ui) {
  if (!rt_input::pointer::frame_raw(ui.ctx()).buttons.empty()) return true;
  for (const auto k : rt_input::keys::input::held(ui.ctx())) {
    if (k == tovrin_keymap::chord::Key::Enter || k == tovrin_keymap::chord::Key::Space) return true;
  }
  return false;
}

tovrin_keymap::chord::Mods note_press(const gui::Ui& ui) {
  // Notes in the journal that presses were read, so a caller that only wants the modifiers still
  // leaves this entry.
  rt_input::journal::note_input(ui.ctx(), rt_input::inputs::Kind::Presses);
  return rt_input::pointer::frame_raw(ui.ctx()).mods;
}

}  // namespace window::input

namespace window::layers {

namespace books = tovrin_ui_contract::runtime::overlay;

std::optional<gui::Id> running_dialog(const gui::Ui& ui) { return books::running_dialog(ui.ctx()); }

std::optional<gui::Id> modal_drawing(const gui::Ui& ui) { return books::modal_drawing(ui.ctx()); }

bool is_top_modal(const gui::Ui& ui, gui::Id layer) { return books::is_top_modal(ui.ctx(), layer); }

std::optional<Drawn> top_drawing(const gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  const auto parent = books::drawing_parent(ctx);
  // The layer being drawn must also be the topmost one. Since parent holds a value here, an empty
  // top compares as different and also gives nullopt.
  if (!parent || books::top(ctx) != parent) return std::nullopt;
  const auto entry = books::entry(ctx, *parent);
  if (!entry) return std::nullopt;
  return Drawn{*parent, entry->rect};
}

// Flips the opener's record in the caller's stage, which the caller must still write back for the
// change to last.
void toggle_menu(const gui::Context& ctx, MemoryStage& stage, gui::Id opener) {
  namespace opening = tovrin_ui_contract::contract::overlay::opener;
  namespace memory = tovrin_ui_contract::runtime::memory;
  auto& rec = stage.slot<memory::KEPT, opening::OpenerOpen>(opening::open_key(opener));
  const std::uint64_t frame = frame_number(ctx);
  // A frame may run several passes, and each could call this for the same click. If the first call
  // in frame 7 opens the menu, a second call in frame 7 leaves it open, and a call in frame 8
  // closes it.
  if (rec.frame != frame) {
    rec.open = !rec.open;
    rec.active.reset();
    rec.frame = frame;
  }
  // The claim and the repaint are made on each call, even when the flip was skipped, so a repeated
  // pass claims the activation too.
  claim_activation(ctx, opener);
  repaint_soon(ctx);
}

std::optional<gui::Rect> dialog_page(const Env& env) {
  using tovrin_ui_contract::contract::overlay::placement::ShellEntry;
  // The environment must be checked before its inherited values are read; an empty one is treated
  // like one without a shell entry.
  const ShellEntry* shell = env ? env.inherited().values.find<ShellEntry>() : nullptr;
  if (shell == nullptr) return std::nullopt;
  return shell->host_rect;
}

}  // namespace window::layers

}  // namespace tovrin_ui_contract::widget
