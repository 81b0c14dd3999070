#pragma once
// The words of the text and number fields: the clear part's name, the number field's labels and
// placeholders, and the templates of a range message, which callers fill ({low}, {high}, {n},
// {unit}); no field fills them itself.

#include <cstdint>
#include <memory>
#include <string>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::text::words {

using namespace tovrin_ui_contract::widget;

struct TextWords {
  Label clear;
  Label presets;
  Label automatic;
  Label slider;
  Label mixed;
  std::string range_integer;
  std::string range_value;
  std::string range_number;
  std::string range_end;
  // The handle the set was made for; 0 in the English record. No field reads it.
  std::uint64_t generation = 0;

  static TextWords english();
  static TextWords localized_in(TextWords english, const tovrin_i18n::words::Words& words);
};

// The set of a handle, made once per handle and shared.
inline std::shared_ptr<const TextWords> of(const tovrin_i18n::words::Words& words) { return words.set<TextWords>(); }

}  // namespace tovrin_ui_widgets::text::words
