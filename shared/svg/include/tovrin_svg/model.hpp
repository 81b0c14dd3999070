#pragma once
// Our own model of what the renderer will draw, built from a checked document: groups with their
// layers, paths and their pattern paints, clip paths, masks, filters and images, with bounding boxes
// taken from geometry and transforms. The drawing limits are checked on it before the renderer is
// handed the same document.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovrin_svg::tree {

// x' = sx·x + kx·y + tx, y' = ky·x + sy·y + ty.
struct Transform {
  double sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;

  static Transform scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  // This transform followed by next: points go through this one first.
  Transform then(const Transform& next) const;
  // The lengths a unit step along each axis takes.
  std::pair<double, double> scales() const;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return !(width > 0) || !(height > 0); }
  // The bounding box of the four mapped corners.
  Rect map(const Transform& t) const;
  Rect united(const Rect& o) const;
};

struct Group;
struct Tree;

struct Pattern {
  Rect rect;
  Transform transform;
  std::shared_ptr<Group> content;  // shared by every use of one pattern element
};

struct Path {
  bool visible = true;
  Transform transform;  // relative to the parent
  Rect bbox;            // in the path's own space, stroke included
  std::optional<Pattern> fill;
  std::optional<Pattern> stroke;
  std::uint64_t segments = 0;  // what drawing it strokes or fills
  // How far its curves and arcs bend: the sum over them of the square root of their bend (the
  // control polygon's largest second difference), in the path's own units. Flattened to tolerance τ
  // under a scale s, they take about 2·√(s/τ) times this many pieces.
  double bends = 0;
};

struct Image {
  Transform transform;
  Rect bbox;
  std::shared_ptr<const Tree> svg;  // an embedded SVG image; none for raster data
};

struct ClipPath {
  std::shared_ptr<Group> content;
  std::shared_ptr<ClipPath> clip;
};

struct Mask {
  std::shared_ptr<Group> content;
  std::shared_ptr<Mask> mask;
};

enum class PrimitiveKind {
  Other,
  Blend,
  Composite,
  DisplacementMap,
  DropShadow,
  GaussianBlur,
  Tile,
  Image,
  Morphology,
  ConvolveMatrix,
  Turbulence
};

struct Primitive {
  PrimitiveKind kind = PrimitiveKind::Other;
  double rx = 0, ry = 0;             // morphology radius, or blur standard deviations
  std::uint64_t columns = 0, rows = 0;  // convolution kernel
  std::uint64_t octaves = 0;
  bool source_graphic = false;        // tile of the source graphic
  std::shared_ptr<Group> image;       // content of an image primitive naming an element
};

struct Filter {
  Rect region;  // user space of the filtered group
  std::vector<Primitive> primitives;
};

struct Text;
using Node = std::variant<std::shared_ptr<Group>, Path, Image, std::shared_ptr<Text>>;

struct Group {
  Transform transform;  // relative to the parent
  double opacity = 1;
  bool isolate = false;
  bool blend = false;  // a blend mode other than normal
  std::shared_ptr<ClipPath> clip;
  std::shared_ptr<Mask> mask;
  std::vector<std::shared_ptr<Filter>> filters;
  Rect layer_bbox;  // in the group's own space
  std::vector<Node> children;

  bool needs_layer() const { return isolate || opacity != 1 || clip || mask || !filters.empty() || blend; }
};

// What a text's glyphs cost to draw (see GLYPH_PIECES and GLYPH_BENDS): `count` glyphs, whose roots
// of font sizes sum to `bends` for runs the text sizes itself and to `em_bends` (as shares of the
// text's own size) for runs sized after it. The text is drawn at the size in `em`, the largest any
// of its uses gives it.
struct Glyphs {
  double count = 0;
  double bends = 0;
  double em_bends = 0;
  std::shared_ptr<const double> em;
};

struct Text {
  Transform transform;
  Group flattened;  // the layer its glyphs are drawn in
  Glyphs glyphs;
};

struct Tree {
  double width = 0, height = 0;  // the document's size in user units
  Group root;                    // its transform maps the view box onto the size
  std::string document;          // the rewritten document the renderer draws
  std::string style_sheet;       // the caller's own, beneath the document's
  // Set when building stopped early: the document holds more nodes than any drawing may have.
  bool overflow = false;
};

}  // namespace tovrin_svg::tree
