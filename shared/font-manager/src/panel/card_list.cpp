#include "panel/cards.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

#include <tovrin_log/log.hpp>
#include <tovrin_ui_contract/collection_source.hpp>
#include <tovrin_ui_contract/widget_styles.hpp>

TOVRIN_UI_COLLECTION_SOURCE(tovrin_font_manager::panel::browse::cards::FamilyCards);

namespace tovrin_font_manager::panel::browse::cards {

using namespace tovrin_ui_contract::widget;

namespace card_list_local {
namespace {

[[noreturn]] void out_of_bounds(std::size_t len, std::size_t index) {
  tovrin_log::fatal("tovrin_font_manager::panel::browse::cards",
                    fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}

// The most cards measured when the list measures them again; those further down that ask for more
// raise the lines when they run.
constexpr std::size_t MEASURED_AT_MOST = 32;

// A card measured as the engine measures one: its measure step alone, at the list's width; the
// `nth` measured in a pass.
float card_height(gui::Ui& ui, FamilyCard card, std::uint64_t nth) {
  std::optional<FamilyCard> slot(std::move(card));
  contract::LeafHooks hooks;
  contract::Typed<FamilyCard> holder(slot, hooks, contract::Typed<FamilyCard>::Kind::Measuring);
  const contract::run::CallRoom room{contract::run::RoomKind::Width, ui.available_width(), 0.0F};
  const gui::Id id = ui.id().with(std::string_view("card_extent"));
  return contract::run::measure_shape(holder, ui, nth == 0 ? id : id.with(nth), room, std::nullopt, false).y;
}

}  // namespace
}  // namespace card_list_local

using card_list_local::card_height;
using card_list_local::MEASURED_AT_MOST;
using card_list_local::out_of_bounds;

std::size_t CardKeys::key(std::size_t position) const {
  if (position >= keys_.size()) out_of_bounds(keys_.size(), position);
  return keys_[position];
}

std::optional<std::size_t> CardKeys::index_of(const std::size_t& key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return i;
  }
  return std::nullopt;
}

std::optional<ItemText> CardKeys::text(std::size_t position) const {
  if (position >= keys_.size()) out_of_bounds(keys_.size(), position);
  return text_(keys_[position], position);
}

contract::items::CollectionProps FamilyCards::default_props() {
  contract::items::CollectionProps p;
  p.selection_mode = contract::items::CollectionProps::SELECT_SINGLE;
  p.activate_on_click = true;
  p.access_click_activates = true;
  // Tabbed into, the list has a card to show and move from.
  p.auto_lead = true;
  return p;
}

auto FamilyCards::show_items(gui::Ui& ui, const CardKeys& keys, Builder build) && -> Response {
  const gui::Id* own = std::get_if<gui::Id>(&common().id);
  const gui::Id at = (own ? *own : ui.id()).with(std::string_view("card_extent"));
  ctx_ = &ui.ctx();
  extent_ = ui.ctx().data_mut([&](auto& data) {
    auto& slot = data.template get_temp_mut_or_default<std::shared_ptr<Extent>>(at);
    if (!slot) slot = std::make_shared<Extent>();
    return slot;
  });
  // A new width, or a change of what the cards show, measures the cards again, lower as well as
  // higher: the first ones, as many as the list's view holds, so that the cards it shows first
  // come at their height at once; cards further down that ask for more raise every line.
  const float width = ui.available_width();
  const float ppp = ui.ctx().pixels_per_point();
  Extent& kept = *extent_;
  const bool same = kept.width == width && kept.size == shows.size && kept.preset == shows.preset &&
                    kept.text == shows.text && kept.pixels_per_point == ppp;
  if (!same && keys.len() > 0) {
    float h = card_height(ui, build(keys.key(0)), 0);
    const float room = kept.view >= 0.0F ? kept.view : ui.available_height();
    if (std::isfinite(h) && h > 0.0F && std::isfinite(room)) {
      const auto held = static_cast<std::size_t>(std::ceil(std::max(room, 0.0F) / h)) + 1;
      for (std::size_t i = 1; i < std::min({keys.len(), held, MEASURED_AT_MOST}); ++i)
        h = std::max(h, card_height(ui, build(keys.key(i)), i));
    }
    if (std::isfinite(h) && h > 0.0F) {
      kept.width = width;
      kept.height = h;
      kept.size = shows.size;
      kept.preset = shows.preset;
      kept.text.assign(shows.text);
      kept.pixels_per_point = ppp;
    }
  }
  if (!card_extent && extent_->height > 0.0F) card_extent = extent_->height;
  // While the cards run past the list's view, its bar stands over their trailing edge: they keep
  // clear of it. The view is the list's last height, or the room it fills on its first pass.
  const float view = extent_->view >= 0.0F ? extent_->view : ui.available_height();
  const float line = card_extent.value_or(extent_->height);
  const bool scrolls = line > 0.0F && static_cast<double>(line) * static_cast<double>(keys.len()) > view;
  const Env env = Env::of(ui);
  const auto* tokens = env && env.inherited().tokens ? env.inherited().tokens->tokens.get() : nullptr;
  const float bar_room =
      scrolls && tokens != nullptr ? tovrin_ui_contract::widget::list_scroll_bar_look_of(*tokens).bar_thickness : 0.0F;
  // The list's stop, a card or a card's button focused: the keyboard is in the list.
  namespace focus = tovrin_ui_contract::runtime::focus;
  const gui::Id list = own ? *own : ui.id();
  const auto stop = focus::focused_stop(ui.ctx());
  const auto held = stop ? focus::stop_rec(ui.ctx(), *stop) : std::nullopt;
  const auto row = [&](const std::size_t& key, contract::cx::item::ItemCx& item) {
    FamilyCard card = build(key);
    card.bar_room = bar_room;
    card.holds_keyboard =
        stop && (stop->id == list || stop->id == item.row || (held && held->group && *held->group == item.row));
    return card;
  };
  const std::shared_ptr<Extent> extent = extent_;
  std::optional<FamilyCards> slot(std::move(*this));
  Response out = contract::items::show_collection(slot, ui, keys, RowFn(row));
  extent->view = out.rect().height();
  return out;
}

std::shared_ptr<contract::items::ItemLayout> FamilyCards::item_layout_from(
    const contract::items::ItemSource<std::size_t>& items, float width, float extent,
    std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> /*columns*/) const {
  // Every card has the one kept extent, so no card is measured by the engine: a list measured
  // without a height bound would otherwise measure every card it holds, each pass.
  using tovrin_behavior::item_layout::SpanLayout;
  auto layout = std::make_shared<SpanLayout>();
  layout->count = items.len();
  layout->extent = card_extent.value_or(extent);
  layout->width = width;
  return layout;
}

std::shared_ptr<contract::items::ItemLayout> FamilyCards::item_layout_after(
    const std::shared_ptr<contract::items::ItemLayout>& last, const contract::items::ItemSource<std::size_t>& items,
    float width, float extent, std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const {
  using tovrin_behavior::item_layout::SpanLayout;
  // Only the record that lent it holds it: no one sees the layout change.
  auto* kept = last && last.use_count() == 1 ? dynamic_cast<SpanLayout*>(last.get()) : nullptr;
  if (kept == nullptr) return item_layout_from(items, width, extent, columns);
  SpanLayout fresh;
  fresh.count = items.len();
  fresh.extent = card_extent.value_or(extent);
  fresh.width = width;
  *kept = std::move(fresh);
  return last;
}

std::optional<gui::Response> FamilyCards::row_output(
    CardOutput out, const std::size_t& key,
    std::vector<contract::collection::events::CollectionEvent<std::size_t, CardEvent>>& events) const {
  using Event = contract::collection::events::CollectionEvent<std::size_t, CardEvent>;
  if (out.action) events.push_back(Event{typename Event::Row{key, *out.action}});
  if (extent_ && std::isfinite(out.wanted) && out.wanted > extent_->height + 0.5F && out.wanted < 32768.0F) {
    extent_->height = out.wanted;
    if (ctx_ != nullptr) repaint_soon(*ctx_);
  }
  return std::move(out.response.toolkit);
}

}  // namespace tovrin_font_manager::panel::browse::cards
