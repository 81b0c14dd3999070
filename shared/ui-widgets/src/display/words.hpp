#pragma once
// The display widgets' word set: the names of the named keys a key-chord display shows instead of
// the key map's own texts, and the template of a hold shortcut.

#include <cstdint>
#include <string>

#include <tovrin_i18n/words.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::display::words {

using namespace tovrin_ui_contract::widget;

struct DisplayWords {
  Label up;
  Label down;
  Label left;
  Label right;
  Label page_up;
  Label page_down;
  Label enter;
  Label escape;
  Label tab;
  Label space;
  Label backspace;
  Label delete_;
  Label insert;
  Label home;
  Label end;
  std::string hold;  // its placeholder is "{chord}"
  std::uint64_t generation = 0;

  static DisplayWords english();
  static DisplayWords localized_in(DisplayWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_ui_widgets::display::words
