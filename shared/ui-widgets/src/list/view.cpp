#include "tovrin_ui_widgets/list/view.hpp"

#include <memory>
#include <utility>

#include <tovrin_ui_contract/contract/items/engine_impl.hpp>

namespace tovrin_ui_widgets::list::view {

template <class K>
auto List<K>::show_items(gui::Ui& ui, const ItemSource<K>& items, RowFn row_fn) && -> Response {
  std::optional<List> slot(std::move(*this));
  return contract::items::show_collection(slot, ui, items, row_fn);
}

template <class K>
std::unique_ptr<const ItemSource<K>> List<K>::filtered(const ItemSource<K>& source,
                                                       const tovrin_ui_contract::runtime::env::Env& env,
                                                       const std::optional<K>& keep) const {
  if (!filter) return nullptr;
  const tovrin_i18n::words::Words english;
  const tovrin_i18n::words::Words* words = &english;
  if (env && env.inherited().words) words = env.inherited().words.get();
  return filter_view(source, *filter, env ? env->language_folder() : tovrin_i18n::fold::Folder::make("en"), *words,
                     keep, rank_order);
}

template <class K>
std::shared_ptr<contract::items::ItemLayout> List<K>::item_layout_from(
    const ItemSource<K>& items, float width, float extent,
    std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const {
  using tovrin_behavior::item_layout::SpanLayout;
  auto layout = std::make_shared<SpanLayout>(SpanLayout::sized(items, items.len(), width, extent));
  if (!columns.empty()) layout->set_columns(columns);
  return layout;
}

template <class K>
row::ListRow List<K>::dress(row::ListRow r, const contract::cx::item::ItemCx& item) const {
  // A rule below every row but the last and one whose child follows.
  r.model.bottom_rule = !item.last && !item.next_is_child;
  r.model.striped = stripes;
  if (document_rows) r.model.document = *document_rows;
  if (row_menu) return std::move(r).row_menu();
  return r;
}

template <class K>
std::optional<gui::Response> List<K>::row_output(
    row::RowOutput out, const K& key, std::vector<contract::collection::events::CollectionEvent<K, RowEvent>>& events) const {
  using Event = contract::collection::events::CollectionEvent<K, RowEvent>;
  if (out.disclosure_change) {
    events.push_back(Event{typename Event::OpenChanged{key, out.disclosure_change->first, out.disclosure_change->second}});
  }
  if (out.event) events.push_back(Event{typename Event::Row{key, std::move(*out.event)}});
  return std::move(out.response.toolkit);
}

template struct List<std::size_t>;

}  // namespace tovrin_ui_widgets::list::view

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::list::view::List<std::size_t>>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::list::view::List<std::size_t>>;
template class tovrin_ui_contract::contract::items::ItemsHooks<std::size_t, tovrin_ui_widgets::list::row::RowEvent>;
