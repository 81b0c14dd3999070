#pragma once
// The settled-viewport record: each ended pass pushes its viewport, and the output hook of the
// same pass pops it and keeps that pass's accessibility update as the viewport's last one, so a
// bridge can ask for the tree of a window whose pass did not produce the frame's output.

#include <gui/access.hpp>
#include <gui/id.hpp>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::settled {

struct Settled {
  std::vector<gui::ViewportId> ended{};  // viewports whose pass has ended, newest last
  std::vector<std::pair<gui::ViewportId, gui::access::TreeUpdate>> updates{};
};

// End of a pass: the viewport waits for its output.
void note_ended(const gui::Context& ctx, gui::ViewportId viewport);
// The output hook's step: the newest ended viewport keeps `update` (or loses its stored one when
// there is none); with no ended viewport the update is dropped.
void record(const gui::Context& ctx, const std::optional<gui::access::TreeUpdate>& update);
// The viewport's last stored update.
std::optional<gui::access::TreeUpdate> update_of(const gui::Context& ctx, gui::ViewportId viewport);
// Drops the updates of closed viewports.
void prune(const gui::Context& ctx, std::span<const gui::ViewportId> live);

}  // namespace tovrin_ui_contract::runtime::toolkit::settled
