#pragma once
// One keyboard step over an abstract outline of a collection. The step never touches selection, scrolling or
// painting: its caller acts on the result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovrin_behavior/geom.hpp"
#include "tovrin_behavior/intent.hpp"

namespace tovrin_behavior::nav::step {

using intent::MoveMods;
using intent::NavMove;

class NavOutline {
 public:
  virtual ~NavOutline() = default;

  virtual std::size_t len() const = 0;
  virtual std::size_t depth(std::size_t index) const = 0;
  virtual bool has_children(std::size_t index) const = 0;
  virtual bool open(std::size_t index) const = 0;
  // A section heading that navigation skips.
  virtual bool is_section(std::size_t index) const = 0;
  virtual bool enabled(std::size_t index) const = 0;
  // None past the last row or when rows are unknown.
  virtual std::optional<std::size_t> row_len(std::size_t row) const = 0;
  virtual std::ptrdiff_t column_shift(std::size_t from_row, std::size_t to_row) const = 0;
  virtual std::size_t columns() const = 0;
  virtual std::optional<std::size_t> first_column() const { return std::nullopt; }
  virtual std::optional<geom::Rect> rect(std::size_t index) const = 0;
  virtual bool is_empty() const { return len() == 0; }
};

struct NavShape {
  enum class Kind : std::uint8_t { Linear, Tree, FlowGrid, Grid, Ragged, Table, Spatial };
  Kind kind = Kind::Linear;
  std::size_t columns = 1;  // FlowGrid and Grid; 0 acts as 1

  // From a layout's shape tag; unknown tags step linearly.
  static constexpr NavShape from_tag(std::uint8_t tag, std::size_t columns) {
    return tag <= static_cast<std::uint8_t>(Kind::Spatial) ? NavShape{static_cast<Kind>(tag), columns} : linear();
  }
  static constexpr NavShape linear() { return {Kind::Linear, 1}; }
  static constexpr NavShape tree() { return {Kind::Tree, 1}; }
  static constexpr NavShape flow_grid(std::size_t c) { return {Kind::FlowGrid, c}; }
  static constexpr NavShape grid(std::size_t c) { return {Kind::Grid, c}; }
  static constexpr NavShape ragged() { return {Kind::Ragged, 1}; }
  static constexpr NavShape table() { return {Kind::Table, 1}; }
  static constexpr NavShape spatial() { return {Kind::Spatial, 1}; }
  friend constexpr bool operator==(NavShape, NavShape) = default;
};

// Owned by the caller across frames, changed in place by `step`.
struct NavCursor {
  std::optional<std::size_t> focus;
  std::optional<std::size_t> anchor;  // the fixed end of an extending move
  std::size_t page = 10;              // items for Linear, Tree and Table; rows for the grids and Ragged
  std::size_t column = 0;             // Table
  bool wrap = false;
  friend bool operator==(const NavCursor&, const NavCursor&) = default;
};

struct StepResult {
  enum class Code : std::uint8_t { Nothing, Moved, Open, Close, Column, Unplaced };
  Code code = Code::Nothing;
  std::size_t index = 0;  // meaningful for Moved, Open, Close and Column

  static constexpr StepResult nothing() { return {Code::Nothing, 0}; }
  static constexpr StepResult moved(std::size_t i) { return {Code::Moved, i}; }
  static constexpr StepResult open(std::size_t i) { return {Code::Open, i}; }
  static constexpr StepResult close(std::size_t i) { return {Code::Close, i}; }
  static constexpr StepResult column(std::size_t k) { return {Code::Column, k}; }
  static constexpr StepResult unplaced() { return {Code::Unplaced, 0}; }
  friend constexpr bool operator==(StepResult a, StepResult b) {
    const bool indexed = a.code != Code::Nothing && a.code != Code::Unplaced;
    return a.code == b.code && (!indexed || a.index == b.index);
  }
};

StepResult step(NavShape shape, const NavOutline& outline, NavCursor& cursor, NavMove direction, MoveMods mods);

// Building blocks of `step`; they leave the cursor alone. A found flag of true becomes Moved.
std::pair<bool, std::size_t> linear(const NavOutline& outline, std::size_t page, bool wrap, std::size_t current,
                                    NavMove direction);
std::pair<bool, std::size_t> grid(const NavOutline& outline, std::size_t page, bool wrap, std::size_t current,
                                  NavMove direction, MoveMods mods, std::size_t columns, bool flow);

}  // namespace tovrin_behavior::nav::step
