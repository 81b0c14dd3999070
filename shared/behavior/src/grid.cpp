/*
 * Resolves column widths from rules and places cells in a grid, row by row. A GridCursor starts
 * with reset, which turns the rules and an earlier measure into widths and row heights; cell then
 * hands out rectangles in order and gathers the sizes of the present pass in content and rows.
 * room tells what the next cell may take without placing it, and short_of_room judges the gathered
 * content, so it belongs after the cells. Column widths and weight shares come from the same two
 * helpers throughout.
 */
#include "tovrin_behavior/grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrin_behavior::grid {

namespace {

float at(std::span<const float> v, std::size_t i) { return i < v.size() ? v[i] : 0.0F; }

void grow(std::vector<float>& v, std::size_t i) {
  if (v.size() <= i) v.resize(i + 1, 0.0F);
}

// The weights of the Weight columns and the width they share.
std::pair<double, double> weight_room(std::span<const ColumnRule> rules, std::span<const float> content, float width,
                                      float gap) {
  const std::size_t c = rules.size();
  double weights = 0.0;
  double fixed = 0.0;
  for (std::size_t i = 0; i < c; ++i) {
    const ColumnRule r = rules[i];
    if (r.is_auto()) fixed += at(content, i);
    else if (r.is_fixed()) fixed += r.value;
    else if (r.is_weight()) weights += r.value;
  }
  const double gaps = static_cast<double>(gap) * (c > 0 ? static_cast<double>(c - 1) : 0.0);
  double free = static_cast<double>(width) - fixed - gaps;
  // Written as a negation so that NaN also gives 0, like a width already used up by fixed columns
  // and gaps.
  if (!(free > 0.0)) free = 0.0;
  return {weights, free};
}

float resolved_at(std::span<const ColumnRule> rules, std::span<const float> content, std::size_t i,
                  std::pair<double, double> share) {
  const ColumnRule r = rules[i];
  if (r.is_auto()) return at(content, i);
  if (r.is_fixed()) return r.value;
  // Weight columns divide the free width in proportion. A width of 300 with gap 10 and columns
  // Fixed 80, Weight 1 and Weight 3 leaves 300 - 80 - 20 = 200, so the weights get 50 and 150.
  if (r.is_weight() && share.first > 0.0) return static_cast<float>(r.value * share.second / share.first);
  return 0.0F;
}

}  // namespace

std::vector<float> resolve_columns(std::span<const ColumnRule> rules, std::span<const float> content, float width,
                                   float gap) {
  std::vector<float> out;
  resolve_columns_into(rules, content, width, gap, out);
  return out;
}

void resolve_columns_into(std::span<const ColumnRule> rules, std::span<const float> content, float width, float gap,
                          std::vector<float>& out) {
  // The share reads the whole of content, so it must be taken before out is written. If content is
  // a view of out, out must already have rules.size() entries, or the resize could move the
  // storage under the view.
  const auto share = weight_room(rules, content, width, gap);
  out.resize(rules.size());
  // Each entry reads only its own column, so `content` may be `out` itself.
  for (std::size_t i = 0; i < rules.size(); ++i) out[i] = resolved_at(rules, content, i, share);
}

void GridCursor::reset(geom::Rect body_rect, bool rtl, std::span<const ColumnRule> given, const GridMeasure& measure,
                       float col_gap, float r_gap, bool by_content) {
  const std::size_t c = given.size();
  rules.assign(given.begin(), given.end());
  flexible.resize(c);
  for (std::size_t i = 0; i < c; ++i) {
    // flexible remembers which columns were given as Weight, because by_content turns their rules
    // into Auto.
    flexible[i] = given[i].is_weight();
    if (by_content && given[i].is_weight()) rules[i].tag = ColumnRule::AUTO;
  }
  floors.assign(c, 0.0F);
  for (std::size_t i = 0; i < c && i < measure.floors.size(); ++i) floors[i] = measure.floors[i];
  // The candidates go into `widths`, which then resolves in place.
  widths.resize(c);
  for (std::size_t i = 0; i < c; ++i) {
    const float own = by_content ? 0.0F : at(measure.content, i);
    widths[i] = std::isnan(floors[i]) ? own : std::max(own, floors[i]);
  }
  resolve_columns_into(rules, widths, body_rect.width(), col_gap, widths);
  for (std::size_t i = 0; i < c; ++i) {
    // Weight columns ignore their candidate width when they resolve, so their floor is applied
    // only now. The columns together may then be wider than the body.
    if (rules[i].is_weight() && floors[i] > widths[i]) widths[i] = floors[i];
  }
  last_rows.assign(measure.rows.begin(), measure.rows.end());
  content.clear();
  rows.clear();
  next_floors.clear();
  column_gap = col_gap;
  row_gap = r_gap;
  placed = 0;
  body = body_rect;
  right_to_left = rtl;
  // Both flags are cleared here, so setting either has to come after reset.
  unbounded = false;
  content_auto = false;
}

GridCursor GridCursor::make(geom::Rect body, bool rtl, std::span<const ColumnRule> rules, const GridMeasure& measure,
                            float column_gap, float row_gap) {
  GridCursor g;
  g.reset(body, rtl, rules, measure, column_gap, row_gap, false);
  return g;
}

GridCursor GridCursor::sized_by_content(geom::Rect body, bool rtl, std::span<const ColumnRule> rules,
                                        const GridMeasure& measure, float column_gap, float row_gap) {
  GridCursor g;
  g.reset(body, rtl, rules, measure, column_gap, row_gap, true);
  return g;
}

// The count of placed cells gives the position: with 3 columns, placed 4 means column 1 of row 1.
// Without rules the grid acts as one column and the cell keeps its own width.
geom::Rect GridCursor::cell(geom::Vec2 size) {
  const std::size_t c = std::max<std::size_t>(rules.size(), 1);
  const std::size_t n = placed;
  const std::size_t k = n % c;
  const std::size_t r = n / c;
  float x = 0.0F;
  for (std::size_t i = 0; i < std::min(k, widths.size()); ++i) x += widths[i] + column_gap;
  float y = 0.0F;
  // Only heights from the earlier measure move a cell down; those gathered in rows during this
  // pass do not.
  for (std::size_t j = 0; j < std::min(r, last_rows.size()); ++j) y += last_rows[j] + row_gap;
  placed += 1;
  grow(content, k);
  content[k] = std::max(content[k], size.x);
  grow(rows, r);
  rows[r] = std::max(rows[r], size.y);
  // An Auto column grows at once, which shifts later cells in the columns after it; rectangles
  // already returned stay as they were.
  if (k < rules.size() && rules[k].is_auto() && k < widths.size()) widths[k] = std::max(widths[k], size.x);
  const float w = k < widths.size() ? widths[k] : size.x;
  const float h = r < last_rows.size() ? last_rows[r] : size.y;
  const float left = right_to_left ? body.max.x - x - w : body.min.x + x;
  const float top = body.min.y + y;
  return {{left, top}, {left + w, top + h}};
}

std::pair<float, float> GridCursor::room() const {
  const std::size_t count = rules.size();
  const std::size_t c = std::max<std::size_t>(count, 1);
  const std::size_t k = placed % c;
  const std::size_t r = placed / c;
  float y = 0.0F;
  for (std::size_t j = 0; j < std::min(r, last_rows.size()); ++j) y += last_rows[j] + row_gap;
  const float height = std::max(body.height() - y, 0.0F);

  constexpr float INF = std::numeric_limits<float>::infinity();
  const bool is_auto = k < count ? rules[k].is_auto() : true;
  const bool is_weight = k < count && rules[k].is_weight();
  if (unbounded && (is_auto || is_weight)) return {INF, height};
  if (!is_auto) return {k < widths.size() ? widths[k] : 0.0F, height};
  const std::size_t limit = std::min({count, flexible.size(), widths.size(), floors.size()});
  float others = 0.0F;
  for (std::size_t i = 0; i < limit; ++i) {
    if (i == k) continue;
    // Flexible columns can give way, so they count only with their floor. In a body of 300 with
    // gap 10, an Auto cell beside Fixed 80 and a Weight with floor 40 gets 300 - 120 - 20 = 160.
    const bool by_floor = flexible[i] || (content_auto && rules[i].is_auto());
    others += by_floor ? floors[i] : widths[i];
  }
  const float gaps = count > 0 ? static_cast<float>(count - 1) * column_gap : 0.0F;
  return {std::max(body.width() - others - gaps, 0.0F), height};
}

bool GridCursor::short_of_room() const {
  const std::size_t c = rules.size();
  const float body_width = body.width();
  if (!std::isfinite(body_width) || c < 2) return false;
  float need = static_cast<float>(c - 1) * column_gap;
  for (std::size_t i = 0; i < std::min(c, content.size()); ++i) {
    if (!rules[i].is_weight()) need += content[i];
  }
  if (need > body_width + 0.5F) return true;
  const auto share = weight_room(rules, content, body_width, column_gap);
  for (std::size_t i = 0; i < std::min({c, flexible.size(), content.size()}); ++i) {
    // The half unit absorbs rounding. A flexible column turned into Auto resolves to its own
    // content and cannot fail this test; the sum above has already counted it.
    if (flexible[i] && content[i] > resolved_at(rules, content, i, share) + 0.5F) return true;
  }
  return false;
}

}  // namespace tovrin_behavior::grid
