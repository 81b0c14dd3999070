// The command sets of the framework's canvas, panel, pattern and shell libraries as the launcher's
// install enters them: the installed registry and its key maps for the three systems against a
// reviewed dump, the sets listed in type-name order whatever order they are entered in, broken sets
// failing the install with their texts and leaving no registry behind, and the sets' bare keys
// leaving a focused text field its typing. Each case runs in a child process of its own, whose
// registration table and process-wide registry no other test has touched.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <palevo_launcher_ui/framework.hpp>
#include <tovrin_behavior/codec.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_canvas/command_sets.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/commands/board/keymap.hpp>
#include <tovrin_ui_contract/runtime/commands/registry.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_panels/command_sets.hpp>
#include <tovrin_ui_patterns/command_sets.hpp>
#include <tovrin_ui_shell/command_sets.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace command_sets_test {
namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace registry = rt::commands::registry;
namespace board = rt::commands::board;
using registry::CommandDef;
using registry::Os;
using registry::Registry;
using registry::Result;

constexpr std::string_view APP_ID = "ai.brevant.palevo-launcher";
// The trailing "::" keeps a namespace that merely begins with a library's name from matching.
constexpr std::string_view LIBRARIES[] = {"tovrin_ui_canvas::", "tovrin_ui_panels::", "tovrin_ui_patterns::",
                                          "tovrin_ui_shell::"};

// Sets outside the four libraries stay out of the dump, the counts and the order check; a set
// named "palevo_launcher_ui::tests::Later", for example, matches no prefix.
bool of_the_libraries(std::string_view type_name) {
  for (const auto prefix : LIBRARIES) {
    if (type_name.starts_with(prefix)) return true;
  }
  return false;
}

// Gives null when the board holds no registry. The pointer is borrowed from the board's own
// holder, so it must not be used once the context or its registry is gone.
const Registry* board_registry(const gui::Context& ctx) {
  return rt::pass_state::with<board::Board>(ctx, [](board::Board& b) noexcept { return b.registry.get(); });
}

// Ends a child process: 0 when `ok`, else 1 with `detail` on its standard error for the parent.
[[noreturn]] void end_child(bool ok, const std::string& detail) {
  // Exactly one newline follows the detail; the dump test's anchored pattern ends on it.
  std::fprintf(stderr, "%s\n", detail.c_str());
  std::exit(ok ? 0 : 1);
}

// ---- The reviewed dump ----

std::string kind_text(const tovrin_keymap::keymap::command::CommandKind& k) {
  using V = tovrin_keymap::keymap::command::CommandKind::Variant;
  // Without a default label, Momentary breaks out to the "hold" below the switch. The words are
  // the dump's own and differ from the enumerators: Choice prints as "radio", and a missing group
  // prints as "-".
  switch (k.variant) {
    case V::Action: return "action";
    case V::Grouped: return "group hold " + k.group.value_or("-");
    case V::Toggle: return "toggle";
    case V::Choice: return "radio " + k.group.value_or("-");
    case V::Momentary: break;
  }
  return "hold";
}

// Indexed by a command's board_byte, so the order here must follow that byte's values. The dump
// checks the byte is below 4 before it indexes.
constexpr const char* REACH[] = {"focused", "canvas", "global", "text first"};

// The command's bindings in force as the key map of that system shows them.
std::string chords(const tovrin_keymap::keymap::Keymap& map, const tovrin_keymap::command::CommandRef& command, Os os) {
  // The trigger kind's number picks the prefix, so the entries must stay in the order of its
  // enumerators. Kind 0 has no prefix, kind 1 prints as "double " and kind 2 as "hold ".
  constexpr const char* TRIGGERS[] = {"", "double ", "hold "};
  const bool words = os != Os::MacOs;
  std::string out;
  for (const auto& b : map.bindings(command)) {
    if (!out.empty()) out += ", ";
    // Printed only for a binding with a scope of its own; the command's scope is already in
    // brackets on the line above in the dump.
    if (b.scope) out += b.scope->name() + ": ";
    out += TRIGGERS[static_cast<int>(b.trigger.kind)];
    out += b.trigger.chord.display_key_with(words, std::nullopt, false);
  }
  // Returns before the conflicts are looked up, so a command with no binding in force is a plain
  // "-" with no conflict notes.
  if (out.empty()) return "-";
  // Another command's binding of the same trigger: nearer in scope (shadowing), or where both apply.
  for (const auto& c : map.conflicts_with(command)) {
    out += (c.shadowing ? " (shadows or is shadowed by " : " (conflicts with ") + c.theirs.reference.id + ")";
  }
  return out;
}

// Per set of the four libraries in the registry's order, each command as the registry holds it.
std::string dump(const Registry& r) {
  // Ties a system to its column name and its key map. The maps start empty and are built right
  // below, once per system, because chords() asks all three for each command.
  struct System {
    Os os;
    const char* name;
    board::BuiltKeymap built;
  };
  System systems[] = {{Os::Linux, "linux", {}}, {Os::Windows, "windows", {}}, {Os::MacOs, "macos", {}}};
  for (auto& s : systems) s.built = board::build_keymap(r, nullptr, s.os, nullptr, false);
  std::ostringstream out;
  for (const auto* set : registry::sets()) {
    if (!of_the_libraries(set->type_name())) continue;
    const auto defs = set->defs();
    // A set whose definitions fail to build prints a count of 0 and no commands, and the next line
    // skips it instead of dereferencing the failed result.
    out << "== " << set->type_name() << " (" << (defs ? defs->size() : 0) << ")\n";
    if (!defs) continue;
    for (const auto& listed : *defs) {
      // The set's own definition supplies only the id. What gets printed is the registry's entry,
      // so the dump shows what the install ended up holding, not what the set handed in.
      const CommandDef* d = r.get(listed.reference.id);
      // An id the registry lacks gets a line of its own and the dump goes on, so the comparison
      // shows the gap where the command would stand.
      if (d == nullptr) {
        out << listed.reference.id << " missing from the registry\n";
        continue;
      }
      out << d->reference.id << " \"" << d->label << "\" [" << d->scope.name() << "] " << kind_text(d->kind) << ", "
          << (d->board_byte < 4 ? REACH[d->board_byte] : "reach ?");
      // Argument, aliases, icon and hold name appear only where present, so adding one to a
      // command changes its line in the golden file.
      if (!d->reference.value.is_null()) out << ", argument " << d->reference.value.dump();
      for (const auto& a : d->aliases) out << ", alias " << a;
      if (d->icon) out << ", icon " << *d->icon;
      if (const auto hold = r.holds.find(d->reference.id); hold != r.holds.end()) out << ", hold name " << hold->second;
      out << "\n   ";
      for (const auto& s : systems) out << " " << s.name << ": " << chords(*s.built.keymap, d->reference, s.os) << ";";
      out << "\n";
    }
  }
  return out.str();
}

// The child installs the sets as the launcher does, compares the dump with the golden file and
// reports the counts on standard error. The pattern pins those counts apart from the file, so
// adding a command means updating both the golden file and the 157 here. It is anchored at both
// ends, so the text added on a mismatch fails it as well.
TEST(LauncherCommandSetsDeathTest, TheInstalledRegistryMatchesTheReviewedDump) {
  // In this style the child runs the test program afresh and repeats this test from its start up
  // to the death statement. It therefore inherits nothing earlier tests entered, and code placed
  // before EXPECT_EXIT runs in parent and child alike.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        gui::Context ctx;
        const auto installed = palevo_launcher_ui::framework::install(ctx, APP_ID);
        if (!installed) end_child(false, installed.error());
        const Registry& r = *board_registry(ctx);
        std::size_t sets = 0;
        std::size_t commands = 0;
        for (const auto* set : registry::sets()) {
          if (!of_the_libraries(set->type_name())) continue;
          ++sets;
          // Counts what the sets define rather than what the registry holds. The result is
          // dereferenced unchecked because the install has succeeded by now, and a set that cannot
          // be built makes the install fail.
          commands += set->defs()->size();
        }
        const auto actual = dump(r);
        const auto golden = tovrin_test_support::test_path("test_dir") / "tests/golden/command_sets.txt";
        std::ifstream in(golden);
        std::stringstream expected;
        expected << in.rdbuf();
        std::string detail = std::to_string(sets) + " sets, " + std::to_string(commands) + " commands";
        if (actual != expected.str()) {
          // On a mismatch the new dump is written beside the build, where it can be compared with
          // the golden file or copied over it after review. A golden file that cannot be opened
          // reads as empty and ends up here too. The temporary stream closes at the end of its
          // statement, before the child exits.
          const auto fresh = tovrin_test_support::test_path("binary_dir") / "command_sets.txt";
          std::ofstream(fresh) << actual;
          detail += "; the dump differs from " + golden.string() + ", this build's is in " + fresh.string();
        }
        end_child(actual == expected.str(), detail);
      },
      ::testing::ExitedWithCode(0), "^20 sets, 157 commands\n$");
}

// ---- Order ----

TEST(LauncherCommandSetsDeathTest, TheSetsAreListedInTypeNameOrderWhateverOrderTheyAreEnteredIn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Plain character order, not alphabetical by word: "canvas::tools" comes before
  // "canvas_controls::guides" because ':' sorts below '_'. The twenty names are the 20 sets the
  // dump test counts, so a new set belongs in both places.
  const std::string expected =
      "tovrin_ui_canvas::canvas::momentary::MomentaryCommands\n"
      "tovrin_ui_canvas::canvas::navigator::menu::NavigatorCommands\n"
      "tovrin_ui_canvas::canvas::opacity_keys::OpacityDigit\n"
      "tovrin_ui_canvas::canvas::rulers::RulerCommands\n"
      "tovrin_ui_canvas::canvas::tools::ViewCommands\n"
      "tovrin_ui_canvas::canvas_controls::guides::GuideCommands\n"
      "tovrin_ui_panels::docking::commands::arrange::ArrangeCommands\n"
      "tovrin_ui_panels::docking::commands::dock::DockCommands\n"
      "tovrin_ui_panels::docking::commands::workspace::WorkspaceCommands\n"
      "tovrin_ui_panels::sections::reorderable::SectionCommands\n"
      "tovrin_ui_patterns::patterns::blend_keys::BlendShortcut\n"
      "tovrin_ui_patterns::patterns::blend_keys::BlendStep\n"
      "tovrin_ui_patterns::patterns::dock::panes::PaneCommands\n"
      "tovrin_ui_patterns::patterns::panels::tour::TourCommands\n"
      "tovrin_ui_patterns::patterns::presets::browser::PresetItemCommands\n"
      "tovrin_ui_patterns::patterns::presets::named::NamedPresetCommands\n"
      "tovrin_ui_patterns::patterns::presets::panel_menu::PresetCommands\n"
      "tovrin_ui_shell::shell::screen_mode::ScreenModeCommands\n"
      "tovrin_ui_shell::shell::start::StartPinnedCommands\n"
      "tovrin_ui_shell::shell::start::StartRecentCommands\n";
  // Reads the table when called, not when defined, so it has to run after the entering calls in
  // the child.
  const auto listed = [] {
    std::string out;
    for (const auto* set : registry::sets()) {
      if (of_the_libraries(set->type_name())) out += std::string(set->type_name()) + "\n";
    }
    return out;
  };
  // Plain function pointers, called in the order listed. In the second case each library appears
  // twice and the expected list is unchanged, so entering a set again must not list it again.
  const std::vector<std::pair<const char*, std::vector<void (*)()>>> orders = {
      {"the launcher's order", {&palevo_launcher_ui::framework::register_command_sets}},
      {"backwards, each library twice",
       {&tovrin_ui_shell::register_command_sets, &tovrin_ui_patterns::register_command_sets,
        &tovrin_ui_shell::register_command_sets, &tovrin_ui_panels::register_command_sets,
        &tovrin_ui_canvas::register_command_sets, &tovrin_ui_patterns::register_command_sets,
        &tovrin_ui_canvas::register_command_sets, &tovrin_ui_panels::register_command_sets}},
  };
  for (const auto& [name, calls] : orders) {
    SCOPED_TRACE(name);
    // The empty pattern matches any output, so the exit code alone decides. The list seen still
    // goes to standard error, where a failure report shows it.
    EXPECT_EXIT(
        {
          for (const auto call : calls) call();
          const auto seen = listed();
          end_child(seen == expected, seen);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// ---- Broken sets ----

int g_later_built = 0;
// Read each time Flaky's definitions are built, so clearing it between two installs in one process
// mends the set without entering it again.
bool g_flaky_fails = true;

// The type names sort before every library's, so they load first.
struct BadScope {
  static constexpr std::string_view TYPE_NAME = "palevo_launcher_ui::tests::BadScope";
  static Result<std::vector<CommandDef>> defs() {
    // The valid first command shows that the failure belongs to a later one. Both the second and
    // third are broken, and the expected text names test.bad_scope, so the first broken command in
    // list order decides the error.
    return registry::build_defs({{"test.fine", "Fine", "Application", std::nullopt, {"F3"}},
                                 {"test.bad_scope", "Bad Scope", "canvas: view"},
                                 {"test.bad_chord", "Bad Chord", "Application", std::nullopt, {"Cmd+Nope"}}});
  }
};
// BadScope's mirror image, with the chord before the refused scope. "F4" parses and "Shift+Nope"
// does not, so a later binding of a command is checked too, and the error quotes only the key,
// `Nope`, without its modifier.
struct BadChord {
  static constexpr std::string_view TYPE_NAME = "palevo_launcher_ui::tests::BadChord";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs({{"test.fine", "Fine", "Application", std::nullopt, {"F3"}},
                                 {"test.bad_chord", "Bad Chord", "Application", std::nullopt, {"F4", "Shift+Nope"}},
                                 {"test.bad_scope", "Bad Scope", " padded"}});
  }
};
// Repeats the id of a shell command.
struct Again {
  static constexpr std::string_view TYPE_NAME = "palevo_launcher_ui::tests::Again";
  static Result<std::vector<CommandDef>> defs() {
    // Valid taken alone. The clash appears only once the shell library's set with the same id
    // loads, after the test's own sets.
    return registry::build_defs({{"screenMode.cycle", "Cycle Again", "Application"}});
  }
};
// Loaded after the broken sets and before the libraries'.
struct Later {
  // The "zz_" prefix does the ordering: 'z' sorts after the capitals of Again and BadScope, while
  // the leading "palevo" still sorts before "tovrin". Renaming it could change the counts the
  // cases expect.
  static constexpr std::string_view TYPE_NAME = "palevo_launcher_ui::tests::zz_Later";
  static Result<std::vector<CommandDef>> defs() {
    // Counts builds, which shows how far a load got: 0 means it stopped at a broken set before
    // this one, 1 means it went past.
    ++g_later_built;
    return registry::build_defs({{"test.later", "Later", "Application"}});
  }
};
// Fails on "Ctrl+Nope" while the flag is set and builds with "Ctrl+F9" once it is cleared, which
// lets one process see a failed install followed by a good one.
struct Flaky {
  static constexpr std::string_view TYPE_NAME = "palevo_launcher_ui::tests::Flaky";
  static Result<std::vector<CommandDef>> defs() {
    return registry::build_defs(
        {{"test.flaky", "Flaky", "Application", std::nullopt, {g_flaky_fails ? "Ctrl+Nope" : "Ctrl+F9"}}});
  }
};

TEST(LauncherCommandSetsDeathTest, ABrokenSetFailsTheInstallWithItsTextAndLeavesNoRegistry) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // What the install puts before the registry's own message. The cases hold only the part after
  // it, and the whole text is compared for equality.
  constexpr std::string_view PREFIX = "the UI runtime could not be installed: command registry: ";
  struct Case {
    const char* name;
    void (*enter)();
    std::string text;
    int later_built;  // a duplicate is found only when the library's set loads, after the test's sets
  };
  const std::vector<Case> cases = {
      {"a scope the key map refuses, before a chord that does not parse", [] { registry::enter<BadScope>(); },
       "the scope of test.bad_scope is not a valid scope name", 0},
      {"a chord that does not parse, before a refused scope", [] { registry::enter<BadChord>(); },
       "the default binding of test.bad_chord: unknown key `Nope`", 0},
      {"an id a library's set has too", [] { registry::enter<Again>(); }, "two commands have the id screenMode.cycle", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets are entered inside the child only, so the parent's table stays as it was and one case
    // cannot break the next. The build counter also starts at 0 in each child, which is why it can
    // be compared with an absolute number.
    EXPECT_EXIT(
        {
          c.enter();
          registry::enter<Later>();
          gui::Context first;
          const auto failed = palevo_launcher_ui::framework::install(first, APP_ID);
          const std::string seen = failed ? std::string("installed") : failed.error();
          const bool ok = seen == std::string(PREFIX) + c.text && g_later_built == c.later_built;
          end_child(ok, seen + "; sets after it built " + std::to_string(g_later_built));
        },
        ::testing::ExitedWithCode(0), "");
  }
  // The slot stays empty after a failure: the next install loads the table again.
  EXPECT_EXIT(
      {
        registry::enter<Flaky>();
        gui::Context first;
        const auto failed = palevo_launcher_ui::framework::install(first, APP_ID);
        g_flaky_fails = false;
        gui::Context second;
        const auto again = palevo_launcher_ui::framework::install(second, APP_ID);
        const Registry* r = again ? board_registry(second) : nullptr;
        const bool ok = !failed && failed.error() == std::string(PREFIX) + "the default binding of test.flaky: unknown key `Nope`" &&
                        r != nullptr && r->get("test.flaky") != nullptr && r->get("screenMode.cycle") != nullptr;
        end_child(ok, failed ? "the first install went through" : failed.error());
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Typing into a focused text field ----

namespace contract = tovrin_ui_contract::contract;

struct FieldStyle final : tovrin_ui_contract::style::look::StyleOf<FieldStyle> {};
// Has no members, so all keys compare equal and the field has a single style.
struct FieldKey {
  friend bool operator==(FieldKey, FieldKey) = default;
};

const gui::Id FIELD = gui::Id::make("command_sets_test.field");
// Spans (20, 20) to (260, 50). The focusing click lands on its centre, (140, 35); the other click,
// at (400, 300), falls well outside.
const gui::Rect FIELD_RECT = gui::Rect::from_min_size({20, 20}, {240, 30});

// A framework text field over a text it does not edit back: what is typed stays in its editor.
struct Field : contract::Component<Field> {
  // The TextInput role is what typed_and_fired looks for in the accessibility tree to read the
  // text back.
  static constexpr contract::TypeFacts FACTS{.type_name = "command_sets_test::Field",
                                             .role = gui::access::Role::TextInput};
  using Style = FieldStyle;
  using StyleKey = FieldKey;
  static tovrin_ui_contract::style::cache::Styled<FieldStyle> style(const FieldKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {FieldStyle{}, false};
  }
  using Value = std::string;
  // FOCUS together with CLICK lets the test give the field the keyboard by clicking it, as a user
  // would.
  tovrin_behavior::sense::Sense sense() const {
    return tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::FOCUS;
  }
  gui::Vec2 measure(contract::MeasureCx<Field>&) const { return FIELD_RECT.size(); }
  void parts(contract::cx::PartsCx& parts, contract::Cx<Field>&) const {
    namespace ct = contract::text;
    ct::TextDecl decl;
    // typed_and_fired builds the editor's id from this same name; if the two differ, the focus
    // check never matches.
    decl.name = "main";
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    parts.text(contract::steps::text::TextJob::of<std::string>(std::move(decl)), parts.rect());
  }
};

// Only Shift can be set and the other modifiers keep their defaults, so these stay the bare keys
// the test is about. A release carries the same Shift state as its press.
gui::Event press(gui::Key key, bool down, bool shift = false) {
  gui::Modifiers mods;
  mods.shift = shift;
  return gui::event::Key{key, key, down, false, mods};
}

// "1", "Shift+2" and "F" as a keyboard on a US layout sends them: the key, the text it types, the
// key let go.
const std::vector<std::vector<gui::Event>> TYPING = {
    {press(gui::Key::Num1, true), gui::event::Text{"1"}, press(gui::Key::Num1, false)},
    {press(gui::Key::Num2, true, true), gui::event::Text{"@"}, press(gui::Key::Num2, false, true)},
    {press(gui::Key::F, true), gui::event::Text{"f"}, press(gui::Key::F, false)},
};

// The field shown in a window of the runtime installed with every set, focused by a click or not;
// what the keys typed into it and every command the board fired, dimmed or declined.
std::string typed_and_fired(bool focus_field) {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  tovrin_host::target::ShellInfo shell;
  // Names Linux explicitly, so the bindings under test do not depend on the machine running the
  // test.
  shell.os = Os::Linux;
  spec.shell = shell;
  // Has to come before the harness is made, so that the sets are in the table when its runtime is
  // installed.
  palevo_launcher_ui::framework::register_command_sets();
  tovrin_ui_testing::Harness h(std::move(spec));
  // Without it there would be no tree to read the typed text from at the end.
  h.set_accessibility(true);
  std::string commands;
  bool focused = false;
  std::string text;
  // Runs one frame with the given events, then adds that frame's commands to the running text.
  // Both `commands` and `focused` outlive the call: the first accumulates, the second keeps only
  // the latest frame's answer.
  const auto frame = [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { (void)Field{}.id(FIELD).show_at(ui, FIELD_RECT); });
          focused = c.focused() == tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, "main");
        },
        std::move(events));
    h.advance(0.05);
    const auto& out = h.taken();
    // All four outcomes are collected, so a key that reaches a command which is then dimmed or
    // declined shows up just as one that fires.
    const std::pair<const char*, const std::vector<rt::commands::Fired>*> lists[] = {
        {"fired", &out.fired}, {"dimmed", &out.dimmed}, {"declined", &out.declined}, {"delivered", &out.delivered}};
    for (const auto& [name, list] : lists) {
      // Every fire counts: a key's release must not fire its command again.
      for (const auto& f : *list) commands += std::string(" ") + name + " " + f.command.id + ";";
    }
  };
  // Shows the field once before the pointer arrives, so the click meets a widget that has already
  // been laid out.
  frame({});
  const gui::Pos2 at = focus_field ? FIELD_RECT.center() : gui::Pos2{400, 300};
  // Press and release go into separate frames, and an empty frame follows so that the focus read
  // next is the settled one.
  frame({gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  frame({gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  frame({});
  // Saved before the typing because each later frame overwrites `focused`.
  const bool focused_before = focused;
  // One frame per key: its press, its text and its release arrive together.
  for (const auto& keys : TYPING) frame(keys);
  // Two empty frames after the last release, so that a command arriving late is still collected.
  frame({});
  frame({});
  // The text as the field reports it to assistive technology.
  const auto tree = nlohmann::json::parse(h.tree(), nullptr, false);
  // The parse is told not to throw. Bad JSON gives a discarded value, which is not an object, so
  // the text stays empty and the comparison in the test fails.
  if (tree.is_object()) {
    for (const auto& node : tree["nodes"]) {
      if (node.value("role", "") == "TextInput") text = node.value("value", "");
    }
  }
  return std::string(focused_before ? "focused" : "unfocused") + ", typed \"" + text + "\", commands:" +
         (commands.empty() ? " none" : commands);
}

// The whole summary is compared, so lost typing, missing focus or one extra command each fail the
// case. With focus the three keys give "1@f" and no command. Without it nothing is typed, "1" and
// Shift+2 fire one opacity command each, and F fires none.
TEST(LauncherCommandSetsDeathTest, BareKeysLeaveAFocusedTextFieldItsTyping) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto seen = typed_and_fired(true);
        end_child(seen == "focused, typed \"1@f\", commands: none", seen);
      },
      ::testing::ExitedWithCode(0), "");
  // The same keys with nothing focused reach the digits' commands; "F" binds in the window scope,
  // which no component here opens.
  EXPECT_EXIT(
      {
        const auto seen = typed_and_fired(false);
        end_child(seen == "unfocused, typed \"\", commands: fired toolOpacity.opacity_one; fired toolOpacity.second_two;",
                  seen);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace command_sets_test
