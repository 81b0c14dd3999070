// Pointer behaviours of a body: stepping the scroll while a drag nears its edge, a double press on
// its move band, and presses and clicks on its bare surface.
#include "tovrin_ui_contract/contract/body/press.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/contract/reorder.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::body {

namespace {

using Phase = tovrin_ui_contract::runtime::sensing::Phase;

// Each salt gives a different key from the same body id, so the three slots of one body never
// share a key.
constexpr std::string_view BAND_DOUBLE_SALT = "body.band_double";
constexpr std::string_view SURFACE_PRESS_SALT = "body.surface_press";
constexpr std::string_view SURFACE_POINT_SALT = "body.surface_point";

bool press_finite(gui::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A screen point in the layer's own space.
std::optional<gui::Pos2> press_in_layer(const gui::Context& ctx, gui::LayerId layer, gui::Pos2 p) {
  // A layer with no transform keeps the screen point as it is.
  if (const auto t = runtime::toolkit::areas::transform_of(ctx, layer)) {
    const float s = t->scaling;
    // A zero scale must be turned away before the division below. NaN passes the first test, since
    // NaN differs from zero, and is caught by the second.
    if (!(s != 0.0F) || !std::isfinite(s)) return std::nullopt;
    // With a translation of 100 and a scale of 2, screen x 140 becomes (140 - 100) / 2 = 20 in the
    // layer.
    p = {(p.x - t->translation.x) / s, (p.y - t->translation.y) / s};
  }
  if (!press_finite(p)) return std::nullopt;
  return p;
}

// The newest primary press that began in this pass; a press held over from an earlier pass is none.
std::optional<runtime::pointer::PressStart> press_begun(const runtime::pointer::PassPointer& pass) {
  using Event = runtime::pointer::PointerEvent;
  // Walked from the back so that the last of several presses in one pass wins; presses of other
  // buttons are skipped.
  for (auto it = pass.events.rbegin(); it != pass.events.rend(); ++it) {
    const auto* p = std::get_if<Event::Pressed>(&it->kind);
    if (p != nullptr && p->button == runtime::pointer::PointerButton::Primary) {
      return runtime::pointer::PressStart{p->pos, p->time, p->clicks, p->button};
    }
  }
  return std::nullopt;
}

// Where a press on the surface began, as staged in this run, else as kept in memory; stages nothing.
std::optional<gui::Pos2> kept_point(const runtime::memory::MemoryStage& stage, gui::Id key) {
  using Point = std::optional<gui::Pos2>;
  using W = runtime::memory::Wrapped<runtime::memory::PRESS, Point>;
  // The stage is searched first because it holds what this run wrote. A staged empty point ends
  // the search too, so a press already ended in this run is not revived from memory.
  for (const runtime::memory::Entry& e : stage.entries()) {
    if (!(e.key == runtime::memory::SlotKey::of<runtime::memory::PRESS, Point>(key))) continue;
    const W* w = e.value.get<W>();
    return w != nullptr ? w->value : std::nullopt;
  }
  const auto kept = runtime::toolkit::memory::peek_clone<W>(stage.context(), key);
  return kept ? kept->value : std::nullopt;
}

bool press_on_layer(const gui::Context& ctx, gui::LayerId layer, gui::Pos2 screen) {
  const auto under = runtime::toolkit::areas::layer_at(ctx, screen);
  // Where no area lies under the pointer it is on the background, which panels draw on.
  if (!under) return layer.order == gui::Order::Background;
  return *under == layer;
}

}  // namespace

namespace press {

gui::Id band_double_key(gui::Id body) { return body.with(BAND_DOUBLE_SALT); }
gui::Id surface_press_key(gui::Id body) { return body.with(SURFACE_PRESS_SALT); }
gui::Id surface_point_key(gui::Id body) { return body.with(SURFACE_POINT_SALT); }

bool band_double_pressed(const runtime::memory::MemoryStage& stage, gui::Id body) {
  // A measuring run reports no double press, whatever the slot holds.
  if (runtime::measure::depth(stage.context()) != 0) return false;
  return stage.recall<BandDouble>(band_double_key(body)).pressed;
}

}  // namespace press

std::optional<std::pair<double, double>> BodyHooks::edge_step_body(const StepCx& cx,
                                                                    const std::optional<container::Scroll>& setting,
                                                                    double x, double y) const {
  const gui::Context& ctx = *cx.ctx;
  if (!runtime::drag::running(ctx)) return std::nullopt;
  // One edge step is taken per pass: once a body has marked it below, the others stand back.
  if (reorder::edge_step_taken(ctx)) return std::nullopt;
  // Noted ahead of the pointer checks, so it is recorded even when they end the call without a
  // step.
  tovrin_ui_contract::runtime::journal::note_input(ctx, runtime::inputs::Kind::Pointer);
  const auto raw = runtime::pointer::frame_raw(ctx);
  if (!raw.pos || !edge_step_on || !scroll.view_known) return std::nullopt;
  const gui::Pos2 pointer{raw.pos->x, raw.pos->y};
  if (!press_finite(pointer)) return std::nullopt;

  const container::Scroll s = setting.value_or(container::Scroll{});
  const gui::Rect view = scroll.view;
  gui::Rect area = view;
  // Strips count only when the content is more than half a unit taller than the view, so rounding
  // does not bring them in.
  if (s.bars == container::Bars::Strips && s.axes != container::Axes::Horizontal &&
      scroll.content.y - view.height() > 0.5F) {
    // A third of the height at most goes to each strip. With an inset of 28, a view 300 high loses
    // 28 at each end, while one 60 high loses 20 and keeps 20 in the middle.
    const float cut = std::max(std::min(view.height() / 3.0F, edge_inset.y), 0.0F);
    area.min.y += cut;
    area.max.y -= cut;
  }
  // A pointer over a strip or outside the view steps nothing.
  if (!area.contains(pointer)) return std::nullopt;

  const float zone = edge_zone;
  // Content smaller than the view leaves a room of 0, never a negative one.
  const float room_x = std::max(scroll.content.x - view.width(), 0.0F);
  const float room_y = std::max(scroll.content.y - view.height(), 0.0F);
  // The result is a speed per second, scaled by the time step below; the first argument switches
  // off the axis the body does not scroll.
  const float sx = scroll::edge_step_body(s.axes != container::Axes::Vertical, zone, pointer.x - area.min.x,
                                          area.width(), room_x);
  const float sy = scroll::edge_step_body(s.axes != container::Axes::Horizontal, zone, pointer.y - area.min.y,
                                          area.height(), room_y);
  if (sx == 0.0F && sy == 0.0F) return std::nullopt;

  // Marked only once there is a speed, so a body with the pointer away from its edges leaves the
  // step to another. It comes before the clamp, so a body already at its limit still uses the step
  // up.
  reorder::mark_edge_step(ctx);
  // Capped so that a stalled pass does not jump far: at speed 600, a gap of 0.5 s moves 60, not
  // 300.
  const float dt = std::clamp(runtime::toolkit::pass::time_step(ctx), 0.0F, 0.1F);
  // The strips cover both ends, so the clamp gets the height between them: a view 300 high with
  // strips of 28 shows 244.
  const float visible = view.height() - 2.0F * strip_extent(view, s, edge_inset.y);
  const auto next = clamped(s, view.width(), visible, x + static_cast<double>(sx) * dt, y + static_cast<double>(sy) * dt);
  // No change after the clamp counts as no step, and the caller keeps its offsets.
  if (next.first == x && next.second == y) return std::nullopt;
  return next;
}

void BodyHooks::band_double(const StepCx& cx) const {
  const auto* band = cx.part("move_band");
  if (band == nullptr || cx.stage == nullptr) return;
  // A third quick click counts as well, since any click count above one passes.
  const bool twice = band->press.phase == Phase::Pressed && band->press.clicks > 1 && !band->press.drag_ended;
  // Staged only when it changes: a steady pass leaves the slot where it is.
  const gui::Id key = press::band_double_key(cx.id);
  // The change back to false is written too, so the flag does not outlast the press.
  if (cx.stage->recall<press::BandDouble>(key).pressed != twice) cx.stage->shown<press::BandDouble>(key).pressed = twice;
}

std::shared_ptr<const runtime::pointer::PassPointer> BodyHooks::surface_press(const StepCx& cx, bool enabled,
                                                                               const press::Surface& surface) const {
  const gui::Context& ctx = *cx.ctx;
  auto pass = runtime::pointer::pass_pointer(ctx);
  press::SurfacePress out;
  const bool measuring = runtime::measure::depth(ctx) != 0;

  std::optional<gui::Pos2> pressed_at;
  // Disabling stops new presses only; the release handling below still runs, so a press begun
  // earlier gets ended.
  const auto begun = enabled ? press_begun(*pass) : std::nullopt;
  // A widget that took the press for a click or a drag keeps it from the surface.
  if (begun && !pass->press_targets.click_widget && !pass->press_targets.drag_widget) {
    const runtime::pointer::PressStart& p = *begun;
    const gui::Pos2 screen{p.pos.x, p.pos.y};
    const auto local = press_finite(screen) ? press_in_layer(ctx, surface.layer, screen) : std::nullopt;
    // The layer test takes the screen point and the rectangle test the layer's own, so the two
    // must not be swapped.
    if (local && press_on_layer(ctx, surface.layer, screen) && surface.rect.contains(*local)) {
      const auto winners = runtime::pointer::press_winners(ctx, std::nullopt, std::nullopt, false, p.pos);
      const bool claimed = !runtime::pointer::shapes_at(ctx, p.pos).empty();
      // Any shape reported at the point claims the press, even when no winner is named.
      if (!winners.press && !winners.drag && !claimed) {
        out.pressed = true;
        out.double_ = p.clicks > 1;
        pressed_at = *local;
      }
    }
  }

  // A measuring run still returns the pointer data but leaves both slots alone.
  if (cx.stage != nullptr && !measuring) {
    // Both slots are staged only when this pass changes them, so that the many bodies no press
    // touches move nothing through memory.
    const gui::Id point_key = press::surface_point_key(cx.id);
    // A press of this pass replaces the kept point, so a press and release within one pass can
    // still make a click.
    std::optional<gui::Pos2> point = pressed_at ? pressed_at : kept_point(*cx.stage, point_key);
    bool point_changed = pressed_at.has_value();
    const auto& frame = pass->frame;
    const bool released = frame && frame->release_button && *frame->release_button == runtime::pointer::PointerButton::Primary;
    if (released && point) {
      const gui::Pos2 start = *point;
      // Cleared before the click is judged, so a cancelled or strayed release also ends the press.
      point.reset();
      point_changed = true;
      const bool cancelled = runtime::pointer::cancel_of_pass(ctx).has_value() || pass->presses_cancelled;
      if (!cancelled && frame->pos) {
        const gui::Pos2 screen{frame->pos->x, frame->pos->y};
        const auto local = press_finite(screen) ? press_in_layer(ctx, surface.layer, screen) : std::nullopt;
        // The release must land on the same surface and nearer to the start than the slop. With a
        // slop of 6, going from (10, 10) to (13, 14) is a distance of 5 and clicks; a distance of
        // exactly 6 does not.
        if (local && press_on_layer(ctx, surface.layer, screen) && surface.rect.contains(*local) &&
            local->distance(start) < frame->click_slop) {
          out.clicked = true;
        }
      }
    }
    if (point_changed) cx.stage->slot<runtime::memory::PRESS, std::optional<gui::Pos2>>(point_key) = point;
    // Repeated in each pass for as long as a start point is kept.
    if (point) runtime::pointer::hold_surface_press(ctx);
    const gui::Id press_key = press::surface_press_key(cx.id);
    // The result starts out blank in every pass, so a press or click flag set in one pass is
    // written back to false in the next.
    if (cx.stage->recall<press::SurfacePress>(press_key) != out) cx.stage->shown<press::SurfacePress>(press_key) = out;
  }
  return pass;
}

}  // namespace tovrin_ui_contract::contract::body
