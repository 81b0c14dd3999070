/*
 * Implements the list's side of showing a collection: filtering the source, laying out the items,
 * dressing each row with the list's options and turning row output into events. show_items hands
 * the list over to the shared collection code. filtered keeps its result in a memory stage between
 * calls and item_layout_after reuses the last layout, so unchanged or similar input avoids fresh
 * work. The other methods work from the list's settings and their arguments alone.
 */
#include "tovrin_ui_widgets/list/view.hpp"

#include <bit>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include <tovrin_hash/siphash13.hpp>
#include <tovrin_ui_contract/collection_source.hpp>

namespace tovrin_ui_widgets::list::view {

using namespace tovrin_ui_contract::widget;

// Callable on an rvalue only: the list is moved into a local optional that lives for the whole
// call, and the original is spent.
template <class K>
auto List<K>::show_items(gui::Ui& ui, const ItemSource<K>& items, RowFn row_fn) && -> Response {
  std::optional<List> slot(std::move(*this));
  return contract::items::show_collection(slot, ui, items, row_fn);
}

// Returns null when there is no filter or the folded search text is empty; otherwise a view of the
// matching items. The view points at source rather than copying it, so source must outlive its
// use.
template <class K>
std::shared_ptr<const ItemSource<K>> List<K>::filtered(const ItemSource<K>& source, const Env& env,
                                                       const std::optional<K>& keep, MemoryStage& stage,
                                                       gui::Id id) const {
  namespace memory = tovrin_ui_contract::runtime::memory;
  if (!filter) return nullptr;
  const tovrin_i18n::words::Words english;
  const tovrin_i18n::words::Words* words = &english;
  if (env && env.inherited().words) words = env.inherited().words.get();
  const tovrin_i18n::fold::Folder folder = env ? env->language_folder() : tovrin_i18n::fold::Folder::make("en");
  const std::optional<std::uint64_t> revision = source.revision();
  // Without a revision there is no way to tell whether the source changed, so the view is rebuilt
  // on each call and nothing is stored.
  if (!revision) return filter_view(source, *filter, folder, *words, keep, rank_order);

  KeptFilter<K>& kept = stage.template slot<memory::KEPT, KeptFilter<K>>(id);
  // These are the inputs that decide the result. The filter's texts and views callbacks are not
  // compared, so a change in what they yield has to come with a new revision. Words are compared
  // by address, not by content.
  const auto holds = [&](const FilterInputs<K>& in) {
    return in.revision == *revision && in.len == source.len() && in.rank_order == rank_order && in.keep == keep &&
           in.search == filter->search && in.split_words == folder.split_words && in.words == words;
  };
  // The second test catches a slot that has never been filled, whose default inputs might happen
  // to match. An empty search sets kept.empty, so it is not worked out again each time.
  if (!holds(kept.inputs) || (!kept.view && !kept.empty)) {
    const auto matcher = tovrin_i18n::matcher::Matcher::make(folder, filter->search);
    kept.inputs = FilterInputs<K>{filter->search, rank_order, keep, *revision, source.len(), folder.split_words, words};
    kept.empty = matcher.whole.text.empty();
    kept.view.reset();
    if (!kept.empty) {
      kept.view = std::make_shared<Filtered<K>>(source, filter_indices(source, matcher, *filter, *words, keep, rank_order));
    }
  }
  if (!kept.view) return nullptr;
  // The same collection may arrive as another object with equal revision and length, so the kept
  // view is pointed at the current one before it is returned.
  kept.view->rebind(source);
  return kept.view;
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

// Refills the previous layout in place where possible and builds a new one otherwise.
template <class K>
std::shared_ptr<contract::items::ItemLayout> List<K>::item_layout_after(
    const std::shared_ptr<contract::items::ItemLayout>& last, const ItemSource<K>& items, float width, float extent,
    std::span<const std::pair<tovrin_behavior::columns::ColumnKey, float>> columns) const {
  using tovrin_behavior::item_layout::SpanLayout;
  // Only the record that lent it holds it: no one sees the layout change.
  auto* kept = last && last.use_count() == 1 ? dynamic_cast<SpanLayout*>(last.get()) : nullptr;
  // last is taken by reference, so it adds nothing to the use count. A null, shared or differently
  // typed layout ends up here.
  if (kept == nullptr) return item_layout_from(items, width, extent, columns);
  kept->refill(items, items.len(), width, extent);
  if (!columns.empty()) kept->set_columns(columns);
  return last;
}

// Adds what the list knows to a row built by the caller. A press the row already carries is kept,
// and its column looks and chords are replaced only when the item supplies some.
template <class K>
row::ListRow List<K>::dress(row::ListRow r, const contract::cx::item::ItemCx& item) const {
  // A rule below every row but the last and one whose child follows.
  r.model.bottom_rule = !item.last && !item.next_is_child;
  r.model.striped = stripes && item.striped;
  // What of the row the list's held press is on, and the header's column looks and toggle chords.
  if (!r.model.pressed && item.facts.pressed) r.model.pressed = item.facts.pressed;
  if (!item.aligns.empty()) {
    r.model.column_looks.clear();
    for (const auto& [column, align, span] : item.aligns) {
      r.model.column_looks.push_back(row::ColumnLook{column, align == tovrin_ui_contract::runtime::env::values::ColumnAlign::End, span});
    }
  }
  if (!item.toggle_chords.empty()) r.model.column_chords.assign(item.toggle_chords.begin(), item.toggle_chords.end());
  if (document_rows) r.model.document = *document_rows;
  if (row_menu) return std::move(r).row_menu();
  return r;
}

// Folds row_menu and document_rows into one number, so a different result shows that one of these
// options changed.
template <class K>
std::uint64_t List<K>::row_options() const {
  tovrin_hash::siphash13::Hasher h;
  const auto byte = [&](bool b) {
    const std::byte v{static_cast<unsigned char>(b ? 1 : 0)};
    h.write(std::span<const std::byte>(&v, 1));
  };
  byte(row_menu);
  if (document_rows) {
    // The variant index goes in first, so two families of different kinds differ even when neither
    // holds a name.
    h.write_u64(document_rows->family.index());
    if (const auto* name = std::get_if<std::string>(&document_rows->family)) {
      h.write(*name);
      // This byte marks the end of the name, keeping its last characters apart from the size that
      // follows. 0xFF does not occur in UTF-8 text.
      const std::byte end{0xFF};
      h.write(std::span<const std::byte>(&end, 1));
    }
    h.write_u32(std::bit_cast<std::uint32_t>(document_rows->size));
    byte(document_rows->centred);
  }
  return h.finish();
}

// Takes out by value and moves its parts away. The disclosure change is queued before the row
// event, so a handler reading events in order sees the open state first.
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

// The member bodies live in this source file, so each key type in use needs an instantiation;
// std::size_t is the one provided here.
template struct List<std::size_t>;

}  // namespace tovrin_ui_widgets::list::view

TOVRIN_UI_COLLECTION_SOURCE(tovrin_ui_widgets::list::view::List<std::size_t>);
