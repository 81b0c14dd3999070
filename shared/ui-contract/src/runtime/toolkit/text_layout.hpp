#pragma once
// Text layout through the toolkit's per-viewport cache of laid-out text. The text modules name the
// toolkit's request types through this header.

#include <gui/context.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_ui_contract::runtime::toolkit::text_layout {

enum class Family : std::uint8_t { Proportional, Monospace, Named };

// One section of text on one line that never wraps.
struct OneLine {
  std::string text{};
  float size = 0.0F;
  Family family = Family::Proportional;
  std::string name{};              // for Family::Named
  std::optional<float> opsz{};     // the optical-size variation
};

// Lays the request out at the context's pixels per point; the section gets its family's row
// height at its size, rounded up to a whole point.
std::shared_ptr<const gui::Galley> layout(const gui::Context& ctx, OneLine request);

// Lays the request out at the context's pixels per point; every section without a line height gets
// its family's row height at its size, rounded up to a whole point.
std::shared_ptr<const gui::Galley> layout(const gui::Context& ctx, gui::LayoutJob job);

// The same with the context's fonts (one per context, used at every viewport's scale) at the
// current viewport's `pixels_per_point`, through the toolkit's cache of laid-out texts. The line
// heights are set in `job` itself, so a caller may keep the job's storage for the next layout.
std::shared_ptr<const gui::Galley> layout_with(const gui::Context& ctx, const gui::Fonts& fonts,
                                               float pixels_per_point, gui::LayoutJob& job);
inline std::shared_ptr<const gui::Galley> layout_with(const gui::Context& ctx, const gui::Fonts& fonts,
                                                      float pixels_per_point, gui::LayoutJob&& job) {
  return layout_with(ctx, fonts, pixels_per_point, job);
}

// The same for a text that may be too long to lay out in one pass: a piece a pass, for about `budget`
// of it, with the first piece standing in until the text is whole (`gui::layout_in_pieces`).
gui::PiecewiseLayout layout_in_pieces_with(const gui::Context& ctx, const gui::Fonts& fonts, float pixels_per_point,
                                           gui::LayoutJob& job, std::chrono::microseconds budget);

// The same with `text`, borrowed, standing apart from the job under its content key
// (`gui::layout_in_pieces_keyed`); the job's sections index into `text`.
gui::PiecewiseLayout layout_in_pieces_keyed_with(const gui::Context& ctx, const gui::Fonts& fonts,
                                                 float pixels_per_point, gui::LayoutJob& job, std::string_view text,
                                                 std::uint64_t key, std::chrono::microseconds budget);

// The context's fonts; a pass looks them up once.
gui::Fonts& fonts_of(const gui::Context& ctx);

// Changes whenever the context's fonts are rebuilt.
std::uint64_t fonts_generation(const gui::Context& ctx);
// The checks of untrusted faces the context's fonts answered: a layout that waited for one
// (`gui::Galley::waiting`) is out of date once this moved on from its `answered`.
std::uint64_t checks_answered(const gui::Context& ctx);
inline bool outdated(const gui::Galley& galley, std::uint64_t answered) {
  return galley.waiting && galley.answered != answered;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::text_layout
