// The focus pass in whole frames: the tour through a field, a button, a roving list, a canvas and a
// trapping dialog; application widgets joining the Tab order; requests, presses and surrenders at
// the pass end; and the focused record.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/focus/nav.hpp>
#include <tovrin_ui_contract/runtime/focus/registration.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::focus {
namespace focus_pass_test {
namespace {

using registration::Stop;
using tovrin_behavior::sense::Sense;

const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("focus.base")};

gui::Id id(const char* name) { return gui::Id::make(name); }

gui::Event key(gui::Key k, bool shift = false) {
  return gui::event::Key{k, std::nullopt, true, false, gui::Modifiers{.shift = shift}};
}
std::vector<gui::Event> press_at(float x, float y) {
  return {gui::event::PointerMoved{{x, y}}, gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, true, {}},
          gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, false, {}}};
}

// A framework stop drawn as a toolkit widget the component made, with a hit shape that takes focus.
void show(const gui::Context& c, const Stop& s, gui::Rect r) {
  c.create_widget(gui::WidgetRect{s.widget, std::nullopt, BASE, r, r, gui::Sense::click(), true, true});
  const gui::Id w = s.widget;
  pointer::record_widgets(c, BASE, s.id, std::span(&w, 1), true);
  tovrin_behavior::hit::Shape shape;
  shape.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{{{r.min.x, r.min.y}, {r.max.x, r.max.y}}}};
  shape.sense = Sense::CLICK | Sense::TAKE_FOCUS;
  shape.owner = s.id.value();
  pointer::add_shapes_in(c, toolkit::pass::current_viewport(c), BASE, s.id, {{-1000, -1000}, {1000, 1000}},
                         std::vector{shape});
  register_stop(c, s);
}

Stop stop(const char* name) {
  Stop s;
  s.id = s.widget = id(name);
  return s;
}

gui::Rect row_rect(int i) { return gui::Rect::from_min_size({10, 10 + 30.0F * static_cast<float>(i)}, {100, 20}); }

// The tour's window: a field, a button, a list of three rows, a canvas, and a dialog that traps
// focus and returns it, whose body registers before its title bar.
struct Tour {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  bool dialog_open = false;
  bool request_on_open = false;
  bool r3_shown = true;
  std::function<void(const gui::Context&)> during;

  void ui(const gui::Context& c) {
    c.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    if (during) during(c);
    Stop field = stop("field");
    field.tab_always = true;
    field.key_facts.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::LeftRight;
    show(c, field, row_rect(0));
    show(c, stop("button"), row_rect(1));
    Stop list = stop("list");
    list.unreachable = true;
    show(c, list, row_rect(2));
    register_group(c, registration::Group{.axes = registration::GroupAxes::Vertical, .id = id("rows"), .owner = id("list")});
    for (const char* name : {"r1", "r2", "r3"}) {
      if (std::string_view(name) == "r3" && !r3_shown) continue;
      Stop row = stop(name);
      row.group = id("rows");
      row.restore_to = id("list");
      show(c, row, row_rect(3 + (name[1] - '1')));
    }
    Stop canvas = stop("canvas");
    canvas.key_facts.canvas = true;
    show(c, canvas, row_rect(6));
    if (dialog_open) {
      policy::FocusPolicy p;
      p.trap = true;
      p.returns_focus = true;
      p.role = policy::ScopeRole::Dialog;
      push_scope_from(c, id("dialog"), p, std::nullopt, false, policy::Autofocus::OnShowing);
      if (std::exchange(request_on_open, false)) request(c, policy::bare(id("ok")));
      show(c, stop("close"), row_rect(7));
      begin_body(c);
      const auto escape = std::make_shared<const registration::Chords>(
          registration::Chords{tovrin_keymap::chord::Chord{{}, tovrin_keymap::chord::Key::Escape}});
      for (const char* name : {"ok", "cancel"}) {
        Stop b = stop(name);
        b.key_facts.claimed_chords = escape;
        show(c, b, row_rect(name[0] == 'o' ? 8 : 9));
      }
      pop_scope(c);
    }
  }

  void frame(std::vector<gui::Event> events = {}) {
    h.frame([this](const gui::Context& c) { ui(c); }, std::move(events));
  }
  gui::Id focused() const { return h.ctx().focused().value_or(gui::Id{}); }
  std::optional<FocusOrigin> arrived() const {
    return with_state(h.ctx(), [](State& s) noexcept -> std::optional<FocusOrigin> {
      if (!s.moved_to) return std::nullopt;
      return s.moved_to->origin;
    });
  }
};

TEST(FocusPass, TheTour) {
  Tour t;
  t.frame();
  t.frame();
  struct Step {
    const char* name;
    std::vector<gui::Event> events;
    const char* want;
    FocusOrigin origin;
  };
  const Step tabs[] = {
      {"Tab to the field", {key(gui::Key::Tab)}, "field", FocusOrigin::Keyboard},
      {"Tab to the button", {key(gui::Key::Tab)}, "button", FocusOrigin::Keyboard},
      {"Tab into the list at its first row", {key(gui::Key::Tab)}, "r1", FocusOrigin::Keyboard},
      {"Tab to the canvas", {key(gui::Key::Tab)}, "canvas", FocusOrigin::Keyboard},
      {"Shift+Tab back into the list", {key(gui::Key::Tab, true)}, "r1", FocusOrigin::Keyboard},
  };
  for (const auto& step : tabs) {
    const gui::Id before = t.focused();
    std::optional<bool> off;
    t.during = [&](const gui::Context& c) { off = tabbed_off(c, before); };
    t.frame(step.events);
    EXPECT_EQ(t.focused(), id(step.want)) << step.name;
    EXPECT_EQ(t.arrived(), step.origin) << step.name;
    if (before != gui::Id{}) {
      EXPECT_TRUE(off.has_value()) << step.name << ": tab_off names the widget left";
    }
  }
  // Rows keep the arrows from the toolkit; the field keeps only Left and Right.
  EXPECT_TRUE(t.h.ctx().focused_widget()->filter.vertical_arrows);

  // Down twice, as key routing hands arrows to the roving group.
  for (const char* want : {"r2", "r3"}) {
    t.during = [](const gui::Context& c) {
      const auto acts = nav::roving_move(c, *focused_stop(c), nav::NavMove::Down, {}, false);
      ASSERT_TRUE(acts);
      focus::apply(c, *acts);
    };
    t.frame({gui::event::Key{gui::Key::ArrowDown, std::nullopt, true, false, {}}});
    EXPECT_EQ(t.focused(), id(want));
  }
  t.during = nullptr;

  // The dialog opens and asks for its OK button before the button registers.
  t.dialog_open = true;
  t.request_on_open = true;
  t.frame();
  EXPECT_EQ(t.focused(), id("ok"));
  EXPECT_EQ(t.arrived(), FocusOrigin::Keyboard);
  for (const char* want : {"cancel", "close", "ok"}) {
    t.frame({key(gui::Key::Tab)});
    EXPECT_EQ(t.focused(), id(want)) << "Tab stays in the dialog, body first";
  }
  EXPECT_TRUE(t.h.ctx().focused_widget()->filter.escape) << "the button claims Escape";

  // Escape closes it; focus goes back to the row that opened it.
  t.dialog_open = false;
  t.frame({key(gui::Key::Escape)});
  EXPECT_EQ(t.focused(), id("r3"));
  EXPECT_EQ(t.arrived(), FocusOrigin::Keyboard);
  std::optional<std::optional<PartRef>> revealed;
  t.during = [&](const gui::Context& c) { revealed = take_reveal_of(c, id("r3")); };
  t.frame();
  EXPECT_TRUE(revealed) << "the row brings itself into view";
  t.during = nullptr;

  // A press on the button takes focus.
  t.frame(press_at(50, 50));
  t.frame();
  EXPECT_EQ(t.focused(), id("button"));
  EXPECT_EQ(t.arrived(), FocusOrigin::Pointer);

  // The focused row vanishes: focus is restored to its list.
  ASSERT_TRUE(request(t.h.ctx(), policy::bare(id("r3"))));
  t.frame();
  EXPECT_EQ(t.focused(), id("r3"));
  t.r3_shown = false;
  t.frame();
  EXPECT_EQ(t.focused(), id("list"));
  EXPECT_EQ(t.arrived(), FocusOrigin::Restored);
  EXPECT_EQ(record(t.h.ctx()).stop, id("list"));
}

// A focused stop that vanishes with no list or stop to return to (a notice's Dismiss that was
// pressed, a button that hides itself) hands the keyboard to the next stop of the Tab order still
// shown, or to the one before when none follows; a Tab goes on from there.
TEST(FocusPass, AVanishedStopHandsFocusToItsNeighbour) {
  const PartRef dismiss{tovrin_behavior::part::PartKey("dismiss"), 0};
  struct Case {
    const char* name;
    bool grouped;  // the stop is a part in a notice's group of allow and dismiss
    bool last_shown;
    const char* want;
    const char* tab_then;
  };
  const Case cases[] = {
      {"a grouped part, a stop follows", true, true, "last", "first"},
      {"a grouped part, nothing follows", true, false, "first", "first"},
      {"a plain stop, a stop follows", false, true, "last", "first"},
      {"a plain stop, nothing follows", false, false, "first", "first"},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
    bool notice_shown = true;
    auto ui = [&](const gui::Context& ctx) {
      ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
      show(ctx, stop("first"), row_rect(0));
      if (notice_shown && c.grouped) {
        register_group(ctx, registration::Group{.axes = registration::GroupAxes::Horizontal, .id = id("note.parts"), .owner = id("note")});
        for (const char* part : {"allow", "dismiss"}) {
          Stop s = stop("note");
          s.part = PartRef{tovrin_behavior::part::PartKey(part), 0};
          s.widget = id(part);
          s.group = id("note.parts");
          show(ctx, s, row_rect(part[0] == 'a' ? 1 : 2));
        }
      } else if (notice_shown) {
        show(ctx, stop("note"), row_rect(1));
      }
      if (c.last_shown) show(ctx, stop("last"), row_rect(3));
    };
    h.frame(ui);
    ASSERT_TRUE(request(h.ctx(), c.grouped ? policy::stop(id("note"), dismiss) : policy::bare(id("note")))) << c.name;
    h.frame(ui);
    ASSERT_EQ(h.ctx().focused(), std::optional(id(c.grouped ? "dismiss" : "note"))) << c.name;
    notice_shown = false;
    h.frame(ui);
    EXPECT_EQ(h.ctx().focused(), std::optional(id(c.want))) << c.name;
    EXPECT_EQ(record(h.ctx()).stop, id(c.want)) << c.name;
    h.frame(ui, {key(gui::Key::Tab)});
    EXPECT_EQ(h.ctx().focused(), std::optional(id(c.tab_then))) << c.name << ": Tab goes on from there";
  }
}

// Application widgets drawn between framework stops join the Tab order where they were drawn.
TEST(FocusPass, ApplicationWidgetsJoinTheTabOrderInDrawingOrder) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  std::string text = "hello";
  std::size_t stops_seen = 0;
  auto ui = [&](const gui::Context& c) {
    c.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    show(c, stop("first"), row_rect(0));
    gui::Ui ui(c, BASE, id("app"), gui::UiBuilder{.max_rect = gui::Rect::from_min_size({10, 100}, {300, 200})});
    ui.text_edit_singleline(text);
    ui.button("Plain");
    show(c, stop("last"), row_rect(8));
    take_app_widgets(c, std::nullopt);  // twice in a pass registers each once
    stops_seen = stop_count(c);
  };
  h.frame(ui);
  EXPECT_EQ(stops_seen, 4U);
  std::vector<gui::Id> visited;
  bool edit_was_text_input = false;
  for (int i = 0; i < 4; ++i) {
    h.frame(ui, {key(gui::Key::Tab)});
    visited.push_back(h.ctx().focused().value_or(gui::Id{}));
    if (i == 1) {
      with_state(h.ctx(), [&](State& s) noexcept {
        const StopRec* r = s.find_stop(Target{visited.back(), std::nullopt});
        edit_was_text_input = r != nullptr && r->tab_always && r->editor;
      });
    }
  }
  ASSERT_EQ(visited.size(), 4U);
  EXPECT_EQ(visited[0], id("first"));
  EXPECT_NE(visited[1], id("last"));
  EXPECT_NE(visited[2], visited[1]);
  EXPECT_EQ(visited[3], id("last"));
  EXPECT_TRUE(edit_was_text_input) << "the text edit is a text input stop";
}

// A toolkit modal over a page of framework stops (a dialog of the window's own over a page of
// components): Tab and Shift+Tab move only among the modal's controls, from a stop beneath it too.
// A part's stop, whose widget is no toolkit widget, stays out of reach as well.
TEST(FocusPass, AToolkitModalHoldsTabAmongItsOwnControls) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  bool modal = false;
  gui::Id ok, cancel;
  auto ui = [&](const gui::Context& c) {
    c.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    show(c, stop("first"), row_rect(0));
    show(c, stop("last"), row_rect(1));
    Stop part = stop("parts");
    part.part = PartRef{tovrin_behavior::part::PartKey("cell"), 1};
    part.widget = id("parts.cell1");
    tovrin_behavior::hit::Shape shape;
    shape.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{{{10, 300}, {110, 320}}}};
    shape.sense = Sense::CLICK | Sense::TAKE_FOCUS;
    shape.owner = part.id.value();
    shape.part = part.part;
    pointer::add_shapes_in(c, toolkit::pass::current_viewport(c), BASE, part.id, {{-1000, -1000}, {1000, 1000}},
                           std::vector{shape});
    register_stop(c, part);
    if (!modal) return;
    gui::Modal(id("modal")).show(c, [&](gui::Ui& body) {
      ok = body.button("OK").id();
      cancel = body.button("Cancel").id();
    });
  };
  h.frame(ui);
  h.frame(ui, {key(gui::Key::Tab)});
  ASSERT_EQ(h.ctx().focused(), std::optional(id("first")));

  modal = true;
  h.frame(ui);
  h.frame(ui);
  for (const bool shift : {false, true}) {
    std::vector<gui::Id> visited;
    for (int i = 0; i < 5; ++i) {
      h.frame(ui, {key(gui::Key::Tab, shift)});
      visited.push_back(h.ctx().focused().value_or(gui::Id{}));
    }
    for (std::size_t i = 0; i < visited.size(); ++i) {
      EXPECT_TRUE(visited[i] == ok || visited[i] == cancel) << "press " << i << (shift ? " backwards" : "");
      if (i > 0) {
        EXPECT_NE(visited[i], visited[i - 1]) << "press " << i;
      }
    }
  }

  // Closed, the page's stops are reached again, the part's among them.
  modal = false;
  h.frame(ui);
  std::vector<gui::Id> after;
  for (int i = 0; i < 3; ++i) {
    h.frame(ui, {key(gui::Key::Tab)});
    after.push_back(h.ctx().focused().value_or(gui::Id{}));
  }
  for (const char* name : {"first", "last", "parts.cell1"})
    EXPECT_NE(std::ranges::find(after, id(name)), after.end()) << name;
}

TEST(FocusPass, RequestsMeasuringRunsAndTheWritesCounter) {
  Tour t;
  t.frame();
  const auto before = WRITES.load();
  // Two requests between passes: only the second is applied.
  EXPECT_TRUE(request(t.h.ctx(), policy::bare(id("field"))));
  EXPECT_TRUE(request(t.h.ctx(), policy::bare(id("button"))));
  t.frame();
  EXPECT_EQ(t.focused(), id("button"));
  EXPECT_GT(WRITES.load(), before);
  focus::apply(t.h.ctx(), Acts{});
  const auto after = WRITES.load();
  focus::apply(t.h.ctx(), Acts{Act::release(id("nobody")), Act::release(id("nobody"))});
  EXPECT_EQ(WRITES.load(), after + 1);
  EXPECT_EQ(t.focused(), id("button")) << "releasing a widget without focus changes nothing";

  // A request for a stop that never registers expires at the next pass start.
  request(t.h.ctx(), policy::bare(id("ghost")));
  t.frame();
  t.frame();
  EXPECT_FALSE(with_state(t.h.ctx(), [](State& s) noexcept { return s.deferred.has_value(); }));
}

TEST(FocusPass, ARequestDuringThePassBeatsThePress) {
  Tour t;
  t.frame();
  t.during = [](const gui::Context& c) { request(c, policy::bare(id("field"))); };
  t.frame(press_at(50, 50));  // on the button
  t.during = nullptr;
  t.frame();
  EXPECT_EQ(t.focused(), id("field"));
}

TEST(FocusPass, SettlePlansByWhatThePressHit) {
  struct Case {
    const char* name;
    Sense sense;
    PressFocus want;
  };
  const Case cases[] = {
      {"takes focus", Sense::CLICK | Sense::TAKE_FOCUS, PressFocus::Takes},
      {"keeps focus", Sense::CLICK | Sense::KEEP_FOCUS, PressFocus::Stays},
      {"neither", Sense::CLICK, PressFocus::Neither},
  };
  for (const auto& c : cases) {
    State s;
    s.push_stop(stop("a"));
    s.push_stop(stop("b"));
    FocusBeginInput in;
    in.pressed = true;
    in.target = Target{id("b"), std::nullopt};
    in.input_flags = c.sense;
    tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
    with_state(h.ctx(), [&](State& st) noexcept { st = std::move(s); });
    begin(h.ctx(), in);
    EXPECT_EQ(with_state(h.ctx(), [](State& st) noexcept { return st.settle_plan->origin; }), c.want) << c.name;
  }
  // A press on nothing, and a press on the focused stop.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  FocusBeginInput in;
  in.pressed = true;
  begin(h.ctx(), in);
  EXPECT_EQ(with_state(h.ctx(), [](State& st) noexcept { return st.settle_plan->origin; }), PressFocus::HitNothing);
}

TEST(FocusPass, SurrenderWaitsAPassInsideAReturningScope) {
  Tour t;
  t.frame();
  request(t.h.ctx(), policy::bare(id("button")));
  t.frame();
  t.dialog_open = true;
  t.request_on_open = true;
  t.frame();
  t.frame();
  ASSERT_EQ(t.focused(), id("ok"));
  t.during = [](const gui::Context& c) { surrender_after_scopes(c, id("ok")); };
  t.frame();
  t.during = nullptr;
  EXPECT_EQ(t.focused(), id("ok")) << "kept until the next pass end";
  t.frame();
  EXPECT_EQ(t.focused(), gui::Id{});
}

TEST(FocusPass, TheFocusedRecordAndCanvasFallback) {
  Tour t;
  t.frame();
  t.frame();
  FocusedRecord r = record(t.h.ctx());
  EXPECT_EQ(r.stop, gui::Id{});
  EXPECT_EQ(r.fallback_stop, id("canvas")) << "the canvas takes keys while nothing is focused";
  t.dialog_open = true;
  t.request_on_open = true;
  t.frame();
  r = record(t.h.ctx());
  EXPECT_EQ(r.stop, id("ok"));
  ASSERT_TRUE(r.chords);
  EXPECT_EQ(r.chords->size(), 1U);
  EXPECT_EQ(r.fallback_stop, gui::Id{});
  EXPECT_FALSE(r.toolkit_keys);
  EXPECT_FALSE(r.toolkit_moves);
}

TEST(FocusPass, ADriveFactCountsForOnePassOnly) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  h.frame([](const gui::Context& c) { registration::drive(c, id("entry"), id("list"), true); });
  std::optional<registration::Drive> seen;
  auto read = [&](const gui::Context& c) { seen = registration::drive_of(c, id("entry")); };
  h.frame(read);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->list, id("list"));
  h.frame(read);
  EXPECT_FALSE(seen) << "two passes old";
}

// Tab visits every control unless the window is a Mac's and the root environment leaves it to the
// Mac rule; the other switch keeps Tab to text inputs inside trapping dialogs.
TEST(FocusPass, TabOrderFollowsTheShellsSystemAndTheRootSwitches) {
  using tovrin_host::target::Os;
  struct Case {
    const char* name;
    Os os;
    bool all_controls;
    bool dialog_text_only;
    bool dialog;
    std::vector<const char*> visits;
  };
  const Case cases[] = {
      {"Linux visits every control", Os::Linux, false, false, false, {"name", "ok", "note", "name"}},
      {"Windows visits every control", Os::Windows, false, false, false, {"name", "ok", "note", "name"}},
      {"a Mac keeps to text inputs", Os::MacOs, false, false, false, {"name", "note", "name", "note"}},
      {"a Mac with the switch on visits every control", Os::MacOs, true, false, false, {"name", "ok", "note", "name"}},
      {"a dialog on Linux", Os::Linux, false, false, true, {"name", "ok", "note", "name"}},
      {"a text-only dialog on Linux", Os::Linux, false, true, true, {"name", "note", "name", "note"}},
  };
  for (const Case& c : cases) {
    tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
    frame::FrameInput input;
    input.root.tab_all_controls = c.all_controls;
    input.root.dialog_tab_text_only = c.dialog_text_only;
    tovrin_host::target::ShellInfo shell;
    shell.os = c.os;
    auto ui = [&](const gui::Context& ctx) {
      static_cast<void>(frame::take_input(ctx, input, 0));
      ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
      if (c.dialog) {
        policy::FocusPolicy p;
        p.trap = true;
        p.role = policy::ScopeRole::Dialog;
        push_scope_from(ctx, id("dialog"), p, std::nullopt, false, policy::Autofocus::OnShowing);
        begin_body(ctx);
      }
      for (const char* name : {"name", "ok", "note"}) {
        Stop s = stop(name);
        s.tab_always = name[0] == 'n';
        show(ctx, s, row_rect(name[0] == 'o' ? 1 : name[1] == 'a' ? 0 : 2));
      }
      if (c.dialog) pop_scope(ctx);
    };
    h.frame([&](const gui::Context& ctx) {
      windows::install(ctx, windows::Installation{.shell = shell});
      ui(ctx);
    });
    h.frame(ui);
    std::vector<const char*> visits;
    for (std::size_t i = 0; i < c.visits.size(); ++i) {
      h.frame(ui, {key(gui::Key::Tab)});
      const gui::Id now = h.ctx().focused().value_or(gui::Id{});
      const char* seen = "none";
      for (const char* name : {"name", "ok", "note"}) {
        if (now == id(name)) seen = name;
      }
      visits.push_back(seen);
    }
    EXPECT_EQ(std::vector<std::string>(visits.begin(), visits.end()),
              std::vector<std::string>(c.visits.begin(), c.visits.end()))
        << c.name;
  }
}

// Tab inside a trapping dialog passes into a component's own scope (pushed as a component's run
// pushes it: the default policy, focusing when it shows up) but not into an inner scope that never
// focuses and neither traps nor returns focus.
TEST(FocusPass, TabInADialogPassesThroughAComponentsScopeOnly) {
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  const char* const names[] = {"first", "inner", "shut", "last"};
  auto ui = [&](const gui::Context& ctx) {
    ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{800, 600}});
    policy::FocusPolicy dialog;
    dialog.trap = true;
    dialog.role = policy::ScopeRole::Dialog;
    push_scope_from(ctx, id("dialog"), dialog, std::nullopt, false, policy::Autofocus::OnShowing);
    begin_body(ctx);
    show(ctx, stop("first"), row_rect(0));
    push_scope_from(ctx, id("component"), policy::FocusPolicy{}, std::nullopt, false, policy::Autofocus::OnShowing);
    show(ctx, stop("inner"), row_rect(1));
    pop_scope(ctx);
    push_scope_from(ctx, id("closed"), policy::FocusPolicy{}, std::nullopt, false, policy::Autofocus::Never);
    show(ctx, stop("shut"), row_rect(2));
    pop_scope(ctx);
    show(ctx, stop("last"), row_rect(3));
    pop_scope(ctx);
  };
  h.frame([&](const gui::Context& ctx) {
    windows::install(ctx, windows::Installation{.shell = tovrin_host::target::ShellInfo{.os = tovrin_host::target::Os::Linux}});
    ui(ctx);
  });
  h.frame(ui);
  std::vector<std::string> visits;
  for (int i = 0; i < 4; ++i) {
    h.frame(ui, {key(gui::Key::Tab)});
    const gui::Id now = h.ctx().focused().value_or(gui::Id{});
    std::string seen = "none";
    for (const char* name : names) {
      if (now == id(name)) seen = name;
    }
    visits.push_back(seen);
  }
  EXPECT_EQ(visits, (std::vector<std::string>{"first", "inner", "last", "first"}));
}

}  // namespace
}  // namespace focus_pass_test
}  // namespace tovrin_ui_contract::runtime::focus
