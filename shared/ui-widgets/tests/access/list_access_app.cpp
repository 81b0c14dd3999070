// A rich list row exported to the accessibility bus through the toolkit's bridge: caption, progress,
// a collapsed disclosure, a visibility toggle, a text and a status cell. Each disclosure change the
// row reports is noted in the output. Frames run until the assistive client given on the command
// line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <optional>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/list/row.hpp>

#include "serve_client.hpp"

namespace list_access_app {
namespace {

namespace row = tovrin_ui_widgets::list::row;
using row::ColumnKey;
using row::Label;

row::ListRow rich(bool expanded) {
  row::ToggleCell eye;
  eye.kind = row::ToggleCell::Visibility{};
  eye.column = ColumnKey::named("eye");
  eye.follows_row = true;
  row::TextCell size;
  size.text = Label::text("12 pt");
  size.column = ColumnKey::named("size");
  row::StatusCell status;
  status.status.text = Label::text("Missing");
  status.status.tone = row::Tone::Warn;
  status.column = ColumnKey::named("state");
  return row::ListRow(Label::text("Row"))
      .caption(Label::text("2 styles"))
      .progress(0.5F)
      .disclosure(expanded)
      .column(ColumnKey::named("eye"), gui::Rect{{0, 0}, {24, 40}})
      .column(ColumnKey::named("name"), gui::Rect{{24, 0}, {200, 40}})
      .column(ColumnKey::named("size"), gui::Rect{{200, 0}, {260, 40}})
      .column(ColumnKey::named("state"), gui::Rect{{260, 0}, {400, 40}})
      .toggles(std::move(eye))
      .text_cells(std::move(size))
      .status_cells(std::move(status));
}

}  // namespace
}  // namespace list_access_app

int list_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_list_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo List Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  bool expanded = false;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            std::optional<list_access_app::row::ListRow> slot(
                list_access_app::rich(expanded).id(gui::Id::make("list access.row")));
            const auto out = tovrin_ui_contract::contract::show_leaf(
                slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, 0}, {400, 40}}));
            if (out.disclosure_change) {
              expanded = out.disclosure_change->first;
              // The client waits for this line before it ends.
              std::ofstream(argv[2], std::ios::app) << "app\tdisclosure\t" << expanded << "\n";
            }
          });
        },
        std::move(events));
  });
}
