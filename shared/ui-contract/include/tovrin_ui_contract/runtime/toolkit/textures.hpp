#pragma once
// The runtime's hold on the toolkit's textures: creating and updating named textures, painting one
// into a rectangle, and the frame counter and size limit that texture caches go by.

#include <gui/geometry.hpp>
#include <gui/painter.hpp>
#include <gui/texture.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::textures {

// A new texture with the name, image and options; it lives while a copy of the handle lives.
gui::TextureHandle load(const gui::Context& ctx, std::string name, gui::ColorImage image, gui::TextureOptions options);
// The texture's whole image becomes `image` (its size may change).
bool replace(gui::TextureHandle& texture, gui::ColorImage image, gui::TextureOptions options);
// `image` is written into the texture with its top-left corner at (x, y).
bool replace_region(gui::TextureHandle& texture, std::uint32_t x, std::uint32_t y, gui::ColorImage image,
                    gui::TextureOptions options);
// The texture in the rectangle with the uv rectangle, multiplied by the tint, with rounded corners.
void paint(const gui::Painter& painter, gui::TextureId texture, gui::Rect rect, gui::Rect uv, gui::Color32 tint,
           gui::CornerRadius radius);

// The root viewport's cumulative frame number.
std::uint64_t frame_nr(const gui::Context& ctx);
// The largest texture side the current viewport's renderer takes.
std::size_t max_texture_side(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::textures
