/*
 * Parses SVG text into a tree under fixed size, depth and count limits and turns failures into
 * plain strings. parse_styled first refuses gzip data, then builds its options and calls the
 * parser with limits(), so all its callers share one set of bounds.
 */
#include "runtime/theme/svg_tree.hpp"

#include <tovrin_svg/parse.hpp>
#include <tovrin_svg/preflight.hpp>

namespace tovrin_ui_contract::runtime::theme::svg_tree {

tovrin_svg::tree::ParseLimits limits() {
  tovrin_svg::tree::ParseLimits l;
  l.max_bytes = 1'048'576;
  l.scan_depth = 32;
  l.tree_depth = 32;
  l.entity_bytes = 16'777'216;
  l.attributes_per_element = 4'096;
  l.attributes_total = 268'435'456;
  l.xml_nodes = 10'000;
  l.refuse_markup_entities = true;
  return l;
}

std::expected<tovrin_svg::tree::Tree, std::string> parse_styled(std::string_view bytes,
                                                                 std::optional<std::string_view> style_sheet) {
  // The size test guards both index reads. 1F 8B are the two bytes that open a gzip stream.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B) {
    return std::unexpected(std::string("compressed SVG"));
  }
  tovrin_svg::tree::ParserOptions options;
  if (style_sheet) options.style_sheet = std::string(*style_sheet);
  // Icons and pictures never draw images of their own: no nested SVG, no raster data.
  options.image_depth = 0;
  options.max_image_bytes = 0;
  options.max_image_pixels = 0;
  auto tree = tovrin_svg::tree::parse(bytes, limits(), options);
  if (!tree) return std::unexpected(tree.error().to_string());
  return std::move(*tree);
}

}  // namespace tovrin_ui_contract::runtime::theme::svg_tree
