#pragma once
// The engine's selection operations: what a press, a key or a release does to the selection, the
// lead, activation and item menus. Pure over the engine record; every change the caller must learn
// of is queued on the record's events. Rows are display indices, items keys.
//
// Indices handed in are rows of this pass; the lead's remembered index is used as a row only while
// it lies below the source's length (a filter may have shortened the source since it was stored).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/selection.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items/drag.hpp"
#include "tovrin_ui_contract/contract/items/engine.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"

namespace tovrin_ui_contract::contract::items::select {

using tovrin_behavior::selection::SelectionChange;
using tovrin_keymap::chord::Mods;
using OptMods = collection::events::OptMods;

template <class K, class E>
using Record = ItemsRecord<K, E>;

// True when the source holds the row.
template <class K, class E>
bool in_source(const Record<K, E>& r, std::size_t index) {
  return index < r.source().len();
}

template <class K, class E>
bool holds(const Record<K, E>& r, std::size_t index) {
  if (!in_source(r, index)) return false;
  const K key = r.source().key(index);
  return std::find(r.selection.keys.begin(), r.selection.keys.end(), key) != r.selection.keys.end();
}

// A repeated press on a chosen item keeps the selection; a single press never does.
template <class K, class E>
bool keeps_pick(const Record<K, E>& r, std::size_t index, std::uint32_t clicks) {
  return clicks >= 2 && holds(r, index);
}

// The chosen rows the source holds, ascending.
template <class K, class E>
std::vector<std::size_t> chosen_rows(const Record<K, E>& r) {
  std::vector<std::size_t> rows;
  rows.reserve(r.selection.keys.size());
  for (const K& k : r.selection.keys) {
    if (const auto at = r.index_of(k)) rows.push_back(*at);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

template <class K, class E>
std::vector<K> selected_keys(const Record<K, E>& r) {
  std::vector<K> keys;
  for (const std::size_t row : chosen_rows(r)) keys.push_back(r.source().key(row));
  return keys;
}

// The caller's current item as a key of this collection, when it has one.
template <class K>
const K* current_key(const collection::props::CollectionProps& p) {
  return p.current ? p.current->template get<K>() : nullptr;
}

// The current item's row while nothing chosen is shown: it stands in for the selection.
template <class K, class E>
std::optional<std::size_t> current_when_unpicked(const Record<K, E>& r, const collection::props::CollectionProps& p) {
  const K* current = current_key<K>(p);
  if (current == nullptr) return std::nullopt;
  const auto at = r.index_of(*current);
  if (!at) return std::nullopt;
  if (!chosen_rows(r).empty()) return std::nullopt;
  return at;
}

template <class K, class E>
bool eligible(const Record<K, E>& r, std::size_t index) {
  const auto& s = r.source();
  return s.enabled(index) && (!s.is_section(index) || s.section_pickable(index));
}

// The eligible items from `a` to `b`, both included, in that direction.
template <class K, class E>
std::vector<K> range(const Record<K, E>& r, std::size_t a, std::size_t b) {
  std::vector<K> out;
  const std::size_t len = r.source().len();
  if (len == 0) return out;
  a = std::min(a, len - 1);
  b = std::min(b, len - 1);
  const std::size_t n = (a <= b ? b - a : a - b) + 1;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = a <= b ? a + i : a - i;
    if (eligible(r, at)) out.push_back(r.source().key(at));
  }
  return out;
}

// Applies a change; queues `SelectionChanged` only when keys, anchor or focus really moved.
template <class K, class E>
void change_by(Record<K, E>& r, SelectionChange<K> change, OptMods mods) {
  const auto keys = r.selection.keys;
  const auto focus = r.selection.focus;
  const auto anchor = r.selection.anchor;
  r.selection.apply(std::move(change));
  if (r.selection.keys == keys && r.selection.focus == focus && r.selection.anchor == anchor) return;
  r.raise(typename Record<K, E>::Event::SelectionChanged{r.selection, mods});
}

template <class K>
SelectionChange<K> set_of(std::vector<K> keys) {
  return SelectionChange<K>{typename SelectionChange<K>::Set{std::move(keys)}};
}
template <class K>
SelectionChange<K> toggle_of(K key) {
  return SelectionChange<K>{typename SelectionChange<K>::Toggle{std::move(key)}};
}
template <class K>
SelectionChange<K> clear_of() {
  return SelectionChange<K>{typename SelectionChange<K>::Clear{}};
}

// The fixed end of a range: the anchor's row when the source holds it, else `fallback` (the lead's
// row while it lies in the source, else the pressed row).
template <class K, class E>
std::size_t anchor_row(const Record<K, E>& r, std::size_t pressed, std::optional<std::size_t> fallback = std::nullopt) {
  if (r.selection.anchor) {
    if (const auto at = r.index_of(*r.selection.anchor)) return *at;
  }
  if (fallback) return *fallback;
  return in_source(r, r.lead_index) ? r.lead_index : pressed;
}

template <class K, class E>
void pick_by(Record<K, E>& r, const collection::props::CollectionProps& p, std::size_t index, bool extend, bool toggle,
             OptMods mods) {
  using P = collection::props::CollectionProps;
  if (!in_source(r, index)) return;
  const auto& s = r.source();
  if (s.section_stop(index) && !s.section_pickable(index)) return;
  const K key = s.key(index);
  if (p.selection_mode == P::SELECT_NONE) return;
  if (p.selection_mode != P::SELECT_MULTIPLE && p.selection_mode != P::SELECT_CELLS) {
    change_by(r, set_of<K>({key}), mods);
    return;
  }
  if (extend && toggle) {
    const std::size_t from = anchor_row(r, index);
    std::vector<K> list = selected_keys(r);
    const K anchor_key = s.key(from);
    if (auto it = std::find(list.begin(), list.end(), anchor_key); it != list.end()) std::rotate(list.begin(), it, it + 1);
    for (K& k : range(r, from, index)) {
      if (std::find(list.begin(), list.end(), k) == list.end()) list.push_back(std::move(k));
    }
    if (auto it = std::find(list.begin(), list.end(), key); it != list.end()) std::rotate(it, it + 1, list.end());
    change_by(r, set_of(std::move(list)), OptMods{Mods{}});
  } else if (extend) {
    const std::size_t from = anchor_row(r, index, current_when_unpicked(r, p));
    change_by(r, set_of(range(r, from, index)), mods);
  } else if (toggle) {
    const auto current = current_when_unpicked(r, p);
    if (current && *current != index) {
      change_by(r, set_of<K>({s.key(*current), key}), mods);
    } else {
      change_by(r, toggle_of(key), mods);
    }
  } else if (p.plain_click_clears) {
    change_by(r, clear_of<K>(), mods);
  } else {
    change_by(r, set_of<K>({key}), mods);
  }
}

// `pick_by`, and a plain press that left a chosen item's selection as it was still tells the
// caller the item was picked.
template <class K, class E>
void click_pick(Record<K, E>& r, const collection::props::CollectionProps& p, std::size_t index, bool extend,
                bool toggle, OptMods mods) {
  const auto before = r.selection;
  pick_by(r, p, index, extend, toggle, mods);
  if (extend || toggle || !in_source(r, index)) return;
  if (!(r.selection == before)) return;
  const K key = r.source().key(index);
  if (std::find(r.selection.keys.begin(), r.selection.keys.end(), key) != r.selection.keys.end()) {
    r.raise(typename Record<K, E>::Event::PickedAgain{key, mods});
  }
}

// A pointer move (`transient`) is announced later, when the pointer rests.
template <class K, class E>
void move_lead(Record<K, E>& r, std::size_t index, bool transient) {
  if (!in_source(r, index)) return;
  const K key = r.source().key(index);
  if (r.lead != key) r.announced.reset();
  r.lead = key;
  r.lead_index = index;
  r.raise(typename Record<K, E>::Event::LeadMoved{key, transient});
  if (!transient && r.announced != key) {
    r.announced = key;
    r.raise(typename Record<K, E>::Event::CurrentChanged{key});
  }
}

template <class K, class E>
void cell_press(Record<K, E>& r, std::size_t index, std::size_t column, bool extend, bool toggle) {
  if (!in_source(r, index)) return;
  r.lead_column = column;
  if (toggle) {
    change_by(r, toggle_of(r.source().key(index)), OptMods{Mods{}});
  } else if (extend) {
    change_by(r, set_of(range(r, anchor_row(r, index), index)), OptMods{Mods{}});
  } else {
    change_by(r, set_of(range(r, index, index)), OptMods{Mods{}});
  }
}

template <class K, class E>
std::size_t cell_move(Record<K, E>& r, std::size_t index, std::size_t column, bool extend, bool keep) {
  if (!in_source(r, index)) return index;
  if (r.lead != r.source().key(index)) move_lead(r, index, false);
  r.lead_column = column;
  if (keep) return index;
  std::size_t from = index;
  if (extend && r.selection.anchor) {
    if (const auto at = r.index_of(*r.selection.anchor)) from = *at;
  }
  change_by(r, set_of(range(r, from, index)), OptMods{Mods{}});
  return index;
}

// The rows an action on `index` applies to: the row alone unless it is chosen; else the chosen rows
// of its kind (sub-rows with a sub-row, main rows with a main row).
template <class K, class E>
std::vector<std::size_t> acted_on(const Record<K, E>& r, std::size_t index) {
  if (!holds(r, index)) return {index};
  const bool sub = r.source().sub_row(index).has_value();
  std::vector<std::size_t> out;
  for (const std::size_t row : chosen_rows(r)) {
    if (r.source().sub_row(row).has_value() == sub) out.push_back(row);
  }
  return out;
}

// Where the rows are shown: the rows' area on screen, the offsets and the reading direction.
struct View {
  tovrin_behavior::geom::Rect rect{};
  tovrin_behavior::geom::Scroll scroll{};
  bool right_to_left = false;
};

// A row's rectangle in the rows' own space, mirrored within the view's width in right-to-left.
inline tovrin_behavior::geom::Rect shown_rect(const ItemLayout& layout, std::size_t index, const View& v) {
  tovrin_behavior::geom::Rect at = layout.rect(index, v.scroll);
  if (v.right_to_left) {
    const float w = v.rect.width();
    at = {{w - at.max.x, at.min.y}, {w - at.min.x, at.max.y}};
  }
  return at;
}

// The item menu for a row: the column under `pointer` (rows' space) and the row's bottom-left corner
// as shown, through the view transform when one is active.
template <class K, class E>
collection::events::MenuRequest<K> menu_request(const Record<K, E>& r, const ItemLayout& layout, const View& v,
                                                std::size_t index, tovrin_behavior::geom::Pos2 pointer) {
  collection::events::MenuRequest<K> out;
  out.key = r.source().key(index);
  const tovrin_behavior::geom::Rect at = shown_rect(layout, index, v);
  const auto cells = drag::row_cells(layout, index, v.scroll, [](std::size_t) { return std::optional<std::size_t>{}; },
                                     0.0F, r.header);
  for (const auto& [key, rect] : cells) {
    if (pointer.x >= rect.min.x && pointer.x <= rect.max.x && pointer.y >= rect.min.y && pointer.y <= rect.max.y) {
      out.column = key;
      break;
    }
  }
  float x = v.rect.min.x + at.min.x;
  float y = v.rect.min.y + at.max.y;
  if (r.pointer_transform.active) {
    x = x * r.pointer_transform.scale + r.pointer_transform.offset.x;
    y = y * r.pointer_transform.scale + r.pointer_transform.offset.y;
  }
  out.anchor = {x, y};
  return out;
}

template <class K, class E>
void ask_menu(Record<K, E>& r, const collection::events::MenuRequest<K>& request) {
  r.drags.item_menu = request;
  r.raise(typename Record<K, E>::Event::MenuRequested{request});
}

// What a press on a row tells activation: x in row space with the horizontal offset to add, the
// click count and whether the primary button made it.
struct PressFacts {
  float x = 0.0F;
  double scroll_x = 0.0;
  std::uint32_t clicks = 1;
  bool primary = true;
};

template <class K, class E>
void activate(Record<K, E>& r, const K& key, std::uint32_t clicks) {
  r.activated_clicks = static_cast<std::uint8_t>(std::min<std::uint32_t>(clicks, 255));
  r.raise(typename Record<K, E>::Event::Activated{key});
}

// The column whose width makes the running sum of `widths` exceed `x`; none left of the first or
// past the last.
inline std::optional<std::size_t> column_at(std::span<const float> widths, double x) {
  if (!(x >= 0.0)) return std::nullopt;
  double sum = 0.0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    sum += static_cast<double>(widths[i]);
    if (sum > x) return i;
  }
  return std::nullopt;
}

// Activates a double press, or arms the activation (or rename) its release completes.
template <class K, class E>
void press_activation(Record<K, E>& r, const collection::props::CollectionProps& p, std::span<const float> widths,
                      const K& key, std::size_t index, const PressFacts& f) {
  const bool stop = r.source().section_stop(index);
  if (stop) {
    if (f.primary && f.clicks == 1) activate(r, key, f.clicks);
    return;
  }
  if (f.primary && f.clicks == 2 && p.rename_by_double_click && p.rename_column) {
    const auto column = column_at(widths, static_cast<double>(f.x) + f.scroll_x);
    const bool permitted = !p.rename_permission || !*p.rename_permission || (*p.rename_permission)(item_word(key));
    if (column && *column < r.header.specs.size() && r.header.specs[*column].key == *p.rename_column && permitted) {
      r.drags.rename_on_release = typename drag::Drags<K>::OnRelease{key, {}, {}};
      return;
    }
  }
  if (f.clicks == 2 && !p.activate_on_click) {
    activate(r, key, f.clicks);
    return;
  }
  if (f.primary && p.activate_on_click) r.drags.activate_on_release = typename drag::Drags<K>::OnRelease{key, {}, {}};
}

}  // namespace tovrin_ui_contract::contract::items::select
