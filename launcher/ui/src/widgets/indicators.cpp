/*
 * Draws the boxed status caption and the progress bar. Both reserve their space first, paint only
 * when visible and report to assistive technology either way, so layout and announcements don't
 * depend on painting. The badge's width can be asked for beforehand because both functions measure
 * the same caps layout. The bar either fills up to a fraction or derives a moving segment from the
 * input clock, storing no animation state between frames.
 */
#include "widgets/indicators.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <gui/input_state.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include "palevo_launcher_ui/theme.hpp"
#include "support.hpp"
#include "widgets/caps.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float BADGE_HEIGHT = 20.0F;
constexpr float BADGE_PADDING = 6.0F;  // each side of the caption
constexpr float BADGE_TEXT_SIZE = 10.0F;
constexpr float BADGE_LETTER_SPACING = 1.0F;

constexpr float BAR_HEIGHT = 34.0F;
constexpr float TRACK_HEIGHT = 4.0F;
constexpr float BAR_CAPTION_SIZE = 12.0F;
constexpr float BAR_CAPTION_MIDDLE = 9.0F;  // below the top
constexpr float SEGMENT_SHARE = 0.3F;
// One sweep takes 1 / 0.8 = 1.25 seconds.
constexpr double SWEEPS_PER_SECOND = 0.8;

// Fills [x0, x1] of the track, when that is not empty.
void fill_track_piece(const gui::Painter& painter, float x0, float x1, float top, float bottom, gui::Color32 color) {
  // Pieces cut off at the track's ends can arrive with x1 below x0; the comparison drops those.
  if (x1 > x0) painter.rect_filled({{x0, top}, {x1, bottom}}, {}, color);
}

}  // namespace

float badge_width(const gui::Context& ctx, std::string_view caption) {
  // Size, spacing and padding must match those in `badge`, or the space a caller sets aside won't
  // fit the box. Colour doesn't affect the width, so none is given.
  return caps(ctx, caption, theme::MONO, {}, BADGE_TEXT_SIZE, BADGE_LETTER_SPACING)->rect.width() +
         2.0F * BADGE_PADDING;
}

gui::Response badge(gui::Ui& ui, std::string_view caption, gui::Color32 tone) {
  const theme::Palette p = theme::palette(ui.ctx());
  const auto galley = caps(ui.ctx(), caption, theme::MONO, tone, BADGE_TEXT_SIZE, BADGE_LETTER_SPACING);
  auto [rect, response] =
      ui.allocate_exact_size({galley->rect.width() + 2.0F * BADGE_PADDING, BADGE_HEIGHT}, gui::Sense::hover());
  if (ui.is_visible()) {
    ui.painter().add(gui::Shape{gui::shape::Rect{
        .rect = rect, .fill = p.well, .stroke = {1.0F, p.line}, .stroke_kind = gui::StrokeKind::Inside}});
    // An empty caption still leaves its box, with the padding alone as width if the text measures
    // 0: 2 × 6 = 12 points.
    if (!caption.empty()) {
      ui.painter().galley_with_override_text_color(rect.center() - galley->rect.size() * 0.5F, galley, tone);
    }
  }
  support::report_label(response, caption);
  return response;
}

void progress(gui::Ui& ui, std::optional<float> fraction, std::string_view caption, gui::Color32 fill, float width) {
  // A NaN or negative width is no bar at all.
  const float bar = width > 0.0F ? width : 0.0F;
  auto [rect, response] = ui.allocate_exact_size({bar, BAR_HEIGHT}, gui::Sense::hover());
  const float left = rect.min.x;
  const float right = left + bar;
  const float bottom = rect.max.y;
  const float track_top = bottom - TRACK_HEIGHT;

  if (ui.is_visible()) {
    const theme::Palette p = theme::palette(ui.ctx());
    const gui::Painter& painter = ui.painter();
    fill_track_piece(painter, left, right, track_top, bottom, p.line);
    if (fraction) {
      // NaN is handled first because std::clamp would hand it back unchanged; it counts as no
      // progress. Values outside the range are held, so 1.2 fills the whole track.
      const float f = std::isnan(*fraction) ? 0.0F : std::clamp(*fraction, 0.0F, 1.0F);
      fill_track_piece(painter, left, left + f * bar, track_top, bottom, fill);
    } else {
      const double t = ui.ctx().input([](const gui::InputState& in) { return in.time; });
      const double sweeps = t * SWEEPS_PER_SECOND;
      // The whole sweeps are removed while still in double, since a float would lose the
      // fraction's fine steps as the clock grows.
      const auto phase = static_cast<float>(sweeps - std::floor(sweeps));
      const float segment = SEGMENT_SHARE * bar;
      const float a = left + phase * bar;
      // On a 200-point bar at phase 0.9 the segment is 60 long and starts at 180: this piece
      // covers 180 to 200 and the next 0 to 40. At phase 0.5 the next piece would end at -40, left
      // of the track, and is not drawn.
      fill_track_piece(painter, std::max(a, left), std::min(a + segment, right), track_top, bottom, fill);
      // What runs past the right end comes back in at the left.
      fill_track_piece(painter, std::max(a - bar, left), std::min(a - bar + segment, right), track_top, bottom, fill);
      // Without this the segment would stand still until something else caused a frame. A bar with
      // a fraction, or one out of view, doesn't ask for it.
      ui.ctx().request_repaint();
    }
    if (!caption.empty()) {
      const auto galley = gui::layout(
          ui.ctx(), gui::LayoutJob::single_line(std::string(caption), {BAR_CAPTION_SIZE, theme::family(theme::MEDIUM)},
                                                p.ink_muted));
      painter.galley({left, rect.min.y + BAR_CAPTION_MIDDLE - galley->rect.height() * 0.5F}, galley, p.ink_muted);
    }
  }

  // The bar's own node for assistive technology, named by its caption.
  const gui::Response indicator = ui.interact(rect, ui.id().with("progress").with(caption), gui::Sense::hover());
  support::report(indicator, gui::access::Role::ProgressIndicator, caption);
}

}  // namespace palevo_launcher_ui::widgets
