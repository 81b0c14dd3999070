#pragma once
// Where a movable or resizable body was put.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
class SaveKey;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::overlay::props {
struct Overlay;
}  // namespace tovrin_ui_contract::contract::overlay::props

namespace tovrin_ui_contract::runtime::memory::shown_placement {

struct Placement {
  std::optional<std::pair<float, float>> pos{};   // top-left corner (x, y)
  std::optional<std::pair<float, float>> size{};  // width, height

  friend bool operator==(const Placement&, const Placement&) = default;
};

// The placement slot of a running component: remembered under the save key when it has one (loaded
// once from the host's remembered section and stored back when it changes), else kept while shown.
struct PlacementSlot {
  runtime::memory::MemoryStage& stage;
  gui::Id id{};
  const runtime::memory::SaveKey* save_key = nullptr;

  Placement& stored() const;
};

// Where a layer shows this pass: a given rectangle or position, else the remembered placement, with
// a first size for a layer that asks for one, and the dragged rectangle's corner while it moves.
Placement shown_placement(const gui::Context& ctx, gui::Id id, std::optional<std::string_view> save_key,
                          const contract::overlay::props::Overlay& overlay, std::optional<gui::Rect> dragged,
                          float margin, gui::Rect bounds);

}  // namespace tovrin_ui_contract::runtime::memory::shown_placement
