// A slider exported to the accessibility bus through the toolkit's bridge: 0 to 10 in steps of
// 0.5, bound to a double. Each change of the bound value is noted in the output. Frames run until
// the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/value_drag/slider.hpp>

#include "serve_client.hpp"

int slider_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_slider_access_app CLIENT OUTPUT\n");
    return 2;
  }
  namespace contract = tovrin_ui_contract::contract;
  using tovrin_ui_widgets::value_drag::slider::Slider;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Slider Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  double volume = 2.0;
  double noted = volume;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            (void)Slider(contract::values::Bind<double>::value(volume), 0.0, 10.0)
                .step(0.5)
                .id(gui::Id::make("slider access.volume"))
                .label(contract::props::Label::text("Volume"))
                .show_at(ui, {{20, 20}, {320, 44}});
          });
        },
        std::move(events));
    // The client waits for this line before it ends.
    if (volume != noted) std::ofstream(argv[2], std::ios::app) << "app\tvolume\t" << volume << "\n";
    noted = volume;
  });
}
