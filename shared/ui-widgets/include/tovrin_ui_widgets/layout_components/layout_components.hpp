#pragma once
// The general layout containers: `Row` places its children side by side, `Stack` one below the
// other, `Grid` in columns. Each is a plain record of container settings the container engine runs;
// they edit no value and paint nothing of their own.

#include <gui/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_contract/contract/container.hpp"

namespace tovrin_ui_widgets::layout_components {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace container = tovrin_ui_contract::contract::container;
using tovrin_ui_contract::contract::BodyCx;
using container::BodyLayout;
using container::RowPlacement;
using container::Track;
using tovrin_behavior::sense::Sense;

// Metrics only: no surface, focus look or text looks. The step pads the leading side.
struct LayoutStyle final : StyleOf<LayoutStyle> {
  StyleMetrics block{};
  StyleMetrics metrics() const override { return block; }
};

// One key type per container, so a row's style never stands in for a stack's.
struct RowStyleKey {
  std::uint8_t step = 0;
  friend bool operator==(RowStyleKey, RowStyleKey) = default;
};
struct StackStyleKey {
  std::uint8_t step = 0;
  friend bool operator==(StackStyleKey, StackStyleKey) = default;
};
struct GridStyleKey {
  std::uint8_t step = 0;
  friend bool operator==(GridStyleKey, GridStyleKey) = default;
};

// The style all three share: the step times the regular padding on the leading side, unclamped.
Styled<LayoutStyle> layout_style(std::uint8_t step, const StyleCx& cx);

// The accessibility role a layout container takes: a group while it scrolls or its node has a
// text, none otherwise (a bare row would only add a level to the tree).
bool keeps_group_role(const container::ContainerProps& props, std::string_view node_text);

// What the three share: their own fields, the builders the system uses and the answers the run asks.
template <class W, class K>
class LayoutContainer : public Component<W> {
 public:
  using Style = LayoutStyle;
  using StyleKey = K;
  static constexpr TypeFacts facts_named(std::string_view name) {
    return TypeFacts{.type_name = name,
                     .role = gui::access::Role::Group,
                     .extra_roles = {contract::role::NO_NODE, gui::access::Role::Unknown, gui::access::Role::Unknown},
                     .extra_role_count = 1};
  }
  static Styled<LayoutStyle> style(const K& key, const StyleCx& cx) { return layout_style(key.step, cx); }

  container::ContainerProps props{};
  Sense senses{};
  bool surface = false;  // senses presses on its own surface between children
  std::uint8_t style_step = 0;

  K style_key() const { return K{style_step}; }
  Sense sense() const { return senses | (surface ? Sense::SURFACE : Sense{}); }

  // The node keeps the group role only where a reader gains from it.
  void access(Access& a, Cx<W>& cx) const {
    const std::string_view text = cx.label();
    if (!keeps_group_role(props, text)) a.role = tovrin_ui_contract::runtime::access::NoNode{};
  }

  // ---- Builders ----
  using contract::props::Props<W>::fill;
  // Takes the whole width offered.
  [[nodiscard]] W fill_width() && { props.with_fill(contract::props::Fill::Width); return self(); }
  // Takes the whole room offered.
  [[nodiscard]] W fill() && { props.with_fill(contract::props::Fill::Both); return self(); }
  // The standard vertical scroll.
  [[nodiscard]] W scroll() && { props.with_scroll(container::Scroll{}); return self(); }
  // Commands of the scope resolve inside this container only.
  [[nodiscard]] W command_scope(std::string_view name) && { props.instance_scope = name; return self(); }
  // Row layouts only; other layouts stay as they are.
  [[nodiscard]] W wrap() && {
    if (auto* row = std::get_if<BodyLayout::Row>(&props.layout.value)) row->wrap = true;
    return self();
  }
  [[nodiscard]] W justify(RowPlacement placement) && {
    if (auto* row = std::get_if<BodyLayout::Row>(&props.layout.value)) row->placement = placement;
    return self();
  }

 protected:
  explicit LayoutContainer(BodyLayout layout) { props.with_layout(std::move(layout)); }

 private:
  W&& self() { return std::move(static_cast<W&>(*this)); }
};

struct Row : LayoutContainer<Row, RowStyleKey> {
  static constexpr TypeFacts FACTS = facts_named("tovrin_ui_widgets::layout_components::Row");
  Row() : LayoutContainer(BodyLayout{BodyLayout::Row{}}) {}
  // No header region of its own.
  void header(gui::Ui&, BodyCx&) {}
};

// A body function of a `Stack`'s header or footer; it may borrow what lives for the frame.
using RegionFn = std::move_only_function<void(gui::Ui&, BodyCx&)>;

struct Stack : LayoutContainer<Stack, StackStyleKey> {
  static constexpr TypeFacts FACTS = facts_named("tovrin_ui_widgets::layout_components::Stack<'_>");
  Stack() : LayoutContainer(BodyLayout{BodyLayout::Column{}}) {}

  std::optional<RegionFn> header_body{};
  std::optional<RegionFn> footer_body{};

  // Each also declares its region, or the engine would never call it.
  [[nodiscard]] Stack with_header_body(RegionFn f) && {
    header_body = std::move(f);
    if (!props.header) props.with_header({});
    return std::move(*this);
  }
  [[nodiscard]] Stack with_footer_body(RegionFn f) && {
    footer_body = std::move(f);
    if (!props.footer) props.with_footer({});
    return std::move(*this);
  }

  void header(gui::Ui& ui, BodyCx& b) {
    if (header_body) (*header_body)(ui, b);
  }
  void footer(gui::Ui& ui, BodyCx& b) {
    if (footer_body) (*footer_body)(ui, b);
  }
};

struct Grid : LayoutContainer<Grid, GridStyleKey> {
  static constexpr TypeFacts FACTS = facts_named("tovrin_ui_widgets::layout_components::Grid");
  // Borrows the list: it must outlive the show.
  explicit Grid(std::span<const Track> columns)
      : LayoutContainer(BodyLayout{BodyLayout::Grid{.tracks = columns}}) {}
  // A span would bind these temporaries silently and dangle.
  Grid(std::vector<Track>&&) = delete;
  template <std::size_t N>
  Grid(std::array<Track, N>&&) = delete;

  void header(gui::Ui&, BodyCx&) {}
};

}  // namespace tovrin_ui_widgets::layout_components

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::layout_components::Row);
TOVRIN_UI_COMPONENT(tovrin_ui_widgets::layout_components::Stack);
TOVRIN_UI_COMPONENT(tovrin_ui_widgets::layout_components::Grid);
