#pragma once
// How collections place their items: the ItemLayout interface and SpanLayout, one line per item along the
// scrolling axis with measured exceptions to a default extent.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_behavior/columns.hpp"
#include "tovrin_behavior/geom.hpp"
#include "tovrin_behavior/nav/step.hpp"

namespace tovrin_behavior::item_source {
template <class K>
class ItemSource;
}

namespace tovrin_behavior::item_layout {

// The size hint of one item.
struct Sized {
  struct Auto { friend bool operator==(Auto, Auto) = default; };
  struct Fixed { float extent = 0.0F; friend bool operator==(Fixed, Fixed) = default; };
  struct Aspect { float ratio = 0.0F; friend bool operator==(Aspect, Aspect) = default; };
  struct Pair { float first = 0.0F; float second = 0.0F; friend bool operator==(Pair, Pair) = default; };
  std::variant<Auto, Fixed, Aspect, Pair> kind;
  friend bool operator==(const Sized&, const Sized&) = default;
};

using Cells = std::vector<std::pair<columns::ColumnKey, geom::Rect>>;
using Measure = std::function<std::optional<float>(std::size_t)>;

class ItemLayout {
 public:
  virtual ~ItemLayout() = default;

  // Whether the layout mirrors in right-to-left views.
  virtual bool mirrors() const { return true; }
  virtual geom::Vec2 content_size() const = 0;
  // Appends the visible items to `out`.
  virtual void visible(geom::Scroll scroll, geom::Vec2 size, std::vector<std::size_t>& out) const = 0;
  virtual geom::Rect rect(std::size_t index, geom::Scroll scroll) const = 0;
  virtual std::optional<std::size_t> hit(geom::Pos2 point, geom::Scroll scroll) const = 0;
  virtual std::optional<std::size_t> drop_hit(geom::Pos2 point, geom::Scroll scroll) const { return hit(point, scroll); }
  virtual nav::step::NavShape::Kind nav() const = 0;
  virtual std::optional<std::size_t> row_len(std::size_t /*row*/) const { return std::nullopt; }
  virtual std::ptrdiff_t column_shift(std::size_t /*from_row*/, std::size_t /*to_row*/) const { return 0; }
  virtual bool shown(std::size_t /*index*/) const { return true; }
  virtual void cells(std::size_t /*index*/, geom::Scroll /*scroll*/, Cells& /*out*/) const {}
  virtual std::size_t frozen_columns() const { return 0; }
  virtual float frozen_band() const { return 0.0F; }
  virtual std::optional<std::size_t> first_navigable() const { return std::nullopt; }
  virtual void set_columns(std::span<const std::pair<columns::ColumnKey, float>> /*columns*/) {}
  virtual std::size_t column_count() const { return 0; }
  virtual bool column_shown(std::size_t /*column*/) const { return true; }
  virtual std::optional<columns::ColumnKey> column_key(std::size_t /*column*/) const { return std::nullopt; }
  virtual std::optional<std::size_t> column_at(geom::Pos2 /*point*/, geom::Scroll /*scroll*/) const { return std::nullopt; }
  virtual bool is_auto(std::size_t /*index*/) const { return false; }
  virtual void measured(const Measure& /*measure*/) {}
  virtual void set_height(std::size_t /*index*/, float /*extent*/) {}
  virtual bool fit_mode() const { return false; }
  virtual void set_width(float /*width*/) {}
  virtual void set_view(geom::Vec2 /*view*/) {}
  virtual void set_fit(std::size_t /*index*/, std::optional<float> /*width*/) {}
};

inline constexpr std::uint32_t MAX_LINE = 0xFFFFFFFFU;

// Lines with a default extent and sorted exceptions. Invariant: `entries` holds exactly the lines whose extent
// differs from `default_extent`, each with its exact start offset.
struct LineIndex {
  struct Entry {
    double offset = 0.0;
    std::uint32_t line = 0;
    double extent = 0.0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::vector<Entry> entries;
  double default_extent = 0.0;  // never negative
  std::uint32_t lines_total = 0;

  double start(std::uint32_t line) const;
  double total() const { return start(lines_total); }
  double extent_of(std::uint32_t line) const;
  // Ignored past the end; NaN and negative extents count as 0.
  void set(std::uint32_t line, double extent);
  // Lines meeting [start, end), half-open.
  std::pair<std::uint32_t, std::uint32_t> span(double start, double end) const;
  // The line holding offset `start` (start ≥ 0 and below the total).
  std::uint32_t first_line(double start) const;

  // Offsets of entries from `from` on, by the start rule.
  void recompute_offsets(std::size_t from);

  friend bool operator==(const LineIndex&, const LineIndex&) = default;
};

class SpanLayout final : public ItemLayout {
 public:
  struct Lines {
    LineIndex index;
    std::vector<bool> measured_flags;  // the item's hint was Auto
    friend bool operator==(const Lines&, const Lines&) = default;
  };

  std::vector<std::pair<columns::ColumnKey, float>> columns;
  std::optional<Lines> lines;  // absent: every line has `extent`
  std::size_t count = 0;
  std::map<std::size_t, float> fits;
  float extent = 0.0F;
  float width = 0.0F;
  nav::step::NavShape::Kind nav_shape = nav::step::NavShape::Kind::Linear;
  bool fit = false;  // the collection fits its rows' lines to them

  // Asks size_hint(i) once per item, in index order.
  static SpanLayout sized(std::size_t count, const std::function<Sized(std::size_t)>& size_hint, float width,
                          float extent);
  template <class K>
  static SpanLayout sized(const item_source::ItemSource<K>& items, std::size_t count, float width, float extent) {
    return sized(count, [&items](std::size_t i) { return items.size_hint(i); }, width, extent);
  }
  // The same over this layout, as `sized` would make it, keeping the room of its lines: a
  // collection lays its items out again every pass.
  void refill(std::size_t count, const std::function<Sized(std::size_t)>& size_hint, float width, float extent);
  template <class K>
  void refill(const item_source::ItemSource<K>& items, std::size_t count, float width, float extent) {
    refill(count, [&items](std::size_t i) { return items.size_hint(i); }, width, extent);
  }

  geom::Vec2 content_size() const override;
  void visible(geom::Scroll scroll, geom::Vec2 size, std::vector<std::size_t>& out) const override;
  geom::Rect rect(std::size_t index, geom::Scroll scroll) const override;
  std::optional<std::size_t> hit(geom::Pos2 point, geom::Scroll scroll) const override;
  nav::step::NavShape::Kind nav() const override { return nav_shape; }
  bool fit_mode() const override { return fit; }
  void cells(std::size_t index, geom::Scroll scroll, Cells& out) const override;
  void set_columns(std::span<const std::pair<columns::ColumnKey, float>> new_columns) override;
  std::size_t column_count() const override { return columns.size(); }
  std::optional<columns::ColumnKey> column_key(std::size_t column) const override;
  std::optional<std::size_t> column_at(geom::Pos2 point, geom::Scroll scroll) const override;
  bool is_auto(std::size_t index) const override;
  void measured(const Measure& measure) override;
  void set_height(std::size_t index, float extent) override;
  void set_fit(std::size_t index, std::optional<float> width) override;

  friend bool operator==(const SpanLayout&, const SpanLayout&) = default;

 private:
  double total_extent() const;
};

}  // namespace tovrin_behavior::item_layout
