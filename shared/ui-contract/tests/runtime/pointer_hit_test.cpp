// The hit test under the pointer: one scene of layers, a table of recordings and the press, drag
// and passive winners each gives, read in the pass after the one that recorded.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/runtime/toolkit/pass.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::pointer {
namespace pointer_hit_test {
namespace {

namespace hit = tovrin_behavior::hit;
using hit::HitLevel;
using tovrin_behavior::part::PartKey;

// BASE and SUB share the Middle order, so only the sublayer link made in layers relates them; TOP
// is in a higher order.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("base")};
const gui::LayerId SUB{gui::Order::Middle, gui::Id::make("sub")};
const gui::LayerId TOP{gui::Order::Foreground, gui::Id::make("top")};
// As a clip it contains every finite point the table asks about, so in rows that use it the clip
// decides nothing.
const Rect ALL{{-1000, -1000}, {1000, 1000}};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The number can be read back with value(), which is how the expected root ids are compared.
gui::Id id(std::uint64_t n) { return gui::Id::from_hash(n); }

// Owners are numbered after their root: 11 and 12 are recorded under root 1, 21 under root 2, 31
// under root 3.
Shape box(std::uint64_t owner, Rect r, Sense sense) {
  Shape s;
  s.shape = hit::HitShape{hit::HitShape::Rect{r}};
  s.sense = sense;
  s.owner = owner;
  return s;
}

// Takes a copy, changes it and returns it, so a row can alter one field inside a list of shapes.
template <class F>
Shape with(Shape s, F&& f) {
  f(s);
  return s;
}

// BASE covers 0..400 square; SUB is BASE's sublayer at 0.5 scale moved to (200, 200), its area
// 0..200 of its own space; TOP is a foreground area at 300..400 square.
void layers(const gui::Context& ctx, bool with_sub = false, bool with_top = false) {
  ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
  if (with_sub) {
    ctx.set_area_state(SUB, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{200, 200}});
    ctx.set_sublayer(BASE, SUB);
    // A point p of SUB appears at 0.5 * p + 200, so its area covers 200..300 on screen and the
    // pointer at (250, 250) is (100, 100) in SUB.
    ctx.set_transform_layer(SUB, gui::TSTransform{0.5F, {200, 200}});
  }
  if (with_top) ctx.set_area_state(TOP, gui::AreaState{.pivot_pos = gui::Pos2{300, 300}, .size = gui::Vec2{100, 100}});
}

// Files the shapes under the viewport of the running pass, so it has to be called inside a frame.
void add(const gui::Context& ctx, gui::LayerId layer, std::uint64_t root, Rect clip, std::vector<Shape> shapes) {
  add_shapes_in(ctx, toolkit::pass::current_viewport(ctx), layer, id(root), clip, shapes);
}

// One case: what to record, where to point, and the owners expected to win. An empty press, drag
// or passive means that no winner is expected there, not that the check is skipped.
struct Row {
  std::string name;
  std::function<void(const gui::Context&)> record;
  Point at;
  std::optional<std::uint64_t> click{};
  bool context_press = false;
  std::optional<std::uint64_t> press{};
  std::optional<std::uint64_t> drag{};
  std::optional<std::uint64_t> passive{};
  std::vector<std::uint64_t> ids{};
  Sense press_sense{};  // checked when not empty
};

std::optional<std::uint64_t> owner(const std::optional<std::pair<Winner, gui::Id>>& slot) {
  return slot ? std::optional(slot->first.owner) : std::nullopt;
}

// Records in one pass and asks in the next.
Under run(const Row& row) {
  // Each row gets its own harness, so no recording of an earlier row can answer for a later one.
  tovrin_ui_testing::Harness h;
  h.frame(row.record);
  Under out;
  h.frame([&](const gui::Context& ctx) {
    // Asked before this pass records anything, so the answer comes from the first frame's
    // recording.
    out = find_under(ctx, toolkit::pass::current_viewport(ctx), row.click ? std::optional(id(*row.click)) : std::nullopt,
                     std::nullopt, row.context_press, row.at);
    row.record(ctx);
  });
  return out;
}

// LEFT and INNER are both centred on (50, 50), the point most rows ask about, so the centre
// distance does not separate them.
const Rect LEFT{{0, 0}, {100, 100}};
const Rect INNER{{40, 40}, {60, 60}};

// After the recorder the values are positional: point, click widget, context press, then the
// press, drag and passive owners, the roots, and sometimes the press sense.
std::vector<Row> rows() {
  const Sense click = Sense::CLICK;
  const Sense drag = Sense::DRAG;
  return {
      {"priority ranks above recording order",
       [=](const gui::Context& c) {
         layers(c);
         // The favoured shape is recorded first. Recording order alone would pick 12, as the full
         // tie below shows, so only the priority can make 11 win.
         add(c, BASE, 1, ALL, {with(box(11, LEFT, click), [](Shape& s) { s.priority = {HitLevel::Handle, 0}; }), box(12, LEFT, click)});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"position ranks above priority",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL,
             {with(box(11, LEFT, click), [](Shape& s) { s.position = 2; }),
              with(box(12, LEFT, click), [](Shape& s) { s.priority = {HitLevel::Handle, 9}; })});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"stacking breaks an equal priority",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {with(box(11, LEFT, click), [](Shape& s) { s.stacking = 3; }), box(12, LEFT, click)});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"the nearer centre breaks an equal stacking",
       [=](const gui::Context& c) {
         layers(c);
         // The centre of 11 is the pointer itself, while 12 is centred on (30, 30), about 28 away.
         add(c, BASE, 1, ALL, {box(11, INNER, click), box(12, Rect{{0, 0}, {60, 60}}, click)});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"a full tie goes to the later shape",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click), box(12, LEFT, click)});
       },
       {50, 50}, {}, false, 12, {}, {}, {1}},
      {"a NaN centre distance ties, and the later shape wins",
       [=](const gui::Context& c) {
         layers(c);
         constexpr float inf = std::numeric_limits<float>::infinity();
         // The centre of an infinite rect is not a number, so neither distance is the smaller. The
         // numbering is swapped here: 11 is the later shape.
         add(c, BASE, 1, ALL, {box(12, LEFT, click), box(11, Rect{{-inf, -inf}, {inf, inf}}, click)});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"outside every clip a shape counts when its bounds meet its clip",
       [=](const gui::Context& c) {
         layers(c);
         Shape line;
         line.shape = hit::HitShape{hit::HitShape::Segment{{0, 100}, {200, 100}}};
         line.sense = click;
         line.owner = 11;
         // The pointer is 3 below the clip's edge and 3 off the line. No clip contains it, so it
         // is enough that the line's bounds touch the clip.
         add(c, BASE, 1, Rect{{0, 90}, {200, 100}}, {line});
       },
       {100, 103}, {}, false, 11, {}, {}, {1}},
      {"inside some clip a shape counts only inside its own clip",
       [=](const gui::Context& c) {
         layers(c);
         // This clip ends at x = 45, left of the pointer. Root 2's clip does contain the pointer,
         // so the strict rule applies to 11, and 21 is too small to be hit. Neither root is
         // listed.
         add(c, BASE, 1, Rect{{0, 0}, {45, 100}}, {box(11, LEFT, click)});
         add(c, BASE, 2, LEFT, {box(21, Rect{{0, 0}, {10, 10}}, click)});
       },
       {50, 50}, {}, false, {}, {}, {}, {}},
      {"a sublayer's shape beats its body's surface whatever the ordinals",
       [=](const gui::Context& c) {
         layers(c, true);
         add(c, SUB, 2, ALL, {box(21, Rect{{0, 0}, {200, 200}}, click)});
         // Recorded after the sublayer's shape and still beaten: the link made by
         // record_body_layer outranks the recording order.
         add(c, BASE, 1, ALL, {box(11, Rect{{0, 0}, {400, 400}}, click)});
         record_body_layer(c, SUB, BASE, id(1));
       },
       {250, 250}, {}, false, 21, {}, {}, {1, 2}},
      {"the body's surface takes a press where its sublayer has nothing",
       [=](const gui::Context& c) {
         layers(c, true);
         // In SUB's own space this is 0..10, which is only 200..205 on screen, so the pointer
         // misses it.
         add(c, SUB, 2, ALL, {box(21, Rect{{0, 0}, {10, 10}}, click)});
         add(c, BASE, 1, ALL, {box(11, Rect{{0, 0}, {400, 400}}, click)});
         record_body_layer(c, SUB, BASE, id(1));
       },
       {250, 250}, {}, false, 11, {}, {}, {1}},
      {"a press on a component's editor goes to the editor: its topmost shape is passive",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click), box(12, INNER, click | drag)});
         // Widget 77 is noted as the editor of owner 11. The press on it leaves no press or drag
         // winner, not even 12 on top, and 11 is reported as passive.
         record_text_widget(c, id(77), id(11));
       },
       {50, 50}, 77, false, {}, {}, 11, {1}},
      {"a toolkit widget no component made yields no winners but the roots under it",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click)});
         // Lists 11 as the only widget made by a component. The click widget 99 is not in the
         // list, so the winners are dropped while the root stays in ids.
         record_widgets(c, BASE, id(1), std::vector{id(11)}, true);
       },
       {50, 50}, 99, false, {}, {}, {}, {1}},
      {"a widget a component listed is no foreign widget",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click)});
         record_widgets(c, BASE, id(1), std::vector{id(11)}, true);
       },
       {50, 50}, 11, false, 11, {}, {}, {1}},
      {"a context press passes over a plain click shape to a context-click one",
       [=](const gui::Context& c) {
         layers(c);
         // 12 has the higher position and comes later, yet without a context-click sense it is no
         // candidate for this press.
         add(c, BASE, 1, ALL, {box(11, LEFT, Sense::CONTEXT_CLICK), with(box(12, LEFT, click), [](Shape& s) { s.position = 5; })});
       },
       {50, 50}, {}, true, 11, {}, {}, {1}, Sense::CONTEXT_CLICK | Sense::CLICK},
      {"a context press finds no plain click shape",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(12, LEFT, click)});
       },
       {50, 50}, {}, true, {}, {}, {}, {1}},
      {"a button passing drags over a row gives the row the drag",
       [=](const gui::Context& c) {
         layers(c);
         // 11 is on top and takes the press. PASSES_DRAG lets the drag go on to 12 below it.
         add(c, BASE, 1, ALL, {box(12, LEFT, drag), box(11, INNER, click | Sense::PASSES_DRAG)});
       },
       {50, 50}, {}, false, 11, 12, {}, {1}},
      {"with drag_to_root only the root's own drag shape takes the passed drag",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL,
             {box(12, LEFT, drag), with(box(11, INNER, click | Sense::PASSES_DRAG), [](Shape& s) { s.drag_to_root = true; })});
       },
       {50, 50}, {}, false, 11, {}, {}, {1}},
      {"drag_to_root with the root's own row",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL,
             {box(1, LEFT, drag), with(box(11, INNER, click | Sense::PASSES_DRAG), [](Shape& s) { s.drag_to_root = true; })});
       },
       {50, 50}, {}, false, 11, 1, {}, {1}},
      {"a shape sensing click and drag takes both",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click | drag)});
       },
       {50, 50}, {}, false, 11, 11, {}, {1}},
      {"a drag-only shape on top takes the drag, the click below the press",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click)});
         // Root 2 is recorded later and lies on top. Sensing drags only, it does not keep the
         // press from reaching 11.
         add(c, BASE, 2, ALL, {box(21, LEFT, drag)});
       },
       {50, 50}, {}, false, 11, 21, {}, {1, 2}},
      {"a topmost shape that senses nothing is passive",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click)});
         // Hovering claims neither press nor drag, so 11 still gets the press and 21 is reported
         // beside it as passive.
         add(c, BASE, 2, ALL, {box(21, INNER, Sense::HOVER)});
       },
       {50, 50}, {}, false, 11, {}, 21, {1, 2}},
      {"past the window the topmost layer with a hit press shape is used",
       [=](const gui::Context& c) {
         layers(c, false, true);
         // (500, 500) lies outside both areas, though both shapes reach it. The answer comes from
         // TOP alone, and root 1 is missing from ids.
         add(c, BASE, 1, ALL, {box(11, Rect{{0, 0}, {600, 600}}, click)});
         add(c, TOP, 3, ALL, {box(31, Rect{{300, 300}, {600, 600}}, click)});
       },
       {500, 500}, {}, false, 31, {}, {}, {3}},
      {"a NaN pointer finds nothing",
       [=](const gui::Context& c) {
         layers(c);
         add(c, BASE, 1, ALL, {box(11, LEFT, click)});
       },
       {NaN, 50}, {}, false, {}, {}, {}, {}},
      {"an empty polygon is never hit",
       [=](const gui::Context& c) {
         layers(c);
         Shape empty;
         empty.shape = hit::HitShape{hit::HitShape::Polygon{}};
         empty.sense = click;
         empty.owner = 11;
         // Even a minimum of 1000 does not make a polygon without points hittable.
         empty.min_across = 1000;
         add(c, BASE, 1, ALL, {empty});
       },
       {50, 50}, {}, false, {}, {}, {}, {}},
  };
}

TEST(RuntimePointerHit, WinnersFollowTheRankingAndTheClickWidget) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const Under u = run(row);
    EXPECT_EQ(owner(u.press), row.press);
    EXPECT_EQ(owner(u.drag), row.drag);
    EXPECT_EQ(owner(u.passive), row.passive);
    std::vector<std::uint64_t> ids;
    for (auto r : u.ids) ids.push_back(r.value());
    // Compares the order as well as the members: in the sublayer row the body's root 1 comes
    // before root 2, although root 2 was recorded first.
    EXPECT_EQ(ids, row.ids);
    // The second condition keeps a missing winner, already reported above, from being
    // dereferenced.
    if (!row.press_sense.empty() && u.press) {
      EXPECT_EQ(u.press->first.sense, row.press_sense);
    }
  }
}

TEST(RuntimePointerHit, OnlyTheClickWidgetChangesTheAnswerAndWinnersNameTheirRoot) {
  tovrin_ui_testing::Harness h;
  const auto record = [](const gui::Context& c) {
    layers(c);
    // One root recording for a member: the winner's owner is the member, its root the root.
    add(c, BASE, 1, ALL, {with(box(11, LEFT, Sense::CLICK), [](Shape& s) {
                            s.part = PartRef{PartKey("knob"), 3};
                            s.local = 7;
                          })});
    record_widgets(c, BASE, id(1), std::vector{id(11)}, true);
  };
  h.frame(record);
  h.frame([&](const gui::Context& c) {
    const auto vp = toolkit::pass::current_viewport(c);
    const Under a = find_under(c, vp, id(11), std::nullopt, false, {50, 50});
    // Same question with a different fourth argument. The whole answers must be equal, so the
    // extra widget id has no influence.
    const Under b = find_under(c, vp, id(11), id(4242), false, {50, 50});
    EXPECT_EQ(a, b);
    // Stops the callback when there is no winner, since the checks below dereference it.
    ASSERT_TRUE(a.press);
    // The pair's second half is the root that made the recording, while the owner 11 in the first
    // half is the member.
    EXPECT_EQ(a.press->second, id(1));
    EXPECT_EQ(a.press->first.part, (PartRef{PartKey("knob"), 3}));
    EXPECT_EQ(a.press->first.local, 7);
    EXPECT_EQ(a.press->first.shape_index, 0U);
    record(c);
  });
}

}  // namespace
}  // namespace pointer_hit_test
}  // namespace tovrin_ui_contract::runtime::pointer
