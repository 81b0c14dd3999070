// The bar and align command sets as the loaded registry lists them, the key map's chords for them
// on every system, and what a broken table and a broken set give.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tovrin_host/os.hpp>
#include <tovrin_keymap/keymap.hpp>

#include <tovrin_ui_contract/runtime/commands/board/keymap.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>
#include <tovrin_ui_contract/wiring/install.hpp>

#include "bars/align.hpp"
#include "bars/bar.hpp"
#include <tovrin_ui_widgets/bars/register.hpp>

namespace commands_test {
namespace {

namespace registry = tovrin_ui_contract::runtime::commands::registry;
namespace board = tovrin_ui_contract::runtime::commands::board;
using tovrin_host::target::Os;
using tovrin_keymap::command::CommandRef;
using tovrin_ui_widgets::bars::align::AlignAction;
using tovrin_ui_widgets::bars::bar::BarCommands;

// Holds owned copies of the CommandDef fields that the table compares, so expected rows can be
// written as plain literals and a mismatch prints readable text.
struct Row {
  std::string id;
  std::string title;
  std::string scope;
  std::string icon;
};

// Keeps the order of the definitions, because the test compares row by row and so checks the
// registry's ordering as well.
std::vector<Row> rows(const std::vector<registry::CommandDef>& defs) {
  std::vector<Row> out;
  for (const auto& d : defs) {
    // A definition without an icon becomes an empty string here, so a row cannot tell a missing
    // icon from an empty name.
    out.push_back({d.reference.id, std::string(d.label), d.scope.name(), d.icon ? std::string(*d.icon) : ""});
  }
  return out;
}

TEST(WidgetCommandSets, TheRegistryListsBothSetsInTypeNameOrderWithTheirTables) {
  // The bar set is passed first although the expected list starts with the align rows. The order
  // checked below therefore comes from the load and not from this array.
  const registry::SetEntry* const entries[] = {&registry::ENTRY<BarCommands>, &registry::ENTRY<AlignAction>};
  const auto loaded = registry::Registry::load(entries);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  const std::vector<Row> got = rows(loaded->defs);
  const std::string app = "Application";
  const std::vector<Row> want{
      {"align.align_left_edges", "Align Left Edges", app, "align_edge_left"},
      {"align.align_horizontal_centers", "Align Horizontal Centers", app, "align_edge_hcenter"},
      {"align.align_right_edges", "Align Right Edges", app, "align_edge_right"},
      {"align.align_top_edges", "Align Top Edges", app, "align_edge_top"},
      {"align.align_vertical_centers", "Align Vertical Centers", app, "align_edge_vcenter"},
      {"align.align_bottom_edges", "Align Bottom Edges", app, "align_edge_bottom"},
      {"align.distribute_top_edges", "Distribute Top Edges", app, "distribute_top"},
      {"align.distribute_vertical_centers", "Distribute Vertical Centers", app, "distribute_vcenter"},
      {"align.distribute_bottom_edges", "Distribute Bottom Edges", app, "distribute_bottom"},
      {"align.distribute_left_edges", "Distribute Left Edges", app, "distribute_left"},
      {"align.distribute_horizontal_centers", "Distribute Horizontal Centers", app, "distribute_hcenter"},
      {"align.distribute_right_edges", "Distribute Right Edges", app, "distribute_right"},
      {"align.distribute_horizontally", "Distribute Horizontally", app, "distribute_horizontal"},
      {"align.distribute_vertically", "Distribute Vertically", app, "distribute_vertical"},
      {"bar.commit", "Commit", "bar", "check"},
      {"bar.cancel", "Cancel", "bar", "ban"},
  };
  // Must stop the test on a mismatch: the loop indexes `got` by the length of `want`, and a
  // shorter list would be read past its end.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].id, want[i].id) << i;
    EXPECT_EQ(got[i].title, want[i].title) << want[i].id;
    EXPECT_EQ(got[i].scope, want[i].scope) << want[i].id;
    EXPECT_EQ(got[i].icon, want[i].icon) << want[i].id;
  }
  // Row leaves out the kind and the aliases, so they are checked on the definitions themselves.
  for (const auto& d : loaded->defs) {
    EXPECT_EQ(d.kind.variant, tovrin_keymap::keymap::command::CommandKind::Variant::Action) << d.reference.id;
    EXPECT_TRUE(d.aliases.empty()) << d.reference.id;
  }
  // The two sets contribute definitions and nothing else. A binding edit, a hold or a per-system
  // default added to either table fails here.
  EXPECT_TRUE(loaded->edits.empty());
  EXPECT_TRUE(loaded->holds.empty());
  EXPECT_TRUE(loaded->platform_defaults.empty());
  EXPECT_TRUE(loaded->no_default.empty());

  // The system is an argument of the keymap build, so one run on one machine covers all three.
  for (const Os os : {Os::MacOs, Os::Windows, Os::Linux}) {
    const auto built = board::build_keymap(*loaded, nullptr, os, nullptr, false);
    // Collects the triggers bound to one command, in the keymap's order. An unbound command gives
    // an empty vector, which the align check below relies on.
    const auto chords = [&](std::string_view id) {
      std::vector<tovrin_keymap::chord::Trigger> out;
      for (const auto& b : built.keymap->bindings(CommandRef{std::string(id), nullptr})) out.push_back(b.trigger);
      return out;
    };
    // Expected chords go through the parser too, so parsed triggers are compared and not their
    // spelling.
    const auto trigger = [](std::string_view t) { return tovrin_keymap::chord::Trigger::parse(t).value(); };
    // Whole vectors are compared, so a second chord on the command fails just as a missing one
    // does.
    EXPECT_EQ(chords("bar.commit"), (std::vector{trigger("Enter")})) << static_cast<int>(os);
    EXPECT_EQ(chords("bar.cancel"), (std::vector{trigger("Escape")})) << static_cast<int>(os);
    for (const auto& d : loaded->defs) {
      // The align commands have titles and icons but no default chord. The prefix keeps the two
      // bar commands, which do have one, out of this check.
      if (d.reference.id.starts_with("align.")) {
        EXPECT_TRUE(chords(d.reference.id).empty()) << d.reference.id;
      }
    }
  }
}

TEST(WidgetCommandSets, ABrokenTableGivesItsFirstErrorAndNoPartialList) {
  // The first row is valid and the second has a bad scope. The result is an error and not a list
  // holding just bar.commit.
  const auto scope = registry::build_defs({{"bar.commit", "Commit", "bar", "check", {"Enter"}},
                                           {"bar.cancel", "Cancel", "bad:scope", "ban", {"Escape"}}});
  ASSERT_FALSE(scope.has_value());
  EXPECT_EQ(scope.error().to_string(), "the scope of bar.cancel is not a valid scope name");
  // Now both rows are wrong, and the message names the chord of the first. Rows are thus reported
  // in table order: a pass over all the scopes before the chords would have named bar.cancel
  // instead.
  const auto chord = registry::build_defs({{"bar.commit", "Commit", "bar", "check", {"Nope"}},
                                           {"bar.cancel", "Cancel", "bad:scope", "ban", {"Escape"}}});
  ASSERT_FALSE(chord.has_value());
  EXPECT_EQ(chord.error().to_string(), "the default binding of bar.commit: unknown key `Nope`");
}

// A command set in the shape the registry takes: a type name and a defs() that returns a result.
// Its chord has a good modifier and an unknown key, so defs() gives an error that names `Nope`
// alone.
struct BrokenSet {
  static constexpr std::string_view TYPE_NAME = "commands_test::BrokenSet";
  static registry::Result<std::vector<registry::CommandDef>> defs() {
    return registry::build_defs({{"broken.one", "One", "Application", std::nullopt, {"Cmd+Nope"}}});
  }
};

TEST(WidgetCommandSetsDeathTest, InstallingWithTheSetsWorksAndABrokenSetFailsTheInstall) {
  // This style runs the test binary again for the child, so the statement starts in a fresh
  // process and not in a fork of one where other tests have already run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Entering a set takes no context and affects later installs, so it happens in a child process
  // where the broken set cannot reach other tests. The good install must come before BrokenSet is
  // entered, or both would fail. The child exits with 0 either way; the outcome is carried by the
  // line on stderr, which the pattern below matches.
  EXPECT_EXIT(
      {
        tovrin_ui_widgets::register_command_sets();
        tovrin_ui_widgets::register_command_sets();  // entering twice changes nothing
        gui::Context good;
        const auto installed = tovrin_ui_contract::wiring::install::install(good, {});
        registry::enter<BrokenSet>();
        gui::Context bad;
        tovrin_ui_contract::wiring::install::InstallSpec other;
        other.registry_slot = true;
        const auto failed = tovrin_ui_contract::wiring::install::install(bad, std::move(other));
        std::fprintf(stderr, "first %s; second %s\n", installed ? "installed" : installed.error().to_string().c_str(),
                     failed ? "installed" : failed.error().to_string().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "first installed; second command registry: the default binding of broken.one: unknown key `Nope`\n");
}

}  // namespace
}  // namespace commands_test
