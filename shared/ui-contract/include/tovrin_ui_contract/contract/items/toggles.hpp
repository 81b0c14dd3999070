#pragma once
// Toggle columns: the toggle cell under a point, flipping one row (an exclusive column turns its
// other rows off), and carrying a flip over the other chosen rows. The source owns the states; the
// engine only reports each flip as an edit in a `Toggle` event. Inside a sweep the edits stay open
// gestures that the sweep's end folds into its final events.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_behavior/value.hpp>
#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/items/select.hpp"
#include "tovrin_ui_contract/runtime/edit.hpp"

namespace tovrin_ui_contract::contract::items::toggles {

using collection::columns::ColumnKey;
using collection::columns::ToggleColumn;
using tovrin_keymap::chord::Mods;

// What the flips of one run need besides the record: the pass, the component's label and the
// modifier keys held.
struct FlipCx {
  const gui::Context* ctx = nullptr;
  std::string_view label{};
  Mods mods{};
};

// The column's place among the declared columns, as the source's toggle answers are indexed.
inline std::optional<std::size_t> declared_index(const collection::props::CollectionProps& p, const ColumnKey& key) {
  for (std::size_t i = 0; i < p.columns.size(); ++i) {
    if (p.columns[i].key == key) return i;
  }
  return std::nullopt;
}

template <class K, class E>
bool is_on(const ItemsRecord<K, E>& r, std::size_t index, std::size_t column) {
  return r.source().toggled(index, column).value_or(false);
}

template <class K, class E>
void emit_toggle(ItemsRecord<K, E>& r, const FlipCx& cx, std::size_t index, const ColumnKey& column, bool on) {
  using Edit = tovrin_behavior::value::EditEvent<collection::events::ToggleEdit<K>>;
  using Event = typename ItemsRecord<K, E>::Event;
  const K key = r.source().key(index);
  const auto gesture = runtime::edit::next_gesture_id(*cx.ctx);
  const collection::events::ToggleEdit<K> after{column, key, cx.mods, on};
  collection::events::ToggleEdit<K> before = after;
  before.on = !on;
  tovrin_behavior::value::EditSource source{std::make_shared<const std::string>(cx.label)};
  if (!r.drags.sweep) {
    r.raise(typename Event::Toggle{Edit{typename Edit::Set{after, before, std::move(source)}}});
    return;
  }
  r.raise(typename Event::Toggle{Edit{typename Edit::Begin{gesture, before, std::move(source)}}});
  r.raise(typename Event::Toggle{Edit{typename Edit::Propose{gesture, after}}});
  r.drags.sweep->open_edits.push_back({gesture, after, before});
}

// The new state, none when the row cannot be flipped in this column.
template <class K, class E>
std::optional<bool> flip_toggle(ItemsRecord<K, E>& r, const collection::props::CollectionProps& p, const FlipCx& cx,
                                std::size_t index, const ColumnKey& column, const ToggleColumn& toggle) {
  if (!select::in_source(r, index)) return std::nullopt;
  const auto at = declared_index(p, column);
  const auto& s = r.source();
  if (!at || s.is_section(index) || !s.toggle_enabled(index, *at)) return std::nullopt;
  const bool on = !is_on(r, index, *at);
  emit_toggle(r, cx, index, column, on);
  if (toggle.exclusive && on) {
    // Other rows are turned off whether or not the user could flip them.
    for (std::size_t i = 0; i < s.len(); ++i) {
      if (i != index && is_on(r, i, *at)) emit_toggle(r, cx, i, column, false);
    }
  }
  return on;
}

// Flips the pressed row and brings the other chosen rows (outside an exclusive column) to its state.
template <class K, class E>
void toggle_column(ItemsRecord<K, E>& r, const collection::props::CollectionProps& p, const FlipCx& cx,
                   std::size_t index, const ColumnKey& column, const ToggleColumn& toggle) {
  std::vector<std::size_t> others;
  if (select::holds(r, index) && !toggle.exclusive) {
    for (const std::size_t row : select::chosen_rows(r)) {
      if (row != index) others.push_back(row);
    }
  }
  const auto on = flip_toggle(r, p, cx, index, column, toggle);
  if (!on) return;
  const auto at = declared_index(p, column);
  const auto& s = r.source();
  for (const std::size_t row : others) {
    if (s.enabled(row) && !s.is_section(row) && s.toggle_enabled(row, *at) && is_on(r, row, *at) != *on) {
      flip_toggle(r, p, cx, row, column, toggle);
    }
  }
}

}  // namespace tovrin_ui_contract::contract::items::toggles
