#pragma once
// The tabs' word sets: the close part's and the modified tab's name templates, and the name of the
// strip's overflow control.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::tabs::words {

using namespace tovrin_ui_contract::widget;

struct TabWords {
  std::string close;     // "Close {tab}"
  std::string modified;  // "{tab}, modified"
  std::uint64_t generation = 0;

  static TabWords english();
  static TabWords localized_in(TabWords english, const tovrin_i18n::words::Words& words);

  // The templates filled with a tab's name.
  std::string close_name(std::string_view tab) const;
  std::string modified_name(std::string_view tab) const;
};

struct StripWords {
  Label more;  // "More tabs"
  std::uint64_t generation = 0;

  static StripWords english();
  static StripWords localized_in(StripWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_ui_widgets::tabs::words
