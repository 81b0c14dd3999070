// A split button and a link with an address exported to the accessibility bus through the
// toolkit's bridge. A click on the link is noted in the output. Frames run until the assistive
// client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <span>
#include <utility>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/contract/values.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/buttons/link.hpp>
#include <tovrin_ui_widgets/menu/split_button.hpp>

#include "serve_client.hpp"

int buttons_access_app_main(int argc, char** argv) {
  namespace values = tovrin_ui_contract::contract::values;
  using tovrin_ui_contract::contract::props::Label;
  using tovrin_ui_widgets::buttons::link::Link;
  using tovrin_ui_widgets::menu::split_button::SplitButton;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_buttons_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Buttons Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  std::vector<values::Entry<bool>> entries;
  entries.push_back(values::Entry<bool>::make("Install for me", false));
  entries.push_back(values::Entry<bool>::make("Install for everyone", true));
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            (void)SplitButton<bool>(Label::text("Install"), std::span<const values::Entry<bool>>(entries))
                .arrow_label(Label::text("More ways to install"))
                .id(gui::Id::make("buttons access.split"))
                .show(ui);
            const auto link = Link(Label::text("Learn more"))
                                  .address("https://fonts.example.test/learn")
                                  .id(gui::Id::make("buttons access.link"))
                                  .show(ui);
            // The client waits for this line before it ends.
            if (link.clicks > 0) std::ofstream(argv[2], std::ios::app) << "app\tlink clicked\n";
          });
        },
        std::move(events));
  });
}
