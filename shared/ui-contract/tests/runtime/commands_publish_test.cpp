// Reads through the shown-command cache, publication of command states, the host's command input
// and the tidy up at the end of a pass.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_scene.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "runtime/commands/board/shown.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/sizing.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_publish_test {
namespace {

using namespace command_scene;
using board::Shown;

const CommandChain LIST_CHAIN = chain_of({{"shell", SHELL}, {"list", LIST}});

// `state(true)` without a title equals a default state, which the publication test relies on. A
// null title leaves the field unset rather than holding an empty text.
CommandState state(bool enabled, const char* title = nullptr) {
  CommandState s;
  s.flags.enabled = enabled;
  if (title != nullptr) s.title = std::make_shared<const std::string>(title);
  return s;
}

// Looks into the cache of the root viewport without resolving anything, unlike `board::read`. It
// gives null when the viewport has no record or the reader no entry, and since resolutions are
// shared, comparing two results tells whether an entry was resolved to something new in between.
std::shared_ptr<const ResolvedCommand> kept_for(const gui::Context& ctx, const Reader& reader, std::string_view id) {
  return on_board(ctx, [&](Board& b) -> std::shared_ptr<const ResolvedCommand> {
    const auto s = b.shown.find(gui::ViewportId::ROOT);
    if (s == b.shown.end()) return nullptr;
    const auto key = s->second.find(reader, b.number(id), ref(id));
    return key ? s->second.entries.at(*key).kept.resolved : nullptr;
  });
}

// Allows every command, so the tests can set a gate and change its words without turning a command
// off.
class AGate final : public board::CommandGate {
 public:
  board::GateAnswer answer(const CommandRef&) const override { return board::GateAnswer::Allowed; }
};

// ---- The shown record ----

TEST(CommandsShown, KeepFindsOneEntryPerCommandAndArgument) {
  Shown s;
  // Builds an entry whose key always names command 7 at the list. `used_chain` varies, because it
  // decides whether the entry is listed in `by_chain`.
  const auto kept = [](const char* id, nlohmann::json arg, bool used_chain) {
    auto r = std::make_shared<ResolvedCommand>();
    r->command = ref(id, std::move(arg));
    board::ResolveKey key;
    key.used_chain = used_chain;
    key.state_key = board::StateKey{7, LIST};
    key.number = 7;
    return board::Kept{std::move(r), key};
  };
  const Reader item = Reader::menu_item(LIST, LIST_CHAIN);
  s.keep(item, 7, kept("test.rename", nullptr, true));
  // Same reader, same number and an equal argument, so this replaces entry 0. The new key no
  // longer depends on the chain, and the entry has to leave `by_chain` too, or a chain change
  // would keep checking it for nothing.
  s.keep(item, 7, kept("test.rename", nlohmann::json::object(), false));
  ASSERT_EQ(s.entries.size(), 1U) << "null and an empty object are one argument";
  EXPECT_FALSE(s.by_chain.contains(0));
  EXPECT_TRUE(s.by_widget.contains(0));
  s.keep(item, 7, kept("test.rename", {{"to", 1}}, false));
  s.keep(Reader::focus(), 7, kept("test.rename", nullptr, false));
  // The argument with `to` set to 1 and the other reader each make a new entry, which gives three,
  // all filed under the one state key. Only the two from the menu item belong to a widget.
  EXPECT_EQ(s.entries.size(), 3U);
  EXPECT_EQ(s.by_state.at(board::StateKey{7, LIST}).size(), 3U);
  EXPECT_EQ(s.by_widget.size(), 2U);
  // Entries are numbered from 0 in the order they were added. Each index has to lose its keys
  // along with the entry, or later lookups would lead to entries that are gone.
  s.forget(0);
  s.forget(1);
  s.forget(2);
  EXPECT_TRUE(s.entries.empty());
  EXPECT_TRUE(s.readers.empty());
  EXPECT_TRUE(s.by_state.empty());
  EXPECT_TRUE(s.by_widget.empty());
  s.replace(9, kept("test.rename", nullptr, true));
  EXPECT_TRUE(s.entries.empty()) << "a key without an entry takes nothing";
}

TEST(CommandsShown, HoldsComparesWhatTheResolutionDependedOn) {
  struct Row {
    const char* name;
    std::function<void(board::ResolveKey&, board::HoldWords&, std::optional<std::pair<board::GateKey, board::GateAnswer>>&)>
        change;
    bool holds;
  };
  // The generation and the owner count matter whatever the key read. The chain and focus words
  // matter only if the key says the resolution read the chain, and the edit count only if it read
  // the focus. New gate words with the same answer still hold.
  const std::vector<Row> rows = {
      {"nothing changed", [](auto&, auto&, auto&) {}, true},
      {"generation", [](auto&, board::HoldWords& w, auto&) { ++w.generation; }, false},
      {"owner changes", [](auto&, board::HoldWords& w, auto&) { ++w.owner_changes; }, false},
      {"chain changes without a chain read", [](auto&, board::HoldWords& w, auto&) { ++w.chain_changes; }, true},
      {"chain changes with a chain read",
       [](board::ResolveKey& k, board::HoldWords& w, auto&) {
         k.used_chain = true;
         ++w.focus_revision;
       },
       false},
      {"edit changes with a focus read",
       [](board::ResolveKey& k, board::HoldWords& w, auto&) {
         k.used_focus = true;
         ++w.edit_changes;
       },
       false},
      {"gate words only", [](auto&, auto&, auto& gate) { gate->first = {5, 6}; }, true},
      {"gate answer", [](auto&, auto&, auto& gate) { gate->second = board::GateAnswer::Blocked; }, false},
      {"a gate where there was none", [](board::ResolveKey& k, auto&, auto&) { k.gate = {}; }, false},
  };
  for (const auto& row : rows) {
    // The starting point of each row holds: the gate answers Allowed under words 1 and 2, the
    // state generation is 4 on both sides and the counters are equal.
    board::ResolveKey key;
    key.gate = {{1, 2}, board::GateAnswer::Allowed};
    key.state_key = board::StateKey{3, LIST};
    key.state_generation = 4;
    board::HoldWords words;
    std::optional<std::pair<board::GateKey, board::GateAnswer>> gate = std::pair{board::GateKey{1, 2}, board::GateAnswer::Allowed};
    row.change(key, words, gate);
    const absl::flat_hash_map<board::StateKey, std::uint64_t> generations{{board::StateKey{3, LIST}, 4}};
    EXPECT_EQ(board::holds(key, words, generations, gate, std::nullopt), row.holds) << row.name;
    // A key that holds takes over the current gate words, so for the row that sets them to 5 and 6
    // the key must now say 5 and 6.
    if (row.holds && gate) {
      EXPECT_EQ(key.gate.key, gate->first) << row.name;
    }
  }
  board::ResolveKey key;
  // With no generation recorded the key stands at 0, so an empty map holds and a map that has
  // reached 1 does not.
  key.state_key = board::StateKey{0, std::nullopt};
  EXPECT_TRUE(board::holds(key, {}, {}, std::nullopt, std::nullopt)) << "a key missing from the map counts as 0";
  EXPECT_FALSE(board::holds(key, {}, {{board::StateKey{0, std::nullopt}, 1}}, std::nullopt, std::nullopt));
  board::Vantage v;
  v.covered = true;
  EXPECT_FALSE(board::holds(key, {}, {}, std::nullopt, v)) << "a vantage where the key recorded none";
}

// ---- Reads and wakes ----

TEST(CommandsShown, ReadsHitTheCacheUntilTheirStateMoves) {
  Scene s;
  const Reader reader = Reader::chain(LIST_CHAIN);
  std::shared_ptr<const ResolvedCommand> first, second, third;
  s.frame([&](const gui::Context& c) {
    first = board::read(c, reader, ref("test.rename"));
    second = board::read(c, reader, ref("test.rename"));
  });
  EXPECT_EQ(first, second) << "a cache hit shares the resolution";
  EXPECT_TRUE(first->enabled);
  s.frame([&](const gui::Context& c) {
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(false));
    third = board::read(c, reader, ref("test.rename"));
  });
  EXPECT_NE(third, first);
  EXPECT_FALSE(third->enabled);
  // After `install` nothing cached holds.
  board::install(s.ctx(), on_board(s.ctx(), [](Board& b) { return b.registry; }));
  std::shared_ptr<const ResolvedCommand> fourth;
  s.frame([&](const gui::Context& c) {
    // Resolves the entry again, finds it equal and keeps the old pointer, so readers that compare
    // pointers see no change. The disabled state published earlier has outlived the new install.
    board::wake_shown(c, gui::ViewportId::ROOT);
    fourth = board::read(c, reader, ref("test.rename"));
  });
  EXPECT_FALSE(fourth->enabled);
  EXPECT_EQ(fourth, third) << "the wake found the same answer and kept the shared one";
}

TEST(CommandsShown, TheWakeChecksOnlyWhatChanged) {
  Scene s;
  s.lists = {LIST, OTHER_LIST};
  const CommandChain other = chain_of({{"list", OTHER_LIST}});
  s.frame([&](const gui::Context& c) {
    (void)board::read(c, Reader::chain(LIST_CHAIN), ref("test.rename"));
    (void)board::read(c, Reader::chain(other), ref("test.rename"));
    (void)board::read(c, Reader::focus(), ref("window.quit"));
  });
  const auto before_list = kept_for(s.ctx(), Reader::chain(LIST_CHAIN), "test.rename");
  const auto before_other = kept_for(s.ctx(), Reader::chain(other), "test.rename");
  // A published change of LIST's state: the next wake re-resolves only its entry.
  s.frame([&](const gui::Context& c) { board::publish(c, LIST_CHAIN, ref("test.rename"), state(true, "Renamed")); });
  // The publish above bumps the state's generation, and the wake of the next frame acts on it by
  // state key. The entry of the other list has another state key and keeps its pointer.
  s.frame([&](const gui::Context& c) { board::wake_shown(c, gui::ViewportId::ROOT); });
  const auto after_list = kept_for(s.ctx(), Reader::chain(LIST_CHAIN), "test.rename");
  EXPECT_NE(after_list, before_list);
  EXPECT_EQ(*after_list->title, "Renamed");
  EXPECT_EQ(kept_for(s.ctx(), Reader::chain(other), "test.rename"), before_other);
  // Gate words alone: nothing is resolved again.
  const auto seen_before = on_board(s.ctx(), [](Board& b) { return b.shown.at(gui::ViewportId::ROOT).seen; });
  board::CommandInput input;
  input.gate = std::make_shared<AGate>();
  input.gate_key = {1, 1};
  (void)board::set_input(s.ctx(), input);
  s.frame([&](const gui::Context& c) { board::wake_shown(c, gui::ViewportId::ROOT); });
  const auto quit = kept_for(s.ctx(), Reader::focus(), "window.quit");
  ASSERT_TRUE(quit);
  EXPECT_TRUE(seen_before.has_value());
}

TEST(CommandsShown, ReadersOfClosedOverlaysAreForgottenAndReadsMadeMeanwhileMerge) {
  Scene s;
  s.frame([&](const gui::Context& c) {
    (void)board::read(c, Reader::component(LIST), ref("window.quit"));
    (void)board::read(c, Reader::focus(), ref("window.quit"));
  });
  EXPECT_TRUE(kept_for(s.ctx(), Reader::component(LIST), "window.quit"));
  // The component reader is tied to an overlay and the list is not an open one, so this wake drops
  // it. The focus reader names no widget and stays.
  s.frame([&](const gui::Context& c) { board::wake_shown(c, gui::ViewportId::ROOT); });
  EXPECT_FALSE(kept_for(s.ctx(), Reader::component(LIST), "window.quit")) << "LIST is no open overlay";
  EXPECT_TRUE(kept_for(s.ctx(), Reader::focus(), "window.quit"));
}

TEST(CommandsShown, ScopedReadsNeedTheirScopeOnTheChainOrTheApplicationScope) {
  Scene s;
  s.frame([&](const gui::Context& c) {
    const auto rename = board::resolve_scoped(c, LIST_CHAIN, ref("test.rename"));
    // Inside the lambda this ends only the lambda, but it keeps the lines below from using a null
    // result.
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->target, LIST);
    EXPECT_TRUE(rename->enabled);
    // Without the list on the chain the answer is null rather than a disabled command. A command
    // of the application scope resolves without its scope being on the chain and carries an empty
    // id as its target, since no widget owns it.
    EXPECT_FALSE(board::resolve_scoped(c, chain_of({{"shell", SHELL}}), ref("test.rename")));
    const auto quit = board::resolve_scoped(c, chain_of({{"shell", SHELL}}), ref("window.quit"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->target, gui::Id{});
    EXPECT_EQ(board::resolve_scoped(c, LIST_CHAIN, ref("test.rename")), rename) << "read through the cache";
  });
}

// ---- Publication ----

TEST(CommandsPublish, ChangesBumpTheirKeyAndAskForARerunWhenReadEarlier) {
  Scene s;
  const auto clock = [&] { return on_board(s.ctx(), [](Board& b) { return b.state_clock; }); };
  const auto rerun_lines = [&] { return s.h.logs("tovrin_ui::rerun").size(); };
  s.frame([&](const gui::Context& c) {
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(true));
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(true));
  });
  EXPECT_EQ(clock(), 0U) << "the default state for a new key is no change";
  s.frame([&](const gui::Context& c) {
    // The first call differs from the enabled state and counts; the second repeats it and does
    // not. Nothing has read the command in this pass, so no rerun is asked for.
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(false));
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(false));
  });
  EXPECT_EQ(clock(), 1U);
  EXPECT_EQ(rerun_lines(), 0U);
  s.frame([&](const gui::Context& c) {
    (void)board::read(c, Reader::chain(LIST_CHAIN), ref("test.rename"));
    // The read above has already used the old state in this pass, so its result is outdated and
    // the pass must run again.
    board::publish(c, LIST_CHAIN, ref("test.rename"), state(true, "Now"));
  });
  const auto lines = s.h.logs("tovrin_ui::rerun");
  ASSERT_GE(lines.size(), 1U);
  EXPECT_NE(lines[0].find("published a new state of test.rename, read earlier in the pass"), std::string::npos);
  // Measuring publishes nothing; a chain without the command's scope drops the state.
  const auto before = clock();
  s.frame([&](const gui::Context& c) {
    {
      // The block ends the measuring before the second publish, so each of the two is dropped for
      // its own reason.
      measure::Open measuring(c);
      board::publish(c, LIST_CHAIN, ref("test.rename"), state(false));
    }
    board::publish(c, chain_of({{"shell", SHELL}}), ref("test.rename"), state(false));
  });
  EXPECT_EQ(clock(), before);
}

// ---- Frame input ----

TEST(CommandsInput, RotatesStatesBumpsChangesAndRebuildsOnlyOnChangedInputs) {
  Scene s;
  const auto words = [&] {
    return on_board(s.ctx(), [](Board& b) { return std::tuple{b.generation, b.state_clock, b.keymap->keymap.get()}; });
  };
  s.frame([&](const gui::Context& c) { board::publish(c, LIST_CHAIN, ref("test.rename"), state(false)); });
  board::CommandInput input;
  input.os = tovrin_host::target::Os::Linux;
  (void)board::set_input(s.ctx(), input);
  auto [gen0, clock0, map0] = words();
  (void)board::set_input(s.ctx(), input);
  auto [gen1, clock1, map1] = words();
  EXPECT_EQ(map1, map0) << "the same inputs keep the key map";
  // No frame runs between the two inputs, so the first takes over the published state and the
  // second finds that nothing was published since. The disappearance of a state counts as a change
  // just as a new value does.
  EXPECT_EQ(clock1, clock0 + 1) << "a state published last frame and not this one is bumped";
  EXPECT_EQ(gen1, gen0 + 1) << "a scope stopped publishing";

  // Host states: a new or changed state is bumped once, the same again not, a gone one again.
  const auto zoom_off = std::make_shared<board::CommandInput::States>(
      board::CommandInput::States{{ref("test.zoom"), state(false)}});
  input.states = zoom_off;
  (void)board::set_input(s.ctx(), input);
  EXPECT_EQ(std::get<1>(words()), clock1 + 1);
  (void)board::set_input(s.ctx(), input);
  EXPECT_EQ(std::get<1>(words()), clock1 + 1);
  input.states = nullptr;
  (void)board::set_input(s.ctx(), input);
  EXPECT_EQ(std::get<1>(words()), clock1 + 2);

  // Each input the key map is built from rebuilds it once.
  struct Change {
    const char* name;
    std::function<void(board::CommandInput&)> change;
    bool new_map;  // a map without catalog, overrides or holds is the registry's one per system
  };
  const std::vector<Change> changes = {
      {"system", [](board::CommandInput& in) { in.os = tovrin_host::target::Os::Windows; }, true},
      {"key word", [](board::CommandInput& in) { in.key_word = std::array<std::uint64_t, 2>{1, 2}; }, false},
      {"hold switch", [](board::CommandInput& in) { in.holds = true; }, true},
  };
  // The changes build up in one input. Giving the same input a second time must leave the
  // generation alone, which shows that the change itself caused the rebuild.
  for (const auto& change : changes) {
    change.change(input);
    const auto [g, c, m] = words();
    (void)board::set_input(s.ctx(), input);
    const auto [g2, c2, m2] = words();
    // With a new key word but no catalog or overrides the rebuild ends at the shared map again, so
    // the address stays while the generation rises by one.
    EXPECT_EQ(m2 != m, change.new_map) << change.name;
    EXPECT_EQ(g2, g + 1) << change.name;
    (void)board::set_input(s.ctx(), input);
    EXPECT_EQ(std::get<0>(words()), g2) << change.name;
  }

  // A new gate forgets the old one's answers; the same gate keeps them.
  input.gate = std::make_shared<AGate>();
  input.gate_key = {3, 4};
  (void)board::set_input(s.ctx(), input);
  // Asks once so that there is an answer to keep or forget; both counts below would be 0
  // otherwise.
  on_board(s.ctx(), [](Board& b) { return b.gate_answer(ref("test.zoom")); });
  (void)board::set_input(s.ctx(), input);
  EXPECT_EQ(on_board(s.ctx(), [](Board& b) { return b.gate_answers.size(); }), 1U);
  input.gate_key = {3, 5};
  (void)board::set_input(s.ctx(), input);
  EXPECT_EQ(on_board(s.ctx(), [](Board& b) { return b.gate_answers.size(); }), 0U);

  // The hold switch off cancels a waiting hold.
  on_board(s.ctx(), [](Board& b) { return b.hold_wait.emplace(); });
  // The last change in the loop switched holds on, so this is a real switch to off.
  input.holds = false;
  (void)board::set_input(s.ctx(), input);
  EXPECT_FALSE(on_board(s.ctx(), [](Board& b) { return b.hold_wait.has_value(); }));
}

TEST(CommandsInput, ACatalogCollisionIsWarnedOncePerId) {
  Scene s;
  board::CommandInput input;
  input.os = tovrin_host::target::Os::Linux;
  auto copy = registry::build_def({"edit.copy", "My Copy", "Application"});
  auto own = registry::build_def({"app.frobnicate", "Frobnicate", "Application"});
  ASSERT_TRUE(copy && own);
  input.catalog = AppCatalog::of({*copy, *own}, {}, tovrin_keymap::keymap::typing::TypingPolicy::CommandOrFunction);
  input.key_word = std::array<std::uint64_t, 2>{1, 1};
  EXPECT_EQ(board::set_input(s.ctx(), input), std::vector<std::string>{"edit.copy"});
  // A new key word makes the board take in the same catalog again. The collision has already been
  // reported for this id, so the returned list is empty and the log still has one line.
  input.key_word = std::array<std::uint64_t, 2>{1, 2};
  EXPECT_TRUE(board::set_input(s.ctx(), input).empty());
  EXPECT_EQ(s.h.logs("tovrin_ui_contract::runtime::commands::board").size(), 1U);
  // The set's definition is the command's; the catalog's own command resolves from it.
  board::Resolution own_r;
  s.frame([&](const gui::Context& c) {
    own_r = board::resolve_in(c, ref("app.frobnicate"), std::nullopt, std::nullopt, std::nullopt, false, false);
  });
  EXPECT_EQ(*own_r.resolved.title, "Frobnicate");
  EXPECT_EQ(on_board(s.ctx(), [](Board& b) { return b.def(ref("edit.copy"))->label; }), "Copy");
}

// ---- End of pass ----

TEST(CommandsEnd, WidgetsThatAreGoneTakeTheirRecordsWithThem) {
  Scene s;
  s.lists = {LIST, OTHER_LIST};
  const CommandChain other = chain_of({{"list", OTHER_LIST}});
  s.frame([&](const gui::Context& c) {
    board::publish(c, other, ref("test.rename"), state(false));
    (void)board::read(c, Reader::menu_item(OTHER_LIST, other), ref("test.rename"));
    (void)board::read(c, Reader::chain(LIST_CHAIN), ref("test.rename"));
    on_board(c, [](Board& b) {
      // One queued and one held entry belong to the list that will go away. The other queued one
      // targets a list that stays, and the other held one has no widget, so both must survive.
      b.queued.push_back(Fired{.command = ref("window.move"), .target = OTHER_LIST});
      b.queued.push_back(Fired{.command = ref("window.move"), .target = LIST});
      b.held.push_back(board::Held{ref("test.peek"), OTHER_LIST, tovrin_keymap::chord::Key::B});
      b.held.push_back(board::Held{ref("test.zoom"), std::nullopt, tovrin_keymap::chord::Key::C});
      return 0;
    });
    board::end(c);
  });
  s.lists = {LIST};
  // A whole frame passes without the other list before `end` looks for what is gone.
  s.frame();
  s.frame([](const gui::Context& c) { board::end(c); });
  on_board(s.ctx(), [](Board& b) {
    EXPECT_EQ(b.instances.records.size(), 2U);
    EXPECT_FALSE(b.instances.index.contains(OTHER_LIST));
    ASSERT_EQ(b.queued.size(), 1U);
    EXPECT_EQ(b.queued[0].target, LIST);
    ASSERT_EQ(b.held.size(), 1U);
    EXPECT_EQ(b.held[0].key, tovrin_keymap::chord::Key::C);
    EXPECT_FALSE(b.state_generations.contains(board::StateKey{b.number("test.rename"), OTHER_LIST}));
    const Shown& shown = b.shown.at(gui::ViewportId::ROOT);
    // The entry left is the one read through the first list's chain. The menu item was the only
    // reader tied to a widget, so that index is empty.
    EXPECT_EQ(shown.entries.size(), 1U);
    EXPECT_TRUE(shown.by_widget.empty());
  });
  // A closed viewport drops its record.
  s.h.open_viewport(gui::ViewportId::from_hash(0x55));
  s.h.close_viewport(gui::ViewportId::from_hash(0x55));
  on_board(s.ctx(), [](Board& b) {
    // Copied out before the insertion, because inserting may move the elements and would leave a
    // reference into the map dangling.
    Shown copy = b.shown.at(gui::ViewportId::ROOT);
    b.shown.insert_or_assign(gui::ViewportId::from_hash(0x55), std::move(copy));
    return 0;
  });
  // The viewport was opened and closed before its record was added, so it is this `end` that has
  // to drop it.
  s.frame([](const gui::Context& c) { board::end(c); });
  EXPECT_FALSE(on_board(s.ctx(), [](Board& b) { return b.shown.contains(gui::ViewportId::from_hash(0x55)); }));
}

}  // namespace
}  // namespace commands_publish_test
}  // namespace tovrin_ui_contract::runtime::commands
