/*
 * Checks how a saved window placement is matched to a monitor, repaired, restored by place() and
 * carried through JSON. Two sample monitors of different scale and saved_at() supply much of the
 * input. Positions exist in two units side by side, whole desktop pixels and points, which are
 * pixels divided by the scale, while window sizes are in points. The same size therefore covers
 * more pixels on the 2x monitor, and many expected numbers follow from that conversion.
 */
#include "tovrin_behavior/placement.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tovrin_json/json.hpp"

namespace tovrin_behavior::placement {
namespace placement_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

Monitor laptop() {  // work area below a 25 px bar
  // The work area is a corner and a size, not two corners: 25 + 1055 reaches the bottom edge at
  // 1080.
  return {{"Built-in", {1920, 1080}}, {0, 0}, {1920, 1080}, monitor::WorkArea{{0, 25}, {1920, 1055}}, 1.0F};
}
Monitor external() {  // right of the laptop, 2x, no work area reported
  // Spans x 1920 to 4480 in pixels, but at 2x that is only 1280 by 720 points of room.
  return {{"DELL U2720Q", {2560, 1440}}, {1920, 0}, {2560, 1440}, std::nullopt, 2.0F};
}

PlaceOptions runtime_options() {
  PlaceOptions o;
  o.size = {800, 600};
  o.min_size = {200, 100};
  o.reserve = {0, 48};
  return o;
}

Placement saved_at(std::array<std::int32_t, 2> px, geom::Vec2 size, float scale, std::optional<MonitorKey> key) {
  Placement p;
  // The point position is derived from the pixels so that both agree: 2001 px at scale 1.5 is 1334
  // points. The scale must not be 0.
  p.normal = {{px[0] / scale, px[1] / scale}, size};
  p.position_px = px;
  p.scale = scale;
  p.monitor = std::move(key);
  return p;
}

TEST(MonitorOf, Table) {
  // One zero side is enough to be skipped: this monitor is 1080 high but 0 wide.
  const Monitor empty{{"ghost", {0, 0}}, {0, 0}, {0, 1080}, std::nullopt, 1.0F};
  // Covers exactly the laptop's area, so a rectangle overlaps both equally and only the list order
  // can decide.
  const Monitor twin{{"Twin", {1920, 1080}}, {0, 0}, {1920, 1080}, std::nullopt, 1.0F};
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    geom::Rect rect;
    const char* want;  // null for none
  };
  // The rectangle across the seam has 120 px of its width on the laptop and 680 on the external
  // monitor. The one below both is 920 px under the laptop; from the external monitor it is 560 px
  // down and 820 px to the left, about 993 px in a straight line, so the vertical gap alone would
  // pick the other monitor.
  const Case cases[] = {
      {"inside the first", {laptop(), external()}, {{100, 100}, {500, 500}}, "Built-in"},
      {"mostly on the second", {laptop(), external()}, {{1800, 100}, {2600, 500}}, "DELL U2720Q"},
      {"off to the right: nearest", {laptop(), external()}, {{6000, 100}, {6100, 200}}, "DELL U2720Q"},
      {"off to the top left: nearest", {laptop(), external()}, {{-900, -900}, {-800, -800}}, "Built-in"},
      {"below both, nearer the first", {laptop(), external()}, {{1000, 2000}, {1100, 2100}}, "Built-in"},
      {"equal overlap and distance: later", {laptop(), twin}, {{10, 10}, {20, 20}}, "Twin"},
      {"zero-sized monitors are skipped", {empty, external()}, {{0, 0}, {10, 10}}, "DELL U2720Q"},
      {"only zero-sized: none", {empty}, {{0, 0}, {10, 10}}, nullptr},
      {"no monitors: none", {}, {{0, 0}, {10, 10}}, nullptr},
  };
  for (const Case& c : cases) {
    const Monitor* got = monitor_of(c.monitors, c.rect);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.name;
    } else {
      // This has to be an ASSERT: a null result must end the test before the next line reads
      // through it.
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_EQ(got->key.name, c.want) << c.name;
    }
  }
}

TEST(PlacementRepaired, Table) {
  // Scale, zoom, pixel position, key and maximized are all set, so a repair that resets more than
  // the broken field shows up in the comparison.
  Placement base;
  base.normal = {{10, 20}, {800, 600}};
  base.scale = 2;
  base.zoom = 1.5F;
  base.position_px = {{20, 40}};
  base.monitor = MonitorKey{"A", {1, 2}};
  base.maximized = true;
  struct Case {
    const char* name;
    void (*edit)(Placement&);
    std::optional<Placement> (*want)(const Placement&);
  };
  const auto same = [](const Placement& p) { return std::optional<Placement>(p); };
  const auto none = [](const Placement&) { return std::optional<Placement>(); };
  // A bad size rejects the whole record, with 1 and 100000 still accepted as edges. A bad scale or
  // zoom only falls back to 1 and a NaN position to 0, 0, leaving the other fields alone, the
  // pixel position included.
  const Case cases[] = {
      {"sound record kept", [](Placement&) {}, same},
      {"half a point wide", [](Placement& p) { p.normal.size.x = 0.5F; }, none},
      {"too tall", [](Placement& p) { p.normal.size.y = 200000; }, none},
      {"NaN size", [](Placement& p) { p.normal.size.y = NaN; }, none},
      {"edges 1 and 100000 kept", [](Placement& p) { p.normal.size = {1, 100000}; },
       [](const Placement& p) { return std::optional<Placement>(p); }},
      {"scale 20", [](Placement& p) { p.scale = 20; },
       [](const Placement& p) { Placement q = p; q.scale = 1; return std::optional<Placement>(q); }},
      {"scale 0", [](Placement& p) { p.scale = 0; },
       [](const Placement& p) { Placement q = p; q.scale = 1; return std::optional<Placement>(q); }},
      {"tiny scale kept", [](Placement& p) { p.scale = 1e-6F; }, [](const Placement& p) { return std::optional<Placement>(p); }},
      {"zoom 0.05", [](Placement& p) { p.zoom = 0.05F; },
       [](const Placement& p) { Placement q = p; q.zoom = 1; return std::optional<Placement>(q); }},
      {"NaN position", [](Placement& p) { p.normal.pos.y = NaN; },
       [](const Placement& p) { Placement q = p; q.normal.pos = {0, 0}; return std::optional<Placement>(q); }},
  };
  for (const Case& c : cases) {
    Placement given = base;
    c.edit(given);
    EXPECT_EQ(given.repaired(), c.want(given)) << c.name;
  }
}

TEST(Place, NothingSaved) {
  const std::vector<Monitor> monitors{laptop(), external()};
  // Larger than either monitor, so the size is cut to the work area and the window comes up
  // maximized.
  PlaceOptions big = runtime_options();
  big.size = {3000, 2000};
  const Placement huge = place(std::nullopt, monitors, false, 0, big);
  EXPECT_EQ(huge.normal, (NormalRect{{0, 0}, {1920, 1055}}));  // the laptop's work area
  EXPECT_TRUE(huge.maximized);
  EXPECT_FALSE(huge.position_px);
  EXPECT_EQ(huge.monitor, laptop().key);

  const Placement on_external = place(std::nullopt, monitors, true, 1, runtime_options());
  EXPECT_EQ(on_external.normal.size, (geom::Vec2{800, 600}));
  EXPECT_FALSE(on_external.maximized);
  EXPECT_EQ(on_external.scale, 2.0F);
  EXPECT_EQ(on_external.monitor, external().key);

  // A preferred index outside the list falls back to the primary monitor.
  EXPECT_EQ(place(std::nullopt, monitors, true, 7, runtime_options()).monitor, laptop().key);

  const Placement headless = place(std::nullopt, {}, false, 0, big);
  EXPECT_EQ(headless, (Placement{{{0, 0}, {3000, 2000}}, std::nullopt, 1, 1, false, false, std::nullopt}));
}

TEST(Place, BandStillShowingKeepsExactPixelsAndSavedScale) {
  const std::vector<Monitor> monitors{laptop(), external()};
  // The monitor's scale changed since; the record's own scale still holds for its matching monitor.
  const Placement saved = saved_at({2001, 101}, {800, 600}, 1.5F, external().key);
  const Placement got = place(saved, monitors, true, 0, runtime_options());
  EXPECT_EQ(got.position_px, (std::array<std::int32_t, 2>{2001, 101}));
  EXPECT_EQ(got.scale, 1.5F);
  EXPECT_EQ(got.normal.size, (geom::Vec2{800, 600}));
  // The point position is worked out with the scale that was kept: 2001 / 1.5 is 1334. With the
  // monitor's 2x it would be 1000.5.
  EXPECT_EQ(got.normal.pos, (geom::Pos2{2001 / 1.5F, 101 / 1.5F}));
  EXPECT_EQ(got.monitor, external().key);

  // On a monitor that does not match the key, the monitor's scale is taken.
  const Placement stranger = saved_at({2001, 101}, {800, 600}, 1.5F, MonitorKey{"Other", {1, 1}});
  const Placement moved = place(stranger, monitors, false, 0, runtime_options());
  EXPECT_EQ(moved.position_px, (std::array<std::int32_t, 2>{2001, 101}));
  EXPECT_EQ(moved.scale, 2.0F);
}

TEST(Place, BandWithinTheSlackStillHolds) {
  // Only 8 px of the band's needed 64 px height are off the top.
  const std::vector<Monitor> monitors{laptop()};
  const Placement saved = saved_at({100, -8}, {800, 600}, 1.0F, laptop().key);
  EXPECT_EQ(place(saved, monitors, false, 0, runtime_options()).position_px, (std::array<std::int32_t, 2>{100, -8}));
  // One pixel more and the window is moved: x stays, and y goes to the work area's top at 25, not
  // to the monitor's edge at 0.
  const Placement beyond = saved_at({100, -9}, {800, 600}, 1.0F, laptop().key);
  EXPECT_EQ(place(beyond, monitors, false, 0, runtime_options()).position_px, (std::array<std::int32_t, 2>{100, 25}));
}

TEST(Place, MonitorUnplugged) {
  const std::vector<Monitor> monitors{laptop(), external()};
  // It was on a third monitor to the right; nothing matches its key, so the nearest monitor takes it.
  const Placement lost = saved_at({5000, 200}, {800, 600}, 1.0F, MonitorKey{"Projector", {1280, 720}});
  const Placement got = place(lost, monitors, false, 0, runtime_options());
  EXPECT_EQ(got.monitor, external().key);
  // The saved scale of 1 is dropped because the key matches no monitor. The size is kept in
  // points, so 800 by 600 now takes 1600 by 1200 px.
  EXPECT_EQ(got.scale, 2.0F);
  EXPECT_EQ(got.normal.size, (geom::Vec2{800, 600}));
  // 1600 px wide at 2x: its right edge meets the monitor's right edge.
  EXPECT_EQ(got.position_px, (std::array<std::int32_t, 2>{4480 - 1600, 200}));
  EXPECT_EQ(got.normal.pos, (geom::Pos2{1440, 100}));

  // A key that still matches wins over nearness; the window is clamped into that monitor's work area.
  const Placement far_off = saved_at({-4000, -4000}, {700, 500}, 1.0F, laptop().key);
  const Placement back = place(far_off, monitors, false, 0, runtime_options());
  EXPECT_EQ(back.monitor, laptop().key);
  EXPECT_EQ(back.position_px, (std::array<std::int32_t, 2>{0, 25}));

  // Too big for what is left: shrunk to the usable size, then the top-left corner is kept inside.
  const Placement huge = saved_at({-50, 900}, {2500, 1400}, 1.0F, MonitorKey{"Gone", {3840, 2160}});
  const Placement shrunk = place(huge, std::vector<Monitor>{laptop()}, false, 0, runtime_options());
  EXPECT_EQ(shrunk.normal.size, (geom::Vec2{1920, 1055}));
  // At the full 1920 by 1055 only one position fits, so neither the saved -50 nor the 900
  // survives.
  EXPECT_EQ(shrunk.position_px, (std::array<std::int32_t, 2>{0, 25}));
}

TEST(Place, FullscreenAndIgnoredPosition) {
  const std::vector<Monitor> monitors{laptop(), external()};
  Placement saved = saved_at({2100, 200}, {800, 600}, 2.0F, external().key);
  saved.fullscreen = true;
  saved.zoom = 1.25F;
  saved.maximized = true;

  // The same options are changed step by step, so fullscreen is still allowed when the position is
  // ignored further down.
  PlaceOptions o = runtime_options();
  EXPECT_FALSE(place(saved, monitors, false, 0, o).fullscreen);
  o.allow_fullscreen = true;
  const Placement full = place(saved, monitors, false, 0, o);
  EXPECT_TRUE(full.fullscreen);
  EXPECT_EQ(full.zoom, 1.25F);
  EXPECT_TRUE(full.maximized);

  o.ignore_position = true;
  const Placement centred = place(saved, monitors, false, 0, o);
  // Ignoring the position clears the pixels and sets the points to 0, 0, but the saved key still
  // picks the monitor.
  EXPECT_FALSE(centred.position_px);
  EXPECT_EQ(centred.normal.pos, (geom::Pos2{0, 0}));
  EXPECT_EQ(centred.monitor, external().key);  // found by key, not by the default
  EXPECT_EQ(centred.scale, 2.0F);
}

TEST(Place, SavedWithoutMonitorsKeepsTheRecord) {
  const Placement saved = saved_at({300, 150}, {800, 600}, 1.5F, laptop().key);
  const Placement got = place(saved, {}, false, 0, runtime_options());
  EXPECT_EQ(got.position_px, saved.position_px);
  // 300 / 1.5 and 150 / 1.5: with no monitor to clamp to or to take a scale from, the record's own
  // numbers stand.
  EXPECT_EQ(got.normal.pos, (geom::Pos2{200, 100}));
  EXPECT_EQ(got.scale, 1.5F);
  EXPECT_EQ(got.monitor, laptop().key);

  // A record that cannot be repaired counts as nothing saved.
  Placement broken = saved;
  broken.normal.size = {0, 0};
  EXPECT_EQ(place(broken, std::vector<Monitor>{laptop()}, false, 0, runtime_options()), place(std::nullopt, std::vector<Monitor>{laptop()}, false, 0, runtime_options()));
}

TEST(PlacementJson, WritesFieldsInOrderAndReadsThemBack) {
  Placement p = saved_at({-10, 20}, {800.5F, 600}, 1.5F, laptop().key);
  // 0.1F has no exact binary form and would print as 0.10000000149 and more digits if simply
  // widened to double, so the writer must pick a short text that reads back as the same float.
  // Whole numbers keep their .0.
  p.normal.pos = {0.1F, 2};
  p.zoom = 1.1F;
  EXPECT_EQ(to_json(p).dump(),
            R"({"normal":{"pos":[0.1,2.0],"size":[800.5,600.0]},"position_px":[-10,20],"scale":1.5,"zoom":1.1,)"
            R"("maximized":false,"fullscreen":false,"monitor":{"name":"Built-in","size_px":[1920,1080]}})");
  const auto text = to_json(p).dump();
  const auto back = from_json(*tovrin_json::parse(text));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, p);

  const auto empty = from_json(to_json(Placement{}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Placement{});
}

TEST(PlacementJson, ReadTable) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // null when it reads
  };
  // Records are read from objects or from arrays in the order the writer uses, and the two can be
  // mixed: in the nulls case an object holds normal as an array. position_px and monitor may be
  // missing or null, scale may not. The messages are compared word for word. 3000000000 is past
  // the i32 limit of 2147483647.
  const Case cases[] = {
      {"array form", R"([[[1,2],[300,200]],[5,6],1,1,true,false,["M",[10,20]]])", nullptr},
      {"optional fields missing", R"({"normal":{"pos":[1,2],"size":[3,4]},"scale":1,"zoom":1,"maximized":false,"fullscreen":false})", nullptr},
      {"nulls", R"({"normal":[[1,2],[3,4]],"position_px":null,"scale":1,"zoom":1,"maximized":false,"fullscreen":false,"monitor":null})", nullptr},
      {"missing scale", R"({"normal":{"pos":[1,2],"size":[3,4]},"zoom":1,"maximized":false,"fullscreen":false})",
       "missing field `scale`"},
      {"not a record", R"("x")", "invalid type: string \"x\", expected struct Placement"},
      {"short array", R"([[[1,2],[3,4]],null,1])", "invalid length 3, expected struct Placement with 7 elements"},
      {"normal not a record", R"([5,null,1,1,false,false,null])", "invalid type: integer `5`, expected struct NormalRect"},
      {"short normal", R"([[[1,2]],null,1,1,false,false,null])", "invalid length 1, expected struct NormalRect with 2 elements"},
      {"short key", R"([[[1,2],[3,4]],null,1,1,false,false,["M"]])", "invalid length 1, expected struct MonitorKey with 2 elements"},
      {"key of the wrong type", R"([[[1,2],[3,4]],null,1,1,false,false,true])", "invalid type: boolean `true`, expected struct MonitorKey"},
      {"position out of range", R"([[[1,2],[3,4]],[3000000000,0],1,1,false,false,null])",
       "invalid value: integer `3000000000`, expected i32"},
      {"negative monitor size", R"([[[1,2],[3,4]],null,1,1,false,false,["M",[-1,2]]])",
       "invalid value: integer `-1`, expected u32"},
      {"null scale", R"([[[1,2],[3,4]],null,null,1,false,false,null])", "invalid type: null, expected f32"},
  };
  for (const Case& c : cases) {
    const auto json = tovrin_json::parse(c.text);
    // Each text is valid JSON, even the bare string, so a refusal has to come from from_json() and
    // not from the parser.
    ASSERT_TRUE(json) << c.name;
    const auto got = from_json(*json);
    if (c.error == nullptr) {
      // The streamed part runs only when the check fails, so error() is not called on a good
      // result.
      EXPECT_TRUE(got) << c.name << ": " << got.error().message;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().message, c.error) << c.name;
    }
  }
  // Relies on the array form staying the first case in the table.
  const auto array_form = from_json(*tovrin_json::parse(cases[0].text));
  EXPECT_EQ(*array_form, (Placement{{{1, 2}, {300, 200}}, {{5, 6}}, 1, 1, true, false, MonitorKey{"M", {10, 20}}}));
}

}  // namespace placement_test
}  // namespace tovrin_behavior::placement
