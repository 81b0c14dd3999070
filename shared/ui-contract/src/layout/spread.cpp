// The spread layout: children side by side at their own widths, the width left over spread evenly
// into the gaps. An overflowing row learns its children's least widths once while measuring and
// from then on reserves them for the children after each one.

#include <cmath>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "layout/child_ui.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::env::Env;
using runtime::env::Restore;
namespace lm = runtime::layout_memory;

namespace {
using KnownPair = std::optional<std::pair<float, std::size_t>>;

// One run of the children in `area_ui`, under `env`; the spread the children left, none when the
// row's cursor did not come back as a spread.
std::optional<Spread> spread_once(gui::Ui& area_ui, const Env& env, gui::Id row, bool reverse, Body children,
                                  float gap, KnownPair known, std::vector<float> least, bool probing) {
  const gui::Context& ctx = area_ui.ctx();
  // The cursor has to be in place under the row's id before the children run, and it is taken out
  // again by close_spread once they are done.
  insert_cursor(ctx, row,
                make_spread(area_ui.available_rect_before_wrap(), reverse, gap, std::move(least), probing, known));
  {
    Restore guard(ctx, Env::install_for(area_ui, env));
    children(area_ui);
  }
  return close_spread(ctx, row);
}

// Runs the children in a scope of the real ui that keeps its layout. The result travels through
// `out` because it arises inside the scope's callback.
void spread_in_scope(gui::Ui& ui, std::optional<Spread>& out, const Env& env, gui::Id row, bool reverse, Body children,
                     float gap, KnownPair known, std::vector<float> least) {
  gui::UiBuilder b;
  b.layout = ui.layout();
  ui.scope_builder(std::move(b), [&](gui::Ui& c) {
    out = spread_once(c, env, row, reverse, children, gap, known, std::move(least), false);
  });
}

std::optional<float> spread_result(const std::optional<Spread>& s) {
  if (!s) return std::nullopt;
  return s->total;
}

// Runs the children once in a trial ui and keeps that run if the row fits. An overflowing row is
// probed for least widths and then run again with them reserved. What was learned is emitted at
// the end for spread_showing to read.
std::optional<float> spread_measuring(gui::Ui& ui, const Env& env, gui::Id row, bool reverse, Body children,
                                      float gap) {
  const gui::Context& ctx = ui.ctx();
  const gui::Vec2 room = ui.available_rect_before_wrap().size();
  IdSnapshot ids(ui);
  std::optional<Spread> last;
  std::vector<float> least;
  {
    auto first = laid_out_ui(ui, ui.layout());
    last = spread_once(first, env, row, reverse, children, gap, std::nullopt, {}, false);
    // One child has none after it to reserve for, so at least two are needed. The half unit
    // absorbs rounding: in a room of 300, a total of 300.4 still fits and 301 overflows.
    const bool overflows = last && last->count >= 2 && std::isfinite(room.x) && last->total > room.x + 0.5F;
    if (!overflows) {
      ids.drop();
      place_measured(ui, first.min_rect());
    } else {
      ids.put_back();
      // The probe's settings go on a copy, since the final run below still needs the unchanged
      // environment.
      Env probe_env = env;
      facts::set_scrolls(probe_env.local_mut(), Axis::Horizontal, true);
      facts::set_least_size(probe_env.local_mut(), true);
      IdSnapshot probe_ids(ui);
      std::optional<Spread> probed;
      lm::probing(ctx, [&] {
        lm::draft(
            ctx,
            [&] {
              auto area = laid_out_ui(ui, ui.layout());
              probed = spread_once(area, probe_env, row, reverse, children, gap, std::nullopt, {}, true);
            },
            [] { return false; });
      });
      // The probe used up ids as well, so they are put back for the final run.
      probe_ids.put_back();
      // If the probe left no spread, `least` stays empty and the final run reserves nothing.
      if (probed) least = std::move(probed->placed);
      // `least` is passed as a copy because its widths are still to be recorded below. No known
      // total is given, so this run does not use one to spread leftover width.
      spread_in_scope(ui, last, env, row, reverse, children, gap, std::nullopt, least);
    }
  }
  if (last) {
    lm::emit(ctx, spread_total_key(row),
             lm::Measured{room, {last->total, static_cast<float>(last->count)}, 0});
  }
  // The count is emitted even when it is 0, which tells spread_showing that there are no least
  // widths to reserve. Each width follows under its own index.
  lm::emit(ctx, spread_count_key(row), lm::Measured{room, {static_cast<float>(least.size()), 0.0F}, 0});
  for (std::size_t i = 0; i < least.size(); ++i) {
    lm::emit(ctx, spread_least_key(row, i), lm::Measured{room, {least[i], 0.0F}, 0});
  }
  return spread_result(last);
}

// Runs the children once, using the records spread_measuring emitted: the least widths to reserve,
// and the total and child count from which the gaps are spread. Without a usable total, `known`
// stays empty.
std::optional<float> spread_showing(gui::Ui& ui, const Env& env, gui::Id row, bool reverse, Body children,
                                    float gap) {
  const gui::Context& ctx = ui.ctx();
  std::vector<float> least;
  if (const auto kept = lm::measured(ctx, spread_count_key(row))) {
    // The cap bounds both the reservation and the loop, whatever number the record holds.
    const std::size_t n = kept_count(kept->pair_b.x, MAX_SPREAD_CHILDREN);
    least.reserve(n);
    // A count without its records is not believed past the first missing one.
    for (std::size_t i = 0; i < n; ++i) {
      const auto rec = lm::measured(ctx, spread_least_key(row, i));
      if (!rec) break;
      least.push_back(rec->pair_b.x);
    }
  }
  KnownPair known;
  if (const auto kept = lm::measured(ctx, spread_total_key(row))) {
    // Only a natural total spreads: a negative or endless one would throw the children out of the row.
    const float total = kept->pair_b.x;
    // The total and the count are taken together or not at all, since sharing out the leftover
    // width needs both.
    if (std::isfinite(total) && total >= 0.0F) {
      known = std::pair{total, kept_count(kept->pair_b.y, MAX_SPREAD_CHILDREN)};
    }
  }
  // In an endless row nothing is left over to spread.
  if (!std::isfinite(ui.available_rect_before_wrap().width())) known.reset();
  std::optional<Spread> last;
  spread_in_scope(ui, last, env, row, reverse, children, gap, known, std::move(least));
  return spread_result(last);
}
}  // namespace

// Turns a recorded float back into a count. The negated test sends NaN, zero and negative values
// to 0, and the cap is checked before the cast because casting a value out of range is undefined.
// With a cap of 64, 3.7 gives 3 and 1e9 gives 64.
std::size_t kept_count(float v, std::size_t cap) {
  if (!(v > 0.0F)) return 0;
  if (v >= static_cast<float>(cap)) return cap;
  return static_cast<std::size_t>(v);
}

// The three keys keep a row's records apart. spread_measuring writes under them and spread_showing
// reads under them, so both must go through these functions.
gui::Id spread_total_key(gui::Id row) { return row.with(std::string_view("tovrin.body.spread")); }
gui::Id spread_count_key(gui::Id row) { return row.with(std::string_view("tovrin.body.spread_count")); }
gui::Id spread_least_key(gui::Id row, std::size_t i) {
  return row.with(std::string_view("least")).with(std::uint64_t{i});
}

// Measuring and showing are separate paths that meet only in the kept records. The result is the
// children's total width, or none when the row's cursor was lost.
std::optional<float> run_spread(gui::Ui& ui, gui::Id row, bool reverse, Body children, float gap) {
  const Env env = Env::of(ui);
  if (runtime::measure::active(ui.ctx())) return spread_measuring(ui, env, row, reverse, children, gap);
  return spread_showing(ui, env, row, reverse, children, gap);
}

// For callers that place the children themselves between open_spread and close_spread. No
// environment is installed, and the run never counts as a probe.
void open_spread(const gui::Ui& ui, gui::Id row, bool reverse, float gap, std::vector<float> least,
                 std::optional<std::pair<float, std::size_t>> known) {
  insert_cursor(ui.ctx(), row, make_spread(ui.available_rect_before_wrap(), reverse, gap, std::move(least), false, known));
}

// The cursor is removed whatever kind it is. One that is not a spread gives none and is gone
// afterwards too.
std::optional<Spread> close_spread(const gui::Context& ctx, gui::Id row) {
  auto cursor = remove_cursor(ctx, row);
  if (!cursor) return std::nullopt;
  auto* spread = std::get_if<Spread>(&*cursor);
  if (spread == nullptr) return std::nullopt;
  return std::move(*spread);
}

}  // namespace tovrin_ui_contract::layout::body
