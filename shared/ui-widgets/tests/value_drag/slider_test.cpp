// The bound slider in frames: step keys, a press and a drag with its release, Escape mid-drag, an
// assistive set-value request, the accessibility node, and one rendering looked at as a golden.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_behavior/value.hpp>
#include <tovrin_host/host.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/style/cx.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/runtime/inspect.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/value_drag/slider.hpp>

#include "golden.hpp"

#include "../sheet_harness.hpp"

namespace slider_test {
namespace {

namespace vs = tovrin_ui_widgets::value_drag::slider;
using tovrin_ui_contract::contract::values::Bind;
using tovrin_ui_testing::Harness;
using vs::Slider;

// One fixed id lets the focus request and the accessibility lookup name the same slider that the
// frames show.
constexpr gui::Id SLIDER = gui::Id::from_hash(0x51d3);
// The rectangle runs from 20 to 320 across and 20 to 44 down, so its centre is (170, 32). The
// pointer positions in the tests below are worked out from these numbers.
const gui::Rect AT{{20, 20}, {320, 44}};

// The harness and the bound value outlive the single frames, while the slider itself is built anew
// in each one. A test therefore sets the value, runs a few frames and reads the value back.
struct Fixture {
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  // One frame of the slider made by `make`, bound to `value`.
  std::optional<tovrin_ui_contract::contract::EditResponse<double>> frame(const std::function<Slider(double&)>& make,
                                                                          std::vector<gui::Event> events = {},
                                                                          bool focus = false) {
    // Time moves on by 0.05 s before every frame. The wheel test relies on this being short enough
    // for notches in successive frames to belong to one burst.
    h.advance(0.05);
    // The response is made inside the nested callbacks, so it is carried out through an optional.
    // It stays empty if the slider was never shown, which is why tests assert it before reading
    // it.
    std::optional<tovrin_ui_contract::contract::EditResponse<double>> out;
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            // Focus is asked for in the same pass, before the slider is shown. Tests that send
            // keys do this in an earlier frame than the keys themselves.
            if (focus) {
              tovrin_ui_contract::runtime::focus::request_now(ui.ctx(), tovrin_ui_contract::runtime::focus::policy::bare(SLIDER));
            }
            // The maker receives the fixture's own value by reference, so edits land there.
            // Nothing kept in the slider object survives to the next frame.
            out.emplace(make(value).id(SLIDER).show_at(ui, AT));
          });
        },
        std::move(events));
    return out;
  }
  Harness h;
  double value = 0.0;
};

gui::Event key(gui::Key k, gui::Modifiers m = {}, bool down = true) { return gui::event::Key{k, std::nullopt, down, false, m}; }
// The press and the release go into one frame, both with the same modifiers, so a tap is complete
// once that frame has run.
std::vector<gui::Event> tap(gui::Key k, gui::Modifiers m = {}) { return {key(k, m, true), key(k, m, false)}; }
// The height is fixed at 32, the middle of the slider's rectangle, so only the horizontal position
// matters to the caller.
gui::Event button(float x, bool down) {
  return gui::event::PointerButton{{x, 32}, gui::PointerButton::Primary, down, {}};
}

// The parameter must stay a reference: the binding is made from it, and a copy would leave the
// fixture's value untouched. With no step set, a plain key step is 1.
Slider percent(double& v) { return Slider(Bind<double>::value(v), 0.0, 100.0); }

TEST(SliderKeys, StepKeysSetTheBoundValue) {
  struct Case {
    const char* name;
    std::function<Slider(double&)> make;
    double start;
    std::vector<gui::Event> keys;
    double expected;
  };
  const gui::Modifiers shift{.shift = true};
  // In the reversed range, 10 to 0, the left key still lowers the value, from 7 to 6.5. The
  // logarithmic case goes from 10 to 10^1.1, about 12.59.
  const std::vector<Case> cases = {
      {"right", percent, 50, tap(gui::Key::ArrowRight), 51},
      {"shift right is coarse", percent, 50, tap(gui::Key::ArrowRight, shift), 60},
      {"page down", percent, 50, tap(gui::Key::PageDown), 40},
      {"end", percent, 50, tap(gui::Key::End), 100},
      {"home", percent, 50, tap(gui::Key::Home), 0},
      {"up raises", percent, 50, tap(gui::Key::ArrowUp), 51},
      {"left at the lower end stays", percent, 0, tap(gui::Key::ArrowLeft), 0},
      {"two rights in one pass", percent, 50,
       [] {
         // Both taps arrive in one event list, so the second has to step from 51, which the first
         // has just set. Stepping from the 50 shown at the start of the pass would end at 51
         // instead of 52.
         auto a = tap(gui::Key::ArrowRight);
         auto b = tap(gui::Key::ArrowRight);
         a.insert(a.end(), b.begin(), b.end());
         return a;
       }(),
       52},
      {"a step grid", [](double& v) { return Slider(Bind<double>::value(v), 0.0, 10.0).step(0.5); }, 7.0,
       tap(gui::Key::ArrowRight), 7.5},
      {"a reversed range", [](double& v) { return Slider(Bind<double>::value(v), 10.0, 0.0).step(0.5); }, 7.0,
       tap(gui::Key::ArrowLeft), 6.5},
      {"a log range steps a tenth of a decade", [](double& v) {
         return Slider(Bind<double>::value(v), 1.0, 1000.0).scale(vs::SliderScale::log()); },
       10.0, tap(gui::Key::ArrowRight), std::pow(10.0, 1.1)},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps focus and value from carrying over into the next one.
    Fixture f;
    f.value = c.start;
    (void)f.frame(c.make, {}, true);
    (void)f.frame(c.make);
    // The keys are sent in the third frame, after one that asks for focus and one without input.
    const auto r = f.frame(c.make, c.keys);
    EXPECT_NEAR(f.value, c.expected, 1e-9) << c.name;
    ASSERT_TRUE(r) << c.name;
    // The case that starts and ends at 0 has to report no change, so a key that was handled but
    // moved nothing does not count as an edit.
    EXPECT_EQ(r->changed(), c.start != c.expected) << c.name;
  }
}

TEST(SliderPointer, APressPutsTheValueUnderThePointerAndTheReleaseCommits) {
  Fixture f;
  f.value = 10.0;
  // The step of 1 is what makes the final check for a whole number meaningful; without it a
  // pointer position could give a fraction.
  const auto make = [](double& v) { return Slider(Bind<double>::value(v), 0.0, 100.0).step(1.0); };
  (void)f.frame(make);
  (void)f.frame(make, {gui::event::PointerMoved{{170, 32}}});
  // The pointer was moved to 170 in the frame before, so the press comes from a pointer that is
  // already over the slider.
  const auto pressed = f.frame(make, {button(170, true)});
  ASSERT_TRUE(pressed);
  // The track is inset equally at both ends, so its middle is still 170 and stands for 50,
  // whatever the width of the thumb.
  EXPECT_NEAR(*pressed->value.value(), 50.0, 1.0) << "the middle of the track";
  const double at_press = f.value;
  (void)f.frame(make, {gui::event::PointerMoved{{250, 32}}});
  // The value is read from the response while the button is still down. It is compared again after
  // the release, to show that letting go at the same place does not shift it.
  const auto moved = f.frame(make, {gui::event::PointerMoved{{260, 32}}});
  EXPECT_GT(*moved->value.value(), at_press) << "the drag follows the pointer";
  const auto released = f.frame(make, {button(260, false)});
  ASSERT_TRUE(released);
  EXPECT_NEAR(f.value, *moved->value.value(), 1e-9) << "the release commits what the drag showed";
  EXPECT_EQ(f.value, std::round(f.value)) << "on the grid";
}

// A drag from the thumb keeps where it was grabbed and moves by the pointer's travel (a tenth with
// Alt, ten times with Shift); one from the track with Alt moves by a tenth of the travel from the value.
TEST(SliderPointer, AThumbDragKeepsItsGrabOffsetAndTheModifiersScaleTheTravel) {
  struct Case {
    const char* name;
    float press;  // x; the thumb of 50 sits at the middle, 170
    gui::Modifiers mods;
    double factor;  // of the plain thumb drag's change
  };
  // One full drag in a fresh fixture starting at 50: hover, press, two moves of 10 points,
  // release. It returns the bound value at the end. The modifiers come with the two button events,
  // as the moves carry none.
  const auto drag = [](float press, gui::Modifiers mods, double* at_press) {
    Fixture f;
    f.value = 50.0;
    (void)f.frame(percent);
    (void)f.frame(percent, {gui::event::PointerMoved{{press, 32}}});
    const auto pressed = f.frame(percent, {gui::event::PointerButton{{press, 32}, gui::PointerButton::Primary, true, mods}});
    // This is the value shown in the very frame of the press, before any travel, so a jump to the
    // pointer can be told apart from the drag that follows.
    if (at_press != nullptr && pressed) *at_press = *pressed->value.value();
    (void)f.frame(percent, {gui::event::PointerMoved{{press + 10.0F, 32}}});
    (void)f.frame(percent, {gui::event::PointerMoved{{press + 20.0F, 32}}});
    (void)f.frame(percent, {gui::event::PointerButton{{press + 20.0F, 32}, gui::PointerButton::Primary, false, mods}});
    return f.value;
  };
  double grabbed = 0.0;
  // The press at 172 is 2 points right of the thumb's centre. If the grab offset were dropped, the
  // value would already change at the press.
  const double plain = drag(172.0F, {}, &grabbed) - 50.0;
  EXPECT_DOUBLE_EQ(grabbed, 50.0) << "grabbed beside its centre, the thumb does not jump to the pointer";
  // On a track just under 300 points, 20 points are a little over 6.7 percent. Being above 5 also
  // means that ten times the change exceeds the 50 left to the upper end, so the Shift case below
  // has to be clamped.
  ASSERT_GT(plain, 5.0);
  ASSERT_LT(plain, 10.0) << "20 points of a track under 300";
  // The last case presses at 60, far from the thumb. With Alt the value still starts from 50 and
  // does not jump to the pointer.
  for (const Case& c : {Case{"alt: a tenth", 172.0F, {.alt = true}, 0.1}, Case{"shift: ten times", 172.0F, {.shift = true}, 10.0},
                        Case{"alt on the track: a tenth from the value", 60.0F, {.alt = true}, 0.1}}) {
    SCOPED_TRACE(c.name);
    double at_press = 0.0;
    const double moved = drag(c.press, c.mods, &at_press) - 50.0;
    EXPECT_DOUBLE_EQ(at_press, 50.0) << "the press alone moves nothing";
    // With a plain change of 7, Alt would give 0.7, and Shift would give 70, cut to 50 because the
    // value stops at 100.
    EXPECT_NEAR(moved, std::min(c.factor * plain, 50.0), 1e-6) << "never past the end";
  }
  // Without Alt a press on the track still puts the value under the pointer.
  double on_track = 0.0;
  (void)drag(60.0F, {}, &on_track);
  // The press at 60 is 40 points into a rectangle 300 wide, which is at most about 13 percent,
  // well below the starting value of 50.
  EXPECT_LT(on_track, 20.0);
}

// Notches of one burst move the value in one gesture, committed once the routing's latch runs out
// after the last notch; a key step commits it at once.
TEST(SliderWheel, ABurstOfNotchesIsOneGestureCommittedAfterTheLatch) {
  using Event = tovrin_behavior::value::EditEvent<double>;
  // Counts the commit events in one response. The tests add these up over the frames, since a
  // commit may come in a later frame than the input that led to it.
  const auto commits = [](const tovrin_ui_contract::contract::EditResponse<double>& r) {
    std::size_t n = 0;
    for (const Event& e : r.events.items()) n += std::holds_alternative<Event::Commit>(e.kind) ? 1 : 0;
    return n;
  };
  // The turn is given in lines on the vertical axis; a positive amount raises the value.
  const auto notch = [](float lines) {
    return gui::event::MouseWheel{gui::MouseWheelUnit::Line, {0.0F, lines}};
  };
  // Both ways of ending the burst run the same three notches first, so any difference comes from
  // what follows them.
  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "ended by a key step" : "ended by the latch");
    Fixture f;
    f.value = 50.0;
    (void)f.frame(percent, {}, true);
    (void)f.frame(percent, {gui::event::PointerMoved{{170, 32}}});
    std::size_t committed = 0;
    double shown = 0.0;
    // One notch per frame, 0.05 s apart, takes the value from 50 to 53. The shown value is read
    // from the response because nothing has been committed yet.
    for (int i = 0; i < 3; ++i) {
      const auto r = f.frame(percent, {notch(1.0F)});
      ASSERT_TRUE(r);
      committed += commits(*r);
      shown = *r->value.value();
    }
    EXPECT_DOUBLE_EQ(shown, 53.0) << "a step of a hundredth of the range per notch";
    EXPECT_EQ(committed, 0U) << "the burst is still open";
    if (by_key) {
      // The key tap steps on from 53 to 54 and closes the open gesture with it. The wheel burst
      // and the key together still give a single commit.
      if (const auto r = f.frame(percent, tap(gui::Key::ArrowRight))) committed += commits(*r);
    } else {
      // The clock jumps without a frame, so it is the next quiet frame that can notice that the
      // pause after the last notch was long enough.
      f.h.advance(0.5);
    }
    // Several frames without input follow, so that a late commit is counted and a second, unwanted
    // one would show up too.
    for (int i = 0; i < 3; ++i) {
      if (const auto r = f.frame(percent)) committed += commits(*r);
    }
    EXPECT_EQ(committed, 1U) << "one gesture for the burst";
    EXPECT_DOUBLE_EQ(f.value, by_key ? 54.0 : 53.0);
  }
}

// Escape ends the press while the button is still down: the value goes back and the release commits nothing.
TEST(SliderPointer, EscapeMidDragReturnsToTheStart) {
  // The press at 250 alone would put the value near 77, so finding 10 again at the end cannot be
  // mistaken for a small drag.
  Fixture f;
  f.value = 10.0;
  (void)f.frame(percent, {}, true);
  (void)f.frame(percent, {gui::event::PointerMoved{{250, 32}}});
  (void)f.frame(percent, {button(250, true)});
  (void)f.frame(percent, {gui::event::PointerMoved{{260, 32}}});
  (void)f.frame(percent, tap(gui::Key::Escape));
  (void)f.frame(percent, {button(260, false)});
  // One more frame runs after the release. Both the bound value and the shown one are checked,
  // because a leftover drag value could still be shown while the bound one is right.
  const auto after = f.frame(percent);
  EXPECT_EQ(f.value, 10.0);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after->value.value(), 10.0);
}

TEST(SliderAccess, TheNodeTellsValueRangeAndStepAndAnAssistiveSetSnaps) {
  struct Case {
    const char* name;
    std::optional<double> step;
    double value;
    double reported_step;
    std::string text;
  };
  // Without a step the node reports a hundredth of the range, 0.1 for 0 to 10. With a step of 0.5
  // the text keeps one decimal, so 7 reads as "7.0".
  for (const Case& c : {Case{"a step", 0.5, 7.0, 0.5, "7.0"}, Case{"no step: a hundredth", std::nullopt, 2.5, 0.1, "2.5"}}) {
    Fixture f;
    // Accessibility is switched on before the first frame, so that the frames below produce the
    // tree that is searched afterwards.
    f.h.set_accessibility(true);
    f.value = c.value;
    const auto make = [&](double& v) { return Slider(Bind<double>::value(v), 0.0, 10.0).step(c.step); };
    (void)f.frame(make);
    (void)f.frame(make);
    const gui::access::Node* n = f.h.tree_update()->find(gui::access::node_id(SLIDER));
    // This has to be an assertion that stops the test, since the lines after it read through the
    // pointer.
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(n->role, gui::access::Role::Slider) << c.name;
    EXPECT_EQ(n->numeric_value, c.value) << c.name;
    EXPECT_EQ(n->min_numeric_value, 0.0) << c.name;
    EXPECT_EQ(n->max_numeric_value, 10.0) << c.name;
    ASSERT_TRUE(n->numeric_value_step) << c.name;
    EXPECT_NEAR(*n->numeric_value_step, c.reported_step, 1e-12) << c.name;
    EXPECT_EQ(n->value, c.text) << c.name;
  }
}

TEST(SliderWords, DecimalsFollowTheStep) {
  struct Case {
    double value;
    std::optional<double> step;
    const char* text;
  };
  // A step of 0.25 asks for two decimals, 5 for none, and 0.0001 for four, so 7.25 is padded to
  // "7.2500". With no step, 7.3 keeps its own single decimal.
  for (const Case c : {Case{7.25, 0.25, "7.25"}, Case{7.0, 5.0, "7"}, Case{7.3, 0.1, "7.3"}, Case{7.25, 0.0001, "7.2500"},
                       Case{7.3, std::nullopt, "7.3"}}) {
    EXPECT_EQ(vs::word_value(c.value, c.step), c.text) << c.text;
  }
}

// Where the track runs: inset by half the thumb, the centre line above the label band.
TEST(SliderGeometry, TrackSpanCentreLineAndLabelBand) {
  // Small whole sizes keep the sums below exact, which is why the results can be compared for
  // equality. Half of the 16 point thumb is 8.
  vs::SliderStyle s;
  s.thumb_width = 16.0F;
  s.track.gap = 4.0F;
  struct Case {
    const char* name;
    gui::Rect rect;
    float label_height;  // 0: no labels
    bool rtl;
    float start, end, cy, band;
  };
  // In a width of 200 the span runs from 8 to 192. A width of 10 cannot hold the thumb, so both
  // ends meet at its middle, 5. With labels the band is 12 + 4 + 4 = 20, which leaves 20 above it
  // and puts the centre line at 10.
  for (const Case& c : {Case{"plain", {{0, 0}, {200, 40}}, 0, false, 8, 192, 20, 0},
                        Case{"right to left keeps the ends", {{0, 0}, {200, 40}}, 0, true, 8, 192, 20, 0},
                        Case{"narrower than the thumb", {{0, 0}, {10, 40}}, 0, false, 5, 5, 20, 0},
                        Case{"labels take a band", {{0, 0}, {200, 40}}, 12, false, 8, 192, 10, 20}}) {
    vs::Marks marks;
    marks.gap = 4.0F;
    // The laid-out label is filled in by hand, so the geometry can be tested without a frame or a
    // text layout. Its height decides the band.
    if (c.label_height > 0) marks.laid.push_back({50.0, "50", {14.0F, c.label_height}, {}});
    const vs::TrackGeometry g = vs::TrackGeometry::of(c.rect, s, marks, c.rtl);
    EXPECT_EQ(g.span.start, c.start) << c.name;
    EXPECT_EQ(g.span.end, c.end) << c.name;
    EXPECT_EQ(g.cy, c.cy) << c.name;
    EXPECT_EQ(g.band, c.band) << c.name;
    // The area for the track and the thumb ends where the band begins: with labels, at 40 - 20 =
    // 20.
    EXPECT_EQ(g.area.max.y, c.rect.max.y - c.band) << c.name;
  }
  // The lower end sits at the start, or at the right end right to left.
  EXPECT_EQ(vs::TrackGeometry::of({{0, 0}, {200, 40}}, s, {}, false).span.x_of(0.0), 8.0F);
  // Only the mapping from fraction to position turns round. The span itself keeps 8 as its start
  // and 192 as its end, as the table above checks.
  EXPECT_EQ(vs::TrackGeometry::of({{0, 0}, {200, 40}}, s, {}, true).span.x_of(0.0), 192.0F);
}

// The style's thumb and sizes follow the tokens; labels laid out by measure add their band.
TEST(SliderStyleAndMeasure, ThumbFromTheKnobShapeAndLabelsAddTheirBand) {
  Fixture f;
  // The style is worked out from the tokens of the current environment, which are reached through
  // a Ui, so the checks run inside a frame.
  f.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto& ui_tokens = *tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens;
      const auto& t = *ui_tokens.tokens;
      const tovrin_ui_contract::style::cx::StyleCx cx(ui_tokens, tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {});
      const auto style = Slider::style({}, cx).style;
      EXPECT_EQ(t.shape.knob, tovrin_theme::tokens::KnobShape::Round);
      EXPECT_EQ(style.thumb_width, t.size.icon.glyph_sm);
      EXPECT_EQ(style.thumb_height, t.size.icon.glyph_sm);
      // A corner radius is stored in bytes, so a pill radius above 255 is capped before the cast;
      // converting a larger float to a byte would be undefined.
      EXPECT_EQ(style.thumb.radius, gui::CornerRadius::same(static_cast<std::uint8_t>(std::min(255.0F, std::round(t.shape.radius.pill)))));
      EXPECT_EQ(style.length, t.size.length.track);
      EXPECT_EQ(Slider::style({vs::SliderLength::Short}, cx).style.length, t.size.length.short_);
      EXPECT_FALSE(style.thumb_disabled.shadow) << "a disabled thumb has no shadow";
      EXPECT_EQ(style.metrics().least_width, 0.0F);

      // A tab knob is an upright thumb of the icon size.
      auto tab_tokens = std::make_shared<tovrin_theme::tokens::Tokens>(t);
      tab_tokens->shape.knob = tovrin_theme::tokens::KnobShape::Tab;
      auto tab_ui = ui_tokens;
      tab_ui.tokens = tab_tokens;
      const auto tab = Slider::style({}, tovrin_ui_contract::style::cx::StyleCx(tab_ui, {}, tovrin_ui_contract::style::cx::ControlSize::Small, {})).style;
      // The tab is narrower than it is tall: an icon size of 16 would give a thumb 10 wide and 16
      // high.
      EXPECT_EQ(tab.thumb_width, 0.625F * t.size.icon.sm);
      EXPECT_EQ(tab.thumb_height, t.size.icon.sm);

      // Heights are in points: a denser screen leaves them as they are.
      for (const float scale : {1.0F, 2.0F, 3.0F}) {
        tovrin_ui_contract::style::cx::StyleCx dense(ui_tokens, tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {});
        dense.with_scale(scale);
        EXPECT_EQ(Slider::style({}, dense).style.height, style.height) << scale << " pixels per point";
      }

      // Measures a slider built with the given marks and returns its size together with the marks
      // it holds afterwards, since measuring also lays out the labels and keeps the result.
      const auto measure = [&](vs::Marks marks) {
        auto slider = Slider(Bind<double>::value(f.value), 0.0, 100.0).marks(std::move(marks));
        tovrin_ui_contract::contract::MeasureCx<Slider> m(ui, style, tovrin_ui_contract::contract::run::MeasureRoom{});
        const gui::Vec2 size = slider.measure(m);
        return std::pair{size, slider.mark_cache()};
      };
      const auto [plain, none] = measure({});
      // Without labels the height is the icon size alone; no band or gap is reserved.
      EXPECT_EQ(plain.y, t.size.icon.sm);
      EXPECT_EQ(plain.x, t.size.length.track);
      EXPECT_TRUE(none.laid.empty());
      vs::Marks marks;
      marks.labels = {{0.0, tovrin_ui_contract::runtime::env::label::Label::text("Low")},
                      {100.0, tovrin_ui_contract::runtime::env::label::Label::text("High")}};
      const auto [labelled, laid] = measure(marks);
      // The count is asserted first because the checks below index into both labels.
      ASSERT_EQ(laid.laid.size(), 2U);
      EXPECT_EQ(laid.laid[1].text, "High");
      EXPECT_GT(laid.laid[0].size.y, 0.0F);
      EXPECT_EQ(laid.gap, style.label_gap) << "measure copies the gap and the snap distance";
      EXPECT_EQ(laid.snap, style.snap);
      const float tallest = std::max(laid.laid[0].size.y, laid.laid[1].size.y);
      // The tallest label sets the band, and both gaps are added to it. It is the same sum as in
      // the geometry test, so the measured height leaves the track its full icon height.
      EXPECT_FLOAT_EQ(labelled.y, t.size.icon.sm + tallest + style.track.gap + style.label_gap);
    });
  });
}

// The track and thumb stop at the label band: a press on a mark label moves nothing, one on the
// track above it does.
TEST(SliderPointer, APressOnAMarkLabelIsNotAPressOnTheTrack) {
  // The labels at 0 and 100 create the band that is under test; marks without labels would leave
  // the whole height to the track.
  const auto make = [](double& v) {
    vs::Marks marks;
    marks.values = {0.0, 50.0, 100.0};
    marks.labels = {{0.0, tovrin_ui_contract::runtime::env::label::Label::text("0")},
                    {100.0, tovrin_ui_contract::runtime::env::label::Label::text("100")}};
    return Slider(Bind<double>::value(v), 0.0, 100.0).marks(std::move(marks));
  };
  // Runs a complete click at one point on a fresh slider that starts at 10, and returns the value
  // it leaves behind.
  const auto press_at = [&](float x, float y) {
    Fixture f;
    f.value = 10.0;
    const auto tall = [&](double& v) { return make(v); };
    (void)f.frame(tall);
    (void)f.frame(tall, {gui::event::PointerMoved{{x, y}}});
    (void)f.frame(tall, {gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, true, {}}});
    (void)f.frame(tall, {gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, false, {}}});
    return f.value;
  };
  // The rectangle ends at 44, so 43 lies in the label band, while 22 is just below its top edge.
  // At 250 a press on the track would give a value near 77, far from 10.
  EXPECT_EQ(press_at(250, 43), 10.0) << "on the label band at the bottom";
  EXPECT_NE(press_at(250, 22), 10.0) << "on the track above it";
}

// A pointer near a mark snaps onto it, as it is; the wheel step replaces a notch's amount.
TEST(SliderPointer, AMarkWithinTheSnapDistanceWinsAndTheWheelStepIsANotch) {
  Fixture f;
  f.value = 10.0;
  // The mark at 33.3 lies off the grid of whole numbers, so the result tells whether the mark or
  // the step decided.
  const auto make = [](double& v) {
    vs::Marks marks;
    marks.values = {33.3};
    return Slider(Bind<double>::value(v), 0.0, 100.0).step(1.0).marks(std::move(marks));
  };
  // The geometry is built from the real style, because the thumb's width sets where the track
  // starts and ends. The marks have no labels, so an empty set gives the same span.
  const vs::TrackGeometry g = [&] {
    vs::SliderStyle s;
    f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        s = Slider::style({}, tovrin_ui_contract::style::cx::StyleCx(*tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens,
                                                                       {}, tovrin_ui_contract::style::cx::ControlSize::Small, {}))
                .style;
      });
    });
    return vs::TrackGeometry::of(AT, s, {}, false);
  }();
  // This aims at 33.5, which is 0.2 from the mark. On a track under 300 points that is less than
  // one point away. Snapping to the grid would give 33 or 34.
  const float near_mark = g.span.x_of(0.335);
  (void)f.frame(make);
  (void)f.frame(make, {gui::event::PointerMoved{{near_mark, 30}}});
  (void)f.frame(make, {button(near_mark, true)});
  (void)f.frame(make, {button(near_mark, false)});
  EXPECT_DOUBLE_EQ(f.value, 33.3) << "the mark, not snapped to the grid";
}

TEST(SliderWords, ValueTextIsTheLabelOrTheNumberAndNoneWithoutAValue) {
  Fixture f;
  f.h.set_accessibility(true);
  f.value = 7.0;
  // The label replaces only the spoken text. The numeric value on the node stays 7, so both can be
  // read.
  const auto labelled = [](double& v) {
    return Slider(Bind<double>::value(v), 0.0, 10.0).value_label(tovrin_ui_contract::runtime::env::label::Label::text("Loud"));
  };
  (void)f.frame(labelled);
  (void)f.frame(labelled);
  const gui::access::Node* n = f.h.tree_update()->find(gui::access::node_id(SLIDER));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value, "Loud");
  EXPECT_EQ(n->numeric_value, 7.0);
  // Infinity has no digits to print, so it becomes a symbol, with the minus sign kept in front for
  // the negative case.
  EXPECT_EQ(vs::word_value(std::numeric_limits<double>::infinity(), std::nullopt), "\u221e");
  EXPECT_EQ(vs::word_value(-std::numeric_limits<double>::infinity(), std::nullopt), "-\u221e");
}

// The track and the thumb name the keys that serve them, so an inspection finds no part that only
// the pointer reaches.
TEST(SliderParts, TheTrackAndTheThumbHaveAKeyboardPath) {
  Fixture f;
  std::vector<tovrin_ui_contract::runtime::inspect::Finding> found;
  f.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      // The inspection is opened before the slider is shown, so that what the slider records in
      // this pass is in the log.
      tovrin_ui_testing::open_inspection(ui.ctx());
      (void)percent(f.value).id(SLIDER).show_at(ui, AT);
      // The findings are copied out during the pass and before the inspection is closed, because
      // they are reported only after the frame has ended.
      tovrin_ui_contract::runtime::pass_state::with<tovrin_ui_contract::runtime::inspect::Log>(
          ui.ctx(), [&](tovrin_ui_contract::runtime::inspect::Log& log) noexcept { found = log.findings; });
      (void)tovrin_ui_testing::close_inspection(ui.ctx());
    });
  });
  // Each finding becomes its own failure with its place and message; an empty list lets the test
  // pass.
  for (const auto& finding : found) ADD_FAILURE() << finding.kind << " " << finding.place << " " << finding.message;
}

// The accessibility tree of a slider with a step and labelled marks, against a reviewed golden.
TEST(SliderAccess, TheTreeMatchesTheReviewedGolden) {
  Fixture f;
  f.h.set_accessibility(true);
  f.value = 30.0;
  // The value of 30 lies between the two labelled marks, so the text comes from the number and
  // neither "Quiet" nor "Loud" is the current value.
  const auto make = [](double& v) {
    vs::Marks marks;
    marks.values = {0.0, 100.0};
    marks.labels = {{0.0, tovrin_ui_contract::runtime::env::label::Label::text("Quiet")},
                    {100.0, tovrin_ui_contract::runtime::env::label::Label::text("Loud")}};
    return Slider(Bind<double>::value(v), 0.0, 100.0)
        .step(10.0)
        .marks(std::move(marks))
        .label(tovrin_ui_contract::contract::props::Label::text("Volume"));
  };
  (void)f.frame(make);
  (void)f.frame(make);
  sheet_harness::expect_matches_text_golden(f.h.tree() + "\n", "slider_access.json");
}

TEST(SliderRender, FillTicksLabelsMarkersThumbsBothDirectionsAndDisabled) {
  constexpr int W = 340;
  constexpr int H = 280;
  auto surface = gui::headless::Surface::create(W, H);
  // Without a surface there is nothing to draw on, so the test stops here and gives the reason.
  ASSERT_TRUE(surface) << surface.error();
  Fixture f;
  // These three values feed seven sliders. Several share one value, so each slider needs an id of
  // its own to stay separate.
  double a = 30.0;
  double b = 75.0;
  // On the logarithmic range from 1 to 10000 this sits at about 3.4 of 4 decades, or 85 percent
  // along the track; on a linear one it would be near 25 percent.
  double c = 2500.0;
  // Five marks but only three labels, so the picture shows ticks both with and without text.
  const auto labelled = [] {
    vs::Marks marks;
    marks.values = {0.0, 25.0, 50.0, 75.0, 100.0};
    for (const double v : {0.0, 50.0, 100.0}) {
      marks.labels.emplace_back(v, tovrin_ui_contract::runtime::env::label::Label::shared(std::to_string(static_cast<int>(v))));
    }
    return marks;
  };
  gui::ColorImage image;
  // Each frame replaces the image, so the comparison sees the third one, after the sliders have
  // been through two earlier passes.
  for (int i = 0; i < 3; ++i) {
    f.h.advance(0.05);
    const auto out = f.h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        (void)Slider(Bind<double>::value(a), 0.0, 100.0).show_fill().id(gui::Id::from_hash(1)).show_at(ui, {{20, 10}, {320, 34}});
        (void)Slider(Bind<double>::value(b), 0.0, 100.0)
            .step(5.0)
            .marks(labelled())
            .markers(std::pair{20.0, 150.0})
            .id(gui::Id::from_hash(2))
            .show_at(ui, {{20, 40}, {320, 84}});
        vs::Marks divisions;
        divisions.every = 4;
        // On this scale 100 is two of four decades, so its mark belongs in the middle of the
        // track.
        divisions.values = {100.0};
        (void)Slider(Bind<double>::value(c), 1.0, 10000.0)
            .scale(vs::SliderScale::log())
            .marks(std::move(divisions))
            .pointer_thumb()
            .show_fill()
            .id(gui::Id::from_hash(3))
            .show_at(ui, {{20, 90}, {320, 114}});
        // The direction is changed on a copy of the environment and applies to what is shown
        // inside the callback. The disabled and tab variants below start again from the
        // surrounding one.
        tovrin_ui_contract::runtime::env::Env rtl = tovrin_ui_contract::runtime::env::Env::of(ui);
        tovrin_ui_contract::layout::facts::set_right_to_left(rtl.local_mut(), true);
        tovrin_ui_contract::runtime::env::Env::run_in(ui, rtl, [&](gui::Ui& in) {
          (void)Slider(Bind<double>::value(a), 0.0, 100.0).show_fill().marks(labelled()).id(gui::Id::from_hash(4)).show_at(in, {{20, 120}, {320, 164}});
        });
        tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
        env.local_mut().enabled = false;
        tovrin_ui_contract::runtime::env::Env::run_in(ui, env, [&](gui::Ui& in) {
          (void)Slider(Bind<double>::value(b), 0.0, 100.0).show_fill().id(gui::Id::from_hash(5)).show_at(in, {{20, 170}, {320, 194}});
          (void)Slider(Bind<double>::value(b), 0.0, 100.0).pointer_thumb().id(gui::Id::from_hash(6)).show_at(in, {{20, 200}, {320, 224}});
        });
        // A theme whose knobs are tabs: an upright thumb over the filled groove.
        tovrin_ui_contract::runtime::env::Env tab = tovrin_ui_contract::runtime::env::Env::of(ui);
        auto& inherited = tab.local_mut().inherited_mut();
        // Two nested layers are copied, the interface tokens and the theme tokens inside them,
        // since both are held by shared pointers and the other sliders still use the originals.
        auto tokens = std::make_shared<tovrin_ui_contract::runtime::theme::tokens::UiTokens>(*inherited.tokens);
        auto knob = std::make_shared<tovrin_theme::tokens::Tokens>(*tokens->tokens);
        knob->shape.knob = tovrin_theme::tokens::KnobShape::Tab;
        tokens->tokens = std::move(knob);
        // The key is computed after the new theme is in place, and the environment's key after the
        // tokens are. In the other order the keys would still describe the theme with round knobs.
        tokens->key = tovrin_ui_contract::runtime::theme::tokens::fingerprint(*tokens->tokens, *tokens->groups, tokens->contrast,
                                                                      tokens->density, tokens->icons);
        inherited.tokens = std::move(tokens);
        tab.local_mut().recompute_key();
        tovrin_ui_contract::runtime::env::Env::run_in(ui, tab, [&](gui::Ui& in) {
          (void)Slider(Bind<double>::value(a), 0.0, 100.0).show_fill().id(gui::Id::from_hash(7)).show_at(in, {{20, 230}, {320, 254}});
        });
      });
    });
    // The white background is fixed here, so the picture does not depend on what lies behind the
    // panel.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  (void)gui::png::write_file("/tmp/slider_sheet.png", image);
  golden::expect_matches_golden(image, "slider_sheet");
}

}  // namespace
}  // namespace slider_test
