#pragma once
// The door from decoded SVG text to a checked XML document: the guard's text checks, the XML reader
// under a node limit, and the height of the element graph once references are followed.

#include "tovrin_svg/model.hpp"
#include "tovrin_svg/paths.hpp"
#include "tovrin_svg/tree.hpp"

#include <pugixml.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

namespace tovrin_svg::preflight {

using Document = std::unique_ptr<pugi::xml_document>;

// The guard, then the XML reader (node limit, document type declarations only when allowed).
std::expected<Document, tree::Error> parse_text_with_depth(std::string_view text, const tree::ParseLimits& limits);

}  // namespace tovrin_svg::preflight

namespace tovrin_svg::tree {

// The segments a shape element draws: the commands of a path's data up to its first fault (repeated
// coordinates counting as further commands), the points of a polyline or polygon; any other element
// draws none that count.
std::uint64_t segments(pugi::xml_node element);

struct Height {
  bool within = true;
  std::uint32_t root = 0;  // the root element's height; meaningful when within
};

// Elements nest through children, "href" links and url() references in their computed style; paint
// references (fill, stroke, markers) stack on top of what the element already holds.
std::expected<Height, Error> height(const pugi::xml_document& document, std::uint64_t limit);

struct ParserOptions {
  // The caller's own style sheet, applied beneath the document's.
  std::string style_sheet;
  // How many more levels of embedded SVG images may follow; an image beyond them is dropped.
  std::uint64_t image_depth = 24;
  // Raster data images: PNG or JPEG only, at most this many decoded bytes and pixels.
  std::uint64_t max_image_bytes = 1'048'576;
  std::uint64_t max_image_pixels = 16'777'216;
};

// A document that passed every check, ready for conversion.
class Preflight {
 public:
  // Our model of the render tree and the rewritten document it describes.
  std::expected<Tree, Error> parse(const ParserOptions& options) const;

  Preflight(preflight::Document document, ParseLimits limits, std::vector<paths::CssRule> rules = {})
      : document_(std::move(document)), limits_(limits), rules_(std::move(rules)) {}
  const pugi::xml_document& document() const { return *document_; }
  const ParseLimits& limits() const { return limits_; }
  // The document's style sheets, read once for every later step.
  const std::vector<paths::CssRule>& rules() const { return rules_; }

 private:
  preflight::Document document_;
  ParseLimits limits_;
  std::vector<paths::CssRule> rules_;
};

std::expected<Preflight, Error> preflight(std::string_view text, const ParseLimits& limits);

}  // namespace tovrin_svg::tree
