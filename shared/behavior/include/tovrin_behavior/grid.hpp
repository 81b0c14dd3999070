#pragma once
// Places the children of a grid body one cell at a time, row-major, and records their sizes for the next pass.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovrin_behavior/flow.hpp"
#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::grid {

struct ColumnRule {
  // Tags 2 and 3 belong to the body layout and get no width of their own here; tags above 4 act as Fixed.
  static constexpr std::uint32_t AUTO = 0;
  static constexpr std::uint32_t FIXED = 1;
  static constexpr std::uint32_t WEIGHT = 4;

  std::uint32_t tag = AUTO;
  float value = 0.0F;

  bool is_auto() const { return tag == AUTO; }
  bool is_weight() const { return tag == WEIGHT; }
  bool is_fixed() const { return tag == FIXED || tag > WEIGHT; }
  friend bool operator==(ColumnRule, ColumnRule) = default;
};

// What a pass measured; the body layout keeps it between passes.
struct GridMeasure {
  std::vector<float> content;  // per column
  std::vector<float> rows;     // per row
  std::vector<float> floors;   // a width floor per column
  friend bool operator==(const GridMeasure&, const GridMeasure&) = default;
};

// `content` entries beyond its length count as none.
std::vector<float> resolve_columns(std::span<const ColumnRule> rules, std::span<const float> content, float width,
                                   float gap);
// The same into `out`, keeping its storage; `content` may be `out` itself.
void resolve_columns_into(std::span<const ColumnRule> rules, std::span<const float> content, float width, float gap,
                          std::vector<float>& out);

struct GridCursor {
  std::vector<ColumnRule> rules;
  std::vector<bool> flexible;  // the given rule was Weight
  std::vector<float> widths;
  std::vector<float> floors;
  std::vector<float> last_rows;
  std::vector<float> content;
  std::vector<float> rows;
  std::vector<float> next_floors;  // written by the body layout, never by the cursor
  float column_gap = 0.0F;
  float row_gap = 0.0F;
  std::size_t placed = 0;
  geom::Rect body;
  bool right_to_left = false;
  bool unbounded = false;     // a measuring pass
  bool content_auto = false;  // `room` counts Auto columns by their floors too

  static GridCursor make(geom::Rect body, bool right_to_left, std::span<const ColumnRule> rules,
                         const GridMeasure& measure, float column_gap, float row_gap);
  static GridCursor make(const flow::Flow& flow, std::span<const ColumnRule> rules, const GridMeasure& measure,
                         float column_gap, float row_gap) {
    return make(flow.rect, flow.right_to_left, rules, measure, column_gap, row_gap);
  }
  // Weight columns act as Auto, and the measured content is not used.
  static GridCursor sized_by_content(geom::Rect body, bool right_to_left, std::span<const ColumnRule> rules,
                                     const GridMeasure& measure, float column_gap, float row_gap);

  static GridCursor sized_by_content(const flow::Flow& flow, std::span<const ColumnRule> rules,
                                     const GridMeasure& measure, float column_gap, float row_gap) {
    return sized_by_content(flow.rect, flow.right_to_left, rules, measure, column_gap, row_gap);
  }

  // Rebuilds this cursor in place as `make` (or `sized_by_content` when `by_content`) would, keeping its storage.
  void reset(geom::Rect body, bool right_to_left, std::span<const ColumnRule> rules, const GridMeasure& measure,
             float column_gap, float row_gap, bool by_content);

  // The next cell for a child of measured `size`; advances the cursor.
  geom::Rect cell(geom::Vec2 size);
  // Room for the next cell, without advancing.
  std::pair<float, float> room() const;
  // The content does not fit the body: the caller sizes by content or scrolls.
  bool short_of_room() const;

  std::size_t column_count() const { return rules.size(); }
};

}  // namespace tovrin_behavior::grid
