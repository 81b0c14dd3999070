// Saved window placement: a saved record validated and repaired into a window's starting
// geometry, the window's placement recorded when its facts change, and the store flushed at most
// once per second, read back from the file it wrote.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_testing/window_system.hpp>

#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "runtime/windows/placement.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::runtime::windows {
namespace windows_placement_test {
namespace {

using toolkit::viewports::Facts;
using tovrin_behavior::monitor::Monitor;
using tovrin_window::restore::store::Store;

const gui::ViewportId TOOL = gui::ViewportId::from_hash(0x7A11);

// One 1920x1080 monitor at the desktop's origin, at the given scale.
Monitor monitor_at(float scale) {
  Monitor m;
  m.key = {"DP-1", {1920, 1080}};
  m.size = {1920, 1080};
  m.scale = scale;
  return m;
}

// Member order matters: `file` is built from `dir`, so `dir` must be declared first. Each instance
// has its own folder, context and store, so cases cannot see each other's saved windows.
struct Placed {
  tovrin_test_support::TempDir dir;
  std::filesystem::path file = dir / "windows.json";
  gui::Context ctx;
  std::shared_ptr<tovrin_ui_testing::RecordingWindows> system = std::make_shared<tovrin_ui_testing::RecordingWindows>();
  std::shared_ptr<PlacementStore> store = std::make_shared<PlacementStore>();

  // `entries` is the "windows" object of the file, none for no file.
  explicit Placed(std::optional<std::string> entries = std::nullopt, bool veto = false, float scale = 1.0F) {
    // The file has to be written before `Store::open` reads it. The given text is pasted in
    // unparsed, so it must be a complete JSON object such as {}.
    if (entries) dir.write("windows.json", R"({"schema_version":1,"windows":)" + *entries + "}");
    store->store = Store::open(file);
    system->script({.monitors = {monitor_at(scale)}});
    ShellInfo shell;
    shell.os = tovrin_host::target::Os::Linux;
    shell.placing_veto = veto;
    install(ctx, Installation{.shell = shell, .system = system, .store = store});
  }

  // Asks under the key "tool", the same one `entry` writes. `seen` is passed through and decides
  // whether the saved record is taken as stored or first repaired onto a monitor.
  std::optional<viewport::Geometry> geometry(bool seen, std::optional<gui::Vec2> min = std::nullopt) {
    viewport::ViewportRequest q;
    q.placement_key = "tool";
    q.min_size = min;
    return viewport::saved_geometry(ctx, q, seen);
  }

  // Reads the file on disk and not the store in memory, so it proves that a save really happened.
  // It needs an existing file, so call it only after a flush that wrote.
  nlohmann::json written() {
    return nlohmann::json::parse(tovrin_test_support::read_file(file))["windows"];
  }
};

// Builds a record from raw JSON fragments. `rest` lands directly behind the "normal" object, so it
// must start with a comma, as in ,"scale":2. Raw text also allows numbers the store itself would
// not write, such as 1e300.
std::string entry(const std::string& size, const std::string& pos = "[10,20]", const std::string& rest = "") {
  return R"({"tool":{"normal":{"pos":)" + pos + R"(,"size":)" + size + "}" + rest + "}}";
}

TEST(WindowPlacement, SavedGeometryValidatesWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::string entries;
    bool seen;
    std::optional<viewport::Geometry> want;
  };
  // A wanted position always comes from "position_px" divided by the scale, never from the normal
  // rectangle's [10,20]: [64,32] at scale 2 gives (32, 16). At the rejected scale of 20 the
  // divisor is 1, so the pixels come through unchanged. An unusable size, in contrast, discards
  // the whole record.
  const Case cases[] = {
      {"nothing saved", "{}", true, std::nullopt},
      {"a size below one point", entry("[0.5,300]"), true, std::nullopt},
      {"a size beyond 100000 points", entry("[300,100001]"), true, std::nullopt},
      {"an infinite size", entry("[1e300,300]"), true, std::nullopt},
      {"a scale of 20 counts as 1", entry("[300,200]", "[10,20]", R"(,"position_px":[64,32],"scale":20)"), true,
       viewport::Geometry{{300, 200}, gui::Pos2{64, 32}}},
      {"the scale divides the pixels", entry("[300,200]", "[10,20]", R"(,"position_px":[64,32],"scale":2)"), true,
       viewport::Geometry{{300, 200}, gui::Pos2{32, 16}}},
      {"no pixel position, no position", entry("[300,200]"), true, viewport::Geometry{{300, 200}, std::nullopt}},
      // Seen, the record is taken as stored even off every monitor.
      {"a seen window off every monitor", entry("[300,200]", "[9000,9000]", R"(,"position_px":[9000,9000])"), true,
       viewport::Geometry{{300, 200}, gui::Pos2{9000, 9000}}},
  };
  // The store reads its file when it is opened, so each case needs a fresh `Placed`.
  for (const auto& c : cases) {
    Placed p(c.entries);
    EXPECT_EQ(p.geometry(c.seen), c.want) << c.name;
  }

  // An infinite normal position is no reason to drop the record.
  Placed inf(entry("[300,200]", "[1e300,5]", R"(,"position_px":[40,50])"));
  // 1e300 does not fit a float, but the starting position is taken from the pixels [40,50], so the
  // bad normal position does no harm here.
  EXPECT_EQ(inf.geometry(true), (viewport::Geometry{{300, 200}, gui::Pos2{40, 50}}));
}

TEST(WindowPlacement, AWindowNotSeenYetIsRepairedOntoAMonitorAndAVetoKeepsItsPosition) {
  // The position lies far outside the 1920x1080 monitor, while the saved monitor's name and size
  // match the one `monitor_at` describes. Position is therefore the only thing to repair.
  const std::string far = entry("[300,200]", "[9000,9000]", R"(,"position_px":[9000,9000],"monitor":{"name":"DP-1","size_px":[1920,1080]})");
  Placed p(far);
  const auto g = p.geometry(false);
  ASSERT_TRUE(g && g->position);
  EXPECT_EQ(g->size, (gui::Vec2{300, 200}));
  // With the size kept at 300x200, the repaired corner may be at most (1620, 880) for the window
  // to end inside the monitor.
  EXPECT_LE(g->position->x + 300, 1920);
  EXPECT_LE(g->position->y + 200, 1080);

  // A window larger than the monitor fits it, however small the host allows.
  Placed huge(entry("[5000,4000]"));
  const auto fitted = huge.geometry(false, gui::Vec2{100, 100});
  ASSERT_TRUE(fitted);
  EXPECT_LE(fitted->size.x, 1920);
  // The height must stay 48 below the monitor's full 1080, so at most 1032, while the width may
  // use all 1920.
  EXPECT_LE(fitted->size.y, 1080 - 48);

  Placed veto(far, true);
  const auto vetoed = veto.geometry(false);
  ASSERT_TRUE(vetoed);
  EXPECT_EQ(vetoed->size, (gui::Vec2{300, 200}));
  // Under a veto the size is still restored but no position is requested, not even a repaired one.
  EXPECT_FALSE(vetoed->position);
}

TEST(WindowPlacement, RecordingWritesChangedFactsOnly) {
  Placed p;
  Facts f;
  // The inner rectangle starts 30 below the outer one and is 30 shorter. The two differ so that
  // the checks can tell which one each saved value came from.
  f.inner = gui::Rect::from_min_size({-10.3F, 20.5F + 30}, {400, 300});
  f.outer = gui::Rect::from_min_size({-10.3F, 20.5F}, {400, 330});
  f.native_scale = 2.0F;
  placement::record_placement(p.ctx, TOOL, "tool", f);
  auto saved = placement::saved_placement(p.ctx, "tool");
  ASSERT_TRUE(saved);
  // The pixels are the outer corner times the scale, rounded to the nearest integer: -10.3 * 2 =
  // -20.6 gives -21, where cutting off the fraction would give -20, and 20.5 * 2 = 41. The saved
  // size is the inner 400x300, not the outer 400x330.
  EXPECT_EQ(saved->position_px, (std::array<std::int32_t, 2>{-21, 41}));
  EXPECT_EQ(saved->normal.size, (tovrin_behavior::geom::Vec2{400, 300}));
  EXPECT_EQ(saved->scale, 2.0F);
  EXPECT_EQ(saved->zoom, 1.0F);
  ASSERT_TRUE(saved->monitor);
  EXPECT_EQ(saved->monitor->name, "DP-1");
  // The revision shows whether the store was written to, which comparing the saved values could
  // not: writing equal values again would look the same.
  const auto revision = p.store->store.revision();

  // The same facts again write nothing.
  placement::record_placement(p.ctx, TOOL, "tool", f);
  EXPECT_EQ(p.store->store.revision(), revision);

  // Maximized: the normal rectangle, pixels and monitor stay as they were.
  Facts big = f;
  big.maximized = true;
  big.outer = gui::Rect::from_min_size({0, 0}, {1920, 1040});
  big.inner = gui::Rect::from_min_size({0, 30}, {1920, 1010});
  // Only the maximized flag may change. If the 1920x1010 rectangle replaced the normal one, the
  // window would have no smaller size to return to.
  placement::record_placement(p.ctx, TOOL, "tool", big);
  auto maximized = placement::saved_placement(p.ctx, "tool");
  ASSERT_TRUE(maximized);
  EXPECT_TRUE(maximized->maximized);
  EXPECT_EQ(maximized->normal, saved->normal);
  EXPECT_EQ(maximized->position_px, saved->position_px);
  EXPECT_EQ(maximized->monitor, saved->monitor);

  // Minimized or without an inner rectangle: nothing is looked at.
  Facts gone = f;
  gone.minimized = true;
  gone.inner = gui::Rect::from_min_size({500, 500}, {10, 10});
  placement::record_placement(p.ctx, TOOL, "tool", gone);
  // `gone` has `maximized` unset, so had the call got as far as remembering these facts, this
  // would read false. It still reads true from the call before, which shows that a minimized
  // window returns early.
  EXPECT_EQ(with_record(p.ctx, TOOL, [](Record& r) noexcept { return r.recorded->maximized; }), true);
}

TEST(WindowPlacement, NoScaleAndNoMonitorWritesNothingButRemembersTheFacts) {
  Placed p;
  Facts f;
  // The window lies outside the 1920x1080 monitor and has no native scale, so there is nothing to
  // convert its position to pixels with.
  f.inner = gui::Rect::from_min_size({5000, 5000}, {400, 300});
  placement::record_placement(p.ctx, TOOL, "tool", f);
  EXPECT_FALSE(placement::saved_placement(p.ctx, "tool"));
  // The facts are remembered although nothing was saved. This is what stops the same hopeless
  // attempt from being repeated for an unchanged window.
  EXPECT_TRUE(with_record(p.ctx, TOOL, [](Record& r) noexcept { return r.recorded.has_value(); }));
  // Not retried until the facts change, even once a monitor holds the window.
  Monitor wide = monitor_at(1.0F);
  // An 8000x8000 monitor would contain the window at 5000 and supply a scale. The next call still
  // writes nothing, because the facts equal the remembered ones.
  wide.size = {8000, 8000};
  p.system->script({.monitors = {wide}});
  placement::record_placement(p.ctx, TOOL, "tool", f);
  EXPECT_FALSE(placement::saved_placement(p.ctx, "tool"));

  // Without an outer rectangle the saved position is kept and the size follows the window.
  Placed q(entry("[300,200]", "[10,20]", R"(,"position_px":[10,20])"));
  Facts inner_only;
  inner_only.inner = gui::Rect::from_min_size({100, 100}, {640, 480});
  // The inner corner (100, 100) is not used as a position, since a position means the outer
  // corner. Only the size 640x480 replaces the saved 300x200.
  placement::record_placement(q.ctx, TOOL, "tool", inner_only);
  const auto kept = placement::saved_placement(q.ctx, "tool");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->normal.pos, (tovrin_behavior::geom::Pos2{10, 20}));
  EXPECT_EQ(kept->normal.size, (tovrin_behavior::geom::Vec2{640, 480}));
  EXPECT_EQ(kept->position_px, (std::array<std::int32_t, 2>{10, 20}));
}

TEST(WindowPlacement, TheStoreIsHandedOutAtMostOncePerSecondAndSavesItsFile) {
  Placed p;
  // The limit is measured from the last time the store was handed out, counting from 0 at the
  // start. So 0.5 is too early, 1.0 is due, 1.99 is only 0.99 later, and 2.0 is exactly one second
  // later and due again.
  EXPECT_FALSE(flush_store(p.ctx, 0.5));
  EXPECT_TRUE(flush_store(p.ctx, 1.0));
  EXPECT_FALSE(flush_store(p.ctx, 1.99));
  EXPECT_TRUE(flush_store(p.ctx, 2.0));

  Facts f;
  f.inner = gui::Rect::from_min_size({100, 130}, {400, 300});
  f.outer = gui::Rect::from_min_size({100, 100}, {400, 330});
  f.native_scale = 1.0F;
  placement::record_placement(p.ctx, TOOL, "tool", f);
  // `placement::flush` shares its clock with `flush_store`, which last handed out the store at
  // 2.0. At 2.5 the change therefore stays in memory, and at 3.0 it is written.
  placement::flush(p.ctx, 2.5);
  EXPECT_FALSE(std::filesystem::exists(p.file));
  placement::flush(p.ctx, 3.0);
  const auto tool = p.written()["tool"];
  EXPECT_EQ(tool["normal"]["size"], nlohmann::json::parse("[400.0,300.0]"));
  EXPECT_EQ(tool["position_px"], nlohmann::json::parse("[100,100]"));
  EXPECT_EQ(tool["monitor"]["name"], "DP-1");
}

TEST(WindowPlacement, AFailedSaveIsLoggedAndWrittenAtTheNextFlush) {
  // The capture has to exist before the flush that fails, or the warning would be missed.
  tovrin_ui_testing::LogCapture logs;
  Placed p;
  // A file where the folder should be: the save cannot make its folder.
  p.dir.write("blocked", "");
  // Replaces the store that `Placed` opened, so the record below goes to the path that cannot be
  // written.
  p.store->store = Store::open(p.dir / "blocked" / "windows.json");
  Facts f;
  f.inner = gui::Rect::from_min_size({0, 0}, {400, 300});
  f.native_scale = 1.0F;
  placement::record_placement(p.ctx, TOOL, "tool", f);
  placement::flush(p.ctx, 1.0);
  bool warned = false;
  for (const auto& line : logs.lines("tovrin_ui_contract::runtime::windows")) {
    warned = warned || line.message.starts_with("window placement not saved: ");
  }
  EXPECT_TRUE(warned);
  // The store stays dirty after a failed save. That flag is the only thing that makes a later
  // flush try again, since unchanged facts do not write to the store a second time.
  EXPECT_TRUE(p.store->store.dirty());

  std::filesystem::remove(p.dir / "blocked");
  // Nothing was recorded since the failure, so this save comes from the dirty flag alone. The time
  // is a full second after the failed attempt, which satisfies the once-per-second limit.
  placement::flush(p.ctx, 2.0);
  EXPECT_FALSE(p.store->store.dirty());
  EXPECT_TRUE(std::filesystem::exists(p.dir / "blocked" / "windows.json"));
}

}  // namespace
}  // namespace windows_placement_test
}  // namespace tovrin_ui_contract::runtime::windows
