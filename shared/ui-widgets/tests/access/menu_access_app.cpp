// A popup menu exported to the accessibility bus through the toolkit's bridge: a menu open from the
// first frame, anchored at a button and bound to the caller's open flag, holding a plain item with an access letter and a shortcut, a checked item and
// a chosen value item. Each activated item is noted in the output. Frames run until the assistive
// client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <string>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include "menu/item.hpp"
#include <tovrin_ui_widgets/menu/popup.hpp>

#include "serve_client.hpp"

namespace menu_access_app {
namespace {

namespace popup = tovrin_ui_widgets::menu::popup;
namespace item = tovrin_ui_widgets::menu::item;
using popup::Label;

// The labels of the items activated this frame.
std::vector<std::string> show(gui::Ui& ui, bool& open) {
  std::vector<std::string> activated;
  const gui::Response b = ui.button("Edit");
  (void)popup::Menu::make(Label::text("Edit")).opened_by(b, popup::Trigger::Handle)
      .open(tovrin_ui_contract::contract::values::Bind<bool>::value(open))
      .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
        item::MenuItem copy(Label::text("&Copy"));
        copy.shortcut = item::MenuShortcut::of_text(Label::text("Ctrl+C"));
        item::MenuItem wrap(Label::text("Word Wrap"));
        wrap.checked = true;
        item::MenuItem serif(Label::text("Serif"));
        serif.selected = true;
        std::uint64_t salt = 1;
        for (item::MenuItem* m : {&copy, &wrap, &serif}) {
          const std::string name(m == &copy ? "Copy" : m == &wrap ? "Word Wrap" : "Serif");
          if (std::move(*m).salt(salt++).show(body).activated) activated.push_back(name);
        }
      });
  return activated;
}

}  // namespace
}  // namespace menu_access_app

int menu_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_menu_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Menu Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  bool open = true;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // The client waits for these lines before it ends.
            for (const auto& name : menu_access_app::show(ui, open)) {
              std::ofstream(argv[2], std::ios::app) << "app\tactivated\t" << name << "\n";
            }
          });
        },
        std::move(events));
  });
}
