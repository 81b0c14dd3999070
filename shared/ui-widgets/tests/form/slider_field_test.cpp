// A slider with its number field: the children's steps and decimals, the marks the slider keeps,
// the measured size and the placed rectangles inline, stacked and mirrored.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrin_ui_widgets/form/slider_field.hpp"

namespace slider_field_test {
namespace {

namespace sf = tovrin_ui_widgets::form::slider_field;
using tovrin_ui_contract::contract::props::Label;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

TEST(SliderFieldValues, StepsAndDecimalsOfTheChildren) {
  struct Case {
    const char* name;
    std::optional<double> step;
    double min, max;
    std::optional<double> slider;
    double field;
  };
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
    EXPECT_EQ(sf::usable_step(c.step), c.slider) << c.name;
    EXPECT_EQ(sf::field_step(c.step, c.min, c.max), c.field) << c.name;
  }
  EXPECT_EQ(sf::field_decimals(20, std::nullopt, 0, 1), (sf::FieldDecimals{12, true, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, 0.0, 0, 1000), (sf::FieldDecimals{0, false, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, std::nullopt, 0, 5), (sf::FieldDecimals{2, false, false}));
  EXPECT_EQ(sf::field_decimals(std::nullopt, 0.25, 0, 5), (sf::FieldDecimals{2, false, true}));
}

TEST(SliderFieldValues, MarksThatAreNotFiniteAreDropped) {
  const sf::SliderMarks v = sf::slider_marks(sf::FieldMarks{sf::MarkValues{{1.0, NaN, 3.0}}});
  EXPECT_EQ(v.values, (std::vector<double>{1.0, 3.0}));
  EXPECT_TRUE(v.labels.empty());
  const sf::SliderMarks l = sf::slider_marks(
      sf::FieldMarks{sf::MarkLabels{{{0.0, Label::text("a")}, {NaN, Label::text("b")}, {2.0, Label::text("c")}}}});
  EXPECT_EQ(l.values, (std::vector<double>{0.0, 2.0}));
  ASSERT_EQ(l.labels.size(), 2U);
  EXPECT_EQ(*l.labels[1].second.static_text(), "c");
  EXPECT_TRUE(sf::slider_marks(std::nullopt).values.empty());
}

TEST(SliderFieldLayout, MeasuredAndPlaced) {
  const sf::Lengths l{.section_gap = 16.0F, .control_height = 28.0F, .field_min_width = 240.0F, .gap = 6.0F};
  EXPECT_EQ(sf::measured_size(true, {200, 20}, {60, 28}, l), (gui::Vec2{276, 28}));
  EXPECT_EQ(sf::measured_size(false, {200, 20}, {60, 28}, l), (gui::Vec2{240, 54}));
  EXPECT_EQ(sf::measured_size(true, {200, 20}, {60, NaNf}, l), (gui::Vec2{276, 20}));
  EXPECT_EQ(sf::measured_size(false, {200, 20}, {60, NaNf}, {16, 28, NaNf, 6}), (gui::Vec2{200, 54}));

  struct Case {
    const char* name;
    bool inline_, rtl;
    gui::Vec2 size;
    gui::Rect field, slider;
  };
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

}  // namespace
}  // namespace slider_field_test
