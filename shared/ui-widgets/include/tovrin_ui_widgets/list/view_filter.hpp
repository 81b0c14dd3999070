#pragma once
// The list view's filtered item source: the items a search keeps, in rank order or in the source's
// own order and tree shape, over the caller's source.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/functional/function_ref.h>

#include <tovrin_behavior/item_source.hpp>
#include <tovrin_i18n/matcher.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::list::view {

using namespace tovrin_ui_contract::widget;

using tovrin_behavior::item_source::ItemSource;
using tovrin_behavior::item_source::ItemText;

// The search and, for an item key, the labels the item can be found by.
template <class K>
struct Filter {
  std::string search{};
  std::move_only_function<std::vector<Label>(const K&) const> texts{};
  // In place of `texts` for callers that hold the texts already: hands each one to the visitor, so
  // filtering builds no labels.
  std::move_only_function<void(const K&, absl::FunctionRef<void(std::string_view)>) const> views{};
};

// The kept source indices, in display order. Rank order puts better matches first (equal ranks in
// source order) and the kept item last; otherwise each match keeps its open ancestors and the
// section header above it, in source order. Sections never match. `keep` (an item under rename)
// stays whether or not it matches.
template <class K>
std::vector<std::size_t> filter_indices(const ItemSource<K>& source, const tovrin_i18n::matcher::Matcher& matcher,
                                        const Filter<K>& filter, const tovrin_i18n::words::Words& words,
                                        const std::optional<K>& keep, bool rank_order);

// A source seen through the indices a filter kept.
template <class K>
class Filtered final : public ItemSource<K> {
 public:
  Filtered(const ItemSource<K>& source, std::vector<std::size_t> kept);

  std::size_t len() const override { return kept_.size(); }
  K key(std::size_t i) const override { return source_->key(at(i)); }
  std::optional<std::size_t> index_of(const K& key) const override;
  std::size_t depth(std::size_t i) const override { return source_->depth(at(i)); }
  bool has_children(std::size_t i) const override { return source_->has_children(at(i)); }
  bool open(std::size_t i) const override { return source_->open(at(i)); }
  bool is_section(std::size_t i) const override { return source_->is_section(at(i)); }
  bool section_stop(std::size_t) const override { return false; }
  std::size_t section_stops_before(std::size_t) const override { return 0; }
  bool enabled(std::size_t i) const override { return source_->enabled(at(i)); }
  std::optional<ItemText> text(std::size_t i) const override { return source_->text(at(i)); }
  std::optional<std::uint64_t> revision() const override { return 0; }
  bool is_empty() const override { return kept_.empty(); }
  tovrin_behavior::item_layout::Sized size_hint(std::size_t i) const override { return source_->size_hint(at(i)); }
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    return source_->toggled(at(i), column);
  }
  bool toggle_enabled(std::size_t, std::size_t) const override { return true; }
  std::optional<std::size_t> sub_row(std::size_t i) const override { return source_->sub_row(at(i)); }

  const std::vector<std::size_t>& kept() const { return kept_; }
  // The same kept indices over a new object of the same source (a source rebuilt every pass).
  void rebind(const ItemSource<K>& source) { source_ = &source; }

 private:
  static constexpr std::uint32_t ABSENT = std::numeric_limits<std::uint32_t>::max();
  // The kept source index at `i`; past the end is a caller's broken promise.
  std::size_t at(std::size_t i) const;

  const ItemSource<K>* source_;
  std::vector<std::size_t> kept_;
  std::vector<std::uint32_t> position_;  // per source index: its place among the kept, or ABSENT
};

// What a filtered view was made from: while all hold, the view a list kept serves its next pass.
template <class K>
struct FilterInputs {
  std::string search{};
  bool rank_order = false;
  std::optional<K> keep{};
  std::uint64_t revision = 0;
  std::size_t len = 0;
  bool split_words = false;  // the folder's one setting
  const void* words = nullptr;  // the words labels are read in
  friend bool operator==(const FilterInputs&, const FilterInputs&) = default;
};
template <class K>
struct KeptFilter {
  FilterInputs<K> inputs{};
  std::shared_ptr<Filtered<K>> view{};
  bool empty = false;  // the search folds to nothing: no view
};

// The filtered view of `source`; null when the search folds to nothing (spaces only), which keeps
// the source as it is.
template <class K>
std::unique_ptr<const ItemSource<K>> filter_view(const ItemSource<K>& source, const Filter<K>& filter,
                                                 const tovrin_i18n::fold::Folder& folder,
                                                 const tovrin_i18n::words::Words& words, const std::optional<K>& keep,
                                                 bool rank_order);

extern template std::vector<std::size_t> filter_indices<std::size_t>(const ItemSource<std::size_t>&,
                                                                     const tovrin_i18n::matcher::Matcher&,
                                                                     const Filter<std::size_t>&,
                                                                     const tovrin_i18n::words::Words&,
                                                                     const std::optional<std::size_t>&, bool);
extern template class Filtered<std::size_t>;
extern template std::unique_ptr<const ItemSource<std::size_t>> filter_view<std::size_t>(
    const ItemSource<std::size_t>&, const Filter<std::size_t>&, const tovrin_i18n::fold::Folder&,
    const tovrin_i18n::words::Words&, const std::optional<std::size_t>&, bool);

}  // namespace tovrin_ui_widgets::list::view
