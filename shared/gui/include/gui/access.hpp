#pragma once
// The accessibility values the toolkit exchanges with the platform: action requests that assistive
// technology sends in, and the tree update each pass sends out. The bridge that speaks to the
// platform's accessibility service sits on top of these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/geometry.hpp"

namespace gui::access {

struct NodeId {
  std::uint64_t value = 0;
  friend constexpr bool operator==(NodeId, NodeId) = default;
  friend constexpr auto operator<=>(NodeId, NodeId) = default;
};

// The numbers are the platform layer's action numbers; requests carry them as one byte.
enum class Action : std::uint8_t {
  Click, Focus, Blur, Collapse, Expand, CustomAction, Decrement, Increment, HideTooltip, ShowTooltip,
  ReplaceSelectedText, ScrollDown, ScrollLeft, ScrollRight, ScrollUp, ScrollIntoView, ScrollToPoint,
  SetScrollOffset, SetTextSelection, SetSequentialFocusNavigationStartingPoint, SetValue, ShowContextMenu,
};
inline constexpr std::size_t ACTION_COUNT = static_cast<std::size_t>(Action::ShowContextMenu) + 1;
std::string_view action_name(Action action);

enum class ScrollUnit : std::uint8_t { Item, Page };
enum class ScrollHint : std::uint8_t { TopLeft, BottomRight, TopEdge, BottomEdge, LeftEdge, RightEdge };

struct TextPosition {
  NodeId node{};
  std::size_t character_index = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};
struct TextSelection {
  TextPosition anchor{};
  TextPosition focus{};
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// The longest text assistive technology may put into any node, in characters: a longer one is cut
// there, as a paste is cut at a field's limit, before anything copies or lays it out. A field's own
// limit, where it has a lower one, holds as well.
inline constexpr std::size_t MAX_TEXT_CHARACTERS = 16384;
// The bytes of the first MAX_TEXT_CHARACTERS characters of a UTF-8 text, all of it when it is shorter.
std::size_t text_bound(std::string_view text);

using ActionData = std::variant<std::int32_t /*custom action*/, std::string /*value*/, double /*numeric value*/,
                                ScrollUnit, ScrollHint, Pos2 /*scroll to point*/, Vec2 /*scroll offset*/,
                                TextSelection>;

struct ActionRequest {
  Action action = Action::Click;
  NodeId target{};
  std::optional<ActionData> data{};
  friend bool operator==(const ActionRequest&, const ActionRequest&) = default;
};

// The first nineteen keep their places; the rest follow the platform tree's role list, and roles added
// later come last, so that no role's number moves.
enum class Role : std::uint8_t {
  Unknown, Window, Group, Button, CheckBox, Label, TextInput, Link, List, ListItem,
  Menu, MenuItem, Slider, ScrollView, Image, Tab, TabList, Dialog, Status,
  GenericContainer, RadioButton, Switch, MenuItemCheckBox, MenuItemRadio, MenuBar, Cell, GridCell, Row,
  ColumnHeader, RowHeader, Table, Grid, TreeGrid, Tree, TreeItem, ListBox, ListBoxOption, TextRun,
  MultilineTextInput, PasswordInput, SearchInput, SpinButton, ComboBox, Heading, Paragraph, ProgressIndicator,
  Toolbar, Tooltip, Separator, Alert, AlertDialog, TabPanel, ScrollBar, Pane, RadioGroup,
};
inline constexpr std::size_t ROLE_COUNT = static_cast<std::size_t>(Role::RadioGroup) + 1;
// The role's name in the tree's naming ("Button", "CheckBox", ...).
std::string_view role_name(Role role);

enum class Toggled : std::uint8_t { False, True, Mixed };
enum class Live : std::uint8_t { Off, Polite, Assertive };
enum class SortDirection : std::uint8_t { Ascending, Descending, Other };
enum class HasPopup : std::uint8_t { Menu, Listbox, Tree, Grid, Dialog };
enum class TextDirection : std::uint8_t { LeftToRight, RightToLeft, TopToBottom, BottomToTop };
enum class Current : std::uint8_t { False, True, Page, Step, Location, Date, Time };

struct CustomAction {
  std::int32_t id = 0;
  std::string description{};
  friend bool operator==(const CustomAction&, const CustomAction&) = default;
};

// One node of the tree. Absent properties are unknown; empty relation lists are unset.
struct Node {
  Role role = Role::Unknown;
  std::optional<std::string> label{};
  std::optional<std::string> value{};
  std::optional<Rect> bounds{};
  std::vector<NodeId> children{};
  std::vector<Action> actions{};  // each at most once
  bool hidden = false;
  // Laid out wholly outside what its clip shows (scrolled out of its scroll area's view): on the
  // platform's tree, where a reader can reach it, but not shown, nor are the nodes under it.
  bool offscreen = false;
  // Behind the modal layer: it takes no request while the modal shows, and the platform reports it
  // neither shown nor sensitive, offering none of its actions, which it keeps for when the modal goes.
  bool inert = false;

  std::optional<std::string> description{};
  std::optional<std::string> placeholder{};
  std::optional<std::string> url{};
  std::optional<std::string> keyboard_shortcut{};
  std::optional<std::string> access_key{};

  std::optional<double> numeric_value{};
  std::optional<double> min_numeric_value{};
  std::optional<double> max_numeric_value{};
  std::optional<double> numeric_value_step{};
  std::optional<std::uint32_t> color_value{};  // 0xRRGGBBAA

  std::optional<std::size_t> position_in_set{};
  std::optional<std::size_t> size_of_set{};
  std::optional<std::size_t> level{};
  std::optional<std::size_t> row_index{};
  std::optional<std::size_t> row_count{};
  std::optional<std::size_t> column_index{};
  std::optional<std::size_t> column_count{};

  std::vector<NodeId> labelled_by{};
  std::vector<NodeId> described_by{};
  std::vector<NodeId> controls{};
  std::vector<NodeId> flow_to{};

  std::optional<SortDirection> sort_direction{};
  std::optional<HasPopup> has_popup{};
  std::optional<bool> expanded{};
  std::optional<Current> current{};
  std::optional<Live> live{};
  std::optional<Toggled> toggled{};
  std::optional<bool> selected{};
  std::optional<TextDirection> text_direction{};

  bool busy = false;
  bool disabled = false;
  bool read_only = false;
  bool required = false;
  bool invalid = false;
  bool modal = false;
  bool live_atomic = false;

  std::vector<CustomAction> custom_actions{};

  // A text run: per character its length in UTF-8 bytes, its position and width along the run,
  // and the character indexes where words start.
  std::vector<std::uint8_t> character_lengths{};
  std::vector<float> character_positions{};
  std::vector<float> character_widths{};
  std::vector<std::uint8_t> word_starts{};
  std::optional<TextSelection> text_selection{};

  bool has_action(Action action) const;
  // Whether the node holds a number (a spin button, a slider, anything with a numeric value): its
  // value is set as a number, never as a text.
  bool holds_number() const;
  void add_action(Action action);
  void remove_action(Action action);
  void clear_actions() { actions.clear(); }
  // Whether the node scrolls its content: it offers a scroll by line or to an offset. This, not
  // whether it takes focus, is what decides that scroll requests aimed at it are its own.
  bool scrolls() const;

  friend bool operator==(const Node&, const Node&) = default;
};

struct Tree {
  NodeId root{};
  friend bool operator==(const Tree&, const Tree&) = default;
};

// The nodes that changed this pass, the tree description when it changed, and the focused node.
struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes{};
  std::optional<Tree> tree{};
  NodeId focus{};

  const Node* find(NodeId id) const;
  friend bool operator==(const TreeUpdate&, const TreeUpdate&) = default;
};

}  // namespace gui::access
