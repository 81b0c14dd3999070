/*
 * Decides which items of a row are shown, how wide they are drawn and which are hidden when the
 * row is too narrow. fit shrinks items towards a least width through squeeze before it hides one,
 * fit_whole shows items at full width or hides them, apart from a kept item that may be cut, and
 * fit_items compacts items and then drops them. All three list indices in ascending order and keep
 * no state between calls.
 */
#include "tovrin_behavior/fit.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_behavior::fit {

namespace {

constexpr float MAX_LENGTH = 1'000'000.0F;

// NaN and both infinities become 0, so an infinite room counts as no room at all. Finite values
// end up between 0 and MAX_LENGTH.
float sanitise(float v) {
  if (!std::isfinite(v)) return 0.0F;
  return std::clamp(v, 0.0F, MAX_LENGTH);
}

std::vector<float> sanitised(std::span<const float> widths) {
  std::vector<float> out(widths.begin(), widths.end());
  for (float& w : out) w = sanitise(w);
  return out;
}

double sum(const std::vector<float>& widths) {
  double s = 0.0;
  for (const float w : widths) s += w;
  return s;
}

float width_at(std::span<const float> widths, std::size_t i) { return i < widths.size() ? widths[i] : 0.0F; }

// Each index in showing must be below n, since shown[i] is written without a check; the pairs may
// come in any order.
std::vector<std::size_t> complement(std::size_t n, const std::vector<std::pair<std::size_t, float>>& showing) {
  std::vector<bool> shown(n, false);
  for (const auto& [i, w] : showing) shown[i] = true;
  std::vector<std::size_t> hidden;
  for (std::size_t i = 0; i < n; ++i) {
    if (!shown[i]) hidden.push_back(i);
  }
  return hidden;
}

void sort_by_index(std::vector<std::pair<std::size_t, float>>& showing) {
  std::sort(showing.begin(), showing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

Fitted all_shown(const std::vector<float>& w) {
  Fitted out;
  for (std::size_t i = 0; i < w.size(); ++i) out.showing.emplace_back(i, w[i]);
  return out;
}

}  // namespace

// Widths at or below least stay whole and wider ones are cut to one common level, found by
// bisection between least and the widest. Widths 100, 50 and 20 with room 120 and least 10 bring
// the level close to 50, giving about 50, 50 and 20.
std::vector<std::pair<std::size_t, float>> squeeze(std::span<const float> widths, std::span<const std::size_t> order,
                                                   float room, float least) {
  float top = least;
  double total = 0.0;
  for (const std::size_t i : order) {
    const float w = width_at(widths, i);
    if (!std::isnan(w)) top = std::max(top, w);
    total += w;
  }
  float level = top;
  if (!(total <= room)) {
    float lo = least;
    float hi = top;
    for (int round = 0; round < 32; ++round) {
      const float mid = lo + (hi - lo) * 0.5F;
      double s = 0.0;
      for (const std::size_t i : order) {
        const float w = width_at(widths, i);
        s += std::min(w, std::max(std::min(w, least), mid));
      }
      // lo moves only to levels whose sum fits, which is why it becomes the final level. If even
      // the least widths are too much, lo stays at least.
      if (room >= s) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    level = lo;
  }
  std::vector<std::pair<std::size_t, float>> out;
  out.reserve(order.size());
  float left = std::max(room, 0.0F);
  for (const std::size_t i : order) {
    const float w = width_at(widths, i);
    // left is what earlier entries have not used, so when the least widths do not fit, later
    // entries in order shrink, down to 0.
    const float drawn = std::min(std::min(w, std::max(std::min(w, least), level)), left);
    out.emplace_back(i, drawn);
    left = std::max(left - drawn, 0.0F);
  }
  return out;
}

Fitted fit(std::span<const float> raw, std::size_t keep, bool prefix, float room_in, float least_in, float reserve_in) {
  const std::vector<float> w = sanitised(raw);
  const float room = sanitise(room_in);
  const float least = sanitise(least_in);
  const float reserve = sanitise(reserve_in);
  const std::size_t n = w.size();
  if (n == 0) return {};
  if (sum(w) <= room) return all_shown(w);
  if (n == 1) return Fitted{{{0, room}}, {}, 0.0F};
  const std::size_t k = std::min(keep, n - 1);
  auto least_of = [&](std::size_t i) { return std::min(w[i], least); };

  Fitted out;
  if (prefix) {
    const float f = w[k];
    std::vector<std::size_t> others;
    double g = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      others.push_back(i);
      g += least_of(i);
    }
    float r = 0.0F;
    if (room >= f + g) {
      out.showing = squeeze(w, others, room - f, least);
    } else {
      r = std::min(reserve, room);
      const float left = std::max(room - r - f, 0.0F);
      std::vector<std::size_t> run;
      double s = 0.0;
      for (const std::size_t i : others) {
        // Stopping at the first item that does not fit keeps the run unbroken, even if a later,
        // narrower item would fit.
        if (s + least_of(i) > left) break;
        s += least_of(i);
        run.push_back(i);
      }
      out.showing = squeeze(w, run, left, least);
    }
    out.showing.emplace_back(k, std::min(f, room - r));
    sort_by_index(out.showing);
    out.hidden = complement(n, out.showing);
    out.reserve = r;
    return out;
  }

  double v = 0.0;
  for (std::size_t i = 0; i < n; ++i) v += least_of(i);
  if (room >= v) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    out.showing = squeeze(w, all, room, least);
    return out;
  }
  const float r = std::min(reserve, room);
  const float left = room - r;
  // The kept item is counted before the others, so they cannot crowd it out. Three widths of 100
  // with least 40, room 100, reserve 20 and keep 0 leave 80: items 0 and 1 get 40 each and item 2
  // is hidden.
  std::vector<std::size_t> chosen{k};
  double s = least_of(k);
  for (std::size_t i = 0; i < n; ++i) {
    // An item that does not fit is passed over here, and later ones are still tried.
    if (i == k || s + least_of(i) > left) continue;
    s += least_of(i);
    chosen.push_back(i);
  }
  std::sort(chosen.begin(), chosen.end());
  out.showing = squeeze(w, chosen, left, least);
  out.hidden = complement(n, out.showing);
  out.reserve = r;
  return out;
}

Fitted fit_whole(std::span<const float> raw, std::size_t keep, const std::vector<bool>& pinned, float room_in,
                 float reserve_in) {
  Fitted out;
  fit_whole(raw, keep, pinned, room_in, reserve_in, out);
  return out;
}

void fit_whole(std::span<const float> raw, std::size_t keep, const std::vector<bool>& pinned, float room_in,
               float reserve_in, Fitted& out) {
  out.showing.clear();
  out.hidden.clear();
  out.reserve = 0.0F;
  const auto w = [&](std::size_t i) { return sanitise(raw[i]); };
  const float room = sanitise(room_in);
  const float reserve = sanitise(reserve_in);
  const std::size_t n = raw.size();
  if (n == 0) return;
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) total += w(i);
  if (total <= room) {
    for (std::size_t i = 0; i < n; ++i) out.showing.emplace_back(i, w(i));
    return;
  }
  if (n == 1) {
    out.showing.emplace_back(0, std::min(w(0), room));
    return;
  }
  const std::size_t k = std::min(keep, n - 1);
  const float r = std::min(reserve, room);
  const float left = room - r;
  const float kept = std::min(w(k), left);
  out.showing.emplace_back(k, kept);
  float u = left - kept;
  auto is_pinned = [&](std::size_t j) { return j < pinned.size() && pinned[j]; };
  for (const bool pass_pinned : {true, false}) {
    for (std::size_t j = 0; j < n; ++j) {
      if (j == k || is_pinned(j) != pass_pinned) continue;
      // This ends only the current pass, so unpinned items get their turn after a pinned one
      // fails. Widths 50, 40, 30 and 20 with keep 0, item 3 pinned, room 120 and reserve 20 show
      // items 0 and 3; item 1 does not fit the last 30, so item 2 stays hidden too.
      if (u < w(j)) break;
      out.showing.emplace_back(j, w(j));
      u -= w(j);
    }
  }
  sort_by_index(out.showing);
  // The complement of the shown indices, which are ascending and distinct.
  std::size_t s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (s < out.showing.size() && out.showing[s].first < i) ++s;
    if (s < out.showing.size() && out.showing[s].first == i) continue;
    out.hidden.push_back(i);
  }
  out.reserve = r;
}

// Compacting runs to its end before the first drop, and both work from the last item to the first.
// The row can still be wider than room when no compactable or Droppable item is left.
ItemsFit fit_items(std::span<const FitItem> items, float room, float gap, float group_gap, float overflow) {
  auto clean = [](float v) { return std::isfinite(v) ? std::max(v, 0.0F) : 0.0F; };
  const std::size_t n = items.size();
  std::vector<bool> shown(n);
  std::vector<bool> compacted(n, false);
  for (std::size_t i = 0; i < n; ++i) shown[i] = items[i].keep != FitKeep::Absent;
  const float gap_c = clean(gap);
  const float group_gap_c = clean(group_gap);
  const bool has_overflow = std::isfinite(overflow);
  const float overflow_c = clean(overflow);

  auto row_width = [&] {
    double total = 0.0;
    bool any_shown = false;
    bool any_hidden = false;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!shown[i]) {
        any_hidden = true;
        continue;
      }
      if (any_shown) total += items[previous].group == items[i].group ? gap_c : group_gap_c;
      total += compacted[i] ? clean(items[i].compact_width) : clean(items[i].width);
      any_shown = true;
      previous = i;
    }
    if (any_hidden) {
      if (has_overflow) total += overflow_c;
      if (any_shown) total += gap_c;
    }
    return total;
  };
  const double room_c = clean(room);

  while (row_width() > room_c) {
    std::size_t i = n;
    while (i-- > 0) {
      if (shown[i] && items[i].compactable && !compacted[i]) break;
    }
    // A search that finds nothing lets the last i-- wrap from 0 to the largest value, which is
    // tested here.
    if (i == static_cast<std::size_t>(-1)) break;
    compacted[i] = true;
  }
  while (row_width() > room_c) {
    std::size_t i = n;
    while (i-- > 0) {
      if (shown[i] && items[i].keep == FitKeep::Droppable) break;
    }
    if (i == static_cast<std::size_t>(-1)) break;
    // The row is measured again after each drop because hiding also costs width. Three items of 50
    // in one group with gap 10 take 170; with overflow 20, dropping one still leaves 140, not 110.
    shown[i] = false;
  }
  ItemsFit out;
  for (std::size_t i = 0; i < n; ++i) {
    if (shown[i]) {
      out.showing.push_back(i);
      if (compacted[i]) out.compacted.push_back(i);
    } else {
      out.hidden.push_back(i);
    }
  }
  return out;
}

}  // namespace tovrin_behavior::fit
