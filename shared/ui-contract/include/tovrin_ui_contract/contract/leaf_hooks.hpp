#pragma once
// The shape strategy of every leaf: no body, no regions, no scrolling, no parts. Its behaviour is the
// leaf's fill rules, and the command scope a leaf may open for keyboard commands.

#include <cstdint>
#include <optional>

#include <tovrin_behavior/flow.hpp>

#include "tovrin_ui_contract/contract/internal/driver.hpp"

namespace tovrin_ui_contract::contract {

// The room a leaf may fill, as its parent offers it at the cursor.
struct LeafRoom {
  gui::Vec2 room{};  // the parent's fill room; infinite on an axis without a limit
  struct Bracket {
    gui::Rect room{};
    gui::Rect origin{};
    std::array<bool, 2> bounds{};
    enum class Direction : std::uint8_t { LeftToRight = 0, RightToLeft = 1, None = 2 };
    Direction direction = Direction::None;
  };
  Bracket bracket{};
  gui::Rect available{};                   // the ui's room for the next widget, before wrapping
  std::array<bool, 2> fill_to_bracket{};   // per axis
  tovrin_behavior::flow::Axis flow_axis = tovrin_behavior::flow::Axis::Horizontal;
  std::array<bool, 2> no_fill{};           // per axis: filling forbidden
  bool stretch = false;                    // the parent stretches its children across its flow
};

// The environment's fill facts, set by the enclosing body.
struct LeafFillEnv {
  LeafRoom::Bracket bracket{};
  std::array<bool, 2> fill_to_bracket{};
  tovrin_behavior::flow::Axis flow_axis = tovrin_behavior::flow::Axis::Horizontal;
  std::array<bool, 2> no_fill{};
  bool stretch = false;
};

// The room a leaf fills to: the parent's fill room, where it has no limit the bracket's room left.
gui::Vec2 leaf_fill_room(const LeafRoom& room);
// The parent's fill room at the ui's cursor, with the environment's fill facts.
LeafRoom leaf_room(const gui::Ui& ui);
// What the leaf `id` takes of its parent's room, given its measured size.
gui::Vec2 leaf_size(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill);

class LeafHooks final : public ShapeHooks {
 public:
  LeafHooks() = default;
  explicit LeafHooks(std::optional<tovrin_keymap::scope::CommandScope> scope) : scope_(scope) {}

  Shape shape() const override { return Shape::Leaf; }
  bool in_flow() const override { return true; }
  bool declares_parts() const override { return false; }
  bool shows_label() const override { return false; }
  run::Host host(gui::Ui&, const runtime::env::Env&, gui::Id, std::string_view, gui::Vec2) override {
    return run::Inline{};
  }
  void dismissed(CxCore&, CloseReason) override {}
  std::optional<gui::Id> focus() const override { return std::nullopt; }
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill) const override {
    return leaf_size(ui, id, measured, fill);
  }
  bool fills_width(props::Fill fill) const override { return fill == props::Fill::Both || fill == props::Fill::Width; }
  // A leaf's first line is its middle.
  std::optional<float> first_line(float height) const override { return height * 0.5F; }
  bool first_is_row_line() const override { return false; }
  bool member() const override { return true; }
  bool fills_width_only(props::Fill fill) const override { return fills_width(fill); }
  std::uint8_t sense(std::uint8_t request) const override { return request; }
  std::optional<std::uint64_t> arena() const override { return std::nullopt; }
  gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens*) const override { return {}; }
  gui::Vec2 extent() const override { return {}; }
  gui::Vec2 measured_extent(const run::MeasuringInputs&, CxCore&) const override { return {}; }
  gui::Vec2 pass_extent() const override { return {}; }
  std::uint8_t overflow() const override { return 0; }
  void read(const gui::Context& ctx, gui::Id id, bool registration_suspended) const override;
  std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const override { return scope_; }
  const runtime::env::overrides::ThemeScope* theme_scope() const override { return nullptr; }
  std::optional<std::uint8_t> fit_rank() const override { return std::nullopt; }
  std::optional<gui::Id> memory_owner() const override { return std::nullopt; }
  void parts(CxCore&) override {}
  void sensed(CxCore&) override {}
  void updated(CxCore&) override {}
  void apply(CxCore&) override {}
  void content(CxCore&, gui::Ui&) override {}
  void settle(CxCore&) override {}
  void record(const gui::Context&, gui::Id) override {}
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)>) const override { return 0; }

 private:
  std::optional<tovrin_keymap::scope::CommandScope> scope_{};
};

}  // namespace tovrin_ui_contract::contract
