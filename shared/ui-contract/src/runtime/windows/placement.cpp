/*
 * Remembers where windows were and works out where to open them again. record_placement turns
 * changed window facts into a Placement under the window's key, flush writes the store out at
 * intervals, and saved_geometry reads an entry back, repairs it and fits it to the present
 * monitors. The store is shared through Shared as a shared_ptr, and its contents are touched under
 * its own mutex. Sizes are those of the content, whereas positions are those of the outer frame,
 * kept in points and in pixels.
 */
#include "runtime/windows/placement.hpp"

#include <tovrin_log/log.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::runtime::windows {

namespace {

namespace geom = tovrin_behavior::geom;
using tovrin_behavior::placement::NormalRect;

// Failed saves are the windows module's warnings, under its own target.
const tovrin_log::Logger PLACEMENT_LOG{"tovrin_ui_contract::runtime::windows"};

constexpr float PLACED_SIZE_MAX = 100000.0F;
constexpr float PLACED_SCALE_MAX = 16.0F;

std::shared_ptr<PlacementStore> store_of(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.store; });
}

bool finite_size(geom::Vec2 v) {
  // A NaN fails the comparisons as well, and the lower bound of one point rules out empty and
  // negative sizes.
  const auto ok = [](float f) { return std::isfinite(f) && f >= 1.0F && f <= PLACED_SIZE_MAX; };
  return ok(v.x) && ok(v.y);
}

// Half away from zero, saturated to 32 bits; NaN becomes 0.
std::int32_t to_pixels(float points, float scale) {
  const double v = std::round(static_cast<double>(points) * static_cast<double>(scale));
  if (std::isnan(v)) return 0;
  // A double holds both 32-bit limits exactly, so after clamping the cast is in range; casting an
  // out-of-range value would be undefined. NaN is handled earlier because clamp would let it
  // through.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

}  // namespace

namespace placement {

std::optional<Placement> saved_placement(const gui::Context& ctx, const std::string& key) {
  auto store = store_of(ctx);
  if (!store) return std::nullopt;
  std::lock_guard lock(store->mutex);
  return store->store.get(key);
}

// Hands out the store itself and writes nothing; a caller using it must take the store's mutex.
std::shared_ptr<PlacementStore> save_placement(const gui::Context& ctx) { return store_of(ctx); }

void record_placement(const gui::Context& ctx, gui::ViewportId viewport, const std::string& key,
                      const toolkit::viewports::Facts& f) {
  // A minimized window is skipped entirely, so the last useful placement is kept.
  if (f.minimized || !f.inner) return;
  const Recorded now{f.outer, f.native_scale, *f.inner, f.maximized, f.fullscreen};
  // Compares with the facts recorded last, so an unchanged window costs no store access on later
  // calls.
  const bool changed = with_record(ctx, viewport, [&](Record& r) noexcept {
    if (r.recorded == now) return false;
    r.recorded = now;
    return true;
  });
  if (!changed) return;
  auto store = store_of(ctx);
  if (!store) return;

  // saved_placement releases the mutex before it returns, so taking it again at the end does not
  // nest, and the monitor lookups in between run without it.
  const auto saved = saved_placement(ctx, key);
  std::optional<float> scale = f.native_scale;
  if (!scale) {
    if (auto monitor = host::monitor_of(ctx, f)) scale = monitor->scale;
  }
  // Without a scale the position cannot be had in pixels: written when the facts change next.
  if (!scale) return;

  const geom::Vec2 inner_size{f.inner->width(), f.inner->height()};
  Placement p = saved.value_or(Placement{.normal = NormalRect{{0.0F, 0.0F}, inner_size}});
  // The normal rectangle is updated only in the ordinary state. A maximized or fullscreen window
  // keeps the earlier one, which is what it should return to.
  if (!f.maximized && !f.fullscreen) {
    if (f.outer) {
      p.normal = NormalRect{{f.outer->min.x, f.outer->min.y}, inner_size};
      // At scale 1.5 an outer left edge of 100.5 points becomes 150.75 and is stored as pixel 151.
      // If no monitor matches the pixel rectangle, the previous monitor key stays.
      p.position_px = std::array<std::int32_t, 2>{to_pixels(f.outer->min.x, *scale), to_pixels(f.outer->min.y, *scale)};
      const geom::Rect px{{f.outer->min.x * *scale, f.outer->min.y * *scale},
                          {f.outer->max.x * *scale, f.outer->max.y * *scale}};
      const auto monitors = host::monitors(ctx);
      if (const auto* m = tovrin_behavior::placement::monitor_of(monitors, px)) p.monitor = m->key;
    } else {
      p.normal.size = inner_size;
    }
  }
  p.scale = *scale;
  p.maximized = f.maximized;
  p.fullscreen = f.fullscreen;
  std::lock_guard lock(store->mutex);
  store->store.set(key, p);
}

void flush(const gui::Context& ctx, double clock) {
  auto store = flush_store(ctx, clock);
  if (!store) return;
  std::lock_guard lock(store->mutex);
  if (auto saved = store->store.save(); !saved) {
    // The changes stay pending: the next flush tries again.
    PLACEMENT_LOG.warn("window placement not saved: {}", saved.error().to_string());
  }
}

}  // namespace placement

std::shared_ptr<PlacementStore> flush_store(const gui::Context& ctx, double clock) {
  return with_shared(ctx, [&](Shared& s) noexcept -> std::shared_ptr<PlacementStore> {
    // Limits flushing to once per second of the caller's clock: after a flush at 10.0, a call at
    // 10.9 gets nullptr and one at 11.0 gets the store. The time is noted before saving, so a
    // failed save also waits for the next interval.
    if (clock - s.last_flush < 1.0) return nullptr;
    s.last_flush = clock;
    return s.store;
  });
}

}  // namespace tovrin_ui_contract::runtime::windows

namespace tovrin_ui_contract::runtime::windows::viewport {

std::optional<Geometry> saved_geometry(const gui::Context& ctx, const ViewportRequest& request, bool seen) {
  if (!request.placement_key) return std::nullopt;
  auto saved = placement::saved_placement(ctx, *request.placement_key);
  if (!saved) return std::nullopt;
  // The file is outside input: nothing in it may open an absurd window.
  if (!finite_size(saved->normal.size)) return std::nullopt;
  // A bad position, scale or zoom is replaced by a default, unlike a bad size, which discards the
  // entry. The conditions are phrased so that NaN also fails them.
  if (!std::isfinite(saved->normal.pos.x) || !std::isfinite(saved->normal.pos.y)) saved->normal.pos = {};
  if (!(saved->scale > 0.0F && saved->scale <= PLACED_SCALE_MAX)) saved->scale = 1.0F;
  if (!(std::isfinite(saved->zoom) && saved->zoom >= 0.1F && saved->zoom <= 10.0F)) saved->zoom = 1.0F;

  const ShellInfo shell = shell::base_shell(ctx);
  // A veto overrides the ability to place. The saved size can still be used then, but no position
  // is returned.
  const bool may_place = !shell.placing_veto && shell.placing;
  tovrin_behavior::placement::Placement p = *saved;
  // Fitting to the monitors is done for a window not yet seen; for one already seen the repaired
  // entry is used as it stands.
  if (!seen) {
    const auto monitors = host::monitors(ctx);
    const gui::Vec2 least = request.min_size.value_or(gui::Vec2{1.0F, 1.0F});
    const tovrin_behavior::placement::PlaceOptions options{
        .size = saved->normal.size,
        .min_size = {least.x, least.y},
        .reserve = {0.0F, 48.0F},
        .allow_fullscreen = false,
        .ignore_position = !may_place,
    };
    p = tovrin_behavior::placement::place(*saved, monitors, false, 0, options);
  }
  Geometry out{gui::Vec2{p.normal.size.x, p.normal.size.y}, std::nullopt};
  if (p.position_px && may_place) {
    // The floor keeps the division away from zero and from vanishingly small scales. Pixel 300 at
    // scale 1.5 comes back as 200 points.
    const float s = std::max(p.scale, 0x1p-23F);
    out.position = gui::Pos2{static_cast<float>((*p.position_px)[0]) / s, static_cast<float>((*p.position_px)[1]) / s};
  }
  return out;
}

}  // namespace tovrin_ui_contract::runtime::windows::viewport
