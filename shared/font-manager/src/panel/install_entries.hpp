#pragma once
// The two entries of an install menu: for all apps (true), then for the suite's apps only (false).

#include <array>
#include <memory>
#include <utility>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::install_menu {

using namespace tovrin_ui_contract::widget;

using InstallEntries = std::array<tovrin_ui_contract::contract::values::Entry<bool>, 2>;

inline InstallEntries install_entries(const word_kinds::Label& all_apps, const word_kinds::Label& tovrin_apps) {
  using Entry = tovrin_ui_contract::contract::values::Entry<bool>;
  InstallEntries out;
  const std::array<std::pair<const word_kinds::Label*, bool>, 2> items{{{&all_apps, true}, {&tovrin_apps, false}}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].kind = Entry::Kind::Item;
    out[i].item = std::make_unique<Item<bool>>();
    out[i].item->label = *items[i].first;
    out[i].item->value = items[i].second;
  }
  return out;
}

}  // namespace tovrin_font_manager::panel::install_menu
