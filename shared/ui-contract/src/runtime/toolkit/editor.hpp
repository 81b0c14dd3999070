#pragma once
// Components the run step treats as editors become toolkit widgets that can hold keyboard focus,
// and keep their navigation keys from the toolkit's focus moves while they hold it.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include "runtime/toolkit/text_edit.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::editor {

using Keys = text_edit::Keys;

// Registers the component as a widget of `area` (focusable only when `focusable`) and answers
// whether it holds keyboard focus now.
bool show(gui::Ui& area, gui::Id id, gui::Rect rect, Keys keys, bool focusable);

}  // namespace tovrin_ui_contract::runtime::toolkit::editor
