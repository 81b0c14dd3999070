#pragma once
// A count in the environment's number format; plain digits where it has none.

#include <cstdint>
#include <string>

#include <tovrin_ui_contract/widget.hpp>

#include "panel/browse_columns.hpp"

namespace tovrin_font_manager::panel::written {

using namespace tovrin_ui_contract::widget;

inline std::string count(const Env& env, std::uint64_t n) {
  if (env) {
    const auto units = env.units();
    if (units.format()) return browse::written_count(*units.format(), n);
  }
  return std::to_string(n);
}

}  // namespace tovrin_font_manager::panel::written
