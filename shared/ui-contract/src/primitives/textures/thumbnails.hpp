#pragma once
// Painting a stored picture into a rectangle: fitted inside it (snapped to pixels) or covering it
// with a centred crop, over a background colour or a checkerboard.

#include <gui/geometry.hpp>
#include <gui/painter.hpp>

#include <optional>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/textures/store.hpp"

namespace tovrin_ui_contract::primitives::textures::thumbnails {

struct PictureLook {
  std::optional<gui::Color32> background{};
  gui::Color32 tint = gui::WHITE;
  bool cover = false;    // fill the rectangle and crop, instead of fitting inside it
  bool checker = false;  // a checkerboard under the picture when there is no background
};

// What the picture is painted with: the painter, and the tokens and data mode the checker reads.
struct PictureCx {
  const gui::Painter& painter;
  const tovrin_theme::tokens::Tokens& tokens;
  draw::DataMode data{};
};

// In fit mode the rectangle shrinks to the picture's shape and is written back.
void paint_picture(const PictureCx& cx, gui::Rect& rect, const PlacedTexture& placed, const PictureLook& look);

}  // namespace tovrin_ui_contract::primitives::textures::thumbnails
