/*
 * Lays out a list of items from top to bottom and answers which are visible, where they are and
 * which one a point hits. Without lines each item has the same extent and plain arithmetic is
 * enough; otherwise a LineIndex stores only lines that differ from the default extent, sorted by
 * line with their offsets, and searches them by bisection. refill sets up the index and drops
 * columns and fits, so set_columns, set_fit and measured heights have to follow it. Offsets are
 * kept in double and become float only in the results.
 */
#include "tovrin_behavior/item_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tovrin_behavior::item_layout {

namespace {

// NaN and negative extents count as 0.
double clamp_extent(double e) { return std::isnan(e) || e < 0.0 ? 0.0 : e; }

std::uint32_t cap_line(std::size_t i) { return i > MAX_LINE ? MAX_LINE : static_cast<std::uint32_t>(i); }

// Saturating conversion of a whole, non-negative line count; NaN gives 0.
std::uint64_t saturate(double v) {
  if (!(v > 0.0)) return 0;
  // The literal rounds to 2 to the power of 64, so any double below it fits the type. Casting a
  // larger one would be undefined.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::uint32_t clamp_line(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= static_cast<double>(MAX_LINE)) return MAX_LINE;
  return static_cast<std::uint32_t>(v);
}

// The entry of the last line at or before `line`.
std::vector<LineIndex::Entry>::const_iterator last_at_or_before(const std::vector<LineIndex::Entry>& entries,
                                                                 std::uint32_t line) {
  // The iterator returned is one past that entry, so callers compare it with begin() and then step
  // back.
  return std::upper_bound(entries.begin(), entries.end(), line,
                          [](std::uint32_t l, const LineIndex::Entry& e) { return l < e.line; });
}

}  // namespace

double LineIndex::start(std::uint32_t line) const {
  auto it = last_at_or_before(entries, line);
  if (it == entries.begin()) return static_cast<double>(line) * default_extent;
  const Entry& p = *(it - 1);
  if (p.line == line) return p.offset;
  return p.offset + p.extent + static_cast<double>(line - p.line - 1) * default_extent;
}

double LineIndex::extent_of(std::uint32_t line) const {
  auto it = last_at_or_before(entries, line);
  if (it != entries.begin() && (it - 1)->line == line) return (it - 1)->extent;
  return default_extent;
}

// Entries before from must already have correct offsets, since each offset builds on the one
// before it.
void LineIndex::recompute_offsets(std::size_t from) {
  for (std::size_t k = from; k < entries.size(); ++k) {
    if (k == 0) {
      entries[k].offset = static_cast<double>(entries[k].line) * default_extent;
    } else {
      const Entry& p = entries[k - 1];
      entries[k].offset = p.offset + p.extent + static_cast<double>(entries[k].line - p.line - 1) * default_extent;
    }
  }
}

void LineIndex::set(std::uint32_t line, double extent) {
  if (line >= lines_total) return;
  const double e = clamp_extent(extent);
  auto it = std::lower_bound(entries.begin(), entries.end(), line,
                             [](const Entry& en, std::uint32_t l) { return en.line < l; });
  const auto k = static_cast<std::size_t>(it - entries.begin());
  if (it != entries.end() && it->line == line) {
    // A line back at the default extent loses its entry, which keeps the index sparse. Position k
    // then holds the next entry, so offsets are renewed from there.
    if (e == default_extent) {
      entries.erase(it);
      recompute_offsets(k);
    } else if (it->extent != e) {
      it->extent = e;
      // An entry's own offset does not depend on its extent, so only the later ones change.
      recompute_offsets(k + 1);
    }
    return;
  }
  if (e == default_extent) return;
  entries.insert(it, Entry{0.0, line, e});
  recompute_offsets(k);
}

std::uint32_t LineIndex::first_line(double start) const {
  // Without this, lines of extent 0 at the top would be skipped and a later line returned.
  if (start == 0.0) return 0;
  auto it = std::upper_bound(entries.begin(), entries.end(), start,
                             [](double s, const Entry& e) { return s < e.offset; });
  std::uint32_t base = 0;
  double base_offset = 0.0;
  if (it != entries.begin()) {
    const Entry& p = *(it - 1);
    if (start < p.offset + p.extent) return p.line;
    base = p.line + 1;
    base_offset = p.offset + p.extent;
  }
  double first = base;
  if (default_extent > 0.0) first += std::floor((start - base_offset) / default_extent);
  const double last = lines_total == 0 ? 0.0 : static_cast<double>(lines_total - 1);
  return clamp_line(std::min(first, last));
}

std::pair<std::uint32_t, std::uint32_t> LineIndex::span(double start, double end) const {
  // The negated test also turns away NaN.
  if (!(start < end)) return {0, 0};
  start = std::max(start, 0.0);
  if (start >= total()) return {0, 0};
  const std::uint32_t first = first_line(start);

  auto it = std::lower_bound(entries.begin(), entries.end(), end,
                             [](const Entry& e, double v) { return e.offset < v; });
  double g = 0.0;
  double e_end = 0.0;
  if (it != entries.begin()) {
    const Entry& p = *(it - 1);
    g = static_cast<double>(p.line) + 1.0;
    e_end = p.offset + p.extent;
  }
  double end_line = g;
  if (end > e_end && default_extent > 0.0) {
    const double limit = it != entries.end() ? static_cast<double>(it->line) : static_cast<double>(lines_total);
    // The count of default lines stops at the next stored entry, which starts at or after end and
    // so is not part of the range.
    end_line = std::min(g + std::ceil((end - e_end) / default_extent), limit);
  }
  const std::uint32_t last = clamp_line(end_line);
  return {first, std::max(first, last)};
}

SpanLayout SpanLayout::sized(std::size_t count, const std::function<Sized(std::size_t)>& size_hint, float width,
                             float extent) {
  SpanLayout out;
  out.refill(count, size_hint, width, extent);
  return out;
}

// Asks each item for its size once. Items whose hint gives no size start at the default extent and
// are flagged, so that measured and set_height may change them later.
void SpanLayout::refill(std::size_t count, const std::function<Sized(std::size_t)>& size_hint, float width,
                        float extent) {
  const double d = clamp_extent(extent);
  if (!lines) lines.emplace();
  Lines& l = *lines;
  l.index.entries.clear();
  l.index.default_extent = d;
  l.index.lines_total = cap_line(count);
  l.measured_flags.assign(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const Sized hint = size_hint(i);
    double e = d;
    if (const auto* f = std::get_if<Sized::Fixed>(&hint.kind)) {
      e = f->extent;
    } else if (const auto* a = std::get_if<Sized::Aspect>(&hint.kind)) {
      // The height follows from the width: width 320 with ratio 2 gives 160. A ratio that is not
      // above 0 leaves the default.
      if (a->ratio > 0.0F) e = static_cast<double>(width) / static_cast<double>(a->ratio);
    } else if (const auto* p = std::get_if<Sized::Pair>(&hint.kind)) {
      e = p->second;
    } else {
      l.measured_flags[i] = true;
    }
    e = clamp_extent(e);
    const std::uint32_t line = cap_line(i);
    if (e != d && line < l.index.lines_total) {
      if (!l.index.entries.empty() && l.index.entries.back().line == line) {
        l.index.entries.back().extent = e;
      } else {
        l.index.entries.push_back({0.0, line, e});
      }
    }
  }
  // Entries were added with offset 0, so one run here replaces a renewal for each item.
  l.index.recompute_offsets(0);
  columns.clear();
  fits.clear();
  this->count = count;
  this->extent = extent;
  this->width = width;
  nav_shape = nav::step::NavShape::Kind::Linear;
  fit = false;
}

double SpanLayout::total_extent() const {
  if (!lines) return static_cast<double>(extent) * static_cast<double>(count);
  // The start of the line after the last one is the end of the list.
  return lines->index.start(cap_line(count));
}

geom::Vec2 SpanLayout::content_size() const { return {width, static_cast<float>(total_extent())}; }

// Appends to out without clearing it. With extent 20, scroll 50 and height 100, first is
// floor(2.5) = 2 and end is ceil(7.5) = 8, so items 2 to 7 are added.
void SpanLayout::visible(geom::Scroll scroll, geom::Vec2 size, std::vector<std::size_t>& out) const {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  if (!lines) {
    const double e = extent;
    first = saturate(std::floor(scroll.y / e));
    end = saturate(std::ceil((scroll.y + static_cast<double>(size.y)) / e));
  } else {
    const auto [a, b] = lines->index.span(scroll.y, scroll.y + static_cast<double>(size.y));
    first = a;
    end = b;
  }
  end = std::min<std::uint64_t>(end, count);
  for (std::uint64_t i = first; i < end; ++i) out.push_back(static_cast<std::size_t>(i));
}

// An index at or past count gives a rectangle at the end of the list with the default extent.
geom::Rect SpanLayout::rect(std::size_t index, geom::Scroll scroll) const {
  double top = 0.0;
  double height = extent;
  if (!lines) {
    top = static_cast<double>(extent) * static_cast<double>(index);
  } else {
    top = lines->index.start(cap_line(std::min(index, count)));
    if (index < count) height = lines->index.extent_of(cap_line(index));
  }
  float w = width;
  if (auto it = fits.find(index); it != fits.end()) w = std::isnan(width) ? it->second : std::min(width, it->second);
  // Scroll is taken off in double before the change to float. A float cannot hold each whole
  // number above 16777216, so items far down would otherwise jump.
  const double y0 = top - scroll.y;
  return {{static_cast<float>(-scroll.x), static_cast<float>(y0)},
          {static_cast<float>(static_cast<double>(w) - scroll.x), static_cast<float>(y0 + height)}};
}

std::optional<std::size_t> SpanLayout::hit(geom::Pos2 point, geom::Scroll scroll) const {
  const double y = static_cast<double>(point.y) + scroll.y;
  std::size_t line = 0;
  if (!lines) {
    if (!(y >= 0.0)) return std::nullopt;
    const std::uint64_t l = saturate(std::floor(y / static_cast<double>(extent)));
    // saturate turns NaN into 0, so the quotient 0 / 0 from an extent of 0 needs its own test, or
    // it would hit item 0.
    if (std::isnan(y / static_cast<double>(extent)) || l >= count) return std::nullopt;
    line = static_cast<std::size_t>(l);
  } else {
    if (!(y >= 0.0 && y < total_extent())) return std::nullopt;
    line = lines->index.first_line(y);
    if (line >= count) return std::nullopt;
  }
  if (auto it = fits.find(line); it != fits.end()) {
    // Uses the same width as rect, so a point to the right of a narrower item is a miss.
    const float limit = std::isnan(width) ? it->second : std::min(width, it->second);
    const double x = static_cast<double>(point.x) + scroll.x;
    if (!(x < static_cast<double>(limit))) return std::nullopt;
  }
  return line;
}

// Appends the cells from left to right. Column widths are used as they are, even when a fit makes
// the item itself narrower.
void SpanLayout::cells(std::size_t index, geom::Scroll scroll, Cells& out) const {
  const geom::Rect r = rect(index, scroll);
  float x = r.min.x;
  for (const auto& [key, w] : columns) {
    out.emplace_back(key, geom::Rect{{x, r.min.y}, {x + w, r.max.y}});
    x += w;
  }
}

void SpanLayout::set_columns(std::span<const std::pair<columns::ColumnKey, float>> new_columns) {
  columns.assign(new_columns.begin(), new_columns.end());
  float sum = 0.0F;
  for (const auto& c : columns) sum += c.second;
  // Columns can widen the layout but not narrow it; a NaN width takes their sum.
  if (!std::isnan(sum) && (std::isnan(width) || sum > width)) width = sum;
}

std::optional<columns::ColumnKey> SpanLayout::column_key(std::size_t column) const {
  if (column >= columns.size()) return std::nullopt;
  return columns[column].first;
}

std::optional<std::size_t> SpanLayout::column_at(geom::Pos2 point, geom::Scroll scroll) const {
  const double x = static_cast<double>(point.x) + scroll.x;
  if (columns.empty() || !(x >= 0.0)) return std::nullopt;
  double right = 0.0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    right += columns[i].second;
    // The strict comparison gives a shared edge to the next column and skips columns of width 0.
    // With widths 100 and 50, x 100 is column 1 and x 150 is none.
    if (right > x) return i;
  }
  return std::nullopt;
}

bool SpanLayout::is_auto(std::size_t index) const {
  return lines && index < lines->measured_flags.size() && lines->measured_flags[index];
}

// Ignores items whose hint already gave a size. Each change renews the offsets after it, so
// measured is cheaper for many items at once.
void SpanLayout::set_height(std::size_t index, float e) {
  if (!is_auto(index)) return;
  lines->index.set(cap_line(index), e);
}

void SpanLayout::measured(const Measure& measure) {
  if (!lines) return;
  // The lists keep their room on the thread, so that a list measured each pass allocates nothing;
  // a measure that measures another layout meanwhile gets lists of its own.
  thread_local std::vector<std::pair<std::uint32_t, double>> kept_found;
  thread_local std::vector<LineIndex::Entry> kept_merged;
  thread_local bool in_use = false;
  std::vector<std::pair<std::uint32_t, double>> own_found;
  std::vector<LineIndex::Entry> own_merged;
  // Only the outermost call sees the flag unset and gets the kept lists; a nested one sees it set
  // and uses its own.
  const bool shared = !std::exchange(in_use, true);
  auto& found = shared ? kept_found : own_found;
  auto& merged = shared ? kept_merged : own_merged;
  found.clear();
  merged.clear();
  for (std::size_t i = 0; i < lines->measured_flags.size(); ++i) {
    if (!lines->measured_flags[i]) continue;
    // An item without a measured value keeps the extent it has.
    if (auto v = measure(i)) found.emplace_back(cap_line(i), clamp_extent(*v));
  }
  LineIndex& index = lines->index;
  // Both lists ascend by line: merge, the measured value winning for a line both hold.
  merged.reserve(index.entries.size() + found.size());
  auto keep = [&](std::uint32_t line, double e) {
    if (!merged.empty() && merged.back().line == line) {
      merged.back().extent = e;
    } else {
      merged.push_back({0.0, line, e});
    }
  };
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < index.entries.size() || b < found.size()) {
    const bool take_found = b < found.size() && (a == index.entries.size() || found[b].first <= index.entries[a].line);
    if (take_found) {
      if (found[b].first < index.lines_total) {
        // Steps over the old entry for the same line, so the measured value replaces it.
        if (a < index.entries.size() && index.entries[a].line == found[b].first) ++a;
        keep(found[b].first, found[b].second);
      }
      ++b;
    } else {
      keep(index.entries[a].line, index.entries[a].extent);
      ++a;
    }
  }
  std::erase_if(merged, [&](const LineIndex::Entry& e) { return e.extent == index.default_extent; });
  // The swap hands the old storage to the working list, which can use it again in a later call.
  index.entries.swap(merged);
  index.recompute_offsets(0);
  if (shared) in_use = false;
}

// A value limits the width used by rect and hit for this item; no value lifts the limit.
void SpanLayout::set_fit(std::size_t index, std::optional<float> w) {
  if (w) {
    fits[index] = *w;
  } else {
    fits.erase(index);
  }
}

}  // namespace tovrin_behavior::item_layout
