/*
 * Checks the mapping from toolkit roles to ATK roles in two ways: a sweep over the role values
 * finds one that maps to the invalid role, and a table pins the exact answer for chosen roles. A
 * failure names the toolkit role.
 */
#include <gtest/gtest.h>

#include "roles.hpp"

namespace roles_test {

namespace {

using gui::access::Role;

TEST(AtkRoles, EveryRoleHasAnAtkRole) {
  // The cast relies on the roles being numbered from 0 to ROLE_COUNT - 1 without gaps.
  for (std::size_t i = 0; i < gui::access::ROLE_COUNT; ++i) {
    EXPECT_NE(gui_atspi::atk_role(static_cast<Role>(i)), ATK_ROLE_INVALID) << gui::access::role_name(static_cast<Role>(i));
  }
}

TEST(AtkRoles, KindsThatAssistiveTechnologyTreatsApartStayApart) {
  const std::pair<Role, AtkRole> cases[] = {
      {Role::Window, ATK_ROLE_FRAME},           {Role::Button, ATK_ROLE_PUSH_BUTTON},
      {Role::PasswordInput, ATK_ROLE_PASSWORD_TEXT}, {Role::TextInput, ATK_ROLE_ENTRY},
      {Role::CheckBox, ATK_ROLE_CHECK_BOX},    {Role::Switch, ATK_ROLE_TOGGLE_BUTTON},
      {Role::Status, ATK_ROLE_STATUSBAR},      {Role::Label, ATK_ROLE_LABEL},
      {Role::ColumnHeader, ATK_ROLE_COLUMN_HEADER}, {Role::MenuItemRadio, ATK_ROLE_RADIO_MENU_ITEM},
      {Role::RadioGroup, ATK_ROLE_GROUPING},      {Role::RadioButton, ATK_ROLE_RADIO_BUTTON},
  };
  for (auto [role, atk] : cases) EXPECT_EQ(gui_atspi::atk_role(role), atk) << gui::access::role_name(role);
}

}  // namespace

}  // namespace roles_test
