/*
 * Turns a pass's key events into fired commands. begin takes the shortcuts, removes chrome
 * toggles, refreshes the board's view of the focused scopes, and then works through the keys in
 * order. During that loop the matcher and any waiting hold live in a BeginStep outside the board.
 * They are put back before focus moves, popups close and the fired commands are queued. runs_now
 * and binds_scoped answer whether a key would run an enabled command, using the same scopes and
 * resolution but queueing nothing.
 */
#include "runtime/commands/board/begin.hpp"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "runtime/commands/board/shown.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/keys/input.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

namespace {

using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;
// begin_key_of casts a shortcut's phase straight to this byte, so these values have to agree with
// the numbering of the phases.
constexpr std::uint8_t BEGIN_STATE_PRESS = 0;
constexpr std::uint8_t BEGIN_STATE_REPEAT = 1;
constexpr std::uint8_t BEGIN_STATE_RELEASE = 2;
constexpr std::uint8_t BEGIN_PLAIN_ROUTING = 0;

// One key event of the pass as the step reads it.
struct BeginKey {
  KeyPress event{};
  std::uint64_t press = 0;
  double time = 0.0;
  std::uint32_t mods = 0;
  std::optional<Key> key{};  // where it sits, else what it means
  std::uint8_t state = BEGIN_STATE_PRESS;
};

// Packs the modifiers into one bit each: cmd with shift gives 1 + 8 = 9.
std::uint32_t begin_mods_word(const Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}


// A range test, which relies on F1 to F35 being consecutive in the enum.
bool begin_function_key(Key k) { return k >= Key::F1 && k <= Key::F35; }

// Chords a text editor handles itself, by system.
bool begin_editor_chord(Os os, Chord c) {
  using enum Key;
  const auto in = [&](std::initializer_list<Key> keys) { return std::find(keys.begin(), keys.end(), c.key) != keys.end(); };
  if (os == Os::MacOs) {
    const Mods cmd{.cmd = true};
    const Mods cmd_shift{.cmd = true, .shift = true};
    const Mods alt{.alt = true};
    const Mods alt_shift{.alt = true, .shift = true};
    const Mods ctrl{.ctrl = true};
    // Modifiers are compared as a whole, so an extra one, such as ctrl added to cmd, does not
    // match.
    if (c.mods == cmd && in({Z, A, C, X, V, Left, Right, Backspace, Delete, Up, Down})) return true;
    if (c.mods == cmd_shift && in({Z, Left, Right, Up, Down})) return true;
    if (c.mods == alt && in({Left, Right, Backspace, Delete})) return true;
    if (c.mods == alt_shift && in({Left, Right})) return true;
    if (c.mods == ctrl && in({A, E, B, F, P, N, H, K, U, W})) return true;
  } else if (os == Os::Windows || os == Os::Linux) {
    // Ctrl is treated as cmd here, so one table covers both spellings: Ctrl+C becomes cmd+C and
    // counts as the editor's.
    Chord folded = c;
    if (folded.mods.ctrl) {
      folded.mods.ctrl = false;
      folded.mods.cmd = true;
    }
    const Mods cmd{.cmd = true};
    const Mods cmd_shift{.cmd = true, .shift = true};
    if (folded.mods == cmd && in({Z, Y, A, C, X, V, Insert, Left, Right, Backspace, Delete, Home, End, Up, Down})) {
      return true;
    }
    if (folded.mods == cmd_shift && in({Z, Left, Right, Home, End, Up, Down})) return true;
  }
  // Any other key without cmd or ctrl also belongs to the editor, such as A or Shift+A. Function
  // keys do not, so F5 can still reach a command while typing.
  return !c.mods.cmd && !c.mods.ctrl && !begin_function_key(c.key);
}

// What a key step keeps while the board is not lent.
struct BeginStep {
  const gui::Context& ctx;
  gui::ViewportId viewport{};
  KeyScopes scopes{};
  Matcher matcher{};
  Layout layout{};
  Os os = Os::MacOs;
  std::optional<clipboard::ClipContent> clip{};
  std::optional<HoldWait> wait{};
  std::vector<Fired> firing{};
  std::vector<Fired> disabled{};
  bool modal_open = false;
  bool typing_flag = false;
  bool editor_keys = false;
  double hold_delay = 0.0;

  // Decides whether a key belongs to the focused text. Without editor_keys all keys count as
  // typing. With it the first candidate chord decides, and a key with no candidate counts as
  // typing.
  bool typing(const KeyPress& event) const {
    if (!typing_flag) return false;
    if (!editor_keys) return true;
    const auto candidates = layout.candidates(event);
    return candidates.empty() || begin_editor_chord(os, candidates.front());
  }

  // Resolves a command for the handler that the board's vantage finds.
  std::pair<std::pair<bool, std::optional<gui::Id>>, Resolution> resolve(const CommandRef& command) const {
    // The target is looked up under the board's borrow and resolved after it ends. The pair holds
    // a flag and the handler, if any; fire uses the flag to choose between the resolved target and
    // this handler.
    auto found = pass_state::with<Board>(ctx, [&](Board& b) noexcept { return b.target_of(ctx, command, b.vantage.chains); });
    auto r = resolve_in(ctx, command, found.second, std::nullopt, std::nullopt, false, false);
    return {found, std::move(r)};
  }

  bool available(const CommandRef& command) const { return resolve(command).second.resolved.enabled; }

  static Match match_of(const Hit& hit, std::uint32_t mods) {
    // A hit with no other commands lists its own, so the list in a Match is not left empty.
    return Match{hit.command, hit.also.empty() ? std::vector<CommandRef>{hit.command} : hit.also, mods};
  }

  // Resolves the hit and either declines it or adds it to `firing`. Nothing is queued yet: begin
  // does that once the board has its state back.
  void fire(const Hit& hit, std::optional<Key> key, std::optional<std::uint64_t> press, double t, std::uint32_t mods) {
    // Copies the needed facts out, so the overlay and resolve calls below run without the borrow.
    // A command without a definition gets -1 and so does not count as plainly routed.
    const auto facts = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
      const CommandDef* d = b.def(hit.command);
      const auto paste = b.registry->edits.find(hit.command.id);
      using V = tovrin_keymap::keymap::command::CommandKind::Variant;
      // -1: no definition.
      return std::tuple{d != nullptr ? int{d->board_byte} : -1,
                        d != nullptr && (d->kind.variant == V::Grouped || d->kind.variant == V::Momentary),
                        paste != b.registry->edits.end() && paste->second == EditCommand::Paste};
    });
    const auto [routing, held_kind, is_paste] = facts;
    // modal_open was read before the first key. Asking again drops a plainly routed command if a
    // dialog has opened since.
    if (routing == BEGIN_PLAIN_ROUTING && !modal_open && overlay::any_open(ctx, overlay::OpenKind::Dialogs)) return;
    const auto [found, r] = resolve(hit.command);
    if (!r.resolved.enabled) {
      decline(ctx, match_of(hit, mods), found.first, r.resolved, t);
      return;
    }
    const gui::Id target = found.first ? r.resolved.target : found.second.value_or(gui::Id{});
    // Grouped and momentary commands also need to hear the key come up, so they are remembered by
    // key. Removing an older entry first keeps one per key. Repeats pass no key and so are not
    // remembered.
    if (held_kind && key) {
      pass_state::with<Board>(ctx, [&](Board& b) noexcept {
        std::erase_if(b.held, [&](const Held& h) { return h.key == *key; });
        b.held.push_back(Held{hit.command, target == gui::Id{} ? std::nullopt : std::optional(target), *key});
      });
    }
    Fired f;
    f.press = press;
    if (is_paste) f.clip = clip;
    f.command = hit.command;
    f.target = target;
    f.time = t;
    f.mods = mods;
    f.ambiguous = hit.also.size() >= 2;
    firing.push_back(std::move(f));
  }

  // Ends a waiting hold by firing one of its two commands. With a start of 10.0 and a delay of
  // 0.5, a call at 10.6 fires the hold and one at 10.2 the tap, if there is one. The wait is
  // cleared first, so a second call does nothing.
  void settle(std::optional<std::uint64_t> press, double t) {
    if (!wait) return;
    HoldWait w = *std::move(wait);
    wait.reset();
    const double elapsed = t - w.started;
    // A time that is not a number counts as short.
    if (!std::isnan(elapsed) && elapsed >= w.delay) {
      // Uses the modifiers of the bound chord, because the ones actually held may have changed
      // since the press.
      fire(w.hold, w.key, press, t, begin_mods_word(w.hold.chord.mods));
    } else if (w.tap) {
      fire(*w.tap, w.key, press, t, begin_mods_word(w.tap->chord.mods));
    }
  }
};

BeginKey begin_key_of(const keys::Shortcut& s, double now) {
  BeginKey k;
  k.event = s.press;
  k.press = s.source;
  // An event without a positive time is given the pass's time, so hold delays are measured from a
  // usable start.
  k.time = s.time > 0.0 ? s.time : now;
  k.mods = begin_mods_word(s.press.mods);
  k.key = s.press.physical ? s.press.physical : s.press.key;
  // Presses made from a clipboard event or typed text are presses, whatever their phase says; a
  // release stays one, or a bound key would fire its command again as it comes up.
  k.state = s.kind == keys::ShortcutSource::Made && !s.release ? BEGIN_STATE_PRESS : static_cast<std::uint8_t>(s.phase);
  return k;
}

}  // namespace

// ---- Questions asked before the key step ----

bool runs_now(const gui::Context& ctx, gui::ViewportId viewport, const Chord& chord) {
  // Works from the chain that the last begin stored for this viewport. Without one it goes on with
  // an empty list of ids.
  KeyScopes scopes;
  const bool built = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto it = std::find_if(b.vantage.chains.begin(), b.vantage.chains.end(),
                                 [&](const auto& c) { return c.first == viewport; });
    const std::span<const gui::Id> ids = it == b.vantage.chains.end() ? std::span<const gui::Id>() : it->second;
    return b.key_scopes(ids, scopes);
  });
  if (!built) return false;
  // Each command is resolved in full, so the answer rests on whether it is enabled now and not
  // merely on whether it is bound.
  const auto available = [&](const CommandRef& command, tovrin_keymap::keymap::Rank) {
    bool used_chain = false;
    const auto target = resolve_from(ctx, command, std::nullopt, used_chain);
    return resolve_in(ctx, command, target, std::nullopt, std::nullopt, used_chain, false).resolved.enabled;
  };
  return scopes.runs(chord, available);
}

// Tells whether the key would run an enabled command belonging to the focused widget's scopes. It
// is false when nothing has focus.
bool binds_scoped(const gui::Context& ctx, const KeyPress& event) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  const auto rec = focus::record(ctx);
  if (rec.stop == gui::Id{}) return false;
  const Layout layout = keys::route::layout_of(ctx);
  KeyScopes scopes;
  std::optional<CommandChain> chain;
  const bool built = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    const auto it = b.focus_chains.find(viewport);
    // The stored chain must belong to the widget focused now; one left by the previous focus would
    // point at the wrong handlers.
    if (it == b.focus_chains.end() || it->second.first != rec.stop) return false;
    chain = it->second.second;
    std::vector<gui::Id> ids;
    for (const auto& item : chain->items()) ids.push_back(item.second);
    return b.key_scopes(ids, scopes);
  });
  if (!built) return false;
  // A throwaway matcher with a plain query, so asking the question does not disturb a key sequence
  // in progress on the board.
  Matcher unused;
  PressQuery query{unused, 0.0, QueryMode::Plain};
  const auto hit = scopes.press(layout, event, false, query);
  if (!hit) return false;
  const auto chosen = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<std::pair<CommandRef, std::optional<gui::Id>>> {
    // Tries the hit's own command first, then the others bound to the same chord, and settles on
    // the first whose scope is in the chain.
    std::vector<const CommandRef*> candidates{&hit->command};
    for (const auto& c : hit->also) candidates.push_back(&c);
    for (const CommandRef* c : candidates) {
      const auto scope = b.scope_of(*c);
      if (!scopes.chain.contains(scope)) continue;
      const auto items = chain->items();
      std::optional<gui::Id> target;
      // Walks the chain from its end, so the last item lying within the command's scope becomes
      // the target. With no such item the target stays empty.
      for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (b.within(it->first.name(), scope)) {
          target = it->second;
          break;
        }
      }
      return std::pair{*c, target};
    }
    return std::nullopt;
  });
  if (!chosen) return false;
  return resolve_in(ctx, chosen->first, chosen->second, chain, std::nullopt, false, false).resolved.enabled;
}

// ---- The key step ----

void begin(const gui::Context& ctx) {
  const auto viewport = toolkit::pass::current_viewport(ctx);
  const auto rec = focus::record(ctx);
  const bool focused = rec.stop != gui::Id{};
  keys::Shortcuts input = keys::route::take_shortcuts(ctx);
  const double now = toolkit::pass::now(ctx);

  // Chrome toggles leave the key list; marks after them move back.
  std::vector<BeginKey> keys;
  keys.reserve(input.presses.size());
  // Only modifier changes read the counts: a pass without them makes no list.
  std::vector<std::size_t> kept_before;
  if (!input.mods_changes.empty()) kept_before.assign(input.presses.size() + 1, 0);
  for (std::size_t i = 0; i < input.presses.size(); ++i) {
    // Counts the keys kept before each press, so a modifier change can be placed in the shortened
    // list. For presses toggle, A, B the counts are 0, 0, 1, 2, and a change before B, at position
    // 2, moves to 1, which is B's new index.
    if (!kept_before.empty()) kept_before[i] = keys.size();
    BeginKey k = begin_key_of(input.presses[i], now);
    // Only a press toggles chrome; repeats and releases of the same key stay in the list.
    if (k.state == BEGIN_STATE_PRESS) {
      if (const auto toggle = keys::input::chrome_toggle_of(ctx, k.event)) {
        frame::queue_toggle(ctx, viewport, *toggle);
        frame::request_chrome_toggle(ctx, viewport, *toggle);
        continue;
      }
    }
    keys.push_back(std::move(k));
  }
  if (!kept_before.empty()) kept_before[input.presses.size()] = keys.size();
  std::vector<std::size_t> marks;
  marks.reserve(input.mods_changes.size());
  for (const auto& [position, mods] : input.mods_changes) {
    // A position past the last press is clamped to the final count and so falls after all kept
    // keys.
    marks.push_back(kept_before[std::min(position, input.presses.size())]);
  }

  const auto hole = sampler::hole_of_pass(ctx);
  const std::optional<gui::Id> hole_id = hole ? std::optional(hole->owner) : std::nullopt;

  // Where focus returns when a key fires from the menus.
  enum class Return : std::uint8_t { None, GiveBackBar, Request };
  Return action = Return::None;
  std::optional<focus::Target> returned;
  std::optional<gui::Id> return_target;
  // Worked out before any key fires, because commands fired from a menu should be resolved for the
  // place focus will return to. Without keys or focus there is nothing to return.
  if (!keys.empty() && focused) {
    const auto stop = focus::focused_rec(ctx);
    const auto out = stop ? focus::out_of_menus(ctx, stop->scope) : std::nullopt;
    if (out) {
      action = out->via_bar ? Return::GiveBackBar : Return::Request;
      returned = out->target;
      return_target = out->target.id;
    } else if (const auto bar = focus::bar_return_of(ctx, rec.stop)) {
      action = Return::GiveBackBar;
      return_target = bar->id;
    }
  }

  const auto shell_root = frame::shell_root(ctx, viewport);
  const FocusedEdits edits = focused_edits(ctx, viewport);
  const bool key_work = !keys.empty() || !marks.empty() || input.window_unfocused;

  BeginStep step{ctx};
  step.viewport = viewport;
  step.layout = input.layout;
  step.clip = input.pasted;
  step.typing_flag = input.text_entry_focused;
  step.editor_keys = input.editor_keys;
  const bool has_scopes = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    // Here and below a counter rises only when its value really changed, so a steady pass leaves
    // them all alone.
    if (b.key_focus != hole_id) {
      b.key_focus = hole_id;
      ++b.generation;
    }
    const CommandChain* chain = nullptr;
    const auto entry_for = [&](const auto& map, gui::Id widget) -> const CommandChain* {
      const auto it = map.find(viewport);
      // An entry counts only if it was recorded for the same widget; otherwise the chain is
      // treated as missing.
      return it != map.end() && it->second.first == widget ? &it->second.second : nullptr;
    };
    // Kept per thread: a steady begin refills it in its own room.
    thread_local std::vector<gui::Id> ids;
    ids.clear();
    if (return_target) {
      // For a return target the previous pass's chain is tried first and the current one second.
      // Without focus the viewport's open modal supplies the ids.
      chain = entry_for(b.focus_chains_last, *return_target);
      if (chain == nullptr) chain = entry_for(b.focus_chains, *return_target);
    } else if (focused) {
      chain = entry_for(b.focus_chains, rec.stop);
    } else if (const auto modal = b.modals.find(viewport); modal != b.modals.end()) {
      ids.push_back(modal->second);
    }
    if (chain != nullptr) {
      for (const auto& item : chain->items()) ids.push_back(item.second);
    }
    View& view = b.views[viewport];
    // An empty list does not overwrite the view, so it keeps the last chain that had items.
    if (!ids.empty() && ids != view.chain) {
      view.chain = ids;
      ++view.chain_changes;
    }
    // With neither focus nor a modal, keys fall back to the shell root and the viewport's default
    // scope. They are added after the view was compared and so do not enter view.chain.
    if (ids.empty() && !focused) {
      if (shell_root) ids.push_back(*shell_root);
      if (const auto d = b.default_scopes.find(viewport); d != b.default_scopes.end()) ids.push_back(d->second);
    }
    auto at = std::find_if(b.vantage.chains.begin(), b.vantage.chains.end(),
                           [&](const auto& c) { return c.first == viewport; });
    if (at == b.vantage.chains.end()) {
      b.vantage.chains.emplace_back(viewport, ids);
      ++b.focus_revision;
    } else if (at->second != ids) {
      at->second = ids;
      ++b.focus_revision;
    }
    // Keeps the part of the chain from the first modal on: ids a, M, x with M modal give M, x.
    // Without a modal the part is empty.
    const auto root = std::find_if(ids.begin(), ids.end(), [&](gui::Id id) {
      return std::any_of(b.modals.begin(), b.modals.end(), [&](const auto& m) { return m.second == id; });
    });
    if (!std::equal(root, ids.end(), view.modal_chain.begin(), view.modal_chain.end())) {
      view.modal_chain.assign(root, ids.end());
      ++view.chain_changes;
    }
    if (view.owner_flag != input.owner_kind_seven) {
      view.owner_flag = input.owner_kind_seven;
      ++view.owner_changes;
    }
    const ViewEdits now_edits{edits.present, edits.edits, edits.disabled};
    if (view.edits != now_edits) {
      view.edits = now_edits;
      ++view.edit_changes;
    }
    b.vantage.key_owner_7 = view.owner_flag;
    b.vantage.layer_ids = view.modal_chain;

    // A hold started in another viewport is left for that viewport's own pass.
    const bool waits_here = b.hold_wait && b.hold_wait->viewport == viewport;
    // A pass without key work ends here, but only after the vantage was refreshed, because
    // runs_now reads it.
    if (!(key_work || waits_here) || !b.key_scopes(ids, step.scopes)) return false;
    // Adds the scope of the hole's owner so its bindings take part, unless it is the application
    // scope or already in the chain.
    if (hole_id) {
      if (const Instance* h = b.instances.find(*hole_id);
          h != nullptr && h->scope.name() != tovrin_keymap::scope::APPLICATION && !step.scopes.chain.contains(h->scope.name())) {
        step.scopes.chain.push(h->scope.name());
      }
    }
    // From here the board holds an empty matcher until it is put back near the end. A return added
    // in between would lose a half-typed sequence and the waiting hold.
    step.matcher = std::exchange(b.matcher, Matcher{});
    step.os = b.keymap->os;
    step.hold_delay = b.hold_delay;
    if (waits_here) {
      step.wait = std::move(b.hold_wait);
      b.hold_wait.reset();
    }
    return true;
  });

  wake_shown(ctx, viewport);
  if (!has_scopes) return;

  step.modal_open = overlay::any_open(ctx, overlay::OpenKind::Dialogs);
  // An open dialog or text entry cancels the waiting hold outright; neither its tap nor its hold
  // fires.
  if (step.modal_open || step.typing_flag) step.wait.reset();

  const auto available = [&](const CommandRef& command, tovrin_keymap::keymap::Rank) { return step.available(command); };
  std::size_t next_mark = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A mark equal to i is a modifier change just before key i, so the waiting hold is settled
    // before that key is read.
    while (next_mark < marks.size() && marks[next_mark] <= i) {
      step.settle(std::nullopt, now);
      ++next_mark;
    }
    const BeginKey& k = keys[i];
    if (k.state == BEGIN_STATE_REPEAT) {
      // The key being held sends repeats while the wait runs; they must neither restart it nor
      // fire its tap.
      if (step.wait && step.wait->key == k.key) continue;
      const bool typing = step.typing(k.event);
      // A key with a hold bound to it ignores repeats even after its wait has ended, or its tap
      // command would fire over and over.
      if (step.scopes.hold(step.layout, k.event, typing)) continue;
      PressQuery query{step.matcher, k.time, QueryMode::SingleChords, available};
      if (const auto hit = step.scopes.press(step.layout, k.event, typing, query)) {
        step.fire(*hit, std::nullopt, k.press, k.time, k.mods);
      }
      continue;
    }
    if (k.state == BEGIN_STATE_RELEASE) {
      // Settling has to come before the lookup below: it may fire a grouped or momentary command
      // and so add the held entry that this release then ends.
      if (step.wait && k.key && step.wait->key == *k.key) step.settle(k.press, k.time);
      const auto held = pass_state::with<Board>(ctx, [&](Board& b) noexcept -> std::optional<Held> {
        const auto it = std::find_if(b.held.begin(), b.held.end(), [&](const Held& h) { return h.key == k.key; });
        if (it == b.held.end()) return std::nullopt;
        Held out = std::move(*it);
        b.held.erase(it);
        return out;
      });
      if (held) {
        // The release goes to the target remembered at the press, without resolving again, so a
        // command disabled or unfocused meanwhile still hears its end.
        Fired f;
        f.press = k.press;
        f.command = held->command;
        f.target = held->target.value_or(gui::Id{});
        f.time = k.time;
        f.mods = k.mods;
        f.released = true;
        step.firing.push_back(std::move(f));
      }
      continue;
    }
    // A new press ends the previous key's wait first, so that key's command comes earlier in the
    // firing order.
    step.settle(k.press, k.time);
    const bool typing = step.typing(k.event);
    std::optional<Hit> hold;
    if (k.key && !typing && !step.modal_open) hold = step.scopes.hold(step.layout, k.event, false);
    PressQuery query{step.matcher, k.time, QueryMode::Sequences, available};
    const auto hit = step.scopes.press(step.layout, k.event, typing, query);
    if (hold) {
      // With a hold bound, nothing fires yet. The ordinary hit, possibly none, is stored as the
      // tap, and settle or the deadline decides later.
      step.wait = HoldWait{*hold, hit, viewport, k.time, step.hold_delay, *k.key};
      continue;
    }
    if (hit) {
      step.fire(*hit, k.key, k.press, k.time, k.mods);
      continue;
    }
    // The first lookup took availability into account and found nothing. Asking again without it
    // tells an unbound key from one whose command is unavailable. The latter is declined and noted
    // as dimmed.
    PressQuery plain{step.matcher, k.time, QueryMode::Plain};
    const auto bound = step.scopes.press(step.layout, k.event, typing, plain);
    if (!bound) continue;
    const auto [found, r] = step.resolve(bound->command);
    const auto match = BeginStep::match_of(*bound, k.mods);
    decline(ctx, match, found.first, r.resolved, k.time);
    Fired f;
    f.press = k.press;
    f.command = bound->command;
    f.target = found.second.value_or(gui::Id{});
    f.time = k.time;
    f.mods = k.mods;
    f.ambiguous = bound->also.size() >= 2;
    step.disabled.push_back(std::move(f));
  }
  // Covers modifier changes after the last key, and all of them when the pass had no keys.
  for (; next_mark < marks.size(); ++next_mark) step.settle(std::nullopt, now);

  // The releases of keys still down may not arrive once the window has lost focus. The wait is
  // dropped and each held command gets a release now, so none stays stuck on.
  if (input.window_unfocused) {
    step.wait.reset();
    auto held = pass_state::with<Board>(ctx, [](Board& b) noexcept { return std::exchange(b.held, {}); });
    for (auto& h : held) {
      Fired f;
      f.command = std::move(h.command);
      f.target = h.target.value_or(gui::Id{});
      f.time = now;
      f.released = true;
      step.firing.push_back(std::move(f));
    }
  } else if (step.wait) {
    const double deadline = step.wait->started + step.wait->delay;
    if (deadline > now) {
      // Holding a key still may bring no further event, so a pass is requested for the moment the
      // delay ends: started at 10.0 with delay 0.5, a pass at 10.2 asks for one in 0.3.
      frame::request_repaint_after(ctx, deadline - now);
    } else if (frame::facts(ctx).dt > 0.0) {
      HoldWait w = *std::move(step.wait);
      step.wait.reset();
      step.fire(w.hold, w.key, std::nullopt, now, begin_mods_word(w.hold.chord.mods));
    }
  }

  // Returns everything borrowed. A wait still present here carries over to the next pass.
  pass_state::with<Board>(ctx, [&](Board& b) noexcept {
    b.matcher = std::move(step.matcher);
    for (auto& f : step.disabled) b.dimmed.push_back(std::move(f));
    if (step.wait) b.hold_wait = std::move(step.wait);
  });

  // A release alone neither moves focus nor closes popups.
  const bool pressed = std::any_of(step.firing.begin(), step.firing.end(), [](const Fired& f) { return !f.released; });
  if (pressed) {
    if (action == Return::GiveBackBar) {
      (void)focus::give_back_bar(ctx);
    } else if (action == Return::Request && returned) {
      (void)focus::request(ctx, focus::policy::FocusTarget{*returned});
    }
    const auto parents = pass_state::with<Board>(ctx, [&](Board& b) noexcept {
      std::vector<gui::Id> out;
      for (const Fired& f : step.firing) {
        if (f.released || f.target == gui::Id{}) continue;
        // The targets' parents are collected under the borrow, and the overlay call follows once
        // it has ended. Releases and commands without a target contribute none.
        if (const Instance* r = b.instances.find(f.target); r != nullptr && r->parent) out.push_back(*r->parent);
      }
      return out;
    });
    overlay::close_popups_outside(ctx, parents);
  }
  // Queued last and in firing order, after focus has returned and the popups were dealt with.
  for (auto& f : step.firing) queue(ctx, std::move(f));
}

}  // namespace tovrin_ui_contract::runtime::commands::board
