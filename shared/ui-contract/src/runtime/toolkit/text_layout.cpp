#include "runtime/toolkit/text_layout.hpp"

#include <gui/fonts.hpp>
#include <gui/text.hpp>
#include <gui/text_key.hpp>

#include <cmath>
#include <limits>
#include <utility>

#include "tovrin_ui_contract/runtime/frame/records.hpp"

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
  gui::LayoutJob job;
  job.wrap.max_width = std::numeric_limits<float>::infinity();
  job.append(request.text, 0.0F, std::move(format));
  return text_layout::layout(ctx, std::move(job));
}

std::shared_ptr<const gui::Galley> layout(const gui::Context& ctx, gui::LayoutJob job) {
  return layout_with(ctx, fonts_of(ctx), ctx.pixels_per_point(), job);
}

gui::Fonts& fonts_of(const gui::Context& ctx) {
  const auto* r = frame::running_gone() ? nullptr : frame::running_of(ctx);
  if (r == nullptr) return *gui::fonts(ctx);
  if (r->lookups.fonts == nullptr) r->lookups.fonts = gui::fonts(ctx).get();
  return *r->lookups.fonts;
}

namespace {

// Every section without a line height gets its family's row height; runs of sections share a font,
// so the fonts are asked once per change.
void with_line_heights(const gui::Fonts& fonts, float pixels_per_point, gui::LayoutJob& job) {
  const gui::FontId* last = nullptr;
  float last_height = 0.0F;
  for (auto& section : job.sections) {
    if (section.format.line_height) continue;
    if (last == nullptr || !(*last == section.format.font_id)) {
      last_height = std::ceil(fonts.row_height(section.format.font_id, pixels_per_point));
      last = &section.format.font_id;
    }
    section.format.line_height = last_height;
  }
}

}  // namespace

std::shared_ptr<const gui::Galley> layout_with(const gui::Context& ctx, const gui::Fonts& fonts,
                                               float pixels_per_point, gui::LayoutJob& job) {
  with_line_heights(fonts, pixels_per_point, job);
  return gui::layout(ctx, job);
}

gui::PiecewiseLayout layout_in_pieces_with(const gui::Context& ctx, const gui::Fonts& fonts, float pixels_per_point,
                                           gui::LayoutJob& job, std::chrono::microseconds budget) {
  with_line_heights(fonts, pixels_per_point, job);
  return gui::layout_in_pieces(ctx, job, budget);
}

gui::PiecewiseLayout layout_in_pieces_keyed_with(const gui::Context& ctx, const gui::Fonts& fonts,
                                                 float pixels_per_point, gui::LayoutJob& job, std::string_view text,
                                                 std::uint64_t key, std::chrono::microseconds budget) {
  with_line_heights(fonts, pixels_per_point, job);
  return gui::layout_in_pieces_keyed(ctx, job, text, key, budget);
}

std::uint64_t fonts_generation(const gui::Context& ctx) { return fonts_of(ctx).generation(); }

std::uint64_t checks_answered(const gui::Context& ctx) { return fonts_of(ctx).checks_answered(); }

}  // namespace tovrin_ui_contract::runtime::toolkit::text_layout
