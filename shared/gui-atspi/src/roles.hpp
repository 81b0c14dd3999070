#pragma once
// The ATK role a tree role is exported as.

#include <atk/atk.h>

#include <gui/access.hpp>

namespace gui_atspi {

AtkRole atk_role(gui::access::Role role);

}  // namespace gui_atspi
