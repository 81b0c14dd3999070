#pragma once
// The overlay host: shows one overlay layer per pass (a popup, menu, dialog, tooltip or the
// full-window layer), in the toolkit's layers of the window or, where the shell opens popups as
// native windows, in a popup window of its own. It places the layer, runs its body with the right
// environment, focus scope, accessibility scope and layout-memory boundary, records it, asks the
// dismissal rules, shakes a modal pressed outside and keeps the layer's memory. UI thread only.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::overlay::host {

using props::LayerMemory;
using props::Overlay;
using runtime::overlay::CloseReason;

// What a mount host hands the overlay host for one pass.
struct LayerRequest {
  gui::Rect anchor{};  // screen space
  gui::Id id{};        // the overlay's key: open entry, memory and native window
  gui::Id layer{};     // the toolkit layer's id
  const Overlay* overlay = nullptr;  // in screen space
  runtime::env::Env environment{};
  float presence = 1.0F;
  std::optional<gui::Rect> region{};
  std::optional<gui::Vec2> size{};
  bool fading = false;
  // The layer's text direction: its start and end sides and alignments follow it.
  bool right_to_left = false;
};

using Body = absl::FunctionRef<void(gui::Ui&)>;

// Shows the layer for this pass; the reason it closes, none while fading.
std::optional<CloseReason> host(const gui::Context& ctx, const LayerRequest& request, Body body);
// The same with the popup room given: none shows the layer in the window's own layers.
std::optional<CloseReason> host_in(const gui::Context& ctx, const LayerRequest& request,
                                   const std::optional<runtime::windows::PopupRoom>& room, Body body);

// The opener steps of a layer: the working copy of the overlay, the memory's opening and the
// at-point flag. The mount room asks them too, so both choose one placement.
struct Opened {
  std::optional<Overlay> copy{};
  const Overlay* overlay = nullptr;
  bool at_point = false;
  std::optional<gui::Id> opener_stop{};  // the primary opener, when pressed while hovered
};
Opened open_steps(const gui::Context& ctx, const Overlay& overlay, LayerMemory& memory);

// The widget-memory key of a layer's `LayerMemory`.
gui::Id memory_key(gui::Id id);
// The remembered memory of the layer, fresh when there is none; stages nothing.
LayerMemory peek_memory(const gui::Context& ctx, gui::Id id);
void remember(const gui::Context& ctx, gui::Id id, gui::Id owner, LayerMemory memory);
// Forgets a closed layer: its memory, its descendants (once) and its native window.
void forget_layer(const gui::Context& ctx, gui::Id id, gui::Id owner);
// The frame-level layers drawn over everything: the drag ghost.
void paint_frame_layers(const gui::Context& ctx);

// The nudge's offset to the right for a nudge value `v` (1 at its start, 0 at rest).
float nudge_offset(float v, float amplitude);
// Whether the flash outline shows for the nudge value: in the first and third quarter.
bool flash_on(float v);

}  // namespace tovrin_ui_contract::contract::overlay::host
