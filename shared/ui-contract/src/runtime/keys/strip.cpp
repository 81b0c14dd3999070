/*
 * Decides what one key press is for and writes that decision into the pass's batch. Claims from
 * the focused record, the stage and an optional canvas are first gathered into two lists, `taken`
 * and `shared`. `use_of` then weighs a press against those lists, the edit chords, the window
 * shortcuts and the strip's flags, and leaves the batch alone. `record` turns the answer into
 * batch entries and returns whether the event stays in the toolkit's list. `press` does both in
 * one call, while a caller that must look at the answer first calls the two itself.
 */
#include <algorithm>

#include "runtime/keys/input.hpp"

namespace tovrin_ui_contract::runtime::keys::input {

namespace {

// Shift is left out of the test, so Shift+Tab counts as plain Tab too.
bool strip_plain_tab(const Chord& c) { return c.key == Key::Tab && !c.mods.cmd && !c.mods.ctrl && !c.mods.alt; }

void strip_append(std::vector<Chord>& out, const std::shared_ptr<const focus::registration::Chords>& chords) {
  if (chords) out.insert(out.end(), chords->begin(), chords->end());
}

}  // namespace

namespace {

// Appends without clearing, so the caller decides what `out` holds beforehand.
void strip_state_claims(const focus::FocusedRecord& record, std::span<const Owned> claims, std::vector<Chord>& out) {
  // The test for an empty owner comes first: otherwise a claim without an owner would match any id
  // of the record that is unset.
  const auto on_path = [&](gui::Id owner) {
    return owner != gui::Id{} && (owner == record.stop || owner == record.widget || owner == record.menu_owner);
  };
  const bool fallback = !record.toolkit_keys && record.fallback_stop != gui::Id{};
  for (const auto& [owner, chord] : claims) {
    // The fallback stop takes keys while nothing is focused, but Tab stays a focus move.
    if (on_path(owner) || (fallback && owner == record.fallback_stop && !strip_plain_tab(chord))) out.push_back(chord);
  }
  // End is claimed here from the editor's own facts, with no entry in `claims`, and only without
  // modifiers.
  if (record.editor_facts && record.editor_facts->takes_end) out.push_back(Chord{Mods{}, Key::End});
}

}  // namespace

std::vector<Chord> state_claims(const focus::FocusedRecord& record, std::span<const Owned> claims) {
  std::vector<Chord> out;
  strip_state_claims(record, claims, out);
  return out;
}

// Clears both lists first, so the same `Claims` can be refilled every pass. The order of filling
// matters: `use_of` reports the first chord that matches.
void stage_claims_into(const focus::FocusedRecord& record, const focus::registration::Stop* canvas,
                       const Stage& stage, Claims& out) {
  out.taken.clear();
  out.shared.clear();
  strip_append(record.toolkit_editor ? out.shared : out.taken, record.chords);
  strip_state_claims(record, stage.claims, out.taken);
  // Captures count whatever their owner is; unlike the claims above they are not checked against
  // the focus path.
  for (const auto& [owner, chord] : stage.captures) out.taken.push_back(chord);
  if (canvas != nullptr) strip_append(canvas->editor ? out.shared : out.taken, canvas->key_facts.claimed_chords);
}

Claims stage_claims(const focus::FocusedRecord& record, const std::optional<focus::registration::Stop>& canvas,
                    const Stage& stage) {
  Claims out;
  stage_claims_into(record, canvas ? &*canvas : nullptr, stage, out);
  return out;
}

namespace {

// Off macOS Control and Command are one modifier, as the layout's matching folds them.
Chord strip_folded(Chord c, bool fold) {
  // Ctrl+S becomes Cmd+S, and Ctrl+Cmd+S becomes Cmd+S as well, so both sides of a comparison must
  // be folded.
  if (fold && c.mods.ctrl) {
    c.mods.ctrl = false;
    c.mods.cmd = true;
  }
  return c;
}

}  // namespace

KeyUse Strip::use_of(Key key, const KeyPress& press) const {
  // The press's candidates once, kept across calls: a pass matches every press against every
  // claim and edit chord without allocating.
  thread_local std::vector<Chord> candidates;
  layout.candidates_into(press, candidates);
  for (Chord& c : candidates) c = strip_folded(c, non_mac);
  // Same answer as `Layout::matches` with the candidates folded once.
  const auto matches = [&](const Chord& c) {
    return std::find(candidates.begin(), candidates.end(), strip_folded(c, non_mac)) != candidates.end();
  };
  const Mods m = press.mods;

  std::optional<KeyUse> claim;
  // `taken` is searched before `shared`, so a chord in both lists is kept from the toolkit. The
  // chord reported is the claim as registered, not its folded form.
  if (const auto it = std::find_if(claims.taken.begin(), claims.taken.end(), matches); it != claims.taken.end()) {
    claim = KeyUse{.kind = KeyUse::Kind::Claimed, .chord = *it, .shared = false};
  } else if (const auto sh = std::find_if(claims.shared.begin(), claims.shared.end(), matches); sh != claims.shared.end()) {
    claim = KeyUse{.kind = KeyUse::Kind::Claimed, .chord = *sh, .shared = true};
  }

  const bool plain_tab = key == Key::Tab && !m.cmd && !m.ctrl && !m.alt;
  const bool ctrl_tab =
      key == Key::Tab && ctrl_tab_leaves && !editor_keeps_tab && (non_mac ? m.cmd : (m.ctrl && !m.cmd));
  const bool plain_enter = key == Key::Enter && m == Mods{};
  bool escape = false;
  // During a pointer press or drag Escape counts with any modifiers. Otherwise Cmd or Ctrl rules
  // it out, and with Alt or Shift it counts only if no command would run on that chord now.
  if (key == Key::Escape) {
    if (pointer_busy) {
      escape = true;
    } else if (!m.cmd && !m.ctrl) {
      if (!m.alt && !m.shift) {
        escape = true;
      } else if (!editor_kind_two) {
        // `candidates` is already folded by now, and `runs_now` is asked about the chords as
        // pressed, so they are built again in a list of their own.
        thread_local std::vector<Chord> escape_candidates;
        layout.candidates_into(press, escape_candidates);
        escape = std::none_of(escape_candidates.begin(), escape_candidates.end(),
                              [&](const Chord& c) { return runs_now(c); });
      }
    }
  }

  std::optional<EditCommand> edit;
  bool toolkit_handled = false;
  // The first accepted command wins, but the loop goes on: a later command on the same chord can
  // still be one the toolkit handles.
  for (const auto& [command, chord] : edit_chords) {
    if (!matches(chord)) continue;
    if (!edit && edit_accepts(command)) edit = command;
    if (toolkit_edit_mask.contains(command)) toolkit_handled = true;
  }
  std::optional<WindowShortcut> window;
  for (const auto& [shortcut, chord] : window_shortcuts) {
    if (shortcut.kind() != WindowShortcut::Kind::TogglePanels && matches(chord)) {
      window = shortcut;
      break;
    }
  }

  using K = KeyUse::Kind;
  // The order of these returns is the precedence. A claim beats an edit command, and both beat
  // Tab, Escape and the toolkit's own keys.
  if (claim) return *claim;
  if (edit) return KeyUse{.kind = K::EditShortcut, .command = *edit};
  if (key == Key::Space && sampler_space) return KeyUse{.kind = K::SamplerSpace};
  if (toolkit_keys && (plain_enter || escape)) return KeyUse{.kind = K::ToToolkit};
  if (toolkit_tab && plain_tab) return KeyUse{.kind = K::ToToolkit};
  if (toolkit_editor && escape) {
    // While the pointer is busy, Escape is not left to the toolkit's editor here but falls through
    // to `Escape` below, unless the toolkit handles an edit command on it.
    if (toolkit_handled || !pointer_busy) return KeyUse{.kind = K::ToToolkit};
  } else if (toolkit_handled) {
    return KeyUse{.kind = K::ToToolkit};
  }
  if (plain_tab && !editor_keeps_tab) return KeyUse{.kind = K::TabPress};
  if (ctrl_tab) return KeyUse{.kind = K::CtrlTab};
  if (window && window->kind() == WindowShortcut::Kind::Pane) return KeyUse{.kind = K::PaneMove, .next = window->next()};
  if (escape) return KeyUse{.kind = K::Escape};
  return KeyUse{.kind = K::Route};
}

bool Strip::press(Batch& batch, Key key, const KeyPress& press, bool repeat, std::uint64_t source, double time) const {
  return record(batch, use_of(key, press), key, press, repeat, source, time);
}

// Returns true when the event stays in the toolkit's list. A shared claim is recorded as a hit and
// still stays; a taken one does not.
bool Strip::record(Batch& batch, const KeyUse& use, Key key, const KeyPress& press, bool repeat, std::uint64_t source,
                   double time) const {
  const auto add_press = [&](bool consumed) {
    Press p;
    p.event_index = batch.event_index;
    p.mods = press.mods;
    p.repeat = repeat;
    p.consumed = consumed;
    p.key = key;
    batch.presses.push_back(std::move(p));
    return batch.presses.size() - 1;
  };
  const auto add_shortcut = [&](std::size_t at, bool from_space, ShortcutPhase phase) {
    batch.editor_keys.push_back(Shortcut{.kind = ShortcutSource::Strip, .press_at = at, .source = source, .time = time,
                                         .event_index = batch.event_index, .press = press, .from_space = from_space,
                                         .phase = phase});
  };
  using K = KeyUse::Kind;
  switch (use.kind) {
    case K::Claimed:
      batch.claim_hits.push_back(use.chord);
      return use.shared;
    case K::EditShortcut:
      batch.edit_uses.emplace_back(use.command, batch.event_index);
      return false;
    case K::SamplerSpace: {
      const std::size_t at = add_press(true);
      // A repeated Space is still consumed, but only the first press becomes a shortcut.
      if (!repeat) add_shortcut(at, true, ShortcutPhase::Press);
      return false;
    }
    case K::ToToolkit:
      return true;
    case K::TabPress:
      batch.tab_presses.push_back(TabPress{source, time, batch.event_index, press, repeat});
      return false;
    case K::CtrlTab:
      (void)add_press(false);
      return false;
    case K::PaneMove:
      batch.pane_moves.push_back(use.next);
      return false;
    case K::Escape:
      batch.escapes.emplace_back(press.mods, repeat);
      return false;
    case K::Route: {
      const std::size_t at = add_press(false);
      // The press is recorded on each repeat, while its shortcut is queued again only with
      // `queue_repeats`.
      if (!repeat || queue_repeats) add_shortcut(at, false, repeat ? ShortcutPhase::Repeat : ShortcutPhase::Press);
      return true;
    }
  }
  return true;
}

}  // namespace tovrin_ui_contract::runtime::keys::input
