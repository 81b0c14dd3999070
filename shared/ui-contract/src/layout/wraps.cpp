// A wrapping row's plan: which line each child landed on, and each line's height for the next pass.

#include <cmath>
#include <limits>

#include <gui/context.hpp>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

namespace tovrin_ui_contract::layout::body {

using runtime::pass_state::with;

namespace {
// A stored count or index: non-negative, saturated, at most `cap`.
std::size_t wrap_stored_count(float v, std::size_t cap) {
  // Also catches NaN, which fails every comparison.
  if (!(v > 0.0F)) return 0;
  if (v >= static_cast<float>(cap)) return cap;
  return static_cast<std::size_t>(v);
}

}  // namespace

// Starts the row's record for this pass. When not sweeping, it loads the plan an earlier sweep
// emitted through close_wraps; a sweep starts without one, since it is about to make a new plan.
void open_wraps(const gui::Context& ctx, bool sweeping, gui::Id row) {
  std::optional<std::vector<std::pair<std::size_t, float>>> previous;
  if (!sweeping) {
    if (const auto count_rec = runtime::layout_memory::measured(ctx, wrap_count_key(row))) {
      const std::size_t count = wrap_stored_count(count_rec->pair_b.x, MAX_WRAP_CHILDREN);
      previous.emplace();
      previous->reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const auto rec = runtime::layout_memory::measured(ctx, wrap_child_key(row, i));
        if (!rec) {
          // One missing child record discards the whole plan, because wrap_line matches children
          // to it by position.
          previous.reset();
          break;
        }
        previous->emplace_back(wrap_stored_count(rec->pair_b.x, std::numeric_limits<std::uint32_t>::max()), rec->pair_b.y);
      }
    }
  }
  with<WrapRows>(ctx, [&](WrapRows& r) noexcept { r.map[row] = WrapTook{{}, std::move(previous), std::nullopt}; });
}

// Gives the next child its line and answers with that line's planned height, or none without a
// plan. Children are numbered by call order, so it has to be called once per child, in order.
std::optional<float> wrap_line(const gui::Context& ctx, gui::Id row, bool breaks, float cursor_top, float height) {
  return with<WrapRows>(ctx, [&](WrapRows& r) noexcept -> std::optional<float> {
    const auto it = r.map.find(row);
    if (it == r.map.end()) return std::nullopt;
    WrapTook& w = it->second;
    const std::size_t n = w.taken.size();
    std::size_t line = 0;
    if (n > 0) {
      const std::size_t last = w.taken.back().first;
      line = last;
      // A new line starts on an explicit break or when the cursor has moved more than half a unit
      // below the last child's top. With a top of 10, a cursor at 10.3 stays on the line and one
      // at 34 starts the next. Until wrap_took has recorded a top, neither has an effect.
      if (w.top && (breaks || cursor_top > *w.top + 0.5F)) line = last + 1;
    }
    w.taken.emplace_back(line, height);
    // The plan holds only while children land where it says. The first mismatch drops it for the
    // rest of the row, as the later line heights belong to another arrangement.
    if (w.previous) {
      if (n < w.previous->size() && (*w.previous)[n].first == line) return (*w.previous)[n].second;
      w.previous.reset();
    }
    return std::nullopt;
  });
}

// Called after a child is placed, so that the next wrap_line can compare its cursor with this top.
// Without an open row it does nothing.
void wrap_took(const gui::Context& ctx, gui::Id row, gui::Rect rect) {
  with<WrapRows>(ctx, [&](WrapRows& r) noexcept {
    const auto it = r.map.find(row);
    if (it != r.map.end()) it->second.top = rect.min.y;
  });
}

// The row's entry is taken out in either case, so nothing carries over to the next pass; only a
// sweep goes on to emit a plan.
void close_wraps(const gui::Context& ctx, bool sweeping, gui::Id row, float width, float height) {
  const std::optional<WrapTook> took = with<WrapRows>(ctx, [&](WrapRows& r) noexcept -> std::optional<WrapTook> {
    auto node = r.map.extract(row);
    if (node.empty()) return std::nullopt;
    return std::move(node.mapped());
  });
  if (!sweeping) return;
  const std::size_t n = took ? took->taken.size() : 0;
  std::vector<float> heights;
  if (took) {
    for (const auto& [line, h] : took->taken) {
      if (line >= heights.size()) heights.resize(line + 1, 0.0F);
      heights[line] = std::fmax(heights[line], h);
    }
  }
  runtime::layout_memory::emit(ctx, wrap_count_key(row), runtime::layout_memory::Measured{{width, height}, {static_cast<float>(n), 0.0F}, 0});
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t line = took->taken[i].first;
    runtime::layout_memory::emit(ctx, wrap_child_key(row, i),
             runtime::layout_memory::Measured{{width, height}, {static_cast<float>(line), heights[line]}, 0});
  }
}

}  // namespace tovrin_ui_contract::layout::body
