// Overlay placement: fixed places, bounds and regions, minimum widths and size fractions, points
// inside rectangles, flips that stay, pointer anchors that stay, room before the first measure, and
// bad rectangles that must still give a place inside the region.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::overlay::placement {
namespace overlay_placement_test {
namespace {

using place_request::Align;
using place_request::Anchor;

// Ordered comparisons with NaN are false, so it can slip through a plain range clamp.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Keeps the corners in the order given, without sorting them, so tests can build inverted
// rectangles.
gui::Rect rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

// Without a position the box is centred in its bounds. With one, the centre of the box is put at
// that position.
Overlay fixed(std::optional<gui::Pos2> pos = std::nullopt) {
  Overlay o;
  o.place.kind = place_request::Fixed{pos, Align::Centre, Align::Centre};
  return o;
}

Overlay anchored(Side side, Anchor anchor = Anchor::opener_rect()) {
  Overlay o;
  place_request::Anchored a;
  a.side = side;
  a.anchor = anchor;
  o.place.kind = a;
  return o;
}

// The anchor here is already resolved, so the kind of anchor in the overlay is not looked up.
// `last` holds the side asked for and then the side used in the previous pass. The host keeps a
// pointer to `o`, which must live through the call.
Placed place(const Overlay& o, std::optional<gui::Vec2> content, gui::Rect region, gui::Rect anchor,
             std::optional<std::pair<Side, Side>> last = std::nullopt) {
  HostInput host;
  host.overlay = &o;
  host.anchor = anchor;
  host.margin = 8.0F;
  return place_in(host, false, content, region, anchor, last);
}

TEST(ContractOverlayPlacement, FixedPlacesAndBounds) {
  const gui::Rect region = rect(0, 0, 400, 300);
  // In these cases `room` is the space from `pos` to the far corner of the usable area, not the
  // size of the content.
  struct Case {
    std::string name;
    Overlay overlay;
    gui::Vec2 content;
    gui::Pos2 pos;
    gui::Vec2 room;
  };
  Overlay far_bounds = fixed();
  far_bounds.bounds = rect(1000, 1000, 1100, 1100);
  Overlay cut = fixed();
  // Cut to the region this leaves 100..400 by 100..300 with centre (250, 200). Content of 100 by
  // 50 then starts at (200, 175), with 200 by 125 left to the far corner.
  cut.bounds = rect(100, 100, 500, 500);
  Overlay end_aligned = fixed(gui::Pos2{300, 200});
  // End puts the right edge at x 300, so a width of 100 starts at 200; Start puts the top edge at
  // y 200.
  end_aligned.place.kind = place_request::Fixed{gui::Pos2{300, 200}, Align::End, Align::Start};
  // Centring gives (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. In the last case the centred
  // start would be (340, 265), which is pulled back to (300, 250) so that the box ends at the
  // region's corner.
  const std::vector<Case> cases = {
      {"centred in the bounds", fixed(), {100, 50}, {150, 125}, {250, 175}},
      {"larger than the bounds starts at their top-left", fixed(), {500, 400}, {0, 0}, {400, 300}},
      {"bounds that miss the region give the region", far_bounds, {100, 50}, {150, 125}, {250, 175}},
      {"bounds cut the region", cut, {100, 50}, {200, 175}, {200, 125}},
      {"the aligned point sits at the position", end_aligned, {100, 50}, {200, 200}, {200, 100}},
      {"kept inside at the far edge", fixed(gui::Pos2{390, 290}), {100, 50}, {300, 250}, {100, 50}},
  };
  for (const Case& c : cases) {
    const Placed got = place(c.overlay, c.content, region, rect(0, 0, 0, 0));
    EXPECT_EQ(got.pos, c.pos) << c.name;
    EXPECT_EQ(got.room, c.room) << c.name;
    // A fixed place reports no side, so there is no flip for a later pass to remember.
    EXPECT_EQ(got.side, std::nullopt) << c.name;
    EXPECT_EQ(got.asked, std::nullopt) << c.name;
  }
}

TEST(ContractOverlayPlacement, SizeFractionsAndTheAnchorsWidth) {
  const gui::Rect region = rect(0, 0, 1000, 800);
  Overlay o = fixed();
  // Fractions are taken of the region: 0.8 of 1000 is 800 and 0.9 of 800 is 720. The content of
  // 900 by 790 below is larger than both limits and must not raise them.
  o.max_size.kind = place_request::SizeMode::Fraction{0.8F, 0.9F};
  EXPECT_EQ(content_room(o, false, region, region, rect(0, 0, 100, 20), false), (gui::Vec2{800, 720}));
  EXPECT_EQ(place(o, gui::Vec2{900, 790}, region, rect(0, 0, 0, 0)).room, (gui::Vec2{800, 720}));

  // The anchor's width raises the fraction's width only below or above the anchor.
  Overlay beside = anchored(Side::End);
  // The fraction allows 0.1 of 1000 = 100 in width, while the anchor is 300 - 100 = 200 wide.
  // Below the anchor the 200 wins; beside it the 100 stays.
  beside.min_width.kind = place_request::MinWidth::MatchAnchor{};
  beside.max_size.kind = place_request::SizeMode::Fraction{0.1F, 0.5F};
  Overlay under = anchored(Side::Below);
  under.min_width.kind = place_request::MinWidth::MatchAnchor{};
  under.max_size.kind = place_request::SizeMode::Fraction{0.1F, 0.5F};
  const gui::Rect narrow = rect(100, 100, 300, 120);
  EXPECT_EQ(place(under, gui::Vec2{50, 40}, region, narrow).room.x, 200);
  EXPECT_EQ(place(beside, gui::Vec2{50, 40}, region, narrow).room.x, 100);
}

// A margin of 8 moves the point inward from an edge: End gives 800 - 8 = 792 and 600 - 8 = 592,
// Start gives 8. Centre is not shifted and stays at 400.
TEST(ContractOverlayPlacement, PointInsideARectangleKeepsTheMargin) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    const gui::Rect region = rect(0, 0, 800, 600);
    struct Case {
      Align h;
      Align v;
      gui::Pos2 want;
    };
    for (const Case c : {Case{Align::End, Align::End, {792, 592}}, Case{Align::Start, Align::Start, {8, 8}},
                         Case{Align::Centre, Align::End, {400, 592}}}) {
      const Overlay o = anchored(Side::Below, Anchor::in_rect(region, c.h, c.v));
      std::optional<gui::Pos2> cache;
      // The chosen point comes back as a rectangle of no size, with both corners equal.
      EXPECT_EQ(resolved_anchor(ctx, o, region, region, cache, 8.0F), (gui::Rect{c.want, c.want}));
    }
  });
}

TEST(ContractOverlayPlacement, AFlipStaysWhileTheAskedSideIsTheSame) {
  const gui::Rect region = rect(0, 0, 400, 300);
  const Overlay o = anchored(Side::Below);
  // Below the anchor the box would end at 270 + 100 = 370, past the region's 300. Above, it starts
  // at 250 - 100 = 150 and fits.
  const Placed flipped = place(o, gui::Vec2{100, 100}, region, rect(10, 250, 60, 270));
  EXPECT_EQ(flipped.side, Side::Above);
  EXPECT_EQ(flipped.asked, Side::Below);
  EXPECT_EQ(flipped.pos, (gui::Pos2{10, 150}));

  // The anchor moved up: there is room below now, but the flip recorded last pass holds.
  const gui::Rect higher = rect(10, 150, 60, 170);
  // With no memory of a flip the side is chosen afresh: 170 + 100 = 270 fits below.
  EXPECT_EQ(place(o, gui::Vec2{100, 100}, region, higher).side, Side::Below);
  // The recorded asked side equals the present one, so Above is kept although Below would fit.
  // Without this, an anchor that moves a little could make the popup jump between sides.
  const Placed kept = place(o, gui::Vec2{100, 100}, region, higher, std::pair{Side::Below, Side::Above});
  EXPECT_EQ(kept.side, Side::Above);
  EXPECT_EQ(kept.pos, (gui::Pos2{10, 50}));
  // The room above runs from the region's top to the anchor's top at 150, over the full width of
  // the region.
  EXPECT_EQ(kept.room, (gui::Vec2{400, 150}));
  // A different asked side forgets the flip.
  EXPECT_EQ(place(o, gui::Vec2{100, 100}, region, higher, std::pair{Side::Above, Side::Below}).side, Side::Below);
}

TEST(ContractOverlayPlacement, PointerAnchorsStayWhereTheyAppeared) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    // The anchor rectangle passed to resolved_anchor below differs from each expected result, so a
    // use of it in place of the pointer position would show.
    const Overlay o = anchored(Side::Below, Anchor::pointer());
    const gui::Rect region = rect(0, 0, 400, 300);
    // Read and written by resolved_anchor: it is filled on the first call and wins from then on. A
    // caller must keep it for as long as the popup is shown.
    std::optional<gui::Pos2> cache;
    // No pointer known yet: the region's centre, remembered.
    EXPECT_EQ(resolved_anchor(ctx, o, rect(5, 5, 6, 6), region, cache, 8.0F), (rect(200, 150, 200, 150)));
    EXPECT_EQ(cache, (gui::Pos2{200, 150}));
    cache = gui::Pos2{30, 40};
    EXPECT_EQ(resolved_anchor(ctx, o, rect(5, 5, 6, 6), region, cache, 8.0F), (rect(30, 40, 30, 40)));
    // Other anchors pass through.
    const Overlay r = anchored(Side::Below, Anchor::rectangle(rect(1, 2, 3, 4)));
    // The cache still holds (30, 40) here and has no effect, because the overlay is not anchored
    // to the pointer.
    EXPECT_EQ(resolved_anchor(ctx, r, rect(5, 5, 6, 6), region, cache, 8.0F), rect(5, 5, 6, 6));
  });
}

TEST(ContractOverlayPlacement, RoomBeforeTheFirstMeasurement) {
  const gui::Rect region = rect(0, 0, 400, 300);
  // Without a measured size no side can be decided, so `side` stays empty. The box starts at the
  // anchor's lower edge and gets the larger height, 300 - 120 = 180 against 100 above.
  const Placed below = place(anchored(Side::Below), std::nullopt, region, rect(100, 100, 200, 120));
  EXPECT_EQ(below.pos, (gui::Pos2{100, 120}));
  EXPECT_EQ(below.room, (gui::Vec2{400, 180}));  // the larger of below and above
  EXPECT_EQ(below.side, std::nullopt);
  // The same rule sideways: 400 - 150 = 250 on the end side against 100 on the other, with the
  // region's full height.
  const Placed beside = place(anchored(Side::End), std::nullopt, region, rect(100, 100, 150, 120));
  EXPECT_EQ(beside.room, (gui::Vec2{250, 300}));
  // An anchor outside the region starts at its edge.
  EXPECT_EQ(place(anchored(Side::Below), std::nullopt, region, rect(500, 400, 600, 420)).pos, (gui::Pos2{400, 300}));
}

// Bad input must not fail or spread: the position has to land inside the region, and the room has
// to be free of NaN.
TEST(ContractOverlayPlacement, BadRectanglesStillPlaceInsideTheRegion) {
  const gui::Rect region = rect(0, 0, 400, 300);
  struct Case {
    std::string name;
    Overlay overlay;
    gui::Rect region;
    gui::Rect anchor;
    std::optional<gui::Vec2> content;
    // The area the position must fall in, by default the whole good region. The inverted region
    // overrides it with the single point (400, 300), its given minimum corner.
    gui::Rect within = rect(0, 0, 400, 300);
  };
  Overlay nan_bounds = anchored(Side::Below);
  // Only the x values are NaN, so a check of the y axis alone would miss it.
  nan_bounds.bounds = rect(NaN, 10, NaN, 200);
  Overlay inverted_bounds = fixed();
  inverted_bounds.bounds = rect(300, 300, 10, 10);
  const std::vector<Case> cases = {
      {"NaN anchor", anchored(Side::Below), region, rect(NaN, NaN, NaN, NaN), gui::Vec2{100, 50}},
      {"NaN anchor, unmeasured", anchored(Side::Below), region, rect(NaN, 5, 20, NaN), std::nullopt},
      {"inverted anchor", anchored(Side::Above), region, rect(300, 200, 100, 100), gui::Vec2{100, 50}},
      {"NaN region", anchored(Side::Below), rect(NaN, NaN, 400, 300), rect(10, 10, 20, 20), gui::Vec2{100, 50}},
      {"inverted region", fixed(), rect(400, 300, 0, 0), rect(0, 0, 0, 0), gui::Vec2{100, 50}, rect(400, 300, 400, 300)},
      {"NaN bounds", nan_bounds, region, rect(10, 10, 20, 20), gui::Vec2{100, 50}},
      {"inverted bounds", inverted_bounds, region, rect(0, 0, 0, 0), gui::Vec2{100, 50}},
      {"NaN content", fixed(), region, rect(0, 0, 0, 0), gui::Vec2{NaN, NaN}},
      {"NaN fixed position", fixed(gui::Pos2{NaN, NaN}), region, rect(0, 0, 0, 0), gui::Vec2{100, 50}},
      {"in a NaN rectangle", anchored(Side::Below, Anchor::in_rect(rect(NaN, NaN, NaN, NaN), Align::End, Align::End)),
       region, rect(NaN, NaN, NaN, NaN), gui::Vec2{100, 50}},
  };
  for (const Case& c : cases) {
    const Placed got = place(c.overlay, c.content, c.region, c.anchor);
    const gui::Rect r = c.within;
    // A NaN position fails here too, since its comparisons are false. The room has no range check,
    // so it needs the explicit NaN test.
    EXPECT_TRUE(got.pos.x >= r.min.x && got.pos.x <= r.max.x) << c.name << " x " << got.pos.x;
    EXPECT_TRUE(got.pos.y >= r.min.y && got.pos.y <= r.max.y) << c.name << " y " << got.pos.y;
    EXPECT_FALSE(std::isnan(got.room.x) || std::isnan(got.room.y)) << c.name;
  }
}

TEST(ContractOverlayPlacement, AnchorsInScreenSpaceAndAtPointPlacing) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    // Maps a point p to 2p + 5, so (1, 1) becomes (7, 7), (2, 2) becomes (9, 9), and the fallback
    // 0..10 becomes 5..25.
    const gui::TSTransform t{2.0F, {5, 5}};
    const gui::Rect fallback = rect(0, 0, 10, 10);
    struct Case {
      std::string name;
      Overlay overlay;
      gui::Rect want;
    };
    // For an anchor in a rectangle, resolve_anchor returns the whole rectangle. The alignment is
    // applied later by resolved_anchor, which picks the point.
    const std::vector<Case> plain = {
        {"fixed: the fallback", fixed(), rect(5, 5, 25, 25)},
        {"rectangle", anchored(Side::Below, Anchor::rectangle(rect(1, 1, 3, 3))), rect(7, 7, 11, 11)},
        {"in a rectangle", anchored(Side::Below, Anchor::in_rect(rect(1, 1, 3, 3), Align::End, Align::End)),
         rect(7, 7, 11, 11)},
        {"point", anchored(Side::Below, Anchor::point({2, 2})), rect(9, 9, 9, 9)},
        {"pointer: the fallback", anchored(Side::Below, Anchor::pointer()), rect(5, 5, 25, 25)},
        {"no parent drawn: the fallback", anchored(Side::Below, Anchor::parent()), rect(5, 5, 25, 25)},
    };
    for (const Case& c : plain) EXPECT_EQ(resolve_anchor(ctx, gui::Id::make("layer"), c.overlay, fallback, t), c.want) << c.name;

    // With an opener the caller's transform no longer counts: the opener's layer has none.
    opener::Opener o;
    o.id = gui::Id::make("opener");
    o.rect = rect(10, 10, 60, 30);
    const gui::Id layer = gui::Id::make("layer");
    // Takes `o` by reference and copies it into the overlay at each call, so the later changes to
    // o.anchor are seen here.
    auto with_opener = [&](Overlay ov) {
      ov.opener = o;
      return resolve_anchor(ctx, layer, ov, fallback, t);
    };
    EXPECT_EQ(with_opener(anchored(Side::Below)), o.rect);
    EXPECT_EQ(with_opener(anchored(Side::Below, Anchor::pointer())), o.rect);
    EXPECT_EQ(with_opener(anchored(Side::Below, Anchor::in_rect(rect(1, 1, 3, 3), Align::End, Align::End))),
              rect(1, 1, 3, 3));
    const gui::Rect key_rect = rect(12, 12, 40, 28);
    // Stores a keyboard opening for this opener. From here on its rectangle replaces the opener's
    // own as the default anchor.
    popups::with(ctx, [&](popups::Popups& p) noexcept {
      p.set_active_opener(o.id, opener::Active{o.id, o.trigger, opener::AtRect{key_rect}});
    });
    EXPECT_EQ(with_opener(anchored(Side::Below)), key_rect);
    // The opener's own anchor ranks above the stored opening, which is still in place. The point
    // stays (5, 6); the transform would have made it (15, 17).
    o.anchor = Anchor::point({5, 6});
    EXPECT_EQ(with_opener(anchored(Side::Below)), rect(5, 6, 5, 6));

    // At point: set on the place, or for kind 6 by the anchor the opening stands for.
    Overlay flagged = anchored(Side::Below);
    // The flag on the place is enough by itself: this overlay has neither an opener nor an
    // opening.
    flagged.place.anchored()->at_point = true;
    EXPECT_TRUE(at_point(ctx, flagged, std::nullopt));
    Overlay menu = anchored(Side::Below);
    menu.kind = runtime::overlay::OwnerClass::Menu;
    // Without the reset the opener's point anchor would still be set, and the checks below would
    // not depend on the opening alone.
    o.anchor.reset();
    menu.opener = o;
    EXPECT_TRUE(at_point(ctx, menu, std::nullopt));  // the keyboard request's rectangle
    // An opening passed in is used ahead of the stored one, which is why AtOpener on the next line
    // gives false although the stored rectangle counts as a point.
    EXPECT_TRUE(at_point(ctx, menu, opener::Opening(opener::AtPointer{})));
    EXPECT_FALSE(at_point(ctx, menu, opener::Opening(opener::AtOpener{})));
    // Only the kind changes: with the same pointer opening a Widget is not placed at a point.
    menu.kind = runtime::overlay::OwnerClass::Widget;
    EXPECT_FALSE(at_point(ctx, menu, opener::Opening(opener::AtPointer{})));
  });
}

TEST(ContractOverlayPlacement, RegionsByRank) {
  using runtime::overlay::Rank;
  runtime::env::app_values::AppValues values;
  // With no values set there is no region, and the caller gets an empty result instead of a
  // default rectangle.
  EXPECT_EQ(region_for(values, Rank::popup()), std::nullopt);
  // The two rectangles differ so that a mix-up of the sources would show: popups read
  // OverlayRegion, modals and windows read ShellEntry. Tooltips and toasts get none even when both
  // are set.
  values.set(OverlayRegion{rect(1, 2, 3, 4)});
  values.set(ShellEntry{rect(5, 6, 7, 8)});
  EXPECT_EQ(region_for(values, Rank::popup()), rect(1, 2, 3, 4));
  EXPECT_EQ(region_for(values, Rank::modal(true)), rect(5, 6, 7, 8));
  EXPECT_EQ(region_for(values, Rank::window()), rect(5, 6, 7, 8));
  EXPECT_EQ(region_for(values, Rank::tooltip()), std::nullopt);
  EXPECT_EQ(region_for(values, Rank::toast()), std::nullopt);
}

}  // namespace
}  // namespace overlay_placement_test
}  // namespace tovrin_ui_contract::contract::overlay::placement
