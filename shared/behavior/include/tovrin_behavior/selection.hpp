#pragma once
// A collection's selection, kept by item key and placed on display rows only to be drawn or acted on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "tovrin_behavior/selection/placed.hpp"

namespace tovrin_behavior::selection {

using placed::PlacedSelection;

// Column data of a block; a row selection does not read it.
struct BlockColumns {
  std::uint32_t start = 0;
  std::uint32_t end = placed::ALL_COLUMNS_END;
  friend bool operator==(const BlockColumns&, const BlockColumns&) = default;
};

template <class K>
struct CellBlock {
  K anchor{};
  K focus{};
  BlockColumns columns;
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

template <class K>
struct CellSelection {
  std::vector<CellBlock<K>> blocks;
  friend bool operator==(const CellSelection&, const CellSelection&) = default;
};

template <class K>
struct SelectionChange {
  struct Set { std::vector<K> keys; };
  struct Toggle { K key{}; };
  struct Clear {};
  struct Block {
    K anchor{};
    K focus{};
    BlockColumns columns;
  };
  struct Cells { std::unique_ptr<CellSelection<K>> cells; };
  std::variant<Set, Toggle, Clear, Block, Cells> kind;
};

template <class K>
class SelectionModel {
 public:
  using IndexOf = std::function<std::optional<std::size_t>(const K&)>;
  virtual ~SelectionModel() = default;
  virtual void apply(SelectionChange<K> change) = 0;
  // `index_of` maps a key to its display row, none when the key is not displayed.
  virtual PlacedSelection placed(const IndexOf& index_of) const = 0;
};

template <class K = std::size_t>
struct Selection final : SelectionModel<K> {
  using typename SelectionModel<K>::IndexOf;

  std::optional<K> focus;   // the key that moved last
  std::optional<K> anchor;  // the fixed end of a range
  std::vector<K> keys;      // in selection order

  void apply(SelectionChange<K> change) override {
    using C = SelectionChange<K>;
    if (auto* set = std::get_if<typename C::Set>(&change.kind)) {
      assign(std::move(set->keys));
    } else if (auto* toggle = std::get_if<typename C::Toggle>(&change.kind)) {
      if (auto it = std::find(keys.begin(), keys.end(), toggle->key); it != keys.end()) {
        keys.erase(it);
      } else {
        keys.push_back(toggle->key);
      }
      anchor = toggle->key;
      focus = toggle->key;
    } else if (std::holds_alternative<typename C::Clear>(change.kind)) {
      assign({});
    } else if (auto* block = std::get_if<typename C::Block>(&change.kind)) {
      if (block->anchor == block->focus) {
        assign({block->anchor});
      } else {
        assign({block->anchor, block->focus});
      }
    } else if (auto* cells = std::get_if<typename C::Cells>(&change.kind)) {
      std::vector<K> collected;
      if (cells->cells) {
        for (const auto& b : cells->cells->blocks) {
          for (const K& k : {b.anchor, b.focus}) {
            if (std::find(collected.begin(), collected.end(), k) == collected.end()) collected.push_back(k);
          }
        }
      }
      assign(std::move(collected));
    }
  }

  PlacedSelection placed(const IndexOf& index_of) const override {
    std::vector<std::size_t> rows;
    rows.reserve(keys.size());
    for (const K& k : keys) {
      if (auto row = index_of(k)) rows.push_back(*row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    PlacedSelection out;
    for (const std::size_t r : rows) {
      if (!out.spans.empty() && out.spans.back().rows.end == r) {
        out.spans.back().rows.end = r + 1;
      } else {
        out.spans.push_back({{r, r + 1}});
      }
    }
    return out;
  }

  friend bool operator==(const Selection& a, const Selection& b) {
    return a.focus == b.focus && a.anchor == b.anchor && a.keys == b.keys;
  }

 private:
  void assign(std::vector<K> given) {
    keys = std::move(given);
    if (keys.empty()) {
      anchor.reset();
      focus.reset();
    } else {
      anchor = keys.front();
      focus = keys.back();
    }
  }
};

}  // namespace tovrin_behavior::selection
