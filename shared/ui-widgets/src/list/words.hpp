#pragma once
// The word set of the list widgets: what list rows say to the user and to assistive technology,
// and a few texts of the list's own (thumbnail sizes, colour labels, an empty findings list).

#include <cstdint>
#include <string>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::list::words {

using namespace tovrin_ui_contract::widget;

struct ListWords {
  Label no_findings;
  Label clipped;
  Label thumb_none;
  Label thumb_small;
  Label thumb_medium;
  Label thumb_large;
  Label toggle_visibility;  // {row}
  Label toggle_lock;        // {row}
  Label label_none;
  Label label_red;
  Label label_orange;
  Label label_yellow;
  Label label_green;
  Label label_seafoam;
  Label label_blue;
  Label label_indigo;
  Label label_magenta;
  Label label_fuchsia;
  Label label_violet;
  Label label_gray;
  Label expand;        // {row}
  Label collapse;      // {row}
  Label expand_tip;
  Label collapse_tip;
  Label more;          // {row}
  // The handle the set was made for; 0 in the English record.
  std::uint64_t generation = 0;

  static ListWords english();
  static ListWords localized_in(ListWords english, const tovrin_i18n::words::Words& words);

  // The words' texts in table order, for callers that walk the whole set.
  static constexpr std::size_t COUNT = 25;
  const Label& at(std::size_t i) const;
  static std::string_view key_at(std::size_t i);
};

// The set of a handle, made once per handle and shared.
inline std::shared_ptr<const ListWords> of(const tovrin_i18n::words::Words& words) { return words.set<ListWords>(); }

}  // namespace tovrin_ui_widgets::list::words

namespace tovrin_ui_widgets::list::row::show {

using namespace tovrin_ui_contract::widget;
// The template's text with its placeholder {row} filled with the row's name.
std::string named(std::string_view templ, std::string_view name);
std::string named(const Label& templ, const tovrin_i18n::words::Words& words, std::string_view name);
}  // namespace tovrin_ui_widgets::list::row::show
