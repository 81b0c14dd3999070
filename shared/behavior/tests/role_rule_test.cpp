/*
 * Checks which missing facts role_violations reports for a role, such as a name, a range or a
 * position. A case starts from facts(role), sets the facts it needs on top, and compares the
 * returned texts in order, so both their wording and their sequence are fixed here. An empty list
 * means that the role's needs are met or that it has none.
 */
#include "tovrin_behavior/role_rule.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <vector>

namespace tovrin_behavior::role_rule {
namespace role_rule_test {

using Texts = std::vector<std::string_view>;

RoleFacts facts(Role role) {
  RoleFacts f;
  f.role = role;
  return f;
}

TEST(RoleViolations, Table) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  RoleFacts named_button = facts(Role::Button);
  named_button.has_name = true;
  RoleFacts open_combo = facts(Role::ComboBox);
  // The demands depend on the state: this open combo box is also reported for its missing
  // controls, while the closed one below has none either and lacks only a name.
  open_combo.expanded = Expanded::Expanded;
  RoleFacts closed_combo = facts(Role::ComboBox);
  closed_combo.expanded = Expanded::Collapsed;
  RoleFacts open_combo_controls = open_combo;
  open_combo_controls.has_name = true;
  open_combo_controls.has_controls = true;
  RoleFacts half_open_slider = facts(Role::Slider);
  half_open_slider.has_name = true;
  // Having a range is not enough, as both ends must be finite: {0, infinity} is reported, and so
  // is the NaN start further down, while {0, 10} passes.
  half_open_slider.range = {{0.0, INF}};
  RoleFacts slider = half_open_slider;
  slider.range = {{0.0, 10.0}};
  RoleFacts nan_slider = half_open_slider;
  nan_slider.range = {{std::numeric_limits<double>::quiet_NaN(), 1.0}};
  RoleFacts option = facts(Role::ListBoxOption);
  option.has_name = true;
  RoleFacts cell = facts(Role::GridCell);
  // With the row index given, the column index is the one thing left to report.
  cell.has_row_index = true;
  RoleFacts container = facts(Role::GenericContainer);
  RoleFacts heading = facts(Role::Heading);
  heading.has_level = true;

  struct Case {
    const char* name;
    RoleFacts facts;
    Texts want;
  };
  const Case cases[] = {
      {"named button", named_button, {}},
      {"button without a name", facts(Role::Button), {"a name"}},
      {"open combo without name or controls", open_combo, {"a name", "`controls` while open"}},
      {"closed combo", closed_combo, {"a name"}},
      {"combo with no stated state", facts(Role::ComboBox), {"a name", "an expanded state"}},
      {"complete open combo", open_combo_controls, {}},
      {"slider to infinity", half_open_slider, {"a finite range"}},
      {"slider with a NaN end", nan_slider, {"a finite range"}},
      {"slider without a range or name", facts(Role::Slider), {"a name", "a finite range"}},
      {"finite slider", slider, {}},
      {"table with no counts", facts(Role::Table), {"a row count", "a column count"}},
      {"tree grid", facts(Role::TreeGrid), {"a row count", "a column count"}},
      {"row with nothing", facts(Role::Row), {"a row index", "a row count"}},
      {"cell without column", cell, {"a column index"}},
      {"option without position", option, {"a position in its set"}},
      {"tab with nothing", facts(Role::Tab), {"a name", "a position in its set"}},
      {"heading without level", facts(Role::Heading), {"a level"}},
      {"heading with level", heading, {}},
      {"generic container", container, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(role_violations(c.facts), c.want) << c.name;
  }
}

TEST(RoleViolations, RolesWithoutRulesIgnoreEveryFact) {
  RoleFacts f = facts(Role::Image);
  // An open state without controls would be reported for a combo box, and an infinite range for a
  // slider; an image has neither rule.
  f.expanded = Expanded::Expanded;
  f.range = {{0.0, std::numeric_limits<double>::infinity()}};
  EXPECT_TRUE(role_violations(f).empty());
}

}  // namespace role_rule_test
}  // namespace tovrin_behavior::role_rule
