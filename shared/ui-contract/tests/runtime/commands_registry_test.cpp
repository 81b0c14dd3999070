// The command registry: sets sorted by type name whatever order they were entered in, every
// definition checked at loading with the install's texts, repeated per-command data, and the
// process-wide registry loaded once, shared, and loaded again after a failed install.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "command_sets.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_registry_test {
namespace {

using registry::CommandDef;
using registry::EditCommand;
using registry::Os;
using registry::Registry;
using registry::Result;
using registry::SetEntry;

// ---- Broken sets ----

struct SameIdA {
  // The type name is the key the registry sorts sets by, so it decides where this set's commands
  // land.
  static constexpr std::string_view TYPE_NAME = "tests::SameIdA";
  static Result<std::vector<CommandDef>> defs() { return registry::build_defs({{"test.same", "A", "Application"}}); }
};
// Label and scope differ from those of SameIdA, so the id alone is enough to make the two clash.
struct SameIdB {
  static constexpr std::string_view TYPE_NAME = "tests::SameIdB";
  static Result<std::vector<CommandDef>> defs() { return registry::build_defs({{"test.same", "B", "list"}}); }
};
// Both commands sit in one table, so the clash has to be found without a second set being present.
struct TwiceInOne {
  static constexpr std::string_view TYPE_NAME = "tests::TwiceInOne";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({{"test.twice", "One", "Application"}, {"test.twice", "Two", "Application"}});
  }
};
// The first command and the first binding of the second one are fine. The load must therefore look
// at every binding of every command to reach "Cmd+Nope", and must name test.bad rather than
// test.fine.
struct BadBinding {
  static constexpr std::string_view TYPE_NAME = "tests::BadBinding";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({{"test.fine", "Fine", "Application", std::nullopt, {"F3"}},
                                 {"test.bad", "Bad", "Application", std::nullopt, {"F4", "Cmd+Nope"}}});
  }
};
struct BadScope {
  static constexpr std::string_view TYPE_NAME = "tests::BadScope";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({{"test.scoped", "Scoped", "list: rows"}});
  }
};
// The id is already taken by the runtime's own edit commands, so this set fails only when it is
// loaded together with them.
struct CopyAgain {
  static constexpr std::string_view TYPE_NAME = "tests::CopyAgain";
  static Result<std::vector<CommandDef>> defs() { return registry::build_defs({{"edit.copy", "Copy", "Application"}}); }
};

// Runs a load without touching the process-wide registry and renders a failure the way an install
// reports it. A successful load gives "loaded", which matches none of the expected error texts, so
// a broken set that slips through fails its case.
std::string install_text(std::span<const SetEntry* const> entries) {
  auto loaded = Registry::load(entries);
  if (loaded) return "loaded";
  return tovrin_ui_contract::wiring::install::InstallError{tovrin_ui_contract::wiring::install::InstallError::Kind::Registry, loaded.error()}.to_string();
}

// Works on the tables directly, with no registry loaded, so it shows what build_defs itself fills
// in. The first row leaves out everything optional and gets an action kind, no aliases and byte 0.
// Canvas routing gives byte 1, Focused gives 0 and TextFirst gives 3.
TEST(CommandsRegistry, ATableGivesKindGroupAliasesAndRoutingWithPlainDefaults) {
  using registry::DefKind;
  using registry::Routing;
  using Variant = DefKind::Variant;
  const auto defs = registry::build_defs({
      {"test.plain", "Plain", "Application"},
      {"test.unit_cm", "Centimetres", "canvas", std::nullopt, {}, Routing::Canvas, {Variant::Choice, "rulerUnit"},
       {"test.unit_centimetres", "test.cm"}},
      {"test.grid", "Show Grid", "canvas", std::nullopt, {"Cmd+'"}, Routing::Canvas, {Variant::Toggle, "ignored"}},
      {"test.pan", "Pan", "canvas", std::nullopt, {"Hold Space"}, Routing::Focused, {Variant::Grouped, "hand"}},
      {"test.copy", "Copy", "Application", std::nullopt, {}, Routing::TextFirst},
  });
  ASSERT_TRUE(defs);
  using Kind = tovrin_keymap::keymap::command::CommandKind;
  // Rows match the table above by position. The toggle was given the group "ignored" but is
  // expected to have none, while the choice and the grouped command keep theirs.
  const struct {
    Kind kind;
    std::vector<std::string> aliases;
    std::uint8_t board_byte;
  } want[] = {
      {Kind::action(), {}, 0},
      {Kind::choice("rulerUnit"), {"test.unit_centimetres", "test.cm"}, 1},
      {Kind{Variant::Toggle, std::nullopt}, {}, 1},
      {Kind::grouped("hand"), {}, 0},
      {Kind::action(), {}, 3},
  };
  // Stops the test on a size mismatch, since the loop indexes both lists with the same counter.
  ASSERT_EQ(defs->size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const CommandDef& d = (*defs)[i];
    EXPECT_EQ(d.kind, want[i].kind) << d.reference.id;
    // The group is compared on its own as well, so this check does not depend on whether kind
    // equality looks at it.
    EXPECT_EQ(d.kind.group, want[i].kind.group) << d.reference.id << ": a group only where the kind has one";
    EXPECT_EQ(d.aliases, want[i].aliases) << d.reference.id;
    EXPECT_EQ(d.board_byte, want[i].board_byte) << d.reference.id;
  }
  // The runtime's own tables keep their kinds and routes.
  const auto edits = library::EditCommands::defs();
  ASSERT_TRUE(edits);
  for (const CommandDef& d : *edits) {
    EXPECT_EQ(d.kind, Kind::action()) << d.reference.id;
    EXPECT_TRUE(d.aliases.empty()) << d.reference.id;
    // This is the byte that the TextFirst row gave above.
    EXPECT_EQ(d.board_byte, 3) << d.reference.id;
  }
}

TEST(CommandsRegistry, ABrokenDefinitionAnywhereFailsTheInstallWithItsText) {
  struct Case {
    const char* name;
    // These are pointers to the shared entry objects, so building or reordering a list copies no
    // set.
    std::vector<const SetEntry*> sets;
    const char* text;
  };
  // Each broken set appears in a list that has nothing else wrong, so the expected text can come
  // from one cause. SameIdB is listed before SameIdA, against their name order, and the message is
  // the same because it names just the shared id.
  const std::vector<Case> cases = {
      {"same id in two sets", {&registry::ENTRY<SameIdB>, &registry::ENTRY<SameIdA>},
       "command registry: two commands have the id test.same"},
      {"same id in one set", {&registry::ENTRY<TwiceInOne>}, "command registry: two commands have the id test.twice"},
      {"a linked set repeats a built-in id", test_sets::with_builtins({&registry::ENTRY<CopyAgain>}),
       "command registry: two commands have the id edit.copy"},
      {"default binding that does not parse", {&registry::ENTRY<BadBinding>},
       "command registry: the default binding of test.bad: unknown key `Nope`"},
      {"scope the key map refuses", {&registry::ENTRY<BadScope>},
       "command registry: the scope of test.scoped is not a valid scope name"},
      {"a broken set among good ones", test_sets::with_builtins({&registry::ENTRY<BadScope>}),
       "command registry: the scope of test.scoped is not a valid scope name"},
  };
  for (const auto& c : cases) EXPECT_EQ(install_text(c.sets), c.text) << c.name;
}

// ---- Order ----

std::vector<std::string> ids_of(const Registry& r) {
  // Keeps the registry's own order, which is what the order test compares.
  std::vector<std::string> out;
  for (const auto& def : r.defs) out.push_back(def.reference.id);
  return out;
}

// This name is the beginning of the next two, so it must sort before both. Its two commands also
// show that the order inside a table is kept: test.s1 stays ahead of test.s2.
struct Prefix {
  static constexpr std::string_view TYPE_NAME = "tests::Set";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({{"test.s1", "S1", "Application"}, {"test.s2", "S2", "Application"}});
  }
};
struct Longer {
  static constexpr std::string_view TYPE_NAME = "tests::SetB";
  static Result<std::vector<CommandDef>> defs() { return registry::build_defs({{"test.b1", "B1", "Application"}}); }
};
// A byte above 0x7F sorts after every ASCII text.
struct HighByte {
  // After the common "tests::Set" the comparison is between the bytes 0xC3 and 'B', which is 0x42.
  // Compared as unsigned bytes, 0xC3 is larger and this set comes after SetB; compared as signed
  // values it would be negative and come first.
  static constexpr std::string_view TYPE_NAME = "tests::Set\xC3\xA9";
  static Result<std::vector<CommandDef>> defs() { return registry::build_defs({{"test.e1", "E1", "Application"}}); }
};

TEST(CommandsRegistry, SetsLoadInTypeNameOrderWhateverOrderTheyCameIn) {
  auto entries = test_sets::with_builtins({&registry::ENTRY<HighByte>, &registry::ENTRY<Longer>, &registry::ENTRY<Prefix>});
  // The window commands appear in three separate runs because they belong to different sets, and
  // sorting moves whole sets, not single commands.
  const std::vector<std::string> expected = {
      "test.s1", "test.s2", "test.b1", "test.e1",  // "tests::…" sorts before "tovrin_…"
      "window.toggle_panels", "window.toggle_panels_keep_tools",
      "edit.cut", "edit.copy", "edit.paste", "edit.select_all", "edit.undo", "edit.redo", "edit.delete",
      "window.next_pane", "window.previous_pane", "window.focus_menu_bar",
      "window.quit", "window.move", "window.size"};
  // The fixed seed makes the engine produce the same numbers on each run, so a failing round can
  // be repeated.
  std::mt19937 shuffle(7);
  for (int round = 0; round < 6; ++round) {
    // Each round shuffles the result of the round before, so the starting order keeps changing.
    std::shuffle(entries.begin(), entries.end(), shuffle);
    const auto r = Registry::load(entries);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(ids_of(*r), expected) << "round " << round;
    // Compares addresses, not contents: a lookup must return the very element in defs, so an index
    // that is off by one or points into another vector is caught.
    for (std::size_t i = 0; i < r->defs.size(); ++i) EXPECT_EQ(r->get(r->defs[i].reference.id), &r->defs[i]);
  }
}

// ---- Per-command data ----

struct Repeats {
  static constexpr std::string_view TYPE_NAME = "tests::Repeats";
  static Result<std::vector<CommandDef>> defs() {
    // One command carries the repeated defaults and edits, the other the repeated hold scopes.
    return registry::build_defs({{"test.r", "R", "Application"}, {"test.h", "H", "Application"}});
  }
  static std::span<const registry::NoDefault> no_default_on() {
    // The array is static because the returned span only points at it and must stay valid after
    // the call. Of the three pairs two are identical, so they count as two: Linux and MacOs.
    static constexpr std::array<registry::NoDefault, 3> LIST = {{{"test.r", Os::Linux}, {"test.r", Os::Linux}, {"test.r", Os::MacOs}}};
    return LIST;
  }
  static std::span<const registry::EditOf> edits() {
    // Undo and Redo are both given for one id, and the later Redo is the one expected to remain.
    static constexpr std::array<registry::EditOf, 2> LIST = {{{"test.r", EditCommand::Undo}, {"test.r", EditCommand::Redo}}};
    return LIST;
  }
  static std::span<const registry::HoldScope> holds() {
    static constexpr std::array<registry::HoldScope, 2> LIST = {{{"test.h", "first"}, {"test.h", "second"}}};
    return LIST;
  }
};

TEST(CommandsRegistry, RepeatedPerCommandDataKeepsTheLaterValueAndOnePair) {
  const auto r = Registry::load(test_sets::with_builtins({&registry::ENTRY<Repeats>}));
  ASSERT_TRUE(r.has_value());
  // Without merging the repeated Linux pair this would be 5.
  EXPECT_EQ(r->no_default.size(), 4U);  // two of the window commands, two of this set
  EXPECT_TRUE(r->no_default.contains(std::pair<std::string_view, Os>("test.r", Os::Linux)));
  EXPECT_EQ(r->edits.at("test.r"), EditCommand::Redo);
  EXPECT_EQ(r->holds.at("test.h"), "second");

  // The runtime's own sets: the seven edit pairs and nothing else.
  const auto own = Registry::load(test_sets::builtins());
  ASSERT_TRUE(own.has_value());
  // This registry was loaded from the built-in sets alone, so the pair for test.r from the first
  // registry must not appear here.
  EXPECT_EQ(own->edits.size(), 7U);
  EXPECT_EQ(own->edits.at("edit.delete"), EditCommand::Delete);
  const auto* copy = own->get("edit.copy");
  // The checks below dereference the pointer, so a missing command has to end the test here.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->label, "Copy");
  EXPECT_EQ(copy->icon, "copy");
  EXPECT_EQ(copy->board_byte, 3);
  // An id with one letter too many must not find edit.copy, so lookup goes by the whole id; an
  // unknown id gives a null pointer.
  EXPECT_EQ(own->get("edit.copyx"), nullptr);
  EXPECT_EQ(own->get("app.only_in_the_catalog"), nullptr);
}

// ---- The process-wide registry ----

int g_operations = 0;
// Flaky reads this each time its table is built, so changing it between two installs changes the
// outcome of the next load.
bool g_flaky_fails = true;

// Each of the five functions adds one to the counter, so one complete load that asks for each once
// counts 5, and a second load brings it to 10.
struct Counted {
  static constexpr std::string_view TYPE_NAME = "tests::Counted";
  static Result<std::vector<CommandDef>> defs() {
    ++g_operations;
    return registry::build_defs({{"test.counted", "Counted", "Application", std::nullopt, {"F9"}}});
  }
  // The comma operator counts the call first and then returns an empty span, so this set adds no
  // data of its own.
  static std::span<const registry::NoDefault> no_default_on() { return ++g_operations, std::span<const registry::NoDefault>(); }
  static std::span<const registry::EditOf> edits() { return ++g_operations, std::span<const registry::EditOf>(); }
  static std::span<const registry::HoldScope> holds() { return ++g_operations, std::span<const registry::HoldScope>(); }
  static Result<std::vector<registry::PlatformDefault>> platform_defaults() {
    ++g_operations;
    return std::vector<registry::PlatformDefault>{};
  }
};

struct Flaky {
  static constexpr std::string_view TYPE_NAME = "tests::Flaky";
  static Result<std::vector<CommandDef>> defs() {
    // The key is chosen when the function runs, not when the set is entered. "Ctrl+Nope" names an
    // unknown key and fails the load, while "Ctrl+F9" parses.
    return registry::build_defs({{"test.flaky", "Flaky", "Application", std::nullopt, {g_flaky_fails ? "Ctrl+Nope" : "Ctrl+F9"}}});
  }
};

// Gives the registry that the board of this context holds. The pointer is borrowed from the board,
// so it is good for comparing and reading while the context is alive, not for keeping.
const Registry* board_registry(const gui::Context& ctx) {
  return pass_state::with<board::Board>(ctx, [](board::Board& b) noexcept { return b.registry.get(); });
}

// In a child process: the table of this process is not changed by the sets it enters.
TEST(CommandsRegistryDeathTest, TheInstalledRegistryLoadsOnceAndIsSharedByEveryContext) {
  // With this style the child starts the test program afresh, so the counter begins at 0 and no
  // entries from other tests are carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The parent cannot see the child's variables, so the results go to stderr and are matched
  // there. Installing a and b costs 5 operations together, because b reuses the registry of a.
  // Installing c with registry_slot set loads another one, which brings the count to 10 and gives
  // a different pointer with the same number of definitions.
  EXPECT_EXIT(
      {
        registry::enter<Counted>();
        registry::enter<test_sets::PeekCommands>();
        registry::enter<Counted>();  // a second entry changes nothing
        gui::Context a;
        gui::Context b;
        gui::Context c;
        const bool installed = tovrin_ui_contract::wiring::install::install(a, {}).has_value() && tovrin_ui_contract::wiring::install::install(b, {}).has_value();
        const int after_two = g_operations;
        const bool other_slot = tovrin_ui_contract::wiring::install::install(c, {.registry_slot = true}).has_value();
        const Registry* ra = board_registry(a);
        const Registry* rc = board_registry(c);
        std::fprintf(stderr, "installed %d, operations %d then %d, shared %d, other slot %d with %zu of %zu\n",
                     installed, after_two, g_operations, ra == board_registry(b), other_slot && rc != ra,
                     rc->defs.size(), ra->defs.size());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "installed 1, operations 5 then 10, shared 1, other slot 1 with 23 of 23\n");
}

// The flag is cleared between the two installs, so the first load meets "Ctrl+Nope" and the second
// "Ctrl+F9". If the failure were remembered, the second install would fail as well. Finding
// test.flaky through the board of b shows that the new load reached the context. The broken entry
// is made in the child process, so it does not reach the other tests.
TEST(CommandsRegistryDeathTest, AFailedInstallLeavesTheSlotEmptyAndALaterInstallLoadsAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        registry::enter<Flaky>();
        gui::Context a;
        const auto failed = tovrin_ui_contract::wiring::install::install(a, {});
        g_flaky_fails = false;
        gui::Context b;
        const auto second = tovrin_ui_contract::wiring::install::install(b, {});
        std::fprintf(stderr, "first: %s; second: %s with test.flaky %d\n",
                     failed ? "installed" : failed.error().to_string().c_str(), second ? "installed" : "failed",
                     board_registry(b)->get("test.flaky") != nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "first: command registry: the default binding of test.flaky: unknown key `Nope`; second: installed with "
      "test.flaky 1\n");
}

}  // namespace
}  // namespace commands_registry_test
}  // namespace tovrin_ui_contract::runtime::commands
