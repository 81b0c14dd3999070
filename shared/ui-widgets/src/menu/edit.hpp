#pragma once
// The edit menu of the text and number fields: Undo, Redo | Cut, Copy, Paste, Delete | Select All,
// each item bound to the framework's edit command of its name. A choice fires that command on the
// command board, which hands it to the focused field; the menu only reports what was chosen.

#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/contract/overlay/ui.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

namespace tovrin_ui_widgets::menu::edit {

// The edit commands' ids, in the order of `EditCommand`.
inline constexpr std::array<std::string_view, 7> COMMAND_IDS{"edit.cut",  "edit.copy", "edit.paste", "edit.select_all",
                                                             "edit.undo", "edit.redo", "edit.delete"};

// The chosen edit command, if any.
struct EditMenuOutput {
  std::optional<tovrin_behavior::intent::EditCommand> chosen{};
  friend bool operator==(EditMenuOutput, EditMenuOutput) = default;
};

struct EditMenu {
  // Lays the seven items and two dividers into a menu body.
  static EditMenuOutput show(gui::Ui& ui, popup::BodyCx& b);
};

using TextMenuResult = tovrin_ui_contract::contract::overlay::ui::Inner<std::optional<popup::MenuOutput>,
                                                                         std::optional<EditMenuOutput>>;

// The content of a field's edit popup: an inline menu titled `title` running the edit menu.
class TextMenu {
 public:
  explicit TextMenu(popup::Label title) : title_(std::move(title)) {}
  TextMenuResult operator()(gui::Ui& ui, popup::BodyCx& b) const;

 private:
  popup::Label title_;
};

inline TextMenu text_menu(popup::Label title) { return TextMenu(std::move(title)); }

}  // namespace tovrin_ui_widgets::menu::edit
