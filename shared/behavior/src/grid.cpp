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

GridCursor build(geom::Rect body, bool rtl, std::vector<ColumnRule> rules, std::vector<bool> flexible,
                 const GridMeasure& measure, bool use_content, float column_gap, float row_gap) {
  const std::size_t c = rules.size();
  GridCursor g;
  g.floors.assign(c, 0.0F);
  for (std::size_t i = 0; i < c && i < measure.floors.size(); ++i) g.floors[i] = measure.floors[i];
  std::vector<float> candidates(c, 0.0F);
  for (std::size_t i = 0; i < c; ++i) {
    const float content = use_content ? at(measure.content, i) : 0.0F;
    const float floor = g.floors[i];
    candidates[i] = std::isnan(floor) ? content : std::max(content, floor);
  }
  g.widths = resolve_columns(rules, candidates, body.width(), column_gap);
  for (std::size_t i = 0; i < c; ++i) {
    if (rules[i].is_weight() && g.floors[i] > g.widths[i]) g.widths[i] = g.floors[i];
  }
  g.flexible = std::move(flexible);
  g.rules = std::move(rules);
  g.last_rows = measure.rows;
  g.column_gap = column_gap;
  g.row_gap = row_gap;
  g.body = body;
  g.right_to_left = rtl;
  return g;
}

}  // namespace

std::vector<float> resolve_columns(std::span<const ColumnRule> rules, std::span<const float> content, float width,
                                   float gap) {
  const std::size_t c = rules.size();
  std::vector<float> out(c, 0.0F);
  double weights = 0.0;
  double fixed = 0.0;
  for (std::size_t i = 0; i < c; ++i) {
    const ColumnRule r = rules[i];
    if (r.is_auto()) {
      out[i] = at(content, i);
    } else if (r.is_fixed()) {
      out[i] = r.value;
    } else if (r.is_weight()) {
      weights += r.value;
    }
    fixed += out[i];
  }
  if (weights > 0.0) {
    const double gaps = static_cast<double>(gap) * (c > 0 ? static_cast<double>(c - 1) : 0.0);
    double free = static_cast<double>(width) - fixed - gaps;
    if (!(free > 0.0)) free = 0.0;
    for (std::size_t i = 0; i < c; ++i) {
      if (rules[i].is_weight()) out[i] = static_cast<float>(rules[i].value * free / weights);
    }
  }
  return out;
}

GridCursor GridCursor::make(geom::Rect body, bool rtl, std::span<const ColumnRule> rules, const GridMeasure& measure,
                            float column_gap, float row_gap) {
  std::vector<bool> flexible;
  for (const ColumnRule r : rules) flexible.push_back(r.is_weight());
  return build(body, rtl, {rules.begin(), rules.end()}, flexible, measure, true, column_gap, row_gap);
}

GridCursor GridCursor::sized_by_content(geom::Rect body, bool rtl, std::span<const ColumnRule> rules,
                                        const GridMeasure& measure, float column_gap, float row_gap) {
  std::vector<bool> flexible;
  std::vector<ColumnRule> changed(rules.begin(), rules.end());
  for (ColumnRule& r : changed) {
    flexible.push_back(r.is_weight());
    if (r.is_weight()) r.tag = ColumnRule::AUTO;
  }
  return build(body, rtl, std::move(changed), flexible, measure, false, column_gap, row_gap);
}

geom::Rect GridCursor::cell(geom::Vec2 size) {
  const std::size_t c = std::max<std::size_t>(rules.size(), 1);
  const std::size_t n = placed;
  const std::size_t k = n % c;
  const std::size_t r = n / c;
  float x = 0.0F;
  for (std::size_t i = 0; i < std::min(k, widths.size()); ++i) x += widths[i] + column_gap;
  float y = 0.0F;
  for (std::size_t j = 0; j < std::min(r, last_rows.size()); ++j) y += last_rows[j] + row_gap;
  placed += 1;
  grow(content, k);
  content[k] = std::max(content[k], size.x);
  grow(rows, r);
  rows[r] = std::max(rows[r], size.y);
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
  const std::vector<float> resolved = resolve_columns(rules, content, body_width, column_gap);
  for (std::size_t i = 0; i < std::min({c, flexible.size(), content.size()}); ++i) {
    if (flexible[i] && content[i] > resolved[i] + 0.5F) return true;
  }
  return false;
}

}  // namespace tovrin_behavior::grid
