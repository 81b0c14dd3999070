/*
 * Searches the font index by folded text. The constructor folds the names once and sorts the
 * languages and scripts; each query then folds its own text and looks for it as a substring.
 * Results are positions in the index rather than copies, so a `Search` must be used with the index
 * it was built from.
 */
#include "tovrin_font_manager/filter.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tovrin_font_manager::filter {
namespace {

std::string_view trim(std::string_view s) {
  // Unicode white space is folded like any other text; the trim covers what typing leaves.
  constexpr std::string_view SPACE = " \t\n\r\f\v";
  const auto begin = s.find_first_not_of(SPACE);
  // Text of nothing but spaces becomes empty, which the searches take as no text filter.
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(SPACE) - begin + 1);
}

// Positions 0..n-1 ordered by their folded keys, ties by position.
std::vector<std::size_t> order_by(const std::vector<std::string>& keys) {
  // Keys "b", "a", "c" give the order 1, 0, 2; the keys themselves stay in place.
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

}  // namespace

Search::Search(const tovrin_font_store::index::Index& index) : folder(tovrin_i18n::fold::Folder::make("en")) {
  names.reserve(index.families.size());
  for (const auto& family : index.families) names.push_back(folder.fold(family.family).text);
  std::vector<std::string> language_names;
  for (const auto& language : index.languages) {
    // The newlines keep the end of one text and the start of the next from reading as one word.
    language_texts.push_back(
        folder.fold(language.name + "\n" + language.autonym.value_or("") + "\n" + language.id).text);
    language_names.push_back(folder.fold(language.name).text);
  }
  language_order = order_by(language_names);
  std::vector<std::string> script_names;
  for (const auto& script : index.scripts) script_names.push_back(folder.fold(script.name).text);
  script_order = order_by(script_names);
}

std::vector<std::size_t> Search::families(const tovrin_font_store::index::Index& index, const Query& query) const {
  const std::string needle = folder.fold(trim(query.text)).text;
  std::vector<std::size_t> out;
  // `names` runs parallel to the families, so the second bound stops the loop before it reads past
  // the names folded at construction.
  for (std::size_t i = 0; i < index.families.size() && i < names.size(); ++i) {
    const auto& family = index.families[i];
    if (!needle.empty() && names[i].find(needle) == std::string::npos) continue;
    if (query.category) {
      // Unknown category strings are dropped here, so a family that has no others fails every
      // category filter.
      const auto found = index::categories(family.categories);
      if (std::find(found.begin(), found.end(), *query.category) == found.end()) continue;
    }
    if (query.language &&
        std::find(family.languages.begin(), family.languages.end(), *query.language) == family.languages.end())
      continue;
    if (query.script && std::find(family.scripts.begin(), family.scripts.end(), *query.script) == family.scripts.end())
      continue;
    out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> Search::languages(const tovrin_font_store::index::Index&, std::string_view text) const {
  const std::string needle = folder.fold(trim(text)).text;
  std::vector<std::size_t> out;
  // Walking the sorted order makes the matches come out by name without sorting again.
  for (const std::size_t i : language_order)
    if (needle.empty() || language_texts[i].find(needle) != std::string::npos) out.push_back(i);
  return out;
}

}  // namespace tovrin_font_manager::filter
