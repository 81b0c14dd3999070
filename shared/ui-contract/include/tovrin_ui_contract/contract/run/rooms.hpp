#pragma once
// The rooms a component is measured in and what a measure answers: the records the measure
// context holds, kept apart from the run driver's own so that a component's header stays light.

#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <memory>
#include <optional>

#include <absl/container/flat_hash_map.h>

#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract {
namespace label::props {
struct InsideLabel;
}  // namespace label::props
namespace props {
struct Common;
}  // namespace props
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::run {

// What the measure step is handed. The room's report kind is the enclosing row's shrink mode:
// shrink reports, least reports, decisions to apply, or a wrapping row; none asks for nothing.
inline constexpr std::optional<layout::facts::ShrinkMode> NO_REPORT{};

struct MeasureRoom {
  std::optional<layout::facts::ShrinkMode> report_kind{};
  std::uint64_t report_key = 0;
  std::optional<float> width{};
  std::optional<float> cap{};
  bool wraps = false;
  bool reports_overflow = false;
  bool copied_room = false;
};

// The inside label a child is measured under: the label a container hands its children to draw
// inside themselves, and whether it is the label of a label column.
struct InsideRecord {
  std::shared_ptr<const label::props::InsideLabel> label{};
  bool column = false;
};

// One measure of a component's content.
struct ContentRoom {
  gui::Id id{};  // the measured component's
  std::optional<float> width{};
  const runtime::env::Env* env = nullptr;
  CallRoom call{};
  Look look{};
  bool wraps = false;  // the measure room's: the leaf may wrap to the room left in its row
};

// The layout-memory values a measure read, by id.
using Reads = absl::flat_hash_map<gui::Id, float, runtime::toolkit::memory::IdHash>;

struct Content {
  gui::Vec2 size{};
  std::optional<Reads> reads{};  // none outside a measuring run
};

// What a measuring run of a body or collection is given.
struct MeasuringInputs {
  gui::Id id{};
  gui::Ui* ui = nullptr;  // where the measuring run lays out
  const runtime::env::Env* env = nullptr;
  Look look{};
  const props::Common* common = nullptr;
  std::optional<float> width{};
  std::optional<gui::Rect> rect{};
};

}  // namespace tovrin_ui_contract::contract::run
