// Choice widgets exported to the accessibility bus through the toolkit's bridge: a labelled check
// box bound to a flag, a mixed one, and a group of three radios bound to an index. Each change of
// a bound value is noted in the output. Frames run until the assistive client given on the command
// line ends.

#include <gui/containers.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/widget_source.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/choice/radio.hpp>

#include "serve_client.hpp"

template <>
struct tovrin_ui_widgets::choice::radio::ValueName<int> {
  static constexpr std::string_view NAME = "int";
};
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::Radio<int>);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::choice::radio::RadioGroup<int>);

namespace choice_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace values = contract::values;
namespace radio = tovrin_ui_widgets::choice::radio;
using tovrin_ui_widgets::choice::check::Checkbox;

struct State {
  bool hidden = false;
  values::Mixed<bool> grouped = std::nullopt;
  int face = 0;
};

void show(gui::Ui& ui, State& s) {
  (void)Checkbox(values::Bind<bool>::value(s.hidden))
      .id(gui::Id::make("choice access.hidden"))
      .label(contract::props::Label::text("Show hidden"))
      .show(ui);
  (void)Checkbox(values::Bind<bool>::mixed(s.grouped))
      .id(gui::Id::make("choice access.grouped"))
      .label(contract::props::Label::text("Group by kind"))
      .show(ui);
  (void)radio::RadioGroup<int>(values::Bind<int>::value(s.face))
      .id(gui::Id::make("choice access.face"))
      .label(contract::props::Label::text("Face"))
      .show(ui, [](gui::Ui& in, contract::BodyCx&) {
        int i = 0;
        for (const char* name : {"All", "Serif", "Sans serif"}) {
          (void)radio::Radio<int>(i, contract::props::Label::text(name))
              .id(gui::Id::make("choice access.face").with(i))
              .show(in);
          ++i;
        }
      });
}

}  // namespace
}  // namespace choice_access_app

int choice_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_choice_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Choice Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  choice_access_app::State state;
  choice_access_app::State noted = state;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { choice_access_app::show(ui, state); });
        },
        std::move(events));
    // The client waits for these lines before it ends.
    std::ofstream out(argv[2], std::ios::app);
    if (state.hidden != noted.hidden) out << "app\thidden\t" << state.hidden << "\n";
    if (state.grouped != noted.grouped) out << "app\tgrouped\t" << state.grouped.value_or(false) << "\n";
    if (state.face != noted.face) out << "app\tface\t" << state.face << "\n";
    noted = state;
  });
}
