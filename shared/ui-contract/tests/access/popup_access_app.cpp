// A popup body on the accessibility bus through the toolkit's bridge: an owner shows it open through
// the overlay ui, as a layer of the window, and its content is a small settings tree of sections, each with a header and a
// row whose side label names it. Frames run until the assistive client given on the command line
// ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <memory>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/contract/overlay/ui.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "popup_settings.hpp"
#include "serve_client.hpp"

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

namespace popup_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace ui = contract::overlay::ui;
using contract::props::Label;

const gui::Id OWNER = gui::Id::make("popup access.owner");
const gui::Id POPUP = gui::Id::make("popup access.popup");

void show(gui::Ui& page) {
  ui::OverlayUi o{.context = page.ctx()};
  o.owner = OWNER;
  o.popups[POPUP] = true;
  contract::overlay::props::Overlay overlay;
  overlay.place.kind = contract::overlay::place_request::Fixed{gui::Pos2{40, 40}, contract::overlay::place_request::Align::Start,
                                                       contract::overlay::place_request::Align::Start};
  ui::PopupBody body;
  body.props.with_mount(contract::body::mount::Mount::window(overlay)).with_pad(2);
  (void)o.show_container_with(page, POPUP, std::move(body).label(Label::text("Display options")),
                              [&](gui::Ui& b, contract::BodyCx&) { popup_settings::tree(b); });
}

}  // namespace
}  // namespace popup_access_app

int popup_access_app_main(int argc, char** argv) {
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
