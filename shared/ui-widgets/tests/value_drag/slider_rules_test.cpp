// The slider's editing rules: key steps, wheel notches and assistive requests over every kind of
// scale, from a shown value or none.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <tovrin_ui_widgets/value_drag/slider_rules.hpp>

namespace slider_rules_test {
namespace {

namespace slider = tovrin_ui_widgets::value_drag::slider;
namespace track = tovrin_ui_widgets::value_drag::track;
using slider::StepDirection;
using track::Scale;
using track::SliderScale;

TEST(SliderKeys, StepFromTheShownValue) {
  // No step is given here, so the expected moves come from the range: a hundredth of 100 is 1, a
  // page is 10 and a fine step is 0.1.
  const Scale hundred = Scale::of(0, 100, {}, {});
  // The grid is 0, 3, 6, 9. From 5, a step right reaches 8 and snaps to 9; a step left reaches 2
  // and snaps to 3.
  const Scale thirds = Scale::of(0, 10, 3.0, {});
  // The range spans three decades, so a tenth of the track is 0.3 of a decade: a coarse step from
  // 10 lands on 10^1.3, while a plain one lands on 10^1.1.
  const Scale log = Scale::of(1, 1000, {}, SliderScale::log());
  const Scale ten = Scale::of(0, 10, {}, {});
  struct Case {
    const char* name;
    Scale scale;
    std::optional<double> shown;
    StepDirection direction;
    bool coarse, fine;
    double want;
  };
  // Coarse and fine together cancel out, so 50 goes left to 49. With no shown value the step
  // starts from 5, the middle of 0 to 10, and adds 0.1.
  const std::vector<Case> cases{
      {"right", hundred, 50, StepDirection::Right, false, false, 51},
      {"shift right: a page", hundred, 50, StepDirection::Right, true, false, 60},
      {"fine alone: a tenth", hundred, 50, StepDirection::Right, false, true, 50.1},
      {"both marks: the base", hundred, 50, StepDirection::Left, true, true, 49},
      {"page down", hundred, 50, StepDirection::PageDown, false, false, 40},
      {"page up ignores the marks", hundred, 50, StepDirection::PageUp, false, true, 60},
      {"end", hundred, 50, StepDirection::ToEnd, false, false, 100},
      {"start", hundred, 50, StepDirection::ToStart, false, false, 0},
      {"up past the end is clamped", hundred, 99.5, StepDirection::Up, false, false, 100},
      {"off the grid, right", thirds, 5, StepDirection::Right, false, false, 9},
      {"off the grid, left", thirds, 5, StepDirection::Left, false, false, 3},
      {"log: a tenth of a decade", log, 10, StepDirection::Right, false, false, std::pow(10.0, 1.1)},
      {"log: shift moves a tenth of the track", log, 10, StepDirection::Right, true, false, std::pow(10.0, 1.3)},
      {"log: home", log, 10, StepDirection::ToStart, false, false, 1},
      {"no shown value starts at the middle", ten, std::nullopt, StepDirection::Right, false, false, 5.1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(slider::key_step(c.scale, c.shown, c.direction, c.coarse, c.fine), c.want, 1e-9) << c.name;
  }
  // Two steps in one pass: the second from what the first set.
  EXPECT_DOUBLE_EQ(slider::key_step(hundred, slider::key_step(hundred, 50, StepDirection::Right, false, false),
                                    StepDirection::Right, false, false),
                   52);
}

TEST(SliderWheel, NotchesMoveByTheStepTheirCountAndTheMarks) {
  const Scale hundred = Scale::of(0, 100, {}, {});
  // Three lines in one notch count as three steps of 1. The coarse mark makes that 3 times 10, the
  // fine mark 3 times 0.1.
  EXPECT_DOUBLE_EQ(slider::wheel_step(hundred, 50, std::nullopt, 1.0F, 3.0F, false, false), 53);
  EXPECT_DOUBLE_EQ(slider::wheel_step(hundred, 50, std::nullopt, 1.0F, 3.0F, true, false), 80);
  EXPECT_NEAR(slider::wheel_step(hundred, 50, std::nullopt, 1.0F, 3.0F, false, true), 50.3, 1e-9);
  // The delta gives the direction and the count gives the size. A count of 0 still moves one step,
  // so a small turn is not lost.
  EXPECT_DOUBLE_EQ(slider::wheel_step(hundred, 50, std::nullopt, -1.0F, 0.0F, false, false), 49) << "at least a notch";
  EXPECT_DOUBLE_EQ(slider::wheel_step(hundred, 50, 5.0, 1.0F, 1.0F, false, false), 55) << "its own notch amount";
  // Without a delta there is no direction, so the count of 2 has no effect.
  EXPECT_DOUBLE_EQ(slider::wheel_step(hundred, 50, std::nullopt, 0.0F, 2.0F, false, false), 50) << "no delta, no move";
}

TEST(SliderAssistive, RequestsAreClampedAndSnapped) {
  const Scale halves = Scale::of(0, 10, 0.5, {});
  EXPECT_DOUBLE_EQ(slider::assistive_value(halves, 7.3), 7.5);
  EXPECT_DOUBLE_EQ(slider::assistive_value(halves, 42), 10);
  // Requests that are not finite land on the lower end. Infinity is therefore not clamped to 10
  // the way 42 is.
  EXPECT_DOUBLE_EQ(slider::assistive_value(halves, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_DOUBLE_EQ(slider::assistive_value(halves, std::numeric_limits<double>::infinity()), 0);
  const Scale log = Scale::of(1, 1000, {}, SliderScale::log());
  // The request is taken as a value and not as a position along the logarithmic track, so 20 comes
  // back as 20.
  EXPECT_DOUBLE_EQ(slider::assistive_value(log, 20), 20) << "a value in every scale";
}

// Bad ranges, steps and scales never give a value outside the range.
TEST(SliderKeys, BadPropsStayInTheRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // These are a reversed range with a negative step, an empty range with a zero step, a NaN end,
  // and a logarithmic scale that starts at 0.
  for (const Scale s : {Scale::of(10, 0, -1.0, {}), Scale::of(5, 5, 0.0, SliderScale::log()),
                        Scale::of(nan, 3, nan, SliderScale::power(0.0F)), Scale::of(0, 1, inf, SliderScale::log())}) {
    // The directions are reached by casting 0 to 7, so a direction numbered beyond that would need
    // a higher bound here.
    for (int d = 0; d < 8; ++d) {
      for (const std::optional<double> shown : {std::optional<double>{}, std::optional<double>{nan}, std::optional<double>{-inf}}) {
        const double v = slider::key_step(s, shown, static_cast<StepDirection>(d), d % 2 == 0, false);
        // The bounds come from the built scale, not from the arguments, because those may be
        // reversed or NaN. A NaN result fails as well, since its comparisons are false.
        EXPECT_TRUE(v >= s.min && v <= s.max) << v;
        const double w = slider::wheel_step(s, shown, nan, -2.0F, nan, true, false);
        EXPECT_TRUE(w >= s.min && w <= s.max) << w;
      }
    }
  }
}

}  // namespace
}  // namespace slider_rules_test
