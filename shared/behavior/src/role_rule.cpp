#include "tovrin_behavior/role_rule.hpp"

#include <cmath>

namespace tovrin_behavior::role_rule {

std::vector<std::string_view> role_violations(const RoleFacts& f) {
  std::vector<std::string_view> out;
  const auto need = [&out](bool present, std::string_view text) {
    if (!present) out.push_back(text);
  };
  switch (f.role) {
    case Role::Link:
    case Role::MenuItem:
    case Role::CheckBox:
    case Role::RadioButton:
    case Role::TextInput:
    case Role::Button:
    case Role::Switch:
    case Role::MultilineTextInput:
    case Role::MenuItemCheckBox:
    case Role::MenuItemRadio:
    case Role::SpinButton:
      need(f.has_name, "a name");
      break;
    case Role::TreeItem:
    case Role::ListBoxOption:
    case Role::Tab:
      need(f.has_name, "a name");
      need(f.has_position_in_set, "a position in its set");
      break;
    case Role::ComboBox:
      need(f.has_name, "a name");
      need(f.expanded != Expanded::NotStated, "an expanded state");
      need(f.expanded != Expanded::Expanded || f.has_controls, "`controls` while open");
      break;
    case Role::Slider:
      need(f.has_name, "a name");
      need(f.range && std::isfinite(f.range->first) && std::isfinite(f.range->second), "a finite range");
      break;
    case Role::Table:
    case Role::Grid:
    case Role::TreeGrid:
      need(f.has_row_count, "a row count");
      need(f.has_column_count, "a column count");
      break;
    case Role::Cell:
    case Role::GridCell:
      need(f.has_row_index, "a row index");
      need(f.has_column_index, "a column index");
      break;
    case Role::Row:
      need(f.has_row_index, "a row index");
      need(f.has_row_count, "a row count");
      break;
    case Role::Heading:
      need(f.has_level, "a level");
      break;
    default:
      break;
  }
  return out;
}

}  // namespace tovrin_behavior::role_rule
