#include "tovrin_ui_contract/runtime/toolkit/text_layout.hpp"

#include <gui/fonts.hpp>
#include <gui/text.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace tovrin_ui_contract::runtime::toolkit::text_layout {

std::shared_ptr<const gui::Galley> layout(const gui::Context& ctx, OneLine request) {
  gui::TextFormat format;
  switch (request.family) {
    case Family::Proportional:
      format.font_id = gui::FontId::proportional(request.size);
      break;
    case Family::Monospace:
      format.font_id = gui::FontId::monospace(request.size);
      break;
    case Family::Named:
      format.font_id = gui::FontId{request.size, gui::FontFamily::named(std::move(request.name))};
      break;
  }
  if (request.opsz) format.variations.push_back(gui::FontVariation::make("opsz", *request.opsz));
  format.line_height = std::ceil(gui::fonts(ctx)->row_height(format.font_id, ctx.pixels_per_point()));
  gui::LayoutJob job;
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  job.append(request.text, 0.0F, std::move(format));
  return gui::layout(ctx, job);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::text_layout
