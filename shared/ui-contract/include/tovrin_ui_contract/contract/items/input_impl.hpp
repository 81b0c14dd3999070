#pragma once
// The collection engine's input steps, run by its update hook in this order: lead repair, presses
// on the rows, a cancel or release, a secondary press, the toggle sweep, the hovering lead, the
// keys (moves, cancel, Space, Enter, delete, the menu key, accessibility requests, the requested
// lead, type-ahead), the rest announcement and the reveal. Included by engine_impl.hpp only.

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/nav/roving.hpp>
#include <tovrin_behavior/nav/step.hpp>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/fold_prefix.hpp>

#include "tovrin_ui_contract/contract/items.hpp"
#include "tovrin_ui_contract/contract/items/drops.hpp"
#include "tovrin_ui_contract/contract/items/rename.hpp"
#include "tovrin_ui_contract/contract/items/request.hpp"
#include "tovrin_ui_contract/contract/items/select.hpp"
#include "tovrin_ui_contract/contract/items/toggles.hpp"
#include "tovrin_ui_contract/contract/items/typing.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/env.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/focus/nav.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

namespace tovrin_ui_contract::contract::items {

// The part of a row's toggle-cell node: one per item and toggle column.
template <class K>
tovrin_behavior::part::PartRef toggle_cell_part(const K& key, const tovrin_behavior::columns::ColumnKey& column) {
  return {tovrin_behavior::part::PartKey("toggle_cell"), key_hash(item_word(key), column)};
}

// The part of a section stop's node: assistive requests on it name the item by its word.
template <class K>
tovrin_behavior::part::PartRef section_part(const K& key) {
  return {tovrin_behavior::part::PartKey("section"), item_word(key)};
}

}  // namespace tovrin_ui_contract::contract::items

namespace tovrin_ui_contract::contract::items::input {

using collection::props::SpaceAction;
using drag::BandMode;
using collection::props::CollectionProps;
using collection::props::HoverLead;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::intent::NavMove;
using tovrin_keymap::chord::Mods;
using PointerButton = runtime::pointer::PointerButton;
using PointerEvent = runtime::pointer::PointerEvent;

// The type-ahead buffer of a collection, kept while it is shown.
struct Typing {
  tovrin_behavior::nav::roving::TypeAhead buffer{};
};

// The collection is the list of a dropdown opened from the focused stop: the keyboard stays in the
// opener, which drives it.
inline bool driven_by_focus(const gui::Context& ctx, gui::Id collection) {
  const auto focused = runtime::focus::focused_stop(ctx);
  if (!focused) return false;
  const auto d = runtime::focus::registration::dropdown_target(ctx, focused->id, focused->part);
  return d && d->list == collection;
}

// Where the rows are on screen this run.
struct RowsView {
  gui::Rect area{};
  bool rtl = false;
};

// A point through the collection's pointer transform.
template <class K, class E>
tovrin_behavior::geom::Pos2 untransformed(const ItemsRecord<K, E>& r, tovrin_behavior::geom::Pos2 p) {
  if (!r.pointer_transform.active || r.pointer_transform.scale == 0.0F) return p;
  return {(p.x - r.pointer_transform.offset.x) / r.pointer_transform.scale,
          (p.y - r.pointer_transform.offset.y) / r.pointer_transform.scale};
}

template <class K, class E>
tovrin_behavior::geom::Pos2 to_rows(const ItemsRecord<K, E>& r, const RowsView& v, tovrin_behavior::geom::Pos2 p) {
  p = untransformed(r, p);
  float x = p.x - v.area.min.x;
  const float y = p.y - v.area.min.y;
  if (v.rtl) x = v.area.width() - x;
  return {x, y};
}

template <class K, class E>
bool in_rows(const RowsView& v, const ItemsRecord<K, E>& r, tovrin_behavior::geom::Pos2 p) {
  const auto q = to_rows(r, v, p);
  return q.x >= 0.0F && q.y >= 0.0F && q.x <= v.area.width() && q.y <= v.area.height();
}

// The enabled item under a screen point; none off the rows.
template <class K, class E>
std::optional<std::size_t> hit(const ItemsRecord<K, E>& r, const RowsView& v, tovrin_behavior::geom::Pos2 p) {
  if (!r.layout || !in_rows(v, r, p)) return std::nullopt;
  const auto at = r.layout->hit(to_rows(r, v, p), {r.scroll_x, r.scroll_y});
  if (!at || *at >= r.source().len() || !r.source().enabled(*at)) return std::nullopt;
  return at;
}

template <class K, class E>
bool pickable(const ItemsRecord<K, E>& r, std::size_t i) {
  return i < r.source().len() && r.source().enabled(i) && !r.source().is_section(i);
}

template <class K, class E>
std::optional<drag::ToggleHit> toggle_at(const ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v,
                                         std::size_t index, tovrin_behavior::geom::Pos2 screen) {
  if (!r.layout) return std::nullopt;
  const auto cells = drag::row_cells(*r.layout, index, {r.scroll_x, r.scroll_y},
                                     [](std::size_t) { return std::optional<std::size_t>{}; }, 0.0F, r.header);
  return drag::toggle_cell_at(p, cells, to_rows(r, v, screen));
}

// The part of a row that takes a press at `pos`, when the row declared one there. Its parts are
// hit-tested from the last pass's declarations, so this is known before the rows run again.
template <class K, class E>
std::optional<tovrin_behavior::hit::Winner> row_part_at(const ItemsRecord<K, E>& r, const RowsView& v,
                                                        const gui::Context& ctx, gui::Id id,
                                                        tovrin_behavior::geom::Pos2 pos, bool secondary) {
  const auto at = hit(r, v, pos);
  if (!at) return std::nullopt;
  const gui::Id row = id.with(std::string_view("key")).with(key_hash(item_word(r.source().key(*at))));
  const auto pp = runtime::pointer::pass_pointer(ctx);
  const auto w = runtime::pointer::press_winners(ctx, pp->press_targets.click_widget, pp->press_targets.drag_widget,
                                                 secondary, pos);
  const auto& won = w.press ? w.press : w.drag;
  if (!won || won->second != row || !won->first.part) return std::nullopt;
  return won->first;
}

// A part of a row that senses clicks or drags without choosing the row is a control of its own.
inline bool row_control(const tovrin_behavior::sense::Sense& s) {
  using tovrin_behavior::sense::Sense;
  return s.intersects(Sense::CLICK | Sense::DRAG) && !s.contains(Sense::PICKS_ITEM);
}

// The widths of the header's columns in display order.
template <class K, class E>
std::vector<float> column_widths(const ItemsRecord<K, E>& r) {
  std::vector<float> out;
  out.reserve(r.header.cells.size());
  for (const auto& c : r.header.cells) out.push_back(c.rect.width());
  return out;
}

template <class K, class E>
void show_row(ItemsRecord<K, E>& r, std::size_t index) {
  if (r.scrolls) {
    r.reveal_index = index;
  } else {
    r.outer_reveal = index;
  }
}

// ---- Lead repair ----

template <class K, class E>
void repair_lead(ItemsRecord<K, E>& r, const CollectionProps& p) {
  const auto& s = r.source();
  const std::size_t len = s.len();
  if (!r.lead) {
    if (p.auto_lead) {
      for (std::size_t i = 0; i < len; ++i) {
        if (pickable(r, i)) {
          r.lead = s.key(i);
          r.lead_index = i;
          break;
        }
      }
    }
  } else if (const auto at = r.index_of(*r.lead)) {
    r.lead_index = *at;
  } else {
    const K* current = select::current_key<K>(p);
    const auto current_at = current != nullptr ? r.index_of(*current) : std::nullopt;
    if (current_at) {
      r.lead = *current;
      r.lead_index = *current_at;
    } else if (len == 0) {
      r.lead.reset();
    } else {
      // The item left the source: the lead moves to the row that took its place.
      r.lead_index = std::min(r.lead_index, len - 1);
      r.lead = s.key(r.lead_index);
      r.announced.reset();
      r.raise(typename ItemsRecord<K, E>::Event::LeadMoved{*r.lead, false});
    }
  }
  // A remembered index is a row only while it lies in the source.
  if (r.lead_index >= len) r.lead_index = 0;
  if (!r.lead || r.announced != r.lead) r.announced.reset();
}

// ---- Presses and releases ----

template <class K, class E>
void clear_release_slots(ItemsRecord<K, E>& r) {
  r.drags.click_on_release.reset();
  r.drags.pick_on_release.reset();
  r.drags.modified_on_release.reset();
  r.drags.activate_on_release.reset();
  r.drags.rename_on_release.reset();
  r.drags.slow_rename.reset();
}

template <class K, class E>
void press(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, const gui::Context& ctx,
           std::string_view label, const PointerEvent::Pressed& e, bool on_picking_part) {
  using P = CollectionProps;
  using Event = typename ItemsRecord<K, E>::Event;
  using OnRelease = typename drag::Drags<K>::OnRelease;
  const bool primary = e.button == PointerButton::Primary;
  if (e.button == PointerButton::Middle && p.middle_scroll) return;
  if (e.button == PointerButton::Middle && p.middle_click_only) {
    r.drags.press_at = e.pos;  // its release may still be the middle click
    return;
  }
  r.drags.slow_rename.reset();
  r.drags.press_at = e.pos;
  const Mods m = e.mods;
  const auto at = hit(r, v, e.pos);
  if (!at) {
    if (primary && e.clicks == 2) r.raise(typename Event::EmptyDoublePressed{});
    const bool additive = p.marquee && (m.cmd || m.alt || m.shift);
    if (primary && p.empty_press_clears && p.selection_mode != P::SELECT_NONE && !r.selection.keys.empty() &&
        !additive) {
      select::change_by(r, select::clear_of<K>(), m);
    }
    return;
  }
  const std::size_t index = *at;
  const K key = r.source().key(index);
  if (const auto cell = toggle_at(r, p, v, index, e.pos); cell && primary) {
    if (cell->toggle.sweep) {
      typename drag::Drags<K>::Sweep sweep;
      sweep.column = cell->key;
      sweep.touched = {key};
      sweep.origin = e.pos;
      sweep.mods = m;
      r.drags.sweep = std::move(sweep);
    }
    const auto on = toggles::flip_toggle(r, p, toggles::FlipCx{&ctx, label, m}, index, cell->key, cell->toggle);
    if (on && r.drags.sweep) {
      r.drags.sweep->value = *on;
    } else {
      r.drags.sweep.reset();
    }
    return;
  }
  // On a row's part that chooses the row, the row's click (read after the rows ran) chooses or
  // reports it; the press arms nothing of its own for that click.
  if (primary && m.cmd && p.modified_click) {
    if (!on_picking_part) r.drags.modified_on_release = OnRelease{key, {}, m};
    select::move_lead(r, index, true);
    return;
  }
  if (!primary && p.secondary_keeps_selection) return;
  const bool plain = !m.cmd && !m.shift;
  bool remembered = false;
  std::optional<std::size_t> cell_column;
  if (p.selection_mode == P::SELECT_CELLS) {
    const auto widths = column_widths(r);
    cell_column = select::column_at(widths, static_cast<double>(to_rows(r, v, e.pos).x) + r.scroll_x);
  } else if (p.selection_mode == P::SELECT_SINGLE) {
    remembered = primary && plain && p.empty_press_clears && select::holds(r, index);
  } else if (p.selection_mode == P::SELECT_MULTIPLE) {
    remembered = primary && plain && select::holds(r, index);
  }
  const bool keeps = primary && plain && select::keeps_pick(r, index, e.clicks);
  // A slow second click on the only chosen item may rename it; the row run tells whether the press
  // lies on its label.
  if (primary && e.clicks == 1 && !m.cmd && !m.ctrl && !m.alt && !m.shift && p.renamable && p.slow_click_renames &&
      !r.source().section_stop(index) && rename::permitted<K, E>(p, key)) {
    const auto chosen = select::selected_keys(r);
    if (chosen.size() == 1 && chosen.front() == key) {
      typename drag::Drags<K>::SlowRename slow;
      slow.key = key;
      slow.at = e.pos;
      r.drags.slow_rename = std::move(slow);
    }
  }
  if (cell_column) {
    select::cell_press(r, index, *cell_column, m.shift, m.cmd);
  } else if (keeps) {
    // A repeated press on a chosen item leaves the selection for what the press starts.
  } else if (remembered) {
    if (!on_picking_part) r.drags.pick_on_release = OnRelease{key, {}, m};
  } else if (primary && plain && !select::holds(r, index)) {
    // The click chooses the item, so that dragging it first does not change the selection.
    if (!on_picking_part) r.drags.click_on_release = OnRelease{key, {}, m};
  } else if (!primary && p.selection_mode == P::SELECT_MULTIPLE && select::holds(r, index)) {
  } else if (primary) {
    select::click_pick(r, p, index, m.shift, m.cmd, m);
  } else {
    select::pick_by(r, p, index, m.shift, m.cmd, m);
  }
  if (!(primary && (m.cmd || m.shift) && p.plain_click_clears)) select::move_lead(r, index, true);
  const auto widths = column_widths(r);
  select::press_activation(r, p, widths, key, index,
                           select::PressFacts{to_rows(r, v, e.pos).x, r.scroll_x, e.clicks, primary});
}

// A press on a control inside a row is the control's, but its row becomes the lead, and the press
// is told with its travel when it ends.
template <class K, class E>
void control_press(ItemsRecord<K, E>& r, const CollectionProps& p, const gui::Context& ctx, gui::Id id,
                   const RowsView& v, const PointerEvent::Pressed& e) {
  const auto at = hit(r, v, e.pos);
  if (!at) return;
  const K key = r.source().key(*at);
  r.drags.outcome_was_lead = r.lead && *r.lead == key;
  r.drags.outcome_press = key;
  select::move_lead(r, *at, true);
  // A control that takes no focus leaves it to the collection; one that does takes it itself.
  const gui::WidgetHits hits = ctx.hits();
  if (hits.click && !hits.click->sense.is_focusable() && p.focus_on_secondary_press && !driven_by_focus(ctx, id)) {
    runtime::focus::request_now(ctx, runtime::focus::policy::bare(id));
  }
  r.drags.pointer_report = typename drag::Drags<K>::PointerReport{untransformed(r, e.pos), e.button};
}

// A click on a row's part that chooses the row, read from the row's own sensing outcome once the
// row has run in this pass: a plain click chooses the item, a command click reports it when the
// collection asks for modified clicks.
template <class K, class E>
void click_outcome(ItemsRecord<K, E>& r, const CollectionProps& p, const gui::Context& ctx, gui::Id row,
                   std::size_t index) {
  using Event = typename ItemsRecord<K, E>::Event;
  if (r.pointer_held_back || index >= r.source().len() || !r.source().enabled(index)) return;
  const tovrin_ui_contract::runtime::sensing::Outcome o = tovrin_ui_contract::runtime::sensing::read_outcome(ctx, row);
  if (!o.click || o.click->owner != row || !o.click->part || o.state.drag_ended) return;
  if (!runtime::pointer::part_senses(ctx, row, *o.click->part, tovrin_behavior::sense::Sense::PICKS_ITEM)) return;
  // The press's own modifiers: the release may reach a later pass, whose frame holds none.
  const Mods m = o.state.mods;
  if (!m.cmd && !m.alt && !m.shift) {
    if (!select::keeps_pick(r, index, o.state.clicks)) {
      Mods control;
      control.ctrl = m.ctrl;
      select::click_pick(r, p, index, false, false, control);
    }
  } else if (m.cmd && p.modified_click) {
    r.raise(typename Event::ModifiedClick{r.source().key(index), m});
  }
}

// The end of a press on a row's control: a release tells the travel since the press, a cancel the
// button.
template <class K, class E>
void report_pointer(ItemsRecord<K, E>& r, const std::optional<tovrin_behavior::geom::Pos2>& released) {
  using Event = typename ItemsRecord<K, E>::Event;
  r.drags.outcome_press.reset();
  const auto report = std::exchange(r.drags.pointer_report, std::nullopt);
  if (!report) return;
  typename Event::PointerAt at;
  at.pos = gui::Pos2{report->at.x, report->at.y};
  at.button = report->button;
  if (released) {
    const auto to = untransformed(r, *released);
    at.travel = gui::Vec2{to.x - report->at.x, to.y - report->at.y};
  } else {
    at.cancelled = true;
  }
  r.raise(std::move(at));
}

template <class K, class E>
void release(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, const gui::Context& ctx, gui::Id id,
             std::string_view label, const PointerEvent::Released& e, float slop, Mods mods) {
  using P = CollectionProps;
  using Event = typename ItemsRecord<K, E>::Event;
  const auto from = std::exchange(r.drags.press_at, std::nullopt);
  const bool click = from && std::hypot(e.pos.x - from->x, e.pos.y - from->y) <= std::max(slop, 0.0F);
  const bool primary_click = click && e.button == PointerButton::Primary;
  const auto held = [&](const auto& slot) -> std::optional<std::size_t> {
    if (!slot || !click) return std::nullopt;
    return r.index_of(slot->key);
  };
  if (const auto at = held(std::exchange(r.drags.click_on_release, std::nullopt))) {
    select::click_pick(r, p, *at, false, false, mods);
  }
  // A part of the row that senses clicks or drags handles its click itself.
  const auto part_takes_click = [&] {
    const auto part = row_part_at(r, v, ctx, id, *from, false);
    return part && part->sense.intersects(tovrin_behavior::sense::Sense::CLICK | tovrin_behavior::sense::Sense::DRAG);
  };
  if (primary_click && p.click_opens_menu && r.layout && !part_takes_click()) {
    if (const auto at = hit(r, v, e.pos)) {
      const select::View view{{{v.area.min.x, v.area.min.y}, {v.area.max.x, v.area.max.y}}, {r.scroll_x, r.scroll_y}, v.rtl};
      select::ask_menu(r, select::menu_request(r, *r.layout, view, *at, to_rows(r, v, e.pos)));
    }
  }
  using SlowState = typename drag::Drags<K>::SlowRename::State;
  if (auto& slow = r.drags.slow_rename; slow && slow->state == SlowState::Armed && click && slow->on_label) {
    slow->state = SlowState::Waiting;
    slow->since = runtime::frame::clock(ctx);
  } else {
    slow.reset();
  }
  if (const auto at = held(std::exchange(r.drags.rename_on_release, std::nullopt))) {
    rename::begin_rename(r, p, ctx, label, *at);
  }
  if (const auto at = held(std::exchange(r.drags.modified_on_release, std::nullopt))) {
    r.raise(typename Event::ModifiedClick{r.source().key(*at), mods});
  }
  if (click && e.button == PointerButton::Middle && !p.middle_scroll) {
    if (const auto at = hit(r, v, e.pos)) r.raise(typename Event::ItemPressed{r.source().key(*at)});
  }
  if (const auto at = held(std::exchange(r.drags.activate_on_release, std::nullopt))) {
    select::activate(r, r.source().key(*at), 1);
  }
  if (const auto at = held(std::exchange(r.drags.pick_on_release, std::nullopt))) {
    if (p.selection_mode == P::SELECT_SINGLE) {
      select::change_by(r, select::clear_of<K>(), mods);
    } else {
      select::click_pick(r, p, *at, false, false, mods);
    }
  }
}

template <class K, class E>
void secondary_press(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, tovrin_behavior::geom::Pos2 pos,
                     Mods mods) {
  using Event = typename ItemsRecord<K, E>::Event;
  if (!in_rows(v, r, pos)) return;
  const auto at = hit(r, v, pos);
  if (!at) {
    r.drags.item_menu.reset();
    r.raise(typename Event::EmptyMenuPressed{{pos.x, pos.y}});
    return;
  }
  const auto cell = toggle_at(r, p, v, *at, pos);
  if (!p.secondary_keeps_selection && !select::holds(r, *at) && !cell) select::pick_by(r, p, *at, false, false, mods);
  const K key = r.source().key(*at);
  if (r.lead != key) r.announced.reset();
  r.lead = key;
  r.lead_index = *at;
  r.raise(typename Event::LeadMoved{key, true});
  const select::View view{{{v.area.min.x, v.area.min.y}, {v.area.max.x, v.area.max.y}}, {r.scroll_x, r.scroll_y}, v.rtl};
  select::ask_menu(r, select::menu_request(r, *r.layout, view, *at, to_rows(r, v, pos)));
}

// A slow click's rename begins 0.3 s after the click while its item is still the only chosen one.
template <class K, class E>
void slow_rename_timer(ItemsRecord<K, E>& r, const CollectionProps& p, const gui::Context& ctx, std::string_view label) {
  using SlowState = typename drag::Drags<K>::SlowRename::State;
  auto& slow = r.drags.slow_rename;
  if (!slow || slow->state != SlowState::Waiting) return;
  const auto at = r.index_of(slow->key);
  const auto chosen = select::selected_keys(r);
  if (!at || chosen.size() != 1 || chosen.front() != slow->key) {
    slow.reset();
    return;
  }
  const double due = slow->since + 0.3;
  if (runtime::frame::clock(ctx) >= due) {
    slow.reset();
    rename::begin_rename(r, p, ctx, label, *at);
  } else {
    runtime::motion::wake_at(ctx, due);
  }
}

// Sets every toggle the pointer crossed since the last pass to the sweep's value; the release folds
// the open gestures into commits.
template <class K, class E>
void sweep_step(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, const gui::Context& ctx,
                std::string_view label, std::span<const PointerEvent> events, bool ended) {
  using Event = typename ItemsRecord<K, E>::Event;
  using Edit = tovrin_behavior::value::EditEvent<collection::events::ToggleEdit<K>>;
  if (!r.drags.sweep) return;
  auto& sw = *r.drags.sweep;
  const auto column = toggles::declared_index(p, sw.column);
  const collection::columns::ColumnSpec* spec = nullptr;
  for (const auto& c : p.columns) {
    if (c.key == sw.column) spec = &c;
  }
  for (const PointerEvent& e : events) {
    std::optional<tovrin_behavior::geom::Pos2> to;
    if (const auto* m = std::get_if<PointerEvent::Moved>(&e.kind)) to = m->pos;
    if (const auto* d = std::get_if<PointerEvent::Dragged>(&e.kind)) to = d->pos;
    if (!to || !column || spec == nullptr || !spec->toggle || !r.layout) continue;
    const auto from = sw.last.value_or(sw.origin);
    sw.last = to;
    const float top = std::min(from.y, to->y);
    const float bottom = std::max(from.y, to->y);
    std::vector<std::size_t> rows;
    for (float y = top;; y = std::min(bottom, y + 1.0F)) {
      if (const auto at = hit(r, v, {from.x + (to->x - from.x) * (bottom > top ? (y - from.y) / (to->y - from.y) : 1.0F), y})) {
        if (rows.empty() || rows.back() != *at) rows.push_back(*at);
      }
      if (y >= bottom) break;
    }
    if (to->y < from.y) std::reverse(rows.begin(), rows.end());
    for (const std::size_t i : rows) {
      const K key = r.source().key(i);
      if (std::find(sw.touched.begin(), sw.touched.end(), key) != sw.touched.end()) continue;
      if (!pickable(r, i) || !r.source().toggle_enabled(i, *column) || toggles::is_on(r, i, *column) == sw.value) continue;
      sw.touched.push_back(key);
      toggles::emit_toggle(r, toggles::FlipCx{&ctx, label, sw.mods}, i, sw.column, sw.value);
    }
  }
  if (!ended) return;
  for (auto& open : sw.open_edits) {
    r.raise(typename Event::Toggle{Edit{typename Edit::Commit{open.gesture, open.after, open.before}}});
  }
  r.drags.sweep.reset();
}

// ---- Keys ----

template <class K, class E>
std::size_t page_size(const ItemsRecord<K, E>& r, float view_height) {
  if (!r.layout || r.source().is_empty()) return 1;
  const float first = r.layout->rect(0, {}).height();
  if (!(first > 0.0F)) return 1;
  const double rows = std::floor(static_cast<double>(view_height) / first) - 1.0;
  // Clamped before the conversion: an infinite or NaN count is 1.
  if (!std::isfinite(rows) || !(rows >= 1.0)) return 1;
  if (rows >= 1e9) return 1000000000;
  return static_cast<std::size_t>(rows);
}

template <class K, class E>
void navigate(ItemsRecord<K, E>& r, const CollectionProps& p, Intent::Move move, float view_height, bool follows) {
  using P = CollectionProps;
  using Code = tovrin_behavior::nav::step::StepResult::Code;
  const tovrin_behavior::item_source::Outline<K> outline(r.source(), r.column_count, r.layout.get());
  tovrin_behavior::nav::step::NavCursor cursor;
  if (r.lead) cursor.focus = r.index_of(*r.lead);
  cursor.page = page_size(r, view_height);
  cursor.column = r.lead_column;
  const tovrin_behavior::nav::step::NavShape shape{r.layout->nav(), std::max<std::size_t>(r.column_count, 1)};
  const auto res = tovrin_behavior::nav::step::step(shape, outline, cursor, move.move, move.mods);
  using Event = typename ItemsRecord<K, E>::Event;
  switch (res.code) {
    case Code::Moved: {
      const std::size_t to = res.index;
      if (!select::in_source(r, to)) return;
      if (p.selection_mode == P::SELECT_CELLS) {
        select::cell_move(r, to, r.lead_column, move.mods.extend != 0, move.mods.command != 0);
      } else {
        select::move_lead(r, to, false);
        if (move.mods.extend != 0 && p.selection_mode >= P::SELECT_MULTIPLE) {
          std::size_t from = to;
          if (r.selection.anchor) {
            if (const auto a = r.index_of(*r.selection.anchor)) from = *a;
          }
          select::change_by(r, select::set_of(select::range(r, from, to)), std::nullopt);
        } else if (move.mods.extend == 0 && move.mods.command == 0 && follows) {
          select::pick_by(r, p, to, false, false, std::nullopt);
        }
      }
      show_row(r, to);
      break;
    }
    case Code::Open:
      if (r.lead) r.raise(typename Event::OpenChanged{*r.lead, true, false});
      break;
    case Code::Close:
      if (r.lead) r.raise(typename Event::OpenChanged{*r.lead, false, false});
      break;
    case Code::Column:
      if (p.selection_mode == P::SELECT_CELLS && r.lead) {
        if (const auto at = r.index_of(*r.lead)) {
          select::cell_move(r, *at, res.index, move.mods.extend != 0, move.mods.command != 0);
          show_row(r, *at);
        }
      }
      break;
    case Code::Nothing:
    case Code::Unplaced:
      break;
  }
}

// The first item from `start` on (wrapping) whose folded text begins with `needle`.
// Each text is folded into one kept buffer and only as far as the needle reaches, so a search over
// many items allocates nothing per item.
template <class K, class E>
std::optional<std::size_t> type_ahead_match(const ItemsRecord<K, E>& r, const tovrin_i18n::fold::Folder& folder,
                                            std::string_view needle, std::size_t start) {
  const auto& s = r.source();
  const std::size_t len = s.len();
  std::string folded;
  for (std::size_t n = 0; n < len; ++n) {
    const std::size_t i = (start + n) % len;
    if (!pickable(r, i)) continue;
    const auto text = s.text(i);
    if (!text) continue;
    tovrin_i18n::fold::fold_prefix(folder, text->view(), needle.size(), folded);
    if (folded.starts_with(needle)) return i;
  }
  return std::nullopt;
}

template <class K, class E>
void type_ahead(ItemsRecord<K, E>& r, const CollectionProps& p, CxCore& core, gui::Id id, const std::string& typed) {
  if (core.stage == nullptr || core.stage->read_only()) return;
  auto& typing = core.stage->template slot<runtime::memory::KEPT, Typing>(id.with(std::string_view("typing")));
  const double now = runtime::frame::clock(core.ctx);
  std::string_view buffer;
  for (const auto& [ch, n] : typing::characters(typed)) buffer = typing.buffer.push(ch, now);
  const tovrin_i18n::fold::Folder folder =
      core.env != nullptr && *core.env ? (*core.env)->language_folder() : tovrin_i18n::fold::Folder::make("en");
  const std::string folded = folder.fold(buffer).text;
  if (folded.empty() || r.source().is_empty()) return;
  // A repeated letter walks through the items that begin with it; a longer prefix stays put while
  // the lead still matches.
  const auto points = typing::characters(folded);
  bool repeated = points.size() >= 2;
  for (const auto& c : points) repeated = repeated && c.first == points.front().first;
  std::string needle = folded;
  std::size_t start = 0;
  const auto lead_at = r.lead ? r.index_of(*r.lead) : std::nullopt;
  if (repeated) {
    needle = folded.substr(0, points.front().second);
    if (lead_at) start = *lead_at + 1;
  } else if (lead_at) {
    start = *lead_at;
  }
  const auto found = type_ahead_match(r, folder, needle, start % r.source().len());
  if (!found) return;
  select::move_lead(r, *found, false);
  select::pick_by(r, p, *found, false, false, std::nullopt);
  show_row(r, *found);
}

// Right on a lead row that holds stops of its own (and has no children, or is open) moves the
// keyboard into the row instead of to another item.
template <class K, class E>
bool enter_lead_row(const ItemsRecord<K, E>& r, CxCore& core, gui::Id id, const Intent::Move& move) {
  if (move.move != NavMove::Right || move.mods.extend != 0 || move.mods.command != 0 || !r.lead) return false;
  const auto at = r.index_of(*r.lead);
  if (!at || (r.source().has_children(*at) && !r.source().open(*at))) return false;
  const gui::Id row = id.with(std::string_view("key")).with(key_hash(item_word(*r.lead)));
  if (!runtime::focus::nav::row_has_stops(core.ctx, row)) return false;
  const auto acts = runtime::focus::nav::enter_row(core.ctx, row);
  if (!acts) return false;
  runtime::focus::apply(core.ctx, *acts);
  return true;
}

template <class K, class E>
void keys(ItemsRecord<K, E>& r, const CollectionProps& p, CxCore& core, gui::Id id, float view_height, bool follows) {
  using P = CollectionProps;
  using Event = typename ItemsRecord<K, E>::Event;
  auto& items = core.intents.items;
  const auto lead_at = [&]() -> std::optional<std::size_t> { return r.lead ? r.index_of(*r.lead) : std::nullopt; };

  for (auto& [intent, taken] : items) {
    const auto* move = std::get_if<Intent::Move>(&intent.kind);
    if (taken || move == nullptr) continue;
    taken = true;
    if (enter_lead_row(r, core, id, *move)) continue;
    navigate(r, p, *move, view_height, follows);
  }
  for (auto& [intent, taken] : items) {
    if (taken || !std::holds_alternative<Intent::Dismiss>(intent.kind)) continue;
    if ((p.selection_mode == P::SELECT_MULTIPLE || p.selection_mode == P::SELECT_CELLS) && !r.renaming.active &&
        !select::chosen_rows(r).empty()) {
      taken = true;
      select::change_by(r, select::clear_of<K>(), std::nullopt);
    }
    break;
  }
  for (auto& [intent, taken] : items) {
    if (taken || !std::holds_alternative<Intent::Space>(intent.kind)) continue;
    taken = true;
    const auto at = lead_at();
    if (!at) break;
    if (p.activation_kind == SpaceAction::Choose) {
      if (p.selection_mode == P::SELECT_NONE) {
        r.raise(typename Event::Activated{*r.lead});
      } else {
        const bool toggles = p.selection_mode == P::SELECT_MULTIPLE || p.selection_mode == P::SELECT_CELLS;
        select::pick_by(r, p, *at, false, toggles, std::nullopt);
      }
    } else if (p.activation_kind == SpaceAction::FlipToggles) {
      const toggles::FlipCx cx{&core.ctx, core.facts != nullptr ? core.facts->label : std::string_view{},
                               runtime::pointer::frame_raw(core.ctx).mods};
      for (const auto& spec : p.columns) {
        const auto column = toggles::declared_index(p, spec.key);
        if (spec.toggle && column && r.source().toggle_enabled(*at, *column)) {
          toggles::toggle_column(r, p, cx, *at, spec.key, *spec.toggle);
        }
      }
    } else if (p.activation_kind == SpaceAction::Report) {
      r.raise(typename Event::KeyTriggered{*r.lead});
    }
    break;
  }
  for (auto& [intent, taken] : items) {
    if (taken || !std::holds_alternative<Intent::ControlSpace>(intent.kind)) continue;
    taken = true;
    if (const auto at = lead_at()) select::pick_by(r, p, *at, false, true, std::nullopt);
    break;
  }
  // The next or previous tab, wrapping over the items the layout shows; a forward ask goes first.
  if (p.tab_cycles) {
    std::optional<bool> forward;
    for (const bool next : {true, false}) {
      for (auto& [intent, taken] : items) {
        const auto* s = std::get_if<Intent::SwitchTab>(&intent.kind);
        if (taken || s == nullptr || s->next != next) continue;
        taken = true;
        forward = next;
        break;
      }
      if (forward) break;
    }
    const std::size_t n = r.source().len();
    const auto at = lead_at();
    for (std::size_t step = 1; forward && at && *at < n && step < n; ++step) {
      const std::size_t i = *forward ? (*at + step) % n : (*at + n - step) % n;
      if (!r.source().enabled(i) || r.source().section_stop(i) || (r.layout && !r.layout->shown(i))) continue;
      select::move_lead(r, i, false);
      select::pick_by(r, p, i, false, false, std::nullopt);
      show_row(r, i);
      break;
    }
  }
  // Enter reaches the engine as a confirm intent, or as the run's keyboard activation.
  bool enter = core.activation.kind == Activation::Kind::Keyboard;
  for (auto& [intent, taken] : items) {
    if (taken || !std::holds_alternative<Intent::Confirm>(intent.kind)) continue;
    taken = true;
    enter = true;
    break;
  }
  if (enter) {
    core.activation = {};
    if (const auto at = lead_at()) {
      if (r.source().enabled(*at)) {
        if (!p.enter_keeps_selection && !select::holds(r, *at)) select::pick_by(r, p, *at, false, false, std::nullopt);
        r.activated = *r.lead;
        r.raise(typename Event::Activated{*r.lead});
      } else {
        r.raise(typename Event::DisabledActivated{*r.lead});
      }
    }
  }
  if (p.delete_keys) {
    bool asked = false;
    for (auto& [intent, taken] : items) {
      if (taken || !std::holds_alternative<Intent::Delete>(intent.kind)) continue;
      taken = true;
      asked = true;
    }
    if (asked) {
      std::vector<K> keys;
      if (p.hover_delete) {
        keys = select::selected_keys(r);
        if (keys.empty()) {
          if (const K* current = select::current_key<K>(p); current != nullptr && r.index_of(*current)) {
            keys.push_back(*current);
          }
        }
      } else if (const auto at = lead_at()) {
        for (const std::size_t row : select::acted_on(r, *at)) keys.push_back(r.source().key(row));
      }
      if (!keys.empty()) r.raise(typename Event::DeletePressed{std::move(keys)});
    }
  }
  for (auto& [intent, taken] : items) {
    if (taken || !std::holds_alternative<Intent::ContextMenu>(intent.kind)) continue;
    taken = true;
    const auto at = lead_at();
    if (!at || !r.layout) break;
    const select::View view{{{core.content_rect.min.x, core.content_rect.min.y + r.header.header_height},
                             {core.content_rect.max.x, core.content_rect.max.y}},
                            {r.scroll_x, r.scroll_y},
                            core.mirrored};
    const auto row = select::shown_rect(*r.layout, *at, view);
    auto request = select::menu_request(r, *r.layout, view, *at, {row.min.x, row.max.y});
    request.origin = collection::events::MenuOrigin::Keyboard;
    select::ask_menu(r, request);
    break;
  }
  // Accessibility requests act only on enabled items the source holds: any client may send them.
  for (auto& [intent, taken] : items) {
    const auto* a = std::get_if<Intent::Access>(&intent.kind);
    if (taken || a == nullptr || !a->request.part || !a->request.part->index) continue;
    const std::string_view part = a->request.part->key.name;
    if (part == "toggle_cell") {
      // A click on a toggle cell's node flips that cell, when the row and the cell take it.
      taken = true;
      if (a->request.action != tovrin_behavior::intent::AccessRequest::CLICK) continue;
      const auto word = *a->request.part->index;
      for (std::size_t i = 0; i < r.source().len(); ++i) {
        const K key = r.source().key(i);
        for (const auto& spec : p.columns) {
          if (!spec.toggle || toggle_cell_part(key, spec.key).index != word) continue;
          const auto column = toggles::declared_index(p, spec.key);
          if (!column || !r.source().enabled(i) || r.source().is_section(i) || !r.source().toggle_enabled(i, *column)) break;
          const toggles::FlipCx flip{&core.ctx, core.facts != nullptr ? core.facts->label : std::string_view{}, {}};
          (void)toggles::flip_toggle(r, p, flip, i, spec.key, *spec.toggle);
          break;
        }
      }
      continue;
    }
    if (part != "item_node" && part != "section") continue;
    const auto key_word = *a->request.part->index;
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < r.source().len() && !at; ++i) {
      if (item_word(r.source().key(i)) == key_word) at = i;
    }
    if (!at || !r.source().enabled(*at)) continue;
    using Action = runtime::toolkit::access::node::Action;
    const auto is = [&](Action action) { return a->request.action == static_cast<std::uint8_t>(action); };
    // Increment or expand opens a closed row; decrement or collapse closes an open one.
    const bool opens = is(Action::Increment) || is(Action::Expand);
    const bool closes = is(Action::Decrement) || is(Action::Collapse);
    if (is(Action::Focus)) {
      // A focus only makes the item current; it picks nothing.
      taken = true;
      if (r.lead != r.source().key(*at)) select::move_lead(r, *at, false);
      runtime::focus::request_now(core.ctx, runtime::focus::policy::bare(id));
    } else if (is(Action::Click)) {
      taken = true;
      if (r.lead != r.source().key(*at)) select::move_lead(r, *at, false);
      runtime::focus::request_now(core.ctx, runtime::focus::policy::bare(id));
      if (r.source().section_stop(*at)) {
        r.raise(typename Event::Activated{r.source().key(*at)});
      } else {
        select::click_pick(r, p, *at, false, false, std::nullopt);
        if (p.access_click_activates) select::activate(r, r.source().key(*at), 1);
      }
    } else if ((opens || closes) && r.source().has_children(*at)) {
      taken = true;
      const bool open = r.source().open(*at);
      if (opens && !open) r.raise(typename Event::OpenChanged{r.source().key(*at), true, false});
      if (closes && open) r.raise(typename Event::OpenChanged{r.source().key(*at), false, false});
    }
  }
  const std::string_view label = core.facts != nullptr ? core.facts->label : std::string_view{};
  if (p.renamable) {
    for (auto& [intent, taken] : items) {
      if (taken || !std::holds_alternative<Intent::Rename>(intent.kind)) continue;
      taken = true;
      const auto at = lead_at();
      if (at && !r.source().section_stop(*at) && rename::permitted<K, E>(p, *r.lead)) {
        rename::begin_rename(r, p, core.ctx, label, *at);
      }
      break;
    }
  }
  if (const auto asked = request::take_rename<K>(core.ctx, id)) {
    const auto at = r.index_of(*asked);
    if (at && p.renamable && !r.source().section_stop(*at) && rename::permitted<K, E>(p, *asked)) {
      select::move_lead(r, *at, false);
      show_row(r, *at);
      rename::begin_rename(r, p, core.ctx, label, *at);
    }
  }
  if (const K* wanted = p.requested_lead ? p.requested_lead->template get<K>() : nullptr) {
    if (const auto at = r.index_of(*wanted)) {
      if (r.lead != *wanted) r.announced.reset();
      r.lead = *wanted;
      r.lead_index = *at;
      show_row(r, *at);
    }
  }
  for (auto& [intent, taken] : items) {
    const auto* t = std::get_if<Intent::Text>(&intent.kind);
    if (taken || t == nullptr) continue;
    taken = true;
    type_ahead(r, p, core, id, t->text.str());
  }
}

// ---- Hover ----

template <class K, class E>
void hover_lead(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, const gui::Context& ctx,
                bool hovered) {
  if (p.hover_lead == HoverLead::Off || !hovered) return;
  const auto pp = runtime::pointer::pass_pointer(ctx);
  bool stirred = false;
  for (const PointerEvent& e : pp->events) {
    stirred = stirred || std::holds_alternative<PointerEvent::Moved>(e.kind) ||
              std::holds_alternative<PointerEvent::Hovered>(e.kind) ||
              std::holds_alternative<PointerEvent::Pressed>(e.kind) ||
              std::holds_alternative<PointerEvent::Released>(e.kind);
  }
  const auto pos = pp->frame ? pp->frame->pos : std::nullopt;
  if (!stirred || !pos) return;
  const auto at = hit(r, v, *pos);
  if (!at || !pickable(r, *at)) return;
  const K key = r.source().key(*at);
  if (r.lead == key) return;
  r.announced.reset();
  r.lead = key;
  r.lead_index = *at;
  r.raise(typename ItemsRecord<K, E>::Event::LeadMoved{key, true});
  if (p.hover_lead == HoverLead::Selection) select::pick_by(r, p, *at, false, false, std::nullopt);
}

// A pointer move of the lead is announced once the pointer has rested on it for 0.6 s.
template <class K, class E>
void rest_announcement(ItemsRecord<K, E>& r, const RowsView& v, CxCore& core, gui::Id id, bool hovered) {
  bool holding = false;
  const auto lead_at = r.lead ? r.index_of(*r.lead) : std::nullopt;
  if (lead_at && r.announced != r.lead && hovered) {
    const auto frame = runtime::pointer::frame_raw(core.ctx);
    if (frame.pos) {
      const auto at = hit(r, v, *frame.pos);
      holding = at && *at == *lead_at && pickable(r, *at);
    }
  }
  if (core.stage != nullptr && !core.stage->read_only() &&
      overlay::popups::dwell(core.ctx, *core.stage, id, "rest", holding, 0.6) && r.lead && r.announced != r.lead) {
    r.announced = r.lead;
    r.raise(typename ItemsRecord<K, E>::Event::CurrentChanged{*r.lead});
  }
  request::record_lead(core.ctx, id, lead_at ? std::optional<std::uint64_t>(*lead_at) : std::nullopt);
}

// A row to show in a collection that does not scroll itself: its rectangle on screen goes to the
// enclosing scroll owner through the settle step.
template <class K, class E>
void hand_reveal(ItemsRecord<K, E>& r, CxCore& core, const RowsView& v) {
  const auto row = std::exchange(r.outer_reveal, std::nullopt);
  if (!row || !r.layout || *row >= r.source().len()) return;
  const auto at = r.layout->rect(*row, {r.scroll_x, r.scroll_y});
  gui::Rect rect{{v.area.min.x + at.min.x, v.area.min.y + at.min.y}, {v.area.min.x + at.max.x, v.area.min.y + at.max.y}};
  if (v.rtl) rect = {{v.area.max.x - at.max.x, rect.min.y}, {v.area.max.x - at.min.x, rect.max.y}};
  steps::apply::queue_reveal(core, rect);
}

// ---- The column header ----

// A press of the primary button that ended as a click, not a drag.
inline bool primary_click(const tovrin_ui_contract::runtime::sensing::PartResult* r) {
  return r != nullptr && r->press.phase == tovrin_ui_contract::runtime::sensing::Phase::Released && r->press.clicked &&
         !r->press.drag_ended && r->press.button == tovrin_ui_contract::runtime::sensing::PointerButton::Primary;
}

// The header's gestures on the cells the parts step laid out: a click sorts, the remove button
// hides its column, a grip drags the width (a double press fits it), a secondary press asks for
// the header menu; the menu request expires once its menu has closed; the column events go out.
template <class K, class E>
void header_step(ItemsRecord<K, E>& r, CxCore& core, gui::Id id) {
  using tovrin_ui_contract::runtime::sensing::Phase;
  using PB = tovrin_ui_contract::runtime::sensing::PointerButton;
  using runtime::commands::header_commands::ColumnCommands;
  header::Header& h = r.header;
  const bool rtl = core.mirrored;
  const std::uint64_t frame = runtime::toolkit::textures::frame_nr(core.ctx);
  auto& intents = core.intents.items;
  // The column commands resolve while the header or its menu has focus.
  const runtime::commands::CommandScope column_scope("column");
  if (!h.cells.empty()) {
    runtime::commands::board::register_in(core.ctx, column_scope, id, runtime::overlay::drawing_parent(core.ctx));
  }
  // The focused header part, and whether the keyboard activated it in this pass.
  std::optional<std::pair<std::string_view, std::uint64_t>> focused_part;
  bool key_activated = false;
  if (!h.cells.empty()) {
    const FocusCache& f = cx::focus_facts(core);
    if (f.focused && f.part && f.part->index &&
        (f.part->key.name == std::string_view("header") || f.part->key.name == std::string_view("header_remove"))) {
      focused_part = std::pair{std::string_view(f.part->key.name), *f.part->index};
      for (auto& [intent, taken] : intents) {
        if (taken || !std::holds_alternative<Intent::Activate>(intent.kind)) continue;
        taken = true;
        key_activated = true;
      }
      if (core.activation.kind == Activation::Kind::Keyboard) {
        core.activation = {};
        key_activated = true;
      }
    }
  }
  const auto key_on = [&](std::string_view part, std::uint64_t hash) {
    return key_activated && focused_part && focused_part->first == part && focused_part->second == hash;
  };
  const auto result = [&](cx::PartKey name, std::optional<std::uint64_t> hash) -> const tovrin_ui_contract::runtime::sensing::PartResult* {
    const auto found = core.part_results.find(cx::PartRef{name, hash});
    return found != core.part_results.end() ? &found->second : nullptr;
  };
  const auto menu_at = [&](std::optional<collection::columns::ColumnKey> column, const tovrin_ui_contract::runtime::sensing::PartResult& res,
                           gui::Pos2 fallback) {
    const auto at = res.pos ? gui::Pos2{res.pos->x, res.pos->y} : fallback;
    h.memory.menu = header::HeaderMenu{std::move(column), {at.x, at.y}, frame};
    h.menu_opened = true;
  };
  // The cells as laid out: a gesture may reorder the specs.
  const std::vector<header::HeaderCell> cells = h.cells;
  for (const header::HeaderCell& cell : cells) {
    if (cell.column >= h.specs.size()) continue;
    const collection::columns::ColumnSpec spec = h.specs[cell.column];
    const float width = cell.rect.width();
    const auto* head = result(cx::PartKey("header"), cell.hash);
    if (spec.sortable && (primary_click(head) || key_on("header", cell.hash))) h.sort_by(spec.key);
    if (head != nullptr) {
      if (head->context_clicked || (head->press.phase == Phase::Pressed && head->press.button == PB::Secondary)) menu_at(spec.key, *head, {cell.rect.min.x, cell.rect.max.y});
      // A movable column's header drags the column.
      if (spec.movable && head->press.phase == Phase::DragStarted && head->press.button == PB::Primary) {
        cx::pointer::Pointer::start_drag(core, drag::ColumnDrag{spec.key, id}, runtime::drag::DragPreview{});
      }
    }
    if (spec.remove_label && spec.removable &&
        (primary_click(result(cx::PartKey("header_remove"), cell.hash)) || key_on("header_remove", cell.hash))) {
      h.events.push_back({collection::events::ColumnEvent::Shown{false, spec.key}});
    }
    // The keyboard on the focused cell: the menu key asks for the header menu; Command with Left
    // or Right (or the line moves they give) moves a movable column.
    if (focused_part && focused_part->first == "header" && focused_part->second == cell.hash) {
      for (auto& [intent, taken] : intents) {
        if (taken) continue;
        if (std::holds_alternative<Intent::ContextMenu>(intent.kind)) {
          taken = true;
          h.memory.menu = header::HeaderMenu{spec.key, {cell.rect.min.x, cell.rect.max.y}, frame};
          h.menu_opened = true;
          continue;
        }
        const auto* move = std::get_if<Intent::Move>(&intent.kind);
        if (move == nullptr) continue;
        const bool line = move->mods.unit == tovrin_behavior::intent::MoveMods::UNIT_LINE;
        std::optional<bool> left;
        if ((move->move == NavMove::Left && move->mods.command != 0) || (move->move == NavMove::Home && line)) left = true;
        if ((move->move == NavMove::Right && move->mods.command != 0) || (move->move == NavMove::End && line)) left = false;
        if (!left) continue;
        taken = true;
        const std::size_t at = static_cast<std::size_t>(&cell - cells.data());
        const ColumnCommands command{*left ? ColumnCommands::MoveLeft : ColumnCommands::MoveRight};
        if (h.applies(command, at, rtl)) h.run(command, at, rtl);
      }
    }
    if (!spec.resizable) continue;
    const auto* grip = result(cx::PartKey("header_grip"), cell.hash);
    if (grip == nullptr) continue;
    const auto& press = grip->press;
    const auto grabbed = [&] { return h.memory.pointer_resize && h.memory.pointer_resize->first == spec.key; };
    const auto dragged_to = [&] {
      const float dx = press.at.x - press.origin.x;
      return h.memory.pointer_resize->second + (rtl ? -dx : dx);
    };
    if (press.phase == Phase::Pressed && press.clicks >= 2 && press.button == PB::Primary) {
      h.fit = std::pair{spec.key, width};
    } else if (press.phase == Phase::DragStarted && press.button == PB::Primary) {
      h.memory.pointer_resize = std::pair{spec.key, width};
      h.resize(spec.key, dragged_to(), width);
    } else if (press.phase == Phase::Dragging && grabbed()) {
      h.resize(spec.key, dragged_to(), width);
    } else if (press.phase == Phase::Released && grabbed()) {
      if (press.drag_ended) h.resize(spec.key, dragged_to(), width);
      h.memory.pointer_resize.reset();
    } else if (press.phase == Phase::Cancelled && grabbed()) {
      h.memory.pointer_resize.reset();
    }
  }
  if (h.room) {
    if (const auto* room = result(cx::PartKey("header_room"), std::nullopt); room != nullptr && (room->context_clicked || (room->press.phase == Phase::Pressed && room->press.button == PB::Secondary))) {
      menu_at(std::nullopt, *room, {h.room->min.x, h.room->max.y});
    }
  }
  // A grip drag whose column went away ends without a resize.
  if (h.memory.pointer_resize && !h.visible(h.memory.pointer_resize->first)) h.memory.pointer_resize.reset();
  // A column of this collection dragged over its header drops into the gap under the pointer.
  if (const auto dragged = cx::pointer::Pointer::dragging<drag::ColumnDrag>(core); dragged && dragged->first->collection == id) {
    const gui::Pos2 at = dragged->second;
    const auto gap = h.gap_at(rtl, at.x);
    const bool over = h.band.contains(at) && gap && runtime::drag::current_operation(core.ctx, false) != runtime::drag::DropOperation::Copy;
    if (over) {
      const auto target = cx::pointer::register_drop(
          core, typeid(drag::ColumnDrag), runtime::drag::DropMark{runtime::drag::MarkLine{{gap->from.x, gap->from.y}, {gap->to.x, gap->to.y}}});
      if (target.registered && runtime::drag::take_drop(core.ctx, target.owner, target.ordinal, target.operation, typeid(drag::ColumnDrag))) {
        if (const auto from = h.visible(dragged->first->key)) {
          h.move_to(dragged->first->key, gap->gap - (*from < gap->gap ? 1 : 0));
        }
      }
    }
  }
  // The keyboard resize: Left narrows, Right widens by one step; Enter or Escape ends it.
  if (h.memory.keyboard_resize) {
    const collection::columns::ColumnKey key = *h.memory.keyboard_resize;
    const auto cell = std::find_if(h.cells.begin(), h.cells.end(), [&](const header::HeaderCell& c) {
      return c.column < h.specs.size() && h.specs[c.column].key == key;
    });
    const auto stop = runtime::focus::focused_stop(core.ctx);
    if (cell == h.cells.end()) {
      h.memory.keyboard_resize.reset();
    } else if (stop && stop->id == id) {
      float width = cell->rect.width();
      const float step = h.unit > 0.0F ? h.unit : 1.0F;
      for (auto& [intent, taken] : intents) {
        const auto* move = std::get_if<Intent::Move>(&intent.kind);
        if (taken || move == nullptr) continue;
        taken = true;
        const bool wider = move->move == NavMove::Right;
        if (move->move != NavMove::Left && move->move != NavMove::Right) continue;
        const float to = wider ? width + step : width - step;
        h.resize(key, to, width);
        width = std::max(to, h.least);
      }
      for (const bool commit : {true, false}) {
        for (auto& [intent, taken] : intents) {
          const bool wanted = commit ? std::holds_alternative<Intent::Confirm>(intent.kind)
                                     : std::holds_alternative<Intent::Dismiss>(intent.kind);
          if (taken || !wanted || !h.memory.keyboard_resize) continue;
          taken = true;
          h.memory.keyboard_resize.reset();
        }
      }
    }
  }
  // The menu request lives while its menu is open.
  if (h.memory.menu && frame > h.memory.menu->frame + 1 &&
      !runtime::overlay::any_open(core.ctx, runtime::overlay::OpenKind::Any)) {
    h.memory.menu.reset();
  }
  // The column commands, on the focused column or the one the menu was asked for.
  if (h.cells.empty()) return;
  std::optional<std::size_t> target;
  for (std::size_t e = 0; e < h.cells.size() && !target; ++e) {
    if (focused_part && focused_part->first == "header" && focused_part->second == h.cells[e].hash) target = e;
  }
  if (!target && h.memory.menu && h.memory.menu->column) {
    for (std::size_t e = 0; e < h.cells.size() && !target; ++e) {
      if (h.cells[e].column < h.specs.size() && h.specs[h.cells[e].column].key == *h.memory.menu->column) target = e;
    }
  }
  runtime::commands::CommandChain chain;
  if (core.env != nullptr && *core.env) {
    if (const auto* c = core.env->inherited().values.template find<steps::env::Commands>()) chain = c->chain;
  }
  chain = chain.pushed(column_scope, id);
  for (const auto c : {ColumnCommands::Resize, ColumnCommands::MoveLeft, ColumnCommands::MoveRight}) {
    runtime::commands::CommandState state;
    state.flags.enabled = target && h.applies(ColumnCommands{c}, *target, rtl);
    runtime::commands::board::publish(core.ctx, chain, runtime::commands::CommandRef{std::string(ColumnCommands{c}.id()), {}}, state);
  }
  // A fired command runs only while its condition still holds.
  while (const auto fired = runtime::commands::board::take<ColumnCommands>(core.ctx, id)) {
    if (!target || !h.applies(fired->first, *target, rtl)) continue;
    h.memory.menu.reset();
    h.run(fired->first, *target, rtl);
  }
}

// ---- The rubber band ----

// The band's combine mode from the press's modifiers: alternate subtracts, command or control
// flips, shift adds, else the band replaces the selection.
inline BandMode band_mode(const Mods& m) {
  if (m.alt) return BandMode::Subtract;
  if (m.cmd || m.ctrl) return BandMode::Toggle;
  if (m.shift) return BandMode::Add;
  return BandMode::Replace;
}

// The chosen keys of a band: what was chosen at its start combined with the rows it covers now.
template <class K>
std::vector<K> band_keys(const std::vector<K>& before, const std::vector<K>& covered, BandMode mode) {
  const auto in = [](const std::vector<K>& list, const K& k) { return std::find(list.begin(), list.end(), k) != list.end(); };
  std::vector<K> out;
  if (mode == BandMode::Replace) return covered;
  for (const K& k : before) {
    if (mode == BandMode::Add || !in(covered, k)) out.push_back(k);
  }
  if (mode == BandMode::Add || mode == BandMode::Toggle) {
    for (const K& k : covered) {
      if (!in(before, k)) out.push_back(k);
    }
  }
  return out;
}

// Starts a band at a primary press on the rows that hits no item, in multiple mode.
template <class K, class E>
void band_start(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v, const PointerEvent::Pressed& e) {
  if (!p.marquee || p.selection_mode != CollectionProps::SELECT_MULTIPLE || e.button != PointerButton::Primary) return;
  if (!r.layout || !in_rows(v, r, e.pos) || r.layout->hit(to_rows(r, v, e.pos), {r.scroll_x, r.scroll_y})) return;
  typename drag::Drags<K>::MarqueeDrag band;
  band.before = select::selected_keys(r);
  band.mode = band_mode(e.mods);
  const auto at = to_rows(r, v, e.pos);
  band.origin = {static_cast<float>(at.x + r.scroll_x), static_cast<float>(at.y + r.scroll_y)};
  r.drags.marquee = std::move(band);
}

// The band follows the pointer: the rows it covers, in display order, combine with the selection
// at its start; a release or cancel ends it and the selection stays.
template <class K, class E>
void band_step(ItemsRecord<K, E>& r, const RowsView& v, std::span<const PointerEvent> events, bool ended) {
  if (!r.drags.marquee || !r.layout) return;
  auto& band = *r.drags.marquee;
  for (const PointerEvent& e : events) {
    std::optional<tovrin_behavior::geom::Pos2> to;
    if (const auto* m = std::get_if<PointerEvent::Moved>(&e.kind)) to = m->pos;
    if (const auto* d = std::get_if<PointerEvent::Dragged>(&e.kind)) to = d->pos;
    if (!to) continue;
    const auto at = to_rows(r, v, *to);
    const tovrin_behavior::geom::Pos2 far{static_cast<float>(at.x + r.scroll_x), static_cast<float>(at.y + r.scroll_y)};
    band.rect = {{std::min(band.origin.x, far.x), std::min(band.origin.y, far.y)},
                 {std::max(band.origin.x, far.x), std::max(band.origin.y, far.y)}};
    band.shown = true;
    std::vector<std::size_t> rows;
    r.layout->visible({band.rect.min.x, band.rect.min.y},
                      {std::max(band.rect.max.x - band.rect.min.x, 1.0F), std::max(band.rect.max.y - band.rect.min.y, 1.0F)},
                      rows);
    std::sort(rows.begin(), rows.end());
    std::vector<K> covered;
    for (const std::size_t i : rows) {
      if (!pickable(r, i)) continue;
      const auto rect = r.layout->rect(i, {});
      const bool meets = rect.min.x <= band.rect.max.x && rect.max.x >= band.rect.min.x &&
                         rect.min.y <= band.rect.max.y && rect.max.y >= band.rect.min.y;
      if (meets) covered.push_back(r.source().key(i));
    }
    if (covered == band.during) continue;
    band.during = covered;
    select::change_by(r, select::set_of<K>(band_keys(band.before, covered, band.mode)), Mods{});
  }
  if (ended) r.drags.marquee.reset();
}

// ---- Middle-button scrolling ----

// A middle click starts scrolling at the pointer's distance from the press point; the next press
// of any button stops it (and does nothing else through its release), as do Escape and the
// wheel; a middle press held, dragged and released scrolls only while held. Answers whether the
// pass's press belongs to the scroll.
template <class K, class E>
bool middle_scroll(ItemsRecord<K, E>& r, const CollectionProps& p, CxCore& core, gui::Id id) {
  using tovrin_keymap::chord::Chord;
  using tovrin_keymap::chord::Key;
  if (!r.scrolls || !p.middle_scroll) return false;
  MiddleScroll& ms = core.stage->template slot<runtime::memory::KEPT, MiddleScroll>(id);
  const auto pp = runtime::pointer::pass_pointer(core.ctx);
  const runtime::pointer::PointerFrame frame = pp->frame.value_or(runtime::pointer::PointerFrame{});
  const Chord escape{Mods{}, Key::Escape};
  const bool escaped = runtime::keys::claims::take_claimed(core.ctx, id, escape);
  const bool wheel = frame.wheel.x != 0.0F || frame.wheel.y != 0.0F || frame.zoom_delta != 1.0F;
  bool reported = ms.pressed;
  for (const PointerEvent& e : pp->events) {
    if (const auto* press = std::get_if<PointerEvent::Pressed>(&e.kind)) {
      if (ms.active()) {
        ms.state = {};
        ms.pressed = true;
        return true;
      }
      if (press->button == PointerButton::Middle && std::isfinite(press->pos.x) && std::isfinite(press->pos.y)) {
        ms.state.anchor_point = press->pos;
        ms.state.steps = 0;
      }
    } else if (std::holds_alternative<PointerEvent::Released>(e.kind)) {
      ms.pressed = false;
    }
  }
  if (pp->presses_cancelled) ms.pressed = false;
  if (ms.active() && (escaped || wheel)) ms.state = {};
  if (ms.active() && frame.release_button == PointerButton::Middle && ms.state.steps >= 2) ms.state = {};
  if (!ms.active()) return reported;
  const double dt = runtime::frame::facts(core.ctx).dt;
  const bool held = frame.buttons.contains(PointerButton::Middle);
  const auto pointer = frame.pos.value_or(*ms.state.anchor_point);
  const auto speed = ms.state.step(held, p.middle_scroll_inverted, pointer, std::isfinite(dt) ? std::clamp(dt, 0.0, 0.1) : 0.0);
  if (std::isfinite(speed.y)) r.scroll_y -= static_cast<double>(speed.y);
  runtime::keys::claims::capture(core.ctx, id, escape);
  runtime::frame::request_repaint(core.ctx);
  return reported;
}

// A press the toolkit gives to a control drawn inside the row it lands on (a row's button or link):
// the control takes it, and the row neither picks nor activates. The walk follows the widgets'
// accessibility parents from the press's click target up to the row.
template <class K, class E>
bool on_row_control(const ItemsRecord<K, E>& r, const RowsView& v, const gui::Context& ctx, gui::Id id,
                    tovrin_behavior::geom::Pos2 pos) {
  const gui::WidgetHits hits = ctx.hits();
  if (!hits.click || hits.click->id == id || !hits.click->interact_rect.contains(gui::Pos2{pos.x, pos.y})) return false;
  const auto at = hit(r, v, pos);
  if (!at) return false;
  const gui::Id row = id.with(std::string_view("key")).with(key_hash(item_word(r.source().key(*at))));
  if (hits.click->id == row) return false;
  std::optional<gui::Id> parent = hits.click->parent_id;
  for (int depth = 0; parent && depth < 16; ++depth) {
    if (*parent == row) return true;
    if (*parent == id) return false;
    const auto up = ctx.widget_rect(*parent);
    parent = up ? up->parent_id : std::nullopt;
  }
  return false;
}

// What the rows draw pressed: while a primary press that went down on an enabled toggle cell is
// held, that cell; while a press on a row's own control is held, that row, marked when it was the
// lead.
template <class K, class E>
void pressed_step(ItemsRecord<K, E>& r, const CollectionProps& p, const RowsView& v,
                  const std::optional<runtime::pointer::PointerFrame>& frame, bool taken) {
  using RowPressed = runtime::env::values::RowPressed;
  r.pressed.reset();
  if (!taken && frame && frame->press && frame->press->button == PointerButton::Primary &&
      frame->buttons.contains(PointerButton::Primary) && in_rows(v, r, frame->press->pos)) {
    const auto at = hit(r, v, frame->press->pos);
    if (at && pickable(r, *at)) {
      if (const auto cell = toggle_at(r, p, v, *at, frame->press->pos)) {
        const auto column = toggles::declared_index(p, cell->key);
        if (column && r.source().toggle_enabled(*at, *column)) {
          RowPressed::Keyed keyed;
          if (cell->key.is_index()) {
            keyed.key = cell->key.as_index();
          } else {
            keyed.key = std::string(cell->key.name());
          }
          r.pressed = RowPressed{std::move(keyed)};
          r.pressed_index = *at;
          return;
        }
      }
    }
  }
  if (r.drags.outcome_press) {
    if (const auto at = r.index_of(*r.drags.outcome_press)) {
      r.pressed = RowPressed{RowPressed::Own{r.drags.outcome_was_lead}};
      r.pressed_index = *at;
    }
  }
}

// ---- The hook's order ----

template <class K, class E>
void run(ItemsRecord<K, E>& r, const CollectionProps& p, const CollectionOps<K, E>& ops, CxCore& core, gui::Id id,
         bool follows) {
  repair_lead(r, p);
  r.pointer_held_back = true;
  if (!r.layout) return;
  if (runtime::measure::active(core.ctx) || core.stage == nullptr || core.stage->read_only()) return;
  // A press that stopped middle scrolling does nothing else, through its release.
  const bool stopped = middle_scroll(r, p, core, id);
  r.pointer_held_back = stopped;
  RowsView v{core.content_rect, core.mirrored};
  v.area.min.y = std::min(v.area.max.y, v.area.min.y + r.header.header_height);
  const std::string_view label = core.facts != nullptr ? core.facts->label : std::string_view{};
  const auto pp = runtime::pointer::pass_pointer(core.ctx);
  // The rows are the collection's children and take the pointer's hover: a point counts when it
  // lies in the collection's visible part.
  // A modal layer above the collection takes the pointer: a press on a prompt's button over the
  // rows is not theirs.
  const bool under_modal = !core.ctx.is_above_modal_layer(core.layer);
  const auto over = [&](tovrin_behavior::geom::Pos2 pos) {
    return !under_modal && core.visible_rect.contains(gui::Pos2{pos.x, pos.y});
  };
  const auto frame_pos = pp->frame ? pp->frame->pos : std::nullopt;
  const bool hovered = frame_pos && over(*frame_pos);
  const float slop = pp->frame ? pp->frame->click_slop : 0.0F;
  const Mods mods = pp->frame ? pp->frame->mods : Mods{};
  bool ended = false;
  // Where the press on a row's control ended, or none for a cancel; told after the sweep.
  std::optional<std::optional<tovrin_behavior::geom::Pos2>> report_end;
  for (const PointerEvent& e : stopped ? std::span<const PointerEvent>{} : std::span<const PointerEvent>(pp->events)) {
    if (const auto* pressed = std::get_if<PointerEvent::Pressed>(&e.kind)) {
      const gui::Pos2 at{pressed->pos.x, pressed->pos.y};
      const bool on_parts = (r.scroll_track && r.scroll_track->contains(at)) || (r.edge_band && r.edge_band->contains(at));
      const bool on_rows = over(pressed->pos) && in_rows(v, r, pressed->pos) && !on_parts;
      const bool secondary = pressed->button == PointerButton::Secondary;
      const auto part = on_rows ? row_part_at(r, v, core.ctx, id, pressed->pos, secondary) : std::nullopt;
      if (on_rows && on_row_control(r, v, core.ctx, id, pressed->pos)) {
        control_press(r, p, core.ctx, id, v, *pressed);
      } else if (part && row_control(part->sense)) {
        // A control the row declared as a part of its own: its press moves the lead and chooses
        // nothing.
        using tovrin_behavior::sense::Sense;
        if (!part->sense.intersects(Sense::KEEP_FOCUS | Sense::TAKE_FOCUS) && p.focus_on_secondary_press &&
            !driven_by_focus(core.ctx, id)) {
          runtime::focus::request_now(core.ctx, runtime::focus::policy::bare(id));
        }
        // Unless it shows a menu of its own, a secondary press asks for the item's menu.
        if (secondary && !part->sense.contains(Sense::CONTEXT_CLICK)) {
          secondary_press(r, p, v, pressed->pos, pressed->mods);
        } else {
          control_press(r, p, core.ctx, id, v, *pressed);
        }
      } else if (on_rows) {
        // The rows cover the collection's own sensing, which would have taken the focus.
        if ((pressed->button == PointerButton::Primary || p.focus_on_secondary_press) && !driven_by_focus(core.ctx, id)) {
          runtime::focus::request_now(core.ctx, runtime::focus::policy::bare(id));
        }
        press(r, p, v, core.ctx, label, *pressed,
              part && part->sense.contains(tovrin_behavior::sense::Sense::PICKS_ITEM));
        r.drags.drag_row.reset();
        if (pressed->button == PointerButton::Primary) {
          if (const auto at = hit(r, v, pressed->pos); at && !toggle_at(r, p, v, *at, pressed->pos)) {
            r.drags.drag_row = r.source().key(*at);
          }
        }
        band_start(r, p, v, *pressed);
        if (pressed->button == PointerButton::Secondary) secondary_press(r, p, v, pressed->pos, pressed->mods);
      }
    } else if (const auto* released = std::get_if<PointerEvent::Released>(&e.kind)) {
      ended = true;
      release(r, p, v, core.ctx, id, label, *released, slop, mods);
      r.drags.drag_row.reset();
      report_end = std::optional<tovrin_behavior::geom::Pos2>{released->pos};
    }
  }
  if (pp->presses_cancelled) {
    clear_release_slots(r);
    r.drags.press_at.reset();
    r.drags.drag_row.reset();
    ended = true;
    report_end = std::optional<tovrin_behavior::geom::Pos2>{};
  }
  if (!stopped) slow_rename_timer(r, p, core.ctx, label);
  const drops::View dv{v.area, {r.scroll_x, r.scroll_y}, v.rtl};
  drops::drag_rest(r, p, ops, core, id, dv);
  sweep_step(r, p, v, core.ctx, label, pp->events, ended);
  if (report_end) report_pointer(r, *report_end);
  pressed_step(r, p, v, pp->frame, stopped || under_modal);
  band_step(r, v, pp->events, ended);
  drops::row_drag_start(r, p, ops, core, id, pp->events, slop);
  drops::drag_over(r, ops, core, id, dv);
  hover_lead(r, p, v, core.ctx, hovered);
  keys(r, p, core, id, v.area.height(), follows);
  rest_announcement(r, v, core, id, hovered);
  hand_reveal(r, core, v);
}

}  // namespace tovrin_ui_contract::contract::items::input
