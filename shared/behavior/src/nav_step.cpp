/*
 * Works out where a cursor goes in an outline for one navigation key. step first places a missing
 * focus, then lets a focused section open or close, and otherwise hands the move to the rule for
 * the shape. The rules answer with an item, a column or nothing; step alone writes focus and
 * anchor, while the table rule writes the cursor's column itself. Targets must be enabled and not
 * sections, and indices saturate rather than wrap so that the bounds checks stay meaningful.
 */
#include "tovrin_behavior/nav/step.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace tovrin_behavior::nav::step {

namespace {

using Found = std::pair<bool, std::size_t>;
// The index means nothing while the flag is false, so callers must test the flag first.
constexpr Found NONE{false, 0};

bool navigable(const NavOutline& o, std::size_t i) { return o.enabled(i) && !o.is_section(i); }

Found first_navigable(const NavOutline& o) {
  const std::size_t n = o.len();
  for (std::size_t i = 0; i < n; ++i) {
    if (navigable(o, i)) return {true, i};
  }
  return NONE;
}

Found last_navigable(const NavOutline& o) {
  // The test reads i before decrementing it, so index 0 is still visited and the unsigned counter
  // never goes below it inside the loop.
  for (std::size_t i = o.len(); i-- > 0;) {
    if (navigable(o, i)) return {true, i};
  }
  return NONE;
}

// Without wrap the scan runs from c - 1 down to 0. With wrap it makes n tries and ends on c
// itself, so a lone navigable item finds itself: for n = 3 and c = 0 the order is 2, 1, 0.
Found previous_navigable(const NavOutline& o, std::size_t c, bool wrap) {
  const std::size_t n = o.len();
  if (n == 0) return NONE;
  if (!wrap) {
    for (std::size_t i = std::min(c, n); i-- > 0;) {
      if (navigable(o, i)) return {true, i};
    }
    return NONE;
  }
  // The remainder brings a position past the end back into range before the walk starts.
  std::size_t i = c % n;
  for (std::size_t tries = 0; tries < n; ++tries) {
    i = i == 0 ? n - 1 : i - 1;
    if (navigable(o, i)) return {true, i};
  }
  return NONE;
}

// Mirror of previous_navigable: with wrap, n = 3 and c = 2 it tries 0, 1, 2.
Found next_navigable(const NavOutline& o, std::size_t c, bool wrap) {
  const std::size_t n = o.len();
  if (n == 0) return NONE;
  if (!wrap) {
    for (std::size_t i = c + 1; i < n; ++i) {
      if (navigable(o, i)) return {true, i};
    }
    return NONE;
  }
  std::size_t i = c % n;
  for (std::size_t tries = 0; tries < n; ++tries) {
    i = i + 1 == n ? 0 : i + 1;
    if (navigable(o, i)) return {true, i};
  }
  return NONE;
}

// Sticks at the largest value on overflow. A wrapped sum could turn into a small index that passes
// a later bounds check.
std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

std::size_t saturating_mul(std::size_t a, std::size_t b) {
  // Dividing the maximum by a detects the overflow before multiplying; the zero test keeps that
  // division valid.
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return std::numeric_limits<std::size_t>::max();
  return a * b;
}

// Applies a signed shift to an unsigned column, stopping at 0 on the left and at the maximum on
// the right.
std::size_t add_signed(std::size_t k, std::ptrdiff_t shift) {
  if (shift >= 0) return saturating_add(k, static_cast<std::size_t>(shift));
  // Negating shift directly would overflow for the most negative value, so 1 is added before and
  // after. For shift = -3 this is 2 + 1 = 3.
  const std::size_t back = static_cast<std::size_t>(-(shift + 1)) + 1;
  return k > back ? k - back : 0;
}

// A direct target that is enabled is the answer even when it is a section; a section answers nothing.
Found direct(const NavOutline& o, std::size_t t) {
  if (t >= o.len() || !o.enabled(t)) return NONE;
  return navigable(o, t) ? Found{true, t} : NONE;
}

// Orders floats totally: -NaN < -inf < … < -0 < +0 < … < +inf < +NaN.
std::int32_t total_order_key(float f) {
  auto bits = std::bit_cast<std::int32_t>(f);
  // Negative floats have integer patterns that run opposite to their numeric order, so all bits
  // but the sign are flipped. -0 becomes -1, just under the key 0 of +0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
}

// Handles rows of differing length. Left, Right, Home and End treat the outline as one list;
// vertical moves rebuild the row table, find the row holding c and try other rows in order of
// distance.
StepResult ragged(const NavOutline& o, const NavCursor& cursor, std::size_t c, NavMove dir) {
  if (dir == NavMove::Left) {
    auto [ok, t] = previous_navigable(o, c, cursor.wrap);
    return ok ? StepResult::moved(t) : StepResult::nothing();
  }
  if (dir == NavMove::Right) {
    auto [ok, t] = next_navigable(o, c, cursor.wrap);
    return ok ? StepResult::moved(t) : StepResult::nothing();
  }
  if (dir == NavMove::Home || dir == NavMove::End) {
    auto [ok, t] = dir == NavMove::Home ? first_navigable(o) : last_navigable(o);
    return ok ? StepResult::moved(t) : StepResult::nothing();
  }
  const std::size_t n = o.len();
  // Guards an outline that keeps answering empty rows: no real outline has more rows than items plus this.
  const std::size_t row_limit = saturating_add(n, 65536);
  std::vector<std::pair<std::size_t, std::size_t>> rows;  // (start, length)
  std::size_t start = 0;
  std::optional<std::size_t> row_of_c;
  for (std::size_t r = 0;; ++r) {
    const auto len = r < row_limit ? o.row_len(r) : std::nullopt;
    if (!len) break;
    rows.emplace_back(start, *len);
    // c >= start is checked first so the subtraction cannot wrap, and comparing the difference
    // avoids adding start and length. An empty row never matches.
    if (!row_of_c && c >= start && c - start < *len) row_of_c = r;
    start = saturating_add(start, *len);
  }
  // The row lengths do not cover c, so there is no column to start from.
  if (!row_of_c) return StepResult::unplaced();
  const std::size_t r = *row_of_c;
  const std::size_t count = rows.size();
  const std::size_t k = c - rows[r].first;

  std::vector<std::size_t> candidates;
  switch (dir) {
    case NavMove::Up:
      for (std::size_t q = r; q-- > 0;) candidates.push_back(q);
      break;
    case NavMove::Down:
      for (std::size_t q = r + 1; q < count; ++q) candidates.push_back(q);
      break;
    case NavMove::PageUp: {
      // Starts a page away and continues to the top if that row offers nothing: from row 5 with
      // page 2 the order is 3, 2, 1, 0.
      const std::size_t first = r > cursor.page ? r - cursor.page : 0;
      for (std::size_t q = first + 1; q-- > 0;) candidates.push_back(q);
      break;
    }
    default: {
      // A jump past the end lands on the last row. rows is not empty here because the row of c was
      // found, so count - 1 is valid.
      const std::size_t first = std::min(saturating_add(r, cursor.page), count - 1);
      for (std::size_t q = first; q < count; ++q) candidates.push_back(q);
      break;
    }
  }
  for (const std::size_t q : candidates) {
    const auto [q_start, q_len] = rows[q];
    if (q_len == 0) continue;
    // column_shift aligns the columns of the two rows, and the result is then held to the row's
    // last item. Column 6 with no shift lands on index 3 of a four-item row.
    const std::size_t kq = add_signed(k, o.column_shift(r, q));
    const std::size_t t = q_start + std::min(kq, q_len - 1);
    // The row lengths come from the outline separately from its item count, so t is checked
    // against n before it is used.
    if (t < n && navigable(o, t)) return StepResult::moved(t);
  }
  return StepResult::nothing();
}

// Left, Right and plain Home and End move between columns of the same row; the other moves change
// the row through linear.
StepResult table(const NavOutline& o, NavCursor& cursor, std::size_t c, NavMove dir, MoveMods mods) {
  const std::size_t cols = o.columns();
  const std::size_t last = cols > 0 ? cols - 1 : 0;
  const std::size_t stored = cursor.column;
  // The stored column can be stale after columns were removed. A stored 9 in a five-column table
  // is treated as 4, and Left then goes to 3.
  const std::size_t k = std::min(stored, last);
  switch (dir) {
    case NavMove::Left:
      cursor.column = k > 0 ? k - 1 : 0;
      return cursor.column != stored ? StepResult::column(cursor.column) : StepResult::nothing();
    case NavMove::Right:
      cursor.column = std::min(k + 1, last);
      return stored < last ? StepResult::column(cursor.column) : StepResult::nothing();
    case NavMove::Home:
      // The command modifier turns Home from the first column into the first navigable row; End
      // works the same way for the last.
      if (mods.command != 0) {
        auto [ok, t] = first_navigable(o);
        return ok ? StepResult::moved(t) : StepResult::nothing();
      }
      cursor.column = 0;
      return k != 0 ? StepResult::column(0) : StepResult::nothing();
    case NavMove::End:
      if (mods.command != 0) {
        auto [ok, t] = last_navigable(o);
        return ok ? StepResult::moved(t) : StepResult::nothing();
      }
      cursor.column = last;
      return stored < last ? StepResult::column(last) : StepResult::nothing();
    default: {
      auto [ok, t] = linear(o, cursor.page, cursor.wrap, c, dir);
      return ok ? StepResult::moved(t) : StepResult::nothing();
    }
  }
}

// Picks the neighbour by geometry, comparing rectangle centres. Items without a rectangle are
// skipped, and a focused item without one gives no starting point.
StepResult spatial(const NavOutline& o, std::size_t c, NavMove dir) {
  const auto here = o.rect(c);
  if (!here) return StepResult::unplaced();
  if (dir == NavMove::Home || dir == NavMove::End) {
    auto [ok, t] = dir == NavMove::Home ? first_navigable(o) : last_navigable(o);
    return ok ? StepResult::moved(t) : StepResult::nothing();
  }
  const geom::Pos2 p = here->center();
  std::optional<std::size_t> best;
  std::int32_t best_key = 0;
  const std::size_t n = o.len();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == c || !navigable(o, i)) continue;
    const auto r = o.rect(i);
    if (!r) continue;
    const geom::Vec2 d = r->center() - p;
    float along = 0.0F;
    float across = 0.0F;
    switch (dir) {
      case NavMove::Left: along = -d.x; across = d.y; break;
      case NavMove::Right: along = d.x; across = d.y; break;
      case NavMove::Up:
      case NavMove::PageUp: along = -d.y; across = d.x; break;
      default: along = d.y; across = d.x; break;
    }
    // Written as a negation so that a NaN distance is rejected too, along with items level with or
    // behind the start.
    if (!(along > 0.0F)) continue;
    // Sideways distance costs double. An item 100 ahead and 10 aside scores 120 and beats one 60
    // ahead and 40 aside, which scores 140. The integer key gives even a NaN score a definite
    // place.
    const std::int32_t key = total_order_key(along + 2.0F * std::fabs(across));
    // The strict comparison leaves a tie with the lower index.
    if (!best || key < best_key) {
      best = i;
      best_key = key;
    }
  }
  return best ? StepResult::moved(*best) : StepResult::nothing();
}

}  // namespace

std::pair<bool, std::size_t> linear(const NavOutline& o, std::size_t page, bool wrap, std::size_t c, NavMove dir) {
  switch (dir) {
    case NavMove::Left:
    case NavMove::Up: return previous_navigable(o, c, wrap);
    case NavMove::Right:
    case NavMove::Down: return next_navigable(o, c, wrap);
    case NavMove::PageUp:
    case NavMove::PageDown: {
      const bool up = dir == NavMove::PageUp;
      std::size_t pos = c;
      // A page counts navigable items, not positions, and stops early at the edge: with page 10
      // and four items left it moves four.
      for (std::size_t k = 0; k < page; ++k) {
        const auto [ok, t] = up ? previous_navigable(o, pos, false) : next_navigable(o, pos, false);
        if (!ok) break;
        pos = t;
      }
      // Paging wraps only when it could not move at all. Without wrap the unchanged position is
      // returned as found, and step reports that as nothing.
      if (pos == c && wrap) return up ? previous_navigable(o, c, true) : next_navigable(o, c, true);
      return {true, pos};
    }
    case NavMove::Home: return first_navigable(o);
    case NavMove::End: return last_navigable(o);
  }
  return NONE;
}

// Works on virtual cells: the first row may begin with lead blank cells, so item c sits in cell c
// + lead. With 7 columns and a lead of 3, item 5 is in cell 8, which is column 1 of the second
// row.
std::pair<bool, std::size_t> grid(const NavOutline& o, std::size_t page, bool wrap, std::size_t c, NavMove dir,
                                  MoveMods mods, std::size_t columns, bool flow) {
  const std::size_t n = o.len();
  if (n == 0) return NONE;
  const std::size_t cols = std::max<std::size_t>(columns, 1);
  const auto first_column = o.first_column();
  const std::size_t lead = first_column ? *first_column % cols : 0;
  const std::size_t v = saturating_add(c, lead);
  const std::size_t col = v % cols;
  const std::size_t row_start = v - col;
  switch (dir) {
    case NavMove::Left:
      // A plain grid stops at the row's edge, while a flow grid runs on into the neighbouring row.
      if (!flow && col == 0) return NONE;
      return previous_navigable(o, c, wrap);
    case NavMove::Right:
      if (!flow && col == cols - 1) return NONE;
      return next_navigable(o, c, wrap);
    case NavMove::Up:
      if (c < cols) return NONE;
      // Items one row apart differ by exactly cols, so the lead cancels out. A disabled target
      // ends the move; the row above it is not tried.
      return navigable(o, c - cols) ? Found{true, c - cols} : NONE;
    case NavMove::Down:
      // Comparing cols with n - c tests for the end without computing a sum that could overflow.
      if (c >= n || cols >= n - c) return NONE;
      return navigable(o, c + cols) ? Found{true, c + cols} : NONE;
    case NavMove::PageUp: {
      const std::size_t span = saturating_mul(page, cols);
      if (c >= span && navigable(o, c - span)) return {true, c - span};
      // Falls back to the topmost item in the same column. Columns under the lead's blanks start
      // one row lower: with 7 columns and a lead of 3, column 1 gives 8 - 3 = item 5, and column 4
      // gives item 1.
      return direct(o, (col < lead ? col + cols : col) - lead);
    }
    case NavMove::PageDown: {
      const std::size_t span = saturating_mul(page, cols);
      if (span < n && c < n - span && navigable(o, c + span)) return {true, c + span};
      const std::size_t last_v = saturating_add(n - 1, lead);
      const std::size_t target_v = saturating_add(last_v - last_v % cols, col);
      // Falls back to the last row, or to the last item where that row is too short. With 20
      // items, 7 columns and a lead of 3 the last cell is 22 in a row starting at 21: column 0
      // gives item 18, column 4 gives item 19.
      const std::size_t target = target_v > last_v ? n - 1 : (target_v >= lead ? target_v - lead : 0);
      return direct(o, target);
    }
    case NavMove::Home:
      // Without a known first column, Home and End act on the whole outline even without the
      // command modifier.
      if (mods.command != 0 || !first_column) return first_navigable(o);
      // In the first row the blank cells precede item 0, so row_start is smaller than lead and the
      // answer is item 0.
      return direct(o, row_start >= lead ? row_start - lead : 0);
    case NavMove::End: {
      if (mods.command != 0 || !first_column) return last_navigable(o);
      const std::size_t end_v = saturating_add(row_start, cols - 1);
      return direct(o, std::min(end_v >= lead ? end_v - lead : 0, n - 1));
    }
  }
  return NONE;
}

StepResult step(NavShape shape, const NavOutline& o, NavCursor& cursor, NavMove dir, MoveMods mods) {
  const std::size_t n = o.len();
  if (n == 0) return StepResult::nothing();
  const bool extend = mods.extend != 0;

  // The first key only places the focus, at the end for backward moves and at the start for the
  // others. An extending move also anchors there.
  if (!cursor.focus) {
    const bool from_end = dir == NavMove::Left || dir == NavMove::Up || dir == NavMove::PageUp || dir == NavMove::End;
    const auto [ok, t] = from_end ? last_navigable(o) : first_navigable(o);
    if (!ok) return StepResult::nothing();
    cursor.focus = t;
    cursor.anchor = extend ? std::optional<std::size_t>(t) : std::nullopt;
    return StepResult::moved(t);
  }
  // The outline may have shrunk since the focus was stored, so a position past the end counts as
  // the last item.
  const std::size_t c = std::min(*cursor.focus, n - 1);

  using Kind = NavShape::Kind;
  // A section is never a move target but can still be the focus. Tables and spatial layouts are
  // left out because Left and Right go to their own rules there.
  if (shape.kind != Kind::Table && shape.kind != Kind::Spatial && o.is_section(c) && o.has_children(c)) {
    if (dir == NavMove::Right && !o.open(c)) return StepResult::open(c);
    if (dir == NavMove::Left && o.open(c)) return StepResult::close(c);
  }

  auto as_result = [](Found f) { return f.first ? StepResult::moved(f.second) : StepResult::nothing(); };
  StepResult r;
  switch (shape.kind) {
    case Kind::Linear: r = as_result(linear(o, cursor.page, cursor.wrap, c, dir)); break;
    case Kind::Tree:
      if (dir == NavMove::Left) {
        if (o.has_children(c) && o.open(c)) {
          r = StepResult::close(c);
        } else if (o.depth(c) == 0) {
          // Depth 0 has no parent, and stopping here also keeps the unsigned subtraction below
          // from wrapping.
          r = StepResult::nothing();
        } else {
          const std::size_t parent_depth = o.depth(c) - 1;
          r = StepResult::nothing();
          // Walks back to the nearest navigable item one level shallower than c.
          for (std::size_t t = c; t-- > 0;) {
            if (o.depth(t) == parent_depth && navigable(o, t)) {
              r = StepResult::moved(t);
              break;
            }
          }
        }
      } else if (dir == NavMove::Right) {
        if (!o.has_children(c)) {
          r = StepResult::nothing();
        } else if (!o.open(c)) {
          r = StepResult::open(c);
        } else {
          r = as_result(next_navigable(o, c, cursor.wrap));
        }
      } else {
        r = as_result(linear(o, cursor.page, cursor.wrap, c, dir));
      }
      break;
    case Kind::FlowGrid:
    case Kind::Grid:
      r = as_result(grid(o, cursor.page, cursor.wrap, c, dir, mods, shape.columns, shape.kind == Kind::FlowGrid));
      break;
    case Kind::Ragged: r = ragged(o, cursor, c, dir); break;
    case Kind::Table: r = table(o, cursor, c, dir, mods); break;
    case Kind::Spatial: r = spatial(o, c, dir); break;
  }

  // An extending move keeps an existing anchor or starts one at the position before the move; any
  // other move drops it. Extending twice downward from 3 leaves the anchor at 3 and the focus at
  // 5.
  auto set_anchor = [&] { cursor.anchor = extend ? std::optional<std::size_t>(cursor.anchor.value_or(c)) : std::nullopt; };
  if (r.code == StepResult::Code::Moved) {
    set_anchor();
    cursor.focus = r.index;
    // Landing on the starting item counts as nothing for the caller, but the anchor and focus have
    // already been updated.
    return r.index != c ? r : StepResult::nothing();
  }
  // Opening, closing and empty results leave the anchor as it was.
  if (r.code == StepResult::Code::Column) set_anchor();
  return r;
}

}  // namespace tovrin_behavior::nav::step
