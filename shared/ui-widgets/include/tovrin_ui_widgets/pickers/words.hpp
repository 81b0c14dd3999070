#pragma once
// The pickers' word set: the select's four texts, and the texts of the other pickers kept with them
// so that every language's record carries the whole set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::pickers::words {

using namespace tovrin_ui_contract::widget;

struct PickerWords {
  Label select_mixed;
  Label select_search;
  Label select_no_matches;
  Label select_header_menu;
  Label combo_box_options;
  Label tree_picker_placeholder;
  Label date_picker_pick;
  Label date_picker_year;
  Label date_picker_month;
  Label date_picker_day;
  Label date_picker_previous;
  Label date_picker_next;
  Label date_picker_today;
  Label date_picker_clear;
  Label date_picker_precision;
  Label icon_picker_search;
  Label icon_picker_all;
  Label icon_picker_no_match;
  Label reference_point_top_left;
  Label reference_point_top;
  Label reference_point_top_right;
  Label reference_point_left;
  Label reference_point_center;
  Label reference_point_right;
  Label reference_point_bottom_left;
  Label reference_point_bottom;
  Label reference_point_bottom_right;
  // The handle the set was made for; 0 in the English record. No picker reads it.
  std::uint64_t generation = 0;

  static PickerWords english();
  static PickerWords localized_in(PickerWords english, const tovrin_i18n::words::Words& words);

  static constexpr std::size_t COUNT = 27;
  const Label& at(std::size_t i) const;
  static std::string_view key_at(std::size_t i);
};

// The set of a handle, made once per handle and shared.
inline std::shared_ptr<const PickerWords> of(const tovrin_i18n::words::Words& words) {
  return words.set<PickerWords>();
}

}  // namespace tovrin_ui_widgets::pickers::words
