// The key input walk: every event the toolkit queued for a pass goes once through the key input
// strip, which keeps it in the toolkit's list or takes it, while the walk keeps the held keys, the
// swallowed releases, the Alt-tap tracker and the learned layout, and defers what must wait for a
// focus change to the next pass.

#include <gui/context.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <tovrin_utf8/decode.hpp>

#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "runtime/keys/input.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::keys {

// The batch is reused from pass to pass, so each field needs its reset here; one left out would
// carry the last pass's value into the next.
void Batch::clear() {
  editor_paste.reset();
  routed_paste.reset();
  pending_press = {};
  presses.clear();
  editor_keys.clear();
  typed.clear();
  edit_uses.clear();
  access_requests.clear();
  escapes.clear();
  claim_hits.clear();
  nav_bytes.clear();
  pane_moves.clear();
  menu_keys.clear();
  mods_changes.clear();
  observations.clear();
  tab_presses.clear();
  kept_presses = 0;
  kept_texts = 0;
  event_index = 0;
  alt_tap_menu = false;
  window_unfocused = false;
  alt_tap_editor = false;
}

}  // namespace tovrin_ui_contract::runtime::keys

namespace tovrin_ui_contract::runtime::keys::input {

namespace {

using toolkit::input::KeyEvent;
using EK = KeyEvent::Kind;

// The key a press or release holds down: where it sits, else what it means.
std::uint8_t walk_held_key(const KeyPress& p) {
  if (p.physical) return static_cast<std::uint8_t>(*p.physical);
  if (p.key) return static_cast<std::uint8_t>(*p.key);
  // 255 stands for no key. `walk` also uses it for events that are neither press nor release, and
  // its check against `KEY_COUNT` keeps it out of `Press::held_key`.
  return 255;
}

// The one character of a UTF-8 text, when it holds exactly one.
std::optional<char32_t> walk_single_char(std::string_view s) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, 0);
  // The decoded length must cover the whole text: a two-byte character in a two-byte text passes,
  // while "ab" decodes one byte of two and gives nothing.
  if (!d.ok || d.length != s.size()) return std::nullopt;
  return d.value;
}

std::optional<Key> walk_key_of_char(char32_t c) {
  if (c == U'~') return Key::Backtick;
  return tovrin_keymap::chord::key_from_char(c);
}

// Newer content replaces each part it carries.
void walk_merge(std::optional<ClipContent>& into, const ClipContent& newer) {
  // A text followed by an image ends up as both; a second text replaces the first and leaves the
  // image alone.
  if (!into) {
    into = newer;
    return;
  }
  if (newer.text) into->text = newer.text;
  if (newer.image) into->image = newer.image;
}

std::optional<ClipContent> walk_paste_content(const gui::Event& ev) {
  if (const auto* p = std::get_if<gui::event::Paste>(&ev)) {
    // An empty paste gives content with no parts, which differs from `nullopt`, the answer for an
    // event that is no paste at all.
    if (p->text.empty()) return ClipContent{};
    return ClipContent{std::make_shared<const std::string>(p->text), nullptr};
  }
  if (const auto* p = std::get_if<gui::event::PasteImage>(&ev)) return ClipContent{nullptr, p->image};
  return std::nullopt;
}

// Tells whether the batch holds something meant for the present focus. Tab presses and pane moves
// are not counted, so two Tabs in a row go through in the same pass.
bool walk_has_material(const Batch& b) {
  return !b.presses.empty() || !b.typed.empty() || !b.edit_uses.empty() || !b.claim_hits.empty() ||
         !b.escapes.empty();
}

// `walk` asks this before it makes a press out of text, so text that stands right before a key
// press is recorded only as text.
bool walk_next_is_press(const std::vector<gui::Event>& events, std::size_t i) {
  if (i + 1 >= events.size()) return false;
  const auto* k = std::get_if<gui::event::Key>(&events[i + 1]);
  return k != nullptr && k->pressed;
}

// A made press has no physical key, so whatever needs its key has to go by `key`.
KeyPress walk_made_press(Key key, Mods mods) {
  KeyPress p;
  p.mods = mods;
  p.key = key;
  return p;
}

// `press_at` is an index into `Batch::presses` only where a press was recorded; callers without
// one pass 0, which then points at nothing of theirs.
Shortcut walk_made_shortcut(const Batch& b, std::size_t press_at, const KeyPress& press, ShortcutPhase phase,
                            const WalkInput& in) {
  return Shortcut{.kind = ShortcutSource::Made, .press_at = press_at, .source = in.source, .time = in.time,
                  .event_index = b.event_index, .press = press, .from_space = false, .phase = phase};
}

}  // namespace

// Works through the list in place. Each event is kept (moved towards the front), taken (left
// behind and cut off at the end) or deferred (moved to `out.deferred`). The batch is cleared on
// entry, so its contents must be used before the next call for the same stage.
Walked walk(Stage& s, const Strip& strip, std::vector<gui::Event>& events, const WalkInput& in) {
  Batch& b = s.batch;
  b.clear();
  // A new keyboard layout invalidates what the letter keys were learned to type.
  if (in.layout_marker != s.layout_marker) s.layout.letters.clear();
  s.layout_marker = in.layout_marker;
  s.key_activity = false;
  s.stirred = false;
  s.paste_without_text = false;
  // Taken out of the stage, so these events mark presses in this pass only and not again in the
  // next.
  const std::vector<gui::Event> ime_events = std::exchange(s.key_events, {});

  Walked out;
  AltTracker& alt = s.alt_tracker;
  bool released = false;
  bool deferring = false;
  std::size_t kept = 0;
  // `kept` never runs ahead of `i`, so a move only overwrites a slot that has already been dealt
  // with. The test avoids moving an event onto itself.
  const auto keep = [&](std::size_t i) {
    if (kept != i) events[kept] = std::move(events[i]);
    ++kept;
  };

  for (std::size_t i = 0; i < events.size(); ++i) {
    b.event_index = i;
    gui::Event& ev = events[i];
    // Once one event waits, all later ones wait too. Otherwise text typed after a Tab would be
    // handled before the Tab and land in the old focus.
    if (deferring) {
      out.deferred.push_back(std::move(ev));
      continue;
    }
    const KeyEvent k = toolkit::input::key_event(ev, strip.non_mac, alt.mods);
    const bool is_press = k.kind == EK::Press;
    // `Key::A` is only a filler for events without a key; the code below reads `key` for presses
    // alone.
    const Key key = is_press || k.kind == EK::Release ? *k.press.key : Key::A;

    KeyUse use;
    if (is_press) {
      // The use is worked out before the held keys, the Alt tracker or the batch lists change, so
      // a deferred press leaves no trace there and can be walked afresh in the next pass.
      use = strip.use_of(key, k.press);
      // `pointer_busy` was read before the walk. After a pointer release it may no longer hold, so
      // Escape waits for a pass that reads it again.
      const bool waits_for_release = released && use.kind == KeyUse::Kind::Escape;
      // Input already recorded belongs to the present focus, so a focus move behind it must wait.
      // With "a" then Tab in one pass, the "a" is handled now and the Tab in the next pass.
      const bool waits_for_focus =
          (use.kind == KeyUse::Kind::TabPress || use.kind == KeyUse::Kind::PaneMove) && walk_has_material(b);
      if (waits_for_release || waits_for_focus) {
        deferring = true;
        out.deferred.push_back(std::move(ev));
        continue;
      }
    }

    if (k.kind == EK::PointerRelease) released = true;
    if (std::holds_alternative<gui::event::WindowFocused>(ev) && k.kind == EK::KeyState) b.window_unfocused = true;

    if (k.kind == EK::Clipboard && k.clip_op == EditCommand::Paste && in.pending_paste) {
      // A waiting board paste takes the content, and the event then skips everything below,
      // including the activity flags and the toolkit's list. A paste with neither text nor image
      // is not enough and goes on as an ordinary clipboard event.
      if (auto content = walk_paste_content(ev); content && (content->text || content->image)) {
        walk_merge(out.board_paste, *content);
        continue;
      }
    }

    if (is_press || k.kind == EK::Text || k.kind == EK::Clipboard) s.key_activity = true;
    // Counts releases as well as presses, but not repeats the toolkit has marked.
    if (const auto* raw = std::get_if<gui::event::Key>(&ev); raw != nullptr && !raw->repeat) s.stirred = true;
    if (k.kind == EK::Clipboard && k.clip_op == EditCommand::Paste) {
      // An image paste is no `Paste` event, so it sets this flag just as an empty text does.
      const auto* p = std::get_if<gui::event::Paste>(&ev);
      if (p == nullptr || p->text.empty()) s.paste_without_text = true;
    }

    if (is_press || k.kind == EK::Text) {
      out.modality = true;
    } else if (k.kind == EK::PointerPress) {
      out.modality = false;
    } else if (k.kind == EK::Access) {
      // A click or a context menu asked by an assistive tool counts as a pointer's.
      using A = gui::access::Action;
      const A action = std::get<gui::event::AccessibilityAction>(ev).request.action;
      if (action == A::Click || action == A::ShowContextMenu) out.modality = false;
    }

    const std::uint8_t held = is_press || k.kind == EK::Release ? walk_held_key(k.press) : 255;
    const auto held_key = static_cast<Key>(held);
    bool was_held = false;
    if (is_press) {
      // Looked up before the key is added. A press of a key still held is treated as a repeat
      // below, even when the event does not say so.
      was_held = std::find(s.held_keys.begin(), s.held_keys.end(), held_key) != s.held_keys.end();
      if (!was_held) s.held_keys.push_back(held_key);
    } else if (k.kind == EK::Release) {
      std::erase(s.held_keys, held_key);
    } else if (k.kind == EK::KeyState && !k.down) {
      // Their releases may not arrive after this, and a key left in the list would turn its next
      // real press into a repeat.
      s.held_keys.clear();
    }

    const bool ime_press = std::find(ime_events.begin(), ime_events.end(), ev) != ime_events.end();

    switch (k.kind) {
      case EK::Press: {
        // Any key pressed while Alt is down means that Alt was part of a chord and not a tap.
        alt.spoiled = true;
        const bool repeat = k.repeat || was_held;
        // Whether the press, as typed with Alt, runs a command now. Its text must then not be
        // taken for a second chord.
        bool alt_runs = false;
        if (k.press.mods.alt) {
          thread_local std::vector<Chord> alt_candidates;
          strip.layout.candidates_into(k.press, alt_candidates);
          for (const Chord& c : alt_candidates) {
            if (strip.runs_now(c)) {
              alt_runs = true;
              break;
            }
          }
        }
        // `record` returns only whether the event stays, so the list sizes before and after tell
        // what it added.
        const std::size_t presses_before = b.presses.size();
        const std::size_t claims_before = b.claim_hits.size();
        const bool stays = strip.record(b, use, key, k.press, repeat, in.source, in.time);
        const bool added = b.presses.size() > presses_before;
        // True for a claimed chord, a running Alt chord that did not come from an input method, or
        // a consumed Space. The text this press produces is then marked as taken.
        const bool took_effect = b.claim_hits.size() > claims_before || (alt_runs && !ime_press) ||
                                 (added && b.presses.back().consumed);
        // Remembered for the text event that may follow, which carries no key of its own.
        // `press_at` means something only in the `WithPress` state.
        b.pending_press = PendingPress{.state = added ? PendingState::WithPress : PendingState::WithoutPress,
                                       .press_at = added ? b.presses.size() - 1 : 0,
                                       .press = k.press,
                                       .took_effect = took_effect};
        if (added) {
          Press& p = b.presses.back();
          if (held < tovrin_keymap::chord::KEY_COUNT) p.held_key = held_key;
          p.ime_press = ime_press;
          for (const Key h : s.held_keys) {
            if (h != held_key) p.also_held.push_back(h);
          }
          // `kept_at` counts only the presses that stay in the toolkit's list. With one taken
          // press before it, the second press of a pass gets 0, not 1. It has to be read before
          // the counter goes up.
          if (stays) p.kept_at = b.kept_presses;
        }
        if (stays) ++b.kept_presses;
        // Erasing first leaves at most one entry per key, so repeats of a swallowed key need just
        // one release to clear it.
        std::erase(s.swallowed_keys, held_key);
        // The release of such a Space is not swallowed, so it still arrives as a `Release`
        // shortcut to pair with the press.
        const bool sampler_space = key == Key::Space && use.kind == KeyUse::Kind::SamplerSpace;
        if (!stays && !sampler_space) s.swallowed_keys.push_back(held_key);
        if (stays) keep(i);
        break;
      }
      case EK::Release: {
        // Text that arrives after its key went up no longer belongs to that press.
        if (b.pending_press.state != PendingState::None && walk_held_key(b.pending_press.press) == held) {
          b.pending_press.state = PendingState::None;
        }
        // The toolkit did not get this press, so it must not see the release either. The event is
        // dropped without a shortcut; the last entry fills the gap, as the order of the list does
        // not matter.
        if (const auto it = std::find(s.swallowed_keys.begin(), s.swallowed_keys.end(), held_key);
            it != s.swallowed_keys.end()) {
          *it = s.swallowed_keys.back();
          s.swallowed_keys.pop_back();
          break;
        }
        Shortcut released = walk_made_shortcut(b, 0, k.press, ShortcutPhase::Release, in);
        // A shortcut made from text below also has the `Release` phase, but this flag is set only
        // for a key that really went up.
        released.release = true;
        b.editor_keys.push_back(released);
        keep(i);
        break;
      }
      case EK::Text: {
        alt.spoiled = true;
        // The first text uses the press up. A second text with no press in between is handled as
        // text without a key.
        const PendingPress pending = std::exchange(b.pending_press, PendingPress{});
        const bool had_pending = pending.state != PendingState::None;
        auto text = std::make_shared<const std::string>(std::get<gui::event::Text>(ev).text);
        if (had_pending) {
          // Collected now and taught to the layout after the loop, so the whole pass is matched
          // against the same learned layout. Nothing is learned while the tracker is blocked.
          if (pending.press.physical && !alt.blocked) b.observations.emplace_back(pending.press.mods, *pending.press.physical, text);
          // Index of the entry added to `typed` at the end of this case, so it must be set before
          // that entry is pushed.
          if (pending.state == PendingState::WithPress) b.presses[pending.press_at].text_at = b.typed.size();
        }
        bool taken = false;
        const auto ch = walk_single_char(*text);
        const auto named = ch ? walk_key_of_char(*ch) : std::nullopt;
        if (named && had_pending) {
          const Mods m = pending.press.mods;
          // A character typed with Option may still stand for a claimed chord of its key.
          if (!pending.took_effect && m.alt && !m.cmd && !m.ctrl) {
            // Alt is dropped, since it went into making the character, and Shift is kept. Only a
            // claim is acted on; any other use is ignored, because `use_of` itself records
            // nothing.
            const KeyUse u = strip.use_of(*named, walk_made_press(*named, Mods{.shift = m.shift}));
            if (u.kind == KeyUse::Kind::Claimed) {
              b.claim_hits.push_back(u.chord);
              taken = true;
            }
          }
        } else if (named && !walk_next_is_press(events, i)) {
          // Text without a key press (an input method, a dictation) runs as a press of the key it names.
          const Mods recorded = alt.mods.value_or(Mods{});
          // With Cmd or Ctrl recorded as down the text is not run as a key. Alt does not prevent
          // it, but is left out of the made press.
          if (!recorded.cmd && !recorded.ctrl) {
            const KeyPress made = walk_made_press(*named, Mods{.shift = recorded.shift});
            const std::size_t presses_before = b.presses.size();
            const std::size_t claims_before = b.claim_hits.size();
            const std::size_t keys_before = b.editor_keys.size();
            (void)strip.press(b, *named, made, false, in.source, in.time);
            // The made press reaches the editor once, as made from text, not also as the strip's own record.
            b.editor_keys.resize(keys_before);
            if (b.presses.size() > presses_before) {
              b.presses.back().text_at = b.typed.size();
              if (!b.presses.back().consumed) {
                b.editor_keys.push_back(walk_made_shortcut(b, b.presses.size() - 1, made, ShortcutPhase::Release, in));
              }
            }
            // Only a claim marks the text as taken; an edit command or a plain press leaves it
            // free.
            taken = b.claim_hits.size() > claims_before;
          }
        }
        // Text is recorded and stays in the toolkit's list even when taken, so a reader of `typed`
        // must check the flag or the key acts twice.
        b.typed.push_back(Typed{.kept_at = b.kept_texts, .text = std::move(text), .event_index = i,
                                .taken = taken || (had_pending && pending.took_effect)});
        ++b.kept_texts;
        keep(i);
        break;
      }
      // Tried in this order: the focused editor takes the command, the toolkit keeps it, an open
      // menu drops it, and otherwise it is routed as the chord it stands for.
      case EK::Clipboard: {
        b.pending_press.state = PendingState::None;
        const EditCommand command = k.clip_op;
        const Mods m = k.mods;
        // Cmd+Shift+V is odd in this sense: it is not run as a plain paste but passed on to the
        // steps below.
        const bool odd_chord = (m.cmd || m.ctrl) && (m.alt || m.shift);
        if (strip.edit_accepts(command) && !odd_chord) {
          b.edit_uses.emplace_back(command, i);
          if (auto content = walk_paste_content(ev)) walk_merge(b.editor_paste, *content);
          break;
        }
        // `toolkit_copy` covers Cut and Copy only; a paste stays with the toolkit through one of
        // the other two tests.
        if (strip.toolkit_keys || strip.toolkit_edit_mask.contains(command) ||
            (command != EditCommand::Paste && strip.toolkit_copy)) {
          keep(i);
          break;
        }
        // The event is neither recorded nor kept, so the command has no effect here.
        if (strip.clipboard_off) break;
        if (auto content = walk_paste_content(ev)) walk_merge(b.routed_paste, *content);
        const Key chord_key = command == EditCommand::Cut ? Key::X : command == EditCommand::Copy ? Key::C : Key::V;
        const KeyPress made =
            walk_made_press(chord_key, Mods{.cmd = true, .ctrl = m.ctrl, .alt = m.alt, .shift = m.shift});
        // The same chord may already have come as a key press in this pass; a second shortcut for
        // it would run the command twice.
        const bool already = std::any_of(b.editor_keys.begin(), b.editor_keys.end(), [&](const Shortcut& sc) {
          return sc.phase == ShortcutPhase::Press && sc.press.mods == made.mods && sc.press.key == made.key;
        });
        if (!already) {
          // Here the chord goes through the whole strip, so claims and edit chords can take it. In
          // the other branch it is queued directly, with no press behind it.
          if (strip.editor_kind_two) {
            (void)strip.press(b, chord_key, made, false, in.source, in.time);
          } else {
            b.editor_keys.push_back(walk_made_shortcut(b, 0, made, ShortcutPhase::Press, in));
          }
        }
        break;
      }
      case EK::PointerPress:
        alt.spoiled = true;
        keep(i);
        break;
      case EK::ModsChange: {
        const Mods last = alt.mods.value_or(Mods{});
        const Mods now = k.mods;
        // A change of Shift alone is not recorded. The size stored with it places the change among
        // the shortcuts: 2 means after the first two.
        if (now.cmd != last.cmd || now.ctrl != last.ctrl || now.alt != last.alt) {
          b.mods_changes.emplace_back(b.editor_keys.size(), now);
        }
        if (now.alt) {
          // Alt going down starts a new tap, spoiled from the start while the tracker is blocked.
          // Any other modifier held with it spoils the tap as well.
          if (!alt.alt_down) alt.spoiled = alt.blocked;
          if (now.shift || now.cmd || now.ctrl) alt.spoiled = true;
        } else if (alt.alt_down && !alt.spoiled && !strip.alt_code_ended && (strip.alt_tap_list || strip.non_mac)) {
          // Reached when Alt goes up after a clean tap. The editor's mark wins over the list; off
          // macOS with neither present, the tap sets nothing.
          if (strip.alt_tap_mark) {
            b.alt_tap_editor = true;
          } else if (strip.alt_tap_list) {
            b.alt_tap_menu = true;
          }
        }
        // Stored last, since the tests above compare with the state before this event.
        alt.mods = now;
        alt.alt_down = now.alt;
        keep(i);
        break;
      }
      case EK::KeyState:
        alt.blocked = k.down;
        if (k.down) alt.spoiled = true;
        keep(i);
        break;
      case EK::Access:
        b.access_requests.push_back(std::get<gui::event::AccessibilityAction>(ev).request);
        keep(i);
        break;
      case EK::PointerRelease:
      case EK::Other:
        keep(i);
        break;
    }
  }
  // Cuts off the slots of taken and deferred events, which may hold moved-from values.
  events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());

  for (const auto& [mods, key, text] : b.observations) s.layout.observe(key, mods, *text);
  b.observations.clear();
  return out;
}

// ---- Gathering the strip's facts ----

namespace {

// Copies of the focus state, so they can be used after the access to that state has ended.
struct WalkFocusFacts {
  focus::FocusedRecord record{};
  std::optional<focus::registration::Stop> canvas{};  // the counted canvas stop
  bool tab_has_no_stop = false;
};

WalkFocusFacts walk_focus_facts(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<focus::State>::with(ctx, viewport, [](focus::State& s) noexcept {
    WalkFocusFacts out;
    out.record = s.record;
    // With nothing focused and no stop to go to, `input_hook` leaves plain Tab to the toolkit.
    out.tab_has_no_stop = s.focused_widget == gui::Id{} && s.stops.empty();
    // A canvas counts only while nothing is focused and the toolkit does not keep the keys.
    if (!s.record.editor_facts && !s.record.toolkit_keys) {
      const auto it = std::find_if(s.stops.begin(), s.stops.end(),
                                   [](const focus::StopRec& r) { return r.key_facts.canvas; });
      // The first canvas in stop order wins. Only the `Stop` part of the record is copied.
      if (it != s.stops.end()) out.canvas = static_cast<const focus::registration::Stop&>(*it);
    }
    return out;
  });
}

// A mask with only bits above these set does not cause the edit chords to be fetched.
constexpr std::uint8_t EDIT_LOW_BITS = 0x7F;

}  // namespace

// Builds the claims from the same sources as the pass does, but into a list of its own, leaving
// `strip_claims` as the last walk had it. The layout is returned as a copy.
std::optional<std::pair<Claims, Layout>> claims_press(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const WalkFocusFacts facts = walk_focus_facts(ctx, viewport);
  return frame::PerViewport<Stage>::with(ctx, viewport, [&](Stage& s) noexcept {
    Claims claims;
    stage_claims_into(facts.record, facts.canvas ? &*facts.canvas : nullptr, s, claims);
    return std::optional(std::pair{std::move(claims), s.layout});
  });
}

void reset_pass_flags(const gui::Context& ctx, gui::ViewportId viewport) {
  frame::PerViewport<Stage>::visit(ctx, viewport, [](Stage& s) noexcept {
    s.key_activity = false;
    s.stirred = false;
    s.paste_without_text = false;
  });
}

// Reads the facts a walk depends on, builds the strip from them and walks the input's events. The
// facts are read once, so a change of focus or pointer during the walk shows only in the next
// pass.
Walked input_hook(const gui::Context& ctx, gui::RawInput& input) {
  const gui::ViewportId viewport = input.viewport_id;
  reset_pass_flags(ctx, viewport);

  const WalkFocusFacts facts = walk_focus_facts(ctx, viewport);
  const focus::FocusedRecord& rec = facts.record;
  const std::optional<focus::registration::KeyFacts>& key_facts = rec.editor_facts;
  const focus::registration::Stop* canvas = facts.canvas ? &*facts.canvas : nullptr;

  // `mask_source` decides whether edit chords are looked up at all, and `toolkit_mask` which
  // commands the toolkit handles. A focused editor that is not the toolkit's sets only the first.
  tovrin_behavior::intent::EditCommands toolkit_mask{};
  const tovrin_behavior::intent::EditCommands* mask_source = nullptr;
  if (key_facts) {
    mask_source = &key_facts->edit_mask;
    if (rec.toolkit_editor) toolkit_mask = key_facts->edit_mask;
  } else if (canvas != nullptr) {
    mask_source = &canvas->key_facts.edit_mask;
    toolkit_mask = canvas->key_facts.edit_mask;
  }
  // The edit chords matter only when some edit command could be taken.
  std::shared_ptr<const commands::board::EditChords> edits;
  if (mask_source != nullptr && (mask_source->bits & EDIT_LOW_BITS) != 0) edits = commands::board::edit_chords(ctx);
  const auto windows = commands::board::window_shortcuts(ctx);

  const bool non_mac = windows::shell::os_of(ctx) != windows::shell::Os::MacOs;
  const bool pointer_busy = pointer::press_captured(ctx) || drag::running(ctx);
  const bool sampler_space = sampler::hole_takes_space(ctx);
  const bool alt_code_ended = toolkit::input::take_alt_code_ended(ctx, viewport);
  const WalkInput walk_in{.layout_marker = toolkit::input::layout_marker(ctx, viewport),
                          .pending_paste = commands::board::has_pending_paste(ctx, viewport),
                          .source = 0,
                          .time = input.time.value_or(0.0)};

  // Only a focused editor that is not the toolkit's accepts commands here, and in that case
  // `toolkit_mask` stays empty, so no command goes to both.
  const auto edit_accepts = [&](EditCommand c) {
    return key_facts && !rec.toolkit_editor && key_facts->edit_mask.contains(c);
  };
  const auto runs_now = [&](const Chord& c) { return commands::board::runs_now(ctx, viewport, c); };

  return frame::PerViewport<Stage>::with(ctx, viewport, [&](Stage& s) noexcept {
    // Must run before the strip is built, which reads `strip_claims`.
    stage_claims_into(rec, canvas, s, s.strip_claims);
    // The strip's spans point into `edits` and `windows`; these locals keep the chords alive until
    // the walk has ended. The lambda is `noexcept`, so an exception thrown in the walk ends the
    // program.
    const Strip strip{
        .edit_accepts = edit_accepts,
        .edit_chords = edits ? std::span<const std::pair<EditCommand, Chord>>(*edits)
                             : std::span<const std::pair<EditCommand, Chord>>(),
        .window_shortcuts = windows ? std::span<const std::pair<WindowShortcut, Chord>>(*windows)
                                    : std::span<const std::pair<WindowShortcut, Chord>>(),
        .runs_now = runs_now,
        .layout = s.layout,
        .claims = s.strip_claims,
        .toolkit_edit_mask = toolkit_mask,
        .non_mac = non_mac,
        .editor_keeps_tab = key_facts && key_facts->keeps_keys == focus::registration::KeptKeys::Tab,
        .ctrl_tab_leaves = rec.ctrl_tab_leaves,
        .editor_kind_two = key_facts && key_facts->key_kind == focus::registration::KeyOwner::Recorder,
        .pointer_busy = pointer_busy,
        .alt_tap_mark = key_facts && key_facts->alt_tap_mark,
        .sampler_space = sampler_space,
        .toolkit_keys = rec.toolkit_keys,
        .toolkit_tab = rec.toolkit_tab || facts.tab_has_no_stop,
        .toolkit_editor = rec.toolkit_editor,
        .toolkit_copy = rec.toolkit_copy,
        .alt_tap_list = !s.alt_tap_owners.empty(),
        .clipboard_off = rec.menu_owner != gui::Id{},
        .alt_code_ended = alt_code_ended,
        // No environment value asks for queued repeats yet.
        .queue_repeats = false,
    };
    return walk(s, strip, input.events, walk_in);
  });
}

// The first panel shortcut that matches the press decides. If its command is missing or disabled
// the answer is nothing, even when a later shortcut would match too.
std::optional<frame::ChromeKind> chrome_toggle_of(const gui::Context& ctx, const KeyPress& press) {
  const bool non_mac = windows::shell::os_of(ctx) != windows::shell::Os::MacOs;
  const Layout layout = with_stage(ctx, [](Stage& s) noexcept { return s.layout; });
  const auto shortcuts = commands::board::window_shortcuts(ctx);
  if (!shortcuts) return std::nullopt;
  for (const auto& [shortcut, chord] : *shortcuts) {
    if (shortcut.kind() != WindowShortcut::Kind::TogglePanels || !layout.matches(chord, press, non_mac)) continue;
    const bool keep_tools = shortcut.keep_tools();
    const commands::CommandRef command{keep_tools ? "window.toggle_panels_keep_tools" : "window.toggle_panels", nullptr};
    const auto state = commands::board::read(ctx, commands::Reader::focus(), command);
    if (!state || !state->enabled) return std::nullopt;
    return keep_tools ? frame::ChromeKind::PanelsKeepTools : frame::ChromeKind::Panels;
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::runtime::keys::input
