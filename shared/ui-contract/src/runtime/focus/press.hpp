#pragma once
// Which component holds a press that keeps focus.

#include <gui/id.hpp>

#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus::press {

// The text input that keeps focus while its popup is pressed; its edit draft stays alive meanwhile.
std::optional<gui::Id> held_draft(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::focus::press
