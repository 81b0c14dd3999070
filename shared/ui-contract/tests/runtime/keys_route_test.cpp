// The routing pass in whole frames: a window with a text field, a button, a field taking digits, a
// combo box whose dropdown list is open, a raw-chord surface, a roving group, a row child and a
// hover-deletable list. Scripted key events go through the key input hook; each row gives the
// bundles per node, the events left in the toolkit's list and the presses left for the board.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/plugin.hpp>
#include <gui/response.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include "runtime/commands/board/begin.hpp"
#include <tovrin_ui_contract/runtime/commands/library.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/type_id.hpp>
#include <tovrin_ui_contract/runtime/keys/claims.hpp>
#include "runtime/keys/input.hpp"
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/keys/nodes.hpp>
#include "runtime/keys/route.hpp"
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::keys::route {
namespace keys_route_test {
namespace {

namespace ev = gui::event;
using G = gui::Key;
using focus::registration::Stop;

const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("keys_route.base")};
// Both flags are set, and the chords in these tests name the same combination through `cmd` alone.
constexpr gui::Modifiers CTRL{.ctrl = true, .command = true};
constexpr gui::Modifiers ALT{.alt = true};
constexpr gui::Modifiers SHIFT{.shift = true};

// Every id that can receive a bundle has to be listed here. A node missing from the list prints as
// "?", and two such nodes would overwrite each other in the printed result.
const std::vector<std::string> NAMES = {"field", "button", "digits", "combo", "combo.list", "combo.popup", "raw",
                                        "g1", "g2", "g", "rowowner", "rowchild", "row", "trash"};

gui::Id id(const std::string& name) { return gui::Id::make(name.c_str()); }

// An id cannot be turned back into its text, so each known name is made into an id and compared.
// An empty node is the window level.
std::string name_of(const NodeKey& node) {
  if (!node) return "window";
  for (const auto& n : NAMES) {
    if (id(n) == *node) return n;
  }
  return "?";
}

gui::Event down(G k, gui::Modifiers m = {}) { return ev::Key{k, k, true, false, m}; }
// Differs from `down` only in the fourth field, which marks the press as a repeat of a key already
// held.
gui::Event again(G k, gui::Modifiers m = {}) { return ev::Key{k, k, true, true, m}; }
gui::Event up(G k, gui::Modifiers m = {}) { return ev::Key{k, k, false, false, m}; }
gui::Event text(const char* t) { return ev::Text{t}; }

// Events other than keys and text give an empty string, which the caller skips. An empty `left` in
// a row therefore says only that no key or text event remains.
std::string event_name(const gui::Event& e) {
  if (const auto* k = std::get_if<ev::Key>(&e)) return fmt::format("{}{}", gui::key_name(k->key), k->pressed ? "+" : "-");
  if (const auto* t = std::get_if<ev::Text>(&e)) return fmt::format("'{}'", t->text);
  return "";
}

// Moves, edits and access actions print as the number of their enum value, so the expected strings
// depend on the order of those enums: Up is move2, Down is move3, Home is move6 and a copy is
// edit1.
std::string intent_name(const Intent& i) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Intent::Activate>) return "activate";
        else if constexpr (std::is_same_v<K, Intent::Confirm>) return "submit";
        else if constexpr (std::is_same_v<K, Intent::Dismiss>) return "cancel";
        else if constexpr (std::is_same_v<K, Intent::Move>) return fmt::format("move{}", static_cast<int>(k.move));
        else if constexpr (std::is_same_v<K, Intent::Delete>) return k.forward ? "delete>" : "delete<";
        else if constexpr (std::is_same_v<K, Intent::Text>) return fmt::format("text({})", k.text.str());
        else if constexpr (std::is_same_v<K, Intent::Digit>) return fmt::format("digit{}", k.value);
        else if constexpr (std::is_same_v<K, Intent::Edit>) return fmt::format("edit{}", static_cast<int>(k.command));
        else if constexpr (std::is_same_v<K, Intent::TabKept>) return "tab";
        else if constexpr (std::is_same_v<K, Intent::Access>) return fmt::format("access{}", k.request.action);
        else if constexpr (std::is_same_v<K, Intent::ContextMenu>) return "menu";
        else return "other";
      },
      i.kind);
}

// The bundles as "node: items; node: items", nodes in name order, chords and scroll steps marked.
std::string bundles(const RoutedMap& routed) {
  // The sorted map makes the text independent of the order in which the routed map is walked.
  // Nodes whose bundle is empty are left out, so "" means nothing was routed anywhere.
  std::map<std::string, std::string> by;
  for (const auto& [node, r] : routed) {
    std::string s;
    for (const Item& i : r.items) s += (s.empty() ? "" : " ") + intent_name(i.intent);
    for (const Chord& c : r.chords) s += (s.empty() ? "" : " ") + fmt::format("chord{}", static_cast<int>(c.key));
    if (r.scroll_step) s += (s.empty() ? "" : " ") + fmt::format("scroll({},{})", r.scroll_step->x, r.scroll_step->y);
    // Chords, the scroll step and the value print after the items whatever order they came in. A
    // value set before a context menu request still prints as "menu value2.5".
    if (r.numeric_value) s += (s.empty() ? "" : " ") + fmt::format("value{}", r.numeric_value->second);
    if (!s.empty()) by[name_of(node)] = s;
  }
  std::string out;
  for (const auto& [n, s] : by) out += (out.empty() ? "" : "; ") + n + ": " + s;
  return out;
}

// One snapshot of the stage, taken right after the routing pass and before the window registers
// anything for the frame. The next routed frame overwrites it, so a test must check its values
// before routing again.
struct Seen {
  BeginResult result{};
  std::string routed{};
  std::string left{};
  std::size_t board_presses = 0;
  std::vector<Owned> claimed{};
  std::vector<Owned> claims_after{};
  std::vector<Key> swallowed{};
  // Counted before the routing pass, so these are the accessibility nodes the previous frame
  // registered.
  std::size_t nodes_in = 0;
};

class KeyHook final : public gui::Plugin {
 public:
  std::string_view debug_name() const override { return "keys_route_test.hook"; }
  // Events the hook defers are discarded with its result, and nothing here feeds them into the
  // next frame. A script has to be one that can be routed within a single pass.
  void input_hook(const gui::Context& ctx, gui::RawInput& input) override { (void)keys::input::input_hook(ctx, input); }
};

// What a frame of the window registers besides its stops.
struct Extras {
  // These switches are read anew in every frame. Routing sees what earlier frames registered, so a
  // test sets them first and then runs frames before the one it checks.
  bool combo_open = false;
  bool field_list_open = false;  // the text field's own dropdown, whose Enter goes to the list
  bool claim_escape = false;    // the field claims Escape
  bool hold_escape = false;     // the button holds Escape
  bool capture_ctrl_k = false;  // the button captures Ctrl+K, the field claims it
  bool access_nodes = false;
  // Requests put into the batch as the input hook would have.
  std::vector<gui::access::ActionRequest> requests{};
};

struct RouteWindow {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  // Emptied once the focus request is made, so later frames do not pull focus back after a key has
  // moved it.
  std::string focus_on;
  Extras extras{};
  bool pointer_busy = false;
  bool route = false;
  Seen seen{};
  std::vector<gui::Id> ids{};

  explicit RouteWindow(std::string focus) : focus_on(std::move(focus)) {
    // The board alone, without the runtime's plug-in: this hook is the only key routing here.
    tovrin_ui_contract::register_command_sets();
    auto registry = commands::registry::Registry::shared(false);
    EXPECT_TRUE(registry.has_value());
    commands::board::install(h.ctx(), *std::move(registry));
    frame::register_begin_hook(h.ctx(), type_id::of<commands::board::Board>(), &commands::board::begin);
    frame::register_end_sweep(h.ctx(), type_id::of<commands::board::Board>(), &commands::board::end);
    // The keymap is built for Linux, and the shell information below says the same, so the
    // expected routes do not depend on the machine that runs the tests.
    pass_state::with<commands::board::Board>(h.ctx(), [](commands::board::Board& b) noexcept {
      b.rebuild_keymap(tovrin_host::target::Os::Linux, nullptr, false);
    });
    windows::with_shared(h.ctx(), [](windows::Shared& s) noexcept {
      s.shell = tovrin_host::target::ShellInfo{};
      s.shell->os = tovrin_host::target::Os::Linux;
    });
    (void)h.ctx().add_plugin(std::make_shared<KeyHook>());
    // Parks the pointer at (50, 430), inside the hover-deletable list, which spans y 390 to 470.
    // The tests send no other pointer event, so it stays there. The frames that follow let the
    // focus request from the first one land.
    frame({ev::PointerMoved{{50, 40 + 30.0F * 13}}});
    frame({});
    frame({});
  }

  static void show(const gui::Context& c, const Stop& s, int row) {
    // Rows are 20 high at a distance of 30, so row 0 covers y 10 to 30 and row 1 covers 40 to 60,
    // with a gap of 10 between them.
    const auto r = gui::Rect::from_min_size({10, 10 + 30.0F * static_cast<float>(row)}, {100, 20});
    c.create_widget(gui::WidgetRect{s.widget, std::nullopt, BASE, r, r, gui::Sense::click(), true, true});
    focus::register_stop(c, s);
  }

  static Stop stop(const std::string& name) {
    Stop s;
    s.id = s.widget = id(name);
    return s;
  }

  void ui(const gui::Context& c) {
    // Routing runs before the window registers its parts, so it works with the stops, scopes and
    // claims of the frame before. Moving it below the registrations would change what every row
    // tests.
    if (route) {
      with_stage(c, [&](Stage& s) noexcept {
        // Requests must be in the batch before `begin` reads it. They are added in each routed
        // frame for as long as the list is set.
        for (const auto& r : extras.requests) s.batch.access_requests.push_back(r);
        seen.nodes_in = s.nodes.size();
      });
      seen.result = begin(c, pointer_busy);
      with_stage(c, [&](Stage& s) noexcept {
        seen.routed = bundles(s.routed);
        seen.board_presses = s.shortcuts.presses.size();
        seen.claimed = s.claimed_presses;
        seen.swallowed = s.swallowed_keys;
      });
      seen.left.clear();
      // Read after the routing pass, so a missing event may have been withheld by the input hook
      // or by the pass itself.
      c.input([&](const gui::InputState& in) {
        for (const auto& e : in.events) {
          const std::string n = event_name(e);
          if (!n.empty()) seen.left += (seen.left.empty() ? "" : " ") + n;
        }
      });
    }
    // No real area is drawn, so the layer is given its place and size by hand; 800 high leaves
    // room for the list at y 390 to 470.
    c.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 800}});
    int row = 0;
    Stop field = stop("field");
    field.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Text;
    field.key_facts.edit_mask.bits = 0x7F;
    field.key_settings.accepts.deletes = true;
    field.key_settings.accepts.caret_text = true;
    // Either switch gives the field a chord list, but only Escape is ever put in it. For Ctrl+K
    // the list stays empty and the claim is made by the separate call further down.
    if (extras.claim_escape || extras.capture_ctrl_k) {
      auto chords = std::make_shared<focus::registration::Chords>();
      if (extras.claim_escape) chords->push_back(Chord{Mods{}, Key::Escape});
      field.key_facts.claimed_chords = chords;
    }
    show(c, field, row++);
    Stop button = stop("button");
    button.key_facts.enter_activates = true;
    button.key_facts.space_activates = true;
    button.key_settings.space_acts = true;
    button.key_settings.takes_text = true;
    show(c, button, row++);
    Stop digits = stop("digits");
    digits.key_settings.takes_digits = true;
    digits.key_settings.takes_text = true;
    show(c, digits, row++);
    Stop combo = stop("combo");
    combo.key_facts.enter_activates = true;
    show(c, combo, row++);
    if (extras.combo_open) {
      // The list belongs to the popup's scope only because it is shown between the push and the
      // pop. Focus stays on the combo, as the anchor and Autofocus::Never ask, while `list_target`
      // names the stop that gets the list keys.
      focus::policy::FocusPolicy p;
      p.initial = focus::policy::Initial::Anchored;
      p.list_target = id("combo.list");
      focus::push_scope_from(c, id("combo.popup"), p, focus::Target{id("combo"), std::nullopt}, false, focus::policy::Autofocus::Never);
      show(c, stop("combo.list"), row);
      focus::pop_scope(c);
    }
    // The slot of the list is used up whether or not the dropdown is open, so opening it does not
    // shift the rows below.
    ++row;
    if (extras.field_list_open) {
      focus::policy::FocusPolicy p;
      p.initial = focus::policy::Initial::Anchored;
      p.list_target = id("combo.list");
      // The anchor is a text entry here, and this flag sends its Enter to the list. The popup and
      // list ids are the combo's, so the tests open one dropdown or the other, not both.
      p.entry_enter = true;
      focus::push_scope_from(c, id("combo.popup"), p, focus::Target{id("field"), std::nullopt}, false, focus::policy::Autofocus::Never);
      show(c, stop("combo.list"), row);
      focus::pop_scope(c);
    }
    Stop raw = stop("raw");
    // A stop of this kind gets its presses as plain chords: Alt+Q arrives as a chord in the
    // bundle, not as an intent.
    raw.key_facts.key_kind = tovrin_ui_contract::runtime::focus::registration::KeyOwner::Recorder;
    show(c, raw, row++);
    focus::registration::Group g;
    g.id = id("g");
    g.owner = id("g");
    focus::register_group(c, g);
    // The group is one widget two rows high: 30 for the first row's step plus 20 for the second
    // row gives 50.
    const auto gr = gui::Rect::from_min_size({10, 10 + 30.0F * static_cast<float>(row)}, {100, 50});
    row += 2;
    c.create_widget(gui::WidgetRect{id("g"), std::nullopt, BASE, gr, gr, gui::Sense::click(), true, true});
    for (const char* m : {"g1", "g2"}) {
      Stop s = stop(m);
      s.group = id("g");
      // Both members point at the group's widget, so only their ids tell them apart for focus.
      // Intents meant for a member land on the group: activating "g1" prints as "g: activate".
      s.widget = id("g");
      focus::register_stop(c, s);
    }
    show(c, stop("rowowner"), row++);
    // The row group is owned by another stop. That is how Up in the child can leave the row and
    // arrive at "rowowner".
    focus::registration::Group rg;
    rg.id = id("row");
    rg.owner = id("rowowner");
    rg.row = true;
    focus::register_group(c, rg);
    Stop child = stop("rowchild");
    child.group = id("row");
    show(c, child, row++);
    // The hover-deletable list under the pointer.
    const pointer::Rect area{{0, 30.0F * 13}, {400, 30.0F * 13 + 80}};
    pointer::Shape shape;
    shape.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{area}};
    shape.sense = tovrin_behavior::sense::Sense::CLICK;
    shape.owner = id("trash").value();
    // The shape needs the same viewport and layer as the widgets for the pointer to hit it, and
    // the clip rectangle is wide enough not to cut it. Hover deletion is a separate registration
    // on the same id.
    pointer::add_shapes_in(c, toolkit::pass::current_viewport(c), BASE, id("trash"),
                           pointer::Rect{{-1000, -1000}, {1000, 1000}}, std::vector{shape});
    register_hover_delete(c, id("trash"));
    if (extras.hold_escape) claims::hold_escape(c, id("button"));
    if (extras.capture_ctrl_k) {
      // Two parts want the same chord in one frame: the button captures it and the focused field
      // claims it. The capture is expected to win.
      claims::capture(c, id("button"), Chord{Mods{.cmd = true}, Key::K});
      claims::claim(c, id("field"), Chord{Mods{.cmd = true}, Key::K});
    }
    if (extras.access_nodes) {
      // Requests name their target by these numbers, and each number is tied here to a stop.
      nodes::register_node(c, 7, id("g1"), std::nullopt, false);
      nodes::register_node(c, 8, id("digits"), std::nullopt, false);
    }
    // The request comes after all stops are registered, so the one it names is already there.
    if (!focus_on.empty()) {
      (void)focus::request(c, focus::policy::bare(id(focus_on)));
      focus_on.clear();
    }
  }

  void frame(std::vector<gui::Event> events) {
    (void)h.frame([this](const gui::Context& c) { ui(c); }, std::move(events));
  }

  // One routed frame.
  const Seen& routed(std::vector<gui::Event> events) {
    // The flag is on for one frame only, so the frames that merely settle the window do not run
    // the routing pass or touch the snapshot.
    route = true;
    frame(std::move(events));
    route = false;
    return seen;
  }
};

struct Row {
  const char* name;
  const char* focus;  // "" none
  Extras extras;
  std::vector<gui::Event> events;
  // The two expectations are independent: an event can be routed and still stay with the toolkit.
  // Enter with nothing focused gives "window: submit" and also leaves "Enter+ Enter-".
  const char* bundles;
  const char* left;
  bool busy = false;
};

TEST(KeyRoute, PressesTextAndEscapeGoWhereThePartsSay) {
  const std::vector<Row> rows = {
      {"typed text into a text entry stays with the toolkit; its press is withheld", "field", {},
       {down(G::A), text("a"), up(G::A)}, "field: text(a)", "'a'"},
      {"a lone space into a button routes nothing", "button", {}, {text(" ")}, "", "' '"},
      {"digits and text apart", "digits", {}, {text("12x")}, "digits: digit1 digit2 text(x)", ""},
      {"Space activates a button", "button", {}, {down(G::Space), up(G::Space)}, "button: activate", ""},
      {"Backspace over the hovered list with a button focused", "button", {}, {down(G::Backspace), up(G::Backspace)},
       "trash: delete<", ""},
      {"no hover deletion while a text entry is focused", "field", {}, {down(G::Backspace), up(G::Backspace)},
       "field: delete<", "Backspace+ Backspace-"},
      {"Down in an open dropdown goes to its list", "combo", {.combo_open = true}, {down(G::ArrowDown), up(G::ArrowDown)},
       "combo.list: move3", ""},
      {"Home in an open dropdown of a control goes to the list", "combo", {.combo_open = true}, {down(G::Home), up(G::Home)},
       "combo.list: move6", ""},
      {"typing into a control with an open dropdown types ahead in the list", "combo", {.combo_open = true},
       {text("b")}, "combo.list: text(b)", ""},
      {"Enter activates the combo's list", "combo", {.combo_open = true}, {down(G::Enter), up(G::Enter)},
       "combo.list: activate", ""},
      {"raw chords", "raw", {}, {down(G::Q, ALT), up(G::Q, ALT)}, "raw: chord16", ""},
      {"a roving move moves focus and appends nothing", "g1", {}, {down(G::ArrowDown), up(G::ArrowDown)}, "", ""},
      {"Up in a row child leaves the row to its owner", "rowchild", {}, {down(G::ArrowUp), up(G::ArrowUp)}, "rowowner: move2", ""},
      {"Escape with no claim in a row child only leaves the row", "rowchild", {}, {down(G::Escape), up(G::Escape)}, "", ""},
      {"Escape with nothing focused cancels at window level", "", {}, {down(G::Escape), up(G::Escape)},
       "window: cancel", ""},
      {"Escape at a button that holds it", "button", {.hold_escape = true}, {down(G::Escape), up(G::Escape)},
       "button: cancel", ""},
      {"Escape while a press is captured is not routed", "", {}, {down(G::Escape), up(G::Escape)}, "", "", true},
      {"Enter with nothing focused submits at window level", "", {}, {down(G::Enter), up(G::Enter)}, "window: submit",
       "Enter+ Enter-"},
      {"a plain arrow with nothing focused scrolls the window", "", {}, {down(G::ArrowDown), up(G::ArrowDown)}, "window: scroll(0,1)",
       "ArrowDown+ ArrowDown-"},
      {"copy twice makes one edit", "field", {}, {ev::Copy{}, ev::Copy{}}, "field: edit1", ""},
  };
  for (const Row& r : rows) {
    // A fresh window per row keeps held keys, scopes and focus from leaking between rows. Its
    // constructor has already run frames without the extras, so two more are run for them to
    // register and settle.
    RouteWindow w(r.focus);
    w.extras = r.extras;
    w.frame({});
    w.frame({});
    if (*r.focus != 0) {
      // With a dropdown open this also proves that focus stayed on the anchor, so a bundle on
      // "combo.list" comes from routing and not from moved focus.
      ASSERT_EQ(focus::record(w.h.ctx()).stop, id(r.focus)) << r.name;
    }
    w.pointer_busy = r.busy;
    const Seen& s = w.routed(r.events);
    EXPECT_EQ(s.routed, r.bundles) << r.name;
    EXPECT_EQ(s.left, r.left) << r.name;
  }
}

TEST(KeyRoute, EscapeCountsAndTheCapturedPress) {
  for (const bool busy : {true, false}) {
    RouteWindow w("");
    w.pointer_busy = busy;
    // A captured press uses up one Escape. Of two presses the first goes to it and the second
    // cancels, giving a count of 1 with the flag set; without a capture both cancel and the count
    // is 2.
    const Seen& s = w.routed({down(G::Escape), up(G::Escape), down(G::Escape), up(G::Escape)});
    EXPECT_EQ(s.result, (BeginResult{busy ? 1U : 2U, busy}));
    EXPECT_EQ(s.routed, busy ? "window: cancel" : "window: cancel cancel");
  }
}

TEST(KeyRoute, ACaptureBeatsTheFocusedFieldsClaim) {
  RouteWindow w("field");
  w.extras.capture_ctrl_k = true;
  w.frame({});
  w.frame({});
  const Seen& s = w.routed({down(G::K, CTRL), up(G::K, CTRL)});
  ASSERT_EQ(s.claimed.size(), 1U);
  // Each claimed press is stored with its owner first, so this checks who got Ctrl+K although the
  // field had focus.
  EXPECT_EQ(s.claimed[0].first, id("button"));
}

TEST(KeyRoute, AnEscapeTheFieldClaimsIsAClaimedPressOfTheField) {
  RouteWindow w("field");
  w.extras.claim_escape = true;
  w.frame({});
  w.frame({});
  const Seen& s = w.routed({down(G::Escape), up(G::Escape)});
  // The claim replaces the cancel: the press appears in the claimed list under the field and no
  // bundle is made, not even at window level.
  EXPECT_EQ(s.routed, "");
  EXPECT_EQ(s.claimed, (std::vector<Owned>{{id("field"), Chord{Mods{}, Key::Escape}}}));
}

TEST(KeyRoute, AnOpenDropdownOfATextEntryClaimsItsListKeysForTheNextPass) {
  RouteWindow w("combo");
  w.extras.combo_open = true;
  w.frame({});
  w.frame({});
  (void)w.routed({});
  std::vector<Key> keys;
  with_stage(w.h.ctx(), [&](Stage& s) noexcept {
    for (const auto& [owner, chord] : s.claims) keys.push_back(chord.key);
  });
  // A control's dropdown keeps Tab for the focus pass: no list-key claims.
  EXPECT_TRUE(keys.empty());

  // A text field's open dropdown: its list keys are claimed for the field, Home and End stay with it.
  RouteWindow f("field");
  f.extras.field_list_open = true;
  f.frame({});
  f.frame({});
  EXPECT_EQ(f.routed({down(G::ArrowDown), up(G::ArrowDown)}).routed, "combo.list: move3");
  keys.clear();
  with_stage(f.h.ctx(), [&](Stage& s) noexcept {
    // Only claims owned by the field count here, and the comparison below also fixes their order.
    for (const auto& [owner, chord] : s.claims) {
      if (owner == id("field")) keys.push_back(chord.key);
    }
  });
  EXPECT_EQ(keys, (std::vector<Key>{Key::Up, Key::Down, Key::PageUp, Key::PageDown, Key::Enter, Key::Tab}));
  // The same key in the combo's dropdown goes to the list. Here Home is not among the claimed list
  // keys, so the move lands on the text field.
  EXPECT_EQ(f.routed({down(G::Home), up(G::Home)}).routed, "field: move6") << "Home stays with the field";
}

TEST(KeyRoute, StaleRepeatsAcrossAModalChangeAreDropped) {
  RouteWindow w("button");
  w.frame({});
  // No release is sent, so the key stays held across the following frames and the next events
  // count as its repeats.
  EXPECT_EQ(w.routed({down(G::ArrowDown)}).routed, "button: move3");
  EXPECT_EQ(w.routed({again(G::ArrowDown)}).routed, "button: move3") << "repeats route while nothing changed";
  // The modal state changes while Down is held: its repeats are dropped from then on.
  with_stage(w.h.ctx(), [](Stage& s) noexcept { s.stale_keys_overlay = !s.stale_keys_overlay; });
  EXPECT_EQ(w.routed({again(G::ArrowDown)}).routed, "");
  // The second repeat shows that the drop lasts beyond the frame in which the state changed; it
  // ends only after the release and a new press.
  EXPECT_EQ(w.routed({again(G::ArrowDown)}).routed, "");
  (void)w.routed({up(G::ArrowDown)});
  EXPECT_EQ(w.routed({down(G::ArrowDown)}).routed, "button: move3") << "a fresh press ends the staleness";
}

TEST(KeyRoute, AccessibilityRequestsGoToTheirNodes) {
  using A = gui::access::Action;
  // Focus is on the button, which is not a target of any request, so a bundle there would mean
  // that requests follow focus and not their node.
  RouteWindow w("button");
  w.extras.access_nodes = true;
  w.frame({});
  w.frame({});
  const auto request = [](A action, std::uint64_t node, std::optional<gui::access::ActionData> data = {}) {
    return gui::access::ActionRequest{action, gui::access::NodeId{node}, std::move(data)};
  };
  // Node 7 leads to "g1" and so to its group, which is activated. Node 8 is "digits": the
  // decrement becomes move0, the menu request a menu item and 2.5 the value. Node 99 was never
  // registered, so its click is dropped.
  w.extras.requests = {request(A::Click, 7), request(A::Decrement, 8), request(A::SetValue, 8, 2.5),
                       request(A::ShowContextMenu, 8), request(A::Click, 99)};
  const Seen& s = w.routed({});
  EXPECT_EQ(s.nodes_in, 2U);
  EXPECT_EQ(s.routed, "digits: move0 menu value2.5; g: activate");
}

}  // namespace
}  // namespace keys_route_test
}  // namespace tovrin_ui_contract::runtime::keys::route
