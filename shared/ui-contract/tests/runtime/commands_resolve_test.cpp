// Command resolution and the queue: who handles a command and whether it can run, seen from focus
// chains, modal covers, published and host states and the gate; and where a fired command goes.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_scene.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_resolve_test {
namespace {

using namespace command_scene;
using board::Vantage;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::EditCommands;

// The set is filled one insert at a time, so an empty list gives an empty set.
EditCommands set_of(std::initializer_list<EditCommand> list) {
  EditCommands s;
  for (auto e : list) s.insert(e);
  return s;
}

// Both known flags are set even when the lists are empty. An empty edits set therefore says that
// the editor offers nothing, which is a different answer from not knowing what it offers. An edit
// named in both lists is one the editor has but cannot perform now.
Vantage editor_vantage(std::initializer_list<EditCommand> edits, std::initializer_list<EditCommand> disabled) {
  Vantage v;
  v.edits_known = v.disabled_known = true;
  v.edits = set_of(edits);
  v.disabled = set_of(disabled);
  return v;
}

// Works on its own copy of the vantage, so a row can wrap another helper's result. The layer lists
// the elements that count as inside the modal: with SHELL and LIST in it a handler at LIST runs,
// with SHELL alone LIST is blocked. Left empty, it names no element as inside.
Vantage covered(Vantage v, std::vector<gui::Id> layer = {}) {
  v.covered = true;
  v.layer_ids = std::move(layer);
  return v;
}

// Refuses a single command and lets the rest through, so one row can show the refusal and the next
// that other commands are untouched by it.
class AGate final : public board::CommandGate {
 public:
  board::GateAnswer answer(const CommandRef& c) const override {
    return c.id == "test.rename" ? board::GateAnswer::Blocked : board::GateAnswer::Allowed;
  }
};

// Clears just the enabled flag and leaves the rest at its defaults, so a test that publishes this
// state changes whether the command can run and supplies no title of its own.
CommandState disabled_state() {
  CommandState s;
  s.flags.enabled = false;
  return s;
}

// Every row resolves in a pass in which LIST registered its scope.
TEST(CommandsResolve, TargetsEnabledAndBlockedFromEveryVantage) {
  // One question to the resolver and the answer expected. The three expectations are independent,
  // because a command that cannot run may be merely disabled by a state (enabled false, blocked
  // false) or blocked (enabled false, blocked true), and rows tell the two apart.
  struct Row {
    const char* name;
    CommandRef command;
    // The handler named by the caller. It may name a widget that registered nothing in the pass,
    // as OTHER_LIST does in one row.
    std::optional<gui::Id> target;
    // When present, a modal cover is judged by whether the modal's root lies on this chain;
    // without it, the vantage's layer decides.
    std::optional<CommandChain> chain;
    Vantage vantage;
    // Edits the board inside the pass, just before the command is resolved, so what it writes is
    // what the resolver reads.
    std::function<void(Board&)> setup;
    // An empty id stands for no widget: the host takes the command, or nobody does.
    gui::Id want_target;
    bool enabled;
    bool blocked;
  };
  const auto none = [](Board&) {};
  // Builds a setup that stores a disabled state under the command's number with no owner, which is
  // the key for the host's own state. The closure keeps the bare pointer, so the name must outlive
  // it; the rows pass string literals.
  const auto host_disables = [](const char* command) {
    return [command](Board& b) { b.host_states[{b.number(command), std::nullopt}] = disabled_state(); };
  };
  // Records that LIST publishes the copy command without storing any state for it. With nothing
  // disabling the command, the row that uses this expects it enabled even under a modal.
  const auto a_widget_published = [](Board& b) { b.publishers.insert({b.number("edit.copy"), LIST}); };
  // Neighbouring rows mostly differ in one input, so a failure points at one rule. For example,
  // copy listed as both offered and disabled is blocked at the editor, while undo in the same
  // position passes on to the host and is enabled there, unless the host's own state disables it.
  const std::vector<Row> rows = {
      {"an editor that copies takes the copy", ref("edit.copy"), {}, {}, editor_vantage({EditCommand::Copy}, {}), none,
       {}, true, false},
      {"an editor that cannot copy now blocks it", ref("edit.copy"), {}, {},
       editor_vantage({EditCommand::Copy}, {EditCommand::Copy}), none, {}, false, true},
      {"nothing to undo: undo falls to the host", ref("edit.undo"), {}, {},
       editor_vantage({EditCommand::Undo}, {EditCommand::Undo}), none, {}, true, false},
      {"the host's disabled undo stays disabled, not blocked", ref("edit.undo"), {}, {},
       editor_vantage({EditCommand::Undo}, {EditCommand::Undo}), host_disables("edit.undo"), {}, false, false},
      {"an editor without copy leaves it to the host", ref("edit.copy"), {}, {}, editor_vantage({}, {}), none, {},
       true, false},
      {"under a modal off the focus chain an edit is blocked", ref("edit.copy"), {}, {},
       covered(editor_vantage({EditCommand::Copy}, {})), none, {}, false, true},
      {"under a modal an edit published by a widget keeps the host's state", ref("edit.copy"), {}, {},
       covered(editor_vantage({EditCommand::Copy}, {})), a_widget_published, {}, true, false},
      {"under a modal quitting still runs", ref("window.quit"), {}, {}, covered({}), none, {}, true, false},
      {"under a modal another application command is blocked", ref("window.toggle_panels"), {}, {}, covered({}), none,
       {}, false, true},
      {"under a modal a panel-class command runs", ref("test.zoom"), {}, {}, covered({}), none, {}, true, false},
      {"a live handler runs its command", ref("test.rename"), LIST, {}, {}, none, LIST, true, false},
      {"a handler's published state disables it", ref("test.rename"), LIST, {}, {},
       [](Board& b) { b.published[{b.number("test.rename"), LIST}] = disabled_state(); }, LIST, false, false},
      {"last frame's state counts until this frame publishes", ref("test.rename"), LIST, {}, {},
       [](Board& b) { b.published_last[{b.number("test.rename"), LIST}] = disabled_state(); }, LIST, false, false},
      {"an unregistered handler blocks", ref("test.rename"), OTHER_LIST, {}, {}, none, OTHER_LIST, false, true},
      {"no handler blocks", ref("test.rename"), {}, {}, {}, none, {}, false, true},
      {"under a modal a handler inside its layer runs", ref("test.rename"), LIST, {}, covered({}, {SHELL, LIST}), none,
       LIST, true, false},
      {"under a modal a handler outside its layer is blocked", ref("test.rename"), LIST, {}, covered({}, {SHELL}), none,
       LIST, false, true},
      {"with a chain, the modal root on it lets inner handlers run", ref("test.rename"), LIST,
       chain_of({{"shell", SHELL}, {"list", LIST}}), covered({}),
       [](Board& b) { b.modals[gui::ViewportId::ROOT] = SHELL; }, LIST, true, false},
      {"with a chain without the modal root the handler is blocked", ref("test.rename"), LIST,
       chain_of({{"list", LIST}}), covered({}), [](Board& b) { b.modals[gui::ViewportId::ROOT] = SHELL; }, LIST, false,
       true},
      {"an unknown command is the host's", ref("app.frobnicate"), LIST, {}, {}, none, {}, true, false},
      {"a gate answering 0 blocks its command", ref("test.rename"), LIST, {}, {},
       [](Board& b) { b.gate = std::make_shared<AGate>(); }, LIST, false, true},
      {"and only that command", ref("window.quit"), {}, {}, {}, [](Board& b) { b.gate = std::make_shared<AGate>(); }, {},
       true, false},
  };
  for (const auto& row : rows) {
    // A new scene for every row keeps published states, modals and the gate of one row from
    // reaching the next.
    Scene s;
    board::Resolution r;
    // Setup and resolution share one pass. Resolving in a later pass would turn states written as
    // this frame's into last frame's and would test a different rule.
    s.frame([&](const gui::Context& c) {
      on_board(c, [&](Board& b) {
        row.setup(b);
        return 0;
      });
      r = board::resolve_in(c, row.command, row.target, row.chain, row.vantage, false, false);
    });
    // The row's name is printed with each check because the loop gives all rows the same source
    // position.
    EXPECT_EQ(r.resolved.target, row.want_target) << row.name;
    EXPECT_EQ(r.resolved.enabled, row.enabled) << row.name;
    EXPECT_EQ(r.resolved.blocked, row.blocked) << row.name;
  }
}

// Checks the words and flags that come with an answer, and the key that records what the answer
// was drawn from. Three commands are resolved in one pass: one with a definition and no published
// state, one without a definition, and one with both a definition and a state published by its
// handler.
TEST(CommandsResolve, TextsChordsAndWhatTheAnswerDependedOn) {
  Scene s;
  board::Resolution copy, unknown, rename;
  s.frame([&](const gui::Context& c) {
    on_board(c, [](Board& b) {
      // Published for LIST alone, with just a title and the checked flag set, so whatever else the
      // answer shows must come from the definition.
      CommandState titled;
      titled.title = std::make_shared<const std::string>("Rename Layer");
      titled.flags.checked = true;
      b.published[{b.number("test.rename"), LIST}] = titled;
      return 0;
    });
    // The editor is known to offer nothing, so the copy command goes past it to the host and its
    // texts come from the command's definition.
    copy = board::resolve_in(c, ref("edit.copy"), std::nullopt, std::nullopt, editor_vantage({}, {}), false, false);
    unknown = board::resolve_in(c, ref("app.frobnicate"), std::nullopt, std::nullopt, std::nullopt, false, false);
    rename = board::resolve_in(c, ref("test.rename"), LIST, std::nullopt, std::nullopt, false, false);
  });
  EXPECT_EQ(*copy.resolved.title, "Copy");
  EXPECT_EQ(copy.resolved.icon->view(), "copy");
  EXPECT_EQ(*copy.resolved.shortcut, "Ctrl+C");
  EXPECT_TRUE(copy.resolved.edit);
  // No chain was passed in, yet the key says one was used: where an edit command goes depends on
  // the focused editor, so the answer must not be taken as independent of focus.
  EXPECT_TRUE(copy.key.used_chain);
  // Without a definition the command's id serves as the title, so there is still something to
  // show, and the label stays empty.
  EXPECT_EQ(*unknown.resolved.title, "app.frobnicate");
  EXPECT_FALSE(unknown.resolved.label);
  // The published title replaces the title but not the label: "Rename Layer" comes from LIST's
  // state, "Rename" from the definition.
  EXPECT_EQ(*rename.resolved.title, "Rename Layer");
  EXPECT_EQ(*rename.resolved.label, "Rename");
  EXPECT_EQ(rename.resolved.checked, true);
  // Asserted before it is dereferenced. The owner in the key tells whose published state the
  // answer rested on, here LIST's.
  ASSERT_TRUE(rename.key.state_key);
  EXPECT_EQ(rename.key.state_key->owner, LIST);
}

// An undefined command may be resolved many times in a frame, so the warning has to be tied to the
// command and not to the call: three resolutions give one log line.
TEST(CommandsResolve, ACommandWithoutDefinitionWarnsOnce) {
  Scene s;
  s.frame([&](const gui::Context& c) {
    for (int i = 0; i < 3; ++i) {
      (void)board::resolve_in(c, ref("app.frobnicate"), std::nullopt, std::nullopt, std::nullopt, false, false);
    }
  });
  const auto lines = s.h.logs("tovrin_ui_contract::runtime::commands::board");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("the command app.frobnicate is in no registered command set"), std::string::npos);
}

// Covers the two lookups behind a target: whether one scope lies within another, and which of
// several registered handlers of a scope is chosen.
TEST(CommandsResolve, ScopesWithinParentsAndTargets) {
  Scene s;
  // Two widgets register the same scope, so the choice between them later depends on chains and
  // order, not on which one exists.
  s.lists = {LIST, OTHER_LIST};
  // This pass registers both lists before the board is examined.
  s.frame();
  on_board(s.ctx(), [](Board& b) {
    // A scope counts as within itself, so a handler registered for exactly the command's scope
    // matches without any parent entry.
    EXPECT_TRUE(b.within("list", "list"));
    EXPECT_FALSE(b.within("list", "shell"));
    // The walk follows more than one link: from "a" to "b", then from "b" to "c".
    b.scope_parents = {{"a", "b"}, {"b", "c"}};
    EXPECT_TRUE(b.within("a", "c"));
    // The parents now form a loop. A scope on the loop is still found, and looking for "c", which
    // is not on it, has to end with false instead of circling forever.
    b.scope_parents = {{"a", "b"}, {"b", "a"}};
    EXPECT_TRUE(b.within("a", "b"));
    EXPECT_FALSE(b.within("a", "c"));
    // Removes the made-up parents so that the loop does not reach the target lookups in the next
    // pass.
    b.scope_parents.clear();
    // The scope name must match in full; one extra letter is enough to make it a different scope.
    EXPECT_TRUE(Board::to_app(*b.registry, "Application"));
    EXPECT_FALSE(Board::to_app(*b.registry, "Applications"));
    return 0;
  });
  s.frame([](const gui::Context& c) {
    on_board(c, [&](Board& b) {
      using Chains = std::vector<std::pair<gui::ViewportId, std::vector<gui::Id>>>;
      const auto rename = ref("test.rename");
      // The inner candidate of a focus chain wins; then the view's chain; then the first hit.
      EXPECT_EQ(b.target_of(c, rename, Chains{{gui::ViewportId::ROOT, {LIST, OTHER_LIST}}}).second, OTHER_LIST);
      // With no focus chain and no chain recorded for the view, the first registered list is the
      // answer. This must be asked before the view's chain is set, since that chain would change
      // it.
      EXPECT_EQ(b.target_of(c, rename, Chains{}).second, LIST);
      // The view's chain names only OTHER_LIST of the two lists, so the same question now gives
      // OTHER_LIST where it gave LIST.
      b.views[gui::ViewportId::ROOT].chain = {SHELL, OTHER_LIST};
      EXPECT_EQ(b.target_of(c, rename, Chains{}).second, OTHER_LIST);
      // An application command finds its place without any widget: the first value is true while
      // the target is empty.
      EXPECT_EQ(b.target_of(c, ref("window.quit"), Chains{}), std::pair(true, std::optional<gui::Id>()));
      return 0;
    });
    // A chain reader takes the innermost element of the command's scope, wherever focus is.
    const auto r = board::resolve_as(c, Reader::chain(chain_of({{"list", LIST}, {"list", OTHER_LIST}})),
                                     ref("test.rename"), std::nullopt);
    EXPECT_EQ(r.resolved.target, OTHER_LIST);
  });
}

// An editor that has nothing to undo passes the key on, and the command then follows the host's
// state: it is queued for the host while enabled and dropped while disabled.
TEST(CommandsResolve, FallThroughHandsUndoToTheHostOnce) {
  Scene s;
  s.frame([](const gui::Context& c) { fall_through(c, EditCommand::Undo); });
  auto fired = board::take_fired(s.ctx());
  ASSERT_EQ(fired.size(), 1U);
  EXPECT_EQ(fired[0].command.id, "edit.undo");
  // The empty target marks the command as the host's, and the route is kept as the keyboard
  // because the key press started it.
  EXPECT_EQ(fired[0].target, gui::Id{});
  EXPECT_EQ(fired[0].via, Via::Keyboard);
  s.frame([](const gui::Context& c) {
    on_board(c, [](Board& b) {
      // Written in the same pass and before the fall-through, so the second undo meets a host
      // state that refuses it and nothing is queued.
      b.host_states[{b.number("edit.undo"), std::nullopt}] = disabled_state();
      return 0;
    });
    fall_through(c, EditCommand::Undo);
  });
  EXPECT_TRUE(board::take_fired(s.ctx()).empty());
}

// ---- The queue ----

ResolvedCommand enabled(std::string_view command, gui::Id target = {}) {
  // The shortest answer that may be fired. The default target is the empty id, which sends the
  // command to the host; naming a widget sends it to that widget's queue. Blocked keeps its
  // default.
  ResolvedCommand r;
  r.command = ref(command);
  r.target = target;
  r.enabled = true;
  return r;
}

// Follows fired commands to their two destinations. Widget commands are picked up by the widget
// during the pass, host commands by the host afterwards, and either kind can be taken once.
TEST(CommandsQueue, FiredCommandsGoToTheirWidgetOrTheHostAndAreTakenOnce) {
  Scene s;
  s.frame([](const gui::Context& c) {
    EXPECT_TRUE(board::fire_resolved(c, enabled("window.move", LIST), Via::Pointer, 0));
    EXPECT_TRUE(board::fire_resolved(c, enabled("window.size", LIST), Via::Pointer, 0));
    EXPECT_TRUE(board::fire_resolved(c, enabled("edit.copy"), Via::Pointer, 0));
    // Enabled is left at its default of false, so the command is refused and the return value says
    // so. Had it been queued, LIST would find a third command below.
    EXPECT_FALSE(board::fire_resolved(c, ResolvedCommand{.command = ref("window.move"), .target = LIST}, Via::Pointer, 0));
    {
      // While a measuring run is open the queue neither accepts nor hands out commands, so a
      // layout trial cannot run a command twice or use one up. The inner braces end the run before
      // the real takes; the two moves fired earlier must still be there.
      measure::Open measuring(c);
      EXPECT_FALSE(board::fire_resolved(c, enabled("window.move", LIST), Via::Pointer, 0));
      EXPECT_FALSE(board::take<library::WindowCommand>(c, LIST));
    }
    // Invisible to another widget; oldest first for its own.
    EXPECT_FALSE(board::take<library::WindowCommand>(c, OTHER_LIST));
    const auto first = board::take<library::WindowCommand>(c, LIST);
    const auto second = board::take<library::WindowCommand>(c, LIST);
    // Stops here if either take came back empty, because both are dereferenced next.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->first, library::WindowCommand{library::WindowCommand::Move});
    EXPECT_EQ(second->first, library::WindowCommand{library::WindowCommand::Size});
    EXPECT_FALSE(board::take<library::WindowCommand>(c, LIST));
  });
  // The host's list holds the copy alone. The two window commands had a widget as their target and
  // never appear here.
  const auto fired = board::take_fired(s.ctx());
  ASSERT_EQ(fired.size(), 1U);
  EXPECT_EQ(fired[0].command.id, "edit.copy");
  // The commands that LIST took are reported separately as delivered: one move and one size make
  // two.
  EXPECT_EQ(board::take_delivered(s.ctx()).size(), 2U);
  EXPECT_TRUE(board::take_fired(s.ctx()).empty());
}

// A command stays queued across frames as long as its widget keeps being drawn, even if the widget
// has not taken it, and is discarded once the widget is gone.
TEST(CommandsQueue, AQueuedCommandWaitsForItsWidgetWhileItIsDrawn) {
  Scene s;
  s.lists = {LIST, OTHER_LIST};
  s.frame([](const gui::Context& c) {
    (void)board::fire_resolved(c, enabled("window.move", LIST), Via::Pointer, 0);
    (void)board::fire_resolved(c, enabled("window.move", OTHER_LIST), Via::Pointer, 0);
    board::end(c);
  });
  // From here on OTHER_LIST is no longer drawn, which is the only difference between the two
  // queued commands.
  s.lists = {LIST};
  s.frame();
  s.frame([](const gui::Context& c) { board::end(c); });
  // Returns a copy of the queue, so the checks run after the board has been let go.
  const auto queued = on_board(s.ctx(), [](Board& b) { return b.queued; });
  ASSERT_EQ(queued.size(), 1U);
  EXPECT_EQ(queued[0].target, LIST);
}

// Edit commands without a target go to the focused editor if it accepts edits, and reach the host
// only otherwise. A paste needs the clipboard first, so it shows up as a request in the frame's
// output.
TEST(CommandsQueue, EditsGoToTheFocusedEditorAndPastesAskTheToolkit) {
  Scene s;
  s.field_mask = 0x7F;
  s.focus_field = true;
  s.frame();
  s.frame();
  // Everything below rests on the field holding focus. Without this check, copies going to the
  // host would look like a queue error.
  ASSERT_EQ(focus::record(s.ctx()).stop, FIELD);
  const auto out = s.frame([](const gui::Context& c) {
    (void)board::fire_resolved(c, enabled("edit.copy"), Via::Overlay, 0);
    (void)board::fire_resolved(c, enabled("edit.paste"), Via::Overlay, 0);
  });
  EXPECT_TRUE(board::take_fired(s.ctx()).empty());
  EXPECT_TRUE(asked_paste(out));
  // The field refuses edits: the host gets them.
  s.field_mask = 0;
  // The field is drawn once with its new mask before the copy is fired, so the board knows that it
  // refuses edits.
  s.frame();
  s.frame([](const gui::Context& c) { (void)board::fire_resolved(c, enabled("edit.copy"), Via::Overlay, 0); });
  EXPECT_EQ(board::take_fired(s.ctx()).size(), 1U);
}

// With this flag on, a paste is held per viewport until the clipboard's content arrives, and the
// command is fired with that content attached.
TEST(CommandsQueue, PasteOnRequestWaitsForTheClipboard) {
  Scene s;
  const auto out = s.frame([](const gui::Context& c) {
    on_board(c, [](Board& b) {
      b.paste_on_request = true;
      return 0;
    });
    (void)board::fire_resolved(c, enabled("edit.paste"), Via::Pointer, 0);
    (void)board::fire_resolved(c, enabled("edit.paste"), Via::Pointer, 4);
  });
  EXPECT_TRUE(asked_paste(out));
  EXPECT_TRUE(board::has_pending_paste(s.ctx(), gui::ViewportId::ROOT));
  EXPECT_TRUE(board::take_fired(s.ctx()).empty());
  // Content for some other viewport must leave the paste waiting in the root viewport alone. If it
  // were accepted, the fired command would carry no text.
  board::deliver_requested_paste(s.ctx(), gui::ViewportId::from_hash(0x77), {});
  board::deliver_requested_paste(s.ctx(), gui::ViewportId::ROOT,
                                 clipboard::ClipContent{std::make_shared<const std::string>("text"), nullptr});
  // Two pastes were asked for, with modifiers 0 and then 4, and a single one is fired.
  const auto fired = board::take_fired(s.ctx());
  ASSERT_EQ(fired.size(), 1U);
  EXPECT_EQ(fired[0].mods, 4U) << "the newer request replaced the older";
  EXPECT_EQ(*fired[0].clip->text, "text");
  EXPECT_FALSE(board::has_pending_paste(s.ctx(), gui::ViewportId::ROOT));
}

// A chord that nobody can run is reported as declined, so that something else may use it. The rows
// change one condition at a time, and each of them alone is enough to stop the report, except the
// number of candidates.
TEST(CommandsQueue, DeclinesOnlyUnblockedTargetlessCommands) {
  struct Row {
    const char* name;
    bool allowed;
    ResolvedCommand resolved;
    std::size_t candidates;
    std::size_t declined;
  };
  const std::vector<Row> rows = {
      {"nobody can run it", true, ResolvedCommand{.command = ref("test.zoom")}, 1, 1},
      {"declining not allowed", false, ResolvedCommand{.command = ref("test.zoom")}, 1, 0},
      {"enabled", true, enabled("test.zoom"), 1, 0},
      {"with a target", true, ResolvedCommand{.command = ref("test.zoom"), .target = LIST}, 1, 0},
      {"blocked", true, ResolvedCommand{.command = ref("test.zoom"), .blocked = true}, 1, 0},
      {"ambiguous", true, ResolvedCommand{.command = ref("test.zoom")}, 2, 1},
  };
  for (const auto& row : rows) {
    Scene s;
    // The match repeats the same command as often as the row asks. Two candidates still give one
    // declined entry, which is then marked ambiguous.
    board::Match match{ref("test.zoom"), std::vector<CommandRef>(row.candidates, ref("test.zoom")), 1};
    board::decline(s.ctx(), match, row.allowed, row.resolved, 2.5);
    const auto declined = board::take_declined(s.ctx());
    ASSERT_EQ(declined.size(), row.declined) << row.name;
    // Rows that expect no entry have passed already and have nothing further to examine.
    if (declined.empty()) continue;
    EXPECT_EQ(declined[0].ambiguous, row.candidates > 1) << row.name;
    // The time is handed through unchanged, and 2.5 has an exact binary form, so plain equality is
    // enough.
    EXPECT_EQ(declined[0].time, 2.5);
  }
}

}  // namespace
}  // namespace commands_resolve_test
}  // namespace tovrin_ui_contract::runtime::commands
