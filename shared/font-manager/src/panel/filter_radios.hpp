#pragma once
// The value types of the fonts panel's radio filters, named for the radio widgets; their radios and
// groups are instantiated once, in the filter column's source.

#include <optional>
#include <string_view>

#include <tovrin_ui_widgets/choice/radio.hpp>

#include "tovrin_font_manager/index.hpp"
#include "tovrin_font_manager/panel/app.hpp"

template <>
struct tovrin_ui_widgets::choice::radio::ValueName<tovrin_font_manager::index::Category> {
  static constexpr std::string_view NAME = "tovrin_font_manager::index::Category";
};
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<tovrin_font_manager::panel::app::Show> {
  static constexpr std::string_view NAME = "tovrin_font_manager::panel::app::Show";
};
template <>
struct tovrin_ui_widgets::choice::radio::ValueName<tovrin_font_manager::panel::app::Origin> {
  static constexpr std::string_view NAME = "tovrin_font_manager::panel::app::Origin";
};

#define TOVRIN_FONT_MANAGER_FILTER_RADIOS(T)                     \
  TOVRIN_UI_COMPONENT(tovrin_ui_widgets::choice::radio::Radio<T>); \
  TOVRIN_UI_COMPONENT(tovrin_ui_widgets::choice::radio::RadioGroup<T>);
#define TOVRIN_FONT_MANAGER_FILTER_RADIOS_SOURCE(T)                     \
  TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<T>); \
  TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<T>);

TOVRIN_FONT_MANAGER_FILTER_RADIOS(std::optional<tovrin_font_manager::index::Category>)
TOVRIN_FONT_MANAGER_FILTER_RADIOS(tovrin_font_manager::panel::app::Show)
TOVRIN_FONT_MANAGER_FILTER_RADIOS(tovrin_font_manager::panel::app::Origin)
