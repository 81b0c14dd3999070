/*
 * Names actions and roles, and answers small questions about a node, a text or a whole update. A
 * node's actions sit in a plain list that add_action keeps free of duplicates and the queries
 * scan. The access tree stores what holds_number says for its later checks of requests, and cuts
 * incoming text at text_bound.
 */
#include "gui/access.hpp"

#include <algorithm>
#include <array>

namespace gui::access {

namespace {

// The enumerator's number is the index, so the order must follow Action. A list that is too short
// still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, ACTION_COUNT> ACTION_NAMES{
    "Click", "Focus", "Blur", "Collapse", "Expand", "CustomAction", "Decrement", "Increment", "HideTooltip",
    "ShowTooltip", "ReplaceSelectedText", "ScrollDown", "ScrollLeft", "ScrollRight", "ScrollUp", "ScrollIntoView",
    "ScrollToPoint", "SetScrollOffset", "SetTextSelection", "SetSequentialFocusNavigationStartingPoint",
    "SetValue", "ShowContextMenu",
};

constexpr std::array<std::string_view, ROLE_COUNT> ROLE_NAMES{
    "Unknown", "Window", "Group", "Button", "CheckBox", "Label", "TextInput", "Link", "List", "ListItem",
    "Menu", "MenuItem", "Slider", "ScrollView", "Image", "Tab", "TabList", "Dialog", "Status",
    "GenericContainer", "RadioButton", "Switch", "MenuItemCheckBox", "MenuItemRadio", "MenuBar", "Cell",
    "GridCell", "Row", "ColumnHeader", "RowHeader", "Table", "Grid", "TreeGrid", "Tree", "TreeItem", "ListBox",
    "ListBoxOption", "TextRun", "MultilineTextInput", "PasswordInput", "SearchInput", "SpinButton", "ComboBox",
    "Heading", "Paragraph", "ProgressIndicator", "Toolbar", "Tooltip", "Separator", "Alert", "AlertDialog",
    "TabPanel", "ScrollBar", "Pane", "RadioGroup",
};

}  // namespace

std::string_view action_name(Action action) { return ACTION_NAMES.at(static_cast<std::size_t>(action)); }
std::string_view role_name(Role role) { return ROLE_NAMES.at(static_cast<std::size_t>(role)); }

bool Node::has_action(Action action) const {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The role alone is enough: a slider with no number set yet still has text values refused.
bool Node::holds_number() const { return numeric_value || role == Role::SpinButton || role == Role::Slider; }

std::size_t text_bound(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Continuation bytes are skipped, so a cut never splits a UTF-8 character: with a limit of 2,
    // "aéb" (4 bytes) gives 3.
    if ((static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) continue;
    if (characters == MAX_TEXT_CHARACTERS) return at;
    ++characters;
  }
  return text.size();
}

void Node::add_action(Action action) {
  if (!has_action(action)) actions.push_back(action);
}

void Node::remove_action(Action action) { std::erase(actions, action); }

bool Node::scrolls() const {
  return std::any_of(actions.begin(), actions.end(), [](Action a) {
    return a == Action::ScrollDown || a == Action::ScrollLeft || a == Action::ScrollRight || a == Action::ScrollUp ||
           a == Action::SetScrollOffset;
  });
}

// Null when the update lacks the id. The pointer leads into `nodes`, so it lasts only while that
// list is unchanged.
const Node* TreeUpdate::find(NodeId id) const {
  for (const auto& [nid, node] : nodes) {
    if (nid == id) return &node;
  }
  return nullptr;
}

}  // namespace gui::access
