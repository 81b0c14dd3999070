// The number field in frames: typing and committing (with the range alert), Escape, the arrow and
// Page keys with their modifiers, the stepper's press and auto-repeat on the scripted clock, the
// wheel, an assistive value, scrubbing by the slider chevron and its cancel, and a
// disabled field that ignores all of them.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/contract/steps/update.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/form/field.hpp>
#include <tovrin_ui_widgets/form/group.hpp>
#include <tovrin_ui_widgets/text/number/field.hpp>

namespace number_field_test {
namespace {

namespace nf = tovrin_ui_widgets::text::number;
namespace popups = tovrin_ui_widgets::text::number::popups;
using nf::NumberField;
using nf::NumberOutput;
using tovrin_ui_contract::contract::props::Label;
using Bind = tovrin_ui_contract::contract::values::Bind<std::optional<double>>;
using EnvLabel = tovrin_ui_contract::runtime::env::label::Label;

// One fixed id for the field lets a test look up its access node and derive its popup ids without
// asking the widget.
const gui::Id FIELD = gui::Id::make("number_field_test.field");
// The well spans x 20 to 260 and y 20 to 44, so its centre is (140, 32); the pointer positions
// below are counted from these edges.
const gui::Rect RECT = gui::Rect::from_min_size({20, 20}, {240, 24});

// Builds a key press; the tests send no matching release, so nothing here depends on one.
gui::Event key(gui::Key k, gui::Modifiers mods = {}) { return gui::event::Key{k, std::nullopt, true, false, mods}; }
gui::Event button(gui::Pos2 at, bool down, gui::Modifiers mods = {}) {
  return gui::event::PointerButton{at, gui::PointerButton::Primary, down, mods};
}

// Holds the harness together with the state its pass closure reads. A test sets the fields, calls
// `frame` with events, then reads `value`, `all` or `out`.
struct Page {
  Page() : h(spec()) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    // The system is fixed here and in `spec`, so shortcuts do not depend on the machine that runs
    // the tests.
    h.command_input().os = tovrin_host::target::Os::Linux;
    h.frame_input().root.comfortable = true;
  }
  // Static because it runs in the constructor's initializer list, before `h` exists.
  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }

  // The field of each pass: 0–100 by 1, bound to `value`; `tune` adds what a test needs.
  std::function<void(NumberField&)> tune = [](NumberField&) {};
  // Runs in each pass once the field has been shown.
  std::function<void(const gui::Context&)> after = [](const gui::Context&) {};
  // Bound anew in each pass, so the field writes its edits here, and a test that assigns it
  // between frames acts as the host moving the value from outside.
  std::optional<double> value = 10.0;
  bool enabled = true;
  // Chooses how the field is placed: at `RECT` when false, or wherever the form row's layout puts
  // it when true. Tests that aim at `RECT` need it false.
  bool in_form = false;
  // The rectangle of the whole row, label included; it stays empty unless `in_form` is set and a
  // pass has run.
  std::optional<gui::Rect> form{};
  // Gathers one output per pass and is not emptied by `frame`. A one-off report such as an alert,
  // a cancel or a pick may sit in an earlier entry than the last, so tests search the whole list.
  std::vector<NumberOutput> all{};
  // The latest frame's result, replaced each time; tests read the painted shapes from it.
  gui::FullOutput out{};

  // Needs at least one pass to have run, since `back` on an empty vector is undefined.
  const NumberOutput& last() const { return all.back(); }
  // Moves the clock by `dt` first and then runs the frame, so the events arrive after that time
  // has passed. A `dt` of 0 delivers events at the time of the previous frame.
  void frame(std::vector<gui::Event> events = {}, double dt = 0.05) {
    h.advance(dt);
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            NumberField f(Label::text("Size"), Bind::value(value));
            f.range = std::pair{0.0, 100.0};
            f.step = 1.0;
            // Runs after the range and step are set, so a test can replace these defaults as well
            // as add to them.
            tune(f);
            // The switch is set on an environment passed to `run_in`, so it holds for what is
            // shown in that closure and not for the panel around it.
            auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
            env.local_mut().enabled = enabled;
            tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
              if (!in_form) {
                all.push_back(std::move(f).id(FIELD).show_at(in, RECT));
                return;
              }
              // In a form row: the label "Size" stands before the field.
              form = tovrin_ui_widgets::form::field::Field(Label::text("Size"))
                         .id(gui::Id::make("number_field_test.form"))
                         .show(in, [&](gui::Ui& b, tovrin_ui_contract::contract::BodyCx&) {
                           all.push_back(std::move(f).id(FIELD).show(b));
                         })
                         .response.rect();
            });
            // Called while the pass is still running, which lets a test inspect what the field
            // declared in this very pass.
            after(ctx);
          });
        },
        std::move(events));
  }
  // Spreads a click over three frames so that hover, press and release are seen in separate
  // passes. At the default 0.05 s the press lasts far less than the stepper's 0.45 s delay, so it
  // cannot repeat; two calls in a row put their presses 0.15 s apart.
  void click(gui::Pos2 at, gui::Modifiers mods = {}) {
    frame({gui::event::PointerMoved{at}});
    frame({button(at, true, mods)});
    frame({button(at, false, mods)});
  }
  // Focus in the text, everything in it selected.
  void focus_text() {
    // The field has to be laid out once before the pointer can hit it.
    frame();
    click({RECT.center().x, RECT.center().y});
    // With everything selected, the next text event replaces the shown 10; otherwise the typed
    // characters would join it.
    frame({key(gui::Key::A, {.ctrl = true, .command = true})});
  }
  // Null when there is no access tree or the tree lacks the id. The tests that look up nodes turn
  // accessibility on before their first frame.
  const gui::access::Node* node(gui::Id id) const { return h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr; }
  // The first node whose label is `label`.
  const gui::access::Node* labelled(const std::string& label) const {
    if (!h.tree_update()) return nullptr;
    for (const auto& [id, n] : h.tree_update()->nodes) {
      if (n.label == label) return &n;
    }
    return nullptr;
  }

  // Declared last, so it is built after the state above and destroyed before it.
  tovrin_ui_testing::Harness h;
};

// The stepper is the outermost leading piece: its halves are the first few points of the well.
const gui::Pos2 UP_AT{RECT.min.x + 12.0F, RECT.min.y + 5.0F};
// At (32, 39), while `UP_AT` is at (32, 25): the well's middle is y 32, so the two points fall in
// opposite halves.
const gui::Pos2 DOWN_AT{RECT.min.x + 12.0F, RECT.max.y - 5.0F};

// Each case types over the selected 10 and commits with Enter, starting from a new page so that no
// focus or value carries over.
TEST(NumberFieldText, TypedNumbersCommitClampedWithTheAlertAndRefusedTextLeavesTheValue) {
  struct Case {
    const char* typed;
    std::optional<double> value;
    bool alert;
  };
  // 150 lies above the top of 0–100, so 100 is stored and the alert is raised. `6*7` is worked out
  // to 42, which is in range and raises none. `abc` gives no number, so the bound 10 stays, again
  // without an alert.
  for (const Case& c : {Case{"42", 42.0, false}, Case{"150", 100.0, true}, Case{"6*7", 42.0, false}, Case{"abc", 10.0, false}}) {
    SCOPED_TRACE(c.typed);
    Page page;
    page.focus_text();
    page.frame({gui::event::Text{c.typed}});
    page.frame({key(gui::Key::Enter)});
    EXPECT_EQ(page.value, c.value);
    // The alert comes with one pass's output, which need not be the last, so every output gathered
    // is searched.
    std::optional<nf::RangeAlert> alert;
    for (const auto& o : page.all) {
      if (o.alert) alert = o.alert;
    }
    ASSERT_EQ(alert.has_value(), c.alert);
    if (alert) {
      // The alert keeps the number as typed beside the one stored in its place, along with the
      // bounds that forced the change.
      EXPECT_EQ(alert->typed, 150.0);
      EXPECT_EQ(alert->inserted, 100.0);
      EXPECT_EQ(alert->low, 0.0);
      EXPECT_EQ(alert->high, 100.0);
    }
  }
}

// 77 is within the range and Enter would have stored it, so finding 10 shows that Escape dropped
// the edit.
TEST(NumberFieldText, EscapeRestoresTheValue) {
  Page page;
  page.focus_text();
  page.frame({gui::event::Text{"77"}});
  page.frame({key(gui::Key::Escape)});
  // One more frame, so that a commit arriving a pass after Escape would still be caught.
  page.frame();
  EXPECT_EQ(page.value, 10.0);
}

// All cases start from 10 with step 1. Shift and Page Up move by ten steps to 20; Shift with Alt
// is 10 × 0.1 = 1 step, giving 11. Alt alone is a tenth, but with no decimals shown a tenth would
// be invisible, so a whole step is taken.
TEST(NumberFieldKeys, ArrowsAndPageKeysStepByTheirMultipliers) {
  struct Case {
    const char* name;
    gui::Key key;
    gui::Modifiers mods;
    // Empty leaves the field's own choice of decimals in place.
    std::optional<std::size_t> fixed;  // decimals shown
    double want;
  };
  for (const Case& c : {Case{"up", gui::Key::ArrowUp, {}, {}, 11.0}, Case{"down", gui::Key::ArrowDown, {}, {}, 9.0},
                        Case{"shift up", gui::Key::ArrowUp, {.shift = true}, {}, 20.0},
                        Case{"page up", gui::Key::PageUp, {}, {}, 20.0},
                        Case{"alt up without decimals: a whole step", gui::Key::ArrowUp, {.alt = true}, 0, 11.0},
                        Case{"alt up with two decimals: a tenth", gui::Key::ArrowUp, {.alt = true}, 2, 10.1},
                        Case{"alt down with two decimals: a tenth", gui::Key::ArrowDown, {.alt = true}, 2, 9.9},
                        Case{"shift and alt up", gui::Key::ArrowUp, {.alt = true, .shift = true}, 2, 11.0},
                        Case{"home: taken, nothing changes", gui::Key::Home, {}, {}, 10.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.tune = [&](NumberField& f) { f.fixed_decimals = c.fixed; };
    page.focus_text();
    page.frame({key(c.key, c.mods)});
    page.frame();
    ASSERT_TRUE(page.value.has_value());
    // Compared with a tolerance because 10.1 and 9.9 have no exact binary form.
    EXPECT_NEAR(*page.value, c.want, 1e-9);
  }
}

// Alt+Down opens the first chevron's popup and changes nothing; Alt+Up closes the presets list,
// which leaves the focus in the field.
TEST(NumberFieldKeys, AltDownOpensTheFirstChevronsPopupAndAltUpClosesIt) {
  struct Case {
    const char* name;
    bool presets;
    // The part whose popup is expected. Both cases set a slider, so the first one also shows that
    // presets come before it.
    std::string_view opens;
  };
  for (const Case& c : {Case{"presets and slider: the presets list", true, nf::PRESETS_PART},
                        Case{"slider alone: the slider", false, nf::SLIDER_PART}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.tune = [&](NumberField& f) {
      if (c.presets) f.presets = std::vector<popups::PresetEntry>{popups::PresetEntry::item({EnvLabel::text("Twelve"), 12.0})};
      f.slider = popups::SliderRange{0.0, 100.0, {}};
    };
    // Derived from the field id and the part name, so the test can ask whether this popup is shown
    // without searching the painted shapes.
    const gui::Id popup = tovrin_ui_contract::contract::steps::update::popup_id(FIELD, c.opens);
    const auto shown = [&] { return tovrin_ui_contract::contract::overlay::popups::popup_shown(page.h.ctx(), popup); };
    page.focus_text();
    page.frame({key(gui::Key::ArrowDown, {.alt = true})});
    // The popup is checked a frame after the key, when the request to open has had a pass to take
    // effect.
    page.frame();
    EXPECT_TRUE(shown());
    // An Alt+Down that also stepped would have left 9.9 here.
    EXPECT_EQ(page.value, 10.0);
    if (!c.presets) continue;  // the slider popup takes the focus; Escape closes it
    page.frame({key(gui::Key::ArrowUp, {.alt = true})});
    page.frame();
    // Closing is given two frames before the check.
    page.frame();
    EXPECT_FALSE(shown());
    // Likewise, Alt+Up must be used up by closing the list and not step the value to 10.1.
    EXPECT_EQ(page.value, 10.0);
  }
}

// A press steps once; held, it steps again at 0.45 s and then every 0.06 s, catching up at once
// when a pass comes late.
TEST(NumberFieldStepper, APressStepsOnceAndAHeldChevronRepeatsOnTheClock) {
  struct Case {
    const char* name;
    std::vector<double> gaps;  // seconds between the passes after the press
    double want;
  };
  // Ten gaps of 0.05 s make 0.5 s of holding and twenty make 1 s.
  std::vector<double> half(10, 0.05);
  std::vector<double> second(20, 0.05);
  // From 10 the press gives 11. Held 0.5 s, the repeat at 0.45 s gives 12 and the next is due at
  // 0.51 s. Held 1 s, ten repeats fall between 0.45 and 0.99 s, giving 21. In the late case 0.45,
  // 0.51 and 0.57 s are due in the first pass and 0.63 to 0.87 s in the second: 10 + 1 + 3 + 5 =
  // 19.
  for (const Case& c : {Case{"pressed once", {}, 11.0}, Case{"held 0.5 s", half, 12.0}, Case{"held 1 s", second, 21.0},
                        Case{"late passes: 3 due after 0.6 s, 5 after 0.3 s more", {0.6, 0.3}, 19.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.tune = [](NumberField& f) { f.shows_stepper = true; };
    page.frame();
    page.frame({gui::event::PointerMoved{UP_AT}});
    page.frame({button(UP_AT, true)});
    for (const double dt : c.gaps) page.frame({}, dt);
    // Released without moving the clock. With the usual 0.05 s the 0.5 s hold would reach 0.55 s
    // and pass the repeat due at 0.51 s.
    page.frame({button(UP_AT, false)}, 0.0);
    page.frame();
    EXPECT_EQ(page.value, c.want);
  }
}

// The kind of every part the pass's components declared, by part name.
std::vector<std::pair<std::string, tovrin_ui_contract::runtime::sensing::PartKind>> declared_kinds(
    const gui::Context& ctx) {
  namespace sensing = tovrin_ui_contract::runtime::sensing;
  // A list of pairs and not a map, so parts that share a name are all kept and checked.
  std::vector<std::pair<std::string, sensing::PartKind>> out;
  tovrin_ui_contract::runtime::frame::PerViewport<sensing::Arenas>::visit(ctx, gui::ViewportId::ROOT, [&](sensing::Arenas& a) noexcept {
    // Parts sit at two levels, on the arena itself and on each of its members; leaving out either
    // loop would hide some of them from the test.
    for (const auto& [id, arena] : a.states) {
      for (const auto& d : arena.parts) out.emplace_back(std::string(d.key.name), d.kind);
      for (const auto& m : arena.members) {
        for (const auto& d : m.parts) out.emplace_back(std::string(d.key.name), d.kind);
      }
    }
  });
  return out;
}

TEST(NumberFieldStepper, TheStepPartsAreDeclaredAsStepsAndTheOtherPartsAsPlain) {
  using tovrin_ui_contract::runtime::sensing::PartKind;
  Page page;
  page.tune = [](NumberField& f) { f.shows_stepper = true; };
  std::vector<std::pair<std::string, PartKind>> kinds;
  // Overwritten in every pass, so the checks below see the declarations of the latest one.
  page.after = [&](const gui::Context& ctx) { kinds = declared_kinds(ctx); };
  page.frame();
  page.frame();
  int steps = 0;
  for (const auto& [name, kind] : kinds) {
    const bool step = name == "step_up" || name == "step_down";
    // Checked in both directions: a stepper part declared as plain fails, and so does any other
    // part declared as a step.
    EXPECT_EQ(kind, step ? PartKind::Step : PartKind::Plain) << name;
    steps += step ? 1 : 0;
  }
  // Without this count, an empty list would pass the loop above unnoticed.
  EXPECT_EQ(steps, 2);
}

// The press's modifiers scale the step: Alt by a tenth only when the field shows the decimals.
TEST(NumberFieldStepper, ModifiersOfThePressScaleTheStep) {
  struct Case {
    const char* name;
    gui::Pos2 at;
    gui::Modifiers mods;
    std::optional<std::size_t> fixed;
    double want;
  };
  // The same multipliers as for the arrow keys, from 10 with step 1: Shift gives 10 + 10 = 20, and
  // Shift with Alt gives 10 + 10 × 0.1 = 11.
  for (const Case& c : {Case{"down", DOWN_AT, {}, {}, 9.0}, Case{"shift", UP_AT, {.shift = true}, {}, 20.0},
                        Case{"alt without decimals: a whole step", UP_AT, {.alt = true}, 0, 11.0},
                        Case{"alt with two decimals: a tenth", UP_AT, {.alt = true}, 2, 10.1},
                        Case{"shift and alt", UP_AT, {.alt = true, .shift = true}, 2, 11.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.tune = [&](NumberField& f) {
      f.shows_stepper = true;
      f.fixed_decimals = c.fixed;
    };
    page.frame();
    // The modifiers are held down a frame before the press and are also carried by the button
    // events, so both sources agree.
    page.frame({gui::event::ModifiersChanged{c.mods}});
    page.click(c.at, c.mods);
    ASSERT_TRUE(page.value.has_value());
    EXPECT_NEAR(*page.value, c.want, 1e-9);
  }
}

// Nothing clicks or focuses the field in these cases: a pointer resting over it is enough for the
// wheel to step.
TEST(NumberFieldWheel, ANotchStepsAndAltStepsByATenthRoundedAndClamped) {
  struct Case {
    const char* name;
    double start;
    gui::Modifiers mods;
    float lines;
    double want;
  };
  // From 100 a notch up would give 101, which is clamped back to 100. Alt takes a tenth of the
  // step, 10 + 0.1.
  for (const Case& c : {Case{"one notch up", 10.0, {}, 1.0F, 11.0}, Case{"alt: a tenth", 10.0, {.alt = true}, 1.0F, 10.1},
                        Case{"clamped at the top", 100.0, {}, 1.0F, 100.0}, Case{"down", 10.0, {}, -1.0F, 9.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.value = c.start;
    page.frame();
    page.frame({gui::event::PointerMoved{RECT.center()}});
    // The modifier change comes before the wheel event in the same frame, so Alt is already held
    // when the notch is read.
    page.frame({gui::event::ModifiersChanged{c.mods}, gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0.0F, c.lines}, gui::TouchPhase::Move, 0, c.mods}});
    // Lets 1.5 s pass after the notch, so that the value is checked once the gesture has had time
    // to settle.
    for (int i = 0; i < 3; ++i) page.frame({}, 0.5);
    ASSERT_TRUE(page.value.has_value());
    EXPECT_NEAR(*page.value, c.want, 1e-9);
  }
}

// A bound value moved from outside during a wheel gesture ends it (reason 5) only when the move
// shows in the field's decimals.
TEST(NumberFieldWheel, AnOutsideMoveBelowTheShownDecimalsKeepsTheGesture) {
  struct Case {
    const char* name;
    double outside;
    bool cancelled;
  };
  // The field shows three decimals here: 11.00001 still reads as 11 and keeps the gesture, while
  // 11.5 reads differently and ends it.
  for (const Case& c : {Case{"below the third decimal", 11.00001, false}, Case{"a shown change", 11.5, true}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.frame();
    page.frame({gui::event::PointerMoved{RECT.center()}});
    page.frame({gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0.0F, 1.0F}, gui::TouchPhase::Move, 0, {}}});
    // The notch is applied in its own frame; if it were not, the outside values below would be
    // compared with 10 and not 11.
    ASSERT_EQ(page.value, 11.0);
    // Assigned with no long pause after the notch, so the change comes while the gesture is still
    // open.
    page.value = c.outside;
    page.frame();
    page.frame();
    bool cancelled = false;
    for (const auto& o : page.all) {
      for (const auto& e : o.events) {
        // Other kinds of event give null here, and a cancel for another reason does not count, so
        // the test cannot pass on an unrelated ending.
        const auto* cancel = std::get_if<tovrin_behavior::value::EditEvent<std::optional<double>>::Cancel>(&e.kind);
        cancelled = cancelled || (cancel != nullptr && cancel->reason == tovrin_behavior::value::CancelReason::HostMoved);
      }
    }
    EXPECT_EQ(cancelled, c.cancelled);
  }
}

TEST(NumberFieldAccess, TheNodeTellsValueRangeAndStepAndAnAssistiveValueIsClamped) {
  Page page;
  // Set before the first frame, so that the frames below build the access tree the lookups read.
  page.h.set_accessibility(true);
  page.tune = [](NumberField& f) {
    f.presets = std::vector<popups::PresetEntry>{popups::PresetEntry::item({EnvLabel::text("Twelve"), 12.0})};
    f.slider = popups::SliderRange{0.0, 100.0, {}};
  };
  page.frame();
  page.frame();
  const gui::access::Node* n = page.node(FIELD);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, gui::access::Role::SpinButton);
  EXPECT_EQ(n->numeric_value, 10.0);
  EXPECT_EQ(n->min_numeric_value, 0.0);
  EXPECT_EQ(n->max_numeric_value, 100.0);
  EXPECT_EQ(n->numeric_value_step, 1.0);
  // The two popup chevrons have nodes of their own, found by label.
  EXPECT_NE(page.labelled("Presets"), nullptr);
  EXPECT_NE(page.labelled("Slider"), nullptr);
  // An assistive tool may ask for any number; 150 is brought down to the top of the range, as
  // typed text is.
  page.frame({gui::event::AccessibilityAction{
      gui::access::ActionRequest{gui::access::Action::SetValue, gui::access::node_id(FIELD), 150.0}}});
  page.frame();
  EXPECT_EQ(page.value, 100.0);
}

// Where a preset's row text shows inside its clip below the field, none when it does not.
std::optional<gui::Pos2> preset_row(const Page& page, const std::string& text) {
  // Reads the shapes of the latest frame, so the popup must already have been given frames to
  // appear.
  for (const auto& c : page.out.flat_shapes()) {
    const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
    // Text that starts above the well's lower edge, y 44, is passed over, so the field's own text
    // cannot be taken for a row.
    if (t == nullptr || !t->galley || t->galley->text != text || t->pos.y < RECT.max.y) continue;
    // A row that is laid out but clipped away gives an empty intersection. Otherwise the centre of
    // the visible part is returned, a point that can really be clicked.
    const gui::Rect seen = gui::Rect::from_min_size(t->pos, t->galley->rect.size()).intersect(c.clip_rect);
    if (seen.width() > 0.0F && seen.height() > 0.0F) return seen.center();
  }
  return std::nullopt;
}

// The presets chevron opens its list below the field, its rows in order.
TEST(NumberFieldPresets, TheChevronShowsTheRowsBelowTheField) {
  Page page;
  page.tune = [](NumberField& f) {
    f.presets = std::vector<popups::PresetEntry>{popups::PresetEntry::item({EnvLabel::text("Twelve"), 12.0}),
                                                 popups::PresetEntry::item({EnvLabel::text("Fifty"), 50.0})};
  };
  page.frame();
  // Eight points in from the right edge, at (252, 32), which lands on the presets chevron; no
  // slider is set, so no second popup chevron competes for the place.
  page.click({RECT.max.x - 8.0F, RECT.center().y});
  // Gives the popup a few passes to be laid out and painted before its rows are searched for.
  for (int i = 0; i < 4; ++i) page.frame();
  const auto twelve = preset_row(page, "Twelve");
  const auto fifty = preset_row(page, "Fifty");
  ASSERT_TRUE(twelve && fifty) << "both presets show below the field";
  EXPECT_LT(twelve->y, fifty->y);
}

// A double click on a shown row sets its value; the output names the pick, though the pick's own
// edit runs the field's pass again.
TEST(NumberFieldPresets, AnActivatedRowSetsItsValueAndReportsThePick) {
  Page page;
  page.tune = [](NumberField& f) {
    f.presets = std::vector<popups::PresetEntry>{popups::PresetEntry::item({EnvLabel::text("Fifty"), 50.0})};
  };
  page.frame();
  page.click({RECT.max.x - 8.0F, RECT.center().y});
  for (int i = 0; i < 4; ++i) page.frame();
  const auto fifty = preset_row(page, "Fifty");
  ASSERT_TRUE(fifty);
  // Drops the outputs from opening the list, so a pick found below must come from the clicks on
  // the row.
  page.all.clear();
  // Two clicks with their presses 0.15 s apart make the double click that activates the row.
  page.click(*fifty);
  page.click(*fifty);
  for (int i = 0; i < 3; ++i) page.frame();
  EXPECT_EQ(page.value, 50.0);
  bool reported = false;
  // `picked` may also hold a named choice, so the number is asked for by type before it is
  // compared.
  for (const NumberOutput& o : page.all) reported = reported || (o.picked && std::get_if<double>(&*o.picked) && *std::get_if<double>(&*o.picked) == 50.0);
  EXPECT_TRUE(reported) << "the output names the pick";
}

// The slider chevron scrubs over the slider's range in `slider_width` points; Escape takes it back;
// a disabled field neither steps nor scrubs.
TEST(NumberFieldScrub, TheSliderChevronDragsOverItsRangeAndACancelRestores) {
  struct Case {
    const char* name;
    bool escape;
    bool enabled;
    double want;
  };
  // The drag covers 50 of 200 points, and 50 / 200 × 100 = 25. In the Escape case the value has
  // already moved when the key arrives, and it must go back to the starting 0.
  for (const Case& c : {Case{"50 of 200 points over 0-100", false, true, 25.0}, Case{"escape restores", true, true, 0.0},
                        Case{"disabled", false, false, 10.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.h.set_accessibility(true);
    // The disabled case starts at 10, so a drag that did work would show as a different value.
    page.value = c.enabled ? 0.0 : 10.0;
    page.tune = [](NumberField& f) {
      f.slider = popups::SliderRange{0.0, 100.0, {}};
      f.slider_width = 200.0F;
    };
    page.frame();
    const gui::access::Node* chevron = page.labelled("Slider");
    ASSERT_NE(chevron, nullptr);
    ASSERT_TRUE(chevron->bounds);
    // The point is copied out of the node before more frames run and the tree is rebuilt.
    const gui::Pos2 at = chevron->bounds->center();
    // Disabled only now, so the chevron was found and measured in an enabled frame.
    page.enabled = c.enabled;
    page.frame({gui::event::PointerMoved{at}});
    page.frame({button(at, true)});
    // Moves in five steps of 10 points, one per frame, as a real drag would, and not in one jump.
    for (float dx = 10.0F; dx <= 50.0F; dx += 10.0F) page.frame({gui::event::PointerMoved{{at.x + dx, at.y}}});
    // Sent while the button is still down, so the release that follows must not store the scrubbed
    // value after all.
    if (c.escape) page.frame({key(gui::Key::Escape)});
    page.frame({button({at.x + 50.0F, at.y}, false)});
    page.frame();
    EXPECT_EQ(page.value, c.want);
  }
}

// With `scrubs_by_side_label`, dragging the form row's label moves the value by the step per point.
TEST(NumberFieldScrub, TheSideLabelScrubsWhenTheFieldAsks) {
  struct Case {
    const char* name;
    bool by_side_label;
    gui::Modifiers mods;
    double want;
  };
  // Ten points at step 1 add 10 to the starting 10. With Shift they add 100, and the sum of 110 is
  // clamped to the top of the range, 100.
  for (const Case& c : {Case{"10 points", true, {}, 20.0}, Case{"with Shift: ten times", true, {.shift = true}, 100.0},
                        Case{"not asked", false, {}, 10.0}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.in_form = true;
    page.tune = [&](NumberField& f) { f.scrubs_by_side_label = c.by_side_label; };
    page.frame();
    page.frame();
    ASSERT_TRUE(page.form);
    // Four points inside the row's left edge, at the height of the field's middle, which should be
    // on the label.
    const gui::Pos2 at{page.form->min.x + 4.0F, page.last().rect().center().y};
    // If the layout put the field there instead, the drag would test the wrong thing, so the test
    // stops here.
    ASSERT_LT(at.x, page.last().rect().min.x) << "the label stands before the field";
    page.frame({gui::event::ModifiersChanged{c.mods}, gui::event::PointerMoved{at}});
    // The modifiers stay held through the drag.
    page.frame({gui::event::ModifiersChanged{c.mods}, button(at, true, c.mods)});
    // The last move ends exactly 10 points from the press, the distance the expected values are
    // worked out from.
    for (float dx = 2.0F; dx <= 10.0F; dx += 2.0F) {
      page.frame({gui::event::ModifiersChanged{c.mods}, gui::event::PointerMoved{{at.x + dx, at.y}}});
    }
    page.frame({gui::event::ModifiersChanged{c.mods}, button({at.x + 10.0F, at.y}, false, c.mods)});
    page.frame();
    ASSERT_TRUE(page.value.has_value());
    EXPECT_NEAR(*page.value, c.want, 1e-9);
  }
}

// In an enabled field the press on the upper chevron and the wheel notch would each raise the
// value by 1, so staying at 10 means that neither got through.
TEST(NumberFieldDisabled, ChevronsKeysAndWheelChangeNothing) {
  Page page;
  page.enabled = false;
  page.tune = [](NumberField& f) { f.shows_stepper = true; };
  page.click(UP_AT);
  page.frame({gui::event::PointerMoved{RECT.center()}});
  page.frame({gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0.0F, 1.0F}}});
  page.frame({}, 0.5);
  EXPECT_EQ(page.value, 10.0);
}


// Two fields with numbers and units of different widths: inside a column group both take the
// wider number's room and the wider unit's width, so their units start at one x; apart, each
// unit follows its own number.
TEST(NumberFieldLayout, AColumnGroupLinesUpValuesAndUnits) {
  struct Row {
    std::optional<double> value;
    const char* unit;
  };
  for (const bool grouped : {true, false}) {
    SCOPED_TRACE(grouped ? "in a group" : "apart");
    Page page;
    // The fields are bound to these rows, one narrow in both number and unit and one wide in both,
    // so a column that failed to line up would show.
    Row rows[] = {{5.0, "pt"}, {123456.0, "units"}};
    std::array<std::optional<gui::Rect>, 2> rects{};
    auto show = [&](gui::Ui& ui) {
      for (std::size_t i = 0; i < 2; ++i) {
        NumberField f(Label::text("Size"), Bind::value(rows[i].value));
        // A wide range, so that 123456 is shown as it is and not clamped.
        f.range = std::pair{0.0, 1e9};
        f.unit_label = EnvLabel::text(rows[i].unit);
        // Each field gets its own id derived from `FIELD`; with a shared id the two would mix
        // their state.
        rects[i] = std::move(f).id(FIELD.with(i)).show(ui).response.rect();
      }
    };
    // Several passes, so that the widths shared within the group have settled before positions are
    // read. The harness is driven directly because `Page::frame` shows a single field.
    for (int pass = 0; pass < 3; ++pass) {
      page.h.advance(0.05);
      page.out = page.h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          if (!grouped) {
            ui.vertical([&](gui::Ui& col) { show(col); });
            return;
          }
          (void)tovrin_ui_widgets::form::group::FieldGroup{}.id(gui::Id::make("group")).show(
              ui, [&](gui::Ui& g, tovrin_ui_contract::contract::BodyCx&) { show(g); });
        });
      });
    }
    ASSERT_TRUE(rects[0] && rects[1]);
    // Where each unit's text was painted.
    std::array<std::optional<float>, 2> unit_x{};
    for (const auto& c : page.out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
      if (t == nullptr || !t->galley) continue;
      for (std::size_t i = 0; i < 2; ++i) {
        // An exact match on the unit text picks out the unit's own shape and not the numbers.
        if (t->galley->text == rows[i].unit) unit_x[i] = t->pos.x;
      }
    }
    ASSERT_TRUE(unit_x[0] && unit_x[1]);
    if (grouped) {
      EXPECT_FLOAT_EQ(rects[0]->width(), rects[1]->width());
      // Measured from each field's own left edge, which compares the room given to the numbers.
      EXPECT_FLOAT_EQ(*unit_x[0] - rects[0]->min.x, *unit_x[1] - rects[1]->min.x);
    } else {
      EXPECT_LT(*unit_x[0] - rects[0]->min.x, *unit_x[1] - rects[1]->min.x) << "the short number's unit sits nearer";
    }
  }
}

// A field that shows a derived value writes it in parentheses with its unit inside them and paints
// no unit of its own; without a value, or without the switch, it paints the unit after the text.
TEST(NumberFieldLayout, ADerivedValueShowsInParenthesesWithItsUnit) {
  struct Case {
    const char* name;
    std::optional<double> value;
    bool shows_derived;
    bool derived_text, unit_painted;
  };
  // With a value and the switch on, the number and unit form one text, `(12.5 pt)`. With no value
  // there is nothing to put in parentheses, so the unit is painted separately, just as when the
  // switch is off.
  for (const Case& c : {Case{"a value", 12.5, true, true, false}, Case{"no value", std::nullopt, true, false, true},
                        Case{"not asked", 12.5, false, false, true}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.value = c.value;
    page.tune = [&](NumberField& f) {
      f.shows_derived_text = c.shows_derived;
      f.unit_label = EnvLabel::text("pt");
    };
    page.frame();
    page.frame();
    std::vector<std::string> texts;
    for (const auto& shape : page.out.flat_shapes()) {
      const auto* t = std::get_if<gui::shape::Text>(&shape.shape.v);
      if (t != nullptr && t->galley) texts.push_back(t->galley->text);
    }
    // Compares whole texts, so the `pt` inside `(12.5 pt)` does not count as a unit painted on its
    // own.
    const auto has = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_EQ(has("(12.5 pt)"), c.derived_text) << ::testing::PrintToString(texts);
    EXPECT_EQ(has("pt"), c.unit_painted) << ::testing::PrintToString(texts);
  }
}

}  // namespace
}  // namespace number_field_test
