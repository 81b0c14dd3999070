// Key maps built from the registry for each system: a reviewed dump of every registered set's
// chords and labels, the window shortcuts and quitting winning their chords, the host's catalog
// and the user's overrides, and one warning per override that names no command.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "command_sets.hpp"
#include "tovrin_ui_contract/runtime/commands/board/board.hpp"
#include "tovrin_ui_contract/runtime/commands/board/keymap.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/commands/registry.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_keymap_test {
namespace {

using board::BuiltKeymap;
using board::Os;
using library::WindowShortcut;
using test_sets::portable;
using tovrin_keymap::keymap::Overrides;
using tovrin_keymap::keymap::Problem;

// The log target the override test filters by. It has to equal the one the board logs under, or
// `log.lines` would return none of the board's lines and the expected warnings would be missing.
constexpr std::string_view BOARD_TARGET = "tovrin_ui_contract::runtime::commands::board";

// Pairs a system with the word that goes into its golden file's name, so `macos` is compared with
// `keymap_macos.txt`. Renaming an entry means renaming that file.
struct Named {
  Os os;
  const char* name;
};
constexpr Named SYSTEMS[] = {{Os::MacOs, "macos"}, {Os::Windows, "windows"}, {Os::Linux, "linux"}};

// These words are written into the dumps, so rewording one means new golden files. The last kind
// breaks out to the final return, and there is no default case, so a compiler that checks switches
// can point at a kind added later.
std::string shortcut_name(WindowShortcut s) {
  switch (s.kind()) {
    case WindowShortcut::Kind::TogglePanels: return s.keep_tools() ? "toggle panels keeping tools" : "toggle panels";
    case WindowShortcut::Kind::Pane: return s.next() ? "next pane" : "previous pane";
    case WindowShortcut::Kind::FocusMenuBar: break;
  }
  return "focus menu bar";
}

// Indexed by the numeric value of an edit command, so the order must follow that enum, with cut at
// 0 and delete at 6. A new edit command needs its name here first, or the lookup would read past
// the end.
constexpr const char* EDIT_NAMES[] = {"cut", "copy", "paste", "select all", "undo", "redo", "delete"};

// Every command with its bindings and shown label, then the two derived tables.
std::string dump(const BuiltKeymap& built) {
  std::ostringstream out;
  const auto& map = *built.keymap;
  // Walks by index because `shown()` runs parallel to `commands()`: entry i of one belongs to
  // entry i of the other. A command with two chords gives a line such as `id [scope] Cmd+C,
  // Cmd+Insert => label`, and a dash stands for no bindings or no shown label.
  for (std::size_t i = 0; i < map.commands().size(); ++i) {
    const auto& def = map.commands()[i];
    out << def.reference.key_text() << " [" << def.scope.name() << "]";
    const auto bindings = portable(map.bindings(def.reference));
    for (std::size_t b = 0; b < bindings.size(); ++b) out << (b == 0 ? " " : ", ") << bindings[b];
    if (bindings.empty()) out << " -";
    const auto& shown = map.shown()[i];
    out << " => " << (shown ? *built.labels->at(*shown) : std::string("-")) << "\n";
  }
  out << "edit chords:";
  for (const auto& [edit, chord] : *built.edit_chords) {
    out << " " << EDIT_NAMES[static_cast<int>(edit)] << " " << portable(chord) << ";";
  }
  out << "\nwindow shortcuts:";
  for (const auto& [shortcut, chord] : *built.window_shortcuts) out << " " << shortcut_name(shortcut) << " " << portable(chord) << ";";
  out << "\n";
  return out.str();
}

// Every set entered into the process's table: the golden catches a binding that changes when a
// library adds a set.
TEST(CommandsKeymap, RegisteredSetsPerSystemMatchTheReviewedDump) {
  // Has to run before the registry is loaded, since loading works from the sets entered in the
  // process's table by then.
  register_command_sets();
  const auto registry = registry::Registry::load_selected();
  ASSERT_TRUE(registry.has_value());
  for (const auto& [os, name] : SYSTEMS) {
    const auto actual = dump(board::build_keymap(*registry, nullptr, os, nullptr, false));
    const auto golden = tovrin_test_support::test_path("test_dir") / "tests/runtime/golden" / (std::string("keymap_") + name + ".txt");
    std::ifstream in(golden);
    std::stringstream expected;
    // A golden file that cannot be opened puts nothing into `expected`, while the dump always has
    // at least the two table headings. A missing file is therefore reported as a difference and
    // its text is written out like a changed one.
    expected << in.rdbuf();
    if (actual != expected.str()) {
      const auto fresh = tovrin_test_support::test_path("binary_dir") / (std::string("keymap_") + name + ".txt");
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before the failure names it. `ADD_FAILURE` does not leave the loop, so one run writes the
      // new text for each system that differs.
      std::ofstream(fresh) << actual;
      ADD_FAILURE() << "key map for " << name << " differs from " << golden << "; this build's is in " << fresh;
    }
  }
}

// ---- Edge cases, against the runtime's sets and a few test sets ----

struct Inputs {
  std::optional<AppCatalog> catalog{};
  std::shared_ptr<const Overrides> overrides{};
};

// An absent catalog goes in as a null pointer; a present one is passed by its address inside `in`,
// which stays alive for the length of the call even when it is a temporary.
BuiltKeymap build(Os os, const registry::Registry& r, const Inputs& in = {}) {
  return board::build_keymap(r, in.catalog ? &*in.catalog : nullptr, os, in.overrides, false);
}

std::vector<std::string> bindings_of(const BuiltKeymap& built, std::string_view id) {
  return portable(built.keymap->bindings(CommandRef{std::string(id), nullptr}));
}

// `problems` stands for what an earlier reading of the overrides had already found. Even an empty
// map yields a non-null pointer, which is not the same as having no overrides, and the sharing
// test relies on that.
std::shared_ptr<const Overrides> overrides(std::map<std::string, std::vector<std::string>> map,
                                           std::vector<Problem> problems = {}) {
  auto o = std::make_shared<Overrides>();
  o->map = std::move(map);
  o->problems = std::move(problems);
  return o;
}

// Uses `EXPECT_TRUE` because the fatal assertions need a function that returns void. A refused
// definition is reported and an empty one is returned in its place, so the caller goes on.
CommandDef catalog_def(std::string_view id, std::initializer_list<std::string_view> bindings) {
  auto def = registry::build_def({id, "From the App", "Application", std::nullopt, bindings});
  EXPECT_TRUE(def.has_value());
  return def.value_or(CommandDef{});
}

TEST(CommandsKeymap, BindingsPerSystemCatalogAndOverrides) {
  const auto r = test_sets::load(test_sets::with_builtins(
      {&registry::ENTRY<test_sets::RivalCommands>, &registry::ENTRY<test_sets::PeekCommands>}));
  Inputs catalog;
  // The first list defines commands and the second gives bindings by command id. `edit.copy`
  // exists in the built-in sets, so its definition adds Cmd+Insert and the repeated Cmd+C stays
  // single. `edit.undo` ends up with Alt+Backspace alone, because bindings in the second list take
  // the place of the defaults.
  catalog.catalog = AppCatalog::of({catalog_def("edit.copy", {"Cmd+Insert", "Cmd+C"}), catalog_def("app.tabber", {"Tab"})},
                                   {{"edit.undo", {*Binding::parse("Alt+Backspace")}}},
                                   tovrin_keymap::keymap::typing::TypingPolicy::AnyModifier);
  Inputs keep_f6;
  keep_f6.overrides = overrides({{"window.next_pane", {"F6"}}});

  struct Case {
    Os os;
    const Inputs* in;
    const char* id;
    std::vector<std::string> bindings;
  };
  const Inputs none;
  // Bindings are compared as ordered lists, with the sets' own before a catalog's. Cmd stands for
  // Ctrl on Windows, which is why Ctrl+X and Cmd+X are one chord there but two on macOS.
  const std::vector<Case> cases = {
      // No window move or size chord on macOS; elsewhere in their own scope.
      {Os::MacOs, &none, "window.move", {}},
      {Os::Windows, &none, "window.move", {"Alt+F7"}},
      {Os::Linux, &none, "window.size", {"Alt+F8"}},
      {Os::Linux, &none, "edit.delete", {"Delete", "Backspace"}},
      // Quitting takes Cmd+X on Windows: Ctrl+X is that chord there and loses, Alt+X stays.
      {Os::Windows, &none, "window.quit", {"Cmd+X"}},
      {Os::Windows, &none, "test.cut_like", {"Alt+X"}},
      {Os::Windows, &none, "edit.cut", {}},
      {Os::Linux, &none, "test.cut_like", {"Ctrl+X", "Alt+X"}},
      {Os::MacOs, &none, "test.cut_like", {"Ctrl+X", "Alt+X"}},
      // Tab and F6 belong to the window shortcuts in every scope.
      {Os::Linux, &none, "test.indent", {"Cmd+]"}},
      {Os::MacOs, &none, "test.f6", {}},
      // Unless the user chose the window shortcut's chords.
      {Os::Linux, &keep_f6, "test.f6", {"F6"}},
      {Os::Linux, &keep_f6, "window.next_pane", {"F6"}},
      // A catalog-only command keeps Tab; a catalog's definition of a linked command adds to it.
      {Os::Linux, &catalog, "app.tabber", {"Tab"}},
      {Os::Linux, &catalog, "edit.copy", {"Cmd+C", "Cmd+Insert"}},
      {Os::Linux, &catalog, "edit.undo", {"Alt+Backspace"}},
  };
  for (const auto& c : cases) {
    const auto built = build(c.os, *r, *c.in);
    EXPECT_EQ(bindings_of(built, c.id), c.bindings) << c.id << " on system " << static_cast<int>(c.os);
  }

  const auto with_catalog = build(Os::Linux, *r, catalog);
  EXPECT_EQ(with_catalog.keymap->commands().size(), r->defs.size() + 1);  // "edit.copy" is not defined twice
  EXPECT_EQ(with_catalog.keymap->typing_policy(), tovrin_keymap::keymap::typing::TypingPolicy::AnyModifier);
  // The edit chords are derived from the merged bindings, so the chord the catalog added to copy
  // must turn up there as well.
  bool copy_insert = false;
  for (const auto& [edit, chord] : *with_catalog.edit_chords) {
    copy_insert = copy_insert || (edit == registry::EditCommand::Copy && portable(chord) == "Cmd+Insert");
  }
  EXPECT_TRUE(copy_insert);

  // A scope a hold opens is a context scope though nothing is held; the set's own context scope too.
  const auto plain = build(Os::Linux, *r);
  const auto& scopes = plain.keymap->scopes();
  EXPECT_EQ(scopes.contexts, (std::vector<std::string>{"peeking", "canvas"}));
  EXPECT_EQ(scopes.panels, (std::vector<std::string>{"window", "list"}));
}

TEST(CommandsKeymap, DerivedTablesAndLabelsFollowTheSystem) {
  const auto r = test_sets::load(test_sets::builtins());
  const auto mac = build(Os::MacOs, *r);
  std::vector<std::string> edits;
  for (const auto& [edit, chord] : *mac.edit_chords) edits.push_back(std::string(EDIT_NAMES[static_cast<int>(edit)]) + " " + portable(chord));
  EXPECT_EQ(edits, (std::vector<std::string>{"cut Cmd+X", "copy Cmd+C", "paste Cmd+V", "select all Cmd+A", "undo Cmd+Z",
                                             "redo Cmd+Shift+Z"}));
  const std::vector<std::pair<WindowShortcut, std::string>> shortcuts = {
      {WindowShortcut::toggle_panels(false), "Tab"}, {WindowShortcut::toggle_panels(true), "Shift+Tab"},
      {WindowShortcut::pane(true), "F6"}, {WindowShortcut::pane(false), "Shift+F6"},
      {WindowShortcut::focus_menu_bar(), "F10"}};
  ASSERT_EQ(mac.window_shortcuts->size(), shortcuts.size());
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    EXPECT_EQ((*mac.window_shortcuts)[i].first, shortcuts[i].first);
    EXPECT_EQ(portable((*mac.window_shortcuts)[i].second), shortcuts[i].second);
  }

  const auto label = [](const BuiltKeymap& b, std::string_view text) {
    const auto chord = tovrin_keymap::chord::Chord::parse(text);
    const auto it = b.labels->find(*chord);
    return it == b.labels->end() ? std::string("-") : *it->second;
  };
  const auto windows = build(Os::Windows, *r);
  EXPECT_EQ(label(mac, "Cmd+Shift+Z"), "⇧⌘Z");
  EXPECT_EQ(label(windows, "Cmd+Shift+Z"), "Ctrl+Shift+Z");
  EXPECT_EQ(label(mac, "Alt+F7"), "-");
  EXPECT_EQ(label(windows, "Alt+F7"), "Alt+F7");
  EXPECT_EQ(label(mac, "Delete"), "⌦");
}

TEST(CommandsKeymap, AnOverrideNamingNoCommandWarnsOncePerBuildAndOthersNever) {
  const auto r = test_sets::load(test_sets::builtins());
  tovrin_ui_testing::LogCapture log;
  Inputs in;
  // Read earlier and reported again by the key map; and a binding text that does not parse.
  in.overrides = overrides({{"no.such", {"F2"}}, {"edit.copy", {"Cmd+Nope"}}, {"also.missing", {}}},
                           {Problem{Problem::Kind::UnknownCommand, "no.such", {}, std::nullopt}});
  const auto built = build(Os::Linux, *r, in);

  std::vector<std::string> warnings;
  for (const auto& line : log.lines(BOARD_TARGET)) {
    if (line.level == tovrin_log::Level::Warn) warnings.push_back(line.message);
  }
  // `no.such`, known from the earlier reading, comes first although `also.missing` sorts before it
  // in the map. It is in both the map and the problems and is warned of once, and an override with
  // an empty list still counts.
  EXPECT_EQ(warnings, (std::vector<std::string>{"shortcut override `no.such` names no command and binds nothing",
                                                "shortcut override `also.missing` names no command and binds nothing"}));
  EXPECT_EQ(log.lines(BOARD_TARGET).size(), warnings.size());
  EXPECT_EQ(bindings_of(built, "edit.copy"), std::vector<std::string>{"Cmd+C"});  // all texts refused: defaults stay
  bool bad_text = false;
  for (const auto& p : built.keymap->problems()) bad_text = bad_text || p.kind == Problem::Kind::BadBinding;
  EXPECT_TRUE(bad_text);
}

TEST(CommandsKeymap, ParamsKeyIsTheKeyTextOfAnArgument) {
  EXPECT_EQ(board::params_key(CommandRef{"view.zoom", nullptr}), std::nullopt);
  EXPECT_EQ(board::params_key(CommandRef{"view.zoom", nlohmann::json::object()}), std::nullopt);
  // The object's keys come out sorted and without spaces, so writing `to` before `at` gives the
  // same text as the other way round, and equal arguments get equal keys.
  EXPECT_EQ(board::params_key(CommandRef{"view.zoom", nlohmann::json{{"to", 2}, {"at", "centre"}}}),
            std::optional<std::string>(R"(view.zoom {"at":"centre","to":2})"));
}

// A key map of the registry alone is built once per system and shared; others are the board's own.
TEST(CommandsKeymap, TheRegistryOnlyKeymapIsSharedByBoards) {
  gui::Context a;
  gui::Context b;
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(a, {}).has_value());
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(b, {}).has_value());
  // Returns the map's bare address, used for comparison and not dereferenced. Each rebuild raises
  // the board's generation by one, even when it ends with the same shared map.
  const auto keymap_of = [](const gui::Context& ctx, Os os, std::shared_ptr<const Overrides> o) {
    return pass_state::with<board::Board>(ctx, [&](board::Board& board) noexcept {
      const auto before = board.generation;
      board.rebuild_keymap(os, o, false);
      EXPECT_EQ(board.generation, before + 1);
      return board.keymap->keymap.get();
    });
  };
  // Board `a` holds this map to the end of the test, so its address cannot be given to another map
  // and a different pointer really means a different map.
  const auto* linux_a = keymap_of(a, Os::Linux, nullptr);
  EXPECT_EQ(keymap_of(b, Os::Linux, nullptr), linux_a);
  EXPECT_EQ(keymap_of(a, Os::Linux, nullptr), linux_a);
  EXPECT_NE(keymap_of(b, Os::Windows, nullptr), linux_a);
  // Overrides that are present but empty are enough to give the board a map of its own.
  const auto none = overrides({});
  EXPECT_NE(keymap_of(b, Os::Linux, none), linux_a);
  EXPECT_EQ(pass_state::with<board::Board>(b, [](board::Board& board) noexcept { return board.keymap->overrides.get(); }),
            none.get());
}

}  // namespace
}  // namespace commands_keymap_test
}  // namespace tovrin_ui_contract::runtime::commands
