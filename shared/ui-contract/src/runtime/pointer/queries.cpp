/*
 * Answers lookups over the recorded shapes without choosing a winner: what lies at a point, where
 * a part or root stands, and what covers a part. `shapes_at`, `part_bounds` and `last_root_layer`
 * read the previous pass's records, which are complete. `part_bounds_now`, `root_bounds` and
 * `over_part` read the current ones, so their answers depend on what has been recorded so far.
 * Bounds come back in the space of their layer, except those from `over_part`, which are global.
 */
#include <gui/context.hpp>

#include <algorithm>
#include <utility>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/pointer/records.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::pointer {

namespace {

// Position first, then priority: how far up a shape ranks among a root's parts.
struct PartRank {
  std::uint32_t position = 0;
  tovrin_behavior::hit::HitPriority priority{};
  // The defaulted comparison follows declaration order, so swapping the two fields would change
  // the ranking.
  friend auto operator<=>(const PartRank&, const PartRank&) = default;
};

Rect union_of(Rect a, Rect b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// With scale 2 and translation (10, 20), the layer point (10, 10) becomes (30, 40). A layer
// without a transform leaves the rectangle as it is.
Rect to_global(const gui::Context& ctx, gui::LayerId layer, Rect r) {
  const auto t = toolkit::areas::transform_of(ctx, layer);
  if (!t) return r;
  const auto apply = [&](Point p) { return Point{p.x * t->scaling + t->translation.x, p.y * t->scaling + t->translation.y}; };
  return {apply(r.min), apply(r.max)};
}

}  // namespace

// Lists each shape hit, in recorded order rather than by rank, and ignores clips. The id is the
// shape's owner, not its root, and repeats when several shapes of one owner are hit.
std::vector<std::pair<gui::Id, std::optional<PartRef>>> shapes_at(const gui::Context& ctx, Point pos) {
  std::vector<std::pair<gui::Id, std::optional<PartRef>>> out;
  const auto layer = toolkit::areas::layer_at(ctx, {pos.x, pos.y});
  if (!layer) return out;
  const auto t = toolkit::areas::transform_of(ctx, *layer);
  const Point local = t ? Point{(pos.x - t->translation.x) / t->scaling, (pos.y - t->translation.y) / t->scaling} : pos;
  frame::PerViewport<Shapes>::visit(ctx, toolkit::pass::current_viewport(ctx), [&](Shapes& s) noexcept {
    const LayerRoots* lr = s.previous.roots.find(*layer);
    if (lr == nullptr) return;
    for (const auto& [root, record] : lr->roots()) {
      for (const Shape& shape : record.shapes) {
        if (shape.shape.hit_across(local, shape.min_across)) out.emplace_back(gui::Id::from_hash(shape.owner), shape.part);
      }
    }
  });
  return out;
}

// The first match in recorded order wins, so a part recorded more than once gives the bounds of
// its earliest shape.
std::optional<Rect> part_bounds(const gui::Context& ctx, gui::Id owner, const PartRef& part) {
  return frame::PerViewport<Shapes>::with(ctx, toolkit::pass::current_viewport(ctx), [&](Shapes& s) noexcept -> std::optional<Rect> {
    for (const LayerRoots& lr : s.previous.roots.layers()) {
      for (const auto& [root, record] : lr.roots()) {
        for (const Shape& shape : record.shapes) {
          if (shape.owner == owner.value() && shape.part == part) return shape.shape.bounds();
        }
      }
    }
    return std::nullopt;
  });
}

// Gives nothing for a part that has not been recorded yet in this pass, even if the last pass had
// it.
std::optional<Rect> part_bounds_now(const gui::Context& ctx, gui::Id owner, const PartRef& part) {
  return frame::PerViewport<Shapes>::with(ctx, toolkit::pass::current_viewport(ctx), [&](Shapes& s) noexcept -> std::optional<Rect> {
    for (const LayerRoots& lr : s.current.roots.layers()) {
      for (const auto& [root, record] : lr.roots()) {
        for (const Shape& shape : record.shapes) {
          if (shape.owner == owner.value() && shape.part == part) return shape.shape.bounds();
        }
      }
    }
    return std::nullopt;
  });
}

std::optional<std::pair<gui::LayerId, Rect>> root_bounds(const gui::Context& ctx, gui::ViewportId viewport, gui::Id root) {
  return frame::PerViewport<Shapes>::with(ctx, viewport, [&](Shapes& s) noexcept -> std::optional<std::pair<gui::LayerId, Rect>> {
    for (const LayerRoots& lr : s.current.roots.layers()) {
      const RootRecord* record = lr.find(root);
      if (record == nullptr) continue;
      Rect all = Rect::nothing();
      // Gaps between shapes are included: shapes spanning 0 to 10 and 30 to 40 give 0 to 40.
      for (const Shape& shape : record->shapes) all = union_of(all, shape.shape.bounds());
      // Without positive width and height the union is no answer, and the search goes on to the
      // next layer holding the root.
      if (all.min.x < all.max.x && all.min.y < all.max.y) return std::pair(lr.layer, all);
    }
    return std::nullopt;
  });
}

// A record without shapes is enough here, whereas `root_bounds` needs an area.
std::optional<gui::LayerId> last_root_layer(const gui::Context& ctx, gui::ViewportId viewport, gui::Id root) {
  return frame::PerViewport<Shapes>::with(ctx, viewport, [&](Shapes& s) noexcept -> std::optional<gui::LayerId> {
    for (const LayerRoots& lr : s.previous.roots.layers()) {
      if (lr.find(root) != nullptr) return lr.layer;
    }
    return std::nullopt;
  });
}

// Works in two rounds, because the part's highest rank over all layers must be known before any
// shape can be compared with it.
std::pair<std::vector<gui::Id>, std::vector<Rect>> over_part(const gui::Context& ctx, gui::ViewportId viewport,
                                                             gui::Id root, const PartRef& part) {
  std::pair<std::vector<gui::Id>, std::vector<Rect>> out;
  std::vector<std::pair<gui::LayerId, Rect>> local;
  frame::PerViewport<Shapes>::visit(ctx, viewport, [&](Shapes& s) noexcept {
    std::optional<PartRank> rank;
    for (const LayerRoots& lr : s.current.roots.layers()) {
      const RootRecord* record = lr.find(root);
      if (record == nullptr) continue;
      for (const Shape& shape : record->shapes) {
        if (shape.owner != root.value() || shape.part != part) continue;
        const PartRank r{shape.position, shape.priority};
        if (!rank || r > *rank) rank = r;
      }
      // The root's widgets are gathered whatever their rank, and are returned even when the part
      // is not found.
      out.first.insert(out.first.end(), record->widgets.begin(), record->widgets.end());
    }
    // Without the part there is nothing to be above, so the rectangles stay empty.
    if (!rank) return;
    for (const LayerRoots& lr : s.current.roots.layers()) {
      const RootRecord* record = lr.find(root);
      if (record == nullptr) continue;
      for (const Shape& shape : record->shapes) {
        if (!shape.sense.intersects(Sense::CLICK | Sense::DRAG)) continue;
        // The comparison is strict, so the part's own shapes and others of equal rank are left
        // out. If the part ranks at position 1, a pressable shape at position 2 counts whatever
        // its priority, and one at position 1 needs a higher priority.
        if (PartRank{shape.position, shape.priority} > *rank) local.emplace_back(lr.layer, shape.shape.bounds());
      }
    }
  });
  // Transforms are read after the records are let go.
  for (const auto& [layer, r] : local) out.second.push_back(to_global(ctx, layer, r));
  return out;
}

}  // namespace tovrin_ui_contract::runtime::pointer
