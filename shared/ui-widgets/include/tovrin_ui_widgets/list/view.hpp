#pragma once
// The list view: a collection of list rows over the caller's items, filtered and ranked by a search
// when it has one, run through the collection engine. Its selection lives in its binding or in its
// memory; its own style is empty: the rows and the engine draw what it shows.

#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_layout.hpp>
#include <tovrin_behavior/selection.hpp>
#include <tovrin_behavior/sense.hpp>
#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/items/collection.hpp>

#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view_filter.hpp"

namespace tovrin_ui_widgets::list::view {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using contract::items::ColumnLayout;
using contract::items::CollectionProps;
using tovrin_behavior::selection::Selection;

// The list's resolved style: metrics only, all unset.
struct ListStyle final : StyleOf<ListStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

namespace detail {
template <class K>
constexpr std::string_view list_type_name() {
  static_assert(std::is_same_v<K, std::size_t>, "the list is keyed by source index");
  return "tovrin_ui_widgets::list::view::List<std::size_t>";
}
}  // namespace detail

template <class K>
struct List : Component<List<K>> {
  static constexpr TypeFacts FACTS{.type_name = detail::list_type_name<K>(),
                                   .role = gui::access::Role::List,
                                   .extra_roles = {gui::access::Role::ListBox},
                                   .extra_role_count = 1};
  using Style = ListStyle;
  using Key = K;
  using RowEvent = row::RowEvent;
  using RowFn = absl::FunctionRef<row::ListRow(const K&, contract::cx::item::ItemCx&)>;
  using Response = contract::collection::events::CollectionResponse<K, RowEvent>;

  CollectionProps props{};
  std::optional<Filter<K>> filter{};
  bool rank_order = false;  // filtered items by match rank; else in the source's order and shape
  std::optional<Bind<Selection<K>>> selection{};
  std::optional<Bind<ColumnLayout>> columns{};
  std::optional<row::DocumentRows> document_rows{};
  bool row_menu = false;  // every row gets its menu button
  bool stripes = false;
  bool list_box = false;  // reported as a list box
  // Payload kinds the list takes onto or between its rows; the check a drop of its own rows must
  // pass; makers of payloads that travel with a drag of rows.
  std::vector<contract::items::drag::DropKind<K>> drop_kinds{};
  std::shared_ptr<const std::function<bool(const tovrin_ui_contract::runtime::drag::Payload&,
                                           const contract::items::drag::DropSpot&)>>
      can_drop{};
  std::vector<std::shared_ptr<const std::function<std::optional<tovrin_ui_contract::runtime::drag::Payload>(
      std::span<const K>)>>>
      payload_makers{};

  // The text shown when the list has no rows.
  [[nodiscard]] List empty(Label text) && {
    props.empty_text = std::move(text);
    return std::move(*this);
  }

  // Runs the list for one pass over the caller's items; `row_fn` makes each row shown.
  Response show_items(gui::Ui& ui, const ItemSource<K>& items, RowFn row_fn) &&;

  // ---- What the engine and the pipeline ask ----
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense{0x4E}; }
  void access(Access& a) const {
    if (list_box) a.role = gui::access::Role::ListBox;
  }
  // A source that reports a revision keeps its view in the list's memory until the search, the
  // source or the language changes, so a steady pass filters nothing.
  std::shared_ptr<const ItemSource<K>> filtered(const ItemSource<K>& source, const Env& env,
                                                const std::optional<K>& keep, MemoryStage& stage, gui::Id id) const;
  std::optional<BindMut<Selection<K>>> selection_binding() const {
    if (!selection) return std::nullopt;
    return selection->binding();
  }
  std::optional<BindMut<ColumnLayout>> columns_binding() const {
    if (!columns) return std::nullopt;
    return columns->binding();
  }
  std::shared_ptr<contract::items::ItemLayout> item_layout_from(
      const ItemSource<K>& items, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  // The last pass's layout laid out again in place when nothing else holds it, else a new one.
  std::shared_ptr<contract::items::ItemLayout> item_layout_after(
      const std::shared_ptr<contract::items::ItemLayout>& last, const ItemSource<K>& items, float width, float extent,
      std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const;
  row::ListRow dress(row::ListRow row, const contract::cx::item::ItemCx& item) const;
  // The row menu flag and the document setting, which every row takes from the list.
  std::uint64_t row_options() const;
  std::optional<gui::Response> row_output(row::RowOutput out, const K& key,
                                          std::vector<contract::collection::events::CollectionEvent<K, RowEvent>>& events) const;
  // A text field over the row; defined with the text family, whose field it is.
  std::optional<contract::items::RenameEditor> rename_editor(gui::Ui& ui, gui::Id id, gui::Rect rect, std::string& text,
                                                             std::string_view placeholder) const;
};

extern template struct List<std::size_t>;

}  // namespace tovrin_ui_widgets::list::view

TOVRIN_UI_COLLECTION(tovrin_ui_widgets::list::view::List<std::size_t>);
