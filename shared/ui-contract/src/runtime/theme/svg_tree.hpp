#pragma once
// SVG documents of icons and pictures parsed under the SVG guard, with an optional style sheet of
// the caller's. No embedded or linked image is ever resolved.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_svg/model.hpp>
#include <tovrin_svg/tree.hpp>

namespace tovrin_ui_contract::runtime::theme::svg_tree {

// The guard's limits for UI documents.
tovrin_svg::tree::ParseLimits limits();

// Gzip data is refused with "compressed SVG"; every other refusal is the guard's sentence.
std::expected<tovrin_svg::tree::Tree, std::string> parse_styled(std::string_view bytes,
                                                                 std::optional<std::string_view> style_sheet);

}  // namespace tovrin_ui_contract::runtime::theme::svg_tree
