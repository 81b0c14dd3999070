/*
 * Shows the style rows as a collection whose rows all get the same height, found by measuring the
 * first one. That height is stored in the list before the engine runs, and both the line source
 * and the item layout then use it in place of the engine's own estimate. Presses inside a row
 * leave through the row's output as events that carry the row's position.
 */
#include "panel/details_rows.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_ui_contract/collection_source.hpp>

TOVRIN_UI_COLLECTION_SOURCE(tovrin_font_manager::panel::details::rows::StyleList);

namespace tovrin_font_manager::panel::details::rows {

using namespace tovrin_ui_contract::widget;

namespace style_list {
namespace {

// A row measured as the engine measures one: its measure step alone, at the list's width.
float row_height(gui::Ui& ui, gui::Id id, StyleRow row) {
  std::optional<StyleRow> slot(std::move(row));
  contract::LeafHooks hooks;
  contract::Typed<StyleRow> holder(slot, hooks, contract::Typed<StyleRow>::Kind::Measuring);
  const contract::run::CallRoom room{contract::run::RoomKind::Width, ui.available_width(), 0.0F};
  // Only the height is kept. The width is the room given, and the derived id keeps this trial row
  // apart from the real one.
  return contract::run::measure_shape(holder, ui, id.with(std::string_view("row_extent")), room, std::nullopt, false).y;
}

}  // namespace
}  // namespace style_list

std::optional<tovrin_behavior::item_source::ItemText> Lines::text(std::size_t position) const {
  // The text is lent, not copied, so the lines must outlive its use. The position is not checked
  // and must be below the number of lines.
  return tovrin_behavior::item_source::ItemText::lent(lines_[position].label);
}

StyleList::StyleList(Label family, Label empty) {
  common_mut().label = std::move(family);
  props.empty_text = std::move(empty);
}

contract::items::CollectionProps StyleList::default_props() {
  contract::items::CollectionProps p;
  p.selection_mode = contract::items::CollectionProps::SELECT_SINGLE;
  // A click alone is not an action; the sheet acts on the presses that row_output reports.
  p.activate_on_click = false;
  // The sheet's body scrolls; the list is as tall as its rows.
  p.no_own_scroll = true;
  return p;
}

// Uses up the list: it is moved into the slot below, so the row height has to be stored before
// that.
auto StyleList::show_items(gui::Ui& ui, const Lines& lines, Builder build) && -> Response {
  const gui::Id* own = std::get_if<gui::Id>(&common().id);
  if (lines.len() > 0) {
    // Row 0 stands for all of them, so rows must not differ in height. An empty list has nothing
    // to measure.
    const float h = style_list::row_height(ui, own ? *own : ui.id(), build(0));
    // A zero or non-finite result is ignored, and the layouts then fall back on the extent the
    // engine passes in.
    if (std::isfinite(h) && h > 0.0F) row_extent_ = h;
  }
  const auto row = [&](const std::size_t& key, contract::cx::item::ItemCx&) { return build(key); };
  const Lines sized = row_extent_ ? lines.with_extent(*row_extent_) : lines;
  std::optional<StyleList> slot(std::move(*this));
  return contract::items::show_collection(slot, ui, sized, RowFn(row));
}

std::shared_ptr<contract::items::ItemLayout> StyleList::item_layout_from(
    const contract::items::ItemSource<std::size_t>& items, float width, float extent,
    std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> /*columns*/) const {
  using tovrin_behavior::item_layout::SpanLayout;
  return std::make_shared<SpanLayout>(SpanLayout::sized(items, items.len(), width, row_extent_.value_or(extent)));
}

std::shared_ptr<contract::items::ItemLayout> StyleList::item_layout_after(
    const std::shared_ptr<contract::items::ItemLayout>& last, const contract::items::ItemSource<std::size_t>& items,
    float width, float extent, std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const {
  using tovrin_behavior::item_layout::SpanLayout;
  // Only the record that lent it holds it: no one sees the layout change.
  auto* kept = last && last.use_count() == 1 ? dynamic_cast<SpanLayout*>(last.get()) : nullptr;
  // A layout that is shared or of another type must not be changed in place, so a new one is
  // built.
  if (kept == nullptr) return item_layout_from(items, width, extent, columns);
  kept->refill(items, items.len(), width, row_extent_.value_or(extent));
  return last;
}

std::optional<gui::Response> StyleList::row_output(
    StyleRowOutput out, const std::size_t& key,
    std::vector<contract::collection::events::CollectionEvent<std::size_t, Pressed>>& events) const {
  using Event = contract::collection::events::CollectionEvent<std::size_t, Pressed>;
  // The key is added here because the row's output knows only what was pressed, not where it sits.
  if (out.pressed) events.push_back(Event{typename Event::Row{key, *out.pressed}});
  return std::move(out.response.toolkit);
}

}  // namespace tovrin_font_manager::panel::details::rows
