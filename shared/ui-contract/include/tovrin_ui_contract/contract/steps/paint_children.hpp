#pragma once
// The paint step's calls that run another component live inside the one painting. They build on
// the component contract, which itself builds on the paint step.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

namespace tovrin_ui_contract::contract {

template <class C>
auto steps::paint::PaintUi::child(std::uint64_t key, C child) {
  return child_with(key, rect_, std::move(child));
}

template <class C>
auto steps::paint::PaintUi::child_with(std::uint64_t key, gui::Rect rect, C child) {
  return child_in(child_area(), key, rect, std::move(child));
}

template <class C>
auto steps::paint::PaintUi::child_in(gui::Ui& area, std::uint64_t key, gui::Rect rect, C child) {
  const runtime::env::Env env = child_env();
  std::optional<C> slot(std::move(child).id(id_.with(key)));
  return runtime::layout_memory::boundary(ui_->ctx(), [&]() -> OutputOf<C> {
    return runtime::env::Env::run_in(area, env, [&](gui::Ui& in) -> OutputOf<C> {
      return show_leaf(slot, in, Placement::at(rect));
    });
  });
}

}  // namespace tovrin_ui_contract::contract
