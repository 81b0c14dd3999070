// A search field exported to the accessibility bus through the toolkit's bridge: "Find", holding
// "hello", with its clear part and the hint "Name or tag", and "Notes", a field without a character limit. Each change
// of a bound text is noted in the output, the notes by their length. Frames run until the assistive client given on the
// command line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>

#include "serve_client.hpp"

int text_field_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_text_field_access_app CLIENT OUTPUT\n");
    return 2;
  }
  namespace contract = tovrin_ui_contract::contract;
  namespace tf = tovrin_ui_widgets::text::text_field;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Text Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  std::string text = "hello";
  std::string noted = text;
  std::string notes;
  std::size_t noted_notes = 0;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            auto find = tf::TextField::search(contract::props::Label::text("Find"),
                                              contract::values::Bind<std::string>::value(text));
            find.options.placeholder = contract::props::Label::text("Name or tag");
            (void)std::move(find).id(gui::Id::make("text access.find")).show(ui);
            tf::TextField unlimited(contract::props::Label::text("Notes"),
                                    contract::values::Bind<std::string>::value(notes));
            unlimited.limit = tf::Limit::none();
            (void)std::move(unlimited).id(gui::Id::make("text access.notes")).show(ui);
          });
        },
        std::move(events));
    // The client waits for these lines before it goes on.
    if (text != noted) std::ofstream(argv[2], std::ios::app) << "app\ttext\t" << text << "\n";
    noted = text;
    if (notes.size() != noted_notes) std::ofstream(argv[2], std::ios::app) << "app\tnotes\t" << notes.size() << "\n";
    noted_notes = notes.size();
  });
}
