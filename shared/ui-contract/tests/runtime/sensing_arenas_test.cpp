// Part sensing's declarations and arenas: two generations per root, members' shapes and positions,
// over parts, known parts, early and wide sensing, arenas dropped after three silent passes, part
// results keyed by part, and the journal notes.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include "runtime/pointer/records.hpp"
#include <tovrin_ui_contract/runtime/journal.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "sensing_scene.hpp"

namespace tovrin_ui_contract::runtime::sensing {
namespace sensing_arenas_test {
namespace {

namespace scene = ::sensing_scene;
using scene::id;
using tovrin_behavior::hit::Shape;

// Builds a part with no index, identified by its name alone; tests that need an index set it
// afterwards.
PartDecl box(std::string_view key, Rect r, Sense sense, bool over = false) {
  PartDecl p = scene::part(PartKey{key}, r, sense);
  p.over = over;
  return p;
}

const Rect R{{0, 0}, {10, 10}};

// Works on a bare ArenaState, with pass numbers passed in by hand. The first rotation moves "a" to
// the previous generation, empties the current one and sets over_at to the largest 32-bit value.
TEST(SensingArenas, RotationKeepsOneGenerationBehind) {
  ArenaState a;
  a.root_info.id = id(1);
  a.parts = {box("a", R, Sense::CLICK)};
  rotate(a, 5);
  EXPECT_EQ(a.previous_parts.size(), 1U);
  EXPECT_TRUE(a.parts.empty());
  EXPECT_EQ(a.over_at, UINT32_MAX);
  a.parts = {box("b", R, Sense::CLICK)};
  a.wide = true;
  // Rotation must be harmless when repeated within a pass: a second move would push out the
  // declarations of the pass before and lose the wide flag just set.
  rotate(a, 5);  // the same pass: nothing moves
  EXPECT_EQ(a.parts.size(), 1U);
  EXPECT_TRUE(a.wide);
  // With a new pass number "b" replaces "a" outright, so no third generation is kept, and the wide
  // flag is cleared along with it.
  rotate(a, 6);
  ASSERT_EQ(a.previous_parts.size(), 1U);
  EXPECT_EQ(a.previous_parts[0].key.name, "b");
  EXPECT_FALSE(a.wide);
}

TEST(SensingArenas, KnownPartsOfTheRootOfAMemberAndOfNobody) {
  ArenaState a;
  a.root_info.id = id(1);
  a.previous_parts = {box("grip", R, Sense::DRAG)};
  MemberDecl m;
  m.id = id(7);
  m.parts = {box("row", R, Sense::CLICK), box("check", R, Sense::CLICK)};
  a.previous_members = {m};
  a.last_pass = 9;
  // The pair holds the carried part and the number of the pass that carried it; 9 matches
  // last_pass, so the part counts as known.
  a.carried_part.emplace(PartRef{PartKey{"menu"}, 2}, 9);
  // For the root the answer is its previous parts, then an empty reference, then the carried part.
  // A member's answer, checked below, is its own parts alone.
  EXPECT_EQ(known_in(a, id(1)), (KnownParts{{PartKey{"grip"}, {}}, PartRef{}, {PartKey{"menu"}, 2}}));
  a.carried_part->second = 8;  // carried in another pass: no longer known
  EXPECT_EQ(known_in(a, id(1)), (KnownParts{{PartKey{"grip"}, {}}, PartRef{}}));
  EXPECT_EQ(known_in(a, id(7)), (KnownParts{{PartKey{"row"}, {}}, {PartKey{"check"}, {}}}));
  // An id that is neither the root nor a previous member gives an empty list, not an error.
  EXPECT_TRUE(known_in(a, id(8)).empty());
}

TEST(SensingArenas, JoiningStacksMembersAboveOneAnotherAndLeavesOverPartsOut) {
  ArenaState a;
  a.sensing_layer = scene::BASE;
  std::vector<Shape> shapes;
  MemberDecl plain;  // no own sense: only its parts give shapes
  plain.id = id(10);
  plain.parts = {box("row", R, Sense::CLICK), box("grip", R, Sense::DRAG, true)};
  // An exact part keeps a minimum width of 0 and ignores the 8 points passed to the join; the copy
  // below clears the flag and gets the 8.
  plain.parts[0].exact = true;
  join_member(a, plain, scene::BASE, 8.0F, shapes);
  MemberDecl whole = plain;
  whole.id = id(11);
  whole.sense = Sense::HOVER;
  whole.parts[0].exact = false;
  join_member(a, whole, std::nullopt, 8.0F, shapes);
  // The first member gives one shape, for its row; the second gives two, for itself and its row.
  // Neither "grip" appears, since over parts are placed separately.
  ASSERT_EQ(shapes.size(), 3U);
  EXPECT_EQ(shapes[0].owner, 10U);
  EXPECT_EQ(shapes[0].position, 2U);
  EXPECT_EQ(shapes[0].min_across, 0.0F);  // exact
  EXPECT_EQ(shapes[0].local, 1);
  EXPECT_EQ(shapes[1].owner, 11U);  // the member as a whole comes first
  EXPECT_FALSE(shapes[1].part);
  // Each join takes two positions: one for the member and its ordinary parts, and the next for its
  // over parts. So the first member has 2 and 3, the second 4 and 5, and the later member lies
  // above everything of the earlier one.
  EXPECT_EQ(shapes[1].position, 4U);
  EXPECT_EQ(shapes[2].min_across, 8.0F);
  EXPECT_EQ(shapes[2].local, 0);
  EXPECT_EQ(a.members[0].over_at, 3U);
  EXPECT_EQ(a.members[1].over_at, 5U);
  // Only the grips sense DRAG, so its presence here shows that over parts add to the combined
  // sense although they give no shapes.
  EXPECT_EQ(a.member_sense, Sense::HOVER | Sense::CLICK | Sense::DRAG);  // over parts count
  // The same member twice is listed twice.
  join_member(a, whole, std::nullopt, 8.0F, shapes);
  EXPECT_EQ(a.members.size(), 3U);
}

TEST(SensingArenas, OwnerSpaceUndoesTheLayersTransform) {
  const LayerTransform t{2.0F, {100, 50}};
  // A point loses the offset and is then divided by the scale: (120 - 100) / 2 = 10 and (70 - 50)
  // / 2 = 10. A vector is only divided, so (8, 4) becomes (4, 2). Without a transform the point
  // comes back unchanged.
  EXPECT_EQ(in_owner_space(Point{120, 70}, t), (Point{10, 10}));
  EXPECT_EQ(in_owner_space(Vec2{8, 4}, t), (Vec2{4, 2}));
  EXPECT_EQ(in_owner_space(Point{120, 70}, std::nullopt), (Point{120, 70}));
}

TEST(SensingArenas, DeclarationsShiftWithTheirShapes) {
  PartDecl p = box("row", R, Sense::CLICK);
  p.cursor = Cursor{tovrin_behavior::cursor::CursorIcon::Grab};
  runtime::shift::Offset o;
  // Moving by (5, 7) takes the box from 0..10 to 5..15 across and 7..17 down. Everything that is
  // not geometry, such as the cursor, has to stay as it was, and a member must move its own
  // rectangle and its parts by the same amount.
  o.by = {5, 7};
  const PartDecl moved = p.shifted(o);
  EXPECT_EQ(moved.shape.bounds(), (Rect{{5, 7}, {15, 17}}));
  EXPECT_EQ(moved.cursor, p.cursor);
  MemberDecl m;
  m.rect = R;
  m.parts = {p};
  const MemberDecl mm = m.shifted(o);
  EXPECT_EQ(mm.rect, (Rect{{5, 7}, {15, 17}}));
  EXPECT_EQ(mm.parts[0].shape, moved.shape);
}

// One root in the harness, sensed as asked each pass.
struct Solo {
  tovrin_ui_testing::Harness h;

  template <class F>
  void pass(F&& f, std::vector<gui::Event> events = {}) {
    // Time moves on by 0.05 before each frame, so successive passes never share a time.
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& ctx) {
          // The base layer's area is declared anew in each pass, before the test's own calls that
          // sense on it.
          ctx.set_area_state(scene::BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
          f(ctx);
        },
        std::move(events));
  }
  // Counts the arenas held for the root viewport, and can be called between passes.
  std::size_t states() {
    return runtime::frame::PerViewport<Arenas>::with(h.ctx(), gui::ViewportId::ROOT,
                                                      [](Arenas& a) noexcept { return a.states.size(); });
  }
};

TEST(SensingArenas, ARootSilentForThreePassesLosesItsArena) {
  Solo s;
  const auto root = [](const gui::Context& ctx) {
    (void)sense_root(ctx, {id(1), R}, std::vector{box("a", R, Sense::CLICK)}, {}, scene::BASE, false);
  };
  const auto other = [](const gui::Context& ctx) { (void)sense_root(ctx, {id(2), R}, {}, {}, scene::BASE, false); };
  s.pass(root);
  s.pass(other);
  KnownParts known;
  // The second generation is what answers here: root 1 declared "a" in the first pass and was
  // absent in the second. The two known entries are "a" and the empty reference.
  s.pass([&](const gui::Context& ctx) { known = sense_root(ctx, {id(1), R}, {}, {}, scene::BASE, false); });
  EXPECT_EQ(known.size(), 2U);  // skipped one pass: its declarations survived
  // Root 1 was last sensed in the third pass. After two more passes without it both arenas remain;
  // the third silent pass drops it and leaves only that of root 2.
  s.pass(other);
  s.pass(other);
  EXPECT_EQ(s.states(), 2U);  // silent for two passes: kept
  s.pass(other);
  EXPECT_EQ(s.states(), 1U);
}

TEST(SensingArenas, EarlySensingNeedsALastPassWithALayerARectangleAndParts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Rect rect;
    bool parts;
    bool answers;
  };
  // One case has everything, and each of the others takes away or spoils a single condition, so a
  // failure points to that condition.
  for (const Case& c : std::vector<Case>{{"registered with parts", R, true, true},
                                         {"no parts last pass", R, false, false},
                                         {"an empty rectangle", {{5, 5}, {5, 9}}, true, false},
                                         {"a rectangle that is not a number", {{nan, 0}, {10, 10}}, true, false}}) {
    SCOPED_TRACE(c.name);
    Solo s;
    std::vector<PartDecl> parts;
    if (c.parts) parts.push_back(box("a", R, Sense::CLICK));
    s.pass([&](const gui::Context& ctx) { (void)sense_root(ctx, {id(1), c.rect}, parts, {}, scene::BASE, false); });
    std::optional<gui::LayerId> layer;
    // The second pass asks early and registers nothing, so the answer can rest only on the pass
    // before.
    s.pass([&](const gui::Context& ctx) { layer = sense_early(ctx, id(1)); });
    EXPECT_EQ(layer.has_value(), c.answers);
    if (layer) {
      EXPECT_EQ(*layer, scene::BASE);
    }
  }
  Solo never;
  // Preset to a layer so that the final check proves the call itself returned nothing; an optional
  // that began empty would pass even if the lambda had never run.
  std::optional<gui::LayerId> layer = scene::BASE;
  never.pass([&](const gui::Context& ctx) { layer = sense_early(ctx, id(1)); });
  EXPECT_FALSE(layer);
}

TEST(SensingArenas, AnEarlyOutcomeIsWorkedOutAgainOnceTheRootRegistersUnlessItIsWide) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    Solo s;
    const std::vector<PartDecl> parts{box("a", {{0, 0}, {100, 100}}, Sense::CLICK)};
    const auto own = [&](const gui::Context& ctx) {
      (void)sense_root(ctx, {id(1), {{0, 0}, {100, 100}}}, parts, {}, scene::BASE, wide);
      scene::add_own(ctx, id(1), parts);
    };
    // Registers the root once beforehand, since early sensing answers only from a previous pass.
    s.pass(own);
    Outcome early, late;
    std::optional<std::pair<Sense, std::optional<gui::LayerId>>> widened;
    s.pass(
        [&](const gui::Context& ctx) {
          // The order is the point of the test: sense early and read the outcome, then register
          // the root, then read the outcome again in the same pass.
          ASSERT_TRUE(sense_early(ctx, id(1)));
          early = outcome_in(ctx, PassRead::of(ctx), id(1), true);
          own(ctx);
          late = outcome_in(ctx, PassRead::of(ctx), id(1), true);
          widened = widen_root(ctx, id(1));
        },
        {scene::move(10, 10), scene::press(10, 10)});
    // Worked out again from where the press stood before the pass: still its first report.
    EXPECT_EQ(scene::summary(early), "pressed 1/a");
    EXPECT_EQ(scene::summary(late), "pressed 1/a");
    // widen_root gives a sense and a layer only for a root registered as wide, and nothing
    // otherwise.
    EXPECT_EQ(widened.has_value(), wide);
    if (widened) {
      EXPECT_EQ(widened->second, scene::BASE);
    }
  }
}

TEST(SensingArenas, OverPartsLieAboveTheMembersJoinedBeforeThem) {
  Solo s;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> placed;
  const auto pass = [&](const gui::Context& ctx) {
    const std::vector<PartDecl> row{box("row", {{0, 0}, {100, 20}}, Sense::CLICK),
                                    box("grip", {{80, 0}, {100, 20}}, Sense::DRAG, true)};
    const std::vector<PartDecl> own{box("badge", {{90, 0}, {100, 10}}, Sense::CLICK, true)};
    (void)sense_root(ctx, {id(1), {{0, 0}, {100, 40}}}, own, {}, scene::BASE, false);
    // Both members have the same parts and the same rectangle, so only their positions tell them
    // apart.
    std::vector<MemberSpec> specs{{id(10), row, {{0, 0}, {100, 20}}, {}, true}, {id(11), row, {{0, 0}, {100, 20}}, {}, true}};
    (void)sense_members(ctx, id(1), scene::BASE, scene::ALL, specs);
    // Over parts are placed after all members have joined. Member 10's own next position would be
    // 3, but by now member 11 holds 4, so its grip has to go to 5 to lie on top.
    place_over(ctx, {id(1), id(10), true, scene::BASE, scene::ALL});
    place_over(ctx, {id(1), id(1), false, scene::BASE, scene::ALL});
    place_over(ctx, {id(1), id(99), true, scene::BASE, scene::ALL});  // not declared: nothing
  };
  s.pass(pass);
  // Reads the recorded shapes after the pass has ended, in the order they were stored.
  runtime::frame::PerViewport<runtime::pointer::Shapes>::visit(s.h.ctx(), gui::ViewportId::ROOT, [&](runtime::pointer::Shapes& sh) noexcept {
    for (const auto& lr : sh.current.roots.layers()) {
      for (const auto& [root, record] : lr.roots()) {
        for (const Shape& shape : record.shapes) placed.emplace_back(shape.owner, shape.position);
      }
    }
  });
  // Member rows come at 2 and 4, then the grip of member 10 and the root's badge, both at 5. The
  // grip of member 11 is missing because no call placed it.
  EXPECT_EQ(placed, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{10, 2}, {11, 4}, {10, 5}, {1, 5}}));
  // The over parts that take presses became toolkit widgets of the root.
  bool widget = false;
  // Asked in a following pass that declares nothing, so the target can be known only from the pass
  // before. The id chains the member's id, "over", the part's name and a zero, and must match the
  // one made when the part was placed.
  s.pass([&](const gui::Context& ctx) { widget = !runtime::pointer::foreign_target(ctx, id(10).with("over").with("grip").with(std::uint64_t{0})); });
  EXPECT_TRUE(widget);
}

TEST(SensingArenas, ThePartDeclaredLastWinsAndAbsentPartsHaveNoResult) {
  Outcome o;
  // The press is held on part "row" with index 4 of root 1, and the list of known parts names that
  // same part alone.
  o.press = Named{id(1), PartRef{PartKey{"row"}, 4}};
  o.state.phase = Phase::Held;
  const std::vector<PartDecl> parts{[] {
                                      auto p = box("row", R, Sense::CLICK);
                                      p.index = 4;
                                      return p;
                                    }(),
                                    [] {
                                      auto p = box("row", {{0, 0}, {50, 50}}, Sense::CLICK);
                                      p.index = 4;
                                      p.inactive = true;
                                      return p;
                                    }(),
                                    box("row", R, Sense::CLICK)};
  PartResults out;
  const KnownParts known{{PartKey{"row"}, 4}};
  part_results_in(o, {}, known, id(1), parts, out);
  // Three declarations give two results, because name and index together identify a part. The
  // first two share "row" and 4, so the later one wins with its 50 by 50 rectangle and its
  // inactive flag, while still receiving the held press.
  ASSERT_EQ(out.size(), 2U);
  const PartResult* four = part_state(out, {PartKey{"row"}, 4});
  ASSERT_NE(four, nullptr);
  EXPECT_TRUE(four->inactive);
  EXPECT_EQ(four->rect, (Rect{{0, 0}, {50, 50}}));
  EXPECT_EQ(four->press.phase, Phase::Held);
  EXPECT_EQ(part_state(out, {PartKey{"row"}, {}})->press.phase, Phase::None);  // no index: another part
  // A part that was not declared gives a null pointer, so callers must check before reading; a
  // declared part without a press gives a result whose phase is None.
  EXPECT_EQ(part_state(out, {PartKey{"row"}, 5}), nullptr);
  // A part the root did not declare last pass gets no state.
  part_results_in(o, {}, KnownParts{}, id(1), parts, out);
  EXPECT_EQ(part_state(out, {PartKey{"row"}, 4})->press.phase, Phase::None);
}

TEST(SensingArenas, ARootWithTenThousandPartsIsSensed) {
  Solo s;
  std::vector<PartDecl> parts;
  // Lays out 100 columns and 100 rows of 4-point cells, which fills the 400 by 400 root exactly.
  // The index is row times 100 plus column.
  for (std::uint64_t i = 0; i < 10000; ++i) {
    auto p = box("cell", {{static_cast<float>(i % 100) * 4, static_cast<float>(i / 100) * 4},
                          {static_cast<float>(i % 100) * 4 + 4, static_cast<float>(i / 100) * 4 + 4}},
                 Sense::CLICK);
    p.index = i;
    parts.push_back(p);
  }
  PartResults results;
  const auto pass = [&](const gui::Context& ctx) {
    const auto known = sense_root(ctx, {id(1), {{0, 0}, {400, 400}}}, parts, {}, scene::BASE, false);
    scene::add_own(ctx, id(1), parts);
    // The outcome may carry no pointer record, in which case a default one stands in for it.
    const Outcome o = outcome_in(ctx, PassRead::of(ctx), id(1), true);
    part_results_in(o, o.pointer.value_or(PointerRecord{}), known, id(1), parts, results);
  };
  // The first pass only declares the cells. They are known from the second pass on, and only known
  // parts can receive the press sent there.
  s.pass(pass);
  s.pass(pass, {scene::move(10, 10), scene::press(10, 10)});
  EXPECT_EQ(results.size(), 10000U);
  // The press at (10, 10) falls in column 2 and row 2, since 10 / 4 rounds down to 2, which gives
  // 2 * 100 + 2 = 202. Its right-hand neighbour, 203, starts at x = 12 and must stay untouched.
  EXPECT_EQ(part_state(results, {PartKey{"cell"}, 202})->press.phase, Phase::Pressed);
  EXPECT_EQ(part_state(results, {PartKey{"cell"}, 202})->lit, true);
  EXPECT_EQ(part_state(results, {PartKey{"cell"}, 203})->press.phase, Phase::None);
}

TEST(SensingArenas, JournalNotesRepeatTheJoinAndTheRegistration) {
  // Stays in scope for the whole test, so the journal remains on through both passes.
  tovrin_ui_testing::JournalOn on;
  Solo s;
  std::vector<tovrin_ui_contract::runtime::journal::Entry> notes;
  const std::vector<PartDecl> row{box("row", {{0, 0}, {100, 20}}, Sense::CLICK)};
  s.pass([&](const gui::Context& ctx) {
    // The calls to be noted must lie between opening and closing the journal frame. The entries
    // are then copied out within the same pass, for use after it ends.
    tovrin_ui_testing::open_journal_frame(ctx);
    (void)sense_root(ctx, {id(1), {{0, 0}, {100, 40}}}, {}, {}, scene::BASE, false);
    (void)sense_members(ctx, id(1), scene::BASE, {{5, 5}, {5, 5}}, std::vector<MemberSpec>{{id(10), row, {{0, 0}, {100, 20}}, {}, true}});
    (void)tovrin_ui_testing::close_journal_frame(ctx);
    runtime::pass_state::with<tovrin_ui_contract::runtime::journal::Recorder>(ctx, [&](tovrin_ui_contract::runtime::journal::Recorder& r) noexcept { notes = r.entries; });
  });
  ASSERT_EQ(notes.size(), 2U);
  // The cast names both the noted value's type and the function that replays it, and gives null if
  // either differs. The notes stand in call order: the root first, then the join.
  const auto* root = notes[0]->as_any<tovrin_ui_contract::runtime::journal::Note<RootNote, &register_root_again>>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->value().first, id(1));
  const auto* join = notes[1]->as_any<tovrin_ui_contract::runtime::journal::Note<JoinNote, &join_again>>();
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(std::get<2>(join->value()).rect, gui::Rect::nothing());  // an empty clip
  ASSERT_EQ(std::get<3>(join->value()).size(), 1U);
  // Replayed moved by 10 points, the member joins again with its shape moved.
  runtime::shift::Offset o;
  o.by = {0, 10};
  // Shifting returns a new note and leaves the recorded one as it was. Calling the new note in a
  // later pass does the join, with no call to sense_members there.
  const auto moved = join->shifted(o);
  std::vector<MemberDecl> members;
  s.pass([&](const gui::Context& ctx) {
    moved->call(ctx, {});
    runtime::frame::PerViewport<Arenas>::visit(ctx, gui::ViewportId::ROOT,
                                               [&](Arenas& a) noexcept { members = a.states[id(1)].members; });
  });
  ASSERT_EQ(members.size(), 1U);
  // The rectangle spanned 0 to 20 down, so a shift of (0, 10) puts it at 10 to 30 and leaves its
  // width alone.
  EXPECT_EQ(members[0].rect, (Rect{{0, 10}, {100, 30}}));
}

}  // namespace
}  // namespace sensing_arenas_test
}  // namespace tovrin_ui_contract::runtime::sensing
