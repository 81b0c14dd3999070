// Cursor choice: priorities and ties, the blocking-modal and top-band overrides, the hand-over to
// the toolkit, and the cached cursor image of pointer art.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "primitives/pointer_art.hpp"
#include <tovrin_ui_contract/runtime/cursor.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::cursor {
namespace cursor_test {
namespace {

namespace art = primitives::pointer_art;

Cursor icon(CursorIcon i) { return Cursor{i}; }

TEST(RuntimeCursor, TheEndStepChoosesByPriorityThenTheLaterPush) {
  // The pushes are pairs of icon and priority in the order they are made, which matters for ties.
  // An empty expectation means that no cursor was chosen at all.
  struct Case {
    std::string name;
    std::vector<std::pair<CursorIcon, std::uint8_t>> pushes;
    bool modal_blocks = false;
    bool top_band = false;
    std::optional<Cursor> expected;
  };
  // In the first row Grab wins with 4 although Help was pushed after it, since order counts only
  // between equal priorities. The two override rows use 255, the highest value the type holds, to
  // show that no priority gets past them.
  const std::vector<Case> cases = {
      {"the higher priority wins wherever it was pushed",
       {{CursorIcon::Text, 3}, {CursorIcon::Grab, 4}, {CursorIcon::Help, 3}},
       false, false, icon(CursorIcon::Grab)},
      {"equal priorities: the later push", {{CursorIcon::Text, 3}, {CursorIcon::Help, 3}}, false, false,
       icon(CursorIcon::Help)},
      {"no requests, no choice", {}, false, false, std::nullopt},
      {"a blocking native modal forbids over any priority", {{CursorIcon::Text, 255}}, true, false,
       icon(CursorIcon::NotAllowed)},
      {"the top edge band keeps the default", {{CursorIcon::Text, 255}}, false, true, icon(CursorIcon::Default)},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    std::optional<Cursor> chosen;
    h.frame([&](const gui::Context& ctx) {
      for (const auto& [i, p] : c.pushes) push(ctx, icon(i), p);
      // The end step is called by hand here, so the choice can be read while the pass is still
      // open.
      chosen = end_pass(ctx, c.modal_blocks, c.top_band);
      EXPECT_EQ(current(ctx), chosen) << c.name;
      EXPECT_FALSE(current_region(ctx)) << c.name;
      // The first call has used up the requests, so a second one in the same pass finds none. A
      // widget that wants its cursor kept must ask again in every pass.
      EXPECT_EQ(end_pass(ctx, false, false), std::nullopt) << c.name << ": requests last one pass";
    });
    EXPECT_EQ(chosen, c.expected) << c.name;
  }
}

// Nothing calls the end step here: the frame itself has to choose the cursor and write it to the
// output.
TEST(RuntimeCursor, TheHandOverGivesTheChosenIconToTheToolkit) {
  tovrin_ui_testing::Harness h;
  const auto out = h.frame([](const gui::Context& ctx) { push(ctx, icon(CursorIcon::ResizeHorizontal), 3); });
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::ResizeHorizontal);
}

// Two bars cross at the origin, each running 10 points either way with a width of 2. Half the
// width counts towards the reach, which makes it 11 points, the number the image size follows
// from.
art::Art cross(gui::Color32 colour) {
  art::Art a;
  a.marks.push_back({art::art::Segment{{0, -10}, {0, 10}, 2.0F, colour}});
  a.marks.push_back({art::art::Segment{{-10, 0}, {10, 0}, 2.0F, colour}});
  return a;
}

// The end of a pass clears the image before the frame layers run, so pointer art is shown from
// there, as the drag ghost does.
struct ShownArt {
  const art::Art* art = nullptr;
  float scale = 1.0F;
  bool shown = false;
};
// The layer callback is a plain function with no room for captured data, so the art, the scale and
// the result pass through this variable.
ShownArt SHOWN_ART;
void show_in_layers(const gui::Context& ctx) {
  SHOWN_ART.shown = show_image(ctx, *SHOWN_ART.art, 255, SHOWN_ART.scale);
}

TEST(RuntimeCursor, PointerArtIsRasterisedOnceAndItsImageReused) {
  tovrin_ui_testing::Harness h;
  const gui::Color32 white{255, 255, 255, 255};
  std::vector<gui::FullOutput> outs;
  // SHOWN_ART holds a pointer to the art, not a copy. The crosses passed below are temporaries
  // that live until the call returns, which covers the frame that draws them.
  const auto show = [&](const art::Art& a, float scale) {
    SHOWN_ART = {&a, scale, false};
    outs.push_back(h.frame([&](const gui::Context& ctx) { frame::set_frame_layers(ctx, &show_in_layers); }));
    return SHOWN_ART.shown;
  };
  ASSERT_TRUE(show(cross(white), 2.0F));
  ASSERT_TRUE(outs[0].platform_output.custom_cursor);
  // Taken as a copy because outs grows with each call, and a reference into it would be lost when
  // the vector moves its elements.
  const gui::CustomCursor first = *outs[0].platform_output.custom_cursor;
  ASSERT_TRUE(first.image);
  // Reach 11 points (the bar's end and half its width): h = ceil(11 × 2 + 1) = 23.
  EXPECT_EQ(first.image->size, (std::array<std::size_t, 2>{47, 47}));
  // The hotspot is the middle pixel: 23 on each side of it plus itself makes the 47 of the size.
  EXPECT_EQ(first.hotspot, (std::array<std::uint16_t, 2>{23, 23}));
  // Pixels are stored row by row, so row 23, column 23 of a 47 wide image is index 1104.
  EXPECT_EQ(first.image->pixels[23 * 47 + 23], white) << "the cross's middle is painted";
  EXPECT_EQ(first.image->pixels[0], gui::Color32{}) << "the corner stays clear";

  // This cross is built anew, so the reuse has to go by what the art contains and not by its
  // address.
  ASSERT_TRUE(show(cross(white), 2.0F));
  EXPECT_EQ(outs[1].platform_output.custom_cursor->image, first.image) << "an equal art at the same scale is not drawn again";
  ASSERT_TRUE(show(cross(white), 1.0F));
  EXPECT_NE(outs[2].platform_output.custom_cursor->image, first.image) << "another scale draws anew";
  // The scale stays at 1 and just the colour differs, so colour has to be part of what identifies
  // a drawn image.
  ASSERT_TRUE(show(cross(gui::Color32{255, 0, 0, 255}), 1.0F));
  EXPECT_NE(outs[3].platform_output.custom_cursor->image, outs[2].platform_output.custom_cursor->image);
}

TEST(RuntimeCursor, ArtThatCannotBeDrawnShowsNoImage) {
  struct Case {
    std::string name;
    art::Art art;
    std::uint16_t size;
    float scale;
  };
  // The last row is limited by size: at scale 2 the cross needs 47 pixels a side, more than the 40
  // allowed, while the same cross is drawn in the test above where 255 are allowed.
  const std::vector<Case> cases = {
      {"no marks", art::Art{}, 255, 1.0F},
      {"no size", cross({255, 255, 255, 255}), 0, 1.0F},
      {"a scale that is not a number", cross({255, 255, 255, 255}), 255, std::numeric_limits<float>::quiet_NaN()},
      {"larger than the platform takes", cross({255, 255, 255, 255}), 40, 2.0F},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    // Starts as true, so the check fails too if the call is never reached.
    bool shown = true;
    const auto out = h.frame([&](const gui::Context& ctx) { shown = show_image(ctx, c.art, c.size, c.scale); });
    EXPECT_FALSE(shown) << c.name;
    EXPECT_FALSE(out.platform_output.custom_cursor) << c.name;
  }
}

}  // namespace
}  // namespace cursor_test
}  // namespace tovrin_ui_contract::runtime::cursor
