// The slider track's value model: the settled scale, its mappings and grid, mark snapping, the
// thumb a press picks, and random positions that never settle outside the range or off the grid.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include <tovrin_ui_widgets/value_drag/track.hpp>

namespace track_test {
namespace {

namespace track = tovrin_ui_widgets::value_drag::track;
using track::PickHit;
using track::Scale;
using track::SliderScale;

// Worked examples pin down how slider props become a scale and how pointer positions become
// values, then a random loop checks the general rules. Scale::of settles the raw bounds, step and
// kind first, and value_at, fraction_of, settled and pointer_value work from the Scale it returns.
// TrackSpan converts between pixels and fractions, and Pick decides which thumb a press belongs
// to. The tests share nothing but constants, so their order does not matter.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(TrackScale, BuildsASoundScaleFromAnyProps) {
  struct Case {
    const char* name;
    double a, b;
    std::optional<double> step;
    SliderScale scale;
    // Filled in the order step, kind, min, max. An empty kind equals the linear one: the first
    // case passes linear() and expects {}.
    Scale want;
  };
  const std::vector<Case> cases{
      {"swapped range", 10, 0, 1.0, SliderScale::linear(), {1.0, {}, 0, 10}},
      {"zero, negative, NaN and infinite steps count as none", 0, 1, 0.0, {}, {{}, {}, 0, 1}},
      {"negative step", 0, 1, -1.0, {}, {{}, {}, 0, 1}},
      {"NaN step", 0, 1, NaN, {}, {{}, {}, 0, 1}},
      {"infinite step", 0, 1, INF, {}, {{}, {}, 0, 1}},
      {"a subnormal step counts", 0, 1, 5e-324, {}, {5e-324, {}, 0, 1}},
      {"log needs a minimum above 0", 0, 100, {}, SliderScale::log(), {{}, {}, 0, 100}},
      {"log needs a span", 5, 5, {}, SliderScale::log(), {{}, {}, 5, 5}},
      {"log", 1, 1000, {}, SliderScale::log(), {{}, SliderScale::log(), 1, 1000}},
      {"power needs a positive exponent", 0, 1, {}, SliderScale::power(-1.0F), {{}, {}, 0, 1}},
      {"power needs a finite exponent", 0, 1, {}, SliderScale::power(INFINITY), {{}, {}, 0, 1}},
      {"a NaN bound takes the other", NaN, 4, {}, {}, {{}, {}, 4, 4}},
      {"two NaN bounds give 0, 0", NaN, NaN, {}, {}, {{}, {}, 0, 0}},
      {"infinite bounds stay", -INF, 3, {}, {}, {{}, {}, -INF, 3}},
  };
  for (const Case& c : cases) {
    const Scale s = Scale::of(c.a, c.b, c.step, c.scale);
    EXPECT_EQ(s.step, c.want.step) << c.name;
    EXPECT_EQ(s.kind, c.want.kind) << c.name;
    // Infinite bounds compare equal to themselves here, while a NaN that got through would fail,
    // as NaN equals nothing.
    EXPECT_EQ(s.min, c.want.min) << c.name;
    EXPECT_EQ(s.max, c.want.max) << c.name;
  }
}

TEST(TrackScale, MapsValuesAndFractions) {
  const Scale log = Scale::of(1, 1000, {}, SliderScale::log());
  // Halfway along a log scale is the geometric mean of the bounds: 1 * 1000^0.5 = 31.6228.
  EXPECT_NEAR(log.value_at(0.5), 31.6228, 1e-4);
  EXPECT_NEAR(log.middle(), 31.6228, 1e-4);
  EXPECT_NEAR(log.settled(0.5, 1, 1000), 31.6228, 1e-4) << "a fraction on a log scale without step";
  EXPECT_EQ(log.fraction_of(0.5), 0.0) << "below the minimum counts as the minimum";
  EXPECT_NEAR(log.fraction_of(100), 2.0 / 3.0, 1e-9);
  const Scale square = Scale::of(0, 100, {}, SliderScale::power(2.0F));
  // The power applies to the fraction before it is stretched over the range: 100 * 0.5^2 = 25. The
  // inverse takes the root, so 25 maps back to 0.5.
  EXPECT_DOUBLE_EQ(square.value_at(0.5), 25.0);
  EXPECT_DOUBLE_EQ(square.fraction_of(25), 0.5);
  EXPECT_DOUBLE_EQ(square.middle(), 25.0);
  const Scale linear = Scale::of(0, 100, {}, SliderScale::log());
  EXPECT_DOUBLE_EQ(linear.middle(), 50.0) << "a log range from 0 is linear";
  EXPECT_DOUBLE_EQ(linear.fraction_of(-5), 0.0);
  EXPECT_DOUBLE_EQ(linear.fraction_of(500), 1.0);
  // With equal bounds, (value - min) / (max - min) would be 0 / 0, so this range needs its own
  // answer: fraction 0, and the single value 3 for any position.
  const Scale point = Scale::of(3, 3, {}, {});
  EXPECT_EQ(point.fraction_of(3), 0.0);
  EXPECT_EQ(point.settled(9, 3, 3), 3.0);
  EXPECT_EQ(Scale::of(10, 0, 1.0, {}).fraction_of(2.5), Scale::of(0, 10, 1.0, {}).fraction_of(2.5));
}

TEST(TrackScale, SettlesOntoTheRangeAndTheGrid) {
  struct Case {
    Scale scale;
    double position;
    double want;
  };
  // Grid points count from the minimum: 0, 3, 6, 9. The maximum 10 is off the grid but still a
  // place to settle, so 9.6 goes to 10, which is 0.4 away, and not to 9, which is 0.6 away.
  const Scale thirds = Scale::of(0, 10, 3.0, {});
  const Scale unit = Scale::of(0, 1, {}, {});
  const std::vector<Case> cases{
      {thirds, 8.9, 9.0},
      {thirds, 10.0, 10.0},   // the upper candidate 12 is lowered to the maximum
      {thirds, 9.6, 10.0},    // nearer the maximum than 9
      {thirds, 7.5, 9.0},     // a tie goes to the upper grid point
      {thirds, 6.0000000000001, 6.0000000000001},  // on the grid within the tolerance: kept as it is
      {thirds, -4.0, 0.0},
      {unit, 1.7, 1.0},
      {unit, -3.0, 0.0},
      {unit, NaN, 0.0},
      {unit, INF, 0.0},  // a non-finite proposal settles to the minimum
      {unit, -INF, 0.0},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so a position within the grid tolerance has to come back unchanged;
    // rounding it to 6.0 would fail.
    EXPECT_EQ(c.scale.settled(c.position, c.scale.min, c.scale.max), c.want) << c.position;
  }
  // The grid gives 9 first, and the bound 7 then lowers it, although 7 is no grid point of this
  // scale.
  EXPECT_EQ(thirds.settled(8.9, 0, 7), 7.0) << "the caller's bounds come last";
}

TEST(TrackMarks, APointerSnapsOntoTheNearestMarkBeforeTheGrid) {
  const std::vector<double> two_six{2, 6, 9};
  const Scale eights = Scale::of(0, 8, {}, {});
  // The reach of 30 is a distance along the track, here 100 long. Fraction 0.5 is the value 4, and
  // the marks 2 and 6 are each 2 / 8 * 100 = 25 away, so both are within reach.
  const track::MarkValues marks{two_six, 30.0F};
  EXPECT_EQ(track::pointer_value(eights, marks, 100.0F, 0.5), 2.0) << "equal distances: the earlier mark";
  EXPECT_EQ(track::pointer_value(eights, marks, 100.0F, 0.6), 6.0);
  // The pointer is at 7.6, where 9 would be the nearer mark, 17.5 away against 20 for 6. It has to
  // be left out before the nearest one is chosen.
  EXPECT_EQ(track::pointer_value(eights, marks, 100.0F, 0.95), 6.0) << "9 lies outside the range";
  EXPECT_EQ(track::pointer_value(eights, {two_six, 0.0F}, 100.0F, 1.1), 8.0) << "no mark: clamped";

  const std::vector<double> two{2};
  const Scale thirds = Scale::of(0, 10, 3.0, {});
  EXPECT_EQ(track::pointer_value(thirds, {two, 0.0F}, 100.0F, 0.2), 2.0) << "the mark, not the grid";
  // A reach of 0 still takes a mark hit exactly, as above. Here the pointer is at 2.1, one unit of
  // track past the mark, so the grid decides and gives 3.
  EXPECT_EQ(track::pointer_value(thirds, {two, 0.0F}, 100.0F, 0.21), 3.0);
  const std::vector<double> odd{NaN, INF};
  EXPECT_EQ(track::pointer_value(thirds, {odd, 1000.0F}, 100.0F, NaN), 0.0) << "non-finite marks and pointer";
}

TEST(TrackPick, PicksTheThumbAPressNames) {
  using K = PickHit::Kind;
  struct Case {
    const char* name;
    track::Pick pick;
    std::vector<float> thumbs;
    float x;
    std::optional<PickHit> want;
  };
  // A press at most 8 from a thumb's centre is on it, so 58 hits the thumb at 50 and 58.5 does
  // not. In the expected hits, the two numbers are the lowest and highest index of the thumbs
  // named; they differ when thumbs share the spot.
  const track::Pick one{.radius = 8.0F, .stack = 16.0F};
  const std::vector<Case> cases{
      {"no thumbs", one, {}, 5.0F, std::nullopt},
      {"on the thumb, edge included", one, {50.0F}, 58.0F, PickHit{K::OnThumb, 0, 0}},
      {"beside it", one, {50.0F}, 58.5F, PickHit{K::OnTrack, 0, 0}},
      {"stacked thumbs", one, {50.0F, 52.0F, 90.0F}, 51.0F, PickHit{K::Stacked, 0, 1}},
      {"on the track below two: the lower moves", one, {50.0F, 90.0F}, 20.0F, PickHit{K::OnTrack, 0, 0}},
      {"a tie keeps the lower index", one, {40.0F, 60.0F}, 50.0F, PickHit{K::OnTrack, 0, 0}},
      {"between", {.radius = 8.0F, .stack = 16.0F, .between = true}, {40.0F, 60.0F}, 48.5F, PickHit{K::Between, 0, 0}},
      {"a wrap period", {.radius = 8.0F, .stack = 16.0F, .period = 360.0F}, {5.0F, 180.0F}, 358.0F,
       PickHit{K::OnThumb, 0, 0}},
      {"equal positions on the track", one, {70.0F, 70.0F}, 10.0F, PickHit{K::OnTrack, 0, 1}},
  };
  for (const Case& c : cases) {
    const auto got = c.pick.press(c.thumbs, c.x);
    // This has to stop the test on a mismatch: a hit where none was expected would otherwise
    // dereference an empty want below.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->first, *c.want) << c.name;
    }
  }
  // The second part of the result is the press minus the thumb's centre, 44 - 50 = -6.
  EXPECT_FLOAT_EQ(one.press(std::vector<float>{50.0F}, 44.0F)->second, -6.0F);
}

TEST(TrackSpan, InsetsByHalfTheThumbAndMirrorsRightToLeft) {
  const auto ltr = track::TrackSpan::of(0.0F, 120.0F, 20.0F, false);
  EXPECT_FLOAT_EQ(ltr.start, 10.0F);
  EXPECT_FLOAT_EQ(ltr.end, 110.0F);
  EXPECT_DOUBLE_EQ(ltr.fraction_at(35.0F), 0.25);
  EXPECT_FLOAT_EQ(ltr.x_of(0.25), 35.0F);
  // Right to left, fractions count from the right end: (110 - 85) / 100 = 0.25.
  const auto rtl = track::TrackSpan::of(0.0F, 120.0F, 20.0F, true);
  EXPECT_DOUBLE_EQ(rtl.fraction_at(85.0F), 0.25);
  EXPECT_FLOAT_EQ(rtl.x_of(0.25), 85.0F);
  const auto narrow = track::TrackSpan::of(0.0F, 6.0F, 20.0F, false);
  EXPECT_FLOAT_EQ(narrow.start, narrow.end) << "a track narrower than its thumb";
  // The length is held at 1 even though both ends coincide, so dividing by it cannot divide by
  // zero.
  EXPECT_FLOAT_EQ(narrow.length(), 1.0F);
}

// Random props and positions: every settled or pointer value lies in the range and, with a step,
// on the grid, at the range's end or on a mark.
TEST(TrackScale, RandomInputsStayInTheRangeAndOnTheGrid) {
  // A fixed seed repeats the same inputs on each run of a build, so the traced index i is enough
  // to find a failing case again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> any(-1000.0, 1000.0);
  const double odd[] = {NaN, INF, -INF, 0.0, -0.0, 1e-300};
  // About one draw in five is replaced by a special value, so NaN, infinities and both zeros reach
  // the bounds, steps, exponents, marks and positions.
  const auto pick = [&](double p) { return (rng() % 5 == 0) ? odd[rng() % std::size(odd)] : p; };
  for (int i = 0; i < 2000; ++i) {
    const std::optional<double> step = rng() % 3 == 0 ? std::nullopt : std::optional<double>(pick(std::abs(any(rng)) / 50.0));
    const SliderScale kinds[] = {SliderScale::linear(), SliderScale::log(), SliderScale::power(static_cast<float>(pick(any(rng) / 100.0)))};
    const Scale s = Scale::of(pick(any(rng)), pick(any(rng)), step, kinds[rng() % 3]);
    // Scale::of keeps infinite bounds, and the distance from such a minimum gives no usable grid
    // index.
    if (!std::isfinite(s.min) || !std::isfinite(s.max)) continue;
    const std::vector<double> marks{pick(any(rng)), pick(any(rng))};
    const double position = pick(any(rng));
    // The pointer fraction runs from -2 to 2, well past both ends of the track, so clamping is
    // exercised too.
    for (const double v : {s.settled(position, s.min, s.max),
                           track::pointer_value(s, {marks, 20.0F}, 200.0F, pick(any(rng) / 500.0))}) {
      SCOPED_TRACE(i);
      // Written as two comparisons that must hold, this also rejects NaN.
      ASSERT_TRUE(v >= s.min && v <= s.max) << v << " outside " << s.min << ".." << s.max;
      if (!s.step || v == s.min || v == s.max || v == marks[0] || v == marks[1]) continue;
      const double r = (v - s.min) / *s.step;
      // The tolerance grows with the grid index because rounding error does: 1e-6 up to index 1,
      // 1e-4 at index 100.
      EXPECT_NEAR(r, std::round(r), 1e-6 * std::max(1.0, std::abs(r))) << v << " off the grid of " << *s.step;
    }
  }
}

}  // namespace
}  // namespace track_test
