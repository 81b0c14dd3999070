// The frame hooks' focus steps: what the begin-pass hook hands the focus pass start, and what it does
// with the answer; the end-pass hook's call of the pass end.

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::focus {

namespace {

// Kept between passes so a pass without Tab presses allocates nothing.
thread_local FocusBeginInput BEGIN_INPUT;

void press_of_pass(const gui::Context& ctx, FocusBeginInput& in) {
  const auto snapshot = pointer::pass_pointer(ctx);
  if (!snapshot->frame || !snapshot->frame->press) return;
  const auto& press = *snapshot->frame->press;
  if (press.button != pointer::PointerButton::Primary) return;
  in.pressed = true;
  const auto& targets = snapshot->press_targets;
  in.target_widget = targets.click_widget.value_or(gui::Id{});
  const auto winners = pointer::press_winners(ctx, targets.click_widget, targets.drag_widget, false, press.pos);
  const auto& winner = winners.press ? winners.press : winners.drag;
  if (winner) {
    in.target = Target{gui::Id::from_hash(winner->first.owner), winner->first.part};
    in.input_flags = winner->first.sense;
    in.fallback_widget = winner->second;
  }
  in.keep_held = popup_above_focus(ctx, gui::Pos2{press.pos.x, press.pos.y});
}

// Tab visits every control when the root environment's switch asks for it or the window is not a
// Mac's; a Mac leaves the rest to its keyboard-access rule.
void tab_switches(const gui::Context& ctx, FocusBeginInput& in) {
  const auto root = frame::effective_mode(ctx);
  const bool all = root ? root->tab_all_controls : env::root::RootEnv{}.tab_all_controls;
  in.all_controls = all || windows::shell::os_of(ctx) != tovrin_host::target::Os::MacOs;
  in.dialog_text_only = root && root->dialog_tab_text_only;
}

}  // namespace

void begin_step(const gui::Context& ctx, std::span<const std::uint8_t> stage_moves) {
  FocusBeginInput& in = BEGIN_INPUT;
  in.target.reset();
  in.pressed = false;
  in.input_flags = {};
  in.fallback_widget = {};
  in.target_widget = {};
  in.keep_held = false;
  in.pane_moves.clear();
  press_of_pass(ctx, in);
  toolkit::focus::tab_presses(ctx, in.tab_moves);
  in.tab_moves.insert(in.tab_moves.end(), stage_moves.begin(), stage_moves.end());
  const auto start = in.pressed ? toolkit::focus::focused_last_pass(ctx) : toolkit::focus::focused(ctx);
  in.toolkit_focus = start.value_or(gui::Id{});
  in.frame = frame::facts(ctx).frame;
  tab_switches(ctx, in);

  BeginResult result = begin(ctx, in);
  if (!result.toolkit_moves || !result.acts.empty()) toolkit::focus::cancel_move(ctx);
  const auto hold = hold_canvas_focus(ctx, toolkit::focus::focused(ctx));
  if (hold.released) toolkit::focus::hand_back(ctx, *hold.released);
  focus::apply(ctx, result.acts);
  if (!stage_moves.empty()) toolkit::focus::show_focus(ctx);
  for (auto& text : result.announcements) frame::announce(ctx, std::move(text));
}

void end_step(const gui::Context& ctx) { end(ctx); }

}  // namespace tovrin_ui_contract::runtime::focus
