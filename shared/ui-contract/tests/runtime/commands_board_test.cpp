// The command board in a headless harness: command numbers, definitions from the registry and the
// host's catalog, state revisions, the gate's cached answers, pass liveness, and the key scopes a
// chain of registered widgets is matched in.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <memory>
#include <string>
#include <vector>

#include "command_sets.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_board_test {
namespace {

using board::Board;
using board::KeyScopes;
using board::Os;
using tovrin_keymap::chord::Key;
using tovrin_keymap::layout::KeyPress;
using tovrin_keymap::layout::Layout;

// Runs a function on the board kept in the context's pass state and passes its result on.
// Callbacks with nothing to report return 0.
template <class F>
auto on_board(const gui::Context& ctx, F&& f) {
  // The wrapper is noexcept, so an exception thrown by the function ends the program instead of
  // failing the test.
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept { return f(b); });
}

// Without an argument the command carries a JSON null, which is how the tests write a plain
// command.
CommandRef ref(std::string_view id, nlohmann::json arg = nullptr) { return CommandRef{std::string(id), std::move(arg)}; }

// A board with the runtime's and the test sets, and a key map for Linux.
class CommandsBoard : public ::testing::Test {
 protected:
  // Runs before each test and builds no key map. Tests that look up keys call with_keymap first,
  // and one test relies on its absence.
  void SetUp() override {
    board::install(ctx(), test_sets::load(test_sets::with_builtins(
                              {&registry::ENTRY<test_sets::PeekCommands>, &registry::ENTRY<test_sets::RivalCommands>})));
  }
  const gui::Context& ctx() const { return h.ctx(); }
  // Fixes the platform to Linux so that the chords do not depend on the machine running the tests.
  // The last argument leaves the hold switch off.
  void with_keymap() {
    on_board(ctx(), [](Board& b) {
      b.rebuild_keymap(Os::Linux, nullptr, false);
      return 0;
    });
  }
  // The board's change counter, read before and after a frame to see whether the frame changed
  // anything.
  std::uint64_t generation() { return on_board(ctx(), [](Board& b) { return b.generation; }); }

  // Part of the fixture, which gtest builds anew for each test, so numbers, definitions and held
  // commands do not carry over.
  tovrin_ui_testing::Harness h;
};

TEST_F(CommandsBoard, NumbersDefinitionsRevisionsAndGateAnswers) {
  on_board(ctx(), [](Board& b) {
    // Numbers are given from zero in the order the names are first asked for. Asking again for
    // "edit.copy" returns its old 0 and uses up no number, so "edit.paste" gets 2.
    EXPECT_EQ(b.number("edit.copy"), 0U);
    EXPECT_EQ(b.number("app.open"), 1U);
    EXPECT_EQ(b.number("edit.copy"), 0U);
    EXPECT_EQ(b.number("edit.paste"), 2U);

    EXPECT_EQ(b.def(ref("edit.copy"))->label, "Copy");
    EXPECT_EQ(b.def(ref("edit.copy", {{"any", 1}}))->label, "Copy");  // the registry looks at the id alone
    EXPECT_EQ(b.def(ref("app.open")), nullptr);                        // no catalog
    auto open = registry::build_def({"app.open", "Open…", "Application"});
    auto zoom = registry::build_def({"app.zoom", "Zoom", "Application"});
    // The same "app.open" that gave null above is found once the catalog is set, so definitions
    // come from the registry and from the host's catalog.
    b.catalog = AppCatalog::of({*open, *zoom}, {}, tovrin_keymap::keymap::typing::TypingPolicy::CommandOrFunction);
    EXPECT_EQ(b.def(ref("app.open"))->label, "Open…");
    EXPECT_EQ(b.def(ref("app.zoom", {{"to", 2}}))->label, "Zoom");  // key text unknown: the plain id
    auto broken = *b.catalog;
    // The catalog lists two commands, while this index sends "app.gone" to position 7. The lookup
    // has to check the position and give null.
    broken.index = std::make_shared<const AppCatalog::Index>(AppCatalog::Index{{"app.gone", 7}});
    b.catalog = broken;
    EXPECT_EQ(b.def(ref("app.gone")), nullptr);  // a position outside the list

    // Each bump moves the clock by one and stamps its key with the new value. The key without a
    // widget gets 1 and then 3, and the key with widget 9 gets 2.
    b.bump_state(2, std::nullopt);
    b.bump_state(2, gui::Id::from_hash(9));
    b.bump_state(2, std::nullopt);
    EXPECT_EQ(b.state_clock, 3U);
    EXPECT_EQ((b.state_generations.at({2, std::nullopt})), 3U);
    EXPECT_EQ((b.state_generations.at({2, gui::Id::from_hash(9)})), 2U);
    // The revision list keeps every bump, so it has three entries although only two keys were
    // touched.
    EXPECT_EQ(b.revisions.size(), 3U);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas of the template arguments and braces.
    EXPECT_EQ(b.revisions.back(), (std::pair<std::uint64_t, board::StateKey>{3, {2, std::nullopt}}));
    return 0;
  });
}

// Blocks one command, allows the others, and counts how often it is really asked.
class CountingGate : public board::CommandGate {
 public:
  board::GateAnswer answer(const CommandRef& command) const override {
    ++asked;
    return command.id == "edit.paste" ? board::GateAnswer::Blocked : board::GateAnswer::Allowed;
  }
  // Mutable because the gate is asked through a const method.
  mutable int asked = 0;
};

TEST_F(CommandsBoard, TheGateIsAskedOncePerKeyText) {
  auto gate = std::make_shared<CountingGate>();
  on_board(ctx(), [&](Board& b) {
    // With no gate set there is no answer at all, which differs from an answer that allows.
    EXPECT_EQ(b.gate_answer(ref("edit.paste")), std::nullopt);
    b.gate = gate;
    // Each answer is returned together with this key, so a caller can tell which gate state it
    // belongs to.
    b.gate_key = {4, 2};
    const std::pair<board::GateKey, board::GateAnswer> no{{4, 2}, board::GateAnswer::Blocked};
    const std::pair<board::GateKey, board::GateAnswer> yes{{4, 2}, board::GateAnswer::Allowed};
    EXPECT_EQ(b.gate_answer(ref("edit.paste")), no);
    EXPECT_EQ(b.gate_answer(ref("edit.paste")), no);
    EXPECT_EQ(b.gate_answer(ref("edit.copy")), yes);
    // An argument changes the key text, so this is a new question although the id is the same as
    // on the line above.
    EXPECT_EQ(b.gate_answer(ref("edit.copy", 3)), yes);
    return 0;
  });
  // Four lookups with the gate set lead to three questions: the repeated "edit.paste" is answered
  // from the cache, and "edit.copy" is asked once without and once with its argument.
  EXPECT_EQ(gate->asked, 3);
}

TEST_F(CommandsBoard, APassCountsForItsViewportWhileCurrentOrJustBefore) {
  std::vector<std::vector<bool>> seen;
  // Three frames, so that by the last one both of the earlier passes it asks about have really
  // run. Only that last row is checked.
  for (int i = 0; i < 3; ++i) {
    h.frame([&](const gui::Context& c) {
      const auto pass = toolkit::pass::pass_nr(c, gui::ViewportId::ROOT);
      seen.push_back({Board::live(c, gui::ViewportId::ROOT, pass), Board::live(c, gui::ViewportId::ROOT, pass - 1),
                      Board::live(c, gui::ViewportId::ROOT, pass - 2)});
    });
  }
  EXPECT_EQ(seen.back(), (std::vector<bool>{true, true, false}));
}

TEST_F(CommandsBoard, WithoutAKeymapTheKeymapReadsAreEmpty) {
  KeyScopes scopes;
  // False tells the caller that no scopes could be built, so they must not be used for matching.
  EXPECT_FALSE(on_board(ctx(), [&](Board& b) { return b.key_scopes({}, scopes); }));
  EXPECT_TRUE(board::bindings(ctx(), ref("edit.copy")).empty());
  EXPECT_TRUE(board::window_shortcuts(ctx())->empty());
  EXPECT_TRUE(board::edit_chords(ctx())->empty());
  // The same reads are repeated with a key map, which shows that the empty results came from its
  // absence.
  with_keymap();
  EXPECT_EQ(test_sets::portable(board::bindings(ctx(), ref("window.move"))), std::vector<std::string>{"Alt+F7"});
  EXPECT_EQ(board::window_shortcuts(ctx())->size(), 5U);
  EXPECT_EQ(board::edit_chords(ctx())->size(), 6U);
}

// ---- Key scopes of registered chains ----

const gui::Id SHELL = gui::Id::from_hash(0x51);
const gui::Id PANEL = gui::Id::from_hash(0x52);
// Never registered, so in a chain it is an ordinary widget that opens no scope.
const gui::Id PLAIN = gui::Id::from_hash(0x53);
const gui::Id INNER = gui::Id::from_hash(0x54);
const gui::Id ROW = gui::Id::from_hash(0x55);
const gui::Id CANVAS = gui::Id::from_hash(0x56);

// Two widgets, the panel and the one inside it, open a scope with the same name, and the row sits
// in the inner one. The canvas is a branch of its own beside the panel.
void register_tree(const gui::Context& c) {
  board::register_in(c, CommandScope::application(), SHELL, std::nullopt);
  board::register_in(c, CommandScope("list"), PANEL, SHELL);
  board::register_in(c, CommandScope("list"), INNER, PANEL);
  board::register_in(c, CommandScope("row"), ROW, INNER);
  board::register_in(c, CommandScope("canvas"), CANVAS, SHELL);
}

// Copies the names into a vector so that gtest can compare and print them.
std::vector<std::string> strings(std::span<const std::string> names) { return {names.begin(), names.end()}; }

TEST_F(CommandsBoard, KeyScopesOfChainsWithParentsRepeatsAndTheApplicationScope) {
  with_keymap();
  h.frame(register_tree);
  const auto gen = generation();
  h.frame(register_tree);
  EXPECT_EQ(generation(), gen);  // the same registrations pass after pass change nothing
  on_board(ctx(), [](Board& b) {
    // The parents form a chain of their own: "row" leads to "list", and "list" leads to "panel".
    b.scope_parents = {{"row", "list"}, {"list", "panel"}};
    return 0;
  });

  struct Case {
    const char* name;
    std::vector<gui::Id> ids;  // outermost first
    bool holding;
    // Expected results. The chain is written innermost first, the reverse of the ids above.
    std::vector<std::string> chain, contexts, held;
  };
  // In the third case the inner widget gives "list" and its parent "panel", and the panel widget
  // then gives "list" again without a second "panel". A widget's own scope is repeated, a parent
  // already present is not. The application scope never shows up in the chain. "canvas" counts as
  // a context because PeekCommands names it as its context scope.
  const std::vector<Case> cases = {
      {"nothing registered", {PLAIN}, false, {}, {}, {}},
      {"nothing registered, a command held", {PLAIN}, true, {}, {}, {"peeking"}},
      {"the same name twice, parents once", {SHELL, PANEL, PLAIN, INNER}, false, {"list", "panel", "list"}, {}, {}},
      {"a row in a list, on a canvas", {SHELL, CANVAS, PANEL, ROW}, true, {"row", "list", "panel", "list", "canvas"}, {"canvas"},
       {"peeking"}},
      {"the application scope alone", {SHELL}, false, {}, {}, {}},
  };
  // One object serves all the cases, so each build has to replace the earlier contents. The last
  // case, expected to be empty, comes right after the fullest one.
  KeyScopes scopes;
  for (const auto& c : cases) {
    const bool built = on_board(ctx(), [&](Board& b) {
      // The board lives through the whole loop, so a command held in one case would otherwise show
      // up in the next.
      b.held.clear();
      // PeekCommands ties "test.peek" to the scope "peeking", so holding it opens that scope.
      if (c.holding) b.held.push_back({ref("test.peek"), std::nullopt, Key::Space});
      return b.key_scopes(c.ids, scopes);
    });
    ASSERT_TRUE(built);
    EXPECT_EQ(strings(scopes.chain.names()), c.chain) << c.name;
    EXPECT_EQ(strings(scopes.contexts()), c.contexts) << c.name;
    EXPECT_EQ(strings(scopes.held()), c.held) << c.name;
  }
}

// A press that types the given character, with the same key in both key fields.
KeyPress letter(Key key, char32_t ch) { return KeyPress{ch, {}, false, key, key}; }

TEST_F(CommandsBoard, PressesAreLookedUpInTheChainAndTheHeldScopes) {
  with_keymap();
  h.frame(register_tree);
  KeyScopes scopes;
  on_board(ctx(), [&](Board& b) {
    b.held.push_back({ref("test.peek"), std::nullopt, Key::Space});
    // The panel puts "list" into the chain, which is what makes F2 reach "test.in_list" below.
    return b.key_scopes(std::vector<gui::Id>{SHELL, PANEL}, scopes);
  });
  Layout layout;
  board::Matcher matcher;
  // Turns a missing hit into "-", so hits and misses are compared as plain strings.
  const auto id_of = [](const std::optional<board::Hit>& hit) { return hit ? hit->command.id : std::string("-"); };
  using board::QueryMode;
  // These bindings are single chords, so all three modes must give the same answers.
  for (QueryMode mode : {QueryMode::Sequences, QueryMode::SingleChords, QueryMode::Plain}) {
    board::PressQuery query{matcher, 1.0, mode};
    // Bound only in the scope the held command opens: not while typing.
    EXPECT_EQ(id_of(scopes.press(layout, letter(Key::P, U'p'), false, query)), "test.in_peek") << int(mode);
    EXPECT_EQ(id_of(scopes.press(layout, letter(Key::P, U'p'), true, query)), "-") << int(mode);
    EXPECT_EQ(id_of(scopes.press(layout, KeyPress{std::nullopt, {}, false, Key::F2, Key::F2}, false, query)),
              "test.in_list");
  }
  // Refuses the one command that F2 is bound to in these scopes, so the lookup ends without a hit.
  const auto available = [](const CommandRef& r, tovrin_keymap::scope::Rank) { return r.id != "test.in_list"; };
  board::PressQuery choosy{matcher, 2.0, board::QueryMode::Sequences, available};
  EXPECT_EQ(id_of(scopes.press(layout, KeyPress{std::nullopt, {}, false, Key::F2, Key::F2}, false, choosy)), "-");
  // Holds are looked up only while the key map's hold switch is on.
  EXPECT_EQ(id_of(scopes.hold(layout, KeyPress{U' ', {}, false, Key::Space, Key::Space}, false)), "-");
  // Turns the hold switch on and then builds the scopes again from the new key map. The shell
  // alone is enough, because "test.peek" is bound in the application scope.
  on_board(ctx(), [&](Board& b) {
    b.rebuild_keymap(Os::Linux, nullptr, true);
    return b.key_scopes(std::vector<gui::Id>{SHELL}, scopes);
  });
  EXPECT_EQ(id_of(scopes.hold(layout, KeyPress{U' ', {}, false, Key::Space, Key::Space}, false)), "test.peek");
}

}  // namespace
}  // namespace commands_board_test
}  // namespace tovrin_ui_contract::runtime::commands
