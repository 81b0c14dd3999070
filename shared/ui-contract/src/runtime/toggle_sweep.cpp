/*
 * Lets one press-and-drag set several toggles to the same value. Each toggle calls value() during
 * a pass; the first call moves the viewport's Record along the pass's pointer events, and each
 * call tests its own toggle against the resulting path. A primary press on a sweepable toggle
 * makes it the owner and fixes the value, Travel turns pointer events into segments, and
 * crosses_visible decides whether a segment touches a toggle where its layer shows. The set
 * crossed keeps a toggle from being answered twice in one sweep, while the owner is answered in
 * each pass of the travel.
 */
#include "runtime/toggle_sweep.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::toggle_sweep {

namespace {

// Reused by every crossing test, so a warm sweep allocates nothing.
struct CrossScratch {
  std::vector<std::pair<gui::LayerId, gui::Rect>> layers;
  std::vector<float> fractions;
};
// One per thread. crosses_visible holds references into it while it calls shows_on, so nothing
// reached from there may enter crosses_visible again.
thread_local CrossScratch CROSS_SCRATCH;

std::optional<std::size_t> first_primary_press(std::span<const PointerEvent> events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto* p = std::get_if<PointerEvent::Pressed>(&events[i].kind);
    if (p != nullptr && p->button == PointerButton::Primary) return i;
  }
  return std::nullopt;
}

bool shows_on(const gui::Context& ctx, gui::LayerId layer, Point p) {
  const auto under = toolkit::areas::layer_at(ctx, {p.x, p.y});
  // Where no area lies, what shows is the background: a panel draws there without an area of its own.
  if (!under) return layer.order == gui::Order::Background;
  return *under == layer;
}

Point along(Point p0, Point p1, float f) { return {f * p1.x + (1.0F - f) * p0.x, f * p1.y + (1.0F - f) * p0.y}; }

// The fractions along p0-p1 where it meets the four edge lines of `r`.
void add_edge_fractions(const Rect& r, Point p0, Point p1, std::vector<float>& out) {
  const auto add = [&](float f) {
    // The ends are left out because the caller puts 0 and 1 in itself. From x = 0 to 10, an edge
    // at x = 4 gives 0.4. The edge lines are taken as endless, which at worst adds a needless
    // probe.
    if (f > 0.0F && f < 1.0F) out.push_back(f);
  };
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  if (dx != 0.0F) {
    add((r.min.x - p0.x) / dx);
    add((r.max.x - p0.x) / dx);
  }
  if (dy != 0.0F) {
    add((r.min.y - p0.y) / dy);
    add((r.max.y - p0.y) / dy);
  }
}

// Compares bounding boxes, so a diagonal may pass without touching r; that costs extra probes and
// does not change the answer.
bool overlaps_box(const Rect& r, Point p0, Point p1) {
  const float lx = std::fmin(p0.x, p1.x);
  const float hx = std::fmax(p0.x, p1.x);
  const float ly = std::fmin(p0.y, p1.y);
  const float hy = std::fmax(p0.y, p1.y);
  return r.min.x <= hx && lx <= r.max.x && r.min.y <= hy && ly <= r.max.y;
}

}  // namespace

void Travel::advance(std::span<const PointerEvent> events, float threshold, std::vector<Segment>& segments) {
  if (ended || events.empty()) return;
  for (const PointerEvent& e : events) {
    std::optional<Point> p;
    bool ends = false;
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, PointerEvent::Moved> || std::is_same_v<K, PointerEvent::Hovered> ||
                        std::is_same_v<K, PointerEvent::Dragged>) {
            p = k.pos;
          } else if constexpr (std::is_same_v<K, PointerEvent::Released>) {
            if (k.button == PointerButton::Primary) {
              p = k.pos;
              ends = true;
            }
          } else if constexpr (std::is_same_v<K, PointerEvent::Gone>) {
            // After this the next point is its own start, so a sweep already travelling draws no
            // segment across the gap.
            last.reset();
          }
        },
        e.kind);
    if (!p) continue;
    // Until the threshold is passed the start stays at the origin, so the first segment covers the
    // whole way. With threshold 6, moves from (0,0) to (4,0) and on to (10,0) give nothing and
    // then the single segment (0,0)-(10,0).
    const Point start = traveling ? last.value_or(*p) : origin;
    last = p;
    ended = ends;
    traveling = traveling || std::hypot(p->x - origin.x, p->y - origin.y) > threshold;
    if (traveling && (start.x != p->x || start.y != p->y)) segments.emplace_back(start, *p);
    if (ends) return;
  }
}

// Hands the pending sweep and its path over to finished, and gives path a fresh vector so that a
// new sweep can clear and fill it while the finished one is still being asked.
void Record::finish() {
  if (pending) {
    finished.emplace(std::move(*pending), std::move(path));
  } else {
    finished.reset();
  }
  pending.reset();
  path = std::make_shared<std::vector<Segment>>();
}

bool crosses_visible(const gui::Context& ctx, gui::LayerId layer, Rect rect, std::span<const Segment> segments) {
  if (const auto t = toolkit::areas::transform_of(ctx, layer)) {
    const auto a = t->apply(gui::Pos2{rect.min.x, rect.min.y});
    const auto b = t->apply(gui::Pos2{rect.max.x, rect.max.y});
    rect = {{a.x, a.y}, {b.x, b.y}};
  }
  // Written with ! so that NaN bounds are refused along with empty and inverted ones.
  if (!(rect.min.x < rect.max.x) || !(rect.min.y < rect.max.y)) return false;
  auto& scratch = CROSS_SCRATCH;
  bool layers_read = false;
  std::optional<sampler::Hole> hole;
  for (const auto& [a, b] : segments) {
    // Parametric clipping to the rectangle; an axis without movement must lie within its bounds.
    float t0 = 0.0F;
    float t1 = 1.0F;
    bool outside = false;
    for (int axis = 0; axis < 2 && !outside; ++axis) {
      const float from = axis == 0 ? a.x : a.y;
      const float to = axis == 0 ? b.x : b.y;
      const float lo = axis == 0 ? rect.min.x : rect.min.y;
      const float hi = axis == 0 ? rect.max.x : rect.max.y;
      const float d = to - from;
      if (d == 0.0F) {
        outside = from < lo || from > hi;
        continue;
      }
      // The shares of the way at which this axis enters and leaves. For x from 0 to 40 and a
      // rectangle from 10 to 20 these are 0.25 and 0.5; t0 and t1 keep the part common to both
      // axes.
      float ta = (lo - from) / d;
      float tb = (hi - from) / d;
      if (ta > tb) std::swap(ta, tb);
      t0 = std::fmax(t0, ta);
      t1 = std::fmin(t1, tb);
    }
    if (outside || t0 > t1) continue;
    const Point p0 = along(a, b, t0);
    const Point p1 = along(a, b, t1);
    if (shows_on(ctx, layer, p0) || shows_on(ctx, layer, p1)) return true;
    if (p0.x == p1.x && p0.y == p1.y) continue;
    // Edges of covering layers cut the clipped segment; one probe per stretch decides it.
    if (!layers_read) {
      toolkit::areas::interactive_layers_into(ctx, scratch.layers);
      hole = sampler::hole_of_pass(ctx);
      layers_read = true;
    }
    auto& fr = scratch.fractions;
    fr.clear();
    fr.push_back(0.0F);
    fr.push_back(1.0F);
    for (const auto& [l, r] : scratch.layers) {
      const Rect box{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
      if (overlaps_box(box, p0, p1)) add_edge_fractions(box, p0, p1, fr);
    }
    if (hole) {
      if (overlaps_box(hole->rect, p0, p1)) add_edge_fractions(hole->rect, p0, p1, fr);
      for (const Rect& c : hole->covering) {
        if (overlaps_box(c, p0, p1)) add_edge_fractions(c, p0, p1, fr);
      }
    }
    std::sort(fr.begin(), fr.end());
    fr.erase(std::unique(fr.begin(), fr.end()), fr.end());
    for (const float f : fr) {
      if (shows_on(ctx, layer, along(p0, p1, f))) return true;
    }
    // What lies on top should change only at a cut, so a midpoint speaks for its whole stretch:
    // cuts at 0, 0.3 and 1 are probed at 0.15 and 0.65.
    for (std::size_t i = 1; i < fr.size(); ++i) {
      const auto mid = static_cast<float>((static_cast<double>(fr[i - 1]) + static_cast<double>(fr[i])) / 2.0);
      if (shows_on(ctx, layer, along(p0, p1, mid))) return true;
    }
  }
  return false;
}

std::optional<bool> value(const gui::Context& ctx, const SweepQuery& q, const void* sweep_key,
                          std::optional<bool> current) {
  const std::uint64_t pass = pointer::pass_of(ctx);
  const auto pp = pointer::pass_pointer(ctx);
  const bool cancelled = pointer::cancel_of_pass(ctx).has_value();
  const float slop = pp->frame ? pp->frame->click_slop : 0.0F;
  const std::span<const PointerEvent> events = pp->events;
  bool repaint = false;
  const auto answer = frame::PerViewport<Record>::with(
      ctx, toolkit::pass::current_viewport(ctx), [&](Record& r) noexcept -> std::optional<bool> {
        // 1. Once per asking pass: move the sweep along this pass's events.
        if (r.pass != pass) {
          r.finished.reset();
          // A path kept from the last pass is still needed by toggles that were asked before the
          // owner started the sweep.
          if (!r.keep_path) r.path->clear();
          const bool kept = r.keep_path;
          const std::uint64_t old = r.pass;
          r.keep_path = false;
          r.pass = pass;
          if (pass != old + 1 || cancelled) {
            r.pending.reset();
          } else if (r.pending && r.pending->travel.ended) {
            // With a kept path, press and release fell into the same pass, and finishing the sweep
            // lets toggles asked before the owner answer now. Otherwise the ended sweep has had
            // its pass and is dropped.
            if (kept) {
              r.finish();
            } else {
              r.pending.reset();
            }
          } else {
            const auto press = first_primary_press(events);
            if (r.pending) {
              // A new primary press cuts the old sweep off: only events before it move that sweep,
              // and if its release is among them it still answers from finished.
              r.pending->travel.advance(press ? events.first(*press) : events, slop, *r.path);
              if (press && r.pending->travel.ended) r.finish();
            }
            if (press) {
              r.pending.reset();
            } else if (!pp->primary_down && r.pending && !r.pending->travel.ended) {
              r.pending.reset();
            }
          }
        }

        // 2. A sweep that ended this pass still answers.
        std::optional<bool> earlier;
        if (r.finished && q.sweepable) {
          Sweep& fin = r.finished->first;
          if (fin.sweep_key == sweep_key && fin.travel.traveling) {
            if (q.id == fin.owner) {
              earlier = fin.value;
            } else if (!fin.crossed.contains(q.id) && crosses_visible(ctx, q.layer, q.rect, *r.finished->second)) {
              fin.crossed.insert(q.id);
              earlier = fin.value;
            }
          }
        }

        // 3, 4.
        if (q.press && q.press->kind == PressKind::Began && q.press->button == PointerButton::Primary && q.sweepable) {
          Sweep s;
          s.travel.origin = q.press->pos;
          s.travel.last = q.press->pos;
          s.owner = q.id;
          s.sweep_key = sweep_key;
          // The value from a sweep that ended this pass counts before current, which may not hold
          // it yet: earlier true with current false makes the new value false.
          s.value = !(earlier ? *earlier : current.value_or(false));
          r.path->clear();
          std::optional<std::size_t> at;
          for (std::size_t i = 0; i < events.size(); ++i) {
            const auto* p = std::get_if<PointerEvent::Pressed>(&events[i].kind);
            if (p != nullptr && p->button == PointerButton::Primary && p->time == q.press->time &&
                p->pos == q.press->pos) {
              at = i;
              break;
            }
          }
          // Only movement after the matching press counts; without a match all events are taken.
          s.travel.advance(at ? events.subspan(*at + 1) : events, slop, *r.path);
          r.pending = std::move(s);
          // Toggles asked earlier in this pass have missed these segments, so the path is kept for
          // the next pass, and the owner's answer below requests a repaint to bring that pass
          // about.
          r.keep_path = !r.path->empty();
        } else if (q.press && q.press->kind == PressKind::EndsSweep && r.pending && r.pending->owner == q.id) {
          r.pending.reset();
        }

        // 5, 6.
        if (r.pending && q.sweepable && r.pending->sweep_key == sweep_key && r.pending->travel.traveling) {
          Sweep& s = *r.pending;
          if (q.id == s.owner) {
            repaint = r.keep_path;
            return s.value;
          }
          if (!r.path->empty() && !s.crossed.contains(q.id) && crosses_visible(ctx, q.layer, q.rect, *r.path)) {
            s.crossed.insert(q.id);
            return s.value;
          }
        }
        return earlier;
      });
  if (repaint) toolkit::repaint::request(ctx);
  return answer;
}

}  // namespace tovrin_ui_contract::runtime::toggle_sweep
