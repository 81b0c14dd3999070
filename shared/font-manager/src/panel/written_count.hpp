#pragma once
// A count in the environment's number format; plain digits where it has none.

#include <cstdint>
#include <string>

#include <tovrin_i18n/format.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>

namespace tovrin_font_manager::panel::written {

inline std::string count(const tovrin_ui_contract::runtime::env::Env& env, std::uint64_t n) {
  tovrin_i18n::format::Decimal value;
  value.integer = std::to_string(n);
  if (!env) return value.integer;
  const auto units = env.units();
  return units.format() ? units.format()->write(value) : value.integer;
}

}  // namespace tovrin_font_manager::panel::written
