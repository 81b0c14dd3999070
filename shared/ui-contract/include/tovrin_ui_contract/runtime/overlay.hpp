#pragma once
// Overlays as the focus runtime asks about them: the topmost open overlay of the viewport, an open
// overlay's rank and layer, the top modal overlay, and whether a popup lies above a layer.
// No overlay is recorded yet, so every answer is none or false.

#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::overlay {

enum class Rank : std::uint8_t { Window, Toast, Popup, Modal, ModalBackdrop, ModalChrome, Tooltip };

struct Entry {
  Rank rank = Rank::Window;
  gui::LayerId layer{};
};

std::optional<gui::Id> top(const gui::Context& ctx);
std::optional<Entry> entry(const gui::Context& ctx, gui::Id overlay);
std::optional<gui::Id> top_modal_in(const gui::Context& ctx, gui::ViewportId viewport);
// The first layer is a popup stacked above the second.
bool popup_above(const gui::Context& ctx, gui::LayerId under, gui::LayerId focused);

}  // namespace tovrin_ui_contract::runtime::overlay
