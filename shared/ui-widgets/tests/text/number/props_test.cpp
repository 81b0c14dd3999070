// A number field's arithmetic: the rule it builds from the units, its shown decimals, steps by
// key and wheel, a held chevron's repeats, range alerts, sameness, scrub drags, popups' values,
// unit texts and the paddings that give way.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <tovrin_behavior/press.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_widgets/text/number/props.hpp"

namespace number_props_test {
namespace {

namespace n = tovrin_ui_widgets::text::number;
namespace units = tovrin_ui_contract::runtime::env::units;
using n::NumberProps;
using n::ShownDecimals;
using tovrin_ui_contract::runtime::env::label::Label;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite double, which alerts and drags report in place of an infinite bound.
constexpr double BIG = std::numeric_limits<double>::max();

// `words` must stay above `units`: members are initialized in the order of declaration, and
// `units` is built from `words`.
struct Env {
  std::shared_ptr<const tovrin_i18n::words::Words> words = std::make_shared<const tovrin_i18n::words::Words>();
  units::Units units = units::Units::new_(nullptr, units::english_words(), words, false);
};

NumberProps with_step(double step, std::optional<std::pair<double, double>> range = std::nullopt) {
  NumberProps p;
  p.step = step;
  p.range = range;
  return p;
}

TEST(NumberProps, StepsLandOnTheGridInTheStepDirection) {
  struct Case {
    const char* name;
    NumberProps props;
    std::optional<double> from;
    std::int32_t count;
    double multiplier;
    double to;
  };
  NumberProps scaled = with_step(1.0);
  // The grid applies to the shown number: a stored 0.25 shows as 25, steps to 26 and is stored as
  // 0.26.
  scaled.scale = 100.0;
  NumberProps stepper = with_step(1.0, std::pair{0.0, 10.0});
  // A custom stepper replaces the grid but not the range: 4 × 3 = 12 is clamped to 10, while 4 ×
  // 0.5 = 2 stays.
  stepper.stepper = [](std::int32_t c, double v, double m) { return v * (c > 0 ? 3.0 : 0.5) * m; };
  // A coarse step uses a grid ten times as wide, so 3 goes to 10 and not 13. Without a value,
  // stepping starts from the low bound 5: up gives 6, and down is clamped to 5. A step that is not
  // positive counts as 1.
  const Case cases[] = {
      {"off the grid up", with_step(0.5), 1.2, 1, 1, 1.5},
      {"off the grid down", with_step(0.5), 1.2, -1, 1, 1.0},
      {"on the grid up", with_step(0.5), 1.5, 1, 1, 2.0},
      {"on the grid down", with_step(0.5), 1.5, -1, 1, 1.0},
      {"coarse from 3", with_step(1.0), 3.0, 1, 10, 10.0},
      {"coarse again", with_step(1.0), 10.0, 1, 10, 20.0},
      {"float error", with_step(0.1), 0.30000000000000004, 1, 1, 0.4},
      {"no value up", with_step(1.0, std::pair{5.0, 10.0}), std::nullopt, 1, 1, 6.0},
      {"no value down", with_step(1.0, std::pair{5.0, 10.0}), std::nullopt, -1, 1, 5.0},
      {"range in either order", with_step(1.0, std::pair{10.0, 5.0}), 10.0, 1, 1, 10.0},
      {"scaled", scaled, 0.25, 1, 1, 0.26},
      {"NaN steps from zero", with_step(1.0), NaN, 1, 1, 1.0},
      {"bad step is 1", with_step(-2.0), 0.0, 1, 1, 1.0},
      {"stepper clamped", stepper, 4.0, 1, 1, 10.0},
      {"stepper", stepper, 4.0, -1, 1, 2.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.props.stepped(c.from, c.count, c.multiplier), c.to) << c.name;
}

TEST(NumberProps, ModifiersPickTheMultiplier) {
  NumberProps whole;  // step 1, three decimals shown: fine steps allowed
  NumberProps pixels;
  pixels.unit = units::PIXELS;  // no decimals shown
  struct Case {
    bool shift, alt, wheel;
    double whole, pixels;
  };
  // Alt gives a tenth by key only where decimals are shown, so pixels stay at 1, but by wheel it
  // gives a tenth for both. Shift with Alt gives 1 even for pixels, where Alt alone changes
  // nothing.
  for (const Case& c : {Case{false, false, false, 1, 1}, Case{true, false, false, 10, 10},
                       Case{false, true, false, 0.1, 1}, Case{true, true, false, 1, 1},
                       Case{false, true, true, 0.1, 0.1}, Case{true, false, true, 10, 10}}) {
    EXPECT_EQ(whole.step_multiplier(c.shift, c.alt, c.wheel), c.whole) << c.shift << c.alt << c.wheel;
    EXPECT_EQ(pixels.step_multiplier(c.shift, c.alt, c.wheel), c.pixels) << c.shift << c.alt << c.wheel;
  }
}

TEST(NumberProps, KeysWheelAxisCancelReasonsAndReset) {
  NumberProps p;
  struct Case {
    n::Move move;
    bool shift, alt;
    std::int32_t direction;
    double multiplier;
  };
  // Left and Right ignore Shift, and the Page keys are already ten times, so Shift does not
  // multiply them again. Home and End have direction 0, meaning no step.
  for (const Case& c : {Case{n::Move::Left, true, false, -1, 1}, Case{n::Move::Right, false, false, 1, 1},
                        Case{n::Move::Up, true, false, 1, 10}, Case{n::Move::Down, false, true, -1, 0.1},
                        Case{n::Move::PageUp, false, false, 1, 10}, Case{n::Move::PageDown, true, false, -1, 10},
                        Case{n::Move::Home, false, false, 0, 1}, Case{n::Move::End, true, true, 0, 1}}) {
    const n::KeyStep k = p.key_step(c.move, c.shift, c.alt);
    EXPECT_EQ(k.direction, c.direction) << static_cast<int>(c.move);
    EXPECT_EQ(k.multiplier, c.multiplier) << static_cast<int>(c.move);
  }
  // The vertical delta wins when it is not zero, and it keeps its sign in a right-to-left layout.
  EXPECT_EQ(n::wheel_delta(2.0, -1.0, true), -1.0);
  EXPECT_EQ(n::wheel_delta(2.0, 0.0, false), 2.0);
  EXPECT_EQ(n::wheel_delta(2.0, 0.0, true), -2.0);  // only a horizontal delta turns right to left
  using tovrin_behavior::press::PressCancel;
  using tovrin_behavior::value::CancelReason;
  // A scrub that ended without any press cancel is taken as Escape.
  EXPECT_EQ(n::scrub_cancel_reason(std::nullopt), CancelReason::Escaped);
  EXPECT_EQ(n::scrub_cancel_reason(PressCancel::SOURCE_CANCELLED), CancelReason::Gone);
  EXPECT_EQ(n::scrub_cancel_reason(PressCancel::DRAG_OR_PLATFORM), CancelReason::Lost);
  using Shown = std::optional<std::optional<double>>;
  // Two levels of optional: the outer one empty counts as differing here, while the inner one
  // empty is a field without a value, which equals a reset that has none.
  EXPECT_TRUE(n::differs_from_reset(std::nullopt, 1.0));
  EXPECT_TRUE(n::differs_from_reset(Shown{std::optional<double>{}}, 1.0));
  EXPECT_FALSE(n::differs_from_reset(Shown{std::optional<double>{}}, std::nullopt));
  EXPECT_TRUE(n::differs_from_reset(Shown{2.0}, std::nullopt));
  EXPECT_TRUE(n::differs_from_reset(Shown{2.0}, 1.0));
  EXPECT_FALSE(n::differs_from_reset(Shown{1.0}, 1.0));
}

// The second argument gives the direction, the third the amount of notches and the last the
// multiplier. An empty result means that nothing changes.
TEST(NumberProps, WheelRoundsToATenthOfTheStepAndCallsTheStepperOnce) {
  NumberProps pixels = with_step(1.0, std::pair{0.0, 10.0});
  pixels.unit = units::PIXELS;
  // Pixels show no decimals, yet the wheel's tenth is kept: 2 + 0.1 = 2.1.
  EXPECT_DOUBLE_EQ(*pixels.wheeled(2.0, 1.0, 1.0, 0.1), 2.1);
  EXPECT_DOUBLE_EQ(*pixels.wheeled(2.0, -3.0, 3.7, 1.0), 0.0);  // three notches, clamped
  // 0.2 of a notch still counts as one, and a missing value starts from 0.
  EXPECT_DOUBLE_EQ(*pixels.wheeled(std::nullopt, 1.0, 0.2, 1.0), 1.0);  // at least one notch
  EXPECT_EQ(pixels.wheeled(10.0, 1.0, 1.0, 1.0), std::nullopt);  // clamped equal: no change
  EXPECT_EQ(pixels.wheeled(2.0, 0.0, 1.0, 1.0), std::nullopt);

  // Records the arguments of each call, so the test can tell how often the stepper ran and with
  // what.
  std::vector<std::pair<std::int32_t, double>> calls;
  NumberProps stepped = pixels;
  stepped.stepper = [&](std::int32_t c, double v, double m) {
    calls.emplace_back(c, m);
    return v + c * 2.0;
  };
  // Four notches at ten times still reach the stepper as a single call with count -1 and
  // multiplier 1, and 2 - 2 = 0.
  EXPECT_DOUBLE_EQ(*stepped.wheeled(2.0, -1.0, 4.0, 10.0), 0.0);
  // 10 + 1 is clamped back to 10, so this ends before the stepper is called.
  EXPECT_EQ(stepped.wheeled(10.0, 1.0, 1.0, 1.0), std::nullopt);
  ASSERT_EQ(calls.size(), 1U);  // not called when the clamped sum equals the value
  EXPECT_EQ(calls[0], (std::pair<std::int32_t, double>{-1, 1.0}));
}

// The arguments are the press time, the present time, the time since the last pass and whether the
// press came in this one. Steps are the repeats due in that last stretch: from 0.5 to 0.8 s they
// fall at 0.51, 0.57, 0.63, 0.69 and 0.75 s, which makes 5.
TEST(NumberProps, HeldChevronRepeats) {
  struct Case {
    const char* name;
    double t, dt;
    bool pressed_now;
    std::uint64_t steps;
  };
  const Case cases[] = {
      {"the press", 0.0, 0.0, true, 1},     {"before the first repeat", 0.4, 0.4, false, 0},
      {"first repeat", 0.45, 0.05, false, 1}, {"no repeat due", 0.5, 0.05, false, 0},
      {"a late pass catches up", 0.8, 0.3, false, 5}, {"from 0.5 to 1", 1.0, 0.5, false, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(n::chevron_run(0.0, c.t, c.dt, c.pressed_now).steps, c.steps) << c.name;
  // Held for 1 s in passes every 1/128 s (times a clock holds exactly): 11 steps in all.
  std::uint64_t total = n::chevron_run(0.0, 0.0, 0.0, true).steps;
  // Adding up many short passes shows that no repeat is lost or counted twice at a pass boundary:
  // the press and the ten repeats from 0.45 to 0.99 s.
  for (int i = 1; i <= 128; ++i) total += n::chevron_run(0.0, i / 128.0, 1 / 128.0, false).steps;
  EXPECT_EQ(total, 11U);
  // The wait until the next repeat: 0.45 - 0.1 = 0.35 s here, and 0.51 - 0.5 = 0.01 s below.
  EXPECT_NEAR(n::chevron_run(0.0, 0.1, 0.1, false).next_in, 0.35, 1e-12);
  EXPECT_NEAR(n::chevron_run(0.0, 0.5, 0.05, false).next_in, 0.01, 1e-12);
  EXPECT_EQ(n::chevron_run(0.0, 1e12, 1.0, false).steps, 0U);  // the repeats stop counting
}

TEST(NumberProps, ShownDecimals) {
  struct Case {
    const char* name;
    NumberProps props;
    ShownDecimals d;
  };
  // Builds props inside the table, so each case states just what differs from a plain field.
  auto with = [](auto f) {
    NumberProps p;
    f(p);
    return p;
  };
  // The pairs are the fewest and the most decimals shown. A fixed count sets both, a request for
  // 20 is cut to 12, and a codec of the field's own wins over `fixed_decimals`.
  const Case cases[] = {
      {"plain", NumberProps{}, {0, 3}},
      {"millimetres", with([](NumberProps& p) { p.unit = units::MILLIMETRES; }), {0, 2}},
      {"pixels", with([](NumberProps& p) { p.unit = units::PIXELS; }), {0, 0}},
      {"metres", with([](NumberProps& p) { p.unit = units::METRES; }), {0, 4}},
      {"inches", with([](NumberProps& p) { p.unit = units::INCHES; }), {0, 3}},
      {"degrees", with([](NumberProps& p) { p.unit = units::DEGREES; }), {0, 1}},
      {"fixed", with([](NumberProps& p) { p.fixed_decimals = 2; }), {2, 2}},
      {"at most 12", with([](NumberProps& p) { p.max_decimals = 20; }), {0, 12}},
      {"percent", with([](NumberProps& p) { p.unit = units::PERCENT; }), {1, 1}},
      {"whole percent", with([](NumberProps& p) { p.unit = units::PERCENT; p.round_to = 0; }), {0, 0}},
      {"alt percent", with([](NumberProps& p) { p.unit = units::PERCENT; p.alt_decimals = true; }), {0, 0}},
      {"alt length pixels", with([](NumberProps& p) { p.unit = units::PIXELS; p.alt_decimals = true; p.length_unit = units::LengthSpec{}; }), {0, 3}},
      {"alt length millimetres", with([](NumberProps& p) { p.unit = units::MILLIMETRES; p.alt_decimals = true; p.length_unit = units::LengthSpec{}; }), {0, 4}},
      {"own codec", with([](NumberProps& p) { p.codec = tovrin_behavior::codec::NumberCodec{}; p.codec->decimals = 5; p.fixed_decimals = 1; }), {0, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.props.shown_decimals(), c.d) << c.name;
}

TEST(NumberProps, RuleFromTheUnits) {
  const Env env;
  NumberProps mm;
  mm.unit = units::MILLIMETRES;
  // Given high end first, and in stored numbers; with scale 2 the rule below holds the shown
  // bounds in order, 2 × 2 = 4 and 10 × 2 = 20.
  mm.range = std::pair{10.0, 2.0};
  mm.scale = 2.0;
  mm.step = 0.0;
  const n::Ruled r = mm.ruled(env.units, *env.words, true);
  EXPECT_EQ(r.min, 4.0);
  EXPECT_EQ(r.max, 20.0);
  // A step of 0 would never move the value, so 1 takes its place.
  EXPECT_EQ(r.step, 1.0);
  EXPECT_TRUE(r.needs_value);
  EXPECT_EQ(r.codec.decimals, 2U);
  EXPECT_FALSE(r.affixes);  // the unit is a label beside the text
  EXPECT_DOUBLE_EQ(r.parse("1 cm", std::nullopt).value, 5.0);  // 10 mm shown, 5 stored

  mm.units_in_text = true;
  EXPECT_EQ(mm.ruled(env.units, *env.words, false).affixes, env.units.affixes(units::MILLIMETRES));
  // A unit label of the field's own replaces the unit's symbol. `%` is joined straight to the
  // number, while `mm` below gets a space before it.
  mm.unit_label = Label::text("%");
  EXPECT_EQ(mm.ruled(env.units, *env.words, false).affixes->second, "%");
  mm.unit_label = Label::text("mm");
  EXPECT_EQ(mm.ruled(env.units, *env.words, false).affixes->second, " mm");
  // Hiding the unit wins even though `units_in_text` is still set.
  mm.hides_unit = true;
  EXPECT_FALSE(mm.ruled(env.units, *env.words, false).affixes);

  NumberProps pct;
  pct.percent = true;
  pct.unit = units::PERCENT;
  const n::Ruled pr = pct.ruled(env.units, *env.words, false);
  // A percent field writes its sign in the text without `units_in_text` being asked for.
  EXPECT_EQ(pr.affixes->second, env.units.symbol(units::PERCENT));
  EXPECT_TRUE(pr.codec.keep_zeros);
}

TEST(NumberProps, BoundsThatAreNotNumbers) {
  struct Case {
    std::pair<double, double> range;
    double lo, hi;
  };
  // A bound that is NaN takes the other bound's value, so {NaN, 5} allows just 5; when both are
  // NaN the range is open.
  for (const Case& c : {Case{{NaN, 5.0}, 5.0, 5.0}, Case{{3.0, NaN}, 3.0, 3.0}, Case{{NaN, NaN}, -INF, INF},
                       Case{{-INF, 2.0}, -INF, 2.0}}) {
    NumberProps p;
    p.range = c.range;
    EXPECT_EQ(p.bounds().lo, c.lo);
    EXPECT_EQ(p.bounds().hi, c.hi);
    // Stepping without a value must give a number even when the low bound to start from is
    // infinite.
    EXPECT_FALSE(std::isnan(p.stepped(std::nullopt, 1, 1.0)));
  }
}

TEST(NumberProps, SettleCopiesTheSwitchesAndTheLengthScale) {
  const Env env;
  NumberProps p;
  p.settle(n::AppValues().with(n::value::UnitsInText{true}).with(n::value::AltDecimals{true}), env.units);
  EXPECT_TRUE(p.units_in_text);
  EXPECT_TRUE(p.alt_decimals);
  p.percent = true;
  // Settling again overwrites the earlier switches: percent turns `units_in_text` off though it is
  // asked for, and `alt_decimals`, now absent, falls back to false.
  p.settle(n::AppValues().with(n::value::UnitsInText{true}), env.units);
  EXPECT_FALSE(p.units_in_text);
  EXPECT_FALSE(p.alt_decimals);

  NumberProps len;
  len.length_unit = units::LengthSpec{72.0, units::POINTS, units::INCHES, units::MILLIMETRES};
  len.settle(n::AppValues(), env.units);
  EXPECT_EQ(len.scale, env.units.length_scale(*len.length_unit).value_or(1.0));
  len.length_unit = units::LengthSpec{};  // a length the units do not know
  // A leftover scale, set on purpose to show that it is replaced by 1 and not kept.
  len.scale = 7.0;
  len.settle(n::AppValues(), env.units);
  EXPECT_EQ(len.scale, 1.0);
}

TEST(NumberProps, RangeAlertAndSameness) {
  NumberProps p = with_step(1.0, std::pair{0.0, 100.0});
  const n::RangeAlert a = p.range_alert(true, 150.0, 100.0);
  EXPECT_EQ(a.typed, 150.0);
  EXPECT_EQ(a.inserted, 100.0);
  EXPECT_EQ(a.low, 0.0);
  EXPECT_EQ(a.high, 100.0);
  EXPECT_FALSE(a.integer);
  EXPECT_EQ(p.range_alert(false, -5.0, 0.0).inserted, 0.0);
  NumberProps open;
  open.range = std::pair{-INF, INF};
  open.round_to = 0;
  const n::RangeAlert b = open.range_alert(false, 1.0, 0.0);
  // The alert carries finite limits even for an open range.
  EXPECT_EQ(b.low, -BIG);
  EXPECT_EQ(b.high, BIG);
  // Rounding to 0 decimals makes this an alert about whole numbers.
  EXPECT_TRUE(b.integer);

  NumberProps three;  // three decimals shown
  // Both round to 0.123 at three decimals, so the difference cannot be seen.
  EXPECT_TRUE(three.same(0.123456, 0.123457));
  EXPECT_FALSE(three.same(0.123, 0.124));
  EXPECT_TRUE(three.same(std::nullopt, std::nullopt));
  EXPECT_FALSE(three.same(std::nullopt, 0.0));
  // NaN never equals itself under `==`; here two of them count as the same, so such a value does
  // not look changed on each comparison.
  EXPECT_TRUE(three.same(NaN, NaN));
  three.fixed_decimals = 400;
  EXPECT_FALSE(three.same(1e-300, 2e-300));  // no factor to round with: compared as they are
}

TEST(NumberProps, AssistiveValuesAreClampedIntoTheReportedBounds) {
  NumberProps p = with_step(1.0, std::pair{0.0, 10.0});
  p.scale = 2.0;
  // The request is in shown numbers: 50 is clamped to the shown top 20 and stored as 20 / 2 = 10.
  EXPECT_EQ(p.requested(50.0), 10.0);
  EXPECT_EQ(p.requested(4.0), 2.0);
  // Numbers that are not finite are refused outright, not clamped to a bound.
  EXPECT_EQ(p.requested(NaN), std::nullopt);
  EXPECT_EQ(p.requested(INF), std::nullopt);
  NumberProps open;
  EXPECT_EQ(open.requested(1e308), 1e308);
}

TEST(NumberProps, ScrubDrags) {
  using tovrin_behavior::value_drag::DragReport;
  NumberProps p = with_step(0.5);
  // Reports a drag `dx` points to the right of its origin and returns the value it gives. It reads
  // the result without a check, so it suits drags that do produce a value.
  auto drag = [](const tovrin_behavior::value_drag::ValueDrag& d, float dx, bool fine, bool coarse, double start) {
    DragReport r;
    r.phase = DragReport::Phase::Dragging;
    r.origin = {100.0F, 10.0F};
    r.pos = {100.0F + dx, 10.0F};
    r.fine = fine;
    r.coarse = coarse;
    return *d.value_shifted(r, false, start, {});
  };
  const auto label = p.label_drag();
  // The label moves the value by one step per point: 10 × 0.5 = 5, ten times that when coarse and
  // a tenth when fine.
  EXPECT_DOUBLE_EQ(drag(label, 10.0F, false, false, 0.0), 5.0);
  EXPECT_DOUBLE_EQ(drag(label, 10.0F, false, true, 0.0), 50.0);
  EXPECT_DOUBLE_EQ(drag(label, 10.0F, true, false, 0.0), 0.5);
  EXPECT_DOUBLE_EQ(drag(label, 10.0F, true, true, 0.0), 0.5);  // Alt wins
  EXPECT_EQ(label.min, -BIG);
  EXPECT_EQ(label.max, BIG);

  EXPECT_FALSE(p.slider_drag());
  p.slider = n::popups::SliderRange{0.0, 100.0};
  EXPECT_FALSE(p.slider_drag());  // no width to span
  p.slider_width = 200.0F;
  const auto slider = *p.slider_drag();
  // The slider maps its width onto its range, 50 / 200 × 100 = 25. Coarse makes no difference to
  // it, and fine takes a tenth.
  EXPECT_DOUBLE_EQ(drag(slider, 50.0F, false, false, 0.0), 25.0);
  EXPECT_DOUBLE_EQ(drag(slider, 50.0F, false, true, 0.0), 25.0);
  EXPECT_DOUBLE_EQ(drag(slider, 50.0F, true, false, 0.0), 2.5);

  NumberProps px;
  px.unit = units::PIXELS;
  px.scale = 2.0;
  // A drag needs a number to start from, so a missing value or NaN counts as 0.
  EXPECT_EQ(px.to_drag(std::nullopt), 0.0);
  EXPECT_EQ(px.to_drag(NaN), 0.0);
  EXPECT_EQ(px.to_drag(3.0), 6.0);
  EXPECT_EQ(px.from_drag(7.4), 3.5);  // rounded to the shown 0 decimals, then unscaled
}

TEST(NumberProps, PopupValuesStayInTheFieldRange) {
  NumberProps p = with_step(2.0, std::pair{0.0, 10.0});
  p.slider = n::popups::SliderRange{0.0, 100.0};
  EXPECT_EQ(p.slider_start(std::nullopt), 10.0);  // the middle 50, clamped
  EXPECT_EQ(p.slider_start(4.0), 4.0);
  // The slider runs to 100, but a value picked there still has to fit the field's own top of 10.
  EXPECT_EQ(p.clamped_stored(40.0), 10.0);
  EXPECT_EQ(p.slider_popup_step(), std::nullopt);
  p.slider_steps = true;
  p.scale = 4.0;
  // The step in stored numbers: 2 / 4 = 0.5.
  EXPECT_EQ(p.slider_popup_step(), 0.5);
  NumberProps none;
  EXPECT_EQ(none.slider_start(std::nullopt), std::nullopt);
}

TEST(NumberProps, UnitTextsAndPlaceholders) {
  const Env env;
  NumberProps mm;
  mm.unit = units::MILLIMETRES;
  const std::string symbol = env.units.symbol(units::MILLIMETRES);
  ASSERT_TRUE(mm.unit_label_of(env.units));
  EXPECT_EQ(mm.unit_label_of(env.units)->text(*env.words), symbol);
  EXPECT_TRUE(mm.painted_unit(env.units, true, 2.0));
  EXPECT_TRUE(mm.painted_unit(env.units, true, std::nullopt));
  // An infinite value gets no unit beside it.
  EXPECT_FALSE(mm.painted_unit(env.units, true, INF));
  EXPECT_FALSE(mm.painted_unit(env.units, false, std::nullopt));
  EXPECT_EQ(mm.derived_text("2.5", env.units, *env.words), "(2.5 " + symbol + ")");
  mm.shows_derived_text = true;
  // The parentheses already hold the unit, so painting it as well would show it twice; without a
  // value there are none, and the unit comes back.
  EXPECT_FALSE(mm.painted_unit(env.units, true, 2.0));
  EXPECT_TRUE(mm.painted_unit(env.units, true, std::nullopt));
  mm.unit_label = Label::text("");
  // An empty unit label still leaves the space that separates it from the number.
  EXPECT_EQ(mm.derived_text("2.5", env.units, *env.words), "(2.5 )");
  mm.units_in_text = true;
  EXPECT_FALSE(mm.painted_unit(env.units, true, std::nullopt));
  // With units in the text the number brings its own unit, so none is added here.
  EXPECT_EQ(mm.derived_text("2.5", env.units, *env.words), "(2.5)");

  NumberProps p;
  auto text = [&](const std::optional<Label>& l) { return l ? l->text(*env.words) : std::string("none"); };
  EXPECT_EQ(text(p.placeholder(false, std::nullopt)), "\u2014");
  p.mixed = true;
  EXPECT_EQ(text(p.placeholder(false, std::nullopt)), "Mixed");
  // `mixed` is still set, but NaN shows the dash instead.
  EXPECT_EQ(text(p.placeholder(true, NaN)), "\u2014");
  EXPECT_EQ(text(p.placeholder(true, std::nullopt)), "none");
  p.automatic = true;
  EXPECT_EQ(text(p.placeholder(true, std::nullopt)), "Auto");
  // Percent takes precedence over `automatic`, which is still on.
  p.percent = true;
  EXPECT_EQ(text(p.placeholder(true, std::nullopt)), "\u2014");
}

TEST(NumberProps, PaddingsGiveWayBeforeTheTextIsCut) {
  struct Case {
    float left, right, needed, room;
    float gives_left, gives_right;
  };
  // The paddings give up what is missing in proportion to their size: 108 in a room of 100 lacks
  // 8, and 4 and 12 give 2 and 6. They give no more than they have, so lacking 100 takes just 8
  // and 8.
  for (const Case& c : {Case{8, 8, 110, 100, 5, 5}, Case{8, 8, 100, 100, 0, 0}, Case{8, 8, 200, 100, 8, 8},
                       Case{0, 0, 200, 100, 0, 0}, Case{4, 12, 108, 100, 2, 6}}) {
    const auto [l, r] = n::paddings_giving_way(c.left, c.right, c.needed, c.room);
    EXPECT_FLOAT_EQ(l, c.gives_left) << c.needed;
    EXPECT_FLOAT_EQ(r, c.gives_right) << c.needed;
  }
  // Without a standard width the parts are simply added: 30 + 10 + 20 = 60.
  EXPECT_EQ(n::measured_width(30, 10, 20, std::nullopt), 60.0F);  // in a column group
  EXPECT_EQ(n::measured_width(30, 10, 20, 80.0F), 80.0F);          // never below the standard width
  EXPECT_EQ(n::measured_width(100, 10, 20, 80.0F), 100.0F);        // widened only by the adornments
  // A standard width that is NaN is treated as if none were given.
  EXPECT_EQ(n::measured_width(30, 10, 20, NaN), 60.0F);
}

}  // namespace
}  // namespace number_props_test
