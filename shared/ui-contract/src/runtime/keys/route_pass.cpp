// The routing pass: once per viewport and pass, before any component runs, every key press, typed
// text, edit use, paste, Escape, claimed chord and accessibility request of the key batch goes to
// the one node that acts on it; what nobody took stays for the command board and the toolkit.

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/input_state.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/keys.hpp>

#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/focus/chain.hpp"
#include "tovrin_ui_contract/runtime/focus/nav.hpp"
#include "runtime/keys/input.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/prepare.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::keys::route {

namespace {

using tovrin_behavior::intent::MoveMods;
using focus::StopRec;
using focus::registration::KeptKeys;

// The outcome of one press. OUT_NONE leaves it to the command board and the toolkit, and
// OUT_ROUTED is withheld only if decide_withheld agrees. OUT_CANVAS and OUT_HOVER are withheld
// without further tests, because the receiver is not the focused stop.
constexpr std::uint8_t OUT_NONE = 0;
constexpr std::uint8_t OUT_ROUTED = 1;
constexpr std::uint8_t OUT_CANVAS = 2;
constexpr std::uint8_t OUT_HOVER = 3;

bool no_mods(const Mods& m) { return !m.cmd && !m.ctrl && !m.alt && !m.shift; }
bool is_arrow(Key k) { return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right; }
bool sideways_move(NavMove m) { return m == NavMove::Left || m == NavMove::Right; }
bool arrow_move(NavMove m) { return sideways_move(m) || m == NavMove::Up || m == NavMove::Down; }

std::pair<float, float> step_of(Key k) {
  switch (k) {
    case Key::Up: return {0.0F, -1.0F};
    case Key::Down: return {0.0F, 1.0F};
    case Key::Left: return {-1.0F, 0.0F};
    // Stands for Right; callers test is_arrow first, so no other key arrives here.
    default: return {1.0F, 0.0F};
  }
}

Key held_or_key(const Press& p) {
  return p.held_key.value_or(p.key);
}

Intent move_intent(NavMove m, MoveMods mods = {}) { return Intent{Intent::Move{m, mods}}; }

// The popup list the focused control drives.
struct ListTarget {
  // Set when the focused stop itself has the dropdown. Typed text and claimed chords are sent on
  // to the list only in this case.
  bool dropdown = false;
  // The scope that Alt+Up closes; without it that key is handled like any other intent.
  std::optional<gui::Id> popup{};
  gui::Id list{};
  // The flags below say which keys the list takes from the focused control. Up, Down and the page
  // keys have none, because a list always takes them.
  bool tab = false;
  bool home_end = false;
  bool left_right = false;
  bool enter = false;
};

// What a key without modifiers asks of the popup list, when the list takes it.
std::optional<Intent> list_key_intent(const ListTarget& l, Key key) {
  switch (key) {
    case Key::Tab: return l.tab ? std::optional(Intent{Intent::Activate{}}) : std::nullopt;
    case Key::Enter: return l.enter ? std::optional(Intent{Intent::Activate{}}) : std::nullopt;
    case Key::Home: return l.home_end ? std::optional(move_intent(NavMove::Home)) : std::nullopt;
    case Key::End: return l.home_end ? std::optional(move_intent(NavMove::End)) : std::nullopt;
    case Key::PageUp: return move_intent(NavMove::PageUp);
    case Key::PageDown: return move_intent(NavMove::PageDown);
    case Key::Up: return move_intent(NavMove::Up);
    case Key::Down: return move_intent(NavMove::Down);
    case Key::Left: return l.left_right ? std::optional(move_intent(NavMove::Left)) : std::nullopt;
    case Key::Right: return l.left_right ? std::optional(move_intent(NavMove::Right)) : std::nullopt;
    default: return std::nullopt;
  }
}

// Everything one routing pass works with.
struct Pass {
  // State of one pass, filled in stages by begin. outcome, withheld and stale_repeat run parallel
  // to batch.presses, and text_out to batch.typed, so neither batch list may change its order or
  // length during the pass.
  const gui::Context& ctx;
  bool mac_style = true;
  // A copy made at the start. When a press moves the focus, later presses of the same batch are
  // still routed by this stop.
  std::optional<StopRec> focused{};
  std::optional<StopRec> canvas{};
  std::optional<gui::Id> hover{};
  std::optional<ListTarget> list{};
  NodeKey target{};
  Batch batch{};
  NodeMap nodes{};
  std::vector<Owned> claims{};
  std::vector<Owned> fired{};
  std::vector<Owned> captures{};
  std::vector<gui::Id> alt_owners{};
  std::vector<gui::Id> escape_holders{};
  std::vector<Key> held{};
  std::vector<Key> stale{};
  std::vector<EditCommand> queued_edits{};
  std::vector<Mods> handed_cancels{};
  bool modal_open = false;

  RoutedMap routed{};
  std::vector<std::uint8_t> outcome{};
  std::vector<bool> stale_repeat{};
  std::vector<bool> text_out{};
  // Positions in batch.typed, not in the toolkit's event list; remove_withheld translates them
  // through kept_at.
  std::vector<std::size_t> withheld_texts{};
  std::vector<bool> withheld{};
  std::vector<Owned> claimed{};
  absl::flat_hash_map<gui::Id, gui::Id, IdHash> activated{};
  std::optional<Mods> cancel_mods{};
  std::optional<std::pair<gui::Id, ClipContent>> pasted{};
  Shortcuts shortcuts{};
  KeyOwner owner_kind = KeyOwner::Widget;

  // Appends to the node's bundle, stamped with the press being routed.
  void push(const NodeKey& node, Intent intent, bool mirrors, PressMark press) {
    routed[node].items.push_back(Item{std::move(intent), press, mirrors});
  }
};

bool in(std::span<const Key> keys, Key k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

// ---- Targets ----

std::optional<ListTarget> list_target_of(Pass& p) {
  if (!p.focused) return std::nullopt;
  const StopRec& stop = *p.focused;
  const bool entry = stop.key_facts.key_kind == KeyOwner::Text;
  if (const auto d = focus::registration::dropdown_target(p.ctx, stop.id, stop.part)) {
    // entry_enter has three states for a text entry: absent means the dropdown is not driven from
    // here, false drives it without Enter, and true includes Enter.
    const bool no_dropdown = entry && !d->policy.entry_enter;
    if (!no_dropdown) {
      ListTarget t;
      t.dropdown = true;
      t.popup = d->scope;
      t.list = d->list;
      // A text entry gives Tab to the list and keeps Home and End for its caret; any other control
      // does the opposite.
      t.tab = entry;
      t.home_end = !entry;
      t.enter = entry ? d->policy.entry_enter.value_or(false) : true;
      return t;
    }
  }
  if (!entry) return std::nullopt;
  std::optional<std::pair<gui::Id, focus::Target>> field_list{};
  for (const gui::Id scope : focus::scope_chain(p.ctx, stop)) {
    field_list = list_of_field(p.ctx, scope);
    if (field_list) break;
  }
  const auto drive = focus::registration::drive_of(p.ctx, stop.id);
  // Accepts a registration from this pass or the one before. One made in pass 41 still counts in
  // pass 42 but no longer in 43, so a list that has gone stops getting keys.
  if (drive && drive->pass + 1 >= pointer::pass_of(p.ctx)) {
    ListTarget t;
    if (field_list) t.popup = field_list->first;
    t.list = drive->list;
    t.enter = true;
    if (drive->home_end) {
      t.home_end = true;
      const auto tree = focus::registration::tree_of(p.ctx, drive->list);
      if (tree && tree->left_right && tree->pass + 1 >= pointer::pass_of(p.ctx)) t.left_right = true;
    }
    return t;
  }
  if (field_list) {
    // Last choice: the field anchors a list by its scope, and the dropdown is looked up by that
    // list instead of by the field.
    if (const auto d = focus::registration::dropdown_target(p.ctx, field_list->second.id, field_list->second.part)) {
      ListTarget t;
      t.popup = d->scope;
      t.list = d->list;
      t.enter = true;
      t.home_end = true;
      return t;
    }
  }
  return std::nullopt;
}

// Finds the held keys whose repeats must not act. When a dialog has opened or closed since the
// last pass, every held key goes stale: Enter held while a dialog opens does not confirm it by
// repeating. Otherwise the earlier stale keys carry over.
void compute_stale(Pass& p, std::vector<Key>& stage_stale, bool stage_overlay) {
  std::vector<Key> base = p.modal_open == stage_overlay ? stage_stale : p.held;
  std::vector<Key> out;
  const bool all_escapes_repeat =
      std::all_of(p.batch.escapes.begin(), p.batch.escapes.end(), [](const auto& e) { return e.second; });
  for (const Key k : base) {
    // Letting go of the key ends its stale state.
    if (!in(p.held, k)) continue;
    // Escapes come in their own list, not among the presses, so a fresh one is looked for there.
    // With no Escapes at all the key stays stale.
    if (k == Key::Escape && !all_escapes_repeat) continue;
    const bool fresh = std::any_of(p.batch.presses.begin(), p.batch.presses.end(),
                                   [&](const Press& pr) { return !pr.repeat && held_or_key(pr) == k; });
    // A new press of the same key shows fresh intent, so the key acts again.
    if (!fresh) out.push_back(k);
  }
  p.stale = std::move(out);
}

// ---- Presses ----

void activate(Pass& p, const StopRec& stop, PressMark press) {
  // A group member activates its widget, which learns from the activated map which member was
  // meant. A row child is its own target although it has a group.
  const bool member = stop.group.has_value() &&
                      !focus::with_state(p.ctx, [&](focus::State& s) noexcept { return s.is_row_child(stop); });
  if (member) {
    p.push(NodeKey{stop.widget}, Intent{Intent::Activate{}}, false, press);
    // One member per widget: with two activations in a pass, the last one is remembered.
    p.activated[stop.widget] = stop.id;
  } else {
    p.push(NodeKey{stop.id}, Intent{Intent::Activate{}}, false, press);
  }
}

// Asks the command board about the chord with both the logical and the physical key. Routing
// leaves a press alone when a scoped command has it.
bool bound(const Pass& p, const Press& pr) {
  tovrin_keymap::layout::KeyPress kp{};
  kp.mods = pr.mods;
  kp.key = pr.key;
  kp.physical = held_or_key(pr);
  return commands::board::binds_scoped(p.ctx, kp);
}

bool row_child(const Pass& p, const StopRec& stop) {
  return focus::with_state(p.ctx, [&](focus::State& s) noexcept { return s.is_row_child(stop); });
}

std::uint8_t route_move(Pass& p, const Press& pr, const Intent::Move& mv, PressMark press) {
  const StopRec& stop = *p.focused;
  const NavMove m = mv.move;
  const bool entry = stop.key_facts.key_kind == KeyOwner::Text;
  const KeptKeys keeps = stop.key_facts.keeps_keys;
  // Kept keys apply to the whole stop only; a stop with a part lets its arrows move between parts.
  const bool kept =
      !stop.part && ((keeps == KeptKeys::Arrows && arrow_move(m)) || (keeps == KeptKeys::LeftRight && sideways_move(m)));
  const bool line_end = m == NavMove::Home || m == NavMove::End;
  // These moves go ahead of the command board: Home and End in a text entry, keys the stop keeps,
  // and vertical or line moves in a row child. The rest may fall to a command first.
  const bool skip_board = (entry && line_end) || kept || (!sideways_move(m) && row_child(p, stop));
  if (!skip_board) {
    if (!stop.key_settings.moves_before_commands && bound(p, pr)) return OUT_NONE;
    if (page_key_runs(p.ctx, stop.key_facts.key_kind, stop.key_facts.canvas, pr.mods, pr.key)) return OUT_NONE;
  }
  // Only the arrow keys themselves are marked for swapping by direction; a Left move made by
  // another chord keeps its side.
  const bool mirrors = pr.key == Key::Left || pr.key == Key::Right;
  const Intent intent{mv};
  if (m == NavMove::Home && entry) {
    p.push(NodeKey{stop.id}, intent, mirrors, press);
    return OUT_ROUTED;
  }
  if (!sideways_move(m)) {
    // A move that is not sideways leaves the row: the focus goes back first, and the move then
    // goes to the node that took it, not to the row child.
    if (auto left = focus::nav::leave_row(p.ctx, stop.target())) {
      focus::apply(p.ctx, left->second);
      p.push(NodeKey{left->first}, intent, mirrors, press);
      return OUT_ROUTED;
    }
  }
  if (kept) {
    p.push(NodeKey{stop.id}, intent, mirrors, press);
    return OUT_ROUTED;
  }
  // Roving comes after kept keys, so a stop that keeps its arrows never loses focus to them. When
  // it has no answer, the move goes to the stop as an intent.
  if (auto acts = focus::nav::roving_move(p.ctx, stop.target(), mv.move, mv.mods, mirrors)) {
    focus::apply(p.ctx, *acts);
    return OUT_ROUTED;
  }
  p.push(NodeKey{stop.id}, intent, mirrors, press);
  return OUT_ROUTED;
}

std::uint8_t route_focused_press(Pass& p, const Press& pr) {
  const StopRec& stop = *p.focused;
  // The event index and Shift, which intents_of hands out beside each intent.
  const PressMark press = std::pair{static_cast<std::uint64_t>(pr.event_index), pr.mods.shift};
  const NodeKey self{stop.id};
  // A hovered item gets Backspace and Delete before the focused stop, unless the two are the same.
  // begin leaves hover empty for text entries and recorders, so their own deleting is not
  // affected.
  if (p.hover && *p.hover != stop.id && no_mods(pr.mods) && (pr.key == Key::Backspace || pr.key == Key::Delete)) {
    p.push(NodeKey{*p.hover}, Intent{Intent::Delete{pr.key == Key::Delete, false, 0}}, false, press);
    return OUT_HOVER;
  }
  // Reported as routed so that the repeat is dropped quietly and does not fall through to a
  // command.
  if (pr.repeat && in(p.stale, held_or_key(pr))) return OUT_ROUTED;
  // The popup list goes before the stop's own meaning of a key. Keys it refuses, and all keys with
  // modifiers, continue below.
  if (p.list && no_mods(pr.mods)) {
    std::optional<Intent> to_list = list_key_intent(*p.list, pr.key);
    if (to_list) {
      p.push(NodeKey{p.list->list}, std::move(*to_list), false, press);
      return OUT_ROUTED;
    }
  }
  if (stop.key_facts.key_kind == KeyOwner::Recorder) {
    // A recorder takes every press, including those that mean something elsewhere, but a held key
    // is recorded once.
    if (!pr.repeat) p.routed[self].chords.push_back(Chord{pr.mods, pr.key});
    return OUT_ROUTED;
  }
  const bool enter_activates = stop.key_facts.enter_activates;
  if (auto intent = tovrin_behavior::keys::intent(p.mac_style, pr.key, pr.mods, stop.key_settings.accepts)) {
    if (const auto* mv = std::get_if<Intent::Move>(&intent->kind)) return route_move(p, pr, *mv, press);
    if (std::holds_alternative<Intent::CommandEnter>(intent->kind) && pr.key == Key::Enter &&
        stop.key_settings.space_acts && enter_activates) {
      // This Enter chord acts as activation only when no command has it.
      if (bound(p, pr)) return OUT_NONE;
      activate(p, stop, press);
      return OUT_ROUTED;
    }
    if (std::holds_alternative<Intent::AltUp>(intent->kind) && p.list && p.list->popup) {
      // A measuring run closes nothing, yet it reports the same outcome as the real run.
      if (!measure::active(p.ctx)) overlay::push_close(p.ctx, *p.list->popup, overlay::CloseReason::Cascade, false);
      return OUT_ROUTED;
    }
    if (std::holds_alternative<Intent::Activate>(intent->kind)) {
      activate(p, stop, press);
      return OUT_ROUTED;
    }
    p.push(self, std::move(*intent), false, press);
    return OUT_ROUTED;
  }
  const Mods& m = pr.mods;
  if (pr.key == Key::Enter && enter_activates) {
    // Plain Enter activates even when a command is bound to it; with modifiers, the command goes
    // first.
    if (no_mods(m) || !bound(p, pr)) {
      activate(p, stop, press);
      return OUT_ROUTED;
    }
  }
  // Reached by stops that Enter does not activate. Enter with Cmd or Ctrl is left for the
  // commands.
  if (pr.key == Key::Enter && !m.cmd && !m.ctrl) {
    p.push(self, Intent{Intent::Confirm{}}, false, press);
    return OUT_ROUTED;
  }
  if (pr.key == Key::Tab && no_mods(m) && stop.key_facts.keeps_keys == KeptKeys::Tab) {
    p.push(self, Intent{Intent::TabKept{}}, false, press);
    return OUT_ROUTED;
  }
  // Shift+Tab is kept only by a text entry that is a canvas; for other stops that keep Tab it
  // still moves the focus back.
  if (pr.key == Key::Tab && m.shift && !m.cmd && !m.ctrl && !m.alt && stop.key_facts.keeps_keys == KeptKeys::Tab &&
      stop.key_facts.key_kind == KeyOwner::Text && stop.key_facts.canvas) {
    p.push(self, Intent{Intent::BackTabKept{}}, false, press);
    return OUT_ROUTED;
  }
  if (pr.key == Key::Space && no_mods(m) && stop.key_facts.space_activates) {
    activate(p, stop, press);
    return OUT_ROUTED;
  }
  if (stop.key_settings.scroll_keys && is_arrow(pr.key)) {
    const auto [x, y] = step_of(pr.key);
    // A bundle has room for one scroll step, so the last arrow of the batch replaces earlier ones.
    p.routed[self].scroll_step = ScrollStep{{pr.also_held.begin(), pr.also_held.end()}, x, y, m};
    return OUT_ROUTED;
  }
  return OUT_NONE;
}

std::uint8_t route_unfocused_press(Pass& p, const Press& pr) {
  const NodeKey window{};
  if (p.hover && no_mods(pr.mods) && (pr.key == Key::Backspace || pr.key == Key::Delete)) {
    p.push(NodeKey{*p.hover}, Intent{Intent::Delete{pr.key == Key::Delete, false, 0}}, false, std::nullopt);
    return OUT_HOVER;
  }
  // Goes to the window's empty key, from which a component may borrow it through lend. Repeats are
  // left out, so a held Enter confirms once.
  if (pr.key == Key::Enter && no_mods(pr.mods) && !pr.repeat) {
    p.push(window, Intent{Intent::Confirm{}}, false, std::nullopt);
    return OUT_ROUTED;
  }
  // With a dialog open, the page behind it must neither scroll nor move.
  if (p.modal_open) return OUT_NONE;
  // Builds a number from 0 to 15 that selects one bit of scroll_mods. Ctrl+Shift gives 2 + 8 = 10,
  // so bit 10 says whether the canvas scrolls with that combination. Without a canvas, arrows
  // scroll the window with any modifiers.
  const unsigned combo = (pr.mods.cmd ? 1U : 0U) + (pr.mods.ctrl ? 2U : 0U) + (pr.mods.alt ? 4U : 0U) +
                         (pr.mods.shift ? 8U : 0U);
  if (is_arrow(pr.key) && (!p.canvas || ((p.canvas->key_facts.scroll_mods >> combo) & 1U) != 0)) {
    const auto [x, y] = step_of(pr.key);
    p.routed[window].scroll_step = ScrollStep{{pr.also_held.begin(), pr.also_held.end()}, x, y, pr.mods};
    return p.canvas ? OUT_CANVAS : OUT_ROUTED;
  }
  if (!p.canvas) return OUT_NONE;
  const StopRec& c = *p.canvas;
  const auto intent = tovrin_behavior::keys::intent(p.mac_style, pr.key, pr.mods, c.key_settings.accepts);
  const auto* mv = intent ? std::get_if<Intent::Move>(&intent->kind) : nullptr;
  // An unfocused canvas takes only moves such as Home or PageDown from here; arrows were either
  // scrolled above or are left alone.
  if (mv == nullptr || arrow_move(mv->move)) return OUT_NONE;
  if (page_key_runs(p.ctx, c.key_facts.key_kind, c.key_facts.canvas, pr.mods, pr.key)) return OUT_NONE;
  p.push(NodeKey{c.id}, Intent{*mv}, false, std::nullopt);
  return OUT_CANVAS;
}

void route_presses(Pass& p) {
  const std::size_t n = std::min(p.batch.presses.size(), p.outcome.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Press& pr = p.batch.presses[i];
    // A consumed press keeps OUT_NONE, and decide_withheld passes over it as well.
    if (pr.consumed) continue;
    p.outcome[i] = p.focused ? route_focused_press(p, pr) : route_unfocused_press(p, pr);
  }
}

// ---- Text, edits and withholding ----

void route_text(Pass& p) {
  // Everything typed counts as not produced until a receiver is found; without focus it all stays
  // that way.
  p.text_out.assign(p.batch.typed.size(), false);
  if (!p.focused) return;
  const StopRec& stop = *p.focused;
  const bool entry = stop.key_facts.key_kind == KeyOwner::Text;
  for (std::size_t t = 0; t < p.batch.typed.size(); ++t) {
    const Typed& typed = p.batch.typed[t];
    if (typed.taken) continue;
    if (std::find(p.withheld_texts.begin(), p.withheld_texts.end(), t) != p.withheld_texts.end()) {
      // Text of a stale repeat counts as produced, so that its press is treated as linked and can
      // be withheld too.
      p.text_out[t] = true;
      continue;
    }
    const PressMark press = std::pair{static_cast<std::uint64_t>(typed.event_index), false};
    const std::string_view text = typed.text ? std::string_view(*typed.text) : std::string_view();
    bool produced = false;
    bool elsewhere = false;
    std::string rest;
    if (stop.key_settings.takes_digits) {
      // Each digit becomes its own intent, and what is left over is handled as text below.
      auto [digits, others] = tovrin_behavior::keys::split_digits(text);
      for (const std::uint8_t d : digits) {
        p.push(NodeKey{stop.id}, Intent{Intent::Digit{d}}, false, press);
        produced = true;
      }
      rest = std::move(others);
    } else {
      rest = std::string(text);
    }
    if (!rest.empty()) {
      const auto first = rest.find_first_not_of(" \t\r\n\f\v");
      const bool blank = first == std::string::npos;
      // Typing on a closed-style control with a dropdown goes to the list. Blank text is excluded,
      // so a space does not reach the list as text.
      if (p.list && p.list->dropdown && !p.list->tab && !blank) {
        p.push(NodeKey{p.list->list}, Intent{Intent::Text{tovrin_behavior::intent::SharedText(std::move(rest))}},
               false, press);
        produced = true;
        elsewhere = true;
      } else if (entry || (!blank && stop.key_settings.takes_text)) {
        p.push(NodeKey{stop.id}, Intent{Intent::Text{tovrin_behavior::intent::SharedText(std::move(rest))}}, false,
               press);
        produced = true;
      }
    }
    p.text_out[t] = produced;
    // An entry or editor still needs the event in the toolkit's input, so its text is withheld
    // only when it went to the list instead.
    if (produced && ((!entry && !stop.editor) || elsewhere)) p.withheld_texts.push_back(t);
  }
}

void route_edits(Pass& p) {
  const NodeKey node = p.focused ? NodeKey{p.focused->id} : NodeKey{};
  std::optional<EditCommand> last{};
  for (const auto& [command, at] : p.batch.edit_uses) {
    // Drops direct repeats only: A, A, B, A becomes A, B, A.
    if (last && *last == command) continue;
    last = command;
    p.push(node, Intent{Intent::Edit{command}}, false, std::pair{static_cast<std::uint64_t>(at), false});
  }
  // Edits held back by queue_edit follow the batch's own, carry no press, and are not merged with
  // equal neighbours.
  for (const EditCommand command : p.queued_edits) p.push(node, Intent{Intent::Edit{command}}, false, std::nullopt);
}

bool escape_enter_arrow(Key k) { return k == Key::Escape || k == Key::Enter || is_arrow(k); }

// Decides for each press whether the toolkit and the command board may still see it. It needs the
// finished outcomes and text results as well as the owner, so it runs after all three.
void decide_withheld(Pass& p) {
  const std::size_t n = std::min(p.batch.presses.size(), p.outcome.size());
  p.withheld.assign(n, false);
  const StopRec* stop = p.focused ? &*p.focused : nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const Press& pr = p.batch.presses[i];
    const std::uint8_t out = p.outcome[i];
    // The press typed a text that found a receiver. Both come from one key stroke, so the press
    // must not act a second time.
    bool linked = pr.text_at && *pr.text_at < p.text_out.size() && p.text_out[*pr.text_at];
    if (stop != nullptr && pr.ime_press && stop->tab_always) linked = true;
    if (pr.consumed) continue;
    if (out == OUT_CANVAS || out == OUT_HOVER) {
      p.withheld[i] = true;
      continue;
    }
    if (stop == nullptr) continue;
    const bool entry = stop->key_facts.key_kind == KeyOwner::Text;
    bool eligible = false;
    const bool plain = !pr.mods.cmd && !pr.mods.ctrl;
    // A recorder withholds everything, a menu just Escape, Enter and the arrows without Cmd or
    // Ctrl. A focused text entry is excepted and reaches the linked test below.
    if (p.owner_kind == KeyOwner::Recorder || (p.owner_kind == KeyOwner::Menu && plain && escape_enter_arrow(pr.key))) {
      if (!entry) {
        p.withheld[i] = true;
        continue;
      }
    } else if (p.owner_kind == KeyOwner::Blocked) {
      continue;
    } else {
      const KeyOwner k = stop->key_facts.key_kind;
      // Stops of other kinds give nothing away by the rules for kept keys.
      eligible = k == KeyOwner::Widget || k == KeyOwner::Popup || k == KeyOwner::PassivePopup;
    }
    bool w = false;
    const bool any = out == OUT_ROUTED || linked;
    // Kept keys are withheld even when nobody routed them, so the toolkit does not move the focus
    // with them. With LeftRight, an unused Left is withheld, but an unused Up passes through.
    switch (stop->key_facts.keeps_keys) {
      case KeptKeys::Tab: w = eligible && (any || pr.key == Key::Tab); break;
      case KeptKeys::LeftRight: w = (pr.key == Key::Left || pr.key == Key::Right) ? eligible : eligible && any; break;
      case KeptKeys::Arrows: w = is_arrow(pr.key) ? eligible : eligible && any; break;
      default: w = eligible && any; break;
    }
    // For a text entry, the press goes whenever its text had a receiver, even where the rules
    // above would let it pass.
    if (!w) w = linked && entry;
    p.withheld[i] = w;
  }
}

void build_shortcuts(Pass& p) {
  Shortcuts& s = p.shortcuts;
  s.pasted = p.batch.routed_paste;
  // Only modifier changes read the counts: a pass without them makes no list.
  std::vector<std::size_t> kept_before;
  if (!p.batch.mods_changes.empty()) kept_before.assign(p.batch.editor_keys.size() + 1, 0);
  std::size_t kept = 0;
  const auto& list = p.batch.editor_keys;
  for (std::size_t c = 0; c < list.size(); ++c) {
    // The number of shortcuts kept before each position. If the middle one of three is dropped,
    // the list reads 0, 1, 1, 2.
    if (!kept_before.empty()) kept_before[c] = kept;
    const Shortcut& sc = list[c];
    bool keep = true;
    // The filler A has no effect, since the menu test below also asks for a real logical key.
    const Key key = sc.press.physical ? *sc.press.physical : sc.press.key.value_or(Key::A);
    const bool plain = !sc.press.mods.cmd && !sc.press.mods.ctrl;
    if (p.owner_kind == KeyOwner::Recorder) keep = false;
    if (p.owner_kind == KeyOwner::Menu && plain && sc.press.key && escape_enter_arrow(key)) keep = false;
    // Only this source has a matching press in the batch. The command board must not run a press
    // that a component got or that a stale key repeated.
    if (keep && sc.kind == ShortcutSource::Strip && sc.press_at < p.withheld.size()) {
      keep = !p.withheld[sc.press_at] && !p.stale_repeat[sc.press_at];
    }
    if (keep) {
      s.presses.push_back(sc);
      ++kept;
    }
  }
  if (!kept_before.empty()) kept_before[list.size()] = kept;
  for (const auto& [count, mods] : p.batch.mods_changes) {
    // Moves a modifier change to its place among the kept shortcuts: in the example above, a
    // change after two keys now stands after one. The min guards against a count beyond the list.
    s.mods_changes.emplace_back(kept_before[std::min(count, list.size())], mods);
  }
  s.state = {2, 2, 1, 0, 0};
  const bool entry = p.focused && p.focused->key_facts.key_kind == KeyOwner::Text;
  s.text_entry_focused = entry;
  s.editor_keys = entry && p.focused->key_facts.editor_keys;
  s.owner_kind_seven = p.owner_kind == KeyOwner::Dialog;
  s.window_unfocused = p.batch.window_unfocused;
}

// Takes withheld presses and texts out of the toolkit's events for this pass. Positions count only
// key presses or only texts, so releases and other events do not shift them.
void remove_withheld(Pass& p, std::vector<Key>& swallowed) {
  const StopRec* target = p.focused ? &*p.focused : (p.canvas ? &*p.canvas : nullptr);
  const bool editor = target != nullptr && target->editor;
  std::vector<std::size_t> press_at;
  std::vector<const Press*> press_of;
  // An editor handles key events itself, so its presses stay; withheld texts are removed all the
  // same.
  if (!editor) {
    for (std::size_t i = 0; i < p.withheld.size(); ++i) {
      const Press& pr = p.batch.presses[i];
      if (p.withheld[i] && pr.kept_at) {
        press_at.push_back(*pr.kept_at);
        press_of.push_back(&pr);
      }
    }
  }
  std::vector<std::size_t> text_at;
  for (const std::size_t t : p.withheld_texts) {
    if (t < p.batch.typed.size()) text_at.push_back(p.batch.typed[t].kept_at);
  }
  if (press_at.empty() && text_at.empty()) return;
  std::vector<Key> unreleased;
  toolkit::input::with_current_input(p.ctx, [&](gui::InputState& input) {
    std::vector<gui::Event>& events = input.events;
    std::vector<bool> drop(events.size(), false);
    std::size_t presses = 0;
    std::size_t texts = 0;
    for (std::size_t e = 0; e < events.size(); ++e) {
      if (std::holds_alternative<gui::event::Text>(events[e])) {
        if (std::find(text_at.begin(), text_at.end(), texts) != text_at.end()) drop[e] = true;
        ++texts;
        continue;
      }
      const auto* k = std::get_if<gui::event::Key>(&events[e]);
      if (k == nullptr || !k->pressed) continue;
      const auto found = std::find(press_at.begin(), press_at.end(), presses);
      // Counted for every press, dropped or not, since kept_at is a position among all of them.
      ++presses;
      if (found == press_at.end()) continue;
      drop[e] = true;
      bool released = false;
      // The release goes with its press. For A down, text, A up with both press and text withheld,
      // all three events go. The drop test gives two presses of one key a release each.
      for (std::size_t r = e + 1; r < events.size(); ++r) {
        const auto* rel = std::get_if<gui::event::Key>(&events[r]);
        if (rel != nullptr && !rel->pressed && rel->key == k->key && !drop[r]) {
          drop[r] = true;
          released = true;
          break;
        }
      }
      if (!released) {
        // The release comes in a later batch, so the toolkit is told now that the key is up;
        // otherwise it would count as held. The key is also noted as swallowed for the next walk.
        input.release_key(k->key);
        const Press* pr = press_of[static_cast<std::size_t>(found - press_at.begin())];
        if (pr->held_key) unreleased.push_back(*pr->held_key);
      }
    }
    // Closes the gaps in place and keeps the order of the remaining events.
    std::size_t w = 0;
    for (std::size_t e = 0; e < events.size(); ++e) {
      if (drop[e]) continue;
      if (w != e) events[w] = std::move(events[e]);
      ++w;
    }
    events.resize(w);
  });
  for (const Key k : unreleased) {
    if (!in(swallowed, k)) swallowed.push_back(k);
  }
}

void route_paste(Pass& p) {
  // Without focus a paste has no receiver and is not stored.
  if (p.batch.editor_paste && p.focused) p.pasted = std::pair{p.focused->id, *p.batch.editor_paste};
}

// Turns each fresh Escape into a cancel, a step out of a row, or nothing when the pointer was
// busy. It returns how many went through the rules.
std::size_t route_escapes(Pass& p, bool pointer_busy, bool& busy_escape) {
  std::size_t fresh = 0;
  bool skipped = false;
  for (const auto& [mods, repeat] : p.batch.escapes) {
    if (repeat) continue;
    ++fresh;
    // Only the first Escape belongs to the running press or drag; further ones in the batch are
    // routed as usual.
    if (pointer_busy && !skipped) {
      skipped = true;
      busy_escape = true;
      continue;
    }
    const Intent cancel{Intent::Dismiss{}};
    if (!p.focused) {
      p.push(NodeKey{}, cancel, false, std::nullopt);
      p.cancel_mods = mods;
      continue;
    }
    const StopRec& stop = *p.focused;
    const bool claims_escape = stop.key_facts.claimed_chords &&
                               std::any_of(stop.key_facts.claimed_chords->begin(), stop.key_facts.claimed_chords->end(),
                                           [](const Chord& c) { return c.key == Key::Escape; });
    const bool holder = std::find(p.escape_holders.begin(), p.escape_holders.end(), stop.id) != p.escape_holders.end();
    // A stop that claims or holds Escape gets it as a cancel. For others, Escape first leads out
    // of the row, which uses it up without a cancel.
    if (!claims_escape && !holder) {
      if (auto left = focus::nav::leave_row(p.ctx, stop.target())) {
        focus::apply(p.ctx, left->second);
        continue;
      }
    }
    p.push(NodeKey{stop.id}, cancel, false, std::nullopt);
    // One value for the pass, so the last cancel's modifiers stand; hand_on_cancel passes them on.
    p.cancel_mods = mods;
  }
  if (!p.handed_cancels.empty()) {
    // Cancels handed on from another viewport go to this window, never to the focused stop. While
    // an application-modal viewport is up they are dropped, because the stage's list has already
    // been emptied.
    if (!overlay::app_modal_viewport(p.ctx)) {
      for (const Mods& m : p.handed_cancels) {
        p.push(NodeKey{}, Intent{Intent::Dismiss{}}, false, std::nullopt);
        p.cancel_mods = m;
      }
      input::count_sent(p.ctx);
    }
  }
  // The busy flag is set only after a fresh Escape was counted, so this cannot go below zero:
  // three Escapes during a drag give 2, one gives 0.
  return busy_escape ? fresh - 1 : fresh;
}

void route_claimed(Pass& p, const focus::FocusedRecord& record) {
  for (const Chord& chord : p.batch.claim_hits) {
    // A dropdown list gets its keys here too, since a claimed chord comes as a claim hit and not
    // through the list test for presses.
    if (p.list && p.list->dropdown && no_mods(chord.mods)) {
      std::optional<Intent> to_list = list_key_intent(*p.list, chord.key);
      if (to_list) {
        p.push(NodeKey{p.list->list}, std::move(*to_list), false, std::nullopt);
        continue;
      }
    }
    NodeKey owner{};
    bool found = false;
    // Captures outrank claims, and the first capture of the chord wins.
    for (const auto& [who, c] : p.captures) {
      if (c == chord) {
        owner = who;
        found = true;
        break;
      }
    }
    if (!found) {
      // Candidates run from the focused stop outward, and the first with a matching claim gets the
      // chord. If none claimed it, the focused stop gets it.
      std::vector<NodeKey> candidates{p.target};
      if (p.focused && p.focused->widget != p.focused->id && !p.focused->tab_always) candidates.emplace_back(p.focused->widget);
      if (record.menu_owner != gui::Id{}) candidates.emplace_back(record.menu_owner);
      if (record.fallback_stop != gui::Id{}) candidates.emplace_back(record.fallback_stop);
      for (const NodeKey& cand : candidates) {
        if (!cand) continue;
        const bool claimed = std::any_of(p.claims.begin(), p.claims.end(),
                                         [&](const Owned& o) { return o.first == *cand && o.second == chord; });
        if (claimed) {
          owner = cand;
          found = true;
          break;
        }
      }
      if (!found) owner = p.target;
    }
    if (!owner) {
      // With no focus either, the unfocused canvas is the last receiver; without one the chord is
      // dropped.
      if (!p.canvas) continue;
      owner = p.canvas->id;
    }
    p.claimed.emplace_back(*owner, chord);
  }
}

void route_access(Pass& p) {
  using A = gui::access::Action;
  for (const gui::access::ActionRequest& req : p.batch.access_requests) {
    // Looked up among the nodes registered before this pass. A request for a node that is not
    // there is ignored.
    const auto it = p.nodes.find(req.target.value);
    if (it == p.nodes.end()) continue;
    const Node& node = it->second;
    const NodeKey owner{node.owner};
    // Passes the request on as it came, with the part the node was registered for, and leaves its
    // meaning to the owner.
    const auto as_request = [&] {
      AccessRequest r = toolkit::input::access_request(req);
      r.part = node.part;
      p.push(owner, Intent{Intent::Access{std::move(r)}}, false, std::nullopt);
    };
    const bool scroll_action = req.action == A::ScrollDown || req.action == A::ScrollLeft ||
                               req.action == A::ScrollRight || req.action == A::ScrollUp ||
                               req.action == A::ScrollIntoView || req.action == A::SetScrollOffset;
    if (node.scrolls) {
      if (scroll_action) {
        as_request();
        continue;
      }
      // Any other request to a scrolling node focuses its owner at once, which is also all that a
      // Focus request does for it.
      focus::request_now(p.ctx, focus::policy::stop(node.owner, node.part));
    }
    const auto activation = [&] {
      const auto stop = focus::stop_rec(p.ctx, focus::Target{node.owner, node.part});
      // Mirrors activate for a stop that need not be the focused one: a row child is its own
      // target, and any other group member goes through its widget.
      if (stop && stop->group) {
        if (row_child(p, *stop)) {
          p.push(NodeKey{stop->id}, Intent{Intent::Activate{}}, false, std::nullopt);
        } else {
          p.push(NodeKey{stop->widget}, Intent{Intent::Activate{}}, false, std::nullopt);
          p.activated[stop->widget] = stop->id;
        }
        return;
      }
      p.push(owner, Intent{Intent::Activate{}}, false, std::nullopt);
    };
    // The node stands for the whole owner, so activating it means activating the owner.
    const bool whole = !node.part || node.scrolls;
    // A state change asked of a part's own node toggles that part, as a click on it would; only the
    // owner's node activates the owner.
    const auto toggle = [&] {
      if (whole) {
        activation();
        return;
      }
      // A collection's item node (its requests go to the collection) opens and closes through its
      // own request, not by a click.
      if (node.part && (node.part->key.name == std::string_view("item_node") ||
                        node.part->key.name == std::string_view("section"))) {
        as_request();
        return;
      }
      // Rewritten as a click on the part, so access_click and a component's click handling answer
      // it without knowing about expansion.
      AccessRequest r = toolkit::input::access_request(req);
      r.action = AccessRequest::CLICK;
      r.part = node.part;
      p.push(owner, Intent{Intent::Access{std::move(r)}}, false, std::nullopt);
    };
    switch (req.action) {
      case A::Click:
        if (whole) activation(); else as_request();
        break;
      case A::Focus:
        if (!node.scrolls) as_request();
        break;
      case A::Collapse:
        // With an unknown state the component decides. With a known one only a real change acts:
        // Collapse on a node that is already collapsed does nothing.
        if (!node.expanded) as_request();
        else if (*node.expanded) toggle();
        break;
      case A::Expand:
        if (!node.expanded) as_request();
        else if (!*node.expanded) toggle();
        break;
      case A::Decrement:
      case A::Increment:
        if (whole) {
          // Steps arrive as plain moves and are not marked for swapping, so Increment is Right in
          // either direction.
          p.push(owner, move_intent(req.action == A::Decrement ? NavMove::Left : NavMove::Right), false, std::nullopt);
        } else {
          as_request();
        }
        break;
      case A::SetValue: {
        const double* number = req.data ? std::get_if<double>(&*req.data) : nullptr;
        if (number != nullptr) {
          // Kept outside the item list, one per bundle: a second number for the same owner
          // replaces the first.
          p.routed[owner].numeric_value = std::pair{node.part, *number};
        } else {
          as_request();
        }
        break;
      }
      case A::ShowContextMenu:
        p.push(owner, Intent{Intent::ContextMenu{}}, false, std::nullopt);
        break;
      default:
        as_request();
        break;
    }
  }
}

}  // namespace

// Runs the pass in a fixed order: empty the stage, work out the targets, route presses and then
// text, settle ownership, withhold, and store the results. Components must not read their intents
// before it returns, since the stored bundles replace the whole map.
BeginResult begin(const gui::Context& ctx, bool pointer_busy) {
  Pass p{ctx};
  p.mac_style = windows::shell::os_of(ctx) == tovrin_host::target::Os::MacOs;
  p.focused = focus::focused_rec(ctx);

  // Intake: the previous pass's material, the stage's pass fields reset.
  std::vector<Key> stage_stale;
  bool stage_overlay = false;
  std::vector<gui::Id> hover_list;
  with_stage(ctx, [&](Stage& s) noexcept {
    std::swap(p.batch, s.batch);
    s.batch.clear();
    // The nodes are copied for this pass, and the stage's own map becomes last_nodes, leaving an
    // empty one for components to fill.
    p.nodes = s.nodes;
    s.last_nodes = std::exchange(s.nodes, NodeMap{});
    p.claims = std::exchange(s.claims, {});
    s.standing_claims = p.claims;
    p.fired = std::exchange(s.fired_claims, {});
    hover_list = std::exchange(s.hover_delete, {});
    p.captures = std::exchange(s.captures, {});
    p.alt_owners = std::exchange(s.alt_tap_owners, {});
    s.routed.clear();
    s.intents_out = false;
    s.context_requests.clear();
    s.claimed_presses.clear();
    s.activated.clear();
    s.last_escape_holders = std::exchange(s.escape_holders, {});
    // Holders come from the previous pass, like nodes and claims, because no component has run yet
    // in this one.
    p.escape_holders = s.last_escape_holders;
    p.held = s.held_keys;
    stage_stale = s.stale_keys;
    stage_overlay = s.stale_keys_overlay;
  });

  p.modal_open = overlay::any_open(ctx, overlay::OpenKind::Dialogs);
  if (p.focused) p.target = NodeKey{p.focused->id};

  // Hover delete.
  const bool blocks_hover =
      p.modal_open || toolkit::focus::text_edit_focused(ctx) ||
      (p.focused && (p.focused->key_facts.key_kind == KeyOwner::Text ||
                     p.focused->key_facts.key_kind == KeyOwner::Recorder || p.focused->tab_always));
  // Hover delete stays off in a dialog and wherever the focused control may need Backspace itself.
  if (!blocks_hover && !hover_list.empty()) p.hover = pointer::hover_target(ctx, hover_list);

  if (!p.focused) p.canvas = unfocused_canvas(ctx);
  compute_stale(p, stage_stale, stage_overlay);

  p.outcome.assign(p.batch.presses.size(), OUT_NONE);
  // Must come after the focused stop is known and before the presses, which are offered to this
  // list first.
  p.list = list_target_of(p);

  // Stale repeats and the texts they typed.
  p.stale_repeat.assign(p.batch.presses.size(), false);
  for (std::size_t t = 0; t < p.batch.typed.size(); ++t) {
    // Text that was already taken must still leave the toolkit's events, although route_text
    // passes over it.
    if (p.batch.typed[t].taken) p.withheld_texts.push_back(t);
  }
  for (std::size_t i = 0; i < p.batch.presses.size(); ++i) {
    const Press& pr = p.batch.presses[i];
    if (!pr.repeat || !in(p.stale, held_or_key(pr))) continue;
    p.stale_repeat[i] = true;
    // A stale repeat would otherwise keep typing into a control that only now got the focus.
    if (pr.text_at) p.withheld_texts.push_back(*pr.text_at);
  }

  // Presses go first, then text, since decide_withheld later links a press to the fate of its
  // text.
  route_presses(p);
  route_text(p);
  const focus::FocusedRecord record = focus::record(ctx);
  {
    // Queued edits are taken in the same visit as the batch's: nothing runs in between.
    p.queued_edits = with_stage(ctx, [](Stage& s) noexcept { return std::exchange(s.queued_edits, {}); });
    route_edits(p);
  }
  if (p.focused) {
    // Kept per thread: a steady pass walks the chain into its own room.
    thread_local std::vector<gui::Id> chain;
    focus::scope_chain_into(ctx, *p.focused, chain);
    p.owner_kind = owner_at(ctx, p.focused, chain, std::nullopt);
  } else {
    p.owner_kind = owner_at(ctx, std::nullopt, {}, std::nullopt);
  }
  // Shortcuts read the withheld flags, and the events are cut only afterwards, so the three calls
  // keep this order.
  decide_withheld(p);
  build_shortcuts(p);

  std::vector<Key> swallowed;
  remove_withheld(p, swallowed);
  route_paste(p);

  p.handed_cancels = with_stage(ctx, [](Stage& s) noexcept { return std::exchange(s.handed_cancels, {}); });
  bool busy_escape = false;
  const std::size_t taken = route_escapes(p, pointer_busy, busy_escape);
  route_claimed(p, record);
  route_access(p);

  // Storing.
  with_stage(ctx, [&](Stage& s) noexcept {
    // Replaces the map, so a bundle added to the stage since the intake would be lost.
    s.routed = std::move(p.routed);
    s.claimed_presses = std::move(p.fired);
    s.claimed_presses.insert(s.claimed_presses.end(), p.claimed.begin(), p.claimed.end());
    s.activated = std::move(p.activated);
    s.menu_keys = p.batch.menu_keys;
    // The request adds one entry and is cleared, so it counts for a single pass.
    if (s.menu_bar_request) {
      s.menu_keys.push_back(~MenuKey{0});
      s.menu_bar_request = false;
    }
    s.shortcuts = std::move(p.shortcuts);
    if (!s.shortcuts.presses.empty()) s.shortcuts.layout = s.layout;
    s.pasted = std::move(p.pasted);
    s.stale_keys = p.stale;
    // Stored with the stale keys so that the next pass can tell whether a dialog opened or closed
    // in between.
    s.stale_keys_overlay = p.modal_open;
    s.cancel_mods = p.cancel_mods;
    // The first registered owner gets the Alt tap; an empty id means none.
    s.alt_tap_target = p.batch.alt_tap_menu && !p.alt_owners.empty() ? p.alt_owners.front() : gui::Id{};
    for (const Key k : swallowed) {
      if (std::find(s.swallowed_keys.begin(), s.swallowed_keys.end(), k) == s.swallowed_keys.end()) {
        s.swallowed_keys.push_back(k);
      }
    }
    if (p.list && p.list->dropdown && p.list->tab && p.focused) {
      // Claims made in the entry's name for the next pass; when one comes back as a claim hit,
      // route_claimed sends it to the list. Each character's number is read as a Key. Home, End
      // and Enter are claimed only if the list takes them, so otherwise they stay with the entry.
      for (const char c : std::string_view("STQROPKH")) {
        const auto key = static_cast<Key>(static_cast<std::uint8_t>(c));
        const bool takes = key == Key::Home || key == Key::End ? p.list->home_end
                           : key == Key::Enter                 ? p.list->enter
                                                               : true;
        if (takes) s.claims.emplace_back(p.focused->id, Chord{Mods{}, key});
      }
    }
  });
  // The batch's storage, and the room of the lists the pass took, go back to the stage for the
  // next walk: a steady frame regrows none of them.
  with_stage(ctx, [&](Stage& s) noexcept {
    p.batch.clear();
    // Swaps only while the stage's batch has no presses or text, so nothing collected in the
    // meantime is lost.
    if (s.batch.presses.empty() && s.batch.typed.empty()) std::swap(s.batch, p.batch);
    const auto give_back = [](auto& taken, auto& list) {
      taken.clear();
      // Storage goes back only to an empty list with less room. The claims just added above
      // therefore stay in place.
      if (list.empty() && list.capacity() < taken.capacity()) std::swap(list, taken);
    };
    give_back(p.claims, s.claims);
    give_back(p.fired, s.fired_claims);
    give_back(p.captures, s.captures);
    give_back(p.alt_owners, s.alt_tap_owners);
    give_back(hover_list, s.hover_delete);
  });
  return BeginResult{taken, busy_escape};
}

}  // namespace tovrin_ui_contract::runtime::keys::route
