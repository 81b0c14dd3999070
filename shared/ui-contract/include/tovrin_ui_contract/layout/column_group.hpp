#pragma once
// Column widths shared by cells of different bodies: a body opens a group around its children,
// cells report their natural width under a column key and ask for the column's shared width.
// Every report is also a layout-memory contribution, so a dropped measure takes it back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <gui/context.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/columns.hpp>

#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::layout::column_group {

using tovrin_behavior::columns::ColumnKey;
using Keys = std::vector<ColumnKey>;

struct KeysHash {
  std::size_t operator()(const Keys& keys) const noexcept;
};
using Widths = absl::flat_hash_map<ColumnKey, float, std::hash<ColumnKey>>;
using SpanWidths = absl::flat_hash_map<Keys, float, KeysHash>;

// One cell's report: one column, or a span of several.
struct Report {
  std::variant<ColumnKey, Keys> key;
  float width = 0.0F;

  static Report one(ColumnKey k, float w) { return Report{std::move(k), w}; }
  static Report span(Keys k, float w) { return Report{std::move(k), w}; }
};

struct GroupFrame {
  std::optional<float> room{};
  gui::Id id{};
  Widths widths{};
  SpanWidths spans{};
  Widths least{};
  std::size_t depth = 0;
};
struct ThroughFrame {
  gui::Id id{};
  SpanWidths spans{};
  float room = 0.0F;
  bool flag = false;
};
struct LabelBarrier {};
struct Barrier {};
struct CellFrame {
  gui::Id id{};
  bool flag = false;
};
using Frame = std::variant<GroupFrame, ThroughFrame, LabelBarrier, Barrier, CellFrame>;

struct Open {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::ColumnGroups;
  std::vector<Frame> frames;
  // Emptied width maps of closed groups, which the next groups take over with their room.
  std::vector<Widths> spare_widths;

  // The innermost group reachable for the keys: (its id, the first pass-through id met, else its own).
  static std::optional<std::pair<gui::Id, gui::Id>> innermost(std::span<const Frame> frames,
                                                               std::span<const ColumnKey> keys);
};

// What a group resolved when it closed.
struct Scoped {
  std::optional<float> widest{};
  Widths widths{};
  std::optional<Widths> grown{};
};

// A span that left a pass-through frame: its keys, the reached group's width of those columns, its own width.
struct ReachedSpan {
  Keys keys;
  float columns = 0.0F;
  float width = 0.0F;
};
using Reached = std::vector<ReachedSpan>;

// A report as a layout-memory contribution.
class Reported final : public runtime::layout_memory::Contribution {
 public:
  Reported(Report report, gui::Id group) : report_(std::move(report)), group_(group) {}
  void apply(const gui::Context& ctx) const override;
  std::optional<std::pair<std::uint64_t, float>> report() const override;
  runtime::layout_memory::UndoFn undo(const gui::Context& ctx) const override;

 private:
  Report report_;
  gui::Id group_;
};

// The ids a body derives for its group and pass-through roles, and a grid's label group per column.
gui::Id group_id(gui::Id body);
gui::Id through_id(gui::Id body);
gui::Id label_group_id(gui::Id grid, std::size_t column);

namespace detail {
// The id a frame answers to; 0 for barriers.
gui::Id frame_id(const Frame& f);
void push(const gui::Context& ctx, Frame frame);
std::optional<Frame> pop(const gui::Context& ctx);
}  // namespace detail

class ColumnGroup {
 public:
  static ColumnGroup open_scope(const gui::Context& ctx, gui::Id group, std::optional<Widths> kept);
  static void offer(const gui::Context& ctx, gui::Id group, float room);
  static Scoped close_scope(ColumnGroup group);

  template <class F>
  static decltype(auto) framed(const gui::Ui& ui, Frame frame, F&& body);
  template <class F>
  static decltype(auto) cell(const gui::Context& ctx, gui::Id grid, std::size_t column, bool flag, F&& body);
  // One label group per column (kept widths where given), then a barrier; one `Scoped` per column.
  static std::vector<Scoped> grid(const gui::Context& ctx, gui::Id body, std::span<const std::optional<Widths>> kept,
                                  std::size_t columns, const std::function<void()>& run);
  // The same into `out`, keeping its storage.
  static void grid_into(const gui::Context& ctx, gui::Id body, std::span<const std::optional<Widths>> kept,
                        std::size_t columns, const std::function<void()>& run, std::vector<Scoped>& out);

  gui::Id id() const { return id_; }

 private:
  ColumnGroup(gui::Id id, gui::Context ctx) : id_(id), ctx_(std::move(ctx)) {}
  gui::Id id_;
  gui::Context ctx_;
};

Scoped close(const gui::Context& ctx, Frame frame);
bool open_through(const gui::Context& ctx, gui::Id through, bool flag, float room);
std::optional<Reached> close_through(const gui::Context& ctx);
std::optional<float> report(const gui::Context& ctx, gui::Id group, const Report& report);
std::optional<float> add(const gui::Context& ctx, gui::Id group, const Report& report);
std::optional<std::optional<float>> current_width(const gui::Context& ctx, gui::Id group, const ColumnKey& key);
float shared_width(const gui::Context& ctx, gui::Id group, const ColumnKey& key, float own);
std::optional<float> ambient_width(const gui::Context& ctx, const ColumnKey& key, float own);
std::optional<float> ambient_room(const gui::Context& ctx);
std::optional<std::pair<gui::Id, gui::Id>> report_beyond(const gui::Context& ctx, std::span<const ColumnKey> keys);

gui::Context ui_context_of(const gui::Ui& ui);

template <class F>
decltype(auto) ColumnGroup::framed(const gui::Ui& ui, Frame frame, F&& body) {
  const gui::Context ctx = ui_context_of(ui);
  detail::push(ctx, std::move(frame));
  struct Pop {
    const gui::Context& ctx;
    ~Pop() { detail::pop(ctx); }
  } pop{ctx};
  return std::forward<F>(body)();
}

template <class F>
decltype(auto) ColumnGroup::cell(const gui::Context& ctx, gui::Id grid, std::size_t column, bool flag, F&& body) {
  detail::push(ctx, CellFrame{label_group_id(grid, column), flag});
  struct Pop {
    const gui::Context& ctx;
    ~Pop() { detail::pop(ctx); }
  } pop{ctx};
  return std::forward<F>(body)();
}

}  // namespace tovrin_ui_contract::layout::column_group
