#pragma once
// The pointer's answers for the opener parts of a collection row, shaped as the toolkit response
// an opener reads, so that each opener can open its popup.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/cx/item.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::items::press {

// How the pointer treated one opener part in this pass. Our toolkit makes responses only for the
// widgets it registers, so the part's answer carries the same facts in a record of its own.
struct OpenerResponse {
  gui::Id id{};
  gui::LayerId layer{};
  gui::Rect rect{};
  gui::Rect interact_rect{};  // the part limited to the row's clip
  bool enabled = false;
  bool contains_pointer = false;
  bool hovered = false;
  bool clicked = false;
  bool down_on = false;
  std::optional<gui::Pos2> interact_pos{};  // the pointer, while it hovers, presses or clicks

  overlay::opener::ResponseFacts facts() const;
  friend bool operator==(const OpenerResponse&, const OpenerResponse&) = default;
};

// The answers for the row's openers in order, from the row's sensing outcome of this pass; an opener
// whose part has no shape this pass is left out. A disabled row's openers sense nothing.
std::vector<std::pair<cx::item::ItemOpener, OpenerResponse>> item_openers(const gui::Ui& ui, gui::Id row, bool enabled,
                                                                          std::span<const cx::item::ItemOpener> openers);

}  // namespace tovrin_ui_contract::contract::items::press
