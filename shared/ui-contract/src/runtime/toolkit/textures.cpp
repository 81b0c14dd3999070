#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include <memory>
#include <utility>

namespace tovrin_ui_contract::runtime::toolkit::textures {

gui::TextureHandle load(const gui::Context& ctx, std::string name, gui::ColorImage image, gui::TextureOptions options) {
  return ctx.load_texture(std::move(name), std::make_shared<const gui::ColorImage>(std::move(image)), options);
}

bool replace(gui::TextureHandle& texture, gui::ColorImage image, gui::TextureOptions options) {
  return texture.set(std::move(image), options);
}

bool replace_region(gui::TextureHandle& texture, std::uint32_t x, std::uint32_t y, gui::ColorImage image,
                    gui::TextureOptions options) {
  return texture.set_partial({x, y}, std::move(image), options);
}

void paint(const gui::Painter& painter, gui::TextureId texture, gui::Rect rect, gui::Rect uv, gui::Color32 tint,
           gui::CornerRadius radius) {
  painter.add(gui::Shape{gui::shape::Rect{
      .rect = rect, .corner_radius = radius, .fill = tint, .brush = gui::Brush{texture, uv}}});
}

std::uint64_t frame_nr(const gui::Context& ctx) { return ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT); }

std::size_t max_texture_side(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) { return input.raw.max_texture_side; });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::textures
