#pragma once
// The menus' word set: the texts menu components show, and the menu-bar and panel-menu texts kept with them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::menu::words {

using namespace tovrin_ui_contract::widget;

struct MenuWords {
  Label bar_more;
  Label bar_all;
  Label bar_companion;
  Label bar_search;
  Label bar_no_matches;
  Label edit;
  Label panel_move_to;
  Label panel_auto_collapse;
  Label panel_minimize;
  Label panel_expand;
  Label panel_collapse_to_icons;
  Label panel_expand_panels;
  // The handle the set was made for; 0 in the English record. Nothing in the menus reads it.
  std::uint64_t generation = 0;

  static MenuWords english();
  static MenuWords localized_in(MenuWords english, const tovrin_i18n::words::Words& words);

  static constexpr std::size_t COUNT = 12;
  // Readers take a text by its position: 2 is the companion layer's label, 5 the edit menu's title.
  const Label& at(std::size_t i) const;
  static std::string_view key_at(std::size_t i);
};

// The set of a handle, made once per handle and shared.
inline std::shared_ptr<const MenuWords> of(const tovrin_i18n::words::Words& words) { return words.set<MenuWords>(); }

}  // namespace tovrin_ui_widgets::menu::words
