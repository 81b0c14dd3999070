#pragma once
// What a select's popup shows: a search row (when searchable or with a header menu), a hint when a
// typed query matches no item, and the entry list filtered by the query. The body never changes the
// select's value: it hands the list's lead moves and activations back.

#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_behavior/selection.hpp>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/matcher.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_widgets/display/text.hpp"
#include "tovrin_ui_widgets/list/row.hpp"
#include "tovrin_ui_widgets/list/view.hpp"
#include "tovrin_ui_widgets/pickers/rows.hpp"
#include "tovrin_ui_widgets/pickers/words.hpp"

namespace tovrin_ui_widgets::pickers::search {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using ListT = list::view::List<std::size_t>;
using ListResponse = ListT::Response;

// The search of one popup body, kept while the body runs; emptied when the popup opens.
struct Query {
  std::string text{};
  bool had_focus = false;
  friend bool operator==(const Query&, const Query&) = default;
};

// The search field's label: "<label> Search" for a labelled select, else the search word alone. A
// word label gives its English text.
Label name(const words::PickerWords& words, const Label& label);
// The query without white space at either end.
std::string_view trimmed(std::string_view query);
// The list's reset key for a trimmed query: SipHash-1-3 of its bytes and 0xFF.
std::uint64_t reset_key(std::string_view trimmed_query);
// Whether any item outside the always-listed ones matches the query; false for a query without terms.
bool any_match(const tovrin_i18n::matcher::Matcher& matcher, std::span<const std::string> texts,
               const std::function<bool(std::size_t)>& counts);
// The rows the list keeps for the popup: at most this many show at once, the rest scroll.
inline constexpr std::uint32_t VISIBLE_ROWS = 12;

// What the search row of a popup is made from.
struct RowArgs {
  gui::Id popup{};
  gui::Id list{};
  std::string label{};
  std::shared_ptr<const words::PickerWords> words{};
  std::optional<Label> search_label{};
  const std::function<void(gui::Ui&, contract::BodyCx&)>* header_menu = nullptr;
  bool searchable = false;
  bool fills = false;
  bool opening = false;
};
// The search field's id and the header menu button's, under the popup's.
gui::Id search_field_of(gui::Id popup);
gui::Id header_button_of(gui::Id popup);
// Shows the search row when the popup is searchable or has a header menu; answers the query the
// field holds (empty without a field).
std::string search_row(gui::Ui& ui, const RowArgs& a);

template <class T>
struct BodyArgs {
  std::span<const Entry<T>> entries{};
  std::span<const std::string> texts{};
  gui::Id popup{};
  gui::Id list{};
  std::string label{};
  std::optional<std::size_t> current{};
  std::shared_ptr<const words::PickerWords> words{};
  tovrin_i18n::fold::Folder folder{};
  std::optional<Label> search_label{};
  std::optional<Label> no_match_hint{};
  const std::function<bool(const T&)>* always_listed = nullptr;
  const rows::DressRow<T>* dress_row = nullptr;
  std::shared_ptr<const rows::ItemPainter<T>> item_painter{};
  const std::function<void(gui::Ui&, contract::BodyCx&)>* header_menu = nullptr;
  bool searchable = false;
  bool fills = false;  // a popup width is set: the search row fills it
  bool opening = false;  // the popup opened in this frame
  std::optional<std::size_t> lead{};  // a row the select's keys led to this pass
};

// One pass of the popup body; answers the list's response.
template <class T>
ListResponse popup_body(gui::Ui& ui, contract::BodyCx&, const BodyArgs<T>& a) {
  const std::string query = search_row(ui, RowArgs{.popup = a.popup,
                                                   .list = a.list,
                                                   .label = a.label,
                                                   .words = a.words,
                                                   .search_label = a.search_label,
                                                   .header_menu = a.header_menu,
                                                   .searchable = a.searchable,
                                                   .fills = a.fills,
                                                   .opening = a.opening});
  const std::string_view q = trimmed(query);
  const auto listed = [&](std::size_t i) {
    return a.always_listed != nullptr && *a.always_listed && i < a.entries.size() && rows::is_item(a.entries[i]) &&
           (*a.always_listed)(a.entries[i].item->value);
  };

  // The hint above the list when a typed query matches no item.
  const tovrin_i18n::matcher::Matcher matcher = tovrin_i18n::matcher::Matcher::make(a.folder, q);
  if (a.no_match_hint && !matcher.whole.text.empty()) {
    const bool matched = any_match(matcher, a.texts, [&](std::size_t i) {
      return i < a.entries.size() && rows::is_item(a.entries[i]) && !listed(i);
    });
    if (!matched) (void)display::text::Text(*a.no_match_hint).show(ui);
  }

  ListT list;
  list = std::move(list).id(a.list).label(Label::shared(std::make_shared<const std::string>(a.label)));
  list.props.reset_key = reset_key(q);
  list.props.empty_text = a.words->select_no_matches;
  list.props.max_rows = VISIBLE_ROWS;
  // As wide as its widest row, and at least the popup's width.
  list.props.width_mode = tovrin_ui_contract::contract::collection::props::WidthMode::Content;
  list.props.activate_on_click = true;
  // An assistive click on a row picks it as a pointer click does.
  list.props.access_click_activates = true;
  list.props.auto_lead = q.empty() && !a.current;
  if (a.lead) {
    list.props.requested_lead =
        std::make_shared<const AnyBox>(AnyBox::of(std::size_t{*a.lead}));
  }
  list.list_box = true;
  if (q.empty() && a.current) {
    tovrin_behavior::selection::Selection<std::size_t> fixed;
    fixed.anchor = a.current;
    fixed.focus = a.current;
    fixed.keys = {*a.current};
    list.selection = Bind<tovrin_behavior::selection::Selection<std::size_t>>::held(std::move(fixed));
    // The list leads from the current entry, shown, when the popup opens.
    if (a.opening && !a.lead) {
      list.props.requested_lead = std::make_shared<const AnyBox>(
          AnyBox::of(std::size_t{*a.current}));
    }
  }
  list::view::Filter<std::size_t> filter;
  filter.search = std::string(q);
  // An always-listed item is also found by the query itself, so it matches whatever is typed.
  filter.views = [texts = a.texts, listed, q](const std::size_t& i, absl::FunctionRef<void(std::string_view)> visit) {
    if (i < texts.size()) visit(texts[i]);
    if (listed(i)) visit(q);
  };
  list.filter = std::move(filter);
  list.rank_order = !q.empty();
  const rows::EntryRows<T> source(a.entries, a.texts, rows::revision_of(a.entries, a.texts, listed));
  return std::move(list).show_items(ui, source, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
    return rows::entry_row<T>(a.entries, a.texts, k, a.current, a.item_painter, a.dress_row);
  });
}

}  // namespace tovrin_ui_widgets::pickers::search
