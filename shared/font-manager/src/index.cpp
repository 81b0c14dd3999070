/*
 * Turns category strings into enum values, keeping the input's order and repeats. The comparison
 * is exact, case included, and a string that matches none of the known names is left out rather
 * than reported as an error.
 */
#include "tovrin_font_manager/index.hpp"

#include <optional>
#include <string_view>

namespace tovrin_font_manager::index {
namespace {

std::optional<Category> category_of(std::string_view text) {
  if (text == "SANS_SERIF") return Category::SansSerif;
  if (text == "SERIF") return Category::Serif;
  if (text == "DISPLAY") return Category::Display;
  if (text == "HANDWRITING") return Category::Handwriting;
  if (text == "MONOSPACE") return Category::Monospace;
  return std::nullopt;
}

}  // namespace

std::vector<Category> categories(const std::vector<std::string>& strings) {
  std::vector<Category> out;
  for (const auto& s : strings)
    if (const auto c = category_of(s)) out.push_back(*c);
  return out;
}

}  // namespace tovrin_font_manager::index
