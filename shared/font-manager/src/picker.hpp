#pragma once
// Reading a bound value at the start of a drawing and telling the runtime that this pass read it,
// so that a later change of the value reruns the pass.

#include <optional>

#include <gui/id.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace gui {
class Context;
}

namespace tovrin_font_manager::picker {

using namespace tovrin_ui_contract::widget;

// A copy of the bound value, or none: a held value the component owns notes no read; a kept one is
// read from the stage (its save key's entry when it names one), else its fallback.
template <class V>
std::optional<V> read_bind(const Bind<V>& bind, gui::Id reader, const gui::Context& ctx, MemoryStage& stage,
                           bool measuring = false) {
  const auto binding = bind.binding();
  binding.note_read(ctx, reader, measuring);
  if (binding.is_kept()) {
    if (const auto kept = binding.kept(stage, reader)) return *kept;
    return std::nullopt;
  }
  if (auto got = binding.get(); got.value) return std::move(got.value);
  if (binding.default_value) return *binding.default_value;
  return std::nullopt;
}

}  // namespace tovrin_font_manager::picker
