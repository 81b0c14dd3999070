// Command scopes as passes register them: the board's generation moves only when a registration
// really changes, focus notes keep the holder that focus left for the menus, and modal roots.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_scopes_test {
namespace {

using board::Board;

// The ids come from fixed hashes and no widget is drawn for them: the board knows them just
// through what the tests register, note or write into it.
const gui::Id FIELD = gui::Id::from_hash(0xF1E1D);
const gui::Id MENU_ITEM = gui::Id::from_hash(0x3E2);
const gui::Id DIALOG = gui::Id::from_hash(0xD1A);
const gui::ViewportId POPUP = gui::ViewportId::from_hash(0x909);

// Runs f on the board kept with the context and returns its result. The wrapper is noexcept, so an
// exception leaving f ends the program.
template <class F>
auto on_board(const gui::Context& ctx, F&& f) {
  return pass_state::with<Board>(ctx, [&](Board& b) noexcept { return f(b); });
}

// The tests compare differences of this counter, never its value, because the number it starts
// from is no part of the rule.
std::uint64_t generation(const gui::Context& ctx) {
  return on_board(ctx, [](Board& b) { return b.generation; });
}

// The generation tells when a registration changed, so it has to stay still for repeated identical
// ones and move for every real change.
TEST(CommandsScopes, RegistrationsBumpTheGenerationOnlyWhenTheyChange) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto& ctx = h.ctx();
  const CommandScope list("list");
  using Step = std::function<void(const gui::Context&)>;
  // Makes a pass that registers FIELD. Scope and parent are captured by value because the step is
  // stored in the table and runs long after this call has returned.
  const auto reg = [&](CommandScope scope, std::optional<gui::Id> parent) {
    return Step([=](const gui::Context& c) { board::register_in(c, scope, FIELD, parent); });
  };
  struct Case {
    const char* name;
    Step pass;
    std::uint64_t bumps;
  };
  // The rows share one harness and must stay in this order, since each starts from what the one
  // before left behind. "Back after a skipped pass" adds one only because the row above it let the
  // registration go stale. The whole table adds five.
  const std::vector<Case> cases = {
      {"first registration", reg(list, DIALOG), 1},
      {"the same, next pass", reg(list, DIALOG), 0},
      {"twice in one pass", [&](const gui::Context& c) { reg(list, DIALOG)(c), reg(list, DIALOG)(c); }, 0},
      // The board's end of pass notes the registration going stale.
      {"a pass without it", [](const gui::Context&) {}, 1},
      {"back after a skipped pass", reg(list, DIALOG), 1},
      {"another parent", reg(list, std::nullopt), 1},
      {"another scope", reg(CommandScope("grid"), std::nullopt), 1},
      {"the same scope by another text object", reg(CommandScope(std::string_view("grid-x").substr(0, 4)), std::nullopt), 0},
  };
  for (const auto& c : cases) {
    const auto before = generation(ctx);
    h.frame(c.pass);
    EXPECT_EQ(generation(ctx) - before, c.bumps) << c.name;
  }
  // Copies the record out of the board. It shows the last state the table reached: scope "grid"
  // with no parent.
  const auto record = on_board(ctx, [](Board& b) { return *b.instances.find(FIELD); });
  EXPECT_EQ(record.scope, CommandScope("grid"));
  EXPECT_EQ(record.viewport, gui::ViewportId::ROOT);
  EXPECT_EQ(record.parent, std::nullopt);
}

// A journalled registration notes its widget as an instance of the pass, and repeating the note
// registers again as the pass did.
TEST(CommandsScopes, AJournalledRegistrationRepeatsItself) {
  // Declared before the harness, so it is in force from the harness's creation until after its
  // destruction.
  tovrin_ui_testing::JournalOn on;
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto& ctx = h.ctx();
  tovrin_ui_contract::runtime::journal::Entry note;
  h.frame([&](const gui::Context& c) {
    // The journal frame is opened before the registration and closed after it, so the registration
    // falls inside what is recorded.
    tovrin_ui_testing::open_journal_frame(c);
    board::register_in(c, CommandScope("list"), FIELD, DIALOG);
    EXPECT_EQ(tovrin_ui_testing::close_journal_frame(c).facts.instances, std::vector{FIELD});
    note = pass_state::with<tovrin_ui_contract::runtime::journal::Recorder>(c, [](tovrin_ui_contract::runtime::journal::Recorder& r) noexcept {
      // An empty journal gives a null note, which the assertion below reports before anything is
      // called through it.
      return r.entries.empty() ? nullptr : r.entries.back();
    });
  });
  ASSERT_NE(note, nullptr);
  // Two passes without the registration make it stale. The generation is read after them, so the
  // change for going stale is not counted with the one for coming back.
  h.frame([](const gui::Context&) {});
  h.frame([](const gui::Context&) {});
  const auto before = generation(ctx);
  // The note alone runs in this pass. Finding FIELD registered again with its scope and parent
  // shows that the note carries both.
  h.frame([&](const gui::Context& c) { note->call(c, tovrin_ui_contract::runtime::journal::Offset{}); });
  EXPECT_EQ(generation(ctx) - before, 1U);  // back after missing a pass
  const auto record = on_board(ctx, [](Board& b) { return *b.instances.find(FIELD); });
  EXPECT_EQ(record.scope, CommandScope("list"));
  EXPECT_EQ(record.parent, DIALOG);
}

// A menu takes the focus when it opens, yet its commands are meant for the widget that had it
// before, so the board keeps that holder and its chain.
TEST(CommandsScopes, FocusMovingIntoAMenuKeepsTheFieldItLeft) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto& ctx = h.ctx();
  const auto field_chain = CommandChain{}.pushed(CommandScope::application(), DIALOG).pushed(CommandScope("text"), FIELD);
  const auto menu_chain = CommandChain{}.pushed(CommandScope("menu"), MENU_ITEM);
  h.frame([&](const gui::Context& c) { board::note_focus(c, FIELD, field_chain); });
  // Noting the same holder again is no move, so nothing may be remembered as left.
  h.frame([&](const gui::Context& c) { board::note_focus(c, FIELD, field_chain); });
  EXPECT_TRUE(on_board(ctx, [](Board& b) { return b.focus_chains_last.empty(); }));
  h.frame([&](const gui::Context& c) { board::note_focus(c, MENU_ITEM, menu_chain); });
  // The repeat matters: if a second note from the menu item counted as a move, the item itself
  // would replace FIELD as the holder that was left.
  h.frame([&](const gui::Context& c) { board::note_focus(c, MENU_ITEM, menu_chain); });
  on_board(ctx, [&](Board& b) {
    EXPECT_EQ(b.focus_chains.at(gui::ViewportId::ROOT).first, MENU_ITEM);
    const auto& last = b.focus_chains_last.at(gui::ViewportId::ROOT);
    EXPECT_EQ(last.first, FIELD);
    EXPECT_EQ(last.second, field_chain);
    EXPECT_EQ(last.second.items_shared, field_chain.items_shared);  // shared, not copied
    return 0;
  });
}

// Goes through chains on their own, then lookups in them, then the modal state of a viewport, all
// on one harness.
TEST(CommandsScopes, ChainsFocusChainsAndModalRoots) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const auto& ctx = h.ctx();

  const CommandChain empty;
  const auto a = empty.pushed(CommandScope::application(), DIALOG);
  const auto b = a.pushed(CommandScope("list"), FIELD).pushed(CommandScope("row"), MENU_ITEM);
  EXPECT_EQ(a.size(), 1U);
  EXPECT_EQ(b.size(), 3U);
  // Pushing gives a new chain and leaves the old one as it was. The empty chain can be pushed on
  // again, and equal contents compare equal although they were built separately.
  EXPECT_EQ(empty.pushed(CommandScope::application(), DIALOG), a);
  EXPECT_NE(a, b);
  // The row lies deeper, but at this point its scope has no tie to "list", so the search passes
  // over it and finds FIELD.
  EXPECT_EQ(board::innermost(ctx, b, "list"), FIELD);
  EXPECT_EQ(board::innermost(ctx, b, "grid"), std::nullopt);
  on_board(ctx, [](Board& board) {
    board.scope_parents = {{"row", "list"}, {"list", "row"}};  // a cycle ends the walk
    return 0;
  });
  // With "row" placed under "list", the row's element now counts as inside a list and is the
  // innermost match, so the answer moves from FIELD to MENU_ITEM.
  EXPECT_EQ(board::innermost(ctx, b, "list"), MENU_ITEM);
  EXPECT_EQ(board::innermost(ctx, b, "grid"), std::nullopt);

  on_board(ctx, [](Board& board) {
    // Two viewports each have a focus chain. An element on either of them counts as having focus
    // within it, so MENU_ITEM is found though it is not in the root viewport.
    board.vantage.chains = {{gui::ViewportId::ROOT, {DIALOG, FIELD}}, {POPUP, {MENU_ITEM}}};
    return 0;
  });
  EXPECT_TRUE(board::focus_within(ctx, FIELD));
  EXPECT_TRUE(board::focus_within(ctx, MENU_ITEM));
  EXPECT_FALSE(board::focus_within(ctx, gui::Id::from_hash(1)));

  struct Case {
    std::optional<gui::Id> root;
    bool covered;
    std::uint64_t bumps;
  };
  // The calls build on each other, and the generation moves when either the root or the cover
  // differs from the call before. Going from DIALOG covered to DIALOG uncovered changes the cover
  // alone, going on to FIELD changes the root alone, and repeating a call changes nothing.
  const std::vector<Case> cases = {
      {DIALOG, true, 1}, {DIALOG, true, 0}, {DIALOG, false, 1}, {FIELD, false, 1},
      {std::nullopt, false, 1}, {std::nullopt, false, 0}, {std::nullopt, true, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto before = generation(ctx);
    board::set_modal_open(ctx, POPUP, cases[i].root, cases[i].covered);
    EXPECT_EQ(generation(ctx) - before, cases[i].bumps) << "call " << i;
    EXPECT_EQ(board::modal_root(ctx, POPUP), cases[i].root) << "call " << i;
  }
  // Modal state is held per viewport: the calls for POPUP leave the root viewport without a modal.
  EXPECT_EQ(board::modal_root(ctx, gui::ViewportId::ROOT), std::nullopt);
}

}  // namespace
}  // namespace commands_scopes_test
}  // namespace tovrin_ui_contract::runtime::commands
