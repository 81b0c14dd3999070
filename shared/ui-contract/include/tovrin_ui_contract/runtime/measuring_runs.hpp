#pragma once
// Measuring runs: trial layouts during which nothing with an effect outside the pass may happen,
// and the widths that table cells report while a collection measures its rows.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_behavior::columns {
class ColumnKey;
}  // namespace tovrin_behavior::columns

namespace tovrin_ui_contract::runtime::measure {

struct Measuring {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::Measuring;
  std::uint32_t depth = 0;  // open measuring runs
};

// The depth of nested measuring runs; 0 outside any. Paint and measure steps of every component
// ask, so these are inline: inside a component tree they come down to one compare and one borrow.
inline std::uint32_t depth(const gui::Context& ctx) {
  return pass_state::with<Measuring>(ctx, [](Measuring& m) noexcept { return m.depth; });
}
// Inside a measuring run.
inline bool active(const gui::Context& ctx) { return depth(ctx) > 0; }
// Outside every measuring run: side effects may happen now.
inline bool effect(const gui::Context& ctx) { return depth(ctx) == 0; }

// An open measuring run. Closing puts back the depth it found rather than subtracting one, so an
// inner run that was never closed cannot leave the outer one's depth wrong.
class Open {
 public:
  explicit Open(const gui::Context& ctx);
  explicit Open(gui::Context&&) = delete;  // the guard keeps a reference
  ~Open();
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;

 private:
  const gui::Context& ctx_;
  std::uint32_t saved_;
};

// Runs the body as a measuring run and returns what it returns; the run closes also when it unwinds.
template <class Body>
decltype(auto) measuring(const gui::Context& ctx, Body&& body) {
  Open open(ctx);
  return std::forward<Body>(body)();
}

// Per context: one list of (column, width) per row being measured, innermost last. The collection
// engine pushes a list before it measures a row and pops it after. Users include
// <tovrin_behavior/columns.hpp>.
struct CellWidths {
  std::vector<std::vector<std::pair<tovrin_behavior::columns::ColumnKey, float>>> frames{};
};

// A table cell's measured width: the row's entry for the column keeps the larger width (a NaN
// never replaces a number, a number replaces a NaN). Lost outside a row measure.
void report_cell_width(const gui::Context& ctx, const tovrin_behavior::columns::ColumnKey& key, float width);

}  // namespace tovrin_ui_contract::runtime::measure
