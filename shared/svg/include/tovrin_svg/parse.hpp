#pragma once
// Bytes to a drawable tree: decoding, the guard, the preflight, then our model of the render tree
// and the rewritten document the renderer draws (UTF-8, no document type, references to anything
// outside the document removed, embedded images checked).

#include "tovrin_svg/model.hpp"
#include "tovrin_svg/preflight.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovrin_svg::tree {

std::expected<Tree, Error> parse(std::string_view bytes, const ParseLimits& limits, const ParserOptions& options);

}  // namespace tovrin_svg::tree
