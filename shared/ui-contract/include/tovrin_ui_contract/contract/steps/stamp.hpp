#pragma once
// The record a passive face runs on, over the run driver's pass core: kept out of the paint
// view's header so that a component's header does not compile the core.

#include <gui/context.hpp>

#include <optional>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/paint.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract {

// What a passive face runs on: its blank core, its memory stage and its environment.
struct steps::paint::PaintUi::Face {
  explicit Face(const gui::Context& ctx) : core(ctx) {}
  CxCore core;
  std::optional<runtime::memory::MemoryStage> stage{};
  runtime::env::Env env{};
};

}  // namespace tovrin_ui_contract::contract
