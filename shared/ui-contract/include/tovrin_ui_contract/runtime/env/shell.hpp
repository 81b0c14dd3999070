#pragma once
// Window shells as the environment names them.

#include <string>

namespace tovrin_ui_contract::runtime::env::shell {

// The text key of a window shell.
using WindowKey = std::string;

}  // namespace tovrin_ui_contract::runtime::env::shell
