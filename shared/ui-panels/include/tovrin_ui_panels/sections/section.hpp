#pragma once
// The panel section: a container whose header is a title row (a disclosure when it collapses, its
// action buttons, a "More actions" menu) and whose body is the caller's. It reports a close or
// float request, a keyboard move and a drag start on its reorder band; the caller acts on them.

#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/container.hpp>

#include "tovrin_ui_panels/sections/title_row.hpp"

namespace tovrin_ui_panels::sections::section {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace container = tovrin_ui_contract::contract::container;
namespace look = tovrin_ui_contract::style::look;
using contract::BodyCx;
using title_row::TitleAction;
using title_row::TitleKind;

// Draws the rows of the section's menu, or its leading area, in the area and body it is handed.
using MenuRows = std::function<void(gui::Ui&, BodyCx&)>;

// A keyboard move of the section among its siblings.
struct SectionMove {
  bool forward = false;  // toward the end of the parent's order
  bool to_end = false;   // all the way
  friend bool operator==(SectionMove, SectionMove) = default;
};

struct SectionOutput {
  std::optional<Label> drag_label{};  // the label, when a drag started on the reorder band
  gui::Response toolkit;  // the section's response, under the name the container engine reads
  std::optional<SectionMove> moved{};
  std::optional<TitleAction> activated{};
};

// Every section shares one style of zero metrics.
struct SectionStyle final : StyleOf<SectionStyle> {};

// A column under a header region, as wide as its parent offers.
container::ContainerProps section_props();

// The open state of one show: what it was, what the header's disclosure made it.
struct OpenRecord {
  bool was = true;
  bool now = true;
  std::optional<std::string> key{};  // the remembered key
};

class Section : public Component<Section> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_panels::sections::section::Section",
                                   .role = gui::access::Role::Group};
  using Style = SectionStyle;

  Section() = default;
  explicit Section(Label title) { common_mut().label = std::move(title); }

  container::ContainerProps props = section_props();
  std::vector<TitleAction> actions{};
  std::optional<Bind<bool>> open{};
  std::optional<MenuRows> menu{};
  std::optional<MenuRows> leading{};
  std::optional<gui::Id> menu_opener{};
  std::optional<SectionMove> pending_move{};
  bool collapsible = false;
  std::optional<TitleAction> activated{};
  TitleKind kind = TitleKind::Strong;

  // ---- Builders ----
  [[nodiscard]] Section with_actions(std::vector<TitleAction> a) && { return set([&] { actions = std::move(a); }); }
  [[nodiscard]] Section with_open(Bind<bool> b) && {
    return set([&] { open = std::move(b); });
  }
  [[nodiscard]] Section with_menu(MenuRows rows) && { return set([&] { menu = std::move(rows); }); }
  [[nodiscard]] Section with_leading(MenuRows area) && { return set([&] { leading = std::move(area); }); }
  [[nodiscard]] Section with_kind(TitleKind k) && { return set([&] { kind = k; }); }
  // A disclosure before the title; the section starts open or closed as `initially_open` says.
  [[nodiscard]] Section collapsing(bool initially_open = true) && {
    return set([&] {
      collapsible = true;
      props.with_open(container::Open{initially_open, false});
    });
  }
  // The open state also kept in the host's saved settings under `key`.
  [[nodiscard]] Section remembered(std::string key) && { return set([&] { props.with_open_key(std::move(key)); }); }
  // Movable among its siblings: the reorder keys and the reorder band. The band lies between the
  // header and the content, so a movable section leaves its body's spacing there.
  [[nodiscard]] Section reorderable(bool on = true) && {
    return set([&] {
      container::HeaderRegion h = props.header.value_or(container::HeaderRegion{});
      h.role = on ? container::HeaderRole::Reorder : container::HeaderRole::Plain;
      if (on && !h.gap) h.gap = container::GAP_STACK;
      props.with_header(h);
    });
  }

  // Shows the section with the caller's body. The open binding decides the open state first; a
  // change made in the run is handed back to it as one set edit.
  template <class F>
    requires std::is_invocable_v<F&, gui::Ui&, BodyCx&>
  auto show(gui::Ui& ui, F&& body_fn) && {
    const gui::Id id = own_id(ui);
    OpenRecord record = open_before(ui, id);
    record_ = &record;
    title_ = common().label;
    std::optional<Bind<bool>> binding = open;
    std::optional<Section> slot(std::move(*this));
    auto out = contract::show_container(slot, ui, std::forward<F>(body_fn));
    open_after(ui, id, record, binding);
    return out;
  }

  // ---- Steps ----
  tovrin_behavior::sense::Sense sense() const { return {}; }
  void update(gui::Ui& ui, Cx<Section>& cx);
  void header(gui::Ui& ui, BodyCx& b);
  std::optional<EscapeMode> escape_dismissal() const;
  SectionOutput finish(Cx<Section>&& cx) &&;

  // Whether the engine claims the reorder keys and declares the reorder band for these props.
  static bool moves(const container::ContainerProps& p) { return p.header && p.header->role == container::HeaderRole::Reorder; }

 private:
  template <class F>
  Section&& set(F&& f) {
    f();
    return std::move(*this);
  }
  gui::Id own_id(const gui::Ui& ui) const;
  // Writes a binding's value where the engine reads the open state, and answers the state.
  OpenRecord open_before(gui::Ui& ui, gui::Id id) const;
  // Writes the disclosure's change back, and hands a change of the run to the binding.
  static void open_after(gui::Ui& ui, gui::Id id, const OpenRecord& record, std::optional<Bind<bool>>& binding);
  void show_menu(gui::Ui& ui, BodyCx& b, const title_row::TitleRowOutput& row);

  OpenRecord* record_ = nullptr;  // the show's, for the header's disclosure
  Label title_{};                 // the label, which the run takes from the common props
};

}  // namespace tovrin_ui_panels::sections::section

TOVRIN_UI_COMPONENT(tovrin_ui_panels::sections::section::Section);
