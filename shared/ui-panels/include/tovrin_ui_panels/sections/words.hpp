#pragma once
// The texts of panel sections, their title rows and footer bars: the names of the title row's
// action buttons and of its gate toggle, and the accessible name of a footer bar.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_panels::sections::words {

using namespace tovrin_ui_contract::widget;

struct SectionWords {
  Label title_row_close;     // "Close"
  Label title_row_menu;      // "More actions"
  Label title_row_float;     // "Float"
  Label title_row_gate;      // "Enable"
  Label footer_bar_actions;  // "Actions"
  std::uint64_t generation = 0;

  static constexpr std::size_t COUNT = 5;

  static SectionWords english();
  // Each text asked of the handle in record order; a missing translation keeps the English text.
  static SectionWords localized_in(SectionWords english, const tovrin_i18n::words::Words& words);

  // The text at `i` in record order, and its catalogue key ("" past the end).
  const Label& at(std::size_t i) const;
  static std::string_view key_at(std::size_t i);
};

}  // namespace tovrin_ui_panels::sections::words
