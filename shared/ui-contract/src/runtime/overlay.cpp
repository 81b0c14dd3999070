/*
 * Answers each overlay query as if nothing were open: lookups give an empty optional, the layer
 * comparison gives false, and the context goes unread.
 */
#include "tovrin_ui_contract/runtime/overlay.hpp"

namespace tovrin_ui_contract::runtime::overlay {

std::optional<gui::Id> top(const gui::Context&) { return std::nullopt; }

std::optional<Entry> entry(const gui::Context&, gui::Id) { return std::nullopt; }

std::optional<gui::Id> top_modal_in(const gui::Context&, gui::ViewportId) { return std::nullopt; }

bool popup_above(const gui::Context&, gui::LayerId, gui::LayerId) { return false; }

}  // namespace tovrin_ui_contract::runtime::overlay
