// The key stage as components use it: their intents handed out and settled back, single takes,
// editor input, resets and context requests; key nodes and redirects; claims, captures and fired
// claims; and the routing queries.

#include <gtest/gtest.h>

#include <gui/id.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/editor.hpp>
#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/keys/claims.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/nodes.hpp>
#include "runtime/keys/route.hpp"
#include <tovrin_ui_contract/runtime/keys/stage.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::keys {
namespace keys_stage_test {
namespace {

using intents::Intents;
using tovrin_behavior::editor::EditorInput;
using tovrin_behavior::intent::MoveMods;
using tovrin_behavior::part::PartKey;

// Ids come from the name alone, so a seed and a later lookup that use the same literal meet at the
// same node.
gui::Id id(const char* name) { return gui::Id::make(name); }

// Default modifiers, so a test that uses this helper looks at the direction and nothing else.
Intent move(NavMove m) { return Intent{Intent::Move{m, MoveMods{}}}; }
Intent text(const char* t) { return Intent{Intent::Text{tovrin_behavior::intent::SharedText(t)}}; }
const Intent CONFIRM{Intent::Confirm{}};
const Intent DISMISS{Intent::Dismiss{}};

// Command is the one modifier this helper can set; the rest keep their defaults.
Chord chord(Key k, bool cmd = false) { return Chord{Mods{.cmd = cmd}, k}; }

// Seeds the node's bundle with items from presses 0, 1, 2, ...
void seed(const gui::Context& ctx, const NodeKey& node, std::vector<Intent> items, bool mirrors = false) {
  // Appends to the bundle and creates it if the node has none, so a second call for the same node
  // adds to the first call's items. The press counter starts again at 0 on each call, so press
  // numbers are unique within one call but not across two.
  with_stage(ctx, [&](Stage& s) noexcept {
    std::uint64_t at = 0;
    for (auto& i : items) s.routed[node].items.push_back(Item{std::move(i), std::pair{at++, false}, mirrors});
  });
}

// Lists the kinds of intent still in the node's bundle, in order, as variant indices. Payloads are
// not compared: a text "a" and a text "b" look alike here. The lookup goes through find because
// operator[] would create the bundle that a test may want to prove absent. A missing bundle and an
// empty one both give an empty list.
std::vector<std::size_t> kinds(const gui::Context& ctx, const NodeKey& node) {
  return with_stage(ctx, [&](Stage& s) noexcept {
    std::vector<std::size_t> out;
    if (const auto it = s.routed.find(node); it != s.routed.end()) {
      for (const Item& i : it->second.items) out.push_back(i.intent.index());
    }
    return out;
  });
}

// ---- Intents handed out and settled back ----

TEST(KeyIntents, SettleRemovesWhatWasTakenByIndex) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  const NodeKey node = id("field");
  seed(c, node, {CONFIRM, DISMISS, text("a")});
  Intents in = intents::intents_of(c, node, 0);
  ASSERT_EQ(in.items.size(), 3U);
  // The seed numbered the presses 0, 1, 2, so the item at index 1 reports press 1.
  EXPECT_EQ(in.press(1), (PressMark{std::pair{1U, false}}));
  EXPECT_EQ(in.press(7), std::nullopt) << "beyond the end reads none";
  // The bool beside each intent is its taken mark. Setting it changes the copy alone; the stage's
  // bundle stays whole until settle matches the marks to it by index. Here index 1 goes and
  // indices 0 and 2 remain, in their old order.
  in.items[1].second = true;
  intents::settle(c, node, in);
  EXPECT_EQ(kinds(c, node), (std::vector{CONFIRM.index(), text("a").index()}));

  // A node without a bundle: an empty copy, and settling it changes nothing.
  const Intents none = intents::intents_of(c, NodeKey{id("other")}, 0);
  EXPECT_TRUE(none.items.empty());
  intents::settle(c, NodeKey{id("other")}, none);
  // Asks the map itself, since kinds could not tell a bundle that was never made from one that was
  // made empty.
  EXPECT_FALSE(with_stage(c, [](Stage& s) noexcept { return s.routed.contains(NodeKey{id("other")}); }));
}

// Two seeds fill one bundle: items 0 and 1 are marked as mirrored, item 2 is not. Read with 1 as
// the last argument, Left at index 0 comes back as Right, Up at index 1 has no horizontal side to
// swap, and Left at index 2 stays because its mark is off.
TEST(KeyIntents, RightToLeftSwapsOnlyMirroredHorizontalMoves) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  const NodeKey node = id("list");
  seed(c, node, {move(NavMove::Left), move(NavMove::Up)}, true);
  seed(c, node, {move(NavMove::Left)}, false);
  const Intents rtl = intents::intents_of(c, node, 1);
  const auto move_of = [&](std::size_t i) { return std::get<Intent::Move>(rtl.items[i].first.kind).move; };
  EXPECT_EQ(move_of(0), NavMove::Right);
  EXPECT_EQ(move_of(1), NavMove::Up);
  EXPECT_EQ(move_of(2), NavMove::Left) << "not mirrored";
  // A second read of the same bundle, now with 0. It would give Right if the swap had been written
  // back to the stage instead of being made on the copy handed out.
  const Intents ltr = intents::intents_of(c, node, 0);
  EXPECT_EQ(std::get<Intent::Move>(ltr.items[0].first.kind).move, NavMove::Left) << "the stage keeps the left move";
}

TEST(KeyIntents, EditorInputTakesOneItemAtATimeByMode) {
  using tovrin_ui_contract::runtime::focus::registration::KeptKeys;
  // One row per mode: the intents put in, and the kinds that repeated takes must give before they
  // run dry.
  struct Case {
    const char* name;
    KeptKeys mode;
    std::vector<Intent> items;
    std::vector<std::size_t> want;  // EditorInput kinds, one per call until none
  };
  // The indices are read from built values, so the expectations hold if the order of the variant's
  // alternatives changes.
  const std::size_t CARET = EditorInput{EditorInput::Caret{}}.kind.index();
  const std::size_t INSERT = EditorInput{EditorInput::Insert{}}.kind.index();
  const std::size_t SUBMIT = EditorInput{EditorInput::Submit{}}.kind.index();
  const std::vector<Case> cases = {
      {"left and right kept: up and down are skipped", KeptKeys::LeftRight, {move(NavMove::Up), text("a"), move(NavMove::Left)}, {INSERT, CARET}},
      {"no keys kept: every move is skipped", KeptKeys::None, {move(NavMove::Left), text("a"), text("b")}, {INSERT, INSERT}},
      {"Tab kept: every move is taken", KeptKeys::Tab, {move(NavMove::Down), CONFIRM}, {CARET, SUBMIT}},
      {"no editor input", KeptKeys::Tab, {Intent{Intent::ContextMenu{}}}, {}},
  };
  for (const auto& c : cases) {
    Intents in;
    // Items and presses run in parallel by index, so both grow together. Every item gets press 9,
    // which lets the loop below check the press without knowing which item was taken.
    for (const auto& i : c.items) {
      in.items.emplace_back(i, false);
      in.presses.push_back(std::pair{9U, true});
    }
    std::vector<std::size_t> got;
    // Each take has to use up its item, or this loop would not end. In the first row, Up is passed
    // over, text "a" gives an insert, Left gives a caret move, and the third call finds nothing.
    // An item the mode skips does not block those behind it.
    while (auto taken = in.take_editor_input(c.mode)) {
      EXPECT_EQ(taken->first, intents::PressOf{9U}) << c.name;
      got.push_back(taken->second.kind.index());
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
  // A submit made by the runtime carries no press and no Shift.
  Intents made;
  // The presses list is left empty here, shorter than the items, and the take answers with no
  // press instead of reading past its end.
  made.items.emplace_back(CONFIRM, false);
  const auto taken = made.take_editor_input(KeptKeys::Tab);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(taken->first);
  EXPECT_EQ(taken->second, EditorInput{EditorInput::Submit{false}});
}

// A measuring run may go through the same component code as the real one, so a take or a settle
// inside it must leave the intents for the real run.
TEST(KeyIntents, MeasuringRunsTakeAndSettleNothing) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  // The default NodeKey names the window-level bundle, the one that answers when no stop has
  // focus.
  seed(c, NodeKey{}, {DISMISS});
  seed(c, NodeKey{id("f")}, {CONFIRM});
  Intents in = intents::intents_of(c, NodeKey{id("f")}, 0);
  // Marked before the measuring run, so the settle inside it has something it would otherwise
  // remove.
  in.items[0].second = true;
  measure::measuring(c, [&] {
    EXPECT_FALSE(intents::take_untaken(c, DISMISS));
    intents::settle(c, NodeKey{id("f")}, in);
  });
  EXPECT_EQ(kinds(c, NodeKey{id("f")}).size(), 1U);
  EXPECT_TRUE(intents::holds(c, NodeKey{}, DISMISS));
  // With no stop focused the window-level bundle gives the intent, once.
  EXPECT_TRUE(intents::take_untaken(c, DISMISS));
  // The first take used up the single seeded Dismiss.
  EXPECT_FALSE(intents::take_untaken(c, DISMISS));
}

TEST(KeyIntents, ResetsContextRequestsAndQueuedEdits) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  // A whole reset shows up in two places: as a Reset item in the node's bundle and as the
  // whole_reset flag on the copy handed out.
  intents::route_whole_reset(c, NodeKey{id("field")});
  const Intents in = intents::intents_of(c, NodeKey{id("field")}, 0);
  ASSERT_EQ(in.items.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<Intent::Reset>(in.items[0].first.kind));
  EXPECT_TRUE(in.whole_reset);

  const gui::Rect first = gui::Rect::from_min_size({1, 1}, {10, 10});
  // The two requests differ in both rectangle and part. The later one has no part, so the checks
  // below also show that it does not clear the part of the first.
  intents::request_context(c, id("list"), first, PartRef{PartKey("row"), 3});
  intents::request_context(c, id("list"), gui::Rect::from_min_size({5, 5}, {1, 1}), std::nullopt);
  EXPECT_EQ(intents::context_request(c, id("list")), first) << "the first request of a pass wins";
  EXPECT_EQ(intents::context_part(c, id("list")), (PartRef{PartKey("row"), 3}));
  EXPECT_EQ(intents::context_request(c, id("other")), std::nullopt);

  // `intents_of` above handed intents out: an edit now waits for the next pass.
  EXPECT_TRUE(route::queue_edit(c, NodeKey{id("field")}, EditCommand::Copy));
  // Clears by hand the mark that intents were handed out, so the next edit meets a stage where
  // nobody has read yet.
  with_stage(c, [](Stage& s) noexcept { s.intents_out = false; });
  // False means the edit did not have to wait: Paste goes straight into the node's bundle, where
  // holds finds an edit, and the queue still has Copy alone.
  EXPECT_FALSE(route::queue_edit(c, NodeKey{id("field")}, EditCommand::Paste));
  EXPECT_TRUE(intents::holds(c, NodeKey{id("field")}, Intent{Intent::Edit{}}));
  EXPECT_EQ(with_stage(c, [](Stage& s) noexcept { return s.queued_edits; }), std::vector{EditCommand::Copy});
}

// Works on a hand-built Intents with no stage behind it. A click is matched by the whole part, key
// and index together: row 2 is found, while row 1 and row without an index are not.
TEST(KeyIntents, AccessibilityRequestsByPartAndPredicate) {
  AccessRequest click{PartRef{PartKey("row"), 2}, AccessRequest::CLICK, std::nullopt};
  AccessRequest expand{PartRef{PartKey("row"), 2}, 4, std::nullopt};
  Intents in;
  in.items.emplace_back(Intent{Intent::Access{expand}}, false);
  in.items.emplace_back(Intent{Intent::Access{click}}, false);
  EXPECT_TRUE(in.access_click(PartRef{PartKey("row"), 2}));
  EXPECT_FALSE(in.access_click(PartRef{PartKey("row"), 1}));
  EXPECT_FALSE(in.access_click(PartKey("row"))) << "an index on one side only differs";
  const auto taken = in.take_access_where([](const AccessRequest& r) { return r.action == 4; });
  EXPECT_EQ(taken, expand);
  // The same predicate finds nothing the second time, because the first take used up the one
  // request with action 4.
  EXPECT_FALSE(in.take_access_where([](const AccessRequest& r) { return r.action == 4; }));
}

// ---- Key nodes ----

TEST(KeyNodes, RegistrationsRedirectsAndHoverDelete) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  // The value sent is true, so an empty expanded state after registering proves that it was
  // dropped and not held back for later.
  nodes::register_expanded(c, 7, true);  // before registering: dropped
  nodes::register_node(c, 7, id("a"), std::nullopt, true);
  // Call this only once node 7 is registered: a failed lookup would throw inside a noexcept lambda
  // and end the whole test program.
  const auto node7 = [&] { return with_stage(c, [](Stage& s) noexcept { return s.nodes.at(7); }); };
  EXPECT_EQ(node7().expanded, std::nullopt);
  nodes::register_expanded(c, 7, false);
  // Swaps the target id and part only. The node goes from a with no part to b with item_node 11,
  // while scrolls stays true and expanded stays false.
  nodes::redirect_node(c, 7, id("b"), PartRef{PartKey("item_node"), 11});
  EXPECT_EQ(node7(), (Node{id("b"), PartRef{PartKey("item_node"), 11}, true, false})) << "keeps scrolls and expanded";
  // Registering writes the whole record anew, which also clears expanded. The expanded state
  // therefore has to be given again after each registration, not just once.
  nodes::register_node(c, 7, id("a"), std::nullopt, false);
  EXPECT_EQ(node7(), (Node{id("a"), std::nullopt, false, std::nullopt})) << "registering again undoes the redirect";
  // Node 8 was never registered, and a redirect does not create it.
  nodes::redirect_node(c, 8, id("b"), PartRef{PartKey("item_node"), 1});
  EXPECT_FALSE(with_stage(c, [](Stage& s) noexcept { return s.nodes.contains(8); }));

  register_hover_delete(c, id("list"));
  register_hover_delete(c, id("list"));
  EXPECT_EQ(with_stage(c, [](Stage& s) noexcept { return s.hover_delete.size(); }), 1U);
}

// ---- Claims and captures ----

TEST(KeyClaims, CapturesDeduplicateAndPressesAreTakenOnce) {
  // Captures are kept once per component and chord, while claims are stored as often as they are
  // made: two equal calls to each leave one capture and two claims.
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  claims::capture(c, id("menu"), chord(Key::Up));
  claims::capture(c, id("menu"), chord(Key::Up));
  claims::claim(c, id("menu"), chord(Key::Up));
  claims::claim(c, id("menu"), chord(Key::Up));
  EXPECT_EQ(with_stage(c, [](Stage& s) noexcept { return s.captures.size(); }), 1U);
  EXPECT_EQ(with_stage(c, [](Stage& s) noexcept { return s.claims.size(); }), 2U);

  // Puts two claimed presses in place directly, so the takes below can be counted without routing
  // real input.
  with_stage(c, [](Stage& s) noexcept {
    s.claimed_presses = {{id("menu"), chord(Key::Up)}, {id("menu"), chord(Key::Up)}};
  });
  EXPECT_FALSE(claims::take_claimed(c, id("list"), chord(Key::Up))) << "another component's press";
  // Neither this take in a measuring run nor the one for list above uses up a press; both presses
  // are still there for the two takes that follow.
  EXPECT_FALSE(measure::measuring(c, [&] { return claims::take_claimed(c, id("menu"), chord(Key::Up)); }));
  EXPECT_TRUE(claims::take_claimed(c, id("menu"), chord(Key::Up)));
  EXPECT_TRUE(claims::take_claimed(c, id("menu"), chord(Key::Up))) << "two presses, two takes";
  EXPECT_FALSE(claims::take_claimed(c, id("menu"), chord(Key::Up)));
}

// The command's own chord order picks the winner, not the list a claim stands in or the order of
// the claims. In the second row B is a standing claim and A an ordinary one, and A wins because
// the command names it first.
TEST(KeyClaims, FiredClaimsGoByCommandChordOrder) {
  const Chord A = chord(Key::OpenBracket, true);
  const Chord B = chord(Key::CloseBracket, true);
  struct Case {
    const char* name;
    std::vector<Owned> standing;
    std::vector<Owned> claims;
    std::vector<Chord> own;
    // The expected owner carries the id the claim was made under, so a claim through the widget
    // gives body.w and not the stop's id.
    std::optional<Owned> want;
  };
  const std::vector<Case> cases = {
      {"only B claimed", {{id("body"), B}}, {}, {}, Owned{id("body"), B}},
      {"both claimed: the first command chord", {{id("body"), B}}, {{id("body"), A}}, {}, Owned{id("body"), A}},
      {"through the widget id", {{id("body.w"), A}}, {}, {}, Owned{id("body.w"), A}},
      {"the stop's own chords", {}, {}, {B}, Owned{id("body"), B}},
      {"another component's claim", {{id("other"), A}}, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh harness per row keeps the fired claims of one row out of the next row's count.
    tovrin_ui_testing::Harness h;
    with_stage(h.ctx(), [&](Stage& s) noexcept {
      s.standing_claims = c.standing;
      s.claims = c.claims;
    });
    const std::vector<Chord> command{A, B};
    EXPECT_EQ(claims::fire_claimed(h.ctx(), id("body"), id("body.w"), c.own, command), c.want) << c.name;
    // A claim that fires is recorded once on the stage; a search that finds nothing records
    // nothing.
    const auto fired = with_stage(h.ctx(), [](Stage& s) noexcept { return s.fired_claims; });
    EXPECT_EQ(fired.size(), c.want ? 1U : 0U) << c.name;
  }
}

// ---- Routing queries ----

TEST(KeyRoute, OwnerKindsByPriority) {
  struct Case {
    const char* name;
    // Empty means no stop at all, which is not the same as a stop with a plain kind.
    std::optional<route::KeyOwner> stop_kind;
    route::KeyOwner want;
  };
  using O = route::KeyOwner;
  // No overlay takes keys here: the layer answers the application layer.
  const Case cases[] = {{"no stop", std::nullopt, O::App},
                        {"a text entry", O::Text, O::Text},
                        {"a raw chord surface", O::Recorder, O::Recorder},
                        {"a plain control", O::Widget, O::Widget}};
  tovrin_ui_testing::Harness h;
  for (const auto& c : cases) {
    std::optional<focus::StopRec> stop;
    // The stop is built only for rows that have a kind, and the kind is the single fact that is
    // set on it.
    if (c.stop_kind) {
      stop.emplace();
      stop->key_facts.key_kind = *c.stop_kind;
    }
    EXPECT_EQ(route::owner_at(h.ctx(), stop, {}, std::nullopt), c.want) << c.name;
  }
}

TEST(KeyRoute, StageAnswers) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  EXPECT_FALSE(route::page_key_runs(c, route::KeyOwner::Text, true, Mods{}, Key::Home)) << "a text entry keeps Home";
  EXPECT_FALSE(route::page_key_runs(c, route::KeyOwner::Widget, true, Mods{}, Key::A)) << "no page key";

  // Fills the stage directly with a paste, an activated group member and changed shortcut state,
  // so each query below can be checked alone.
  with_stage(c, [](Stage& s) noexcept {
    s.pasted = std::pair{id("field"), ClipContent{std::make_shared<const std::string>("x"), nullptr}};
    s.activated[id("group.w")] = id("member");
    s.shortcuts.window_unfocused = true;
    s.shortcuts.state = {9, 9, 9, 9, 9};
  });
  EXPECT_FALSE(route::pasted(c, id("other")));
  ASSERT_TRUE(route::pasted(c, id("field")));
  EXPECT_TRUE(route::pasted(c, id("field"))) << "the paste stays for the pass";
  EXPECT_EQ(route::activated_member(c, id("group.w")), id("member"));
  // The lookup goes from the group's widget id to the member, not the other way round.
  EXPECT_EQ(route::activated_member(c, id("member")), std::nullopt);
  EXPECT_TRUE(route::take_shortcuts(c).window_unfocused);
  // Taking hands over the shortcut state and puts the starting values back, so the second take
  // shows none of the nines set above. A paste, by contrast, can be read repeatedly.
  const Shortcuts again = route::take_shortcuts(c);
  EXPECT_FALSE(again.window_unfocused);
  EXPECT_EQ(again.state, (std::array<std::uint8_t, 5>{2, 2, 1, 0, 0}));

  Stage stage;
  // The taken flags match the presses by index. All three are taken, yet one key ends up
  // swallowed: the second press has no key to swallow, and the third repeats Enter, which is
  // listed once.
  std::vector<Press> presses(3);
  presses[0].held_key = Key::Enter;
  presses[1].held_key = std::nullopt;  // a key without identity swallows nothing
  presses[2].held_key = Key::Enter;
  const bool taken[] = {true, true, true};
  route::withdraw_taken(stage, taken, presses);
  EXPECT_EQ(stage.swallowed_keys, std::vector{Key::Enter});
}

}  // namespace
}  // namespace keys_stage_test
}  // namespace tovrin_ui_contract::runtime::keys
