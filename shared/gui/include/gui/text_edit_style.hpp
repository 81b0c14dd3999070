#pragma once
// The look of a text edit in a ui's style: its text, selection, cursor and frame colours.

#include "gui/style.hpp"
#include "gui/text_edit.hpp"

namespace gui {

TextEditStyle text_edit_style(const Visuals& visuals);

}  // namespace gui
