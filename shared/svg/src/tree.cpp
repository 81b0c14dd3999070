/*
 * Turns each kind of tree error into one sentence for the user by visiting the variant it holds.
 * Errors from the decompression and decoding stage keep their own wording.
 */
#include "tovrin_svg/tree.hpp"

namespace tovrin_svg::tree {

std::string Error::to_string() const {
  struct Visitor {
    std::string operator()(const svgz::Error& e) const { return e.to_string(); }
    std::string operator()(const EntityExpansion&) const { return "the SVG's entities expand to too much text"; }
    std::string operator()(const EntityMarkup&) const {
      return "the SVG's document type declares an entity holding markup, which isn't supported";
    }
    std::string operator()(const TooDeep& e) const {
      return "the SVG's elements are nested more than " + std::to_string(e.limit) + " levels deep";
    }
    std::string operator()(const TooWide& e) const {
      return "an element of the SVG has more than " + std::to_string(e.limit) +
             " attributes, or its elements have too many in all";
    }
    // The limit shown is the one for a single path, even when the total over all paths was passed,
    // which is why the sentence names both causes.
    std::string operator()(const TooManySegments& e) const {
      return "a path of the SVG has more than " + std::to_string(e.limit) +
             " segments, or its paths have too many in all";
    }
    std::string operator()(const TooManyPieces& e) const {
      return "a path of the SVG is drawn in more than " + std::to_string(e.limit) +
             " pieces, or its paths in too many in all";
    }
    std::string operator()(const StyleSheet& e) const { return "the SVG's style sheet can't be checked: " + e.text; }
    std::string operator()(const Xml& e) const { return "invalid SVG: " + e.message; }
    std::string operator()(const Svg& e) const { return "invalid SVG: " + e.message; }
  };
  // std::visit needs an overload for every alternative of value, so a new kind of error doesn't
  // compile until it has a message here.
  return std::visit(Visitor{}, value);
}

}  // namespace tovrin_svg::tree
