#pragma once
// The limits a document is parsed under and the refusals of the parse path, each with the
// sentence the user sees.

#include "tovrin_svg/svgz.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace tovrin_svg::tree {

// Segments a renderer strokes or fills: each command of path data (repeats included), each point of
// a polyline or polygon. Drawing costs grow faster than their number, so a path and a whole drawing
// are held to budgets that every icon and picture the project ships stays well within.
inline constexpr std::uint64_t PATH_SEGMENTS = 4'096;
inline constexpr std::uint64_t DOCUMENT_SEGMENTS = 16'384;

// Pieces the rasteriser cuts curves and arcs into (to a tenth of a pixel, in device space), with one
// per straight segment: a curve whose control points lie far away costs far more than its one
// command. About 1,048,576 pieces is a tenth of a second of drawing; every icon and picture the
// project ships stays far within.
inline constexpr std::uint64_t PATH_PIECES = 262'144;
inline constexpr std::uint64_t DOCUMENT_PIECES = 1'048'576;
// The flattening tolerance of the rasteriser, in device pixels.
inline constexpr double FLATTENING_TOLERANCE = 0.1;
// A text's glyphs come from fonts the document does not carry, so each counts as the renderer's
// time for glyphs shows: GLYPH_PIECES pieces whatever its size, and curves whose roots of bends sum
// to GLYPH_BENDS times the root of its font size (30 to 90 µs for a glyph 16 units high, the more
// the longer its text, and 0.2 to 0.5 ms for one 5,000 high). A text is one path: the renderer
// lays its glyphs out and fills them together.
inline constexpr double GLYPH_PIECES = 512;
inline constexpr double GLYPH_BENDS = 10;

struct ParseLimits {
  std::uint64_t max_bytes = 1'048'576;
  std::uint64_t scan_depth = 32;
  std::uint64_t tree_depth = 32;
  std::uint64_t entity_bytes = 16'777'216;
  std::uint64_t attributes_per_element = 4'096;
  std::uint64_t attributes_total = 268'435'456;
  std::uint32_t xml_nodes = 10'000;
  std::uint64_t path_segments = PATH_SEGMENTS;
  std::uint64_t document_segments = DOCUMENT_SEGMENTS;
  bool refuse_markup_entities = true;
  bool allow_dtd = false;
};

struct EntityExpansion {
  bool operator==(const EntityExpansion&) const = default;
};
struct EntityMarkup {
  bool operator==(const EntityMarkup&) const = default;
};
struct TooDeep {
  std::uint64_t limit;
  bool operator==(const TooDeep&) const = default;
};
struct TooWide {
  std::uint64_t limit;
  bool operator==(const TooWide&) const = default;
};
struct TooManySegments {
  std::uint64_t limit;  // per path
  bool operator==(const TooManySegments&) const = default;
};
struct TooManyPieces {
  std::uint64_t limit;  // per path
  bool operator==(const TooManyPieces&) const = default;
};
struct StyleSheet {
  std::string text;
  bool operator==(const StyleSheet&) const = default;
};
struct Xml {
  std::string message;
  bool operator==(const Xml&) const = default;
};
struct Svg {
  std::string message;
  bool operator==(const Svg&) const = default;
};

struct Error {
  std::variant<svgz::Error, EntityExpansion, EntityMarkup, TooDeep, TooWide, TooManySegments, TooManyPieces, StyleSheet,
               Xml, Svg>
      value;

  std::string to_string() const;
  bool operator==(const Error&) const = default;
};

}  // namespace tovrin_svg::tree
