// A slider with its number field: the children's steps and decimals, the marks the slider keeps,
// the measured size and the placed rectangles inline, stacked and mirrored; in frames, where each
// child stands and how their edits become the pair's: drags, Escape, keys, typing, checks, resets.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/contract/cx/measure.hpp>
#include <tovrin_ui_contract/contract/steps/apply.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/any_box.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/type_id.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/choice/check.hpp"
#include "tovrin_ui_widgets/form/slider_field.hpp"

#include "../sheet_harness.hpp"

namespace slider_field_test {
namespace {

namespace sf = tovrin_ui_widgets::form::slider_field;
using tovrin_ui_contract::contract::props::Label;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// usable_step passes a step on to the slider or gives nullopt, while field_step must give the
// number field a step whatever came in. The two are checked side by side because they agree when
// the caller's step is usable and part ways when it is not.
TEST(SliderFieldValues, StepsAndDecimalsOfTheChildren) {
  struct Case {
    const char* name;
    std::optional<double> step;
    double min, max;
    std::optional<double> slider;
    double field;
  };
  // Without a usable step the span decides the field's step: 0..5 and 0..10 give 0.01, 0..50 and
  // 0..1000 give 1.0, so a span of exactly 10 still counts as small. A NaN span falls to 1.0. The
  // subnormal 5e-324 is positive and finite, so it passes unchanged to both children.
  const Case cases[] = {
      {"zero over 0..1000", 0.0, 0, 1000, std::nullopt, 1.0},
      {"none over 0..5", std::nullopt, 0, 5, std::nullopt, 0.01},
      {"none over exactly 10", std::nullopt, 0, 10, std::nullopt, 0.01},
      {"negative", -1.0, 0, 5, std::nullopt, 0.01},
      {"infinite", std::numeric_limits<double>::infinity(), 0, 50, std::nullopt, 1.0},
      {"NaN step", NaN, 0, 50, std::nullopt, 1.0},
      {"NaN span", std::nullopt, NaN, 5, std::nullopt, 1.0},
      {"subnormal", 5e-324, 0, 1, 5e-324, 5e-324},
      {"usable", 0.5, 0, 100, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    // The comparison is exact: a usable step has to come through bit for bit, and zero, negative,
    // infinite and NaN steps have to become nullopt, not some replacement number.
    EXPECT_EQ(sf::usable_step(c.step), c.slider) << c.name;
    EXPECT_EQ(sf::field_step(c.step, c.min, c.max), c.field) << c.name;
  }
  // Twenty requested decimals are cut to 12, and the second member records that the caller gave
  // them. The third is true just when the decimals come from a usable step of the caller: 0.25
  // needs 2 and sets it, while the fallback 0.01 also needs 2 but leaves it false.
  EXPECT_EQ(sf::field_decimals(20, std::nullopt, 0, 1), (sf::FieldDecimals{12, true, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, 0.0, 0, 1000), (sf::FieldDecimals{0, false, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, std::nullopt, 0, 5), (sf::FieldDecimals{2, false, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, 0.25, 0, 5), (sf::FieldDecimals{2, false, true}));
}

// The number field the pair builds carries the step, the decimals and whether they follow the
// caller's step.
TEST(SliderFieldValues, TheNumberFieldGetsStepAndDecimals) {
  // The expected columns mirror the built NumberField. `shown` is the upper bound on decimals,
  // `fixed` is filled when the caller gave a count, and `follows` is true when the count was
  // derived from the caller's own step.
  struct Case {
    const char* name;
    std::optional<double> step;
    std::optional<std::size_t> decimals;
    double max;
    double field_step;
    std::size_t shown;
    std::optional<std::size_t> fixed;
    bool follows;
  };
  const Case cases[] = {
      {"the caller's step", 0.25, std::nullopt, 5, 0.25, 2, std::nullopt, true},
      {"a fallback step", std::nullopt, std::nullopt, 5, 0.01, 2, std::nullopt, false},
      {"an unusable step", 0.0, std::nullopt, 1000, 1.0, 0, std::nullopt, false},
      {"decimals given", 0.25, 20, 5, 0.25, 12, 12, false},
  };
  // Each case starts from a fresh Look, so an optional step or decimals left unset by one row
  // can't carry over from the row before. Only the upper end of the range is set; the lower end
  // keeps Look's default.
  for (const Case& c : cases) {
    sf::Look l;
    l.step = c.step;
    l.decimals = c.decimals;
    l.max = c.max;
    const sf::NumberField f = l.field(Label::text("Size"), true, nullptr, 1.0);
    EXPECT_EQ(f.step, c.field_step) << c.name;
    EXPECT_EQ(f.max_decimals, c.shown) << c.name;
    EXPECT_EQ(f.fixed_decimals, c.fixed) << c.name;
    EXPECT_EQ(f.decimals_follow_step, c.follows) << c.name;
  }
}

TEST(SliderFieldValues, MarksThatAreNotFiniteAreDropped) {
  // Marks come either as bare values or as values with labels. Bare values lose the NaN and keep
  // their order, 1, NaN, 3 becoming 1, 3, and the label list stays empty.
  const sf::SliderMarks v = sf::slider_marks(sf::FieldMarks{sf::MarkValues{{1.0, NaN, 3.0}}});
  EXPECT_EQ(v.values, (std::vector<double>{1.0, 3.0}));
  EXPECT_TRUE(v.labels.empty());
  // In the labelled form the value and its label have to go together. Dropping NaN moves 2.0 to
  // index 1, and its label "c" has to move there too; if just the value went, index 1 would still
  // say "b".
  const sf::SliderMarks l = sf::slider_marks(
      sf::FieldMarks{sf::MarkLabels{{{0.0, sf::MarkLabel::text("a")}, {NaN, sf::MarkLabel::text("b")}, {2.0, sf::MarkLabel::text("c")}}}});
  EXPECT_EQ(l.values, (std::vector<double>{0.0, 2.0}));
  // This has to be an ASSERT, since labels[1] is read right after it and would be out of bounds in
  // a shorter list.
  ASSERT_EQ(l.labels.size(), 2U);
  EXPECT_EQ(std::get<sf::MarkLabel::Static>(l.labels[1].second.variant()).text, "c");
  // No marks at all is valid input and gives empty lists.
  EXPECT_TRUE(sf::slider_marks(std::nullopt).values.empty());
}

// The slider keeps its marks when it also gets a groove painter (a builder's result dropped or
// moved into itself left the slider without its lists).
TEST(SliderFieldValues, AGroovePainterLeavesTheSliderItsMarks) {
  sf::Look l;
  l.marks = sf::FieldMarks{sf::MarkValues{{10.0, 50.0}}};
  for (const bool painted : {false, true}) {
    // The painter is declared inside the loop because it is moved into the slider; each round
    // needs its own. The generic lambda takes whatever arguments the painter's signature has, so
    // the test doesn't depend on them.
    sf::Slider::GroovePainter groove;
    if (painted) groove = [](auto&&...) {};
    const sf::Slider s = l.slider(Label::text("Size"), true, nullptr, std::move(groove), 1.0);
    EXPECT_EQ(s.mark_cache().values, (std::vector<double>{10.0, 50.0})) << painted;
  }
}

TEST(SliderFieldLayout, MeasuredAndPlaced) {
  // Inline the widths add up, 200 + 16 + 60 = 276, and the taller child gives the height, 28.
  // Stacked the width is the largest of 200, 60 and the minimum 240, and the height is 28 + 6 + 20
  // = 54.
  const sf::Lengths l{.section_gap = 16.0F, .control_height = 28.0F, .field_min_width = 240.0F, .gap = 6.0F};
  EXPECT_EQ(sf::measured_size(true, {200, 20}, {60, 28}, l), (gui::Vec2{276, 28}));
  EXPECT_EQ(sf::measured_size(false, {200, 20}, {60, 28}, l), (gui::Vec2{240, 54}));
  // A NaN height of the field is left out inline, so the slider's 20 remains. Stacked, the field's
  // row takes its height from control_height, so the next check still gets 28 + 6 + 20 = 54. Its
  // NaN minimum width drops out too, leaving the wider child's 200.
  EXPECT_EQ(sf::measured_size(true, {200, 20}, {60, NaNf}, l), (gui::Vec2{276, 20}));
  EXPECT_EQ(sf::measured_size(false, {200, 20}, {60, NaNf}, {16, 28, NaNf, 6}), (gui::Vec2{200, 54}));

  struct Case {
    const char* name;
    bool inline_, rtl;
    gui::Vec2 size;
    gui::Rect field, slider;
  };
  // The field gets its 60 first and the slider takes what is left. At width 300 the field starts
  // at 240 and the slider ends a gap of 16 earlier, at 224; mirrored, each x becomes 300 - x. At
  // width 50 the field shrinks to 50 and the slider's width stops at 0 instead of going negative.
  // Stacked, the slider starts at 28 + 6 = 34, and in a rect only 20 high it is empty there.
  const Case cases[] = {
      {"inline", true, false, {300, 28}, {{240, 0}, {300, 28}}, {{0, 0}, {224, 28}}},
      {"inline too narrow", true, false, {50, 28}, {{0, 0}, {50, 28}}, {{0, 0}, {0, 28}}},
      {"inline mirrored", true, true, {300, 28}, {{0, 0}, {60, 28}}, {{76, 0}, {300, 28}}},
      {"stacked", false, false, {300, 60}, {{0, 0}, {300, 28}}, {{0, 34}, {300, 60}}},
      {"stacked too short", false, false, {300, 20}, {{0, 0}, {300, 28}}, {{0, 34}, {300, 34}}},
  };
  for (const Case& c : cases) {
    const sf::Placed p = sf::placed(c.inline_, c.size, 60.0F, l, c.rtl);
    EXPECT_EQ(p.field, c.field) << c.name;
    EXPECT_EQ(p.slider, c.slider) << c.name;
  }
}

using tovrin_ui_contract::contract::values::Bind;
using Event = tovrin_behavior::value::EditEvent<double>;
using Env = tovrin_ui_contract::runtime::env::Env;

const gui::Id SF = gui::Id::make("slider_field_test.pair");
// The children's ids are derived from the pair's id and a hash of a name. They have to match the
// ids the pair gives its children, or rect_of and the focus checks would not find them in the
// accessibility tree.
const gui::Id FIELD = SF.with(tovrin_ui_contract::runtime::type_id::fnv1a("field"));
const gui::Id SLIDER = SF.with(tovrin_ui_contract::runtime::type_id::fnv1a("slider"));
const gui::Id AFTER = gui::Id::make("slider_field_test.after");

gui::Event key(gui::Key k, gui::Modifiers m = {}, bool down = true) { return gui::event::Key{k, std::nullopt, down, false, m}; }
// Press and release go into one frame, so a tap costs a single pass.
std::vector<gui::Event> tap(gui::Key k, gui::Modifiers m = {}) { return {key(k, m, true), key(k, m, false)}; }
gui::Event button(gui::Pos2 at, bool down) { return gui::event::PointerButton{at, gui::PointerButton::Primary, down, {}}; }

// The harness, the bound value and the pair's settings for one scenario. Tests change the fields,
// run frames with input, then read `value`, the outputs collected in `all` and the accessibility
// tree. The pair is built anew in each pass, so a changed field takes effect in the next frame.
struct Page {
  Page() : h(sheet_harness::linux_spec()) {
    sheet_harness::prepare(h);
    // rect_of, the focus checks and the slider's numeric value are read from the accessibility
    // tree, so it has to be switched on before the first frame.
    h.set_accessibility(true);
  }
  // The pair of each pass, 12–120 bound to `value`, beside each other unless `stacked`.
  std::function<void(sf::SliderField&)> tune = [](sf::SliderField&) {};
  double value = 40.0;
  bool stacked = false;
  bool rtl = false;
  gui::Rect at{{20, 20}, {320, 48}};
  // One output is added for each pass and kept until a test clears the list. Clearing it after a
  // setup click restricts events() to what follows.
  std::vector<sf::SliderFieldOutput> all{};
  bool box_after = false;  // a check box after the pair, a stop Tab reaches next
  bool box_value = false;

  // Needs at least one frame since the start or the last clear, as back() on an empty vector is
  // undefined.
  const sf::SliderFieldOutput& last() const { return all.back(); }
  // The clock moves before the pass runs, by 0.05 s unless told otherwise. Gestures that depend on
  // time, such as the double click, rest on this step being short.
  void frame(std::vector<gui::Event> events = {}, double dt = 0.05) {
    h.advance(dt);
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            sf::SliderField f(Label::text("Size"), Bind<double>::value(value), 12.0, 120.0);
            f.inline_ = !stacked;
            // `tune` runs after the defaults and so has the last word: it may replace the binding,
            // the range or even inline_, as the stacked case of the nonsense props does.
            tune(f);
            // The direction is set on a copy of the surrounding scope, so it applies to the pair
            // and the check box alone. The key is recomputed after the change, so that it belongs
            // to the changed scope and not to the one copied.
            auto scope = std::make_shared<tovrin_ui_contract::runtime::env::Scoped>(*Env::of(ui));
            tovrin_ui_contract::layout::facts::set_right_to_left(*scope, rtl);
            scope->recompute_key();
            Env::run_in(ui, Env(std::move(scope)), [&](gui::Ui& in) {
              // The pair is placed in the fixed rect `at` rather than by the panel's flow, so
              // tests can compare edges with known numbers. show_at consumes the field, which is
              // why it is moved from here and rebuilt in the next pass.
              all.push_back(std::move(f).id(SF).show_at(in, at));
              if (box_after) {
                (void)tovrin_ui_widgets::choice::check::Checkbox(Bind<bool>::value(box_value))
                    .label(Label::text("After"))
                    .id(AFTER)
                    .show(in);
              }
            });
          });
        },
        std::move(events));
  }
  // Reads the tree left by the frames already run, so a frame has to come first. A missing tree,
  // node or bounds gives Rect::nothing() instead of a null access.
  gui::Rect rect_of(gui::Id id) const {
    const gui::access::Node* n = h.tree_update() ? h.tree_update()->find(gui::access::node_id(id)) : nullptr;
    return n != nullptr && n->bounds ? *n->bounds : gui::Rect::nothing();
  }
  // The events of every pass so far, in order.
  std::vector<Event> events() const {
    std::vector<Event> out;
    for (const auto& o : all) {
      for (const Event& e : o.response.events) out.push_back(e);
    }
    return out;
  }
  // Move, press and release take a frame each, so the pointer is already over the target in the
  // pass before the press.
  void click(gui::Pos2 at_) {
    frame({gui::event::PointerMoved{at_}});
    frame({button(at_, true)});
    frame({button(at_, false)});
  }
  // Types `text` over the number field's whole text and submits it.
  void type(const std::string& text) {
    const gui::Rect f = rect_of(FIELD);
    click(f.center());
    // Selects the whole text first; otherwise the typed digits would be inserted into the number
    // already shown.
    frame({key(gui::Key::A, {.ctrl = true, .command = true})});
    frame({gui::event::Text{text}});
    frame(tap(gui::Key::Enter));
    frame();
  }
  void drag_slider(float from_x, float to_x, bool escape = false) {
    // The height is read once before the press, so the whole drag stays on one horizontal line
    // even if the layout changes meanwhile.
    const float y = rect_of(SLIDER).center().y;
    frame({gui::event::PointerMoved{{from_x, y}}});
    frame({button({from_x, y}, true)});
    frame({gui::event::PointerMoved{{(from_x + to_x) / 2.0F, y}}});
    frame({gui::event::PointerMoved{{to_x, y}}});
    // Escape arrives while the button is still down; the release after it then belongs to a
    // gesture already ended.
    if (escape) frame(tap(gui::Key::Escape));
    frame({button({to_x, y}, false)});
    frame();
  }

  tovrin_ui_testing::Harness h;
};

std::vector<std::size_t> kinds(const std::vector<Event>& events) {
  std::vector<std::size_t> out;
  for (const Event& e : events) out.push_back(e.kind.index());
  return out;
}
// These are positions in the variant Event::kind and have to follow the order of its alternatives.
// Reordering the alternatives without changing them would make the checks compare the wrong kinds
// of event.
constexpr std::size_t BEGIN = 0, PROPOSE = 1, COMMIT = 2, CANCEL = 3, SET = 4;

TEST(SliderFieldFrames, ChildrenStandBesideOrAboveEachOtherAndMirror) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Page page;
    page.rtl = rtl;
    page.frame();
    page.frame();
    const gui::Rect field = page.rect_of(FIELD);
    const gui::Rect slider = page.rect_of(SLIDER);
    // Stops here if the field has no width, since the edge comparisons below would then say
    // nothing about the layout.
    ASSERT_GT(field.width(), 0.0F);
    EXPECT_FLOAT_EQ(field.height(), page.at.height());
    EXPECT_FLOAT_EQ(slider.height(), page.at.height());
    if (!rtl) {
      EXPECT_FLOAT_EQ(field.max.x, page.at.max.x) << "the number field at the row's end";
      EXPECT_FLOAT_EQ(slider.min.x, page.at.min.x);
      EXPECT_GT(field.min.x, slider.max.x) << "the section gap between them";
    } else {
      EXPECT_FLOAT_EQ(field.min.x, page.at.min.x) << "mirrored: the number field at the left";
      EXPECT_FLOAT_EQ(slider.max.x, page.at.max.x);
      EXPECT_GT(slider.min.x, field.max.x);
    }
  }
  Page stacked;
  stacked.stacked = true;
  stacked.at = {{20, 20}, {320, 90}};
  stacked.frame();
  stacked.frame();
  const gui::Rect field = stacked.rect_of(FIELD);
  const gui::Rect slider = stacked.rect_of(SLIDER);
  EXPECT_FLOAT_EQ(slider.min.x, 20.0F);
  EXPECT_FLOAT_EQ(slider.max.x, 320.0F) << "the slider across the whole width";
  EXPECT_GT(slider.min.y, field.max.y) << "below the number field's row";
  EXPECT_FLOAT_EQ(slider.max.y, 90.0F);
}

// Tab goes as the row is read: from the slider on to the number field beside it, Shift+Tab back,
// and mirrored alike, the slider leading at the right.
TEST(SliderFieldFrames, TabTakesTheSliderBeforeTheNumberField) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Page page;
    page.rtl = rtl;
    // The check box gives Tab a stop outside the pair, so that leaving the pair and coming back
    // with Shift+Tab can both be seen.
    page.box_after = true;
    page.frame();
    page.frame();
    page.click(page.rect_of(SLIDER).center());
    page.frame();
    // A lambda, not a stored value: the tree is replaced as frames run, so the focus has to be
    // read anew after each press.
    const auto focus = [&] { return page.h.tree_update()->focus; };
    ASSERT_EQ(focus(), gui::access::node_id(SLIDER));
    const auto press = [&](gui::Modifiers m) {
      page.frame(tap(gui::Key::Tab, m));
      page.frame();
    };
    press({});
    EXPECT_EQ(focus(), gui::access::node_id(FIELD)) << "Tab from the slider";
    press({});
    EXPECT_NE(focus(), gui::access::node_id(SLIDER)) << "Tab from the number field leaves the pair";
    EXPECT_NE(focus(), gui::access::node_id(FIELD));
    press({.shift = true});
    EXPECT_EQ(focus(), gui::access::node_id(FIELD)) << "Shift+Tab back into the pair";
    press({.shift = true});
    EXPECT_EQ(focus(), gui::access::node_id(SLIDER)) << "Shift+Tab from the number field";
  }
}

// The number field's natural width is what the inline row keeps for it; a least-width measure,
// with which a body shrinks its children, must not overwrite it.
TEST(SliderFieldFrames, ALeastWidthMeasureLeavesTheFieldWidth) {
  namespace run = tovrin_ui_contract::contract::run;
  // This test calls measure directly on a hand-built context instead of showing the pair, because
  // it needs to choose the kind of measure and look at field_width afterwards.
  Page page;
  double value = 40.0;
  page.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      sf::SliderField f(Label::text("Size"), Bind<double>::value(value), 12.0, 120.0);
      f.inline_ = true;
      const Env env = Env::of(ui);
      const sf::SliderFieldStyle style =
          sf::SliderField::style(tovrin_ui_contract::style::cx::StyleCx(*env.inherited().tokens,
                                                                           tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {}))
              .style;
      // The room holds a pointer to `env`, so `env` has to outlive it and the measure context made
      // from it; all three live to the end of this lambda.
      run::ContentRoom room;
      room.id = SF;
      room.env = &env;
      tovrin_ui_contract::contract::MeasureCx<sf::SliderField> m(ui, room, 0.0F, style, &value);
      // The row's height is in points: a denser screen leaves it as it is.
      tovrin_ui_contract::style::cx::StyleCx dense(*env.inherited().tokens, tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {});
      dense.with_scale(2.0F);
      EXPECT_EQ(sf::SliderField::style(dense).style.lengths.control_height, style.lengths.control_height);
      // Seven is narrower than the field's natural width, so it shows whether measure wrote. The
      // least-width measure must leave it. The natural one, run second on the same object, must
      // raise it, which proves that measure does write when it should.
      f.field_width = 7.0F;
      m.room.report_kind = tovrin_ui_contract::layout::facts::ShrinkMode::Least;
      (void)f.measure(m);
      EXPECT_EQ(f.field_width, 7.0F) << "least-width measure";
      m.room.report_kind = run::NO_REPORT;
      (void)f.measure(m);
      EXPECT_GT(f.field_width, 7.0F) << "natural measure";
    });
  });
}

// A drag over several passes: one begin, the proposals and one commit from the value shown; the
// binding follows every proposal unless only commits write it. Escape mid-drag restores both.
TEST(SliderFieldFrames, ADragIsOneGestureOfThePair) {
  struct Case {
    const char* name;
    bool commit_only;
    bool escape;
  };
  for (const Case& c : {Case{"proposals write", false, false}, Case{"commits only", true, false},
                        Case{"escape mid-drag", false, true}}) {
    SCOPED_TRACE(c.name);
    Page page;
    // With commit_only the proposals show in the pair but do not reach the bound value until the
    // commit.
    page.tune = [&](sf::SliderField& f) { f.value.commit_only = c.commit_only; };
    page.frame();
    page.frame();
    const gui::Rect s = page.rect_of(SLIDER);
    const float y = s.center().y;
    // The range is 12 to 120, so if the track filled the whole node, a quarter would be 12 + 0.25
    // * 108 = 39 and three quarters 93. The press therefore need not land on 40, yet the gesture's
    // start has to be 40, the value shown before it.
    const float from = s.min.x + 0.25F * s.width();
    const float to = s.min.x + 0.75F * s.width();
    page.frame({gui::event::PointerMoved{{from, y}}});
    page.frame({button({from, y}, true)});
    page.frame({gui::event::PointerMoved{{to, y}}});
    // Both are taken before the release. The bound value and the value the pair shows agree in the
    // middle of a drag when proposals write; with commits only the first is still 40 while the
    // second has moved.
    const double mid = page.value;
    const double shown_mid = *page.last().response.value.value();
    if (c.escape) page.frame(tap(gui::Key::Escape));
    // In the Escape case this release must not add a commit; the cancel has to stay the last
    // event.
    page.frame({button({to, y}, false)});
    page.frame();
    page.frame();
    const std::vector<Event> ev = page.events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front().kind.index(), BEGIN);
    EXPECT_EQ(std::get<Event::Begin>(ev.front().kind).start, std::optional<double>(40.0)) << "from the value shown";
    EXPECT_GT(shown_mid, 40.0) << "the pair shows the proposal";
    EXPECT_EQ(mid, c.commit_only ? 40.0 : shown_mid);
    if (c.escape) {
      EXPECT_EQ(ev.back().kind.index(), CANCEL);
      EXPECT_EQ(page.value, 40.0);
      EXPECT_EQ(*page.last().response.value.value(), 40.0);
    } else {
      // An ASSERT, because std::get throws when the event is of another kind.
      ASSERT_EQ(ev.back().kind.index(), COMMIT);
      EXPECT_EQ(std::get<Event::Commit>(ev.back().kind).from, std::optional<double>(40.0));
      EXPECT_EQ(page.value, std::get<Event::Commit>(ev.back().kind).value.get());
      EXPECT_GT(page.value, 40.0);
      std::size_t commits = 0;
      for (const Event& e : ev) commits += e.kind.index() == COMMIT ? 1 : 0;
      EXPECT_EQ(commits, 1U);
    }
  }
}

// Sets from either child: a key step of the slider, a typed number; the other child follows.
TEST(SliderFieldFrames, KeysAndTypedNumbersAreSetsOfThePair) {
  using Validity = tovrin_ui_contract::contract::values::Validity<double>;
  using Check = tovrin_ui_contract::contract::values::CheckFn<double>;
  // Rounds to the nearest ten and reports the result as a correction rather than a refusal: 47
  // gives round(4.7) * 10 = 50, which is written without an alert.
  const auto tens = [](double v) { return Validity{Validity::Corrected{std::round(v / 10.0) * 10.0}}; };
  struct Case {
    const char* name;
    std::function<void(Page&)> act;
    std::function<Validity(double)> check;
    std::vector<std::size_t> kinds;
    double value;
    bool alert;
  };
  // A typed 150 is limited to the upper end, 120, and raises an alert; typing the 40 already shown
  // makes no edit. The key step's 0.0 is a placeholder, as its result depends on where the click
  // landed and is checked in a branch of its own.
  const std::vector<Case> cases = {
      {"a key step", [](Page& p) {
         p.click(p.rect_of(SLIDER).center());
         // Drops the events of the focusing click, so that what remains comes from the key.
         p.all.clear();
         p.frame(tap(gui::Key::ArrowRight));
         p.frame();
       }, nullptr, {SET}, 0.0, false},
      {"a typed number", [](Page& p) { p.type("55"); }, nullptr, {SET}, 55.0, false},
      {"the number shown", [](Page& p) { p.type("40"); }, nullptr, {}, 40.0, false},
      {"above the range", [](Page& p) { p.type("150"); }, nullptr, {SET}, 120.0, true},
      {"a check that replaces", [](Page& p) { p.type("47"); }, tens, {SET}, 50.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    if (c.check) {
      page.tune = [&](sf::SliderField& f) {
        f.value.check.fn = std::make_shared<const Check>(Check{c.check, 1});
      };
    }
    page.frame();
    page.frame();
    const double before = page.value;
    c.act(page);
    std::vector<Event> ev = page.events();
    // A click on the track may have set the value first; what the key did is the last set.
    if (c.kinds == std::vector<std::size_t>{SET} && std::string(c.name) == "a key step") {
      ASSERT_FALSE(ev.empty());
      const auto& set = std::get<Event::Set>(ev.back().kind);
      EXPECT_EQ(ev.size(), 1U);
      ASSERT_TRUE(set.from);
      // The step is (120 - 12) / 100 = 1.08, counted from the event's own previous value. The
      // tolerance allows for rounding in the addition.
      EXPECT_NEAR(set.value.get(), *set.from + 1.08, 1e-9) << "a hundredth of the range from the value shown";
      EXPECT_EQ(page.value, set.value.get());
      continue;
    }
    std::vector<std::size_t> got;
    // Begins and proposals are left out, so interim events while typing don't matter; commits,
    // cancels and sets are compared in order.
    for (const Event& e : ev) {
      if (e.kind.index() != PROPOSE && e.kind.index() != BEGIN) got.push_back(e.kind.index());
    }
    EXPECT_EQ(got, c.kinds);
    EXPECT_EQ(page.value, c.value);
    if (!ev.empty() && ev.back().kind.index() == SET) {
      const auto& set = std::get<Event::Set>(ev.back().kind);
      EXPECT_EQ(set.value.get(), c.value) << "the event carries what was written";
      EXPECT_EQ(set.from, std::optional<double>(before));
    }
    // An alert in just one of the passes is enough, so all collected outputs are searched and not
    // only the last.
    bool alerted = false;
    for (const auto& o : page.all) alerted = alerted || o.alert.has_value();
    EXPECT_EQ(alerted, c.alert);
    // The slider shows what the number field set, in the next pass.
    page.frame();
    const gui::access::Node* n = page.h.tree_update()->find(gui::access::node_id(SLIDER));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->numeric_value, std::optional<double>(page.value));
  }
}

// A check that refuses the final value of a drag: the commit becomes a cancel back to the start.
TEST(SliderFieldFrames, ARefusedDragIsCancelledBackToItsStart) {
  using Validity = tovrin_ui_contract::contract::values::Validity<double>;
  using Check = tovrin_ui_contract::contract::values::CheckFn<double>;
  Page page;
  page.tune = [](sf::SliderField& f) {
    // Accepts up to 60, so the start at 40 is valid while the drag's end, near 12 + 0.9 * 108 =
    // 109, is refused. The proposals on the way must not be left in the bound value.
    f.value.check.fn = std::make_shared<const Check>(Check{[](double v) {
      return v > 60.0 ? Validity{Validity::Rejected{{tovrin_ui_contract::runtime::env::label::Label::text("Too big")}}}
                      : Validity{Validity::Valid{}};
    }, 2});
  };
  page.frame();
  page.frame();
  const gui::Rect s = page.rect_of(SLIDER);
  page.drag_slider(s.min.x + 0.25F * s.width(), s.min.x + 0.9F * s.width());
  const std::vector<Event> ev = page.events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().kind.index(), CANCEL);
  EXPECT_EQ(page.value, 40.0);
}

// Without a value shown the pair's edits carry no start or previous value.
TEST(SliderFieldFrames, AnAbsentValueGivesEditsWithoutAPreviousValue) {
  // Declared before the page because `tune` refers to it in each pass. The binding made from it
  // replaces the one to page.value, so the result is read from `held`.
  std::optional<double> held;
  Page page;
  page.tune = [&](sf::SliderField& f) { f.value = Bind<double>::mixed(held); };
  page.frame();
  page.frame();
  page.type("30");
  const std::vector<Event> ev = page.events();
  ASSERT_FALSE(ev.empty());
  ASSERT_EQ(ev.back().kind.index(), SET);
  EXPECT_EQ(std::get<Event::Set>(ev.back().kind).value.get(), 30.0);
  EXPECT_EQ(std::get<Event::Set>(ev.back().kind).from, std::nullopt);
  EXPECT_EQ(held, std::optional<double>(30.0));
}

// Typing a number and pressing the slider in one pass: the number field's edit comes first.
TEST(SliderFieldFrames, BothChildrenInOnePassKeepTheNumberFieldFirst) {
  Page page;
  page.frame();
  page.frame();
  const gui::Rect f = page.rect_of(FIELD);
  page.click(f.center());
  page.frame({key(gui::Key::A, {.ctrl = true, .command = true})});
  page.frame({gui::event::Text{"90"}});
  // The typed 90 is still unsubmitted here. Clearing now leaves just the events of the pass with
  // Enter and the press, and of those around it.
  page.all.clear();
  const gui::Rect s = page.rect_of(SLIDER);
  const gui::Pos2 on{s.min.x + 0.1F * s.width(), s.center().y};
  page.frame({gui::event::PointerMoved{on}});
  // Enter and the press share one frame on purpose: the submit and the start of the slider's
  // gesture then compete for the order in the same pass.
  page.frame({key(gui::Key::Enter, {}, true), button(on, true)});
  page.frame({button(on, false)});
  const std::vector<Event> ev = page.events();
  std::optional<std::size_t> typed, slid;
  for (std::size_t i = 0; i < ev.size(); ++i) {
    // Takes the first set that carries 90, the typed number. The press, a tenth along the slider,
    // stands for a far smaller value, so the two can't be confused.
    if (const auto* set = std::get_if<Event::Set>(&ev[i].kind); set && set->value.get() == 90.0 && !typed) typed = i;
    if (ev[i].kind.index() == BEGIN && !slid) slid = i;
  }
  ASSERT_TRUE(typed) << ::testing::PrintToString(kinds(ev));
  if (slid) {
    EXPECT_LT(*typed, *slid);
  }
}

// A double click on the pair's own room, between its children, resets to the reset value.
TEST(SliderFieldFrames, ADoubleClickBetweenTheChildrenResets) {
  struct Case {
    const char* name;
    std::optional<double> reset;
    double start;
    std::vector<std::size_t> kinds;
  };
  // The third case starts at the reset value itself: the double click then changes nothing and has
  // to stay silent rather than report a set from 72 to 72.
  for (const Case& c : {Case{"no reset value", std::nullopt, 40.0, {}}, Case{"a reset value", 72.0, 40.0, {SET}},
                        Case{"already there", 72.0, 72.0, {}}}) {
    SCOPED_TRACE(c.name);
    Page page;
    page.value = c.start;
    page.tune = [&](sf::SliderField& f) { f.reset = c.reset; };
    page.frame();
    page.frame();
    const gui::Rect field = page.rect_of(FIELD);
    const gui::Rect slider = page.rect_of(SLIDER);
    // The middle of the section gap, left to right: the slider ends on its left and the number
    // field starts on its right, so neither child gets the click.
    const gui::Pos2 gap{(field.min.x + slider.max.x) / 2.0F, field.center().y};
    page.frame({gui::event::PointerMoved{gap}});
    // Each click is a press and release in one frame, and the two frames are 0.05 s apart, close
    // enough to count as a double click.
    page.frame({button(gap, true), button(gap, false)});
    page.frame({button(gap, true), button(gap, false)});
    page.frame();
    EXPECT_EQ(kinds(page.events()), c.kinds);
    EXPECT_EQ(page.value, c.reset && !c.kinds.empty() ? *c.reset : c.start);
  }
}

// Props that make no sense give the fallbacks, and nothing moves.
TEST(SliderFieldFrames, NonsenseRangesStepsAndRoomsEditNothing) {
  constexpr double NaN_ = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(sf::SliderField&)> tune;
    gui::Rect at;
  };
  // Each row spoils one setting and leaves the rest usable. The last two keep the settings and
  // give too little room instead: 6 by 4 points inline, and a height of 10 when stacked.
  const std::vector<Case> cases = {
      {"NaN range", [=](sf::SliderField& f) { f.min = NaN_; }, {{20, 20}, {320, 48}}},
      {"NaN step", [=](sf::SliderField& f) { f.step = NaN_; }, {{20, 20}, {320, 48}}},
      {"negative step", [](sf::SliderField& f) { f.step = -3.0; }, {{20, 20}, {320, 48}}},
      {"decimals 20", [](sf::SliderField& f) { f.decimals = 20; }, {{20, 20}, {320, 48}}},
      {"NaN marks", [=](sf::SliderField& f) { f.marks = sf::FieldMarks{sf::MarkValues{{NaN_, 50.0}}}; }, {{20, 20}, {320, 48}}},
      {"too small a rect", [](sf::SliderField&) {}, {{20, 20}, {26, 24}}},
      {"too short stacked", [](sf::SliderField& f) { f.inline_ = false; }, {{20, 20}, {320, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.tune = c.tune;
    page.at = c.at;
    // The frames carry no input, so an event or a changed value could only come from showing the
    // pair, for instance by writing back a limited or rounded number.
    for (int i = 0; i < 3; ++i) page.frame();
    EXPECT_TRUE(page.events().empty());
    EXPECT_EQ(page.value, 40.0);
  }
}

}  // namespace
}  // namespace slider_field_test
