/*
 * Checks the key map from its building to its answers. A map is made from command definitions,
 * scopes and a platform; overrides are set on it and take effect on reload; then it is asked which
 * command a chord runs, which chord to show for a command, and which commands conflict. Overrides
 * it refuses come back as problems. The tests follow that path, and each builds its own maps, so
 * they can run in any order.
 */
#include "tovrin_keymap/keymap.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "print.hpp"
#include "tovrin_keymap/reserved.hpp"

namespace tovrin_keymap::testing {
namespace keymap_test {

using PK = Problem::Kind;
using keymap::typing::TypingPolicy;

// No active context, no panel and no text entry: unless fallback or further scopes are given, only
// application bindings match.
const Site AT_APPLICATION{};

Lookup<CommandRef> press(const Keymap& map, std::string_view text, const Site& site = AT_APPLICATION) {
  return map.lookup_where(chord(text), TriggerKind::Press, site, {}, Filter::all());
}

// Takes the map by value, so callers move one in and go on with the result. The overrides have to
// be set before reload, which applies them.
Keymap with_overrides(Keymap map, std::map<std::string, std::vector<std::string>> entries,
                      std::vector<Problem> read_problems = {}) {
  map.set_overrides(Overrides{std::move(read_problems), std::move(entries)});
  map.reload();
  return map;
}

TEST(KeymapBuild, RepeatedAndOversizedDefinitionsAreDropped) {
  std::vector<CommandDef> defs;
  defs.push_back(def("edit.cut", {"Ctrl+X"}));
  // An empty object counts as no argument, so this is the same command as edit.cut and is dropped
  // despite its own label and chord.
  auto twin = def("edit.cut {}", {"Ctrl+Y"});
  twin.label = "second";
  defs.push_back(std::move(twin));
  auto too_long = def("x", {"Ctrl+L"});
  // The id is lengthened to 257 bytes only after def has run, because parsing a key of that length
  // would already fail there.
  too_long.reference.id = "x." + std::string(255, 'a');
  defs.push_back(std::move(too_long));
  defs.push_back(def("x." + std::string(254, 'a'), {"Ctrl+M"}));
  const Keymap map(std::move(defs), {}, Platform::Linux);

  ASSERT_EQ(map.commands().size(), 2u);
  EXPECT_EQ(map.commands()[0].label, "edit.cut");
  // The definition with exactly 256 bytes is kept.
  EXPECT_EQ(map.keys()[1].size(), 256u);
  EXPECT_EQ(press(map, "Ctrl+Y"), none());
  EXPECT_EQ(press(map, "Ctrl+L"), none());
  EXPECT_EQ(map.find(ref("edit.cut {}")), 0u);
}

TEST(KeymapBuild, AtMostSixteenDistinctDefaultsAndFourThousandCommands) {
  std::vector<CommandDef> defs;
  auto many = def("many", {"Ctrl+A", "Ctrl+A"});
  // With Ctrl+A written twice this makes 22 defaults, 21 of them distinct. The 16 kept are Ctrl+A
  // and Ctrl+F1 to Ctrl+F15, which shows that the repeat takes up no place.
  for (int i = 1; i <= 20; ++i) many.defaults.push_back(binding(fmt::format("Ctrl+F{}", i)));
  defs.push_back(std::move(many));
  // Adds 4105 definitions to the one above, ten more than the map keeps.
  for (int i = 1; i < 4096 + 10; ++i) defs.push_back(def(fmt::format("cmd.{}", i), {}));
  const Keymap map(std::move(defs), {}, Platform::Linux);

  EXPECT_EQ(map.commands().size(), 4096u);
  ASSERT_EQ(map.current()[0].size(), 16u);
  EXPECT_EQ(map.current()[0].front().trigger, trigger("Ctrl+A"));
  EXPECT_EQ(map.current()[0].back().trigger, trigger("Ctrl+F15"));
  EXPECT_EQ(press(map, "Ctrl+F15"), one("many"));
  EXPECT_EQ(press(map, "Ctrl+F16"), none());
}

TEST(KeymapBuild, ReservedChordsLeaveTheDefaults) {
  // Builds the definitions afresh on each call, since every map takes its list over.
  const auto defs = [] {
    std::vector<CommandDef> d;
    d.push_back(def("menu.open", {"Cmd+Escape", "Ctrl+Escape", "Hold Cmd+Escape", "F10"}));
    d.push_back(def("tab.next", {"Ctrl+Tab"}));
    return d;
  };
  auto windows = Keymap(defs(), {}, Platform::Windows).with_reserved(reserved::system(Platform::Windows));
  // Off macOS Ctrl+Escape equals the reserved Cmd+Escape, and the hold on that chord goes as well,
  // so one of four defaults is left.
  EXPECT_EQ(texts(windows, ref("menu.open")), std::vector<std::string>{"F10"});

  auto mac = Keymap(defs(), {}, Platform::MacOs).with_reserved(reserved::system(Platform::MacOs));
  // The macOS list has Cmd+Alt+Escape but not plain Cmd+Escape, so all four defaults stay.
  EXPECT_EQ(mac.current()[0].size(), 4u);
  // Cmd+Tab is the system's; on macOS Ctrl is a modifier of its own.
  auto mac_tab = Keymap(defs(), {}, Platform::MacOs).with_reserved({chord("Cmd+Tab")});
  EXPECT_EQ(mac_tab.current()[1].size(), 1u);
  auto linux_tab = Keymap(defs(), {}, Platform::Linux).with_reserved({chord("Cmd+Tab")});
  EXPECT_TRUE(linux_tab.current()[1].empty());
}

TEST(KeymapOverrides, ReplaceUnbindOrKeepDefaults) {
  std::vector<CommandDef> defs;
  defs.push_back(def("edit.cut", {"Ctrl+X"}));
  defs.push_back(def("edit.copy", {"Ctrl+C"}));
  defs.push_back(def("edit.paste", {"Ctrl+V"}));
  // Three outcomes: an empty list unbinds the command, a list without any valid binding keeps the
  // defaults, and a list with at least one valid binding replaces them.
  auto map = with_overrides(Keymap(std::move(defs), {}, Platform::Linux),
                            {{"edit.cut", {}}, {"edit.copy", {"Ctrl+Foo"}}, {"edit.paste", {"Ctrl+Foo", "Shift+Insert"}}});

  EXPECT_TRUE(texts(map, ref("edit.cut")).empty());
  EXPECT_EQ(texts(map, ref("edit.copy")), std::vector<std::string>{"Ctrl+C"});
  EXPECT_EQ(texts(map, ref("edit.paste")), std::vector<std::string>{"Shift+Insert"});
  EXPECT_EQ(press(map, "Ctrl+V"), none());
  EXPECT_EQ(press(map, "Shift+Insert"), one("edit.paste"));
  EXPECT_EQ(map.applied()[0], "edit.cut");
  // The entry counts as applied even though its only binding was bad and the default stayed.
  EXPECT_EQ(map.applied()[1], "edit.copy");

  // Reloading without overrides restores every default.
  map.set_overrides({});
  map.reload();
  EXPECT_EQ(press(map, "Ctrl+X"), one("edit.cut"));
  EXPECT_EQ(press(map, "Ctrl+V"), one("edit.paste"));
  EXPECT_EQ(map.applied()[0], std::nullopt);
}

TEST(KeymapOverrides, HoldsAreLimitedAndIndexedOnlyWhenSwitchedOn) {
  std::vector<CommandDef> defs;
  defs.push_back(def("tool.pan", {"Space"}, "canvas", CommandKind{CommandKind::Variant::Momentary, {}}));
  // Four of these eight holds are refused: those with Ctrl, a function key, the backtick or
  // Escape. K, Shift+K, 1 and IntlBackslash are allowed.
  auto map = with_overrides(Keymap(std::move(defs), Scopes{}.with_panel("canvas"), Platform::Linux),
                            {{"tool.pan", {"Hold Ctrl+K", "Hold F1", "Hold `", "Hold Escape", "Hold K", "Hold Shift+K",
                                           "Hold 1", "Hold IntlBackslash"}}});
  const Site site{{}, "canvas", false};
  const auto generation = map.generation();

  // The valid holds have already replaced the default Space, but they stay out of the index until
  // holds are switched on, so the list is empty.
  EXPECT_EQ(texts(map, ref("tool.pan")), std::vector<std::string>{});
  EXPECT_EQ(map.hold_of(chord("K"), site), std::nullopt);
  map.set_holds(true);
  // Switching holds on must raise the generation, which tells a reader that the index has changed.
  EXPECT_GT(map.generation(), generation);
  EXPECT_EQ(texts(map, ref("tool.pan")),
            (std::vector<std::string>{"Hold K", "Hold Shift+K", "Hold 1", "Hold IntlBackslash"}));
  EXPECT_EQ(map.hold_of(chord("Shift+K"), site), ref("tool.pan"));
  // Without the canvas panel the command's scope is out of reach.
  EXPECT_EQ(map.hold_of(chord("K"), Site{}), std::nullopt);

  // A dropped hold is reported, not lost without a word.
  const auto problems = map.problems();
  ASSERT_EQ(problems.size(), 4u);
  for (const auto& p : problems) EXPECT_EQ(p.kind, PK::HoldNotAllowed) << p.text;
  EXPECT_EQ(problems[0].text, "Hold Ctrl+K");
  EXPECT_EQ(problems[1].text, "Hold F1");
  EXPECT_EQ(problems[2].text, "Hold `");
  EXPECT_EQ(problems[3].text, "Hold Escape");
}

TEST(KeymapOverrides, BindingsPastTheLimitAreReported) {
  std::vector<CommandDef> defs;
  defs.push_back(def("run", {"F5"}));
  std::vector<std::string> list;
  // Eighteen distinct chords plus the repeat below make 19 entries. The first 16 distinct ones,
  // Ctrl+F1 to Ctrl+F16, are kept and the last two reported.
  for (int i = 1; i <= 18; ++i) list.push_back(fmt::format("Ctrl+F{}", i));
  list.insert(list.begin() + 3, "Ctrl+F1");  // a repeat loses nothing and is not counted
  auto map = with_overrides(Keymap(std::move(defs), {}, Platform::Linux), {{"run", list}});

  EXPECT_EQ(map.current()[0].size(), 16u);
  EXPECT_EQ(press(map, "Ctrl+F16"), one("run"));
  EXPECT_EQ(press(map, "Ctrl+F17"), none());
  const auto problems = map.problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], (Problem{PK::OverLimit, "run", "Ctrl+F17", std::nullopt}));
  EXPECT_EQ(problems[1], (Problem{PK::OverLimit, "run", "Ctrl+F18", std::nullopt}));
}

TEST(KeymapOverrides, ExactKeyBeatsItsCanonicalTwin) {
  std::vector<CommandDef> defs;
  defs.push_back(def(R"(view.zoom {"a":2,"b":1})", {"Ctrl+="}));
  // Both keys name the same command with its members in a different order. The one spelled exactly
  // like the canonical key wins, and the other is reported under its own spelling.
  auto map = with_overrides(Keymap(std::move(defs), {}, Platform::Linux),
                            {{R"(view.zoom {"b":1,"a":2})", {"F2"}}, {R"(view.zoom {"a":2,"b":1})", {"F3"}}});
  EXPECT_TRUE(map.loose_keys());
  EXPECT_EQ(texts(map, map.commands()[0].reference), std::vector<std::string>{"F3"});
  EXPECT_EQ(map.problems(),
            (std::vector<Problem>{{PK::Superseded, R"(view.zoom {"b":1,"a":2})", {}, std::nullopt}}));

  // Alone, the twin applies through its canonical form.
  auto loose = with_overrides(std::move(map), {{R"(view.zoom {"b":1, "a":2})", {"F2"}}});
  EXPECT_TRUE(loose.loose_keys());
  EXPECT_EQ(press(loose, "F2"), (Lookup<CommandRef>{LookupKind::One, {loose.commands()[0].reference}}));
  EXPECT_TRUE(loose.problems().empty());
}

TEST(KeymapOverrides, ScopesMustBeKnown) {
  std::vector<CommandDef> defs;
  // The three known scopes come from three places: canvas from a definition's scope, layers from
  // the prefix of a default binding, and modal from the Scopes passed in.
  defs.push_back(def("layer.new", {"layers: Ctrl+N"}, "canvas"));
  defs.push_back(def("doc.new", {"Ctrl+Shift+N"}));
  auto map = with_overrides(
      Keymap(std::move(defs), Scopes{}.with_context("modal"), Platform::Linux),
      {{"layer.new", {"nowhere: Ctrl+1", "canvas: Ctrl+2", "layers: Ctrl+3", "modal: Ctrl+4", "Ctrl+5"}},
       {"doc.new", {"Application: Ctrl+6", "elsewhere: Ctrl+7"}}});

  // "canvas: Ctrl+2" loses its prefix because canvas is the command's own scope. In the same way
  // "Application: Ctrl+6" becomes plain Ctrl+6 below.
  EXPECT_EQ(texts(map, ref("layer.new")), (std::vector<std::string>{"Ctrl+2", "layers: Ctrl+3", "modal: Ctrl+4", "Ctrl+5"}));
  EXPECT_EQ(texts(map, ref("doc.new")), std::vector<std::string>{"Ctrl+6"});
  EXPECT_TRUE(map.knows_scope("canvas"));
  EXPECT_TRUE(map.knows_scope("layers"));
  EXPECT_TRUE(map.knows_scope("modal"));
  EXPECT_FALSE(map.knows_scope("nowhere"));
  // The entries sit in a sorted map, so doc.new is reported before layer.new although it is
  // written second.
  EXPECT_EQ(map.problems(), (std::vector<Problem>{{PK::UnknownScope, "doc.new", "elsewhere: Ctrl+7", std::nullopt},
                                                  {PK::UnknownScope, "layer.new", "nowhere: Ctrl+1", std::nullopt}}));
}

TEST(KeymapProblems, EveryKindInEntryOrder) {
  std::vector<CommandDef> defs;
  defs.push_back(def("edit.cut", {"Ctrl+X"}));
  defs.push_back(def("edit.copy", {"Ctrl+C"}));
  auto map = Keymap(std::move(defs), {}, Platform::Linux).with_reserved(reserved::system(Platform::Linux));
  // Stands for a problem found while the overrides were read; such problems come before those the
  // map finds itself.
  const Problem from_reader{PK::BadBinding, "edit.paste", "Ctrl+", BindingError{}};
  // Ctrl+Alt+F2 counts as reserved because the Linux table holds Cmd+Alt+F2 and the two are one
  // chord there. Only Ctrl+Shift+X is left for edit.cut.
  map = with_overrides(std::move(map),
                       {{"edit.cut", {"Ctrl+Foo", "Alt+F4", "Ctrl+Alt+F2", "Ctrl+Shift+X"}},
                        {"edit.gone", {"F1"}},
                        {"edit.copy {}", {"F3"}},
                        {"edit.copy", {"F4"}}},
                       {from_reader});

  using chord::ParseError;
  // After the reader's problem the order is by entry key, and within an entry by its list.
  // Problems with a whole entry carry no binding text.
  const std::vector<Problem> want = {
      from_reader,
      {PK::Superseded, "edit.copy {}", {}, std::nullopt},
      {PK::BadBinding, "edit.cut", "Ctrl+Foo",
       BindingError{BindingError::Kind::Parse, ParseError{ParseError::Kind::UnknownKey, "Foo"}}},
      {PK::Reserved, "edit.cut", "Alt+F4", std::nullopt},
      {PK::Reserved, "edit.cut", "Ctrl+Alt+F2", std::nullopt},
      {PK::UnknownCommand, "edit.gone", {}, std::nullopt},
  };
  EXPECT_EQ(map.problems(), want);
  EXPECT_EQ(texts(map, ref("edit.cut")), std::vector<std::string>{"Ctrl+Shift+X"});
  EXPECT_EQ(texts(map, ref("edit.copy")), std::vector<std::string>{"F4"});
}

TEST(KeymapIndex, BindingsAndShownChords) {
  std::vector<CommandDef> defs;
  defs.push_back(def("layer.delete", {"Delete", "layers: Backspace", "Hold D", "Ctrl+D"}, "layers"));
  defs.push_back(def("canvas.clear", {"Ctrl+D", "Alt+D"}, "layers"));
  defs.push_back(def("doc.close", {"Ctrl+W Ctrl+W", "Hold W"}));
  defs.push_back(def("app.quit", {"Ctrl+Q"}));
  defs.push_back(def("app.exit", {"Ctrl+Q", "layers: F9"}));
  Keymap map(std::move(defs), Scopes{}.with_panel("layers"), Platform::Linux);

  // Hold D is missing because holds are off, and Backspace has no prefix because layers is the
  // command's own scope.
  EXPECT_EQ(texts(map, ref("layer.delete")), (std::vector<std::string>{"Delete", "Backspace", "Ctrl+D"}));
  EXPECT_TRUE(texts(map, ref("nothing")).empty());
  EXPECT_EQ(map.shown()[0], chord("Delete"));
  // Ctrl+D goes to the command defined first, so the second shows its other chord.
  EXPECT_EQ(map.shown()[1], chord("Alt+D"));
  // The command has only a double press and a hold, and neither is shown as its chord.
  EXPECT_EQ(map.shown()[2], std::nullopt);
  EXPECT_EQ(map.shown()[3], chord("Ctrl+Q"));
  // Ctrl+Q already belongs to app.quit, so the next chord is shown even though it works only in
  // another scope.
  EXPECT_EQ(map.shown()[4], chord("F9"));

  const auto before = map.generation();
  map.rebuild_index();
  // Each rebuild adds one to the generation, even when no binding has changed.
  EXPECT_EQ(map.generation(), before + 1);
}

TEST(KeymapLookup, NearestScopeWins) {
  std::vector<CommandDef> defs;
  defs.push_back(def("app.find", {"Ctrl+F"}));
  defs.push_back(def("layers.filter", {"Ctrl+F"}, "layers"));
  defs.push_back(def("modal.find", {"Ctrl+F"}, "modal"));
  defs.push_back(def("stray.find", {"Ctrl+G"}, "stray"));
  auto scopes = Scopes{}.with_panel("layers").with_panel("channels").with_context("modal");
  // The shared pair lets a layers binding answer in channels at rank 3, still ahead of the
  // application's 4.
  scopes.shared.emplace_back("layers", "channels");
  Keymap map(std::move(defs), std::move(scopes), Platform::Linux);

  const std::vector<std::string> modal{"modal"};
  EXPECT_EQ(press(map, "Ctrl+F", Site{{}, "layers", false}), one("layers.filter"));
  EXPECT_EQ(press(map, "Ctrl+F", Site{{}, "channels", false}), one("layers.filter"));
  // The canvas panel is neither layers nor shared with it, so only the application binding is in
  // reach.
  EXPECT_EQ(press(map, "Ctrl+F", Site{{}, "canvas", false}), one("app.find"));
  // An active context has rank 0 and beats the focused panel's 1.
  EXPECT_EQ(press(map, "Ctrl+F", Site{modal, "layers", false}), one("modal.find"));
  // Off macOS Cmd and Ctrl are one modifier.
  EXPECT_EQ(press(map, "Cmd+F"), one("app.find"));
  const std::vector<std::string> further{"stray"};
  // A further scope gets rank 2. Without it, as in the last press below, stray cannot be reached.
  EXPECT_EQ(map.lookup_where(chord("Ctrl+G"), TriggerKind::Press, AT_APPLICATION, further, Filter::all()),
            one("stray.find"));
  EXPECT_EQ(press(map, "Ctrl+G"), none());

  // The filter sees each binding with its rank.
  const auto not_panels = [](const CommandRef&, Rank rank) { return rank != 1; };
  // Refusing rank 1 removes layers.filter, and the application binding at rank 4 takes the chord.
  EXPECT_EQ(map.lookup_where(chord("Ctrl+F"), TriggerKind::Press, Site{{}, "layers", false}, {}, not_panels),
            one("app.find"));
}

TEST(KeymapLookup, FallbackNeverWakesAnInactiveContext) {
  std::vector<CommandDef> defs;
  defs.push_back(def("modal.ok", {"Enter"}, "modal"));
  defs.push_back(def("tree.open", {"Enter", "Space"}, "tree"));
  auto scopes = Scopes{}.with_context("modal").with_panel("tree");
  scopes.fallback = true;
  Keymap map(std::move(defs), std::move(scopes), Platform::Linux);
  // modal.ok is defined first but its context is not active, so it gets no rank at all. tree.open
  // gets 5 through the fallback, even with no panel in focus.
  EXPECT_EQ(press(map, "Enter"), one("tree.open"));
  EXPECT_EQ(press(map, "Space", Site{{}, "list", false}), one("tree.open"));
}

TEST(KeymapLookup, MacOsKeepsCtrlApart) {
  std::vector<CommandDef> defs;
  // Off macOS these two defaults would be one chord, and the command defined first would take both
  // presses.
  defs.push_back(def("line.start", {"Ctrl+A"}));
  defs.push_back(def("select.all", {"Cmd+A"}));
  Keymap map(std::move(defs), {}, Platform::MacOs);
  EXPECT_EQ(press(map, "Ctrl+A"), one("line.start"));
  EXPECT_EQ(press(map, "Cmd+A"), one("select.all"));
}

TEST(KeymapLookup, TextEntryKeepsTypingAndEditing) {
  const auto build = [](Platform platform) {
    std::vector<CommandDef> defs;
    for (const auto text : {"Shift+A", "Alt+X", "Ctrl+S", "F5", "Cmd+C", "Ctrl+E", "A"}) {
      // The chord text becomes the command's JSON argument, so each command can be named by its
      // chord; the key lambda below builds the same text.
      defs.push_back(def(fmt::format("global {}", nlohmann::json(text).dump()), {text}));
    }
    defs.push_back(def("modal.copy", {"Cmd+C"}, "modal"));
    return Keymap(std::move(defs), Scopes{}.with_context("modal"), platform);
  };
  const auto key = [](std::string_view text) { return fmt::format("global {}", nlohmann::json(text).dump()); };
  const Site typing{{}, "form", true};
  const std::vector<std::string> modal{"modal"};
  const Site typing_in_modal{modal, "form", true};

  auto map = build(Platform::Linux);
  // Chords that would type a character stay with the text field: a plain letter, one with Shift,
  // and by default one with Alt.
  EXPECT_EQ(press(map, "Shift+A", typing), none());
  EXPECT_EQ(press(map, "A", typing), none());
  EXPECT_EQ(press(map, "Alt+X", typing), none());
  EXPECT_EQ(press(map, "Ctrl+S", typing), one(key("Ctrl+S")));
  EXPECT_EQ(press(map, "F5", typing), one(key("F5")));
  // Ctrl+C is an editing chord, so the field keeps it although an application command is bound to
  // it.
  EXPECT_EQ(press(map, "Ctrl+C", typing), none());
  // A binding of an active context wins even over the field's own editing chords.
  EXPECT_EQ(press(map, "Ctrl+C", typing_in_modal), one("modal.copy"));
  EXPECT_EQ(press(map, "Ctrl+C"), one(key("Cmd+C")));

  // This policy lets Alt through, but Shift alone still types.
  map.set_typing_policy(TypingPolicy::AnyModifier);
  EXPECT_EQ(press(map, "Alt+X", typing), one(key("Alt+X")));
  EXPECT_EQ(press(map, "Shift+A", typing), none());
  map.set_typing_policy(TypingPolicy::Nothing);
  EXPECT_EQ(press(map, "Ctrl+S", typing), none());
  EXPECT_EQ(press(map, "F5", typing), none());

  // The macOS list keeps Emacs-style Ctrl chords as well; elsewhere Ctrl+E is a shortcut.
  auto mac = build(Platform::MacOs);
  EXPECT_EQ(press(mac, "Ctrl+E", typing), none());
  EXPECT_EQ(press(mac, "Cmd+C", typing), none());
  // The Nothing policy set above is still in force here, so Ctrl+E is held back. It passes once
  // the policy is changed below.
  EXPECT_EQ(press(map, "Ctrl+E", typing), none());
  map.set_typing_policy(TypingPolicy::CommandOrFunction);
  EXPECT_EQ(press(map, "Ctrl+E", typing), one(key("Ctrl+E")));
}

TEST(KeymapLookup, GroupsShareOnlyWithinTheirGroup) {
  std::vector<CommandDef> defs;
  defs.push_back(def("view.grid", {"Ctrl+'"}, "Application", CommandKind::grouped("view")));
  defs.push_back(def("view.guides", {"Ctrl+'"}, "Application", CommandKind::grouped("view")));
  defs.push_back(def("view.rulers", {"Ctrl+R"}, "Application", CommandKind::grouped("view")));
  defs.push_back(def("ruler.toggle", {"Ctrl+R"}, "Application", CommandKind::grouped("ruler")));
  defs.push_back(def("doc.save", {"Ctrl+S"}));
  defs.push_back(def("doc.store", {"Ctrl+S"}));
  Keymap map(std::move(defs), {}, Platform::Linux);

  EXPECT_EQ(press(map, "Ctrl+'"), (Lookup<CommandRef>{LookupKind::Many, {ref("view.grid"), ref("view.guides")}}));
  // Both commands have a group, but not the same one, so the one defined first wins alone.
  EXPECT_EQ(press(map, "Ctrl+R"), one("view.rulers"));
  EXPECT_EQ(press(map, "Ctrl+S"), one("doc.save"));
  // Any two grouped commands may now share a chord, whatever their group names.
  map.set_any_group_shares(true);
  EXPECT_EQ(press(map, "Ctrl+R"), (Lookup<CommandRef>{LookupKind::Many, {ref("view.rulers"), ref("ruler.toggle")}}));
}

TEST(KeymapLookup, HoldOfTakesTheFirstWinner) {
  std::vector<CommandDef> defs;
  defs.push_back(def("tool.pan", {"Hold Space"}, "Application", CommandKind::grouped("t")));
  defs.push_back(def("tool.zoom", {"Hold Space"}, "Application", CommandKind::grouped("t")));
  Keymap map(std::move(defs), {}, Platform::Linux);
  EXPECT_EQ(map.hold_of(chord("Space"), AT_APPLICATION), std::nullopt);
  map.set_holds(true);
  // Two commands of one group may share a chord, yet hold_of returns a single reference, the one
  // defined first.
  EXPECT_EQ(map.hold_of(chord("Space"), AT_APPLICATION), ref("tool.pan"));
  // A hold does not answer a press of the same chord.
  EXPECT_EQ(press(map, "Space"), none());
}

TEST(KeymapConflicts, NearnessDecidesShadowingOrClash) {
  std::vector<CommandDef> defs;
  defs.push_back(def("app.k", {"Ctrl+K", "F2"}));
  defs.push_back(def("layers.k", {"Ctrl+K", "F3"}, "layers"));
  defs.push_back(def("layers.k2", {"Ctrl+K"}, "layers"));
  defs.push_back(def("canvas.k", {"Ctrl+K"}, "canvas"));
  defs.push_back(def("modal.k", {"Ctrl+K"}, "modal"));
  defs.push_back(def("dialog.k", {"Ctrl+K"}, "dialog"));
  auto scopes = Scopes{}.with_panel("layers").with_panel("channels").with_panel("canvas").with_context("modal").with_context("dialog");
  scopes.shared.emplace_back("layers", "channels");
  Keymap map(std::move(defs), scopes, Platform::Linux);

  // Reduces each conflict to the other command's id and whether the nearer one hides the other;
  // false means that both lie equally near and clash.
  const auto summary = [&](std::string_view key) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& c : map.conflicts_with(ref(key))) out.emplace_back(c.theirs.reference.id, c.shadowing);
    return out;
  };
  using V = std::vector<std::pair<std::string, bool>>;
  // Every other command with Ctrl+K lives in a nearer scope than the application, so all five are
  // shadowing. F2 and F3 are each bound once and add nothing.
  EXPECT_EQ(summary("app.k"), (V{{"layers.k", true}, {"layers.k2", true}, {"canvas.k", true}, {"modal.k", true}, {"dialog.k", true}}));
  // canvas.k is missing because two unrelated panels are never in reach together without fallback.
  // layers.k2 shares the scope and therefore clashes.
  EXPECT_EQ(summary("layers.k"), (V{{"app.k", true}, {"layers.k2", false}, {"modal.k", true}, {"dialog.k", true}}));
  // Both modal and dialog are contexts, so they have the same nearness and clash.
  EXPECT_EQ(summary("modal.k"), (V{{"app.k", true}, {"layers.k", true}, {"layers.k2", true}, {"canvas.k", true}, {"dialog.k", false}}));
  EXPECT_TRUE(map.conflicts_with(ref("unknown")).empty());

  const auto c = map.conflicts_with(ref("layers.k")).front();
  // The trigger comes in the form used by the index, not as it was written in the definition.
  EXPECT_EQ(c.trigger, map.index_key(trigger("Ctrl+K")));
  EXPECT_TRUE(c.both_default);
  EXPECT_EQ(c.ours.binding, binding("Ctrl+K"));
  EXPECT_EQ(c.theirs.binding, binding("Ctrl+K"));

  // A shared panel clashes at the same nearness; with fallback, unrelated panels shadow.
  std::vector<CommandDef> more;
  more.push_back(def("layers.k", {"Ctrl+K"}, "layers"));
  more.push_back(def("channels.k", {"Ctrl+K"}, "channels"));
  more.push_back(def("canvas.k", {"Ctrl+K"}, "canvas"));
  auto fallback = scopes;
  fallback.fallback = true;
  // Copies the definitions because the map with fallback below needs them again.
  Keymap shared(more, scopes, Platform::Linux);
  // Only channels.k conflicts here; canvas.k is out of reach until fallback is on.
  EXPECT_EQ(shared.conflicts_with(ref("layers.k")).size(), 1u);
  EXPECT_FALSE(shared.conflicts_with(ref("layers.k")).front().shadowing);
  Keymap loose(std::move(more), fallback, Platform::Linux);
  const auto all = loose.conflicts_with(ref("layers.k"));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[0].shadowing);
  // With fallback canvas.k can answer while layers has focus, but only at rank 5, so it is hidden
  // rather than clashing.
  EXPECT_TRUE(all[1].shadowing);
}

TEST(KeymapConflicts, OverridesAreNotDefaultsAndGroupsMayShare) {
  std::vector<CommandDef> defs;
  defs.push_back(def("a", {"Ctrl+1"}, "Application", CommandKind::grouped("g")));
  defs.push_back(def("b", {"Ctrl+1"}, "Application", CommandKind::grouped("g")));
  defs.push_back(def("c", {"Ctrl+2"}));
  // The override moves c from Ctrl+2 to Ctrl+1, the chord that a and b share.
  auto map = with_overrides(Keymap(std::move(defs), {}, Platform::Linux), {{"c", {"Ctrl+1"}}});
  // The one conflict is with c, as b is in the same group and may share the chord.
  EXPECT_TRUE(map.conflicts_with(ref("a")).size() == 1u);
  const auto c = map.conflicts_with(ref("c"));
  ASSERT_EQ(c.size(), 2u);
  // One side comes from an override, so the pair is not both default. All three commands have
  // application scope, so this is a clash and not shadowing.
  EXPECT_FALSE(c[0].both_default);
  EXPECT_FALSE(c[0].shadowing);
  EXPECT_EQ(c[0].theirs.reference, ref("a"));
  EXPECT_EQ(c[1].theirs.reference, ref("b"));
}

}  // namespace keymap_test
}  // namespace tovrin_keymap::testing
