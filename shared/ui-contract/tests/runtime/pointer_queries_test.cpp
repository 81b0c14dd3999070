// What the hit records answer besides the hit test: record bookkeeping, the press-winner cache,
// hover readers, shape and area queries, and press capture and cancel across passes.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <functional>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include "runtime/pointer/records.hpp"
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::pointer {
namespace pointer_queries_test {
namespace {

namespace hit = tovrin_behavior::hit;
using tovrin_behavior::part::PartKey;

// Records shapes and widgets inside harness passes and checks what the pointer queries answer from
// them. Several readers, such as hovers, part_senses and part_bounds, answer from the pass before,
// while root_bounds and over_part already see the current one. Tests therefore record in one pass,
// ask in the next, and record again when a further pass will ask. Batch ordinals and the press
// cache are read straight from the viewport's Shapes through shapes_of. Holds and cancels have
// lifetimes of their own, so the capture test depends on the exact sequence of its passes.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("base")};
// Same order as BASE but another id, so one root id can be recorded in two layers and stay apart.
const gui::LayerId OTHER{gui::Order::Middle, gui::Id::make("other")};
// As a clip it contains the shapes of these tests entirely, so clipping takes nothing away from
// them.
const Rect ALL{{-1000, -1000}, {1000, 1000}};
const PartRef CAPTION{PartKey("caption"), std::nullopt};
const PartRef CLOSE{PartKey("close"), std::nullopt};

// Uses the number itself as the hash, so id(11) names the same thing as a shape whose owner is 11.
gui::Id id(std::uint64_t n) { return gui::Id::from_hash(n); }

Shape box(std::uint64_t owner, Rect r, Sense sense, std::optional<PartRef> part = {}, std::uint32_t position = 0) {
  Shape s;
  s.shape = hit::HitShape{hit::HitShape::Rect{r}};
  s.sense = sense;
  s.owner = owner;
  s.part = part;
  s.position = position;
  return s;
}

gui::ViewportId here(const gui::Context& ctx) { return toolkit::pass::current_viewport(ctx); }

// Called by the record closures of the tests that ask about positions; the bookkeeping and capture
// tests do without it.
void base_area(const gui::Context& ctx) {
  ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
}

template <class F>
auto shapes_of(const gui::Context& ctx, F&& f) {
  // The callback is noexcept, so an exception thrown by f would terminate the test program.
  // Results come back by value, because `auto` drops references.
  return frame::PerViewport<Shapes>::with(ctx, here(ctx), [&](Shapes& s) noexcept { return f(s); });
}

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }

TEST(RuntimePointerRecords, BatchesOrdinalsAndWhatEachPassAnswers) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& c) {
    // The four batches take ordinals 0 to 3 in call order, across roots and layers. Root 1 of BASE
    // gets batches 0 and 2, which gives three shapes with one clip entry each, of ordinals 0, 2
    // and 2; the next free ordinal is then 4.
    add_shapes_in(c, here(c), BASE, id(1), ALL, std::vector{box(11, ALL, Sense::CLICK)});
    add_shapes_in(c, here(c), BASE, id(2), ALL, {});
    add_shapes_in(c, here(c), BASE, id(1), Rect{{0, 0}, {1, 1}}, std::vector{box(12, ALL, Sense{}), box(13, ALL, Sense::DRAG)});
    add_shapes_in(c, here(c), OTHER, id(1), ALL, std::vector{box(14, ALL, Sense::HOVER)});
    // Widget 50 is recorded as a text widget and as a layer widget, widget 60 as a text widget
    // only. The next pass tells them apart through text_takes_press.
    record_text_widget(c, id(50), id(5));
    record_layer_widget(c, id(50));
    record_text_widget(c, id(60), id(6));
    shapes_of(c, [](Shapes& s) {
      const RootRecord& one = *s.current.roots.find(BASE)->find(id(1));
      EXPECT_EQ(one.shapes.size(), 3U);
      // Guards the indexing below. ASSERT_EQ cannot be used here, since it returns void and this
      // lambda returns an int.
      if (one.clips.size() != 3U) return 0;
      EXPECT_EQ(one.clips[0].second, 0U);
      EXPECT_EQ(one.clips[1].second, 2U);  // the empty batch of root 2 used up ordinal 1
      EXPECT_EQ(one.clips[2].first, (Rect{{0, 0}, {1, 1}}));
      EXPECT_EQ(s.current.roots.find(OTHER)->find(id(1))->shapes.size(), 1U);
      EXPECT_EQ(s.next_ordinal, 4U);
      return 0;
    });
    // Root 2 recorded only an empty batch, and that is enough to count as made by a component.
    EXPECT_TRUE(made_by_component(c, id(2)));
    EXPECT_TRUE(foreign_target(c, id(60)));  // recorded in this pass only
  });
  h.frame([](const gui::Context& c) {
    EXPECT_FALSE(made_by_component(c, id(2)));
    EXPECT_FALSE(foreign_target(c, id(60)));
    // Unlike the two answers above, this one comes from the previous pass: nothing has been
    // recorded in this one yet.
    EXPECT_TRUE(text_takes_press(c, id(60)));
    EXPECT_FALSE(text_takes_press(c, id(50)));  // a layer widget and an editor
    EXPECT_FALSE(text_takes_press(c, std::nullopt));
    // Owner 11 was recorded without a part, so asking for a named part fails even with an empty
    // sense.
    EXPECT_FALSE(part_senses(c, id(11), CAPTION, Sense{}));
    const PartRef grip{PartKey("grip"), 4};
    add_shapes_in(c, here(c), BASE, id(9), ALL, std::vector{box(91, ALL, Sense::DRAG | Sense::CLICK, grip)});
  });
  h.frame([](const gui::Context& c) {
    const PartRef grip{PartKey("grip"), 4};
    // An empty sense asks only whether the part was recorded.
    EXPECT_TRUE(part_senses(c, id(91), grip, Sense{}));
    EXPECT_TRUE(part_senses(c, id(91), grip, Sense::DRAG));
    // All the asked senses must be present: the grip has DRAG but not WHEEL, so the pair fails.
    EXPECT_FALSE(part_senses(c, id(91), grip, Sense::DRAG | Sense::WHEEL));
    // The number is part of the key, so "grip" without one does not match "grip" 4.
    EXPECT_FALSE(part_senses(c, id(91), PartRef{PartKey("grip"), std::nullopt}, Sense{}));
  });
}

TEST(RuntimePointerQueries, PressWinnersShareThePassHitTestAndCacheOneMiss) {
  tovrin_ui_testing::Harness h;
  // Two shapes of one root cover the same square and differ only in owner and sense, so the kind
  // of press alone decides which of them wins at (50, 50).
  const auto record = [](const gui::Context& c) {
    base_area(c);
    add_shapes_in(c, here(c), BASE, id(1), ALL,
                  std::vector{box(11, Rect{{0, 0}, {100, 100}}, Sense::CLICK), box(12, Rect{{0, 0}, {100, 100}}, Sense::CONTEXT_CLICK)});
    record_widgets(c, BASE, id(1), std::vector{id(11)}, true);
    record_text_widget(c, id(70), id(12));
  };
  h.frame(record);
  h.frame(
      [&](const gui::Context& c) {
        // Returns a copy of the cached key, or nothing while the cache is empty, so each step
        // below can tell whether it ran through the cache.
        const auto cache = [&] { return shapes_of(c, [](Shapes& s) { return s.press_cache ? std::optional(s.press_cache.key) : std::nullopt; }); };
        // The pass's own key: answered from pass_under, nothing cached.
        const auto plain = press_winners(c, std::nullopt, std::nullopt, false, {50, 50});
        ASSERT_TRUE(plain.press);
        EXPECT_EQ(plain.press->first.owner, 11U);  // the context-click shape waits for a context press
        EXPECT_FALSE(cache());
        // A miss runs one hit test and keeps it; another click widget is another key.
        const auto foreign = press_winners(c, id(99), std::nullopt, false, {50, 50});
        // No record mentions widget 99, so the shapes under the pointer do not win a press that
        // the toolkit gave to it.
        EXPECT_FALSE(foreign.press);
        EXPECT_EQ(cache(), (UnderKey{{id(99), std::nullopt}, {50, 50}}));
        const auto editor = press_winners(c, id(70), std::nullopt, false, {50, 50});
        EXPECT_FALSE(editor.press);
        // There is a single entry: the key of widget 70 has replaced that of widget 99.
        EXPECT_EQ(cache(), (UnderKey{{id(70), std::nullopt}, {50, 50}}));
        // A context press bypasses the cache both ways.
        const auto context = press_winners(c, std::nullopt, std::nullopt, true, {50, 50});
        ASSERT_TRUE(context.press);
        EXPECT_EQ(context.press->first.owner, 12U);
        // The shape was recorded with CONTEXT_CLICK alone; the winner of a context press is handed
        // back with CLICK in its sense.
        EXPECT_TRUE(context.press->first.sense.contains(Sense::CLICK));
        // Still the key of widget 70, so the context press did not store its result.
        EXPECT_EQ(cache(), (UnderKey{{id(70), std::nullopt}, {50, 50}}));
        // A NaN position never matches a key: it costs a hit test, never a wrong answer.
        EXPECT_FALSE(press_winners(c, std::nullopt, std::nullopt, false, {std::nanf(""), 50}).press);
        record(c);
      },
      {move(50, 50)});
}

TEST(RuntimePointerQueries, HoverAnswersComeFromThePassBeginAndHoldBackWhileCaptured) {
  tovrin_ui_testing::Harness h;
  const auto record = [](const gui::Context& c) {
    base_area(c);
    add_shapes_in(c, here(c), BASE, id(1), ALL, std::vector{box(11, Rect{{0, 0}, {100, 100}}, Sense::CLICK, PartRef{PartKey("move_band"), {}})});
    add_shapes_in(c, here(c), BASE, id(2), ALL, std::vector{box(21, Rect{{40, 40}, {60, 60}}, Sense::HOVER)});
  };
  h.frame(record, {move(50, 50)});
  h.frame(
      [&](const gui::Context& c) {
        EXPECT_TRUE(hovers(c, id(11)));
        EXPECT_TRUE(hovers(c, id(21)));  // owns only the passive winner
        EXPECT_FALSE(hovers(c, id(31)));
        EXPECT_TRUE(over_move_band(c, id(1)));
        const auto root = hovered_root(c, id(1));
        ASSERT_TRUE(root.press_or_drag);
        EXPECT_EQ(root.press_or_drag->owner, 11U);
        EXPECT_TRUE(root.under);
        EXPECT_EQ(hover_target(c, std::vector{id(1), id(2)}), id(1));
        // Root 2 lies under the pointer too, but its shape only senses HOVER, which does not make
        // it a target.
        EXPECT_EQ(hover_target(c, std::vector{id(2)}), std::nullopt);
        // Shapes recorded first in this pass are hovered from the next pass on.
        add_shapes_in(c, here(c), BASE, id(3), ALL, std::vector{box(31, Rect{{0, 0}, {400, 400}}, Sense::HOVER, {}, 9)});
        EXPECT_FALSE(hovers(c, id(31)));
        hold_surface_press(c);
        // Recorded again so that the next pass has shapes under the pointer; its empty answers
        // then come from the capture and not from missing records.
        record(c);
      },
      {move(50, 50)});
  h.frame(
      [&](const gui::Context& c) {
        EXPECT_TRUE(press_captured(c));
        EXPECT_FALSE(hovers(c, id(11)));
        // Shape 31 was recorded in the last pass and covers the pointer, so it would be hovered
        // now if the press were not captured.
        EXPECT_FALSE(hovers(c, id(31)));
        EXPECT_EQ(hover_target(c, std::vector{id(1), id(3)}), std::nullopt);
        EXPECT_TRUE(hovered_root(c, id(1)).captured);
        record(c);
      },
      {move(50, 50)});
}

TEST(RuntimePointerQueries, ShapesPartsRootsAndAreasOverAPart) {
  tovrin_ui_testing::Harness h;
  const gui::LayerId moved{gui::Order::Middle, gui::Id::make("moved")};
  const auto record = [&](const gui::Context& c) {
    base_area(c);
    c.set_area_state(moved, gui::AreaState{.pivot_pos = gui::Pos2{500, 0}, .size = gui::Vec2{100, 100}});
    // Doubles and then shifts by 10, so the local square 10..20 of owner 5 becomes 10 * 2 + 10 =
    // 30 to 20 * 2 + 10 = 50.
    c.set_transform_layer(moved, gui::TSTransform{2.0F, {10, 10}});
    add_shapes_in(c, here(c), BASE, id(1), ALL,
                  std::vector{box(1, Rect{{0, 0}, {300, 40}}, Sense::DRAG, CAPTION, 1),
                              box(1, Rect{{260, 5}, {290, 35}}, Sense::CLICK, CLOSE, 2),
                              box(1, Rect{{100, 5}, {140, 35}}, Sense{}, {}, 3),
                              box(1, Rect{{0, 0}, {10, 10}}, Sense::CLICK, {}, 0)});
    record_widgets(c, BASE, id(1), std::vector{id(101), id(102)}, true);
    // A degenerate rectangle in the first layer: the moved layer answers.
    add_shapes_in(c, here(c), OTHER, id(4), ALL, std::vector{box(4, Rect{{5, 5}, {5, 20}}, Sense::CLICK)});
    add_shapes_in(c, here(c), moved, id(4), ALL, std::vector{box(4, Rect{{1, 2}, {3, 4}}, Sense::CLICK)});
    add_shapes_in(c, here(c), moved, id(5), ALL, std::vector{box(5, Rect{{0, 0}, {20, 20}}, Sense::CLICK, CAPTION, 0),
                                                             box(5, Rect{{10, 10}, {20, 20}}, Sense::CLICK, {}, 1)});
  };
  h.frame([&](const gui::Context& c) {
    record(c);
    // The shapes were recorded one line earlier, yet the part has no bounds until the next pass.
    EXPECT_FALSE(part_bounds(c, id(1), CLOSE));  // only the previous pass answers
    // The rectangle stays in the layer's own coordinates and comes with the layer; transformed,
    // its corner (1, 2) would be (12, 14).
    EXPECT_EQ(root_bounds(c, here(c), id(4)), (std::pair(moved, Rect{{1, 2}, {3, 4}})));
    const auto [widgets, areas] = over_part(c, here(c), id(1), CAPTION);
    EXPECT_EQ(widgets, (std::vector{id(101), id(102)}));
    // CAPTION has position 1. The click box in the corner overlaps it too but has position 0,
    // below the caption, so only the close box at position 2 is an area over it.
    EXPECT_EQ(areas, (std::vector{Rect{{260, 5}, {290, 35}}}));  // the decorative shape senses nothing
    const auto unknown = over_part(c, here(c), id(1), PartRef{PartKey("title"), std::nullopt});
    // The widgets belong to the whole root, so they come back even for a part that was not
    // recorded.
    EXPECT_EQ(unknown.first.size(), 2U);
    EXPECT_TRUE(unknown.second.empty());
    // Areas of a transformed layer come back in global space.
    EXPECT_EQ(over_part(c, here(c), id(5), CAPTION).second, (std::vector{Rect{{30, 30}, {50, 50}}}));
  });
  h.frame([&](const gui::Context& c) {
    EXPECT_EQ(part_bounds(c, id(1), CLOSE), (Rect{{260, 5}, {290, 35}}));
    // The point lies in the caption and in the decorative shape (x 100 to 140), but outside the
    // close box and the corner box.
    const auto under = shapes_at(c, {120, 20});
    ASSERT_EQ(under.size(), 2U);
    EXPECT_EQ(under[0], (std::pair(id(1), std::optional(CAPTION))));
    EXPECT_EQ(under[1], (std::pair(id(1), std::optional<PartRef>())));  // senses nothing, still listed
    EXPECT_TRUE(shapes_at(c, {2000, 2000}).empty());
    record(c);
  });
}

TEST(RuntimePointerCapture, HoldsCancelsAndTheProbeAcrossPasses) {
  tovrin_ui_testing::Harness h;
  const auto captured = [&](std::function<void(const gui::Context&)> also = {}) {
    bool out = false;
    h.frame([&](const gui::Context& c) {
      // Read before `also` runs, so a hold or probe set in this pass shows up in the next call at
      // the earliest.
      out = press_captured(c);
      if (also) also(c);
    });
    return out;
  };
  EXPECT_FALSE(captured());  // no hold, no sensing
  EXPECT_TRUE(captured([](const gui::Context& c) { hold_surface_press(c); }) == false);  // held in pass N
  EXPECT_TRUE(captured());   // N+1, not renewed
  EXPECT_FALSE(captured());  // N+2
  EXPECT_TRUE(captured([](const gui::Context& c) { hold_surface_press(c); }) == false);
  // True because of the hold one pass earlier; the renewal made here carries the capture into the
  // following pass.
  EXPECT_TRUE(captured([](const gui::Context& c) { hold_surface_press(c); }));  // renewed
  EXPECT_TRUE(captured());
  EXPECT_FALSE(captured());

  std::optional<PressCancel> seen;
  h.frame([&](const gui::Context& c) {
    EXPECT_FALSE(cancel_of_pass(c));
    cancel_press(c, {PressCancel::KEY_ROUTING});
    cancel_press(c, {PressCancel::SOURCE_CANCELLED});
    // Unlike a hold, a cancel can be read in the pass that makes it.
    seen = cancel_of_pass(c);
  });
  EXPECT_EQ(seen, PressCancel{PressCancel::SOURCE_CANCELLED});  // the second wins
  h.frame([&](const gui::Context& c) { seen = cancel_of_pass(c); });
  EXPECT_EQ(seen, std::nullopt);  // an earlier pass's cancel is ignored

  const auto touch = [](std::uint64_t n, gui::TouchPhase phase) { return gui::event::Touch{0, n, phase, {10, 10}}; };
  h.frame([&](const gui::Context& c) { seen = cancel_of_pass(c); }, {touch(1, gui::TouchPhase::Start)});
  EXPECT_EQ(seen, std::nullopt);
  // Finger 1 is still down from the pass before, so this start is the second touch.
  h.frame([&](const gui::Context& c) { seen = cancel_of_pass(c); }, {touch(2, gui::TouchPhase::Start)});
  EXPECT_EQ(seen, PressCancel{PressCancel::SECOND_TOUCH});
  h.frame([&](const gui::Context& c) { seen = cancel_of_pass(c); },
          {touch(3, gui::TouchPhase::Start), touch(1, gui::TouchPhase::Cancel)});
  EXPECT_EQ(seen, PressCancel{PressCancel::DRAG_OR_PLATFORM});  // platform cancel over the joined finger

  // Part sensing's probe: registered once, asked every time.
  EXPECT_FALSE(captured([](const gui::Context& c) { register_press_probe(c); }));
  // The probe is registered after the read, so this pass still answers false.
  EXPECT_TRUE(captured([](const gui::Context& c) {
    register_press_probe(c, [](const gui::Context&, gui::ViewportId) { return true; });
  }) == false);
  // The last hold ran out several passes ago, so this answer comes from the probe alone.
  EXPECT_TRUE(captured());
}

}  // namespace
}  // namespace pointer_queries_test
}  // namespace tovrin_ui_contract::runtime::pointer
