#pragma once
// Turns shapes into triangle meshes (32-bit indices) for the renderer. Edges are anti-aliased by
// feathering: a fringe about one physical pixel wide in which the colour fades out.

#include <initializer_list>
#include <span>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/shape.hpp"

namespace gui {

struct LayerShapes;

struct TessellationOptions {
  // Anti-aliased edges; off gives hard edges.
  bool feathering = true;
  float feathering_size_in_pixels = 1.0F;
  // What rectangles without their own say do about the pixel grid.
  bool round_rects_to_pixels = true;
  // Shapes wholly outside their clip rectangle make no triangles.
  bool coarse_tessellation_culling = true;
  friend constexpr bool operator==(const TessellationOptions&, const TessellationOptions&) = default;
};

// Triangles to draw with one texture inside one clip rectangle (in points).
struct ClippedPrimitive {
  Rect clip_rect = Rect::everything();
  Mesh mesh{};
};

class Tessellator {
 public:
  Tessellator(float pixels_per_point, TessellationOptions options);

  // Appends the shape's triangles; consecutive shapes with the same clip and texture share a mesh.
  void tessellate_clipped_shape(const ClippedShape& shape, std::vector<ClippedPrimitive>& out);
  // The feather width in points (0 when feathering is off).
  float feather() const { return feather_; }
  // New meshes take their memory from these (emptied) meshes first: a frame costs no fresh pages.
  void reuse(std::vector<Mesh>* spare) { spare_ = spare; }
  // Primitives before this index of the output are never appended to.
  void seal(std::size_t count) { sealed_ = count; }

 private:
  void shape(const Shape& s, Rect clip, std::vector<ClippedPrimitive>& out);
  Mesh& mesh_for(Rect clip, TextureId texture, std::vector<ClippedPrimitive>& out);
  void rect(const shape::Rect& r, Rect clip, std::vector<ClippedPrimitive>& out);
  void text(const shape::Text& t, Rect clip, std::vector<ClippedPrimitive>& out);

  float pixels_per_point_;
  TessellationOptions options_;
  float feather_;
  std::vector<Mesh>* spare_ = nullptr;
  std::size_t sealed_ = 0;
};

std::vector<ClippedPrimitive> tessellate_shapes(float pixels_per_point, const TessellationOptions& options,
                                                std::span<const ClippedShape> shapes);
inline std::vector<ClippedPrimitive> tessellate_shapes(float pixels_per_point, const TessellationOptions& options,
                                                       std::initializer_list<ClippedShape> shapes) {
  return tessellate_shapes(pixels_per_point, options, std::span<const ClippedShape>(shapes.begin(), shapes.size()));
}
// All layers in their order, each through its layer transform.
std::vector<ClippedPrimitive> tessellate_layers(float pixels_per_point, const TessellationOptions& options,
                                                std::span<const LayerShapes> layers);
// The same into `out`, whose previous primitives lend their memory to the new ones.
void tessellate_layers_into(float pixels_per_point, const TessellationOptions& options,
                            std::span<const LayerShapes> layers, std::vector<ClippedPrimitive>& out);

// Building blocks, also for callers that make their own meshes.
namespace tessellate {
// A convex polygon, in either winding; `feather` in points (0 for hard edges).
void fill_convex(std::span<const Pos2> points, Color32 color, float feather, Mesh& out);
inline void fill_convex(std::initializer_list<Pos2> points, Color32 color, float feather, Mesh& out) {
  fill_convex(std::span<const Pos2>(points.begin(), points.size()), color, feather, out);
}
// A polyline or closed outline centred on the points.
void stroke(std::span<const Pos2> points, bool closed, float width, Color32 color, float feather, Mesh& out);
inline void stroke(std::initializer_list<Pos2> points, bool closed, float width, Color32 color, float feather, Mesh& out) {
  stroke(std::span<const Pos2>(points.begin(), points.size()), closed, width, color, feather, out);
}
// The outline of a rectangle with four corner radii, clockwise from the north-west corner.
std::vector<Pos2> rounded_rect_path(Rect rect, CornerRadius radius, float pixels_per_point);
std::vector<Pos2> rounded_rect_path(Rect rect, std::array<float, 4> radii, float pixels_per_point);
// A rounded rectangle (radii north-west, north-east, south-west, south-east) fading over `feather`.
void fill_rounded_rect_soft(Rect rect, std::array<float, 4> radii, Color32 color, float feather,
                            float pixels_per_point, Mesh& out);
}  // namespace tessellate

}  // namespace gui
