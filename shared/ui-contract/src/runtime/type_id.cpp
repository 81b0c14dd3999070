#include "tovrin_ui_contract/runtime/type_id.hpp"

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace tovrin_ui_contract::runtime::type_id {

void check_distinct([[maybe_unused]] const TypeId& a, [[maybe_unused]] const TypeId& b) {
#ifndef NDEBUG
  if (a.value == b.value && a.name != b.name) {
    tovrin_log::fatal("tovrin_ui_contract::runtime::type_id",
                      fmt::format("the types {} and {} share the identity {:#x}", a.name, b.name, a.value));
  }
#endif
}

}  // namespace tovrin_ui_contract::runtime::type_id
