#include "tovrin_ui_widgets/list/view.hpp"

#include <memory>
#include <utility>

#include <tovrin_ui_contract/contract/items/engine_impl.hpp>

#include "tovrin_ui_widgets/text/text_field.hpp"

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

template <class K>
std::optional<contract::items::RenameEditor> List<K>::rename_editor(gui::Ui& ui, gui::Id id, gui::Rect rect,
                                                                    std::string& text, std::string_view placeholder) const {
  namespace tf = text::text_field;
  tf::TextField field(std::string(placeholder), contract::values::Bind<std::string>::value(text));
  field.limit = tf::Limit::none();
  // An editor in place starts with its whole text chosen, so typing replaces it.
  field.options.select_all = true;
  std::optional<tf::TextField> slot(std::move(field).id(id));
  tf::TextFieldResponse out = contract::show_leaf(slot, ui, contract::Placement::at(rect));
  contract::items::RenameEditor editor;
  editor.id = id;
  editor.events.assign(out.events.begin(), out.events.end());
  editor.submitted = out.submitted;
  if (out.tabbed_off) {
    editor.tab = out.tabbed_off;
  } else if (out.left_by_tab) {
    editor.tab = true;
  }
  return editor;
}

template struct List<std::size_t>;

}  // namespace tovrin_ui_widgets::list::view

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::list::view::List<std::size_t>>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::list::view::List<std::size_t>>;
template class tovrin_ui_contract::contract::items::ItemsHooks<std::size_t, tovrin_ui_widgets::list::row::RowEvent>;
