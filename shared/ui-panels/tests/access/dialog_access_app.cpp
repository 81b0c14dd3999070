// A modal alert dialog exported to the accessibility bus through the toolkit's bridge: a
// description, a body line and two footer buttons. Its close reason is noted in the output.
// Frames run until the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"
#include "tovrin_ui_panels/dialog/modal.hpp"

int main(int argc, char** argv) {
  namespace md = tovrin_ui_panels::dialog::modal;
  namespace ft = tovrin_ui_panels::sections::footer;
  using tovrin_ui_contract::contract::BodyCx;
  using tovrin_ui_contract::contract::props::Label;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_panels_dialog_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Dialog Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  bool open = true;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            if (!open) return;
            md::Dialog d = md::Dialog(Label::text("Remove fonts")).description(Label::text("Apps lose the family."));
            d.alert = true;
            d.buttons = {ft::FooterButton(Label::text("Remove"), ft::FooterRole::Destructive),
                         ft::FooterButton(Label::text("Keep"), ft::FooterRole::Cancel)};
            const auto out = std::move(d).show(ui, [](gui::Ui& body, BodyCx&) { body.label("Remove the family?"); });
            if (!out.closed) return;
            open = false;
            // The client waits for this line before it ends.
            std::ofstream(argv[2], std::ios::app) << "app\tclosed\t" << static_cast<int>(*out.closed) << "\n";
          });
        },
        std::move(events));
  });
}
