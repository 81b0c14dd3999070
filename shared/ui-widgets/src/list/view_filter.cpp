/*
 * Picks the items of a source that match a search and presents them as a smaller source.
 * filter_indices does the matching and returns source indices, either by rank or in source order
 * with their ancestors and section headers. Filtered wraps those indices and maps positions both
 * ways, and filter_view joins the two steps for callers that keep nothing.
 */
#include "tovrin_ui_widgets/list/view_filter.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <tovrin_log/log.hpp>

namespace tovrin_ui_widgets::list::view {

// keep names an item that stays in the result even if it does not match. A key the source does not
// know leaves kept_item empty, and an empty optional never equals an index.
template <class K>
std::vector<std::size_t> filter_indices(const ItemSource<K>& source, const tovrin_i18n::matcher::Matcher& matcher,
                                        const Filter<K>& filter, const tovrin_i18n::words::Words& words,
                                        const std::optional<K>& keep, bool rank_order) {
  const std::size_t len = source.len();
  std::optional<std::size_t> kept_item;
  if (keep) kept_item = source.index_of(*keep);
  // The best rank of an item's matching texts; none when nothing matches.
  const auto rank_of = [&](std::size_t i) -> std::optional<std::uint8_t> {
    // Sections never match by themselves; they come in through the items below them.
    if (source.is_section(i) || (!filter.texts && !filter.views)) return std::nullopt;
    std::optional<std::uint8_t> best;
    const auto take = [&](std::string_view text) {
      if (const auto score = matcher.score(text)) {
        const auto rank = static_cast<std::uint8_t>(score->rank);
        // Lower ranks are better, so an item whose texts score 2 and 0 counts as 0.
        if (!best || rank < *best) best = rank;
      }
    };
    // views takes precedence over texts when both are set, and passes its texts straight to take.
    if (filter.views) {
      filter.views(source.key(i), take);
      return best;
    }
    for (const Label& label : filter.texts(source.key(i))) take(label.text(words));
    return best;
  };

  std::vector<std::size_t> out;
  if (rank_order) {
    std::vector<std::pair<std::uint8_t, std::size_t>> matches;
    bool kept_matched = false;
    for (std::size_t i = 0; i < len; ++i) {
      if (const auto rank = rank_of(i)) {
        matches.emplace_back(*rank, i);
        kept_matched = kept_matched || kept_item == i;
      }
    }
    // The sort must be stable to keep source order among equal ranks: ranks 2, 0, 2, 0 for items 0
    // to 3 give 1, 3, 0, 2.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(matches.size() + 1);
    for (const auto& m : matches) out.push_back(m.second);
    // A kept item that did not match goes last; one that matched is already in the list and must
    // not appear twice.
    if (kept_item && !kept_matched && *kept_item < len) out.push_back(*kept_item);
    return out;
  }

  std::vector<bool> marked(len, false);
  std::vector<std::pair<std::size_t, std::size_t>> open;  // (depth, index) of the items above
  std::optional<std::size_t> header;
  for (std::size_t i = 0; i < len; ++i) {
    const std::size_t depth = source.depth(i);
    while (!open.empty() && open.back().first >= depth) open.pop_back();
    if (source.is_section(i)) {
      // The header is remembered separately because an item at the section's own depth has just
      // popped the section from open.
      header = i;
    } else if (kept_item == i || rank_of(i)) {
      marked[i] = true;
      // With depths 0, 1, 2, 1 and a match on item 2 alone, open holds items 0 and 1, so the
      // result is 0, 1, 2. Item 3 then pops 2 and 1 and stays unmarked.
      for (const auto& o : open) marked[o.second] = true;
      if (header) marked[*header] = true;
    }
    open.emplace_back(depth, i);
  }
  // Collecting from the marks gives source order without duplicates, however many matches share an
  // ancestor.
  for (std::size_t i = 0; i < len; ++i) {
    if (marked[i]) out.push_back(i);
  }
  return out;
}

// Builds the reverse table from source index to filtered position: kept {1, 3} of 4 items gives
// ABSENT, 0, ABSENT, 1. The body reads kept_, since the parameter has been moved from.
template <class K>
Filtered<K>::Filtered(const ItemSource<K>& source, std::vector<std::size_t> kept)
    : source_(&source), kept_(std::move(kept)), position_(source.len(), ABSENT) {
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i] < position_.size()) position_[kept_[i]] = static_cast<std::uint32_t>(i);
  }
}

template <class K>
std::optional<std::size_t> Filtered<K>::index_of(const K& key) const {
  const auto in_source = source_->index_of(key);
  // The table has the length the source had at construction, so an index beyond it is treated like
  // a filtered-out item.
  if (!in_source || *in_source >= position_.size() || position_[*in_source] == ABSENT) return std::nullopt;
  return position_[*in_source];
}

// i is a filtered position and must be below kept_.size(); the result is a source index.
template <class K>
std::size_t Filtered<K>::at(std::size_t i) const {
  if (i >= kept_.size()) tovrin_log::fatal("tovrin_ui_widgets::list", "a filtered list is asked only for its items");
  return kept_[i];
}

template <class K>
std::unique_ptr<const ItemSource<K>> filter_view(const ItemSource<K>& source, const Filter<K>& filter,
                                                 const tovrin_i18n::fold::Folder& folder,
                                                 const tovrin_i18n::words::Words& words, const std::optional<K>& keep,
                                                 bool rank_order) {
  const auto matcher = tovrin_i18n::matcher::Matcher::make(folder, filter.search);
  // Null tells the caller that the search is empty once folded, as opposed to a view with no
  // items, which means nothing matched.
  if (matcher.whole.text.empty()) return nullptr;
  return std::make_unique<const Filtered<K>>(source, filter_indices(source, matcher, filter, words, keep, rank_order));
}

// A new key type needs all three instantiations below, matching the one for List.
template std::vector<std::size_t> filter_indices<std::size_t>(const ItemSource<std::size_t>&,
                                                              const tovrin_i18n::matcher::Matcher&,
                                                              const Filter<std::size_t>&,
                                                              const tovrin_i18n::words::Words&,
                                                              const std::optional<std::size_t>&, bool);
template class Filtered<std::size_t>;
template std::unique_ptr<const ItemSource<std::size_t>> filter_view<std::size_t>(
    const ItemSource<std::size_t>&, const Filter<std::size_t>&, const tovrin_i18n::fold::Folder&,
    const tovrin_i18n::words::Words&, const std::optional<std::size_t>&, bool);

}  // namespace tovrin_ui_widgets::list::view
