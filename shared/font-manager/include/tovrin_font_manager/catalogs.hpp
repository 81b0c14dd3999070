#pragma once
// The font manager's translation catalogs of its panel's words, for the application to hand to
// its translation service as application rows.

#include <string_view>

namespace tovrin_font_manager::catalogs {

std::string_view ja();
std::string_view ar();

}  // namespace tovrin_font_manager::catalogs
