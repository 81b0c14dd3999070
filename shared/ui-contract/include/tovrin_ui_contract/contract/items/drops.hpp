#pragma once
// Dropping onto a collection: the move a drop of its own rows makes, where payloads of the kinds it
// declares land onto or between rows, scrolling while a drag hovers near its top or bottom edge,
// and the label a drag of rows carries. Included by engine_impl.hpp (and tests).

#include <gui/context.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_behavior/nav/step.hpp>

#include "tovrin_ui_contract/contract/cx/drop_target.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"
#include "tovrin_ui_contract/contract/items/engine.hpp"
#include "tovrin_ui_contract/contract/items/select.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/contract/reorder.hpp"
#include "tovrin_ui_contract/runtime/env/view.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"

namespace tovrin_ui_contract::contract::items::drops {

using collection::events::DropAt;
using collection::events::DropPlace;
using collection::events::ReorderMove;
using runtime::drag::DropMark;
using runtime::drag::DropOperation;
using tovrin_behavior::geom::Pos2;
using collection::props::CollectionProps;

// Where a drop of the own rows would land: the row it goes into (a tree's new parent), the gap
// before which the rows go, in the current order, and the drop's operation.
struct OwnSpot {
  std::optional<std::size_t> into{};
  std::size_t gap = 0;
  DropOperation operation = DropOperation::Move;
};

template <class K>
struct OwnMove {
  ReorderMove<K> from{};
  ReorderMove<K> to{};
  friend bool operator==(const OwnMove&, const OwnMove&) = default;
};

// Whether the layout shows depth.
inline bool tree_layout(const ItemLayout* layout) {
  return layout != nullptr &&
         layout->nav() == tovrin_behavior::nav::step::NavShape::Kind::Tree;
}

// The move of the dragged rows to `spot`; none when the rows would stay where they are.
template <class K, class E>
std::optional<OwnMove<K>> own_move(const ItemsRecord<K, E>& r, const drag::ListDrag<K>& payload, const OwnSpot& spot,
                                   bool tree) {
  const auto& s = r.source();
  std::vector<std::size_t> rows;
  rows.reserve(payload.keys.size());
  for (const K& k : payload.keys) {
    if (const auto at = r.index_of(k)) rows.push_back(*at);
  }
  if (rows.empty()) return std::nullopt;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const std::size_t first = rows.front();
  const auto below = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](std::size_t i) { return i < spot.gap; }));
  const std::size_t destination = spot.gap - below;
  const bool contiguous = rows.back() - first + 1 == rows.size();
  std::optional<K> new_parent;
  if (spot.into && *spot.into < s.len()) new_parent = s.key(*spot.into);
  std::optional<K> old_parent;
  if (tree) {
    const std::size_t d = s.depth(first);
    if (d != 0 && first != 0) {
      for (std::size_t i = first; i-- > 0;) {
        if (s.depth(i) < d) {
          old_parent = s.key(i);
          break;
        }
      }
    }
  }
  const bool copy = spot.operation == DropOperation::Copy;
  if (!copy && destination == first && contiguous && old_parent == new_parent) return std::nullopt;
  std::vector<K> keys;
  keys.reserve(rows.size());
  for (const std::size_t i : rows) keys.push_back(s.key(i));
  OwnMove<K> out;
  out.from = ReorderMove<K>{old_parent, keys, payload.grabbed, first, false};
  out.to = ReorderMove<K>{new_parent, std::move(keys), payload.grabbed, destination, copy};
  return out;
}

// The speed of edge scrolling, in points per second, for a pointer `y` points below the top of a
// view `view` tall whose first row is `row` tall: up (negative) in the top zone, down in the
// bottom one, 0 elsewhere. The zone is one row deep, at most half the view.
inline double edge_speed(float row, float view, float y) {
  float zone = row;
  const float half = view * 0.5F;
  if (!std::isnan(half)) zone = std::min(zone, half);
  if (!(zone > 0.0F)) return 0.0;
  const bool top = y < zone;
  double strength = top ? (static_cast<double>(zone) - y) / zone : (static_cast<double>(y) - (view - zone)) / zone;
  if (!(strength > 0.0)) return 0.0;
  strength = std::min(strength, 1.0);
  const double speed = strength * 4.0 * static_cast<double>(row);
  return top ? -speed : speed;
}

// Scrolls a collection that scrolls itself while a drag hovers near its top or bottom edge; one
// area per viewport steps in a pass. A stalled frame counts as 0.1 s.
template <class K, class E>
void edge_scroll(ItemsRecord<K, E>& r, const gui::Context& ctx, float view, float y) {
  if (!r.scrolls || !r.layout || r.source().is_empty()) return;
  const float row = r.layout->rect(0, {}).height();
  const double speed = edge_speed(row, view, y);
  if (speed == 0.0 || reorder::edge_step_taken(ctx)) return;
  reorder::mark_edge_step(ctx);
  runtime::frame::request_repaint(ctx);
  const double dt = runtime::frame::facts(ctx).dt;
  const double step = std::isfinite(dt) ? std::clamp(dt, 0.0, 0.1) : 0.0;
  const double top = std::max(0.0, static_cast<double>(r.content_size.y) - view);
  r.scroll_y = std::clamp(r.scroll_y + speed * step, 0.0, top);
}

// The rows' view in screen points, with the layout's offsets.
struct View {
  gui::Rect rect{};
  tovrin_behavior::geom::Scroll scroll{};
  bool rtl = false;
};

// A point of the collection's own space in screen points.
template <class K, class E>
Pos2 to_screen(const ItemsRecord<K, E>& r, Pos2 p) {
  if (!r.pointer_transform.active) return p;
  return {p.x * r.pointer_transform.scale + r.pointer_transform.offset.x,
          p.y * r.pointer_transform.scale + r.pointer_transform.offset.y};
}

// A screen point in the collection's own space.
template <class K, class E>
Pos2 from_screen(const ItemsRecord<K, E>& r, Pos2 p) {
  if (!r.pointer_transform.active || r.pointer_transform.scale == 0.0F) return p;
  return {(p.x - r.pointer_transform.offset.x) / r.pointer_transform.scale,
          (p.y - r.pointer_transform.offset.y) / r.pointer_transform.scale};
}

// The row under `p` (the collection's space) and its rectangle in the view, mirrored right to left.
template <class K, class E>
std::optional<std::pair<std::size_t, tovrin_behavior::geom::Rect>> row_at(const ItemsRecord<K, E>& r, const View& v, Pos2 p) {
  if (!r.layout || p.y < v.rect.min.y) return std::nullopt;
  float x = p.x - v.rect.min.x;
  if (v.rtl) x = v.rect.width() - x;
  const auto at = r.layout->hit({x, p.y - v.rect.min.y}, v.scroll);
  if (!at || *at >= r.source().len()) return std::nullopt;
  const auto rect = r.layout->rect(*at, v.scroll);
  return std::pair{*at, rect};
}

// Where a payload of `kinds[which]` at `p` (the collection's space) would land; none when it lands
// nowhere or, between rows, leaves the middle half of a row to an onto-rows kind of its type.
template <class K, class E>
std::optional<DropAt<K>> kind_spot(const ItemsRecord<K, E>& r, std::span<const drag::DropKind<K>> kinds,
                                   std::size_t which, Pos2 p, const View& v) {
  const drag::DropKind<K>& kind = kinds[which];
  const auto& s = r.source();
  const auto box = [&](tovrin_behavior::geom::Rect rect) {
    return DropMark{DropMark::Into{runtime::drag::box_of(to_screen(r, rect.min), to_screen(r, rect.max))}};
  };
  if (kind.onto_rows) {
    const auto row = row_at(r, v, p);
    if (!row || !s.enabled(row->first)) return std::nullopt;
    tovrin_behavior::geom::Rect rect = row->second;
    rect = {{v.rect.min.x + rect.min.x, v.rect.min.y + rect.min.y}, {v.rect.min.x + rect.max.x, v.rect.min.y + rect.max.y}};
    if (v.rtl) rect = {{v.rect.max.x - (rect.max.x - v.rect.min.x), rect.min.y}, {v.rect.max.x - (rect.min.x - v.rect.min.x), rect.max.y}};
    return DropAt<K>{DropPlace::Onto, s.key(row->first), row->first, box(rect)};
  }
  const bool yields = std::any_of(kinds.begin(), kinds.end(), [&](const drag::DropKind<K>& k) {
    return k.onto_rows && k.type == kind.type;
  });
  if (yields) {
    if (const auto row = row_at(r, v, p)) {
      const float h = row->second.height();
      const float f = h > 0.0F ? (p.y - v.rect.min.y - row->second.min.y) / h : 0.0F;
      if (f >= 0.25F && f < 0.75F) return std::nullopt;
    }
  }
  if (s.is_empty()) {
    const bool inside = p.x >= v.rect.min.x && p.x <= v.rect.max.x && p.y >= v.rect.min.y && p.y <= v.rect.max.y;
    if (!inside) return std::nullopt;
    return DropAt<K>{DropPlace::Empty, std::nullopt, 0, box({{v.rect.min.x, v.rect.min.y}, {v.rect.max.x, v.rect.max.y}})};
  }
  if (p.y < v.rect.min.y || !r.layout) return std::nullopt;
  const tovrin_behavior::item_source::Outline<K> outline(s, r.column_count, r.layout.get());
  std::optional<drag::MarkMapping> mapping;
  if (r.pointer_transform.active) mapping = drag::MarkMapping{r.pointer_transform.scale, {r.pointer_transform.offset.x, r.pointer_transform.offset.y}};
  const auto spot = drag::drop_spot(*r.layout, outline, [](std::size_t) { return false; }, 0.0F, p, mapping,
                                    drag::DropView{{{v.rect.min.x, v.rect.min.y}, {v.rect.max.x, v.rect.max.y}}, v.scroll, v.rtl},
                                    tree_layout(r.layout.get()));
  if (!spot || spot->item >= s.len()) return std::nullopt;
  return DropAt<K>{DropPlace::Between, s.key(spot->item), spot->item, spot->mark};
}

// Drops of the declared kinds: the first kind under way whose spot its predicate accepts is the
// target; a drop it takes raises `KindDropped`, a pass it wins holds its spot for the drop mark.
template <class K, class E>
void kind_drop(ItemsRecord<K, E>& r, std::span<const drag::DropKind<K>> kinds, CxCore& core, const View& v,
               bool onto_only) {
  using Event = typename ItemsRecord<K, E>::Event;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const drag::DropKind<K>& kind = kinds[i];
    if (onto_only && !kind.onto_rows) continue;
    const auto dragged = cx::pointer::dragging_of(core, kind.type);
    if (!dragged) continue;
    const Pos2 p = from_screen(r, {dragged->second.x, dragged->second.y});
    const auto at = kind_spot(r, kinds, i, p, v);
    if (!at || !kind.accepts || !(*kind.accepts)(dragged->first, *at)) continue;
    if (!onto_only) edge_scroll(r, core.ctx, v.rect.height(), p.y - v.rect.min.y);
    const auto target = cx::pointer::register_drop(core, kind.type, at->mark);
    if (target.registered &&
        runtime::drag::take_drop(core.ctx, target.owner, target.ordinal, target.operation, kind.type)) {
      r.raise(typename Event::KindDropped{*at, dragged->first, target.operation});
      return;
    }
    if (runtime::drag::winning(core.ctx, target.owner, target.ordinal)) {
      r.drags.pending_drop = collection::events::PendingDrop<K>{std::nullopt, *at};
    }
    return;
  }
}

// The label of a drag of `count` rows grabbed at `grabbed`: the counted words when the component
// gives them, else the grabbed row's text for one row, else the count in digits.
template <class K, class E>
std::optional<std::string> drag_label(const ItemsRecord<K, E>& r, const collection::props::CollectionProps& p,
                                      const runtime::env::Env* env, std::size_t count, std::size_t grabbed) {
  if (p.drag_words) {
    if (env != nullptr && *env) return runtime::env::view::EnvView(**env).counted(*p.drag_words, count);
    return tovrin_i18n::words::Words().counted(*p.drag_words, count, std::to_string(count));
  }
  if (count <= 1) {
    if (grabbed >= r.source().len()) return std::nullopt;
    const auto text = r.source().text(grabbed);
    if (!text) return std::nullopt;
    return std::string(text->view());
  }
  return std::to_string(count);
}

// ---- The update hook's drag steps ----

// The row a drag rests on, kept while the drag runs.
struct DragRest {
  std::uint64_t resting = 0;
  std::size_t row = 0;
  std::uint8_t buttons = 0;
  std::array<float, 2> at{};
  friend bool operator==(const DragRest&, const DragRest&) = default;
};

template <class K, class E>
std::optional<std::size_t> ancestor_in(const ItemsRecord<K, E>& r, std::size_t row, const std::vector<std::size_t>& set) {
  const auto& s = r.source();
  std::size_t at = row;
  for (;;) {
    if (std::find(set.begin(), set.end(), at) != set.end()) return at;
    const std::size_t d = s.depth(at);
    std::optional<std::size_t> parent;
    for (std::size_t i = at; d != 0 && i-- > 0;) {
      if (s.depth(i) < d) {
        parent = i;
        break;
      }
    }
    if (!parent) return std::nullopt;
    at = *parent;
  }
}

// Holding a drag of the own rows or of a declared kind still over an unchosen row for 0.6 s
// chooses that row and moves the lead to it.
template <class K, class E>
void drag_rest(ItemsRecord<K, E>& r, const CollectionProps& p, const CollectionOps<K, E>& ops, CxCore& core, gui::Id id,
               const View& v) {
  using Event = typename ItemsRecord<K, E>::Event;
  if (!p.drag_rest || core.stage == nullptr || core.stage->read_only() || !runtime::drag::running(core.ctx)) return;
  bool counts = runtime::drag::active_of(core.ctx, typeid(drag::ListDrag<K>)).has_value();
  for (const auto& kind : ops.drop_kinds()) counts = counts || runtime::drag::active_of(core.ctx, kind.type).has_value();
  const auto pointer = runtime::drag::session_pointer(core.ctx);
  if (!counts || !pointer) return;
  const Pos2 at = from_screen(r, *pointer);
  std::optional<std::size_t> resting;
  if (at.x >= v.rect.min.x && at.x <= v.rect.max.x && at.y <= v.rect.max.y) {
    if (const auto row = row_at(r, v, at); row && r.source().enabled(row->first) && !r.source().is_section(row->first) &&
                                           !select::holds(r, row->first)) {
      resting = row->first;
    }
  }
  DragRest& slot = core.stage->template slot<runtime::memory::TRANSIENT, DragRest>(id.with(std::string_view("drag_rest")));
  const bool same = resting && slot.resting != 0 && slot.row == *resting;
  slot.resting = resting ? 1 : 0;
  slot.row = resting.value_or(0);
  slot.at = {at.x, at.y};
  if (!same) (void)overlay::popups::dwell(core.ctx, *core.stage, id, "drag rest", false, 0.6);
  if (!overlay::popups::dwell(core.ctx, *core.stage, id, "drag rest", resting.has_value(), 0.6) || !resting) return;
  const K key = r.source().key(*resting);
  if (r.lead != key) r.announced.reset();
  r.lead = key;
  r.lead_index = *resting;
  r.raise(typename Event::LeadMoved{key, true});
  select::pick_by(r, p, *resting, false, false, std::nullopt);
}

// Starts a drag of the rows acted on from the grabbed one, once the press on it travels past the
// click distance.
template <class K, class E>
void row_drag_start(ItemsRecord<K, E>& r, const CollectionProps& p, const CollectionOps<K, E>& ops, CxCore& core,
                    gui::Id id, std::span<const runtime::pointer::PointerEvent> events, float slop) {
  if (!r.drags.drag_row || !r.drags.press_at || r.drags.sweep || r.drags.marquee) return;
  const bool offers = ops.offers_payloads();
  if (!p.reorder && !offers) return;
  if (p.row_drag == 2 && !offers) return;
  const Pos2 from = *r.drags.press_at;
  bool started = false;
  for (const auto& e : events) {
    std::optional<Pos2> to;
    if (const auto* d = std::get_if<runtime::pointer::PointerEvent::Dragged>(&e.kind)) to = d->pos;
    if (const auto* m = std::get_if<runtime::pointer::PointerEvent::Moved>(&e.kind)) to = m->pos;
    if (to && std::hypot(to->x - from.x, to->y - from.y) > std::max(slop, 0.0F)) started = true;
  }
  if (!started) return;
  const K grabbed = *std::exchange(r.drags.drag_row, std::nullopt);
  const auto at = r.index_of(grabbed);
  if (!at || !r.source().enabled(*at) || r.source().section_stop(*at) || runtime::drag::running(core.ctx)) return;
  if (p.reorder && *p.reorder && !(*p.reorder)(item_word(grabbed))) return;
  std::vector<K> keys;
  for (const std::size_t row : select::acted_on(r, *at)) keys.push_back(r.source().key(row));
  if (keys.empty()) keys.push_back(grabbed);
  std::optional<std::string> label;
  if (p.drag_label != 2) label = drag_label(r, p, core.env, keys.size(), *at);
  runtime::drag::DragPreview preview;
  if (label) preview.form = runtime::drag::PreviewChip{runtime::env::label::Label::shared(std::move(*label))};
  std::vector<runtime::drag::Payload> also = ops.drag_payloads(keys);
  r.drags.dragged = keys;
  r.drags.grabbed = grabbed;
  r.drags.slow_rename.reset();
  drag::ListDrag<K> payload{std::move(keys), id, grabbed};
  cx::pointer::Pointer::start_drag_also(core, std::move(payload), std::move(also), std::move(preview));
}

// The collection's own rows dragged over it: edge scrolling, the drop spot and its mark, and the
// reorder once the drop lands; then drops of the kinds that go onto rows. Without an own drag, the
// declared kinds' drops.
template <class K, class E>
void drag_over(ItemsRecord<K, E>& r, const CollectionOps<K, E>& ops, CxCore& core, gui::Id id, const View& v) {
  using Event = typename ItemsRecord<K, E>::Event;
  r.drags.pending_drop.reset();
  const auto own = cx::pointer::Pointer::dragging<drag::ListDrag<K>>(core);
  if (!own) {
    r.drags.dragged.clear();
    r.drags.grabbed.reset();
  }
  const auto kinds = ops.drop_kinds();
  if (!own || own->first->from != id) {
    if (!kinds.empty()) kind_drop(r, kinds, core, v, false);
    return;
  }
  const Pos2 at = from_screen(r, {own->second.x, own->second.y});
  const bool inside = at.x >= v.rect.min.x && at.x <= v.rect.max.x && at.y >= v.rect.min.y && at.y <= v.rect.max.y;
  if (!inside) return;
  edge_scroll(r, core.ctx, v.rect.height(), at.y - v.rect.min.y);
  if (!r.source().is_empty() && r.layout) {
    const bool tree = tree_layout(r.layout.get());
    const tovrin_behavior::item_source::Outline<K> outline(r.source(), r.column_count, r.layout.get());
    std::optional<drag::MarkMapping> mapping;
    if (r.pointer_transform.active) mapping = drag::MarkMapping{r.pointer_transform.scale, {r.pointer_transform.offset.x, r.pointer_transform.offset.y}};
    const auto spot = drag::drop_spot(*r.layout, outline, [](std::size_t) { return false; }, 0.0F, at, mapping,
                                      drag::DropView{{{v.rect.min.x, v.rect.min.y}, {v.rect.max.x, v.rect.max.y}}, v.scroll, v.rtl},
                                      tree);
    const runtime::drag::Payload payload = runtime::drag::Payload::of(own->first);
    bool allowed = spot && ops.can_drop(payload, *spot);
    if (allowed && tree && spot->parent) {
      std::vector<std::size_t> rows;
      for (const K& k : own->first->keys) {
        if (const auto i = r.index_of(k)) rows.push_back(*i);
      }
      allowed = !ancestor_in(r, *spot->parent, rows);
    }
    if (allowed) {
      const auto target = cx::pointer::register_drop(core, typeid(drag::ListDrag<K>), spot->mark);
      const OwnSpot to{spot->parent, spot->gap, target.operation};
      const auto move = own_move(r, *own->first, to, tree);
      if (target.registered && runtime::drag::take_drop(core.ctx, target.owner, target.ordinal, target.operation,
                                                        typeid(drag::ListDrag<K>))) {
        if (move) {
          using Edit = tovrin_behavior::value::EditEvent<ReorderMove<K>>;
          r.raise(typename Event::Reorder{Edit{typename Edit::Set{move->to, move->from, {cx::label_arc(core)}}}});
        }
      } else if (move && runtime::drag::winning(core.ctx, target.owner, target.ordinal)) {
        r.drags.pending_drop = collection::events::PendingDrop<K>{move->to, std::nullopt};
      }
    }
  }
  if (!kinds.empty()) kind_drop(r, kinds, core, v, true);
}

}  // namespace tovrin_ui_contract::contract::items::drops
