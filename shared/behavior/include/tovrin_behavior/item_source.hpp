#pragma once
// The traits through which collections expose their items, and the navigation outline over them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovrin_behavior/item_layout.hpp"
#include "tovrin_behavior/nav/step.hpp"

namespace tovrin_behavior::item_source {

// An item's text, lent by the source or owned.
class ItemText {
 public:
  static ItemText lent(std::string_view text) { return ItemText(text); }
  static ItemText owned(std::string text) { return ItemText(std::move(text)); }
  std::string_view view() const {
    if (const auto* s = std::get_if<std::string>(&text_)) return *s;
    return std::get<std::string_view>(text_);
  }

 private:
  explicit ItemText(std::string_view t) : text_(t) {}
  explicit ItemText(std::string t) : text_(std::move(t)) {}
  std::variant<std::string_view, std::string> text_;
};

// The order of a collection's items. The defaults describe a flat list of enabled rows.
template <class K = std::size_t>
class DisplayOrder {
 public:
  virtual ~DisplayOrder() = default;

  virtual std::size_t len() const = 0;
  virtual K key(std::size_t index) const = 0;
  virtual std::optional<std::size_t> index_of(const K& key) const = 0;
  virtual std::size_t depth(std::size_t /*index*/) const { return 0; }
  virtual bool has_children(std::size_t /*index*/) const { return false; }
  virtual bool open(std::size_t /*index*/) const { return false; }
  virtual bool is_section(std::size_t /*index*/) const { return false; }
  // A section that is a stop: navigable like an item.
  virtual bool section_stop(std::size_t /*index*/) const { return false; }
  virtual bool section_pickable(std::size_t /*index*/) const { return false; }
  virtual std::size_t section_stops_before(std::size_t /*index*/) const { return 0; }
  virtual bool enabled(std::size_t /*index*/) const { return true; }
  virtual std::optional<ItemText> text(std::size_t /*index*/) const { return std::nullopt; }
  virtual std::optional<std::uint64_t> revision() const { return std::nullopt; }
  virtual bool is_empty() const { return len() == 0; }
};

template <class K = std::size_t>
class ItemSource : public DisplayOrder<K> {
 public:
  virtual item_layout::Sized size_hint(std::size_t /*index*/) const { return {}; }
  // None: the item has no toggle in that column.
  virtual std::optional<bool> toggled(std::size_t /*index*/, std::size_t /*column*/) const { return std::nullopt; }
  virtual bool toggle_enabled(std::size_t /*index*/, std::size_t /*column*/) const { return false; }
  virtual std::optional<std::size_t> sub_row(std::size_t /*index*/) const { return std::nullopt; }
};

// The navigation outline of an item source and its optional layout, built per call over borrowed data.
template <class K = std::size_t>
class Outline final : public nav::step::NavOutline {
 public:
  Outline(const DisplayOrder<K>& order, std::size_t columns, const item_layout::ItemLayout* layout = nullptr)
      : order_(order), columns_(columns), layout_(layout) {}

  std::size_t len() const override { return order_.len(); }
  std::size_t depth(std::size_t i) const override { return order_.depth(i); }
  bool has_children(std::size_t i) const override { return order_.has_children(i); }
  bool open(std::size_t i) const override { return order_.open(i); }
  bool is_section(std::size_t i) const override { return order_.is_section(i) && !order_.section_stop(i); }
  bool enabled(std::size_t i) const override { return order_.enabled(i) && (layout_ == nullptr || layout_->shown(i)); }
  std::optional<std::size_t> row_len(std::size_t r) const override {
    return layout_ != nullptr ? layout_->row_len(r) : std::nullopt;
  }
  std::ptrdiff_t column_shift(std::size_t a, std::size_t b) const override {
    return layout_ != nullptr ? layout_->column_shift(a, b) : 0;
  }
  std::size_t columns() const override { return columns_; }
  std::optional<geom::Rect> rect(std::size_t i) const override {
    if (layout_ == nullptr) return std::nullopt;
    const geom::Rect r = layout_->rect(i, geom::Scroll{});
    if (!r.is_finite()) return std::nullopt;
    return r;
  }
  bool is_empty() const override { return order_.len() == 0; }

 private:
  const DisplayOrder<K>& order_;
  std::size_t columns_;
  const item_layout::ItemLayout* layout_;
};

}  // namespace tovrin_behavior::item_source
