#pragma once
// The finish step's helpers: the response of a component that is not run.

#include <gui/id.hpp>
#include <gui/response.hpp>

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::finish {

// A response at the ui's next widget position with no size, no interaction room and no flags.
gui::Response inert_response(const gui::Ui& ui, gui::Id id);

}  // namespace tovrin_ui_contract::contract::steps::finish
