#pragma once
// A word set's label as the label of a leaf component.

#include <type_traits>
#include <variant>

#include <tovrin_ui_contract/contract/props.hpp>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::word_kinds {

inline tovrin_ui_contract::contract::props::Label leaf_label(const Label& label) {
  using Leaf = tovrin_ui_contract::contract::props::Label;
  return std::visit(
      [](const auto& v) -> Leaf {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Label::Static>) {
          return Leaf::text(v.text);
        } else if constexpr (std::is_same_v<V, Label::Shared>) {
          return Leaf::shared(v.text);
        } else if constexpr (std::is_same_v<V, Label::Word>) {
          return Leaf::word(v);
        } else {
          return Leaf{};
        }
      },
      label.variant());
}

}  // namespace tovrin_font_manager::panel::word_kinds
