#pragma once
// What the font manager reads of font index families.

#include <string>
#include <vector>

namespace tovrin_font_manager::index {

enum class Category { SansSerif, Serif, Display, Handwriting, Monospace };

// The categories of a family's category strings, in their order; unknown strings are skipped.
std::vector<Category> categories(const std::vector<std::string>& strings);

}  // namespace tovrin_font_manager::index
