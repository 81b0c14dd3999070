/*
 * Builds the body of the edit menu and wraps it as an inline menu for a field's popup. TextMenu
 * shows the titled menu and passes EditMenu::show as its body, which lays out the items, notes the
 * one that was activated and hands that back through the menu's result.
 */
#include "menu/edit.hpp"

#include <memory>
#include <string>

#include "display/divider.hpp"
#include "menu/item.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::menu::edit {

using namespace tovrin_ui_contract::widget;

namespace menu_edit_local {

using tovrin_keymap::command::CommandRef;

// Made once: the references never change, and a steady frame makes none.
const std::array<std::shared_ptr<const CommandRef>, 7>& command_refs() {
  static const std::array<std::shared_ptr<const CommandRef>, 7> refs = [] {
    std::array<std::shared_ptr<const CommandRef>, 7> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The slot is the numeric value of the EditCommand, so Undo finds "edit.undo" only if its
      // value is 4, that string's index.
      out[i] = std::make_shared<const CommandRef>(CommandRef{std::string(COMMAND_IDS[i]), nullptr});
    }
    return out;
  }();
  return refs;
}

bool show_command(gui::Ui& ui, std::uint8_t number) {
  item::MenuItem m = item::MenuItem{}.command(command_refs()[number]);
  // Salts run from 1 to 7 here and the dividers use 100 and 101, so no two children of the menu
  // share one.
  std::optional<item::MenuItem> slot(std::move(m).salt(number + 1U));
  return show_leaf_in_flow(slot, ui).activated;
}

void show_rule(gui::Ui& ui, std::uint64_t salt) {
  std::optional<display::divider::Divider> slot(display::divider::Divider{}.salt(salt));
  (void)show_leaf_in_flow(slot, ui);
}

}  // namespace menu_edit_local
using namespace menu_edit_local;

EditMenuOutput EditMenu::show(gui::Ui& ui, popup::BodyCx& /*b*/) {
  EditMenuOutput out;
  using tovrin_behavior::intent::EditCommand;
  const auto item = [&](EditCommand c) {
    // Stays unset when nothing was activated; if two items were activated in one pass, the later
    // one wins.
    if (show_command(ui, static_cast<std::uint8_t>(c))) out.chosen = c;
  };
  item(EditCommand::Undo);
  item(EditCommand::Redo);
  show_rule(ui, 100);
  item(EditCommand::Cut);
  item(EditCommand::Copy);
  item(EditCommand::Paste);
  item(EditCommand::Delete);
  show_rule(ui, 101);
  item(EditCommand::SelectAll);
  return out;
}

TextMenuResult TextMenu::operator()(gui::Ui& ui, popup::BodyCx& /*b*/) const {
  std::optional<popup::Menu> slot(popup::Menu::inline_menu(title_));
  // The menu's own output and the body's choice travel separately, and both are passed on.
  auto shown = tovrin_ui_contract::contract::show_container(slot, ui, &EditMenu::show);
  return TextMenuResult{std::move(shown.output), std::move(shown.inner)};
}

}  // namespace tovrin_ui_widgets::menu::edit
