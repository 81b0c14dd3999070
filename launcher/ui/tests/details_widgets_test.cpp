// What the details drawer computes and draws without a window object: the sheet's and the
// lightbox's geometry, stepping between pictures and apps, the about paragraphs, the hero's links,
// and the features list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/platform.hpp>

#include "details/parts.hpp"
#include "support/page_kit.hpp"
#include "support/window_kit.hpp"

namespace details_widgets_test {

namespace {

namespace details = palevo_launcher_ui::details;
namespace core = palevo_launcher_core;
using core::platform::Os;

// A point-by-point table for two pure geometry functions: each takes the window's rectangle, and
// sheet_rect also takes the opening progress. The expected numbers carry the rule, so a changed
// margin or cap has to be worked through every row here.
TEST(DetailsGeometry, TheSheetFitsTheWindowAndRisesAsItOpens) {
  struct Case {
    gui::Vec2 window;
    float t;
    gui::Rect sheet;
  };
  // At 600×400 the sheet keeps 32 points free at each side and 20 above and below, which leaves
  // 536×360. At 2000×1200 it stops at 1280×1000 and is centred, so x is (2000 − 1280) / 2 = 360.
  // At 300×200 the margins drop to 8 and 4. Progress moves the sheet without resizing it: it sits
  // 24 points lower at 0, 12 lower at 0.5, and in place at 1.
  const std::vector<Case> cases{
      {{600, 400}, 1.0F, gui::Rect::from_min_size({32, 20}, {536, 360})},
      {{2000, 1200}, 1.0F, gui::Rect::from_min_size({360, 100}, {1280, 1000})},
      {{300, 200}, 1.0F, gui::Rect::from_min_size({8, 4}, {284, 192})},
      {{964, 700}, 1.0F, gui::Rect::from_min_size({32, 20}, {900, 660})},
      {{600, 400}, 0.0F, gui::Rect::from_min_size({32, 44}, {536, 360})},
      {{600, 400}, 0.5F, gui::Rect::from_min_size({32, 32}, {536, 360})},
  };
  for (const Case& c : cases) {
    const gui::Rect got = details::sheet_rect(gui::Rect::from_min_size({0, 0}, c.window), c.t);
    EXPECT_EQ(got, c.sheet) << c.window.x << "×" << c.window.y << " at " << c.t;
  }
  // Ties the layout threshold to the margins: a window 964 wide leaves a 900 wide sheet, and that
  // must still count as wide. Raising WIDE_SHEET above 900, or widening the side margins, fails
  // here.
  EXPECT_GE(details::sheet_rect(gui::Rect::from_min_size({0, 0}, {964, 700}), 1).width(), details::WIDE_SHEET);

  struct Frame {
    gui::Vec2 window;
    gui::Vec2 size;
  };
  // The frame keeps a 16:10 shape. In a window 800 high, 192 go to the surroundings, leaving 608,
  // and 608 × 1.6 = 972.8. At 1920×1080 the height would allow 1420.8, so the width stops at 1400
  // and the height follows as 875. At 200 high just 8 × 12.8 remain, still positive.
  for (const Frame& f : std::vector<Frame>{{{1200, 800}, {972.8F, 608}}, {{1920, 1080}, {1400, 875}}, {{300, 200}, {12.8F, 8}}}) {
    const gui::Rect got = details::lightbox_frame(gui::Rect::from_min_size({0, 0}, f.window));
    EXPECT_NEAR(got.width(), f.size.x, 1e-3) << f.window.x;
    EXPECT_NEAR(got.height(), f.size.y, 1e-3) << f.window.x;
    EXPECT_NEAR(got.center().x, f.window.x / 2, 1e-3);
  }
}

// The index is brought into range before the step is taken: 9 of 4 pictures counts as 3, so a step
// forward wraps to 0 and a step back gives 2. With no pictures the answer is 0, which callers must
// not use as an index.
TEST(DetailsGeometry, PicturesStepRoundAndThumbnailsShareTheWidth) {
  EXPECT_EQ(details::step_picture(3, 4, 1), 0U);
  EXPECT_EQ(details::step_picture(0, 4, -1), 3U);
  EXPECT_EQ(details::step_picture(9, 4, 1), 0U) << "past the end counts as the last";
  EXPECT_EQ(details::step_picture(9, 4, -1), 2U);
  EXPECT_EQ(details::step_picture(5, 0, 1), 0U);
  // Four thumbnails in 500 points share what three gaps of 8 leave: (500 − 24) / 4 = 119. In 10
  // points the gaps alone are too wide, and the result stops at 1 instead of going negative.
  EXPECT_FLOAT_EQ(details::thumbnail_width(500, 4), 119);
  EXPECT_FLOAT_EQ(details::thumbnail_width(10, 4), 1);
  // Halfway through, 1 − 0.5³ gives 0.875. Progress outside 0 to 1 is held at the ends, so a late
  // or early frame can't overshoot.
  EXPECT_FLOAT_EQ(details::ease_out_cubic(0.5F), 0.875F);
  EXPECT_FLOAT_EQ(details::ease_out_cubic(2.0F), 1.0F);
  EXPECT_FLOAT_EQ(details::ease_out_cubic(-1.0F), 0.0F);
}

// Neighbours come from the page's own list when the app is in it, wrapping at both ends: the last
// of three has the first as its next. Otherwise the catalog's order decides. The empty pair stands
// for having no neighbours, as with a list of one or an unknown id.
TEST(DetailsStepping, NeighboursWrapAmongListedAppsElseTheCatalog) {
  const std::vector<std::string> listed{"lumetto", "nodric", "cinvara"};
  EXPECT_EQ(details::neighbours(listed, "cinvara", Os::MacOs), (details::Neighbours{"nodric", "lumetto"}));
  EXPECT_EQ(details::neighbours(listed, "lumetto", Os::MacOs), (details::Neighbours{"cinvara", "nodric"}));
  // Filtered out of the page: the catalog's order, with details only.
  std::vector<std::string> with_details;
  for (const auto& app : core::catalog::TovrinApp::all()) {
    if (core::details::AppDetails::by_id(app.id) != nullptr) with_details.emplace_back(app.id);
  }
  // The check below needs an app with one before and one after it, hence three at least; ASSERT
  // stops the test before with_details[2] could be read out of range.
  ASSERT_GE(with_details.size(), 3U);
  const details::Neighbours off = details::neighbours(listed, with_details[1], Os::MacOs);
  EXPECT_EQ(off, (details::Neighbours{with_details[0], with_details[2]}));
  EXPECT_EQ(details::neighbours(std::vector<std::string>{"lumetto"}, "lumetto", Os::MacOs), details::Neighbours{});
  EXPECT_EQ(details::neighbours(listed, "no-such-app", Os::MacOs), details::Neighbours{});
  // On FreeBSD the launcher's own catalog record is never a neighbour.
  const bool has_palevo = core::details::AppDetails::by_id("palevo") != nullptr;
  for (const std::string& id : with_details) {
    // An empty list sends each id down the catalog path, the one where the launcher's own record
    // could turn up.
    const auto n = details::neighbours({}, id, Os::FreeBsd);
    EXPECT_NE(n.previous, "palevo");
    EXPECT_NE(n.next, "palevo");
  }
  if (has_palevo) {
    EXPECT_EQ(details::neighbours({}, "palevo", Os::FreeBsd), details::Neighbours{});
  }
}

// Paragraphs are trimmed at their ends, while a single line break inside one is kept, so
// "Two\nlines." stays whole. A line holding just a space separates like an empty one, and text of
// nothing but white space gives no paragraphs.
TEST(DetailsText, AboutSplitsAtBlankLinesAndLinksFallBackToTheMakersSite) {
  EXPECT_EQ(details::about_paragraphs("  One.\n\n\n\nTwo\nlines. \n\n \n\n"),
            (std::vector<std::string_view>{"One.", "Two\nlines."}));
  EXPECT_TRUE(details::about_paragraphs(" \n\n ").empty());

  // Dereferencing into `auto` copies the record, so clearing and setting the site here leaves the
  // built-in catalog untouched for other tests.
  auto app = *core::catalog::builtin_app("lumetto");
  app.site.reset();
  const auto links = details::hero_links(app);
  ASSERT_EQ(links.size(), 3U);
  EXPECT_EQ(links[0].label, "Website");
  EXPECT_TRUE(links[0].address.ends_with("/apps/lumetto")) << links[0].address;
  EXPECT_EQ(links[1], (details::Link{"GitHub", "https://github.com/" + std::string(app.repo)}));
  EXPECT_EQ(links[2], (details::Link{"Releases", "https://github.com/" + std::string(app.repo) + "/releases"}));
  app.site = "https://lumetto.example/";
  EXPECT_EQ(details::hero_links(app)[0].address, "https://lumetto.example/");
}

// The drawing function returns how many boxes it drew, which lets the count be checked apart from
// the painted numbers. Those are padded to two digits and grow when needed: 01, 12, 100.
TEST(DetailsFeatures, BoxesAreNumberedInTheRecordsOrder) {
  std::vector<core::details::Feature> many;
  std::vector<std::string> titles;
  // The titles are finished before the features are built from them, because a later push_back
  // could move strings that a feature may still refer to.
  for (int i = 0; i < 100; ++i) titles.push_back("Feature " + std::to_string(i + 1));
  for (const auto& t : titles) many.push_back({t, "What it does."});
  core::details::AppDetails record{"lumetto", "Summary", "About", many, {}, "macOS"};
  const auto& app = *core::catalog::builtin_app("lumetto");
  // The page is made very tall so that a hundred boxes have room and the last one is painted too.
  launcher_ui_support::Frames frames({700, 12000});
  std::size_t drawn = 0;
  launcher_ui_support::Seen seen(frames.page([&](gui::Ui& ui) {
    drawn = details::features(ui, record, app, palevo_launcher_ui::theme::palette(ui.ctx()));
  }));
  EXPECT_EQ(drawn, 100U);
  EXPECT_TRUE(seen.has_text("01"));
  EXPECT_TRUE(seen.has_text("12"));
  EXPECT_TRUE(seen.has_text("100"));
  EXPECT_TRUE(seen.has_text("FEATURES"));
  EXPECT_TRUE(seen.has_text("Feature 100"));

  // With no features the count is 0, yet the section's heading is still drawn.
  record.features = {};
  launcher_ui_support::Seen none(frames.page([&](gui::Ui& ui) {
    drawn = details::features(ui, record, app, palevo_launcher_ui::theme::palette(ui.ctx()));
  }));
  EXPECT_EQ(drawn, 0U);
  EXPECT_TRUE(none.has_text("FEATURES"));
}

TEST(DetailsLinks, ButtonsShowTheirAddressAndOpenOnlySafeOnes) {
  launcher_ui_support::Frames frames;
  gui::access::set_enabled(frames.ctx, true);
  const std::vector<details::Link> links{{"Website", "https://tovrin.example/apps/x?from=launcher"},
                                         {"GitHub", "https://github.com/o/r"},
                                         {"Releases", "https://git%68ub.com/o/r/releases"}};
  // Each call draws one frame and reads that frame alone, so an address opened by an earlier click
  // does not turn up again in a later result.
  const auto draw = [&] { return launcher_ui_support::Seen(frames.page([&](gui::Ui& ui) { details::link_buttons(ui, links); })); };
  const auto first = draw();
  ASSERT_EQ(first.labels(), (std::vector<std::string>{"Website \u2197", "GitHub \u2197", "Releases \u2197"}));
  EXPECT_LT(first.named("Website \u2197").rect.max.x, first.named("GitHub \u2197").rect.min.x);
  for (std::size_t i = 0; i < links.size(); ++i) {
    // The click is queued here and taken by the next draw. Positions from the first frame stay
    // usable because the same links are drawn in the same place each time.
    frames.click(first.buttons[i].rect.center());
    const auto clicked = draw();
    if (i < 2) {
      EXPECT_EQ(clicked.opened, std::vector<std::string>{links[i].address});
    } else {
      EXPECT_TRUE(clicked.opened.empty()) << "a percent sign is refused";
    }
  }
  // Resting on a button shows its address.
  frames.hover(first.buttons[1].rect.center());
  // The tooltip does not have to appear on the first frame of hovering; these frames give it time
  // before the result is read.
  for (int i = 0; i < 8; ++i) draw();
  const auto hovered = draw();
  EXPECT_NE(std::ranges::find(hovered.tooltips, "https://github.com/o/r"), hovered.tooltips.end());
}

}  // namespace

}  // namespace details_widgets_test
