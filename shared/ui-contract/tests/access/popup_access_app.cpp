// A popup body on the accessibility bus through the toolkit's bridge: an owner shows it open through
// the overlay ui, as a layer of the window, and its content is a small settings tree of sections, each with a header and a
// row whose side label names it. Frames run until the assistive client given on the command line
// ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <memory>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/contract/component.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/label/props.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

namespace popup_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
namespace ui = contract::overlay::ui;
using contract::props::Label;
using tovrin_behavior::sense::Sense;

const gui::Id OWNER = gui::Id::make("popup access.owner");
const gui::Id POPUP = gui::Id::make("popup access.popup");

struct PlainStyle final : tovrin_ui_contract::style::look::StyleView {
  tovrin_ui_contract::style::look::AnyView as_any() const override {
    return {tovrin_ui_contract::runtime::type_id::of<PlainStyle>(), this};
  }
};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};
tovrin_ui_contract::style::cache::Styled<PlainStyle> plain(const PlainKey&, const tovrin_ui_contract::style::cx::StyleCx&) {
  return {PlainStyle{}, false};
}

struct Choice : contract::Component<Choice> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_access_app::Choice",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::Button)};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  gui::Vec2 measure(contract::MeasureCx<Choice>&) const { return {80.0F, 22.0F}; }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  contract::Response finish(contract::Cx<Choice>&& cx) && { return std::move(cx).response(); }
};

// A section: a group named by its title, the title shown in its header.
struct Section : contract::Component<Section> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_access_app::Section",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::Group)};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  container::ContainerProps props = container::ContainerProps{}.with_fill(1).with_pad(2).with_header({.rule = 1});
  const char* title = "";

  void header(gui::Ui& ui, contract::BodyCx&) { ui.label(title); }
  contract::Response finish(contract::Cx<Section>&& cx) && { return std::move(cx).response(); }
};

// A row of a section: its side label names it in the label column; its body holds one choice.
struct Row : contract::Component<Row> {
  static constexpr contract::TypeFacts FACTS{.type_name = "popup_access_app::Row"};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey& k,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
    return plain(k, cx);
  }
  container::ContainerProps props = [] {
    container::ContainerProps p = container::ContainerProps{}.with_fill(1);
    p.side_label = contract::label::props::SideLabel{.place = {contract::label::props::place::Before{}}};
    return p;
  }();
  void header(gui::Ui&, contract::BodyCx&) {}
  contract::Response finish(contract::Cx<Row>&& cx) && { return std::move(cx).response(); }
};

void row(gui::Ui& ui, const char* label, const char* choice) {
  Row r;
  r.props.label = Label::text(label);
  (void)std::move(r).show(ui, [&](gui::Ui& b, contract::BodyCx&) { (void)Choice{}.label(Label::text(choice)).show(b); });
}

void section(gui::Ui& ui, const char* title, const char* label, const char* choice) {
  Section s;
  s.title = title;
  (void)std::move(s).label(Label::text(title)).show(ui, [&](gui::Ui& b, contract::BodyCx&) { row(b, label, choice); });
}

void show(gui::Ui& page) {
  ui::OverlayUi o{.context = page.ctx()};
  o.owner = OWNER;
  o.popups[POPUP] = true;
  contract::overlay::props::Overlay overlay;
  overlay.place.kind = contract::overlay::place::Fixed{gui::Pos2{40, 40}, contract::overlay::place::Align::Start,
                                                       contract::overlay::place::Align::Start};
  ui::PopupBody body;
  body.props.with_mount(contract::body::mount::Mount::window(overlay)).with_pad(2);
  (void)o.show_container_with(page, POPUP, std::move(body).label(Label::text("Display options")),
                              [&](gui::Ui& b, contract::BodyCx&) {
                                section(b, "Appearance", "Theme", "Dark");
                                section(b, "Text", "Size", "Large");
                              });
}

}  // namespace
}  // namespace popup_access_app

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_popup_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  // The popup shows as a layer of the one window the bridge exports.
  h.ctx().set_embed_viewports(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Popup Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, popup_access_app::show); }, std::move(events));
  });
}
