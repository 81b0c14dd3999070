// Where a window-like body shows: given, remembered, first sized or dragged. Here beside the bodies
// because it reads their overlay props.
#include <gui/context.hpp>

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::memory::shown_placement {

namespace {

using Pair = std::pair<float, float>;

// Keeps `lo .. lo + extent` inside `min .. max`, the near edge winning when it does not fit.
float shown_keep_inside(float lo, float extent, float min, float max) {
  // The far edge is applied first and the near edge last, which is why the near one wins. With a
  // range of 0 to 100, an extent of 150 and a start of 20, the value goes to -50 and then to 0.
  float v = lo;
  if (max - extent < v) v = max - extent;
  if (v < min) v = min;
  return v;
}

// Distance from the anchor back to the near edge: an extent of 80 gives 0, 40 or 80.
float shown_align_back(contract::overlay::place_request::Align a, float extent) {
  switch (a) {
    case contract::overlay::place_request::Align::Start: return 0.0F;
    case contract::overlay::place_request::Align::Centre: return extent * 0.5F;
    case contract::overlay::place_request::Align::End: return extent;
  }
  return 0.0F;
}

template <std::uint8_t Memory, class T>
std::optional<T> shown_peek(const gui::Context& ctx, gui::Id id) {
  auto kept = runtime::toolkit::memory::peek_clone<runtime::memory::Wrapped<Memory, T>>(ctx, id);
  if (kept) return std::move(kept->value);
  return std::nullopt;
}

}  // namespace

// These are the two places `shown_placement` peeks into, by id or by save key; both must keep
// agreeing, or a stored placement would not be found again.
Placement& PlacementSlot::stored() const {
  if (save_key == nullptr) return stage.slot<runtime::memory::TRANSIENT, Placement>(id);
  return runtime::memory::remembered_slot<Placement>(stage, *save_key);
}

// A fixed rectangle beats a fixed position, which beats the kept placement. A missing size may
// then be filled in, and a drag overrides the position last. The result is returned without being
// written to the slot here.
Placement shown_placement(const gui::Context& ctx, gui::Id id, std::optional<std::string_view> save_key,
                          const contract::overlay::props::Overlay& overlay, std::optional<gui::Rect> dragged,
                          float margin, gui::Rect bounds) {
  Placement out;
  if (overlay.fixed_rect) {
    gui::Rect r = *overlay.fixed_rect;
    if (overlay.bounds) {
      const gui::Vec2 size = r.size();
      const gui::Rect& b = *overlay.bounds;
      // Only the position moves to fit the bounds; the size stays as given, even when it is larger
      // than they are.
      r = gui::Rect::from_min_size({shown_keep_inside(r.min.x, size.x, b.min.x, b.max.x),
                                    shown_keep_inside(r.min.y, size.y, b.min.y, b.max.y)},
                                   size);
    }
    out.pos = Pair{r.min.x, r.min.y};
    out.size = Pair{r.width(), r.height()};
  } else if (overlay.fixed_pos) {
    // The size is left empty, so the first sizing below can still supply it.
    out.pos = Pair{overlay.fixed_pos->x, overlay.fixed_pos->y};
  } else {
    std::optional<Placement> kept;
    if (save_key) {
      runtime::memory::load_saved<Placement>(ctx, *save_key);
      kept = shown_peek<runtime::memory::REMEMBERED, Placement>(ctx, runtime::memory::memory_id(*save_key));
    } else {
      kept = shown_peek<runtime::memory::TRANSIENT, Placement>(ctx, id);
    }
    if (kept) out = *kept;
  }

  const auto* fixed = overlay.place.fixed();
  using contract::overlay::place_request::SizeMode;
  // Requiring `fixed` here is what makes the later reads through that pointer valid.
  const bool wants_size = overlay.preferred_size && std::holds_alternative<SizeMode::Preferred>(overlay.max_size.kind) &&
                          fixed != nullptr;
  // A size that is already given or kept skips this whole block, including its clamping of the
  // position.
  if (wants_size && !out.size) {
    const gui::Vec2 avail{std::max(bounds.width() - 2.0F * margin, 0.0F), std::max(bounds.height() - 2.0F * margin, 0.0F)};
    const auto& limits = overlay.size_limits;
    // Later limits win: least 200, preferred 320, most 300 and room 250 go through 200, 320 and
    // 300 to 250.
    auto axis = [&](float least, float preferred, std::optional<float> most, float room) {
      float v = std::min(least, room);
      v = std::max(v, preferred);
      if (most) v = std::min(v, *most);
      return std::min(v, room);
    };
    const gui::Vec2 size{
        axis(limits.min.x, overlay.preferred_size->x, limits.max ? std::optional<float>(limits.max->x) : std::nullopt, avail.x),
        axis(limits.min.y, overlay.preferred_size->y, limits.max ? std::optional<float>(limits.max->y) : std::nullopt, avail.y)};
    gui::Rect placing = bounds;
    if (overlay.bounds) {
      const gui::Rect cut = bounds.intersect(*overlay.bounds);
      // Bounds that miss the area, or only touch it, are ignored in favour of the whole area.
      if (cut.min.x < cut.max.x && cut.min.y < cut.max.y) placing = cut;
    }
    gui::Pos2 pos;
    // A position found above wins over the place request's anchor, and centring is the last
    // resort.
    if (out.pos) {
      pos = {out.pos->first, out.pos->second};
    } else if (fixed->pos) {
      // An end-aligned anchor at 500 with a width of 200 starts the body at 300.
      pos = {fixed->pos->x - shown_align_back(fixed->h_align, size.x), fixed->pos->y - shown_align_back(fixed->v_align, size.y)};
    } else {
      pos = {placing.center().x - size.x * 0.5F, placing.center().y - size.y * 0.5F};
    }
    pos = {shown_keep_inside(pos.x, size.x, placing.min.x, placing.max.x),
           shown_keep_inside(pos.y, size.y, placing.min.y, placing.max.y)};
    out.pos = Pair{pos.x, pos.y};
    out.size = Pair{size.x, size.y};
  }

  // A drag changes the position only. Its own extent serves to keep it inside the bounds, while
  // `out.size` stays as settled above.
  if (dragged) {
    gui::Pos2 pos = dragged->min;
    if (overlay.bounds) {
      const gui::Rect& b = *overlay.bounds;
      pos = {shown_keep_inside(pos.x, dragged->width(), b.min.x, b.max.x),
             shown_keep_inside(pos.y, dragged->height(), b.min.y, b.max.y)};
    }
    out.pos = Pair{pos.x, pos.y};
  }
  return out;
}

}  // namespace tovrin_ui_contract::runtime::memory::shown_placement
