// The key input walk over scripted event lists: what lands in the batch, what stays in the
// toolkit's list and what waits for the next pass.

#include <gtest/gtest.h>

#include <gui/event.hpp>
#include <gui/keys.hpp>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <tovrin_keymap/chord.hpp>
#include "runtime/keys/input.hpp"

namespace tovrin_ui_contract::runtime::keys::input {
namespace keys_walk_test {
namespace {

namespace ev = gui::event;
using G = gui::Key;

// Scripts lists of toolkit events, sends them through `walk`, and checks three results rendered as
// short strings: the filled parts of the batch, the events left in the list, and the events
// deferred. `run` turns a Facts into the Strip that `walk` needs and stores what comes back in an
// Outcome. The Stage inside that Outcome carries held keys, swallowed keys, claims and the learned
// layout from one walk to the next. Table rows therefore start with a new Outcome each, while the
// tests on lasting state reuse one and call `walk` again.
gui::Event down(G k, gui::Modifiers m = {}, bool repeat = false) {
  return ev::Key{.key = k, .physical_key = k, .pressed = true, .repeat = repeat, .modifiers = m};
}
gui::Event up(G k, gui::Modifiers m = {}) { return ev::Key{.key = k, .physical_key = k, .pressed = false, .modifiers = m}; }
gui::Event text(const char* t) { return ev::Text{t}; }
gui::Event mods(gui::Modifiers m) { return ev::ModifiersChanged{m}; }
gui::Event click(bool pressed) { return ev::PointerButton{.pos = {5, 5}, .pressed = pressed}; }
// Both flags are set because they are read in different places: `name_of` prints "^" from ctrl,
// while the claimed and edit chords below are written with cmd. K pressed under CTRL is expected
// to hit the claim on cmd+K.
constexpr gui::Modifiers CTRL{.ctrl = true, .command = true};
constexpr gui::Modifiers ALT{.alt = true};
constexpr gui::Modifiers NONE{};

// Short names of events, for the expected lists.
std::string name_of(const gui::Event& e) {
  // Only ctrl shows in the name. F pressed with Alt held reads "F+", the same as F alone, while
  // the Copy key under CTRL reads "^Copy+".
  if (const auto* k = std::get_if<ev::Key>(&e)) {
    return fmt::format("{}{}{}", k->modifiers.ctrl ? "^" : "", gui::key_name(k->key), k->pressed ? "+" : "-");
  }
  if (const auto* t = std::get_if<ev::Text>(&e)) return fmt::format("'{}'", t->text);
  if (std::holds_alternative<ev::Copy>(e)) return "copy";
  if (std::holds_alternative<ev::Cut>(e)) return "cut";
  if (std::holds_alternative<ev::Paste>(e)) return "paste";
  if (std::holds_alternative<ev::ModifiersChanged>(e)) return "mods";
  if (const auto* b = std::get_if<ev::PointerButton>(&e)) return b->pressed ? "click+" : "click-";
  // The flag isn't read, so the name fits only lists that send false, as the ones here do.
  if (std::holds_alternative<ev::WindowFocused>(e)) return "unfocus";
  return "other";
}

std::string names(const std::vector<gui::Event>& list) {
  std::string out;
  // The separator is chosen before the append, so `out.empty()` still tells whether this is the
  // first name. An empty list gives an empty string, which is how a row says that nothing is left
  // or deferred.
  for (const auto& e : list) out += (out.empty() ? "" : " ") + name_of(e);
  return out;
}

// The batch's non-empty parts in one line.
std::string summary(const Batch& b) {
  std::string out;
  // A part with nothing in it is left out, so an expected string also asserts that each part it
  // doesn't mention is empty. "edits 1, editor paste" fails if a press was recorded too.
  const auto part = [&](const char* label, std::size_t n) {
    if (n != 0) out += fmt::format("{}{} {}", out.empty() ? "" : ", ", label, n);
  };
  // The order of these calls fixes the order of words in the expected strings, whatever the order
  // of events: a claim is printed after typed text and before editor keys. Moving a line means
  // rewriting the rows.
  part("presses", b.presses.size());
  part("typed", b.typed.size());
  part("edits", b.edit_uses.size());
  part("tabs", b.tab_presses.size());
  part("escapes", b.escapes.size());
  part("claims", b.claim_hits.size());
  part("editor keys", b.editor_keys.size());
  part("mods changes", b.mods_changes.size());
  if (b.editor_paste) out += out.empty() ? "editor paste" : ", editor paste";
  if (b.routed_paste) out += out.empty() ? "routed paste" : ", routed paste";
  if (b.alt_tap_menu) out += out.empty() ? "alt menu" : ", alt menu";
  if (b.alt_tap_editor) out += out.empty() ? "alt editor" : ", alt editor";
  if (b.window_unfocused) out += out.empty() ? "unfocused" : ", unfocused";
  return out;
}

// Takes the key first, the reverse of Chord's own order, so that a chord without modifiers can be
// written as `ch(Key::Q)`.
Chord ch(Key k, Mods m = {}) { return Chord{m, k}; }

// What a row can vary about one walk. A row names only what differs from the defaults. As edits
// are accepted by default, a row about the toolkit's own copy or a menu owner has to turn
// `accepts_edits` off first.
struct Facts {
  std::vector<Chord> taken{};
  // One answer for all edit commands, so a single walk cannot accept a copy and refuse a paste.
  bool accepts_edits = true;
  bool toolkit_copy = false;
  bool clipboard_off = false;
  bool non_mac = true;
  bool alt_tap_mark = false;
  bool alt_tap_list = false;
  bool alt_code_ended = false;
  bool pending_paste = false;
};

// `run` overwrites `walked` and `left` on each call but hands the same `stage` to `walk` again.
// Reusing an Outcome therefore continues the earlier input state.
struct Outcome {
  Stage stage{};
  Walked walked{};
  std::vector<gui::Event> left{};
};

// The events come by value because `walk` edits the list in place, and the table's own rows are
// const.
void run(Outcome& o, const Facts& f, std::vector<gui::Event> events) {
  // Only Copy and Paste have a chord, both on cmd. C under CTRL thus ends as "edits 1" with an
  // empty list when edits are accepted, and its release leaves as well.
  const std::vector<std::pair<EditCommand, Chord>> edits = {{EditCommand::Copy, ch(Key::C, {.cmd = true})},
                                                           {EditCommand::Paste, ch(Key::V, {.cmd = true})}};
  // The claims are put in the stage before the Strip is built, since the Strip takes them from
  // there. A later walk on the same Outcome can then pass `o.stage.strip_claims` and go on with
  // the same claims.
  o.stage.strip_claims = Claims{f.taken, {}};
  const auto accepts = [&](EditCommand) { return f.accepts_edits; };
  const auto runs = [](const Chord&) { return false; };
  const Strip strip{.edit_accepts = accepts, .edit_chords = edits, .window_shortcuts = {}, .runs_now = runs,
                    .layout = o.stage.layout, .claims = o.stage.strip_claims, .non_mac = f.non_mac,
                    .alt_tap_mark = f.alt_tap_mark, .toolkit_copy = f.toolkit_copy, .alt_tap_list = f.alt_tap_list,
                    .clipboard_off = f.clipboard_off, .alt_code_ended = f.alt_code_ended};
  // The move into `left` has to follow the walk, because `left` must show the list after events
  // were taken out.
  o.walked = walk(o.stage, strip, events, WalkInput{.pending_paste = f.pending_paste, .time = 2.0});
  o.left = std::move(events);
}

// All three strings are compared whole, and an empty one asserts that there is nothing. The name
// only labels a failure.
struct Row {
  const char* name;
  Facts facts;
  std::vector<gui::Event> events;
  const char* batch;
  const char* left;
  const char* deferred;
};

// An event can be in the batch and in the toolkit's list at once. A+, 'a', A- gives one press, one
// typed text and two editor keys, for the press and the release, and all three events stay. With a
// Tab in the middle, the release of A falls behind the stop: editor keys drop to 1 and "Tab+ Tab-
// A-" is deferred.
TEST(KeyWalk, EventListsGiveTheirBatchAndWhatTheToolkitKeeps) {
  const Facts editor{.accepts_edits = true};
  const Facts plain{.accepts_edits = false};
  // A text without a key event still counts as a press, unless its key is claimed: then the claim
  // takes the place of the press and the editor key, and the text stays in the list. With
  // `non_mac` false, Alt+Q typing "q" hits the claim on plain Q, but Alt+E typing "é" doesn't hit
  // the claim on E, as the character is no longer the key's own.
  const std::vector<Row> rows = {
      {"a typed key stays with the toolkit", plain, {down(G::A), text("a"), up(G::A)},
       "presses 1, typed 1, editor keys 2", "A+ 'a' A-", ""},
      {"a Tab after a typed key waits with all after it", plain, {down(G::A), text("a"), down(G::Tab), up(G::Tab), up(G::A)},
       "presses 1, typed 1, editor keys 1", "A+ 'a'", "Tab+ Tab- A-"},
      {"a Tab first is handled at once and its release swallowed", plain, {down(G::Tab), up(G::Tab), down(G::B)},
       "presses 1, tabs 1, editor keys 1", "B+", ""},
      {"an Escape after a pointer release waits", plain, {click(true), click(false), down(G::Escape)},
       "", "click+ click-", "Escape+"},
      {"an Escape before the release is handled", plain, {click(true), down(G::Escape), up(G::Escape), click(false)},
       "escapes 1", "click+ click-", ""},
      {"an edit shortcut leaves with its release", editor, {down(G::C, CTRL), up(G::C, CTRL)}, "edits 1", "", ""},
      {"a claimed press leaves with its release", Facts{.taken = {ch(Key::K, {.cmd = true})}},
       {down(G::K, CTRL), up(G::K, CTRL)}, "claims 1", "", ""},
      {"a copy the editor takes", editor, {ev::Copy{}}, "edits 1", "", ""},
      {"a copy the toolkit's copy keeps", Facts{.accepts_edits = false, .toolkit_copy = true}, {ev::Copy{}}, "",
       "copy", ""},
      {"a copy under a menu owner is dropped", Facts{.accepts_edits = false, .clipboard_off = true}, {ev::Copy{}}, "",
       "", ""},
      {"a paste nobody takes becomes a chord", plain, {ev::Paste{"x"}}, "editor keys 1, routed paste", "", ""},
      {"a paste into the editor", editor, {ev::Paste{"x"}}, "edits 1, editor paste", "", ""},
      {"a requested paste goes to the board only", Facts{.accepts_edits = true, .pending_paste = true},
       {ev::Paste{"x"}}, "", "", ""},
      {"a lone character runs as a press", plain, {text("q")}, "presses 1, typed 1, editor keys 1", "'q'", ""},
      {"a lone character of a claimed key", Facts{.taken = {ch(Key::Q)}}, {text("q")}, "typed 1, claims 1", "'q'", ""},
      {"Option with a claimed key's character", Facts{.taken = {ch(Key::Q)}, .non_mac = false},
       {down(G::Q, ALT), text("q")}, "presses 1, typed 1, claims 1, editor keys 1", "Q+ 'q'", ""},
      {"Option typing an accent claims nothing", Facts{.taken = {ch(Key::E)}, .non_mac = false},
       {down(G::E, ALT), text("é")}, "presses 1, typed 1, editor keys 1", "E+ 'é'", ""},
      {"a clean Alt tap for the editor", Facts{.alt_tap_mark = true}, {mods(ALT), mods(NONE)},
       "mods changes 2, alt editor", "mods mods", ""},
      {"a clean Alt tap for the menu", Facts{.alt_tap_list = true}, {mods(ALT), mods(NONE)},
       "mods changes 2, alt menu", "mods mods", ""},
      {"an Alt tap spoiled by a key", Facts{.alt_tap_list = true}, {mods(ALT), down(G::F, ALT), mods(NONE)},
       "presses 1, editor keys 1, mods changes 2", "mods F+ mods", ""},
      {"an Alt tap spoiled by a click", Facts{.alt_tap_list = true}, {mods(ALT), click(true), mods(NONE)},
       "mods changes 2", "mods click+ mods", ""},
      {"an Alt tap after an Alt code", Facts{.alt_tap_list = true, .alt_code_ended = true}, {mods(ALT), mods(NONE)},
       "mods changes 2", "mods mods", ""},
      {"an Alt tap on macOS without a menu list", Facts{.non_mac = false, .alt_tap_mark = false},
       {mods(ALT), mods(NONE)}, "mods changes 2", "mods mods", ""},
      {"Shift alone records no change", plain, {mods({.shift = true}), mods(NONE)}, "", "mods mods", ""},
      {"a window losing focus", plain, {ev::WindowFocused{false}}, "unfocused", "unfocus", ""},
  };
  for (const auto& r : rows) {
    // A shared Outcome would let rows affect each other: the row with an Alt tap spoiled by F
    // never releases F, which would still be held in the next row.
    Outcome o;
    run(o, r.facts, r.events);
    EXPECT_EQ(summary(o.stage.batch), r.batch) << r.name;
    EXPECT_EQ(names(o.left), r.left) << r.name;
    EXPECT_EQ(names(o.walked.deferred), r.deferred) << r.name;
  }
}

TEST(KeyWalk, HeldAndSwallowedKeysLastAcrossPasses) {
  Outcome o;
  const Facts f{.taken = {ch(Key::K, {.cmd = true})}};
  // The second A is sent with `repeat` false and no release before it, so the repeat checked below
  // can only come from the keys the stage holds.
  run(o, f, {down(G::A), down(G::K, CTRL), down(G::A)});
  // K counts as held although its press was swallowed, so being held doesn't depend on whether the
  // toolkit got the key.
  EXPECT_EQ(o.stage.held_keys, (std::vector{Key::A, Key::K}));
  EXPECT_EQ(o.stage.swallowed_keys, std::vector{Key::K});
  const Batch& b = o.stage.batch;
  ASSERT_EQ(b.presses.size(), 2U);
  EXPECT_TRUE(b.presses[1].repeat) << "a key already down repeats";
  // An index into the list that is left, not into the script. K is gone, so the list is A+ A+ and
  // the second A stands at 1 instead of 2.
  EXPECT_EQ(b.presses[1].kept_at, 1U);
  EXPECT_EQ(b.presses[1].also_held.size(), 1U);
  EXPECT_EQ(b.presses[1].also_held[0], Key::K);
  EXPECT_EQ(b.editor_keys.size(), 1U) << "repeats are not queued for the editor";

  // The next pass: the swallowed key's release leaves, the other stays; losing focus empties the rest.
  std::vector<gui::Event> next = {up(G::K), ev::WindowFocused{false}};
  const auto refuse = [](EditCommand) { return false; };
  const auto idle = [](const Chord&) { return false; };
  const Strip strip{.edit_accepts = refuse, .edit_chords = {}, .window_shortcuts = {}, .runs_now = idle,
                    .layout = o.stage.layout, .claims = o.stage.strip_claims};
  (void)walk(o.stage, strip, next, {});
  // K's release was sent without modifiers and still leaves, so a swallowed key is matched by the
  // key and not by the chord. A's release never arrives; the lost focus is what clears it from the
  // held keys.
  EXPECT_EQ(names(next), "unfocus");
  EXPECT_TRUE(o.stage.held_keys.empty());
  EXPECT_TRUE(o.stage.swallowed_keys.empty());
}

TEST(KeyWalk, KeysWithoutIdentityNeverHoldOrClaim) {
  Outcome o;
  // Built without `down`, which would fill in `physical_key` as well. Although C under cmd is
  // claimed, the separate Copy key must not count as that chord, and it stays in the list.
  run(o, Facts{.taken = {ch(Key::C, {.cmd = true})}}, {ev::Key{.key = G::Copy, .pressed = true, .modifiers = CTRL}});
  EXPECT_TRUE(o.stage.held_keys.empty());
  EXPECT_TRUE(o.stage.batch.claim_hits.empty());
  EXPECT_EQ(names(o.left), "^Copy+");
}

TEST(KeyWalk, TypedTextTeachesTheLayoutUntilTheLayoutChanges) {
  Outcome o;
  run(o, Facts{.accepts_edits = false},
      {ev::Key{.key = G::Z, .physical_key = G::Y, .pressed = true}, text("z")});
  // The letter is filed under the physical key, Y, and not under the key Z that the toolkit
  // reported.
  EXPECT_EQ(o.stage.layout.letters.at(Key::Y), U'z');
  EXPECT_EQ(o.stage.batch.presses[0].text_at, 0U);

  const auto refuse = [](EditCommand) { return false; };
  const auto idle = [](const Chord&) { return false; };
  const Strip strip{.edit_accepts = refuse, .edit_chords = {}, .window_shortcuts = {}, .runs_now = idle,
                    .layout = o.stage.layout, .claims = o.stage.strip_claims};
  // An empty list shows that the marker alone decides. No marker equals the state after the first
  // run and keeps the letters; going from none to true clears them.
  std::vector<gui::Event> none;
  (void)walk(o.stage, strip, none, WalkInput{.layout_marker = std::nullopt});
  EXPECT_FALSE(o.stage.layout.letters.empty()) << "an unchanged marker keeps what was learned";
  (void)walk(o.stage, strip, none, WalkInput{.layout_marker = true});
  EXPECT_TRUE(o.stage.layout.letters.empty());
}

TEST(KeyWalk, PastesTheBoardWaitsForMergePartByPart) {
  Outcome o;
  const auto image = std::make_shared<const gui::ColorImage>();
  // Text and image are merged separately: "b" replaces "a", while the image delivered between them
  // survives the later text. All three events leave the list.
  run(o, Facts{.pending_paste = true}, {ev::Paste{"a"}, ev::PasteImage{image}, ev::Paste{"b"}});
  ASSERT_TRUE(o.walked.board_paste.has_value());
  EXPECT_EQ(*o.walked.board_paste->text, "b");
  // Compares shared pointers, so the very image object that was delivered has to come through.
  EXPECT_EQ(o.walked.board_paste->image, image) << "a paste without an image keeps the delivered one";
  EXPECT_EQ(names(o.left), "");
  EXPECT_FALSE(o.stage.batch.editor_paste.has_value()) << "the editor never sees a requested paste";
  EXPECT_TRUE(o.stage.batch.edit_uses.empty());
}

TEST(KeyWalk, ModalityFollowsTheDecidingEvents) {
  Outcome o;
  // The same two events in both orders show that the last one decides: true when the key comes
  // last, false when the click does. The third walk has only an unchanged modifier state and gives
  // no value, so the answer isn't carried over from the walk before.
  run(o, Facts{}, {click(true), down(G::A)});
  EXPECT_EQ(o.walked.modality, true);
  run(o, Facts{}, {down(G::A), click(true)});
  EXPECT_EQ(o.walked.modality, false);
  run(o, Facts{}, {mods(NONE)});
  EXPECT_EQ(o.walked.modality, std::nullopt);
  EXPECT_FALSE(o.stage.stirred);
}

}  // namespace
}  // namespace keys_walk_test
}  // namespace tovrin_ui_contract::runtime::keys::input
