#pragma once
// The popup menu: a container whose body holds menu items, dividers and other content, shown as an
// overlay layer beside the element that opens it, or inline inside a popup another component
// shows. It shares one level with its items: they register each pass, and the next pass's update
// moves the highlight, turns access letters into picks and closes on an item's request.

#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_widgets/menu/level.hpp"

namespace tovrin_ui_widgets::menu::popup {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace container = tovrin_ui_contract::contract::container;
namespace look = tovrin_ui_contract::style::look;
namespace overlay = tovrin_ui_contract::contract::overlay;
using contract::BodyCx;
using tovrin_ui_contract::runtime::overlay::CloseReason;
using Trigger = overlay::opener::Trigger;
using Anchor = overlay::place_request::Anchor;

// ---- Settings ----

// The overlay of a menu layer: a menu's focus scope (first preferred stop, trapped, focus handed
// back, eager Escape), closed by a pick, a gone opener or a command, a press outside absorbed.
overlay::props::Overlay menu_overlay();
// The overlay of a companion layer: placed against the layer being drawn, at window rank.
overlay::props::Overlay companion_overlay();

// A menu shown as a layer of its own: a column without gaps, padded by the control padding, at
// least the popup width wide, scrolling vertically through its strips, its columns settled.
container::ContainerProps popup_menu_props();
// A menu run inside a popup another component shows: the same, in its parent's flow, unpadded.
container::ContainerProps inline_menu_props();
// The companion layer beside an open menu.
container::ContainerProps companion_props();

// ---- Style ----

struct MenuStyle final : StyleOf<MenuStyle> {
  StyleMetrics block{};
  float edge_pad = 0.0F;  // the control padding, which items reach past to anchor their submenus
  StyleMetrics metrics() const override { return block; }
};
struct MenuStyleKey {
  friend constexpr bool operator==(MenuStyleKey, MenuStyleKey) { return true; }
};

// ---- Outputs ----

struct MenuOutput {
  gui::Response toolkit;  // the layer surface's response
  // The engine's dismissal when it recorded one; else 2 when an item asked to close; else none.
  std::optional<CloseReason> closed{};
  // An unused Left or Right move on an item of a root menu: true toward the reading end.
  std::optional<bool> side_step{};
};

template <class T>
struct MenuPick {
  gui::Response toolkit;  // the layer surface's response
  std::optional<CloseReason> closed{};
  std::optional<T> picked{};
};

// One described entry of `pick`: its label, lead icon and value, whether it is enabled, and its on
// state shown as its value mark.
template <class T>
struct ItemDescription {
  Label label{};
  std::optional<IconSpec> icon{};
  T value{};
  std::optional<bool> enabled{};
  std::optional<bool> on{};
};

struct PickDivider {};

// A described item (borrowed for the show), a plain label that picks nothing, or a divider.
template <class T>
using PickEntry = std::variant<const ItemDescription<T>*, Label, PickDivider>;

// ---- The menu ----

class Menu : public Component<Menu> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::menu::popup::Menu",
                                   .role = gui::access::Role::Menu};
  using Style = MenuStyle;
  using StyleKey = MenuStyleKey;
  using CompanionFn = std::function<void(gui::Ui&, BodyCx&)>;

  Menu() = default;
  Menu(Menu&&) = default;
  // A menu assigned to itself would empty its openers and texts: that assignment changes nothing. It names
  // every field below, so a new field goes into it too.
  Menu& operator=(Menu&& other) {
    if (this != &other) {
      Component<Menu>::operator=(std::move(other));
      props = std::move(other.props);
      open_binding = std::move(other.open_binding);
      opener = other.opener;
      companion = other.companion;
      nested = other.nested;
      values_menu = other.values_menu;
      close_now = other.close_now;
      side_step = other.side_step;
      close_reason = other.close_reason;
      escape_mode = other.escape_mode;
    }
    return *this;
  }
  // A menu layer titled `title`, in the menu overlay, closed until something opens it.
  static Menu make(Label title);
  // A menu run as the content of an open popup.
  static Menu inline_menu(Label title);

  container::ContainerProps props = popup_menu_props();
  // Set by `open`: the caller holds the open state.
  std::optional<Bind<bool>> open_binding{};
  gui::Id opener{};  // the first element that opens it; none by default
  const CompanionFn* companion = nullptr;  // borrowed for the show
  bool nested = false;
  bool values_menu = false;
  bool close_now = false;
  std::optional<bool> side_step{};
  // The first dismissal of the pass, written by the engine (255: none).
  std::uint8_t close_reason = 255;
  // The Escape setting of the menu's own focus policy: off, so a layer menu closes on Escape
  // through its layer host; a bound inline menu closes itself when it is set.
  tovrin_ui_contract::runtime::focus::policy::EscapeMode escape_mode =
      tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off;

  // ---- Builders ----
  // Records the element that opens the menu and anchors the layer at it; a later call adds one
  // more opener and never replaces the first.
  [[nodiscard]] Menu opened_by(const gui::Response& response, Trigger trigger) &&;
  // Written into the latest opener; a menu without an opener keeps nothing.
  [[nodiscard]] Menu anchor(Anchor at) &&;
  [[nodiscard]] Menu open(Bind<bool> binding) &&;

  // Shows the entries and answers the value of the entry picked this pass.
  template <class T>
  MenuPick<T> pick(gui::Ui& ui, std::span<const PickEntry<T>> entries) &&;

  // ---- Steps ----
  static Styled<MenuStyle> style(const MenuStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const { return {}; }
  void header(gui::Ui&, BodyCx&) {}
  void content_env(BodyCx& b, AppValues& values);
  void update(gui::Ui& ui, Cx<Menu>& cx);
  // Assistive technology's click on the menu's node activates the menu (the update picks).
  void access(Access& a, Cx<Menu>& cx) const;
  void end(gui::Ui& ui, BodyCx& b);
  std::optional<tovrin_ui_contract::runtime::focus::policy::EscapeMode> escape_dismissal() const;
  MenuOutput finish(Cx<Menu>&& cx) &&;

  // Shows the menu with a body; a closed layer runs nothing. The caller's binding decides the open
  // state first, and a layer closed by a pick or a dismissal writes back to it.
  template <class F>
    requires std::is_invocable_v<F&, gui::Ui&, BodyCx&>
  auto show(gui::Ui& ui, F&& body_fn) && {
    const std::optional<bool> was = bind_before(ui);
    std::optional<Bind<bool>> binding;
    gui::Id primary{};
    if (was) {
      binding = open_binding;
      if (const auto* o = props.overlay(); o != nullptr && o->opener) primary = o->opener->id;
    }
    std::optional<Menu> slot(std::move(*this));
    auto out = contract::show_container(slot, ui, std::forward<F>(body_fn));
    if (binding) bind_after(ui, *binding, *was, primary, out.output);
    return out;
  }

 private:
  // The binding's open state, written where the engine reads it; none without a binding that
  // holds a value, or inline, where the host's popup decides.
  std::optional<bool> bind_before(gui::Ui& ui) const;
  // A layer the run closed (a pick, a dismissal) writes closed back to the binding.
  static void bind_after(gui::Ui& ui, Bind<bool>& binding, bool was, gui::Id opener,
                         const std::optional<MenuOutput>& out);
};

namespace pick_detail {
// Shows one entry of a pick body; answers whether a described entry was activated.
bool show_described(gui::Ui& ui, std::size_t at, const Label& label, const std::optional<IconSpec>& icon,
                    std::optional<bool> enabled, std::optional<bool> on);
void show_label(gui::Ui& ui, std::size_t at, const Label& label);
void show_divider(gui::Ui& ui, std::size_t at);
}  // namespace pick_detail

template <class T>
MenuPick<T> Menu::pick(gui::Ui& ui, std::span<const PickEntry<T>> entries) && {
  auto shown = std::move(*this).show(ui, [&](gui::Ui& body, BodyCx&) -> std::optional<std::size_t> {
    std::optional<std::size_t> picked;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (const auto* d = std::get_if<const ItemDescription<T>*>(&entries[i])) {
        if (*d != nullptr && pick_detail::show_described(body, i, (*d)->label, (*d)->icon, (*d)->enabled, (*d)->on)) {
          picked = i;
        }
      } else if (const auto* l = std::get_if<Label>(&entries[i])) {
        pick_detail::show_label(body, i, *l);
      } else {
        pick_detail::show_divider(body, i);
      }
    }
    return picked;
  });
  MenuPick<T> out{std::move(shown.response), std::nullopt, std::nullopt};
  if (shown.output) out.closed = shown.output->closed;
  if (shown.inner && *shown.inner && **shown.inner < entries.size()) {
    if (const auto* d = std::get_if<const ItemDescription<T>*>(&entries[**shown.inner]); d != nullptr && *d != nullptr) {
      out.picked = (*d)->value;
    }
  }
  return out;
}

// ---- The companion layer ----

struct CompanionLayerStyle final : StyleOf<CompanionLayerStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

struct CompanionLayer : Component<CompanionLayer> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::menu::popup::CompanionLayer"};
  using Style = CompanionLayerStyle;
  static constexpr std::uint64_t SALT = 0x636f6d70616e696fULL;

  container::ContainerProps props = companion_props();
  void header(gui::Ui&, BodyCx&) {}
  void content_env(BodyCx& b, AppValues& values);
  gui::Response finish(Cx<CompanionLayer>&& cx) &&;
};

}  // namespace tovrin_ui_widgets::menu::popup

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::menu::popup::Menu);
TOVRIN_UI_COMPONENT(tovrin_ui_widgets::menu::popup::CompanionLayer);
