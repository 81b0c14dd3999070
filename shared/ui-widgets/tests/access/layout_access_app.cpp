// Layout containers exported to the accessibility bus through the toolkit's bridge: a labelled
// scrolling stack 200 points high holding an unlabelled row of two texts and forty text rows.
// Frames run until the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

#include "serve_client.hpp"

namespace layout_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace lc = tovrin_ui_widgets::layout_components;
using tovrin_ui_widgets::display::text::Text;

// The lines' texts, kept for the process: a text shown by `Text::of` outlives the frame.
const std::vector<std::string>& row_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 40; ++i) n.push_back("Line " + std::to_string(i));
    return n;
  }();
  return names;
}

void show(gui::Ui& ui) {
  gui::UiBuilder b;
  const gui::Rect room = ui.available_rect_before_wrap();
  b.max_rect = gui::Rect{room.min, {room.min.x + 300.0F, room.min.y + 200.0F}};
  gui::Ui box = ui.new_child(b);
  (void)lc::Stack{}.fill().scroll().id(gui::Id::make("layout access.filters"))
      .label(contract::props::Label::text("Filters"))
      .show(box, [](gui::Ui& in, contract::BodyCx&) {
        (void)lc::Row{}.id(gui::Id::make("layout access.row")).show(in, [](gui::Ui& r, contract::BodyCx&) {
          (void)Text::of("Left").show(r);
          (void)Text::of("Right").show(r);
        });
        for (int i = 0; i < 40; ++i) (void)Text::of(row_names()[i]).show(in);
      });
}

}  // namespace
}  // namespace layout_access_app

int layout_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_layout_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Layout Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { layout_access_app::show(ui); });
        },
        std::move(events));
  });
}
