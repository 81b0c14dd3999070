#pragma once
// A component's hold on its own popups: the handle that opens and closes one, and whether one is
// open now. The requests and records behind them are in popups.hpp.

#include <gui/id.hpp>

#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::overlay::popups {

// A component's handle to one of its popups: the id of the popup body's layer.
struct PopupHandle {
  gui::Id id{};

  // Register the popup under `owner` and queue the request; the flag changes at the owner's settle.
  void open_in(const gui::Context& ctx, gui::Id owner) const;
  void close_in(const gui::Context& ctx, gui::Id owner) const;
  friend bool operator==(PopupHandle, PopupHandle) = default;
};

void register_popup(const gui::Context& ctx, gui::Id owner, gui::Id popup);
// The open state to show now: the remembered flag with this pass's requests folded in.
bool open_now(runtime::memory::MemoryStage& stage, gui::Id popup);
// The open state the overlay ui last recorded for the layer `layer`; none without a record.
std::optional<bool> popup_layer_open(const gui::Context& ctx, gui::Id layer);
// The opener `opener` holds the popup it opened open, as this pass's popups record it.
bool opener_holds_open(const gui::Context& ctx, gui::Id opener);

}  // namespace tovrin_ui_contract::contract::overlay::popups
