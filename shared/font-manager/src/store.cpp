#include "tovrin_font_manager/store.hpp"

namespace tovrin_font_manager::store {
}  // namespace tovrin_font_manager::store
