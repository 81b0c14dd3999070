#pragma once
// The text-input engine's requests to the platform, per viewport.

#include <gui/id.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::ime {

// Asks that the platform's marked (composition) text of the viewport be dropped.
void request_discard(const gui::Context& ctx, gui::ViewportId viewport);
// Takes the viewport's request: true once per request.
bool take_discard(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::ime
