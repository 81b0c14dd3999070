#pragma once
// The properties an accessibility node must carry for its role.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_behavior::role_rule {

// The roles of the platform accessibility tree that have rules, and a few common ones that have none.
enum class Role : std::uint8_t {
  Unknown,
  GenericContainer,
  Label,
  Image,
  Group,
  Link,
  MenuItem,
  CheckBox,
  RadioButton,
  TextInput,
  Button,
  Switch,
  MultilineTextInput,
  MenuItemCheckBox,
  MenuItemRadio,
  SpinButton,
  TreeItem,
  ListBoxOption,
  Tab,
  ComboBox,
  Slider,
  Table,
  Grid,
  TreeGrid,
  Cell,
  GridCell,
  Row,
  Heading,
};

enum class Expanded : std::uint8_t { NotStated, Collapsed, Expanded };

struct RoleFacts {
  std::optional<std::pair<double, double>> range;
  Role role = Role::Unknown;
  Expanded expanded = Expanded::NotStated;
  bool has_row_index = false;
  bool has_row_count = false;
  bool has_column_index = false;
  bool has_column_count = false;
  bool has_name = false;
  bool has_position_in_set = false;
  bool has_level = false;
  bool has_controls = false;
};

// The missing requirements, one text each; empty when the node is complete.
std::vector<std::string_view> role_violations(const RoleFacts& facts);

}  // namespace tovrin_behavior::role_rule
