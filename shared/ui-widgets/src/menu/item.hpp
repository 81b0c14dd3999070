#pragma once
// One row of a popup menu: a mark column, a lead icon column, the label with an optional detail
// line and sample, and a trailing column with the shortcut's key caps or a submenu chevron. Items of
// one menu share the mark, icon and sample columns through the body's column group, and report to
// the menu through its level.

#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "display/kbd.hpp"
#include "tovrin_ui_widgets/menu/level.hpp"

namespace tovrin_ui_widgets::menu::item {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using tovrin_keymap::command::CommandRef;
using Tint = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

// The shared column keys of a menu body.
inline constexpr std::string_view MARKS = "menu_marks";
inline constexpr std::string_view ICONS = "menu_icons";
inline constexpr std::string_view SAMPLES = "menu_samples";
// The part that holds the key caps.
inline constexpr std::string_view SHORTCUT = "shortcut";

// What the trailing column shows.
struct MenuShortcut {
  enum class Kind : std::uint8_t { FromCommand = 0, Text = 1, Hidden = 2 };
  Kind kind = Kind::FromCommand;
  Label text{};
  static MenuShortcut from_command() { return {}; }
  static MenuShortcut of_text(Label t) { return {Kind::Text, std::move(t)}; }
  static MenuShortcut hidden() { return {Kind::Hidden, {}}; }
};

struct Mark {
  enum class Kind : std::uint8_t { Check = 0, Radio = 1 };
  Kind kind = Kind::Check;
  bool on = false;
  friend bool operator==(Mark, Mark) = default;
};

struct ItemColumns {
  float mark = 0.0F;
  float icon = 0.0F;
  float sample = 0.0F;
  float keys = 0.0F;  // the trailing width: key caps, or the chevron of a submenu item
};

struct MenuItemStyleKey {
  bool natural_height = false;
  std::optional<Tint> tint{};
  friend bool operator==(const MenuItemStyleKey&, const MenuItemStyleKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const MenuItemStyleKey& k) {
    h = H::combine(std::move(h), k.natural_height, k.tint.has_value());
    if (k.tint) h = H::combine(std::move(h), (*k.tint)[0], (*k.tint)[1], (*k.tint)[2], (*k.tint)[3]);
    return h;
  }
};

class MenuItemStyle final : public StyleOf<MenuItemStyle> {
 public:
  SurfaceLook surface_look{};
  std::array<TextLook, 2> text_looks{};  // label look, detail look
  IconLook icon_look{};
  float trailing_gap = 0.0F;
  float tight_gap = 0.0F;
  float inline_gap = 0.0F;
  float check_stroke = 0.0F;
  float ring_stroke = 0.0F;
  StyleMetrics block{};

  const TextLook& label_look() const { return text_looks[0]; }
  const TextLook& detail_look() const { return text_looks[1]; }
  float row_height() const { return block.min_height; }
  const SurfaceLook* surface() const override { return &surface_look; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

// The ink of a text colour (straight alpha) by state: the list row's menu-kind ink, with the colour
// itself as the checked side and the theme's disabled text colour there when disabled.
StateColors item_ink(const StyleCx& cx, tovrin_theme::color::Rgba colour);

// What `finish` answers.
struct MenuItemOutput {
  gui::Rect anchor{};
  std::optional<level::MenuLevel> level{};
  gui::Id id{};
  std::optional<Response> response{};
  bool activated = false;
  bool wants_submenu = false;
  bool submenu_open = false;
  bool highlighted = false;
};

// The item's transient memory between passes.
struct Rest {
  bool was_focused = false;
  bool keyboard_was_inside = false;
  friend bool operator==(Rest, Rest) = default;
};

using SamplePainter = std::function<void(const gui::Painter& painter, gui::Rect rect)>;

class MenuItem : public Component<MenuItem> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::menu::item::MenuItem",
                                   .role = Role::MenuItem,
                                   .extra_roles = {Role::MenuItemCheckBox, Role::MenuItemRadio, Role::Heading},
                                   .extra_role_count = 3};
  using Style = MenuItemStyle;
  using StyleKey = MenuItemStyleKey;

  MenuItem() = default;
  explicit MenuItem(Label label) { common_mut().label = std::move(label); }

  // ---- Fields ----
  std::optional<Label> detail{};
  MenuShortcut shortcut{};
  std::shared_ptr<const CommandRef> command_ref{};
  std::optional<IconSpec> icon{};
  float sample_ratio = 0.0F;
  std::shared_ptr<const SamplePainter> sample{};
  std::optional<char32_t> mnemonic{};
  bool opens_submenu = false;
  bool heading = false;
  bool no_icon = false;
  bool natural_height = false;
  std::optional<Tint> tint{};
  bool sample_only = false;
  bool keeps_open = false;
  bool hide_keys = false;
  std::optional<bool> checked{};
  std::optional<bool> selected{};
  std::optional<bool> current{};

  // ---- Pass results ----
  bool activated = false;
  bool redirected = false;
  bool wants_submenu = false;
  bool submenu_open = false;
  bool highlighted = false;
  bool open_parent = false;

  // ---- Builders ----
  [[nodiscard]] MenuItem command(std::shared_ptr<const CommandRef> ref) && {
    command_ref = ref;
    return static_cast<contract::props::Props<MenuItem>&&>(*this).command(std::move(ref));
  }
  [[nodiscard]] MenuItem description(std::string_view text) && {
    common_mut().description = Label::shared(std::make_shared<const std::string>(text));
    return std::move(*this);
  }

  // ---- Decisions ----
  std::optional<Mark> mark(const ResolvedCommand* command, const level::MenuLevel& level) const;
  std::optional<IconSpec> lead_icon(const ResolvedCommand* command) const;
  std::optional<display::kbd::Kbd> keys(const ResolvedCommand* command) const;
  // The mark and icon widths: the group's when inside a column group, else the item's own.
  std::pair<float, float> lead_columns(const gui::Context& ctx, const ResolvedCommand* command,
                                       const level::MenuLevel& level, float icon_size, float gap) const;

  // ---- Steps ----
  MenuItemStyleKey style_key() const { return {natural_height, tint}; }
  static Styled<MenuItemStyle> style(const MenuItemStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const;
  // The arrows stay with the item: the menu's order, not the focus order, moves the highlight.
  KeyFacts keys() const;
  std::uint32_t state_bits() const;
  // Every row spans its menu, so highlights and key caps line up at the trailing edge; a sizing
  // pass still counts only the row's own width.
  contract::props::Fill fills() const { return contract::props::Fill::Width; }
  gui::Vec2 measure(MeasureCx<MenuItem>& m) const;
  void parts(PartsCx& p, Cx<MenuItem>& cx) const;
  void update(gui::Ui& ui, Cx<MenuItem>& cx);
  void paint(PaintUi& p, Cx<MenuItem>& cx) const;
  void access(Access& a, Cx<MenuItem>& cx) const;
  MenuItemOutput finish(Cx<MenuItem>&& cx) &&;
};

// The detail text laid out on one line: (width, height); (0, 0) without one.
gui::Vec2 detail_size(const MenuItem& item, const MeasureCx<MenuItem>& m);

}  // namespace tovrin_ui_widgets::menu::item

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::menu::item::MenuItem);
