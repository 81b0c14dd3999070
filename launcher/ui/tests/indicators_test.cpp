/*
 * Draws the progress bar and the badge in test frames and checks the shapes painted, the repaint
 * asked for and the accessibility nodes. For the bar, the fixture runs one frame at a chosen clock
 * time and sorts its shapes into track, fills and caption, so most bar tests compare plain
 * rectangles. The caption and badge tests draw their own frames and lay the same text out a second
 * time there, which gives them sizes to compare with. Expected colours come from the light
 * palette.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_json.hpp>
#include <gui/access_tree.hpp>

#include "look_harness.hpp"
#include "widgets/caps.hpp"
#include "widgets/indicators.hpp"

namespace indicators_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;

constexpr gui::Color32 ACCENT = Palette::LIGHT.accent;

// GoogleTest builds a new fixture for each test, so no frame or clock carries over between them.
// Although `f` is declared last, it exists before the constructor's body runs, which lets the body
// switch accessibility on. The last test dereferences the accessibility update and depends on
// that.
class Indicators : public ::testing::Test {
 protected:
  Indicators() { gui::access::set_enabled(f.ctx, true); }

  // One bar at (0, 0) at this input time; the fills it painted on its track, left to right.
  struct Bar {
    std::vector<gui::Rect> fills;  // after the track
    // Empty when the frame painted no rectangle, as with a NaN width.
    std::optional<gui::Rect> track;
    std::vector<gui::shape::Text> texts;
    gui::Duration repaint = gui::NEVER;
  };
  // Relies on paint order: the first rectangle is taken as the track and must have the line
  // colour, and each later one is a fill and must have the accent. Without a fraction the time
  // decides where the segment lies.
  Bar bar(std::optional<float> fraction, float width, double time = 10.0, std::string caption = "Downloading") {
    auto out = f.frame_at(time, [&](gui::Ui& ui) { widgets::progress(ui, fraction, caption, ACCENT, width); });
    Bar b;
    for (const auto& s : look_harness::Frames::page_shapes(out)) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.v)) {
        if (!b.track) {
          EXPECT_EQ(r->fill, Palette::LIGHT.line);
          b.track = r->rect;
        } else {
          EXPECT_EQ(r->fill, ACCENT);
          b.fills.push_back(r->rect);
        }
      }
      if (const auto* t = std::get_if<gui::shape::Text>(&s.v)) b.texts.push_back(*t);
    }
    b.repaint = out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay;
    return b;
  }

  look_harness::Frames f;
};

// The bar is 34 points high with its track in the last four, so on a page that starts at 0 each
// piece spans 30 to 34.
gui::Rect piece(float x0, float x1) { return {{x0, 30}, {x1, 34}}; }

// Over 200 points, -0.5 is held to 0 and paints no fill, and 1.5 is held to 1 and fills all 200.
// NaN counts as nothing done. The track is painted in each case.
TEST_F(Indicators, DeterminateBarFillsTheTrackUpToTheClampedFraction) {
  struct Case {
    float fraction;
    std::vector<gui::Rect> fills;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{-0.5F, {}}, Case{0.0F, {}}, Case{0.5F, {piece(0, 100)}}, Case{1.5F, {piece(0, 200)}},
                        Case{nan, {}}}) {
    const auto b = bar(c.fraction, 200);
    EXPECT_EQ(b.track, piece(0, 200)) << c.fraction;
    EXPECT_EQ(b.fills, c.fills) << c.fraction;
    // Nothing moves, so nothing asks for another frame.
    EXPECT_EQ(b.repaint, gui::NEVER);
  }
}

TEST_F(Indicators, IndeterminateSegmentSlidesWithTheClockAndWrapsAround) {
  const float w = 200;
  // Phase 0.9 (t × 0.8 = 0.9): one piece to the end, the rest back in at the left.
  auto b = bar(std::nullopt, w, 1.125);
  ASSERT_EQ(b.fills.size(), 2U);
  // The ends that follow the clock carry rounding and get a tolerance; the ends cut at the track's
  // edges must match exactly.
  EXPECT_NEAR(b.fills[0].min.x, 0.9 * w, 1e-3);
  EXPECT_EQ(b.fills[0].max.x, w);
  EXPECT_EQ(b.fills[1].min.x, 0);
  EXPECT_NEAR(b.fills[1].max.x, 0.2 * w, 1e-3);
  EXPECT_EQ(b.fills[1].min.y, 30);
  EXPECT_EQ(b.fills[1].max.y, 34);
  // Phase 0 (a whole number of sweeps): one piece, the second is empty and not drawn.
  b = bar(std::nullopt, w, 2.5);
  EXPECT_EQ(b.fills, (std::vector{piece(0, 0.3F * w)}));
  // It asks for the next frame at once.
  EXPECT_EQ(b.repaint, gui::Duration::zero());
  // No width: no pieces, no division.
  b = bar(std::nullopt, 0, 1.125);
  EXPECT_TRUE(b.fills.empty());
  b = bar(std::nullopt, std::numeric_limits<float>::quiet_NaN(), 1.125);
  EXPECT_EQ(b.track, std::nullopt);
}

TEST_F(Indicators, ProgressCaptionSitsAboveTheTrack) {
  std::shared_ptr<const gui::Galley> laid;
  gui::Rect rect{};
  auto out = f.frame([&](gui::Ui& ui) {
    ui.add_space(20);
    // Read before progress() runs, because adding the bar moves the cursor on. The space above
    // keeps the bar off the page's top, so a caption placed from the page instead of from the bar
    // would fail.
    rect = gui::Rect::from_min_size(ui.cursor().min, {220, 34});
    widgets::progress(ui, 0.25F, "Installing PhotoTovrin", ACCENT, 220);
    laid = gui::layout(ui.ctx(), gui::LayoutJob::single_line("Installing PhotoTovrin",
                                                             {12, gui::FontFamily::named("medium")}, Palette::LIGHT.ink_muted));
  });
  const auto shapes = look_harness::Frames::page_shapes(out);
  // Track, one fill for the quarter done, then the caption, in paint order; the index 2 below
  // depends on it.
  ASSERT_EQ(shapes.size(), 3U);
  const auto& text = std::get<gui::shape::Text>(shapes[2].v);
  EXPECT_EQ(*text.galley, *laid);
  EXPECT_EQ(text.galley->text, "Installing PhotoTovrin");  // not in capitals
  // The caption is centred 9 points below the bar's top: a text 14 points high would start 2
  // points down.
  EXPECT_EQ(text.pos, (gui::Pos2{rect.min.x, rect.min.y + 9 - laid->rect.height() / 2}));
  // An empty caption draws only the bar.
  EXPECT_TRUE(bar(0.5F, 100, 10.0, "").texts.empty());
}

TEST_F(Indicators, BadgeIsItsCaptionBoxed) {
  const gui::Color32 tone = Palette::LIGHT.good;
  // Only a placeholder, assigned inside the frame.
  gui::Response r{f.ctx, {}, {}};
  std::shared_ptr<const gui::Galley> caps;
  auto out = f.frame([&](gui::Ui& ui) {
    r = widgets::badge(ui, "Update available", tone);
    caps = widgets::caps(ui.ctx(), "Update available", "mono", tone, 10, 1.0F);
  });
  // The caption gets 6 points of padding on each side, hence the 12.
  EXPECT_EQ(r.rect().size(), (gui::Vec2{caps->rect.width() + 12, 20}));
  EXPECT_EQ(r.sense(), gui::Sense::hover());
  const auto shapes = look_harness::Frames::page_shapes(out);
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].v),
            (gui::shape::Rect{.rect = r.rect(), .fill = Palette::LIGHT.well, .stroke = {1, Palette::LIGHT.line},
                              .stroke_kind = gui::StrokeKind::Inside}));
  const auto& text = std::get<gui::shape::Text>(shapes[1].v);
  EXPECT_EQ(text.galley->text, "UPDATE AVAILABLE");
  EXPECT_EQ(text.override_text_color, tone);
  EXPECT_EQ(text.pos, r.rect().center() - caps->rect.size() / 2);
  // Always 20 high, even with nothing in it.
  f.frame([&](gui::Ui& ui) { r = widgets::badge(ui, "", tone); });
  // With an empty caption only the padding is left of the width.
  EXPECT_EQ(r.rect().size(), (gui::Vec2{12, 20}));
}

// The nodes carry the captions as the caller wrote them, although the badge paints its own in
// capitals.
TEST_F(Indicators, AccessibilityNamesTheBadgeAndTheProgressIndicator) {
  gui::Response badge{f.ctx, {}, {}};
  gui::Id page{};
  auto out = f.frame([&](gui::Ui& ui) {
    page = ui.id();
    badge = widgets::badge(ui, "Nightly only", Palette::LIGHT.accent_text);
    widgets::progress(ui, std::nullopt, "Checking", ACCENT, 120);
  });
  // Rebuilds the indicator's id from the page's id, a fixed word and the caption. If the widget
  // derived it otherwise, the filter below would drop the node and the JSON would lack it.
  const gui::Id indicator = page.with("progress").with("Checking");
  const std::map<std::uint64_t, std::string> names = {{badge.id().value(), "badge"}, {indicator.value(), "indicator"}};
  gui::access::TreeUpdate mine;
  // Keeps just the two widgets' nodes. The focus of `mine` stays at its default, which is the zero
  // in the expected JSON.
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
    if (names.contains(id.value)) mine.nodes.emplace_back(id, node);
  }
  // Puts readable names in place of the hashed ids, so the expected text doesn't depend on hash
  // values.
  const std::string json = gui::access::to_json(mine, [&](gui::access::NodeId id) -> std::optional<std::string> {
    auto it = names.find(id.value);
    return it == names.end() ? std::nullopt : std::optional(it->second);
  });
  // The badge ends at 20, a gap of 6 follows, and the bar runs from 26 to 26 + 34 = 60. The
  // badge's 96 is its caption's width plus 12, so it changes with the font.
  EXPECT_EQ(json, R"({
  "focus": "0x0000000000000000",
  "nodes": [
    {
      "id": "badge",
      "role": "Label",
      "label": "Nightly only",
      "bounds": [
        0.0,
        0.0,
        96.0,
        20.0
      ]
    },
    {
      "id": "indicator",
      "role": "ProgressIndicator",
      "label": "Checking",
      "bounds": [
        0.0,
        26.0,
        120.0,
        60.0
      ]
    }
  ]
})");
}

}  // namespace

}  // namespace indicators_test
