#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/split.hpp"

#include "look_harness.hpp"

namespace split_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using widgets::ButtonTone;
using widgets::SplitLayout;
using widgets::SplitPart;

class Split : public ::testing::Test {
 protected:
  // A labelled button's width for the text.
  float bw(std::string_view text) {
    float w = 0;
    f.frame([&](gui::Ui& ui) { w = widgets::button_label(ui.ctx(), text)->rect.width() + 32; });
    return w;
  }
  SplitLayout layout(const std::array<std::string_view, 2>& main, const std::vector<std::string_view>& candidates,
                     bool may_stack, float width) {
    SplitLayout out;
    f.frame([&](gui::Ui& ui) { out = widgets::split_layout(ui.ctx(), main, candidates, may_stack, width); });
    return out;
  }
  look_harness::Frames f;
};

TEST_F(Split, LayoutExamples) {
  // Widths ordered short main < short second < long main < long second, with the long main
  // narrower than the two short texts side by side.
  const std::string_view open_long = "Open 2.4.1";
  const std::string_view open_short = "Open";
  const std::string_view update_long = "Update to 2.5.0";
  const std::string_view update_short = "Update";
  const float ml = bw(open_long), ms = bw(open_short), cl = bw(update_long), cs = bw(update_short);
  ASSERT_LT(ms, cs);
  ASSERT_LT(cs + 1, ml);
  ASSERT_LT(ml + 10, cl);
  ASSERT_LT(ml, ms + cs + 1);
  ASSERT_LT(ml, 2 * cs);
  ASSERT_GT(ms + cl, ml + cs - 1);
  const std::array<std::string_view, 2> main{open_long, open_short};
  const std::vector<std::string_view> seconds{update_long, update_short};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  using Side = SplitLayout::Side;
  using Stacked = SplitLayout::Stacked;
  struct Case {
    std::string what;
    std::vector<std::string_view> candidates;
    bool may_stack;
    float width;
    SplitLayout expected;
  };
  const float short_half = (ml + cs - 1) / 2;
  const std::vector<Case> cases = {
      // Both fit in a half: equal halves (W = 201, main 80, second 60 gives 100 / 100).
      {"equal halves", seconds, false, 2 * cl + 1, {Side{open_long, update_long, cl, cl}}},
      // Too wide for a half, but together they fit: each its own width and half of the rest
      // (W = 201, main 130, second 60 gives 135 / 65).
      {"shared rest", seconds, false, ml + cl + 11, {Side{open_long, update_long, ml + 5, cl + 5}}},
      // The long second text wins while it fits, though the short one would give equal halves.
      {"preferred second", seconds, false, ml + cl + 1, {Side{open_long, update_long, ml, cl}}},
      {"order decides", {update_short, update_long}, false, ml + cl + 1,
       {Side{open_long, update_short, (ml + cl) / 2, (ml + cl) / 2}}},
      {"shorter second", seconds, false, ml + cs + 1, {Side{open_long, update_short, ml, cs}}},
      // The short main form only once every candidate failed with the long one.
      {"short main", seconds, false, ml + cs, {Side{open_short, update_short, short_half, short_half}}},
      {"nothing side by side", seconds, false, ms + cs, {}},
      // Stacked: the long form when it fits the whole width exactly, else the short one.
      {"stacked long", seconds, true, ml, {Stacked{ml, open_long, update_short}}},
      {"stacked short", seconds, true, ml - 1, {Stacked{ml - 1, open_short, update_short}}},
      {"no second fits stacked", seconds, true, cs - 1, {}},
      {"main too wide stacked", seconds, true, ms - 1, {}},
      {"no candidates", {}, true, 1000, {}},
      {"not a width", seconds, true, nan, {}},
      {"negative width", seconds, true, -50, {}},
  };
  for (const auto& c : cases) {
    const auto got = layout(main, c.candidates, c.may_stack, c.width);
    EXPECT_EQ(got, c.expected) << c.what;
    if (const auto* side = std::get_if<Side>(&got.kind)) {
      EXPECT_FLOAT_EQ(side->main_width + side->second_width, c.width - 1) << c.what;
    }
  }
  // Stacking only when allowed, whatever the width.
  EXPECT_EQ(layout(main, seconds, false, ml), SplitLayout{});
  // Labels are the caller's texts, not copies.
  const auto side = layout(main, seconds, false, 2 * cl + 1);
  EXPECT_EQ(std::get<Side>(side.kind).main_label.data(), open_long.data());
}

TEST_F(Split, SideBySideTakesTheWidthAndAnswersPerHalf) {
  const SplitLayout side{SplitLayout::Side{"Open", "Update", 120, 99}};
  const SplitPart open{"Open PhotoTovrin", ButtonTone::Outline, true};
  for (const bool update_enabled : {true, false}) {
    const SplitPart update{"Update PhotoTovrin to 2.5.0", ButtonTone::Solid, update_enabled};
    std::pair<gui::Response, gui::Response> r{gui::Response{f.ctx, {}, {}}, gui::Response{f.ctx, {}, {}}};
    auto page = [&](gui::Ui& ui) {
      ui.horizontal([&](gui::Ui& row) { r = widgets::split_button(row, open, update, side); });
    };
    f.frame(page);
    EXPECT_EQ(r.first.rect().width(), 120.0F);
    EXPECT_EQ(r.second.rect().width(), 99.0F);
    EXPECT_EQ(r.second.rect().min.x, r.first.rect().max.x + 1);
    EXPECT_EQ(r.first.rect().height(), 34.0F);
    EXPECT_TRUE(r.first.enabled());
    EXPECT_EQ(r.second.enabled(), update_enabled);
    for (const bool second : {false, true}) {
      const gui::Rect target = second ? r.second.rect() : r.first.rect();
      f.click(target.center());
      f.frame(page);
      EXPECT_EQ(r.first.clicked(), !second);
      // A disabled half takes no click.
      EXPECT_EQ(r.second.clicked(), second && update_enabled);
    }
  }
}

TEST_F(Split, StackedFillsARegion69High) {
  const SplitLayout stacked{SplitLayout::Stacked{180, "Open", "Update"}};
  const SplitPart open{"Open PhotoTovrin", ButtonTone::Outline, false};
  const SplitPart update{"Update PhotoTovrin", ButtonTone::Solid, true};
  std::pair<gui::Response, gui::Response> r{gui::Response{f.ctx, {}, {}}, gui::Response{f.ctx, {}, {}}};
  float below = 0;
  f.frame([&](gui::Ui& ui) {
    ui.add_space(10);
    r = widgets::split_button(ui, open, update, stacked);
    below = ui.min_rect().max.y;
  });
  EXPECT_EQ(below, 79.0F);
  EXPECT_EQ(r.first.rect(), (gui::Rect{{0, 10}, {180, 44}}));
  EXPECT_EQ(r.second.rect(), (gui::Rect{{0, 45}, {180, 79}}));
  EXPECT_FALSE(r.first.enabled());
  EXPECT_TRUE(r.second.enabled());
}

}  // namespace

}  // namespace split_test
