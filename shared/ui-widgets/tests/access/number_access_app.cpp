// A number field exported to the accessibility bus through the toolkit's bridge: 0 to 100 in steps
// of 0.5, with a presets list and a slider, bound to an optional double. Each change of the bound
// value is noted in the output. Frames run until the assistive client given on the command line
// ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/label.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/text/number/field.hpp>

#include "serve_client.hpp"

int number_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_number_access_app CLIENT OUTPUT\n");
    return 2;
  }
  namespace contract = tovrin_ui_contract::contract;
  namespace nf = tovrin_ui_widgets::text::number;
  using EnvLabel = tovrin_ui_contract::runtime::env::label::Label;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Number Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  std::optional<double> size = 12.5;
  std::optional<double> noted = size;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            nf::NumberField f(contract::props::Label::text("Size"), contract::values::Bind<std::optional<double>>::value(size));
            f.range = std::pair{0.0, 100.0};
            f.step = 0.5;
            f.presets = std::vector<nf::popups::PresetEntry>{nf::popups::PresetEntry::item({EnvLabel::text("Twelve"), 12.0})};
            f.slider = nf::popups::SliderRange{0.0, 100.0, {}};
            (void)std::move(f).id(gui::Id::make("number access.size")).show_at(ui, {{20, 20}, {260, 44}});
          });
        },
        std::move(events));
    // The client waits for this line before it ends.
    if (size != noted) std::ofstream(argv[2], std::ios::app) << "app\tsize\t" << size.value_or(-1.0) << "\n";
    noted = size;
  });
}
