/*
 * Sends a fired command to whoever should take it. queue tries the component that holds the keys,
 * then the focused editor, and puts what neither takes on the Board: on queued when it names a
 * target widget, on fired when it does not. Widgets collect theirs with take_where, and
 * take_output drains the lists meant for the host. A paste that has to wait for the clipboard is
 * parked per viewport until deliver_requested_paste brings the content.
 */
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <algorithm>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

using tovrin_behavior::intent::EditCommands;


void queue_request_paste(const gui::Context& ctx, gui::ViewportId viewport) {
  ctx.send_viewport_cmd_to(viewport, gui::viewport_command::RequestPaste{});
}

// Offers the command's chords to the claims of the component that holds the keys.
bool queue_offered_to_claims(const gui::Context& ctx, const Fired& fired) {
  std::vector<Chord> chords;
  for (const auto& binding : bindings(ctx, fired.command)) {
    // Claims are offered pressed chords, so other kinds of trigger are left out; a command without
    // a pressed chord is offered to nobody.
    if (binding.trigger.kind == tovrin_keymap::chord::TriggerKind::Press) chords.push_back(binding.trigger.chord);
  }
  if (chords.empty()) return false;
  const auto rec = focus::record(ctx);
  gui::Id stop = rec.stop;
  std::optional<gui::Id> widget;
  std::shared_ptr<const focus::registration::Chords> own = rec.chords;
  // The widget is passed along only when it is not the stop itself. With no focused stop an
  // unfocused canvas stands in, with its own claimed chords.
  if (stop != gui::Id{}) {
    if (rec.widget != gui::Id{} && rec.widget != stop) widget = rec.widget;
  } else if (const auto canvas = keys::route::unfocused_canvas(ctx)) {
    stop = canvas->id;
    if (canvas->widget != gui::Id{} && canvas->widget != stop) widget = canvas->widget;
    own = canvas->key_facts.claimed_chords;
  } else {
    return false;
  }
  const std::span<const Chord> own_chords = own ? std::span<const Chord>(*own) : std::span<const Chord>();
  return keys::claims::fire_claimed(ctx, stop, widget, own_chords, chords).has_value();
}

// The editor an edit command is for: the focused stop, or, while the keyboard is in a menu, the
// stop the menu hands the focus back to. An edit chosen from a field's edit menu is the field's;
// the menu closes on the choice, so the field holds the keys again when the edit or the clipboard
// content arrives.
struct EditTaker {
  gui::Id stop{};
  std::optional<focus::registration::KeyFacts> facts{};
  bool toolkit_editor = false;
};

// A lookup that fails leaves the answer at the focus record's own stop and facts, so the field
// behind a menu is named only when the whole way back is known.
EditTaker queue_edit_taker(const gui::Context& ctx) {
  const auto rec = focus::record(ctx);
  EditTaker out{rec.stop, rec.editor_facts, rec.toolkit_editor};
  const auto focused = focus::focused_rec(ctx);
  if (!focused) return out;
  const auto back = focus::out_of_menus(ctx, focused->scope);
  if (!back) return out;
  const auto stop = focus::stop_rec(ctx, back->target);
  if (!stop) return out;
  return EditTaker{stop->id, stop->key_facts, stop->editor};
}

std::vector<Fired> queue_take_list(const gui::Context& ctx, std::vector<Fired> Board::*list) {
  // The exchange leaves an empty list behind, so each command is handed out once.
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept { return std::exchange(b.*list, {}); });
}

}  // namespace

// False means nothing was queued: the resolution was disabled or a measuring run is active. True
// says that queue got the command, not who took it.
bool fire_resolved(const gui::Context& ctx, const ResolvedCommand& resolved, Via via, std::uint32_t mods) {
  if (!resolved.enabled || measure::active(ctx)) return false;
  Fired fired;
  fired.command = resolved.command;
  fired.target = resolved.target;
  fired.time = toolkit::pass::now(ctx);
  fired.mods = mods;
  fired.via = via;
  queue(ctx, std::move(fired));
  return true;
}

void queue(const gui::Context& ctx, Fired fired) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  const auto edit = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<EditCommand> {
    const auto it = b.registry->edits.find(fired.command.id);
    if (it == b.registry->edits.end()) return std::nullopt;
    return it->second;
  });
  // A release passes over claims and editors and goes straight to the lists.
  if (!fired.released) {
    if (fired.via == Via::Overlay || fired.via == Via::Pass) {
      tovrin_ui_contract::runtime::journal::note_input(ctx, inputs::Kind::Commands);
      if (queue_offered_to_claims(ctx, fired)) {
        tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
        frame::request_repaint(ctx);
        return;
      }
    }
    if (edit) {
      const EditTaker taker = queue_edit_taker(ctx);
      // An editor that cannot perform the edit now (nothing to undo) is closed to it.
      const bool accepts = taker.stop != gui::Id{} && taker.facts && !taker.toolkit_editor &&
                           taker.facts->edit_mask.contains(*edit) &&
                           !taker.facts->closed_edits.contains(*edit);
      // An accepting editor ends the matter: the command goes on no list, so the app does not get
      // it as well. Undo while it is closed is not accepted and goes on to the lists.
      if (accepts) {
        if (*edit == EditCommand::Paste) {
          queue_request_paste(ctx, viewport);
        } else if (keys::route::queue_edit(ctx, taker.stop, *edit)) {
          tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
          frame::request_repaint(ctx);
        }
        return;
      }
    }
  }
  const bool waits = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    // Parks an untargeted paste that did not come from the keyboard and carries no content yet. A
    // second one in the same viewport before the content arrives replaces the first.
    if (fired.target == gui::Id{} && !fired.clip && fired.via != Via::Keyboard && b.paste_on_request &&
        edit == EditCommand::Paste) {
      b.pending_paste.insert_or_assign(viewport, std::move(fired));
      return true;
    }
    (fired.target != gui::Id{} ? b.queued : b.fired).push_back(std::move(fired));
    return false;
  });
  // The command has been moved from by now, so nothing below may read it.
  if (waits) {
    queue_request_paste(ctx, viewport);
    return;
  }
  tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  frame::request_repaint(ctx);
}

void decline(const gui::Context& ctx, Match match, bool allowed, const ResolvedCommand& resolved, double time) {
  // What passes is an app command that its own state disables: resolve_in marks covered commands,
  // closed editors, gated commands and lost targets as blocked, and those are not reported here.
  if (!allowed || resolved.enabled || resolved.target != gui::Id{} || resolved.blocked) return;
  Fired fired;
  fired.command = std::move(match.matched);
  fired.time = time;
  fired.mods = match.mods;
  fired.ambiguous = match.candidates.size() > 1;
  pass_state::with<Board>(ctx, [&](Board& b) noexcept { b.declined.push_back(std::move(fired)); });
}

std::vector<Fired> take_fired(const gui::Context& ctx) { return queue_take_list(ctx, &Board::fired); }
std::vector<Fired> take_dimmed(const gui::Context& ctx) { return queue_take_list(ctx, &Board::dimmed); }
std::vector<Fired> take_declined(const gui::Context& ctx) { return queue_take_list(ctx, &Board::declined); }
std::vector<Fired> take_delivered(const gui::Context& ctx) { return queue_take_list(ctx, &Board::delivered); }

// Drains all four lists, so a second call with nothing fired in between returns empty ones.
CommandOutput take_output(const gui::Context& ctx) {
  CommandOutput out;
  out.fired = take_fired(ctx);
  out.delivered = take_delivered(ctx);
  out.dimmed = take_dimmed(ctx);
  out.declined = take_declined(ctx);
  return out;
}

bool has_pending_paste(const gui::Context& ctx, gui::ViewportId viewport) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept { return b.pending_paste.contains(viewport); });
}

void deliver_requested_paste(const gui::Context& ctx, gui::ViewportId viewport, clipboard::ClipContent content) {
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto it = b.pending_paste.find(viewport);
    // Content that no paste is waiting for is dropped. Otherwise the command is moved out before
    // its entry is erased, which would destroy it.
    if (it == b.pending_paste.end()) return;
    Fired fired = std::move(it->second);
    b.pending_paste.erase(it);
    fired.clip = std::move(content);
    (fired.target != gui::Id{} ? b.queued : b.fired).push_back(std::move(fired));
  });
}

std::optional<Fired> take_where(const gui::Context& ctx, gui::Id widget,
                                absl::FunctionRef<bool(const CommandRef&)> belongs) {
  // A measuring run must not use up the command the real run is to get.
  if (measure::active(ctx)) return std::nullopt;
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<Fired> {
    // The match queued first wins; others for the same widget stay for later calls. The copy on
    // delivered lets take_delivered report it.
    const auto it = std::find_if(b.queued.begin(), b.queued.end(),
                                 [&](const Fired& f) { return f.target == widget && belongs(f.command); });
    if (it == b.queued.end()) return std::nullopt;
    Fired out = std::move(*it);
    b.queued.erase(it);
    b.delivered.push_back(out);
    return out;
  });
}

}  // namespace tovrin_ui_contract::runtime::commands::board
