// Deciding a shrinking row's widths: narrow toward the declared widths, then drop what still does not fit.

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_ui_contract/layout/body.hpp"

namespace tovrin_ui_contract::layout::body {

namespace {
// What an item can give; an infinite width that gives nothing gives 0, not NaN.
float shrink_give(float from, float to) { return from == to ? 0.0F : from - to; }
}  // namespace

// Each item pairs its present width with the narrowest width it may take. The present widths come
// back unchanged when the row fits, when nothing can give, or when giving everything would still
// leave half a unit or more over. A row is therefore never narrowed in vain, and callers must not
// read an unchanged result as a fit.
std::vector<float> shrink_widths(std::span<const std::pair<float, float>> items, bool last_first, float fixed,
                                 float room) {
  float naturals = 0.0F;
  float give = 0.0F;
  std::vector<float> out;
  out.reserve(items.size());
  for (const auto& [n, t] : items) {
    naturals += n;
    give += shrink_give(n, t);
    out.push_back(n);
  }
  float over = fixed + naturals - room;
  if (over <= 0.0F || give <= 0.0F || over - give >= 0.5F) return out;
  if (last_first) {
    // The last item gives all it can before the one in front is touched. With items (100, 60) and
    // (80, 50), nothing fixed and a room of 140, over is 40: the last gives 30 and ends at 50, the
    // first gives 10 and ends at 90.
    for (std::size_t i = items.size(); i-- > 0;) {
      const float g = std::fmin(over, shrink_give(items[i].first, items[i].second));
      out[i] = items[i].first - g;
      over -= g;
    }
    return out;
  }
  // Every item gives the same share of what it can. With items (100, 60) and (50, 50), 10 fixed
  // and a room of 130, over is 30 and give is 40, so f is 0.75 and the widths are 70 and 50. The
  // cap at 1 matters when over passes give by less than half a unit: without it, items would go
  // below their narrowest width.
  const float f = std::fmin(over / give, 1.0F);
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = items[i].first - shrink_give(items[i].first, items[i].second) * f;
  return out;
}

// Yielding items give up their width before the others lose any. `yields` needs one entry per
// item, in the same order. When the row fits or the yielding items have nothing to give, all items
// shrink together instead.
std::vector<float> shrink_widths_in_turn(std::span<const std::pair<float, float>> items, const std::vector<bool>& yields,
                                         bool last_first, float fixed, float room) {
  std::vector<std::pair<float, float>> y_items;
  std::vector<std::pair<float, float>> o_items;
  float targets = fixed;
  float y_give = 0.0F;
  float o_targets = 0.0F;
  for (std::size_t i = 0; i < items.size(); ++i) {
    targets += items[i].first;
    if (yields[i]) {
      y_items.push_back(items[i]);
      y_give += shrink_give(items[i].first, items[i].second);
    } else {
      o_items.push_back(items[i]);
      o_targets += items[i].first;
    }
  }
  if (targets - room <= 0.0F || y_items.empty() || y_give <= 0.0F) {
    return shrink_widths(items, last_first, fixed, room);
  }
  std::vector<float> y_widths;
  // The narrowest widths are set directly here, since shrink_widths would hand back the unshrunk
  // ones once the excess passes the give by half a unit. With a yielding (100, 40), another (100,
  // 80) and a room of 130, the excess of 70 beats the give of 60: the first ends at 40 and the
  // other shrinks to 90.
  if (targets - room >= y_give) {
    for (const auto& p : y_items) y_widths.push_back(p.second);
  } else {
    y_widths = shrink_widths(y_items, last_first, fixed + o_targets, room);
  }
  float y_sum = 0.0F;
  for (const float w : y_widths) y_sum += w;
  const std::vector<float> o_widths = shrink_widths(o_items, last_first, fixed + y_sum, room);
  std::vector<float> out;
  out.reserve(items.size());
  std::size_t yi = 0;
  std::size_t oi = 0;
  // Both groups kept their relative order, so two running indices put the widths back in the order
  // of the items.
  for (std::size_t i = 0; i < items.size(); ++i) out.push_back(yields[i] ? y_widths[yi++] : o_widths[oi++]);
  return out;
}

std::vector<Decision> shrink_or_drop(std::span<const ShrinkInput> children, const ShrinkRow& row) {
  const std::size_t n = children.size();
  // Widths a report cannot have: a NaN natural takes no room, a NaN least or floor gives nothing.
  std::vector<ShrinkInput> in(children.begin(), children.end());
  // The natural width is repaired before the others because they fall back to it, and because
  // clamp needs an upper bound that is not below 0.
  for (auto& c : in) {
    if (std::isnan(c.natural) || c.natural < 0.0F) c.natural = 0.0F;
    if (std::isnan(c.floor)) c.floor = c.natural;
    if (std::isnan(c.least)) c.least = c.natural;
    c.floor = std::clamp(c.floor, 0.0F, c.natural);
  }
  std::vector<bool> kept(n, true);
  float fixed = row.fixed;
  const auto kept_sum = [&](auto field) {
    float s = 0.0F;
    for (std::size_t i = 0; i < n; ++i) {
      if (kept[i]) s += field(in[i]);
    }
    return s;
  };
  // Dropping by priority measures against the tighter of the two bounds, while the steps after it
  // use the room alone. fmin passes over a NaN on either side.
  const float bound = std::fmin(row.room, row.limit);
  while (kept_sum([](const ShrinkInput& c) { return c.natural; }) + fixed - bound >= 0.5F) {
    std::optional<std::uint8_t> lowest;
    for (std::size_t i = 0; i < n; ++i) {
      if (kept[i] && in[i].priority && (!lowest || *in[i].priority < *lowest)) lowest = in[i].priority;
    }
    if (!lowest) break;
    // Among equal priorities the child nearest the end goes first. A child without a priority is
    // never dropped by this loop.
    for (std::size_t i = n; i-- > 0;) {
      if (kept[i] && in[i].priority == lowest) {
        kept[i] = false;
        break;
      }
    }
    // A dropped child takes one gap with it. Three naturals of 50 with 16 fixed and a gap of 8
    // need 166; after one drop the row needs 100 + 8 = 108.
    fixed -= row.gap;
  }
  if (row.drop_yielding) {
    // Floors are compared here, not naturals: a yielding child goes only when the row would not
    // fit even with every kept child at its floor.
    while (kept_sum([](const ShrinkInput& c) { return c.floor; }) + fixed - row.room >= 0.5F) {
      bool dropped = false;
      for (std::size_t i = n; i-- > 0;) {
        if (kept[i] && in[i].yields) {
          kept[i] = false;
          dropped = true;
          break;
        }
      }
      if (!dropped) break;
      fixed -= row.gap;
    }
  }

  std::vector<std::pair<float, float>> first_pairs;
  std::vector<std::pair<float, float>> second_pairs;
  std::vector<bool> yields;
  float naturals = 0.0F;
  float give1 = 0.0F;
  float give2 = 0.0F;
  for (std::size_t i = 0; i < n; ++i) {
    if (!kept[i]) continue;
    const ShrinkInput& c = in[i];
    // The first stage stops at the least width, held between floor and natural; the second goes on
    // from there to the floor. Natural 100, least 60 and floor 40 give the pairs (100, 60) and
    // (60, 40).
    const float target = std::fmin(std::fmax(c.least, c.floor), c.natural);
    first_pairs.emplace_back(c.natural, target);
    second_pairs.emplace_back(target, c.floor);
    yields.push_back(c.yields);
    naturals += c.natural;
    give1 += shrink_give(c.natural, target);
    give2 += shrink_give(target, c.floor);
  }
  const float over = naturals + fixed - row.room;
  std::vector<float> widths;
  // The first stage is enough when it leaves less than half a unit over, which includes a row that
  // already fits. If both stages together fall short, the naturals stand and the row overflows.
  // Otherwise the second stage starts from the targets, as if the first had been used up.
  if (over - give1 < 0.5F) {
    widths = shrink_widths(first_pairs, row.last_first, fixed, row.room);
  } else if (over - give1 - give2 >= 0.5F) {
    for (const auto& p : first_pairs) widths.push_back(p.first);
  } else {
    widths = shrink_widths_in_turn(second_pairs, yields, row.last_first, fixed, row.room);
  }
  // A NaN room leaves every comparison false: the naturals then stand.
  if (std::isnan(over)) {
    widths.clear();
    for (const auto& p : first_pairs) widths.push_back(p.first);
  }

  std::vector<Decision> out;
  out.reserve(n);
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!kept[i]) {
      out.push_back({0.0F, true, true});
      continue;
    }
    // `widths` has entries for kept children only, so k moves on separately from i, while the
    // result still has one decision per child.
    const float w = widths[k++];
    out.push_back({w, false, in[i].natural - w >= 0.5F});
  }
  return out;
}

// Picks a level for each ladder of widths so that their sum fits. Ladders step down one level at a
// time, the last ladder first, until the total fits or no level is left. An empty ladder counts as
// width 0 and stays at level 0.
std::vector<std::size_t> plan_levels(std::span<const std::vector<float>> ladders, float available) {
  const auto at = [&](std::size_t i, std::size_t j) {
    const auto& l = ladders[i];
    if (l.empty()) return 0.0F;
    return l[std::min(j, l.size() - 1)];
  };
  std::vector<std::size_t> levels(ladders.size(), 0);
  float total = 0.0F;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < ladders.size(); ++i) {
    total += at(i, 0);
    if (!ladders[i].empty()) depth = std::max(depth, ladders[i].size() - 1);
  }
  for (std::size_t j = 1; j <= depth; ++j) {
    for (std::size_t i = ladders.size(); i-- > 0;) {
      if (total <= available) break;
      if (j < ladders[i].size()) {
        total += at(i, j) - at(i, levels[i]);
        levels[i] = j;
      }
    }
  }
  // A late large step can free more than was needed, so earlier steps are taken back where they
  // fit. With ladders {100, 40} and {50, 45} and 100 available, both step down to a total of 85;
  // the second then returns to 50 for a total of 90, giving levels 1 and 0.
  for (std::size_t i = 0; i < ladders.size(); ++i) {
    while (levels[i] > 0) {
      const float candidate = total - at(i, levels[i]) + at(i, levels[i] - 1);
      // Written as a negation so that a NaN candidate, as from infinity minus infinity, also stops
      // the climb.
      if (!(candidate <= available) || !std::isfinite(candidate)) break;
      levels[i] -= 1;
      total = candidate;
    }
  }
  return levels;
}

}  // namespace tovrin_ui_contract::layout::body
