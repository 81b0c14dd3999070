#pragma once
// The finish step's helpers: the response of a component that is not run.

#include <gui/id.hpp>
#include <gui/response.hpp>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::body::mount {
struct Mount;
}  // namespace tovrin_ui_contract::contract::body::mount

namespace tovrin_ui_contract::contract::steps::finish {

// A response at the ui's next widget position with no size, no interaction room and no flags.
gui::Response inert_response(const gui::Ui& ui, gui::Id id);

// Records the size a body finished with under its id in layout memory; nothing for a body shown in
// a native window of its own whose viewport is not placed yet.
void record_body_size(const gui::Context& ctx, const body::mount::Mount& mount, gui::Id id, gui::Vec2 size);

}  // namespace tovrin_ui_contract::contract::steps::finish
