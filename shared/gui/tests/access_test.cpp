#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

#include "gui/access_json.hpp"
#include "gui/access_tree.hpp"
#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/plugin.hpp"
#include "gui/response.hpp"
#include "gui/ui.hpp"

namespace access_test {

namespace {

using namespace gui;
using namespace gui::access;

const Id OK = Id::make("ok");
const Id CHECK = Id::make("check");
const Id PANEL = Id::make("panel");
const Id PASSWORD = Id::make("password");
const Id PASSWORD_RUN = Id::make("password run");
const Id RUN = Id::make("run");
const Id STATUS = Id::make("status");
const Id SLIDER = Id::make("slider");

class AccessTree : public ::testing::Test {
 protected:
  Context ctx;

  std::map<std::uint64_t, std::string> names{
      {node_id(ViewportId::ROOT).value, "window"}, {OK.value(), "ok"}, {CHECK.value(), "check"},
      {PANEL.value(), "panel"}, {PASSWORD.value(), "password"}, {PASSWORD_RUN.value(), "password run"},
      {RUN.value(), "run"}, {STATUS.value(), "status"}, {SLIDER.value(), "slider"}};

  std::string dump(const TreeUpdate& u) {
    return to_json(u, [&](NodeId id) -> std::optional<std::string> {
      auto it = names.find(id.value);
      if (it == names.end()) return std::nullopt;
      return it->second;
    });
  }

  static RawInput input(std::vector<Event> events = {}) {
    RawInput in;
    in.viewports[ViewportId::ROOT].title = "Réglages 設定";
    in.events = std::move(events);
    return in;
  }

  static Event request(Id target, Action action, std::optional<ActionData> data = std::nullopt) {
    return event::AccessibilityAction{ActionRequest{action, node_id(target), std::move(data)}};
  }

  // The scripted interface: a panel holding a button, a check box, a password field with its
  // text, a text run, a slider and a live status node.
  void ui(const Context& c) {
    register_parent(c, OK, PANEL);
    with_node(c, PANEL, [](Node& n) { n.role = Role::Group; });
    with_node(c, OK, [](Node& n) {
      n.role = Role::Button;
      n.label = "OK";
      n.bounds = Rect{{10, 20}, {60, 40}};
      n.add_action(Action::Focus);
      n.add_action(Action::Click);
      n.add_action(Action::Click);
    });
    register_parent(c, CHECK, PANEL);
    with_node(c, CHECK, [](Node& n) {
      n.role = Role::CheckBox;
      n.label = "Nightly builds";
      n.toggled = Toggled::Mixed;
      n.disabled = true;
      n.add_action(Action::Click);
    });
    with_node(c, PASSWORD, [](Node& n) {
      n.role = Role::PasswordInput;
      n.label = "Token";
      n.value = "hunter2";
      n.add_action(Action::Focus);
      n.add_action(Action::SetValue);
    });
    register_parent(c, PASSWORD_RUN, PASSWORD);
    with_node(c, PASSWORD_RUN, [](Node& n) {
      n.role = Role::TextRun;
      n.value = "h ü";
      n.character_lengths = {1, 1, 2};
      n.word_starts = {0, 2};
    });
    with_node(c, RUN, [](Node& n) {
      n.role = Role::TextRun;
      n.value = "ab  cd";
      n.character_lengths = {1, 1, 1, 1, 1, 1};
      n.character_positions = {0, 5, 10, 15, 20, 25};
      n.character_widths = {5, 5, 5, 5, 5, 5};
      n.word_starts = {0, 4};
      n.text_direction = TextDirection::LeftToRight;
    });
    with_node(c, SLIDER, [](Node& n) {
      n.role = Role::Slider;
      n.label = "Volume";
      n.numeric_value = 3;
      n.min_numeric_value = 0;
      n.max_numeric_value = 10;
      n.read_only = true;
      n.add_action(Action::SetValue);
      n.custom_actions = {{7, "Reset"}};
      n.add_action(Action::CustomAction);
    });
    with_node(c, STATUS, [](Node& n) {
      n.role = Role::Status;
      n.live = Live::Assertive;
      n.live_atomic = true;
      n.label = "Update installed";
    });
    set_focus(c, OK);
  }

  FullOutput frame(std::vector<Event> events = {}) {
    return ctx.run(input(std::move(events)), [&](const Context& c) { ui(c); });
  }
};

TEST_F(AccessTree, NoTreeWhileAccessibilityIsOff) {
  bool built = true;
  auto out = ctx.run(input(), [&](const Context& c) { built = with_node(c, OK, [](Node& n) { n.role = Role::Button; }); });
  EXPECT_FALSE(built);
  EXPECT_FALSE(out.platform_output.accessibility_update.has_value());
}

TEST_F(AccessTree, ScriptedFrameDumpsAsExpected) {
  set_enabled(ctx, true);
  auto out = frame();
  ASSERT_TRUE(out.platform_output.accessibility_update.has_value());
  const auto got = nlohmann::json::parse(dump(*out.platform_output.accessibility_update));
  const auto want = nlohmann::json::parse(R"({
    "root": "window",
    "focus": "ok",
    "nodes": [
      {"id": "window", "role": "Window", "label": "Réglages 設定",
       "children": ["panel", "password", "run", "slider", "status"]},
      {"id": "panel", "role": "Group", "children": ["ok", "check"]},
      {"id": "ok", "role": "Button", "label": "OK", "bounds": [10.0, 20.0, 60.0, 40.0],
       "actions": ["Focus", "Click"]},
      {"id": "check", "role": "CheckBox", "label": "Nightly builds", "toggled": "mixed", "flags": ["disabled"],
       "actions": ["Click"]},
      {"id": "password", "role": "PasswordInput", "label": "Token", "value": "•••••••",
       "actions": ["Focus", "SetValue"], "children": ["password run"]},
      {"id": "password run", "role": "TextRun", "value": "•••", "character_lengths": [3, 3, 3],
       "word_starts": [0]},
      {"id": "run", "role": "TextRun", "value": "ab  cd", "text_direction": "ltr",
       "character_lengths": [1, 1, 1, 1, 1, 1], "character_positions": [0.0, 5.0, 10.0, 15.0, 20.0, 25.0],
       "character_widths": [5.0, 5.0, 5.0, 5.0, 5.0, 5.0], "word_starts": [0, 4]},
      {"id": "slider", "role": "Slider", "label": "Volume", "numeric_value": 3.0, "min_numeric_value": 0.0,
       "max_numeric_value": 10.0, "flags": ["read_only"], "actions": ["SetValue", "CustomAction"],
       "custom_actions": [[7, "Reset"]]},
      {"id": "status", "role": "Status", "label": "Update installed", "live": "assertive",
       "flags": ["live_atomic"]}
    ]
  })");
  EXPECT_EQ(got, want) << got.dump(2);
}

TEST_F(AccessTree, EachPassBuildsItsOwnTree) {
  set_enabled(ctx, true);
  frame();
  auto out = ctx.run(input(), [&](const Context& c) {
    with_node(c, OK, [](Node& n) { n.role = Role::Button; });
  });
  const auto& u = *out.platform_output.accessibility_update;
  ASSERT_EQ(u.nodes.size(), 2U);
  EXPECT_EQ(u.nodes[0].second.children, std::vector<NodeId>{node_id(OK)});
  EXPECT_EQ(u.focus, node_id(ViewportId::ROOT));  // no focus named: the window has it

  set_enabled(ctx, false);
  EXPECT_FALSE(frame().platform_output.accessibility_update.has_value());
}

TEST_F(AccessTree, ParentsMoveChildrenAndNeverMakeCycles) {
  set_enabled(ctx, true);
  const Id a = Id::make("a");
  const Id b = Id::make("b");
  names[a.value()] = "a";
  names[b.value()] = "b";
  auto out = ctx.run(input(), [&](const Context& c) {
    with_node(c, a, [](Node& n) { n.role = Role::Group; });
    with_node(c, b, [](Node& n) { n.role = Role::Button; });
    register_parent(c, b, a);  // after the node was made: moves it
    register_parent(c, a, b);  // would make a loop: refused
    register_parent(c, a, a);
  });
  const auto got = nlohmann::json::parse(dump(*out.platform_output.accessibility_update));
  const auto want = nlohmann::json::parse(R"({"root": "window", "focus": "window", "nodes": [
      {"id": "window", "role": "Window", "label": "Réglages 設定", "children": ["a"]},
      {"id": "a", "role": "Group", "children": ["b"]},
      {"id": "b", "role": "Button"}]})");
  EXPECT_EQ(got, want) << got.dump(2);
}

// A row laid out from its far end makes its nodes right to left; put in the order it shows, its
// nodes take the places they held among their parent's children, and the others keep theirs.
TEST_F(AccessTree, NodesPutInOrderKeepTheirSiblingsPlaces) {
  set_enabled(ctx, true);
  const Id row = Id::make("row");
  const Id first = Id::make("first");
  const Id close = Id::make("close");
  const Id next = Id::make("next");
  const Id previous = Id::make("previous");
  const Id last = Id::make("last");
  for (const auto& [id, name] : std::vector<std::pair<Id, const char*>>{
           {row, "row"}, {first, "first"}, {close, "close"}, {next, "next"}, {previous, "previous"}, {last, "last"}})
    names[id.value()] = name;
  auto out = ctx.run(input(), [&](const Context& c) {
    with_node(c, row, [](Node& n) { n.role = Role::Group; });
    for (const Id id : {first, close, next, previous, last}) {
      register_parent(c, id, row);
      with_node(c, id, [](Node& n) { n.role = Role::Button; });
    }
    const Id shown[] = {previous, next, close, Id::make("never made")};
    order_nodes(c, shown);
  });
  const auto got = nlohmann::json::parse(dump(*out.platform_output.accessibility_update));
  EXPECT_EQ(got["nodes"][1]["children"], nlohmann::json::parse(R"(["first", "previous", "next", "close", "last"])"))
      << got.dump(2);
}
// Requests come from the platform's input, or from a plug-in's input hook (an accessibility
// bridge): both are checked alike.
class HandsIn final : public Plugin {
 public:
  std::string_view debug_name() const override { return "hands in"; }
  void input_hook(const Context&, RawInput& input) override {
    for (auto& e : std::exchange(events, {})) input.events.push_back(std::move(e));
  }
  std::vector<Event> events;
};

// The requests of `sent` that reach the passes after a first one built the tree with `nodes`, for
// the nodes of `ids` in turn: from the platform's input, or handed in by a plug-in. A batch's
// requests after one that acts reach the passes after it, one such a pass.
std::vector<ActionRequest> reaching(bool by_plugin, const std::vector<Event>& sent,
                                    const std::function<void(const Context&)>& nodes, const std::vector<Id>& ids) {
  Context c;
  const auto hands_in = std::make_shared<HandsIn>();
  EXPECT_TRUE(c.add_plugin(hands_in));
  set_enabled(c, true);
  RawInput first;
  c.run(first, nodes);
  if (by_plugin) hands_in->events = sent;
  std::vector<ActionRequest> seen;
  for (std::size_t pass = 0; pass <= sent.size(); ++pass) {
    RawInput next;
    if (!by_plugin && pass == 0) next.events = sent;
    c.run(next, [&](const Context& in_pass) {
      for (Id id : ids) {
        for (auto& r : in_pass.input([&](const InputState& in) { return requests_for(in, node_id(id)); })) {
          seen.push_back(r);
        }
      }
      nodes(in_pass);
    });
  }
  return seen;
}

TEST_F(AccessTree, RequestsReachTheNextPassAndBadOnesAreDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Event> sent{
      request(OK, Action::Click),                                                  // passes
      request(OK, Action::ScrollToPoint, Pos2{inf, 0}),                            // not finite
      request(Id::make("nowhere"), Action::Click),                                 // unknown node
      request(CHECK, Action::Click),                                               // disabled
      request(PASSWORD, Action::SetValue, std::string("x")),                       // password
      request(SLIDER, Action::SetValue, 4.0),                                      // read-only
      request(SLIDER, Action::CustomAction, std::int32_t{7}),                      // passes
      request(SLIDER, Action::CustomAction, std::int32_t{8}),                      // no such custom action
      request(OK, Action::Expand),                                                 // not offered
      request(RUN, Action::SetTextSelection, TextSelection{{node_id(RUN), 2}, {node_id(RUN), 6}}),  // passes
      request(RUN, Action::SetTextSelection, TextSelection{{node_id(RUN), 2}, {node_id(RUN), 7}}),  // outside
      request(OK, Action::SetScrollOffset, Vec2{0, std::numeric_limits<float>::quiet_NaN()}),
      request(SLIDER, Action::SetValue, nan),
  };
  const std::vector<ActionRequest> want{
      {Action::Click, node_id(OK), std::nullopt},
      {Action::CustomAction, node_id(SLIDER), std::int32_t{7}},
      {Action::SetTextSelection, node_id(RUN), TextSelection{{node_id(RUN), 2}, {node_id(RUN), 6}}},
  };
  for (const bool by_plugin : {false, true}) {
    SCOPED_TRACE(by_plugin ? "from a plug-in" : "from the platform");
    EXPECT_EQ(reaching(by_plugin, sent, [&](const Context& in) { ui(in); }, {OK, CHECK, PASSWORD, SLIDER, RUN}), want);
  }
}

// A text from outside, of any length, is cut to the bound of every node, at a character, before any
// code of the pass sees it; a node that holds a number takes a number and never a text.
TEST_F(AccessTree, TextsAreCutToTheBoundAndANumberNodeTakesOnlyANumber) {
  const Id field = Id::make("field");
  const Id spin = Id::make("spin");
  const auto nodes = [&](const Context& c) {
    with_node(c, field, [](Node& n) {
      n.role = Role::MultilineTextInput;
      n.add_action(Action::SetValue);
      n.add_action(Action::ReplaceSelectedText);
    });
    with_node(c, spin, [](Node& n) {
      n.role = Role::SpinButton;
      n.add_action(Action::SetValue);  // no value yet: still a number's node
    });
  };
  const std::string umlauts = [] {
    std::string s;
    for (std::size_t i = 0; i < MAX_TEXT_CHARACTERS + 5; ++i) s += "\xC3\xBC";
    return s;
  }();
  const std::vector<Event> sent{
      request(field, Action::SetValue, std::string(1'000'000, 'x')),
      request(field, Action::ReplaceSelectedText, umlauts),
      request(field, Action::SetValue, std::string("short")),
      request(spin, Action::SetValue, std::string("42")),
      request(spin, Action::ReplaceSelectedText, std::string("4")),
      request(spin, Action::SetValue, 42.0),
  };
  const std::vector<ActionRequest> want{
      {Action::SetValue, node_id(field), std::string(MAX_TEXT_CHARACTERS, 'x')},
      {Action::ReplaceSelectedText, node_id(field), umlauts.substr(0, 2 * MAX_TEXT_CHARACTERS)},
      {Action::SetValue, node_id(field), std::string("short")},
      {Action::SetValue, node_id(spin), 42.0},
  };
  for (const bool by_plugin : {false, true}) {
    SCOPED_TRACE(by_plugin ? "from a plug-in" : "from the platform");
    EXPECT_EQ(reaching(by_plugin, sent, nodes, {field, spin}), want);
  }
}

TEST_F(AccessTree, RequestsBeforeAnyTreeWasSentAreDropped) {
  set_enabled(ctx, true);
  bool any = true;
  ctx.run(input({request(OK, Action::Click)}), [&](const Context& c) {
    any = c.input([](const InputState& in) { return has_request(in, node_id(OK), Action::Click); });
  });
  EXPECT_FALSE(any);
}

// Widgets of the toolkit get their nodes from registration, and assistive requests act on them
// as pointer and keyboard would.
TEST_F(AccessTree, WidgetsHaveNodesAndTakeClicksAndFocusFromRequests) {
  set_enabled(ctx, true);
  const Id area = Id::make("area");
  const Id save = Id::make("save");
  const Id off = Id::make("off");
  names[area.value()] = "area";
  names[save.value()] = "save";
  names[off.value()] = "off";
  const Rect r{{0, 0}, {40, 20}};
  bool clicked = false;
  bool off_clicked = false;
  auto widgets = [&](const Context& c) {
    c.register_access_parent(save, area);
    clicked = c.create_widget({save, area, LayerId::background(), r, r, Sense::click(), true, true}).clicked();
    off_clicked = c.create_widget({off, area, LayerId::background(), r, r, Sense::click(), false, true}).clicked();
  };
  auto first = ctx.run(input(), widgets);
  const auto got = nlohmann::json::parse(dump(*first.platform_output.accessibility_update));
  const auto want = nlohmann::json::parse(R"({"root": "window", "focus": "window", "nodes": [
      {"id": "window", "role": "Window", "label": "Réglages 設定", "children": ["area"]},
      {"id": "area", "role": "Unknown", "children": ["save", "off"]},
      {"id": "save", "role": "Unknown", "bounds": [0.0, 0.0, 40.0, 20.0], "actions": ["Focus", "Click"]},
      {"id": "off", "role": "Unknown", "bounds": [0.0, 0.0, 40.0, 20.0], "flags": ["disabled"]}]})");
  EXPECT_EQ(got, want) << got.dump(2);
  EXPECT_FALSE(clicked);

  auto second = ctx.run(input({request(save, Action::Click), request(save, Action::Focus), request(off, Action::Click)}),
                        widgets);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(off_clicked);
  // The focus moves in the pass after the request; the tree follows the toolkit's focus.
  auto third = ctx.run(input(), widgets);
  EXPECT_TRUE(ctx.has_focus(save));
  EXPECT_EQ(third.platform_output.accessibility_update->focus, node_id(save));
  EXPECT_FALSE(clicked);

  // A zoomed layer's widget is placed where it shows.
  const LayerId popup{Order::Foreground, Id::make("popup")};
  auto zoomed = ctx.run(input(), [&](const Context& c) {
    c.set_transform_layer(popup, TSTransform{2.0F, {100, 0}});
    c.create_widget({save, std::nullopt, popup, r, r, Sense::hover(), true, true});
  });
  EXPECT_EQ(zoomed.platform_output.accessibility_update->find(node_id(save))->bounds, (Rect{{100, 0}, {180, 40}}));
}

// A control whose automatic id moves between the pass the platform saw and the pass its press
// arrives in (a widget before it stopped being counted there): the press is not dropped, nor taken
// by the widget of another size that now holds the old id; it reaches the same control, found by
// its role and label over the place it had, in the pass after. A press whose control is gone is
// dropped and asks nothing more.
TEST_F(AccessTree, APressOnAControlWhoseIdMovedReachesItInThePassAfter) {
  set_enabled(ctx, true);
  const Rect place{{100, 0}, {148, 48}};
  const Id first = Id::make(std::uint64_t{1});
  const Id second = Id::make(std::uint64_t{2});
  int settings_clicks = 0;
  int other_clicks = 0;
  bool counted_before = true;  // the widget counted before the button, in the button's ui
  bool shown = true;
  const auto widgets = [&](const Context& c) {
    const Id button = counted_before ? second : first;
    if (counted_before) (void)c.create_widget({first, std::nullopt, LayerId::background(), {{0, 0}, {1, 48}}, {{0, 0}, {1, 48}}, Sense::hover(), true, true});
    if (!shown) return;
    settings_clicks += c.create_widget({button, std::nullopt, LayerId::background(), place, place, Sense::click(), true, true}).clicked() ? 1 : 0;
    with_node(c, button, [](Node& n) {
      n.role = Role::Button;
      n.label = "Settings";
    });
    // The id the button had is another's now: a wider button elsewhere.
    if (!counted_before) {
      const Rect elsewhere{{0, 0}, {90, 48}};
      other_clicks += c.create_widget({second, std::nullopt, LayerId::background(), elsewhere, elsewhere, Sense::click(), true, true}).clicked() ? 1 : 0;
      with_node(c, second, [](Node& n) {
        n.role = Role::Button;
        n.label = "Close";
      });
    }
  };
  ctx.run(input(), widgets);  // what the platform saw: the button under `second`
  counted_before = false;
  const auto arrived = ctx.run(input({request(second, Action::Click)}), widgets);
  EXPECT_EQ(settings_clicks, 0);
  EXPECT_EQ(other_clicks, 0);
  EXPECT_EQ(arrived.viewport_output.at(ViewportId::ROOT).repaint_delay, Duration::zero()) << "the pass after is due";
  ctx.run(input(), widgets);
  EXPECT_EQ(settings_clicks, 1);
  EXPECT_EQ(other_clicks, 0);
  ctx.run(input(), widgets);
  EXPECT_EQ(settings_clicks, 1) << "once";

  // Gone: nobody takes the press.
  counted_before = true;
  ctx.run(input(), widgets);
  shown = false;
  ctx.run(input({request(second, Action::Click)}), widgets);
  shown = true;
  ctx.run(input(), widgets);
  EXPECT_EQ(settings_clicks, 1);
  EXPECT_EQ(other_clicks, 0);
}

// What a press changes is often decided after its widget was drawn: the pass it arrived in asks
// for another, which shows the change and tells the platform.
TEST_F(AccessTree, APassThatTookAPressAsksForAnother) {
  set_enabled(ctx, true);
  const Rect r{{0, 0}, {40, 20}};
  const Id save = Id::make("save");
  const auto widgets = [&](const Context& c) {
    (void)c.create_widget({save, std::nullopt, LayerId::background(), r, r, Sense::click(), true, true});
  };
  ctx.run(input(), widgets);
  const auto quiet = ctx.run(input(), widgets);
  EXPECT_NE(quiet.viewport_output.at(ViewportId::ROOT).repaint_delay, Duration::zero());
  const auto pressed = ctx.run(input({request(save, Action::Click)}), widgets);
  EXPECT_EQ(pressed.viewport_output.at(ViewportId::ROOT).repaint_delay, Duration::zero());
}

// A scroll area's widgets wholly out of its view are offscreen; those it shows, even in part, and a
// widget without size standing inside it, are not. Scrolled, the two trade.
TEST_F(AccessTree, WidgetsOutsideTheirScrollAreasViewAreOffscreen) {
  set_enabled(ctx, true);
  std::vector<Id> rows;
  std::optional<Id> mark;
  float offset = 0.0F;
  const auto frame_at = [&] {
    auto in = input();
    in.screen_rect = Rect{{0, 0}, {400, 300}};
    return ctx.run(std::move(in), [&](const Context& c) {
      CentralPanel().show(c, [&](Ui& ui) {
        ScrollArea::vertical().max_height(70).vertical_scroll_offset(offset).show(ui, [&](Ui& in) {
          in.spacing_mut().item_spacing.y = 0.0F;
          rows.clear();
          for (int i = 0; i < 5; ++i) rows.push_back(in.allocate_exact_size({100, 30}, Sense::click()).second.id());
          mark = in.allocate_exact_size({0, 0}, Sense::hover()).second.id();
        });
      });
    });
  };
  const auto offscreen = [&](const FullOutput& out) {
    std::vector<bool> flags;
    for (Id id : rows) flags.push_back(out.platform_output.accessibility_update->find(node_id(id))->offscreen);
    return flags;
  };
  frame_at();
  const auto top = frame_at();
  EXPECT_EQ(offscreen(top), (std::vector<bool>{false, false, false, true, true})) << "the third shows in part";
  EXPECT_TRUE(top.platform_output.accessibility_update->find(node_id(*mark))->offscreen);
  offset = 40.0F;
  const auto middle = frame_at();
  EXPECT_EQ(offscreen(middle), (std::vector<bool>{true, false, false, false, true}));
  offset = 80.0F;
  const auto last = frame_at();
  EXPECT_EQ(offscreen(last), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_FALSE(last.platform_output.accessibility_update->find(node_id(*mark))->offscreen);
}

// While a modal shows, what the pointer cannot reach behind it is inert: its widgets' nodes, the
// nodes under them and a group holding only them take no request of any kind, and once the modal
// has gone the same requests act. The modal's own controls, what the window keeps above it and, with
// a shade over part of the window, what the shade leaves uncovered stay live.
TEST_F(AccessTree, NothingBehindAModalTakesARequestUntilItCloses) {
  const Id group = Id::make("group");      // no widget of its own
  const Id install = Id::make("install");  // a button behind the modal
  const Id caption = Id::make("caption");  // a node without a widget, under the button
  const Id field = Id::make("field");      // a text field behind the modal
  const Id head = Id::make("head");        // a control in the window's top band
  const Id toast = Id::make("toast");      // a control on a layer above the modal
  const LayerId shade{Order::Foreground, Id::make("shade")};
  for (const auto& [id, name] : std::vector<std::pair<Id, const char*>>{{group, "group"},
                                                                        {install, "install"},
                                                                        {caption, "caption"},
                                                                        {field, "field"},
                                                                        {head, "head"},
                                                                        {toast, "toast"}})
    names[id.value()] = name;
  const auto requests = [](Id id) {
    return std::vector<Event>{request(id, Action::Click),
                              request(id, Action::Focus),
                              request(id, Action::Blur),
                              request(id, Action::ScrollIntoView),
                              request(id, Action::ScrollToPoint, Pos2{1, 1}),
                              request(id, Action::SetSequentialFocusNavigationStartingPoint),
                              request(id, Action::CustomAction, std::int32_t{3}),
                              request(id, Action::SetValue, std::string("x")),
                              request(id, Action::ReplaceSelectedText, std::string("x")),
                              request(id, Action::SetTextSelection, TextSelection{{node_id(id), 0}, {node_id(id), 0}})};
  };
  struct Case {
    const char* name;
    std::optional<Rect> reach;  // what the modal's shade covers; all of the window without one
    bool head_live;
  };
  for (const Case& c : {Case{"a shade over the whole window", std::nullopt, false},
                        Case{"a shade below the top band", Rect{{0, 50}, {400, 300}}, true}}) {
    SCOPED_TRACE(c.name);
    Context context;
    set_enabled(context, true);
    bool open = true;
    std::map<std::uint64_t, int> clicks;
    std::vector<ActionRequest> seen;
    const auto widgets = [&](const Context& in) {
      in.input([&](const InputState& i) {
        for (const auto& e : i.events) {
          if (const auto* a = std::get_if<event::AccessibilityAction>(&e)) seen.push_back(a->request);
        }
      });
      const auto widget = [&](Id id, std::optional<Id> parent, LayerId layer, Rect r) {
        clicks[id.value()] += in.create_widget({id, parent, layer, r, r, Sense::click(), true, true}).clicked() ? 1 : 0;
      };
      in.register_access_parent(install, group);
      in.register_access_parent(field, group);
      with_node(in, group, [](Node& n) { n.role = Role::Group; });
      widget(install, group, LayerId::background(), {{10, 100}, {90, 130}});
      with_node(in, install, [](Node& n) {
        n.role = Role::Button;
        n.custom_actions = {{3, "Pin"}};
        n.add_action(Action::CustomAction);
      });
      register_parent(in, caption, install);
      with_node(in, caption, [](Node& n) { n.role = Role::Label; });
      widget(field, group, LayerId::background(), {{10, 140}, {190, 170}});
      with_node(in, field, [](Node& n) {
        n.role = Role::TextInput;
        n.value = "abc";
        n.add_action(Action::SetValue);
      });
      widget(head, std::nullopt, LayerId::background(), {{300, 10}, {340, 40}});
      widget(toast, std::nullopt, LayerId{Order::Tooltip, toast}, {{200, 250}, {380, 280}});
      if (!open) return;
      in.set_modal_layer(shade, c.reach);
      Ui cover(in, shade, Id::make("shade ui"), UiBuilder{});
      cover.painter().rect_filled(c.reach.value_or(Rect{{0, 0}, {400, 300}}), {}, Color32{0, 0, 0, 100});
      widget(Id::make("inside"), std::nullopt, shade, {{150, 120}, {250, 150}});
    };
    const auto run = [&](std::vector<Event> events = {}) {
      auto in = input(std::move(events));
      in.screen_rect = Rect{{0, 0}, {400, 300}};
      seen.clear();
      return context.run(std::move(in), widgets);
    };
    run();
    const auto shown = run();
    const auto& tree = *shown.platform_output.accessibility_update;
    for (const auto& [id, inert] : std::vector<std::pair<Id, bool>>{{group, true},
                                                                    {install, true},
                                                                    {caption, true},
                                                                    {field, true},
                                                                    {head, !c.head_live},
                                                                    {toast, false},
                                                                    {Id::make("inside"), false}}) {
      ASSERT_NE(tree.find(node_id(id)), nullptr) << names[id.value()];
      EXPECT_EQ(tree.find(node_id(id))->inert, inert) << names[id.value()];
    }
    EXPECT_FALSE(tree.nodes.front().second.inert) << "the window";
    const auto dumped = nlohmann::json::parse(dump(tree));
    for (const auto& node : dumped["nodes"]) {
      if (node["id"] == "install") {
        EXPECT_EQ(node["flags"], nlohmann::json::parse(R"(["inert"])")) << dump(tree);
      }
    }

    std::vector<Event> sent;
    for (const Id id : {install, caption, field}) {
      const auto r = requests(id);
      sent.insert(sent.end(), r.begin(), r.end());
    }
    sent.push_back(request(head, Action::Click));
    sent.push_back(request(toast, Action::Click));
    run(sent);
    // A press after one that acts comes a pass later.
    std::vector<ActionRequest> got = seen;
    run();
    got.insert(got.end(), seen.begin(), seen.end());
    std::vector<ActionRequest> want{{Action::Click, node_id(toast), std::nullopt}};
    if (c.head_live) want.insert(want.begin(), {Action::Click, node_id(head), std::nullopt});
    EXPECT_EQ(got, want);
    EXPECT_EQ(clicks[install.value()], 0);
    EXPECT_EQ(clicks[head.value()], c.head_live ? 1 : 0);
    EXPECT_EQ(clicks[toast.value()], 1);

    // The modal gone, the tree sent without it takes the same press.
    open = false;
    const auto after = run();
    EXPECT_FALSE(after.platform_output.accessibility_update->find(node_id(install))->inert);
    run({request(install, Action::Click)});
    run();
    EXPECT_EQ(clicks[install.value()], 1);
  }
}

// A screen reader's batch, as the bus hands it in one pass: a press of the button that opens a
// dialog, then requests for the page the dialog then covers. Those after the press are judged
// against the tree of the pass the press acted in, which shows the dialog: nothing behind it acts,
// in that pass or after. A batch whose first press opens nothing acts whole, the rest a pass later,
// and the pass that holds them back asks for the next at once.
TEST_F(AccessTree, ABatchAfterAPressThatOpensAModalIsJudgedAgainstThePassThatShowsIt) {
  const Id opener = Id::make("opener");  // opens the dialog, or only counts its presses
  const Id pin = Id::make("pin");        // a page button the dialog covers
  const Id field = Id::make("field");    // a page field the dialog covers
  const LayerId shade{Order::Foreground, Id::make("shade")};
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "the first press opens a dialog" : "the first press opens nothing");
    Context c;
    set_enabled(c, true);
    bool open = false;
    int openers = 0;
    int pins = 0;
    std::vector<std::vector<ActionRequest>> seen;  // what each pass's code saw
    const auto widgets = [&](const Context& in) {
      auto& pass = seen.emplace_back();
      in.input([&](const InputState& i) {
        for (const auto& e : i.events) {
          if (const auto* a = std::get_if<event::AccessibilityAction>(&e)) pass.push_back(a->request);
        }
      });
      const auto button = [&](Id id, LayerId layer, Rect r) {
        return in.create_widget({id, std::nullopt, layer, r, r, Sense::click(), true, true}).clicked();
      };
      if (button(opener, LayerId::background(), {{300, 10}, {340, 40}})) {
        ++openers;
        open = opens;
      }
      // Drawn before the dialog, as a page is: a press it took in this pass would act at once.
      if (button(pin, LayerId::background(), {{10, 100}, {90, 130}})) ++pins;
      (void)button(field, LayerId::background(), {{10, 140}, {190, 170}});
      with_node(in, field, [](Node& n) {
        n.role = Role::TextInput;
        n.add_action(Action::SetValue);
      });
      if (!open) return;
      in.set_modal_layer(shade);
      Ui cover(in, shade, Id::make("shade ui"), UiBuilder{});
      cover.painter().rect_filled({{0, 0}, {400, 300}}, {}, Color32{0, 0, 0, 100});
      (void)button(Id::make("done"), shade, {{150, 120}, {250, 150}});
    };
    const auto run = [&](std::vector<Event> events = {}) {
      auto in = input(std::move(events));
      in.screen_rect = Rect{{0, 0}, {400, 300}};
      return c.run(std::move(in), widgets);
    };
    run();
    run();
    seen.clear();
    std::vector<Duration> delays;
    const auto delay = [](const FullOutput& out) { return out.viewport_output.at(ViewportId::ROOT).repaint_delay; };
    delays.push_back(
        delay(run({request(pin, Action::Focus), request(opener, Action::Click), request(pin, Action::Click),
                   request(field, Action::SetValue, std::string("x")), request(pin, Action::Click)})));
    for (int i = 0; i < 4; ++i) delays.push_back(delay(run()));
    // Each pass that holds a request back asks for the next at once.
    for (std::size_t i = 0; i < (opens ? 1U : 3U); ++i) EXPECT_EQ(delays[i], Duration::zero()) << "pass " << i;
    EXPECT_EQ(openers, 1);
    EXPECT_EQ(open, opens);
    ASSERT_GE(seen.size(), 4U);
    // A focus before the press comes with it.
    EXPECT_EQ(seen[0], (std::vector<ActionRequest>{{Action::Focus, node_id(pin), std::nullopt},
                                                   {Action::Click, node_id(opener), std::nullopt}}));
    if (opens) {
      EXPECT_EQ(pins, 0);
      for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::vector<ActionRequest>{}) << "pass " << i;
    } else {
      EXPECT_EQ(pins, 2);
      EXPECT_EQ(seen[1], (std::vector<ActionRequest>{{Action::Click, node_id(pin), std::nullopt}}));
      EXPECT_EQ(seen[2], (std::vector<ActionRequest>{{Action::SetValue, node_id(field), std::string("x")}}));
      EXPECT_EQ(seen[3], (std::vector<ActionRequest>{{Action::Click, node_id(pin), std::nullopt}}));
    }
  }
}

// The window's own controls lifted above a dialog on a layer linked under its shade (as the title
// bar's buttons are) are drawn under the dialog's window: each is live, and takes a request, only
// where the pointer reaches it at its centre; one the window covers there is inert as the page is.
TEST_F(AccessTree, ControlsLiftedAboveAModalAreLiveOnlyWhereItsWindowLeavesThemReached) {
  const LayerId shade{Order::Foreground, Id::make("shade")};
  const LayerId lifted{Order::Foreground, Id::make("lifted")};
  const LayerId window{Order::Foreground, Id::make("dialog window")};
  struct Button {
    const char* name;
    Rect rect;
    bool live;
  };
  // The dialog's window spans x 40..300 from the top; the buttons sit in the title band.
  const std::vector<Button> buttons{{"covered", {{250, 0}, {290, 30}}, false},
                                    {"half covered, its centre under the window", {{280, 0}, {310, 30}}, false},
                                    {"half covered, its centre clear", {{290, 0}, {330, 30}}, true},
                                    {"clear", {{350, 0}, {390, 30}}, true}};
  std::map<std::string, int> clicks;
  const auto widgets = [&](const Context& in) {
    in.set_modal_layer(shade);
    Ui cover(in, shade, Id::make("shade ui"), UiBuilder{});
    cover.painter().rect_filled({{0, 0}, {400, 300}}, {}, Color32{0, 0, 0, 100});
    in.set_area_state(lifted, AreaState{Pos2{250, 0}, Align2::left_top(), Vec2{140, 30}, true, std::nullopt});
    in.set_sublayer(shade, lifted);
    for (const Button& b : buttons) {
      const Id id = Id::make(b.name);
      names[id.value()] = b.name;
      if (in.create_widget({id, std::nullopt, lifted, b.rect, b.rect, Sense::click(), true, true}).clicked()) {
        ++clicks[b.name];
      }
    }
    in.set_area_state(window, AreaState{Pos2{40, 0}, Align2::left_top(), Vec2{260, 280}, true, std::nullopt});
    in.move_to_top(window);
    (void)in.create_widget({Id::make("done"),
                            std::nullopt,
                            window,
                            {{150, 240}, {250, 270}},
                            {{150, 240}, {250, 270}},
                            Sense::click(),
                            true,
                            true});
  };
  const auto run = [&](std::vector<Event> events = {}) {
    auto in = input(std::move(events));
    in.screen_rect = Rect{{0, 0}, {400, 300}};
    return ctx.run(std::move(in), widgets);
  };
  set_enabled(ctx, true);
  run();
  const auto shown = run();
  const auto& tree = *shown.platform_output.accessibility_update;
  for (const Button& b : buttons) {
    const Node* n = tree.find(node_id(Id::make(b.name)));
    ASSERT_NE(n, nullptr) << b.name;
    EXPECT_EQ(n->inert, !b.live) << b.name;
    run({request(Id::make(b.name), Action::Click)});
    run();
    EXPECT_EQ(clicks[b.name], b.live ? 1 : 0) << b.name;
  }
}

TEST_F(AccessTree, ScrollRequestsReachOnlyNodesThatScroll) {
  set_enabled(ctx, true);
  const Id view = Id::make("view");
  auto ui2 = [&](const Context& c) {
    with_node(c, view, [](Node& n) {
      n.role = Role::ScrollView;
      for (Action a : {Action::ScrollUp, Action::ScrollDown, Action::SetScrollOffset}) n.add_action(a);
    });
    ui(c);
  };
  ctx.run(input(), ui2);
  std::vector<ActionRequest> seen;
  ctx.run(input({request(OK, Action::ScrollDown), request(view, Action::ScrollDown),
                 request(view, Action::SetScrollOffset, Vec2{0, 40}), request(view, Action::ScrollLeft),
                 request(OK, Action::ScrollIntoView)}),
          [&](const Context& c) {
            c.input([&](const InputState& in) {
              for (const auto& e : in.events) {
                if (const auto* a = std::get_if<event::AccessibilityAction>(&e)) seen.push_back(a->request);
              }
            });
            ui2(c);
          });
  Node button;
  button.add_action(Action::Focus);
  button.add_action(Action::Click);
  Node scroller;
  scroller.add_action(Action::SetScrollOffset);
  EXPECT_FALSE(button.scrolls());  // focusable is not scrolling
  EXPECT_TRUE(scroller.scrolls());
  const std::vector<ActionRequest> want{{Action::ScrollDown, node_id(view), std::nullopt},
                                        {Action::SetScrollOffset, node_id(view), Vec2{0, 40}},
                                        {Action::ScrollIntoView, node_id(OK), std::nullopt}};
  EXPECT_EQ(seen, want);
}

}  // namespace

}  // namespace access_test
