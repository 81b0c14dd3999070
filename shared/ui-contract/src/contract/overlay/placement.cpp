// Overlay placement: regions, anchors, and the placer's requests.

#include "tovrin_ui_contract/contract/overlay/placement.hpp"

#include <gui/context.hpp>

#include <cmath>
#include <utility>

#include <tovrin_behavior/overlay.hpp>

#include "tovrin_ui_contract/contract/overlay/host.hpp"

#include "tovrin_ui_contract/runtime/memory/slot.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::contract::overlay::placement {

namespace {

namespace bo = tovrin_behavior::overlay;
namespace geom = tovrin_behavior::geom;

using place_request::Align;
using place_request::Anchor;

// A NaN bound is ignored; a NaN value takes the bound. The lower bound wins over the upper.
float clamp_number(float v, float lo, float hi) {
  if (std::isnan(v)) v = std::isnan(lo) ? hi : lo;
  // The upper bound is applied first so that the lower one has the last word: v 5 with lo 10 and
  // hi 3 becomes 3, then 10. place_in relies on this when content is larger than its bounds.
  if (!std::isnan(hi) && v > hi) v = hi;
  if (!std::isnan(lo) && v < lo) v = lo;
  return v;
}
// The result is NaN only when both inputs are, so one broken coordinate does not spoil a cut.
float larger(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::fmax(a, b)); }
float smaller(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::fmin(a, b)); }
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

// Non-finite coordinates become 0 and an inverted rectangle is raised to its min corner, as the
// placer cleans its inputs.
gui::Rect clean(gui::Rect r) {
  // The min corner is cleaned first because the max corner is raised to it: x from 50 to 20
  // becomes 50 to 50, with zero width.
  r.min = {finite_or_zero(r.min.x), finite_or_zero(r.min.y)};
  r.max = {std::fmax(finite_or_zero(r.max.x), r.min.x), std::fmax(finite_or_zero(r.max.y), r.min.y)};
  return r;
}

geom::Rect to_geom(gui::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }
gui::Rect from_geom(geom::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// Empty on an axis when min is above max; NaN cuts count as empty.
gui::Rect cut_or_keep(gui::Rect outer, gui::Rect inner) {
  const gui::Rect cut{{larger(outer.min.x, inner.min.x), larger(outer.min.y, inner.min.y)},
                      {smaller(outer.max.x, inner.max.x), smaller(outer.max.y, inner.max.y)}};
  // Written as negated comparisons because any comparison with NaN is false. An inner rect that
  // misses the outer one is dropped whole: outer 0..100 with inner 120..200 gives 120..100, so the
  // outer rect is returned. Rects that just touch give a valid cut of zero size.
  if (!(cut.min.x <= cut.max.x) || !(cut.min.y <= cut.max.y)) return outer;
  return cut;
}

// The least width in numbers, which max_size_of uses as a floor. Matching the anchor counts when
// the popup lies above or below it, or when the place is not anchored; beside the anchor the floor
// is 0.
float min_width_of(const Overlay& o, gui::Rect anchor) {
  if (std::holds_alternative<place_request::MinWidth::MatchAnchor>(o.min_width.kind)) {
    const place_request::Anchored* a = o.place.anchored();
    if (a == nullptr || a->side == Side::Below || a->side == Side::Above) return finite_or_zero(anchor.width());
    return 0.0F;
  }
  if (const auto* f = std::get_if<place_request::MinWidth::Fixed>(&o.min_width.kind)) {
    // A zero, negative or non-finite width means no minimum.
    return std::isfinite(f->width) && f->width > 0.0F ? f->width : 0.0F;
  }
  return 0.0F;
}

gui::Vec2 max_size_of(const Overlay& o, gui::Rect region, gui::Rect anchor) {
  if (const auto* f = std::get_if<place_request::SizeMode::Fraction>(&o.max_size.kind)) {
    // The width fraction is never less than the minimum width: 0.2 of a region 1000 wide is 200,
    // but a matched anchor 300 wide raises it to 300. The height has no such floor, and the result
    // is not yet limited to the region.
    return {larger(region.width() * f->width, min_width_of(o, anchor)), region.height() * f->height};
  }
  return {region.width(), region.height()};
}

bo::MinWidth placer_min_width(const place_request::MinWidth& m) {
  if (std::holds_alternative<place_request::MinWidth::MatchAnchor>(m.kind)) return {bo::MinWidth::Anchor{}};
  if (const auto* f = std::get_if<place_request::MinWidth::Fixed>(&m.kind)) return {bo::MinWidth::AtLeast{f->width}};
  return {bo::MinWidth::None{}};
}

Side opposite(Side s) {
  switch (s) {
    case Side::Below: return Side::Above;
    case Side::Above: return Side::Below;
    case Side::Start: return Side::End;
    case Side::End: return Side::Start;
  }
  return s;
}

// A rect of zero size lets a point pass through the same code as any other anchor.
gui::Rect point_rect(gui::Pos2 p) { return {p, p}; }

gui::Rect transformed(gui::TSTransform t, gui::Rect r) { return t.apply(r); }

// Empty when nothing is remembered for the layer; opener::active then goes by the popups' entry or
// the opener itself.
std::optional<opener::Opening> remembered_opening(const gui::Context& ctx, gui::Id layer) {
  using W = runtime::memory::Wrapped<runtime::memory::TRANSIENT, props::LayerMemory>;
  auto kept = runtime::toolkit::memory::peek_clone<W>(ctx, host::memory_key(layer));
  if (!kept) return std::nullopt;
  return kept->value.opening;
}

gui::Rect parent_rect_or(const gui::Context& ctx, gui::Rect otherwise) {
  // The parent's rect is returned as the books hold it, without a transform, while callers pass
  // the fallback already transformed. The fallback is used when no parent is drawing or the parent
  // has no entry.
  if (const auto parent = runtime::overlay::drawing_parent(ctx)) {
    if (const auto entry = runtime::overlay::entry(ctx, *parent)) return entry->rect;
  }
  return otherwise;
}

// The anchor that an opening stands for.
Anchor anchor_of_opening(const opener::Opening& opening) {
  if (std::holds_alternative<opener::AtPointer>(opening)) return Anchor::pointer();
  if (const auto* r = std::get_if<opener::AtRect>(&opening)) return Anchor::rectangle(r->rect);
  return Anchor::opener_rect();
}

// Tells whether the opener's opening may replace the overlay's own anchor. Pointer, Parent and
// InRect anchors are kept. A place without an anchor answers true, and resolve_anchor depends on
// that before it dereferences the pointer.
bool opening_stands_in(const Overlay& o) {
  const place_request::Anchored* a = o.place.anchored();
  return a == nullptr || a->anchor.is<Anchor::Rectangle>() || a->anchor.is<Anchor::OpenerRect>() ||
         a->anchor.is<Anchor::Point>();
}

}  // namespace

// Bounds can only narrow the region; bounds that lie fully outside it are ignored and the whole
// region is used.
gui::Rect bounds_of(gui::Rect region, const std::optional<gui::Rect>& bounds) {
  if (!bounds) return region;
  return cut_or_keep(region, *bounds);
}

// An empty result means either that the rank has no region of its own or that the app value has
// not been set, so the caller must have a region to fall back on.
std::optional<gui::Rect> region_for(const runtime::env::app_values::AppValues& values, runtime::overlay::Rank rank) {
  using K = runtime::overlay::Rank::Kind;
  switch (rank.kind) {
    case K::Window:
    case K::Modal:
      if (const ShellEntry* s = values.find<ShellEntry>()) return s->host_rect;
      return std::nullopt;
    case K::Popup:
      if (const OverlayRegion* r = values.find<OverlayRegion>()) return r->rect;
      return std::nullopt;
    case K::Toast:
    case K::ModalChrome:
    case K::Tooltip: return std::nullopt;
  }
  return std::nullopt;
}

// First of two steps: gives the anchor in screen space. Without an opener, the rects count as
// lying in the space of transform; with one, transform and fallback go unused and the active
// opener's layer decides. Pointer and InRect anchors are turned into points afterwards by
// resolved_anchor.
gui::Rect resolve_anchor(const gui::Context& ctx, gui::Id layer, const Overlay& overlay, gui::Rect fallback,
                         gui::TSTransform transform) {
  const place_request::Anchored* anchored = overlay.place.anchored();
  if (!overlay.opener) {
    if (anchored == nullptr) return transformed(transform, fallback);
    const Anchor& a = anchored->anchor;
    if (const auto* r = std::get_if<Anchor::Rectangle>(&a.kind)) return transformed(transform, r->rect);
    if (const auto* r = std::get_if<Anchor::InRect>(&a.kind)) return transformed(transform, r->rect);
    if (const auto* p = std::get_if<Anchor::Point>(&a.kind)) return point_rect(transform.apply(p->pos));
    if (a.is<Anchor::Parent>()) return parent_rect_or(ctx, transformed(transform, fallback));
    // Reached by Pointer and OpenerRect anchors, which have no rect of their own and no opener to
    // take one from.
    return transformed(transform, fallback);
  }
  const auto active = opener::active(ctx, *overlay.opener, remembered_opening(ctx, layer));
  const opener::Opener& o = *active.opener;
  // Taken from the active opener and not the primary, since the openers of one popup may lie on
  // different layers.
  const gui::TSTransform to_screen = runtime::toolkit::areas::transform_of(ctx, o.layer).value_or(gui::TSTransform{});
  Anchor use = Anchor::opener_rect();
  // The order of precedence is the opener's own anchor, then the opening, then the overlay's
  // anchor. at_point follows the same order, and the two must stay in step or the placer would
  // cover the wrong kind of anchor.
  if (o.anchor) {
    use = *o.anchor;
  } else if (opening_stands_in(overlay)) {
    const auto* r = std::get_if<opener::AtRect>(&active.opening);
    // An AtRect opening puts the popup at that rect, for instance a part of a large component,
    // instead of at the whole opener.
    use = Anchor::rectangle(r != nullptr ? r->rect : o.rect);
  } else {
    // The pointer is not null here, because opening_stands_in answers true for a place without an
    // anchor.
    use = anchored->anchor;
  }
  if (const auto* r = std::get_if<Anchor::Rectangle>(&use.kind)) return transformed(to_screen, r->rect);
  if (const auto* r = std::get_if<Anchor::InRect>(&use.kind)) return transformed(to_screen, r->rect);
  if (const auto* p = std::get_if<Anchor::Point>(&use.kind)) return point_rect(to_screen.apply(p->pos));
  if (use.is<Anchor::Parent>()) return parent_rect_or(ctx, transformed(to_screen, o.rect));
  return transformed(to_screen, o.rect);
}

// Second step after resolve_anchor: reduces Pointer and InRect anchors to a point and passes the
// others through unchanged.
gui::Rect resolved_anchor(const gui::Context& ctx, const Overlay& overlay, gui::Rect anchor, gui::Rect region,
                          std::optional<gui::Pos2>& pointer_cache, float margin) {
  const place_request::Anchored* a = overlay.place.anchored();
  if (a == nullptr) return anchor;
  if (a->anchor.is<Anchor::Pointer>()) {
    // The first position found is stored, so the popup does not follow the pointer as long as the
    // caller keeps the cache. The region's centre is stored the same way when there is no pointer.
    if (!pointer_cache) {
      const auto frame = runtime::pointer::frame_raw(ctx);
      pointer_cache = frame.pos ? gui::Pos2{frame.pos->x, frame.pos->y} : clean(region).center();
    }
    return point_rect(*pointer_cache);
  }
  if (const auto* in = std::get_if<Anchor::InRect>(&a->anchor.kind)) {
    const gui::Rect bounds = bounds_of(clean(region), overlay.bounds);
    // Unlike cut_or_keep, this cut may come out inverted when the anchor misses the bounds; the
    // clamp below then brings the point back.
    const gui::Rect cut{{larger(anchor.min.x, bounds.min.x), larger(anchor.min.y, bounds.min.y)},
                        {smaller(anchor.max.x, bounds.max.x), smaller(anchor.max.y, bounds.max.y)}};
    // Picks a point on one axis, margin included. For a cut of 50..200 and margin 10, Start gives
    // 60, Centre 125 and End 190.
    auto along = [margin](float lo, float hi, Align align) {
      switch (align) {
        case Align::Start: return lo + margin;
        case Align::Centre: return ((lo + margin) + (hi - margin)) * 0.5F;
        case Align::End: return hi - margin;
      }
      return lo + margin;
    };
    gui::Pos2 p{along(cut.min.x, cut.max.x, in->h), along(cut.min.y, cut.max.y, in->v)};
    // A point the cut could not give stays inside the bounds.
    p = {clamp_number(p.x, bounds.min.x, bounds.max.x), clamp_number(p.y, bounds.min.y, bounds.max.y)};
    return point_rect(p);
  }
  return anchor;
}

// Answers whether the popup opens at a point, which becomes the placer's cover flag. An explicit
// flag on the anchor is enough for any overlay; otherwise only menus can qualify.
bool at_point(const gui::Context& ctx, const Overlay& overlay, const std::optional<opener::Opening>& remembered) {
  const place_request::Anchored* a = overlay.place.anchored();
  if (a != nullptr && a->at_point) return true;
  if (overlay.kind != runtime::overlay::OwnerClass::Menu) return false;
  Anchor use = a != nullptr ? a->anchor : Anchor::opener_rect();
  bool from_at_rect = false;
  if (overlay.opener) {
    const auto active = opener::active(ctx, *overlay.opener, remembered);
    if (active.opener->anchor) {
      use = *active.opener->anchor;
    } else if (opening_stands_in(overlay)) {
      use = anchor_of_opening(active.opening);
      from_at_rect = std::holds_alternative<opener::AtRect>(active.opening);
    }
  }
  if (use.is<Anchor::Point>() || use.is<Anchor::Pointer>()) return true;
  // A rectangle counts as a point only if it came from an AtRect opening, so a menu opened by a
  // key request is treated like one opened at the pointer. An ordinary rectangle anchor does not
  // count.
  return use.is<Anchor::Rectangle>() && from_at_rect;
}

// Finds how much room the content may take before its size is known. The region limits the largest
// size, and the bounds limit where the placer may put it.
gui::Vec2 content_room(const Overlay& overlay, bool at_point_flag, gui::Rect region, gui::Rect bounds, gui::Rect anchor,
                       bool right_to_left) {
  region = clean(region);
  bounds = clean(bounds);
  const gui::Vec2 most = max_size_of(overlay, region, anchor);
  const place_request::Anchored* a = overlay.place.anchored();
  if (a == nullptr) {
    if (std::holds_alternative<place_request::SizeMode::Fraction>(overlay.max_size.kind)) {
      // The minimum width can push the fraction past the region, so it is cut back: a matched
      // anchor 500 wide in a region of 400 gives 400.
      return {smaller(most.x, region.width()), smaller(most.y, region.height())};
    }
    return {region.width(), region.height()};
  }
  bo::OverlayRequest r;
  r.min_width = placer_min_width(overlay.min_width);
  r.anchor = to_geom(anchor);
  r.size = {most.x, most.y};
  r.region = to_geom(bounds);
  r.right_to_left = right_to_left;
  r.cover = at_point_flag;
  r.side = a->side;
  r.forced_side = a->side;
  const gui::Rect first = from_geom(bo::place(r).rect);
  // The popup may still flip once its size is known, so both sides are tried and the larger extent
  // along the placing axis wins. With 120 below and 300 above, the height offered is 300, while
  // the width comes from the asked side.
  r.forced_side = opposite(a->side);
  const gui::Rect second = from_geom(bo::place(r).rect);
  if (a->side == Side::Below || a->side == Side::Above) {
    return {first.width(), std::fmax(first.height(), second.height())};
  }
  return {std::fmax(first.width(), second.width()), first.height()};
}

// An empty content_size means the content is not measured yet, and an anchored result then carries
// a provisional position without a side. last holds the side asked for and the side used before,
// in that order.
Placed place_in(const HostInput& host, bool at_point_flag, std::optional<gui::Vec2> content_size, gui::Rect region,
                gui::Rect anchor, std::optional<std::pair<Side, Side>> last) {
  const Overlay& o = *host.overlay;
  region = clean(region);
  gui::Rect bounds = bounds_of(region, o.bounds);
  const gui::Vec2 most = max_size_of(o, region, anchor);

  if (const place_request::Fixed* f = o.place.fixed()) {
    const gui::Vec2 size = content_size.value_or(gui::Vec2{});
    // Without a position the popup is centred on the bounds and the asked alignment is ignored.
    const Align h = f->pos ? f->h_align : Align::Centre;
    const Align v = f->pos ? f->v_align : Align::Centre;
    const gui::Pos2 base = f->pos.value_or(bounds.center());
    // Distance from the base point back to the popup's min edge. For base 200 and width 80, the
    // edge lands at 200 for Start, 160 for Centre and 120 for End.
    auto back = [](Align al, float extent) {
      return al == Align::Start ? 0.0F : (al == Align::Centre ? extent * 0.5F : extent);
    };
    gui::Pos2 pos{base.x - back(h, size.x), base.y - back(v, size.y)};
    // Content wider than the bounds makes the upper limit fall below the lower one. For bounds
    // 0..100 and width 150 the limits are 0 and -50; the lower bound wins, so the popup starts at
    // 0 and its beginning stays visible.
    pos = {clamp_number(pos.x, bounds.min.x, bounds.max.x - size.x),
           clamp_number(pos.y, bounds.min.y, bounds.max.y - size.y)};
    const gui::Vec2 room{smaller(std::fmax(bounds.max.x - pos.x, 0.0F), most.x),
                         smaller(std::fmax(bounds.max.y - pos.y, 0.0F), most.y)};
    return {pos, room, std::nullopt, std::nullopt};
  }

  // A place that is not fixed must be anchored, as the pointer is dereferenced unchecked.
  const place_request::Anchored& a = *o.place.anchored();
  if (a.anchor.is<Anchor::InRect>()) {
    // The popup has to stay inside the rect itself. host.anchor is used for this because the
    // anchor argument may already be reduced to a point by resolved_anchor.
    bounds = cut_or_keep(bounds, clean(host.anchor));
    const gui::Rect shrunk{{bounds.min.x + host.margin, bounds.min.y + host.margin},
                          {bounds.max.x - host.margin, bounds.max.y - host.margin}};
    // A rect too small for the margin keeps its full size: 0..10 with margin 8 would become 8..2.
    if (shrunk.min.x <= shrunk.max.x && shrunk.min.y <= shrunk.max.y) bounds = shrunk;
  }

  if (!content_size) {
    const gui::Vec2 room = content_room(o, at_point_flag, region, bounds, anchor, host.right_to_left);
    const gui::Pos2 pos{clamp_number(anchor.min.x, bounds.min.x, bounds.max.x),
                        clamp_number(anchor.max.y, bounds.min.y, bounds.max.y)};
    return {pos, room, std::nullopt, std::nullopt};
  }

  Side preferred = a.side;
  // A flip, once made, stays while the asked side does not change.
  if (last && last->first == a.side) preferred = last->second;

  bo::OverlayRequest r;
  r.keep_clear = a.keep.has_value();
  if (a.keep) r.clear = to_geom(*a.keep);
  r.min_width = placer_min_width(o.min_width);
  r.anchor = to_geom(anchor);
  r.size = {content_size->x, content_size->y};
  r.region = to_geom(bounds);
  r.offset = {a.offset.x, a.offset.y};
  r.right_to_left = host.right_to_left;
  r.align_within = a.align_within;
  r.cover = at_point_flag;
  r.align = a.cross_align;
  r.side = preferred;
  const bo::Placed first = bo::place(r);
  // The first call fixes position and side from the real content; the second measures the room
  // with the largest size. The side is forced because the larger size could otherwise flip and
  // give the room of the other side.
  r.size = {most.x, most.y};
  r.forced_side = first.side;
  const bo::Placed second = bo::place(r);
  // The last field is the side asked for, not the preferred one, since a later call compares it
  // with a.side to decide whether the flip still holds.
  return {{first.rect.min.x, first.rect.min.y},
          {second.rect.max.x - second.rect.min.x, second.rect.max.y - second.rect.min.y},
          first.side,
          a.side};
}

Placed placement(const gui::Context& ctx, const HostInput& host, bool at_point_flag,
                 std::optional<gui::Vec2> content_size, gui::Rect region, gui::Rect anchor) {
  std::optional<std::pair<Side, Side>> last;
  // Both sides must be recorded; an entry from a pass that decided no side leaves last empty, and
  // the asked side is tried first.
  if (const auto entry = runtime::overlay::entry(ctx, host.layer); entry && entry->asked && entry->side) {
    last = std::pair{*entry->asked, *entry->side};
  }
  return place_in(host, at_point_flag, content_size, region, anchor, last);
}

}  // namespace tovrin_ui_contract::contract::overlay::placement
