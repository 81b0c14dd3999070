// A select exported to the accessibility bus through the toolkit's bridge: "Weight" over Bold,
// Black and Book, bound to an optional string. Each change of the bound value and of whether its
// list is open is noted in the output. Frames run until the assistive client given on the command
// line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>

#include "serve_client.hpp"

int select_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_select_access_app CLIENT OUTPUT\n");
    return 2;
  }
  namespace contract = tovrin_ui_contract::contract;
  namespace sel = tovrin_ui_widgets::pickers::select;
  using V = std::optional<std::string>;
  using E = contract::values::Entry<V>;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Select Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  std::vector<E> entries;
  for (const char* n : {"Bold", "Black", "Book"}) entries.push_back(E::make(n, V(n)));
  const gui::Id id = gui::Id::make("select access.weight");
  V weight = V("Black");
  V noted = weight;
  bool open_noted = false;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            (void)sel::Select<V>(contract::values::Bind<V>::value(weight), entries)
                .id(id)
                .label(contract::props::Label::text("Weight"))
                .show_at(ui, {{20, 20}, {220, 48}});
          });
        },
        std::move(events));
    // The client waits for these lines before it goes on.
    const bool open = contract::overlay::popups::popup_shown(h.ctx(), sel::popup_of(id));
    if (weight != noted) std::ofstream(argv[2], std::ios::app) << "app\tweight\t" << weight.value_or("(absent)") << "\n";
    if (open != open_noted) std::ofstream(argv[2], std::ios::app) << "app\topen\t" << open << "\n";
    noted = weight;
    open_noted = open;
  });
}
