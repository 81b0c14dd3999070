#pragma once
// The catalogue's filter questions over one font index: families by typed text, category,
// language and script, and languages by the text typed into the language picker.

#include "tovrin_font_manager/index.hpp"

#include <tovrin_font_store/index.hpp>
#include <tovrin_i18n/fold.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_font_manager::filter {

using index::Category;

struct Query {
  std::string text;
  std::optional<Category> category;
  std::optional<std::size_t> language;
  std::optional<std::string> script;
};

// Folded once per index, so that each refresh only folds the query and tests substrings.
class Search {
 public:
  explicit Search(const tovrin_font_store::index::Index& index);

  // Matching family positions, in index order.
  std::vector<std::size_t> families(const tovrin_font_store::index::Index& index, const Query& query) const;
  // Matching language positions, in `language_order`.
  std::vector<std::size_t> languages(const tovrin_font_store::index::Index& index, std::string_view text) const;

  std::vector<std::string> names;
  std::vector<std::string> language_texts;
  std::vector<std::size_t> language_order;
  std::vector<std::size_t> script_order;
  tovrin_i18n::fold::Folder folder;
};

}  // namespace tovrin_font_manager::filter
