/*
 * Fits a strip's tabs, fading ghosts and end controls into one row and keeps the places that
 * result. A setter that sees a change ends in refit(), which recomputes all places from the stored
 * widths, view, height and fitting; visible() and hit() just read the arrays it filled. Height
 * matters to the horizontal fit too, because it sets the width of the overflow control. The
 * outcome also goes to a shared report that others can read.
 */
#include "tovrin_ui_widgets/tabs/strip/layout.hpp"

#include <algorithm>
#include <cmath>

#include <tovrin_behavior/fit.hpp>

#include "tovrin_ui_contract/widget_calls.hpp"

namespace tovrin_ui_widgets::tabs::strip {

namespace strip_layout_local {

namespace fit = tovrin_behavior::fit;

constexpr float WIDTH_EPSILON = 1.1920929e-7F;

// Sizes enter sums and fits as finite, non-negative numbers.
float clean(float v) { return std::isfinite(v) ? std::max(v, 0.0F) : 0.0F; }

// A larger of two sizes that keeps the other when one is not a number.
float larger(float a, float b) {
  // std::max returns its first argument when the comparison involves a NaN, so a NaN in a would
  // win without this check.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

// A NaN on either side makes the comparison false and so counts as not moved.
bool moved(float now, float before) { return std::fabs(now - before) > WIDTH_EPSILON; }

// The fit names its results by lane position; this record leads back from there to a tab or a
// ghost.
struct Lane {
  bool ghost = false;
  std::size_t index = 0;  // the tab's index, or the ghost's entry in `fading`
};

// A context that is already gone counts as not measuring, so refit() then publishes its report.
bool measuring(const gui::WeakContext& weak) {
  const auto ctx = weak.lock();
  return ctx && tovrin_ui_contract::widget::measuring(*ctx);
}

}  // namespace strip_layout_local
using namespace strip_layout_local;

StripLayout::StripLayout(std::size_t count, Fitting fitting, SharedReport report, gui::WeakContext ctx, float view,
                         float height)
    : fitting_(std::move(fitting)), report_(std::move(report)), ctx_(std::move(ctx)), view_(clean(view)),
      height_(clean(height)) {
  // Tabs start with an even share until real widths arrive: a view of 300 with 4 tabs gives 75
  // each.
  const float share = count > 0 ? view_ / static_cast<float>(count) : 0.0F;
  // The comparison turns a negative zero into a plain zero.
  widths_.assign(count, share != 0.0F ? share : 0.0F);
  least_.assign(count, 0.0F);
  refit();
}

// Scroll and view are ignored because the fit has already decided which tabs show. Indices are
// appended in ascending order, and out is not cleared first.
void StripLayout::visible(Scroll, Vec2, std::vector<std::size_t>& out) const {
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i]) out.push_back(i);
  }
}

StripLayout::Rect StripLayout::rect(std::size_t index, Scroll scroll) const {
  const float x = start(index) - static_cast<float>(scroll.x);
  return Rect{{x, 0.0F}, {x + shown_width(index), height_}};
}

std::optional<std::size_t> StripLayout::hit(Pos2 point, Scroll scroll) const {
  // The range test is negated as a whole so that a NaN y gives no hit.
  if (widths_.empty() || !(point.y >= 0.0F && point.y <= height_)) return std::nullopt;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (!shown_[i]) continue;
    const float x = starts_[i] - static_cast<float>(scroll.x);
    // Both edges count, so a point on the border between two tabs goes to the lower index.
    if (point.x >= x && point.x <= x + shown_widths_[i]) return i;
  }
  return std::nullopt;
}

// The single row counts hidden tabs as well as shown ones.
std::optional<std::size_t> StripLayout::row_len(std::size_t row) const {
  if (row == 0) return widths_.size();
  return std::nullopt;
}

void StripLayout::measured(const tovrin_behavior::item_layout::Measure& measure) {
  std::optional<float> tallest;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    const std::optional<float> h = measure(i);
    if (h) tallest = tallest ? larger(*tallest, *h) : *h;
  }
  // If no tab gave a usable height, the old height and height_known_ stay as they were.
  if (!tallest || std::isnan(*tallest)) return;
  height_ = clean(*tallest);
  height_known_ = true;
  refit();
}

void StripLayout::set_height(std::size_t, float extent) {
  const float before = height_;
  const bool first = !height_known_;
  if (first) {
    // A NaN as the first height keeps the constructor's height but still marks it as known. Later
    // calls keep the larger of old and new, whereas measured() replaces the height outright.
    if (!std::isnan(extent)) height_ = clean(extent);
  } else {
    height_ = clean(larger(height_, extent));
  }
  height_known_ = true;
  // A steady strip fits nothing: only a first or a larger height refits.
  if (first || height_ != before) refit();
}

void StripLayout::set_view(Vec2 view) {
  // A width that is not a number counts as none, so it never spreads into the places.
  const float w = clean(view.x);
  // Comparing after clean() means that a view that stays NaN does not refit on each call.
  if (w == view_) return;
  view_ = w;
  refit();
}

void StripLayout::set_tab_widths(std::size_t index, float full, float least) {
  if (index >= widths_.size()) return;
  // Changes within WIDTH_EPSILON cost no refit. Once either width has moved, both are stored,
  // except a NaN, which leaves the old value.
  if (!moved(full, widths_[index]) && !moved(least, least_[index])) return;
  if (!std::isnan(full)) widths_[index] = full;
  if (!std::isnan(least)) least_[index] = least;
  refit();
}

void StripLayout::set_fitting(Fitting fitting) {
  if (fitting == fitting_) return;
  fitting_ = std::move(fitting);
  refit();
}

// The order of the steps matters: the end controls are placed first, since the width they take
// decides the room left for the tabs. The report is filled in the member next_, whose lists are
// cleared rather than rebuilt, and is handed over in the last step.
void StripLayout::refit() {
  ++refits_;
  const std::size_t count = widths_.size();
  const Fitting& f = fitting_;
  Report& report = next_;
  report.hidden.clear();
  report.tabs.clear();
  report.ends.clear();
  report.ghosts.clear();
  report.used = 0.0F;
  report.overflow_width = 0.0F;
  report.ends_width = 0.0F;

  // 1. End controls, right-aligned; the last shortens first.
  if (!f.end_fits.empty()) {
    double sum = 0.0;
    for (const float w : widths_) sum += clean(w);
    for (const Fading& g : f.fading) sum += clean(g.width);
    const float gap = clean(f.end_gap);
    // The ends get what the tabs and ghosts leave at their full widths. A view of 500 with three
    // tabs of 120 and a gap of 8 leaves 132; the result is negative when the tabs alone overfill
    // the view.
    const float room = static_cast<float>(static_cast<double>(view_) - sum - gap);
    std::vector<fit::FitItem> items;
    items.reserve(f.end_fits.size());
    for (const EndFit& e : f.end_fits) {
      items.push_back({e.can_shorten, clean(e.short_width), clean(e.full_width), e.group, e.keep});
    }
    const fit::ItemsFit placed =
        fit::fit_items(items, room, gap, gap, std::numeric_limits<float>::quiet_NaN());
    auto is_short = [&](std::size_t i) {
      return std::find(placed.compacted.begin(), placed.compacted.end(), i) != placed.compacted.end();
    };
    float total = 0.0F;
    for (std::size_t k = 0; k < placed.showing.size(); ++k) {
      const std::size_t i = placed.showing[k];
      if (k > 0) total += gap;
      total += is_short(i) ? items[i].compact_width : items[i].width;
    }
    // With a view of 500, a gap of 8 and ends of 30 and 24, total is 62, so the ends start at 438
    // and 476 and finish at 500. ends_width becomes 70, since it includes the gap before the first
    // end.
    float x = view_ - total;
    for (const std::size_t i : placed.showing) {
      const bool shortened = is_short(i);
      const float w = shortened ? items[i].compact_width : items[i].width;
      report.ends.push_back({i, x, w, shortened});
      x += w + gap;
    }
    report.ends_width = gap + total;
  }

  // 2. Lanes: the ghosts standing before a tab, then the tab.
  // Kept per thread, so that a strip refitting in a steady frame allocates no lanes.
  thread_local std::vector<Lane> lanes;
  thread_local std::vector<float> lane_widths;
  thread_local std::vector<bool> lane_keep;
  lanes.clear();
  lane_widths.clear();
  lane_keep.clear();
  lanes.reserve(count + f.fading.size());
  std::size_t chosen_lane = NO_INDEX;
  // p runs one past the last tab so that ghosts at or beyond the end get lanes too. Three tabs
  // with a ghost at position 1 give the lanes tab 0, ghost, tab 1, tab 2, so a chosen tab 1 is
  // lane 2.
  for (std::size_t p = 0; p <= count; ++p) {
    for (std::size_t g = 0; g < f.fading.size(); ++g) {
      if (std::min(f.fading[g].position, count) != p) continue;
      lanes.push_back({true, g});
      lane_widths.push_back(f.fading[g].width);
      lane_keep.push_back(true);
    }
    if (p == count) break;
    if (p == f.chosen_index) chosen_lane = lanes.size();
    lanes.push_back({false, p});
    lane_widths.push_back(widths_[p]);
    // Tabs beyond the end of the keep list count as not kept.
    lane_keep.push_back(p < f.keep.size() && f.keep[p]);
  }

  // 3. Room; the cap is the largest least width.
  float cap = 0.0F;
  for (const float l : least_) cap = larger(cap, l);
  const float room = std::max(view_ - report.ends_width, 0.0F);

  // 4. Fit; the overflow control is as wide as the row is high.
  thread_local fit::Fitted fitted;
  // The keep flags matter just for the whole fit; squeezing does not receive them.
  if (f.fit_mode == FitMode::Squeeze) {
    fitted = fit::fit(lane_widths, chosen_lane, true, room, cap, height_);
  } else {
    fit::fit_whole(lane_widths, chosen_lane, lane_keep, room, height_, fitted);
  }

  // 5. Results; a hidden tab sits at the right edge.
  shown_.assign(count, false);
  starts_.assign(count, view_);
  shown_widths_.assign(count, 0.0F);
  report.ghosts.assign(f.ghost_count, std::nullopt);
  float x = 0.0F;
  for (const auto& [lane_index, drawn] : fitted.showing) {
    if (lane_index >= lanes.size()) continue;
    const Lane& lane = lanes[lane_index];
    const float w = std::max(drawn, 0.0F);
    if (lane.ghost) {
      // A ghost reports into its own slot whatever its lane, and a ghost that got no place leaves
      // its slot empty.
      const std::size_t slot = f.fading[lane.index].ghost;
      if (slot < report.ghosts.size()) report.ghosts[slot] = std::pair{x, w};
    } else {
      shown_[lane.index] = true;
      starts_[lane.index] = x;
      shown_widths_[lane.index] = w;
      report.tabs.push_back({lane.index, x, w});
    }
    x += w;
  }
  report.used = x;

  // 6. Hidden tabs, in lane order.
  for (const std::size_t lane_index : fitted.hidden) {
    if (lane_index < lanes.size() && !lanes[lane_index].ghost) report.hidden.push_back(lanes[lane_index].index);
  }
  report.overflow_width = fitted.reserve;

  // 7. A measuring run's trial fit leaves the report alone.
  if (!measuring(ctx_)) report_.replace(report);
}

}  // namespace tovrin_ui_widgets::tabs::strip
