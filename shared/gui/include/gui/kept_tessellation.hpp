#pragma once
// Tessellation kept between frames: a frame that paints what the last one painted (an idle window
// repainted, a caret blinking elsewhere) keeps its primitives instead of making them again.

#include <span>
#include <vector>

#include "gui/tessellator.hpp"

namespace gui {

struct LayerShapes;

// What a painter last tessellated.
struct KeptLayers {
  KeptLayers();
  ~KeptLayers();
  KeptLayers(KeptLayers&&) noexcept;
  KeptLayers& operator=(KeptLayers&&) noexcept;

  std::vector<LayerShapes> layers;  // a copy: its galleys stay alive, so none is mistaken for another
  float pixels_per_point = 0.0F;
  TessellationOptions options{};
  bool valid = false;
};
// As `tessellate_layers_into`, unless the layers, the density and the options are those of the
// last call with `kept`, whose primitives `out` still holds untouched: `out` is then left as it
// is. Returns whether `out` was made again.
bool tessellate_layers_kept(float pixels_per_point, const TessellationOptions& options,
                            std::span<const LayerShapes> layers, KeptLayers& kept, std::vector<ClippedPrimitive>& out);

}  // namespace gui
