/*
 * Supplies the sizing, scrolling, surface and keyboard rules that collections share. Row metrics
 * come from the theme's tokens, while the total height and reveal offset come from rectangles the
 * layout reports. Those rectangles are relative to the scroll passed in, so each caller here must
 * pick that scroll to suit its result.
 */
#include "tovrin_ui_contract/contract/items/engine.hpp"

#include <algorithm>
#include <cmath>

#include <tovrin_behavior/geom.hpp>

#include "tovrin_ui_contract/runtime/memory/slot.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"

namespace tovrin_ui_contract::contract::items {

namespace measure {
// Fixed tags, the same for every collection type.
gui::Id largest_key(gui::Id collection) { return collection.with(std::uint64_t{0x6c61726765737431ULL}); }
// The tag must differ from the one above, or a collection would get one id for both.
gui::Id total_key(gui::Id collection) { return collection.with(std::uint64_t{0x746f74616c776964ULL}); }
}  // namespace measure

std::optional<std::size_t> kept_lead(const gui::Context& ctx, gui::Id collection) {
  runtime::memory::MemoryStage stage(ctx, collection, collection, true);
  return stage.slot<runtime::memory::KEPT, Lead<std::size_t>>(collection).lead;
}

// Missing tokens give default metrics. With a row text size of 20, a scale of 1.5, a thin stroke
// of 1 and a row gap of 4, the estimate is 29 + 4 = 33.
RowMetrics row_metrics(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens, float text_scale) {
  if (tokens == nullptr || !tokens->tokens) return {};
  const auto& t = *tokens->tokens;
  RowMetrics m;
  m.trim = t.stroke.thin;
  // A row is its text line less the trim, with the row gap around it.
  m.estimate = std::max(0.0F, t.size.row.text * text_scale - m.trim) + t.space.gap.row;
  // A NaN text scale is already gone, since std::max keeps its first argument when the second is
  // NaN; this catches a NaN gap.
  if (std::isnan(m.estimate)) m.estimate = 0.0F;
  m.fixed = t.size.row.menu;
  m.allowance = t.space.gap.section;
  return m;
}

std::optional<runtime::theme::SurfaceKind> surface_in_force(std::optional<runtime::theme::SurfaceKind> own,
                                                            std::optional<runtime::theme::SurfaceKind> environment) {
  using runtime::theme::SurfaceKind;
  // A scrim or an outline is no surface anything stands on.
  if (!own || *own == SurfaceKind::Scrim || *own == SurfaceKind::Outline) return environment;
  return own;
}

void paint_own_surface(const gui::Ui& ui, const tovrin_theme::tokens::Tokens& tokens,
                       std::optional<runtime::theme::SurfaceKind> kind, gui::Rect rect, bool mirrored) {
  if (!kind) return;
  style::surface_shapes::SurfaceSlot::reserve(ui, false).paint(tokens, *kind, rect, mirrored);
}

gui::Color32 fade_color(const tovrin_theme::tokens::Tokens& tokens, std::optional<runtime::theme::SurfaceKind> kind) {
  if (!kind) return runtime::theme::color::premultiply(tokens.color.surface.shadow);
  return style::surface::surface_style(tokens, *kind).fill;
}

runtime::focus::registration::KeySettings key_settings_of(const CollectionProps& p) {
  runtime::focus::registration::KeySettings s;
  // The engine takes Space and Command-Space whatever they do, so they never fall through to a
  // button around it.
  s.accepts.space_presses = true;
  s.accepts.control_space = true;
  s.accepts.rename = p.renamable;
  s.accepts.deletes = p.delete_keys;
  s.takes_text = true;
  return s;
}

// Measures the rows that exist and adds the plain row height for the rest. With 3 items spanning
// 66, 5 rows asked for and a row height of 20, the result is 66 + 40 = 106.
double rows_height(const ItemLayout* layout, std::size_t len, std::size_t rows, float row) {
  const std::size_t m = std::min(rows, len);
  const double extra = static_cast<double>(rows - m) * static_cast<double>(row);
  if (m == 0 || layout == nullptr) return static_cast<double>(rows) * static_cast<double>(row);
  const tovrin_behavior::geom::Scroll top{};
  const double bottom = layout->rect(m - 1, top).max.y;
  // Subtracting the first row's top leaves out any space the layout puts above it.
  const double first = layout->rect(0, top).min.y;
  return bottom - first + extra;
}

double reveal_offset(const ItemLayout& layout, std::size_t index, double scroll_y, float view, float content) {
  const tovrin_behavior::geom::Rect r = layout.rect(index, {0.0, scroll_y});
  double y = scroll_y;
  if (r.min.y < 0.0F) {
    y += r.min.y;
  } else if (r.max.y > view) {
    y += static_cast<double>(r.max.y) - view;
  }
  const double top = std::max(0.0, static_cast<double>(content) - view);
  // A NaN offset would pass straight through std::clamp, so the old offset is kept instead.
  // Content shorter than the view has a limit of 0.
  return std::isnan(y) ? scroll_y : std::clamp(y, 0.0, top);
}

}  // namespace tovrin_ui_contract::contract::items
