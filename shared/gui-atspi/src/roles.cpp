/*
 * Translates a toolkit role into the ATK role it is exported as, by one array lookup with the
 * role's numeric value as the index. No search is made and the row's own role is not compared at
 * run time, so the result is right only while row i holds the role numbered i. A compile-time pass
 * over the table proves that.
 */
#include "roles.hpp"

#include <array>

namespace gui_atspi {

namespace {

using gui::access::Role;

// Several roles share an ATK role, as Cell and GridCell do, so the mapping can't be turned back. A
// new role needs its row at the position of its enum value.
constexpr std::array<std::pair<Role, AtkRole>, gui::access::ROLE_COUNT> TABLE{{
    {Role::Unknown, ATK_ROLE_UNKNOWN},
    {Role::Window, ATK_ROLE_FRAME},
    {Role::Group, ATK_ROLE_PANEL},
    {Role::Button, ATK_ROLE_PUSH_BUTTON},
    {Role::CheckBox, ATK_ROLE_CHECK_BOX},
    {Role::Label, ATK_ROLE_LABEL},
    {Role::TextInput, ATK_ROLE_ENTRY},
    {Role::Link, ATK_ROLE_LINK},
    {Role::List, ATK_ROLE_LIST},
    {Role::ListItem, ATK_ROLE_LIST_ITEM},
    {Role::Menu, ATK_ROLE_MENU},
    {Role::MenuItem, ATK_ROLE_MENU_ITEM},
    {Role::Slider, ATK_ROLE_SLIDER},
    {Role::ScrollView, ATK_ROLE_SCROLL_PANE},
    {Role::Image, ATK_ROLE_IMAGE},
    {Role::Tab, ATK_ROLE_PAGE_TAB},
    {Role::TabList, ATK_ROLE_PAGE_TAB_LIST},
    {Role::Dialog, ATK_ROLE_DIALOG},
    {Role::Status, ATK_ROLE_STATUSBAR},
    {Role::GenericContainer, ATK_ROLE_PANEL},
    {Role::RadioButton, ATK_ROLE_RADIO_BUTTON},
    {Role::Switch, ATK_ROLE_TOGGLE_BUTTON},
    {Role::MenuItemCheckBox, ATK_ROLE_CHECK_MENU_ITEM},
    {Role::MenuItemRadio, ATK_ROLE_RADIO_MENU_ITEM},
    {Role::MenuBar, ATK_ROLE_MENU_BAR},
    {Role::Cell, ATK_ROLE_TABLE_CELL},
    {Role::GridCell, ATK_ROLE_TABLE_CELL},
    {Role::Row, ATK_ROLE_TABLE_ROW},
    {Role::ColumnHeader, ATK_ROLE_COLUMN_HEADER},
    {Role::RowHeader, ATK_ROLE_ROW_HEADER},
    {Role::Table, ATK_ROLE_TABLE},
    {Role::Grid, ATK_ROLE_TABLE},
    {Role::TreeGrid, ATK_ROLE_TREE_TABLE},
    {Role::Tree, ATK_ROLE_TREE},
    {Role::TreeItem, ATK_ROLE_TREE_ITEM},
    {Role::ListBox, ATK_ROLE_LIST_BOX},
    {Role::ListBoxOption, ATK_ROLE_LIST_ITEM},
    {Role::TextRun, ATK_ROLE_STATIC},
    {Role::MultilineTextInput, ATK_ROLE_ENTRY},
    {Role::PasswordInput, ATK_ROLE_PASSWORD_TEXT},
    {Role::SearchInput, ATK_ROLE_ENTRY},
    {Role::SpinButton, ATK_ROLE_SPIN_BUTTON},
    {Role::ComboBox, ATK_ROLE_COMBO_BOX},
    {Role::Heading, ATK_ROLE_HEADING},
    {Role::Paragraph, ATK_ROLE_PARAGRAPH},
    {Role::ProgressIndicator, ATK_ROLE_PROGRESS_BAR},
    {Role::Toolbar, ATK_ROLE_TOOL_BAR},
    {Role::Tooltip, ATK_ROLE_TOOL_TIP},
    {Role::Separator, ATK_ROLE_SEPARATOR},
    {Role::Alert, ATK_ROLE_ALERT},
    {Role::AlertDialog, ATK_ROLE_ALERT},
    {Role::TabPanel, ATK_ROLE_SCROLL_PANE},
    {Role::ScrollBar, ATK_ROLE_SCROLL_BAR},
    {Role::Pane, ATK_ROLE_PANEL},
    // ATK has no radio-group role; a group of radio buttons is a grouping.
    {Role::RadioGroup, ATK_ROLE_GROUPING},
}};

constexpr bool in_order() {
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    // A forgotten row is caught here too: the array's unfilled tail is zeroed, and role 0 at an
    // index above 0 does not match. With Button and CheckBox swapped, row 3 would hold role 4 and
    // fail.
    if (static_cast<std::size_t>(TABLE[i].first) != i) return false;
  }
  return true;
}
static_assert(in_order(), "one row per role, in the roles' order");

}  // namespace

// Role::Button has value 3, so row 3 gives ATK_ROLE_PUSH_BUTTON. A value cast from outside the
// table makes at() throw std::out_of_range.
AtkRole atk_role(Role role) { return TABLE.at(static_cast<std::size_t>(role)).second; }

}  // namespace gui_atspi
