#pragma once
// What the contract's tests and benchmarks borrow to run a component without a real container: a
// style with nothing in it, and a body strategy that does nothing on its own.

#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace contract_probe {

namespace contract = tovrin_ui_contract::contract;

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

// An inline body in the flow, a member of its parent, sized as it measures, with no parts, label,
// content, regions or extent: a probe overrides only the calls it watches.
class ProbeHooks : public contract::ShapeHooks {
 public:
  contract::Shape shape() const override { return contract::Shape::Body; }
  bool in_flow() const override { return true; }
  bool declares_parts() const override { return false; }
  bool shows_label() const override { return false; }
  contract::run::Host host(gui::Ui&, const tovrin_ui_contract::runtime::env::Env&, gui::Id, std::string_view,
                           gui::Vec2) override {
    return contract::run::Inline{};
  }
  void dismissed(contract::CxCore&, contract::CloseReason) override {}
  std::optional<gui::Id> focus() const override { return std::nullopt; }
  gui::Vec2 sized(const gui::Ui&, gui::Id, gui::Vec2 measured, tovrin_ui_contract::contract::props::Fill) const override { return measured; }
  bool fills_width(tovrin_ui_contract::contract::props::Fill) const override { return false; }
  std::optional<float> first_line(float) const override { return std::nullopt; }
  bool first_is_row_line() const override { return false; }
  bool member() const override { return true; }
  bool fills_width_only(tovrin_ui_contract::contract::props::Fill) const override { return false; }
  std::uint8_t sense(std::uint8_t request) const override { return request; }
  std::optional<std::uint64_t> arena() const override { return std::nullopt; }
  gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens*) const override { return {}; }
  gui::Vec2 extent() const override { return {}; }
  gui::Vec2 measured_extent(const contract::run::MeasuringInputs&, contract::CxCore&) const override { return {}; }
  gui::Vec2 pass_extent() const override { return {}; }
  std::uint8_t overflow() const override { return 0; }
  void read(const gui::Context&, gui::Id, bool) const override {}
  std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const override { return std::nullopt; }
  const tovrin_ui_contract::runtime::env::overrides::ThemeScope* theme_scope() const override { return nullptr; }
  std::optional<std::uint8_t> fit_rank() const override { return std::nullopt; }
  std::optional<gui::Id> memory_owner() const override { return std::nullopt; }
  void parts(contract::CxCore&) override {}
  void sensed(contract::CxCore&) override {}
  void updated(contract::CxCore&) override {}
  void apply(contract::CxCore&) override {}
  void content(contract::CxCore&, gui::Ui&) override {}
  void settle(contract::CxCore&) override {}
  void record(const gui::Context&, gui::Id) override {}
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)>) const override { return 0; }
};

// Runs `w` at `rect` with the shape strategy `hooks`, as a container's show does with its engine.
template <class W>
void show_with(gui::Ui& ui, W w, gui::Rect rect, contract::ShapeHooks& hooks) {
  std::optional<W> slot(std::move(w));
  contract::Typed<W> holder(slot, hooks);
  contract::run::run(holder, ui, contract::Placement::at(rect), std::nullopt);
  (void)std::move(holder).output();
}

}  // namespace contract_probe
