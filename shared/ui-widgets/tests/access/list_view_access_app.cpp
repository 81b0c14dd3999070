// A list view of five rows exported to the accessibility bus through the toolkit's bridge, in
// multiple selection mode with its selection bound; "Beta" starts chosen and "Delta" is disabled.
// Each selection change and activation the list reports is noted in the output. Frames run until
// the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/list/row.hpp>
#include <tovrin_ui_widgets/list/view.hpp>

#include "serve_client.hpp"

namespace list_view_access_app {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;
using Event = contract::collection::events::CollectionEvent<std::size_t, row::RowEvent>;

constexpr std::array<std::string_view, 5> NAMES{"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
constexpr std::size_t DISABLED = 3;

struct Names final : view::ItemSource<std::size_t> {
  std::size_t len() const override { return NAMES.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= NAMES.size()) return std::nullopt;
    return k;
  }
  bool enabled(std::size_t i) const override { return i != DISABLED; }
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(NAMES[i]); }
};

}  // namespace
}  // namespace list_view_access_app

int list_view_access_app_main(int argc, char** argv) {
  namespace app = list_view_access_app;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_list_view_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo List View Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  const app::Names items;
  tovrin_behavior::selection::Selection<std::size_t> chosen;
  chosen.keys = {1};
  chosen.focus = 1;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            app::ListT list;
            list = std::move(list).id(gui::Id::make("list view access.list"));
            list.props.selection_mode = app::contract::items::CollectionProps::SELECT_MULTIPLE;
            list.selection = app::contract::values::Bind<tovrin_behavior::selection::Selection<std::size_t>>::value(chosen);
            const auto out = std::move(list).show_items(ui, items, [&](const std::size_t& k, app::contract::cx::item::ItemCx&) {
              return app::row::ListRow(app::view::Label::of_static(app::NAMES[k]));
            });
            // The client waits for these lines before it ends.
            std::ofstream noted(argv[2], std::ios::app);
            for (const auto& e : out.events()) {
              if (const auto* s = e.as<app::Event::SelectionChanged>()) {
                std::string w = "app\tselected";
                for (const auto k : s->now.keys) w += "\t" + std::string(app::NAMES[k]);
                noted << w << "\n";
              } else if (const auto* a = e.as<app::Event::Activated>()) {
                noted << "app\tactivated\t" << app::NAMES[a->key] << "\n";
              } else if (const auto* d = e.as<app::Event::DisabledActivated>()) {
                noted << "app\tdisabled\t" << app::NAMES[d->key] << "\n";
              }
            }
          });
        },
        std::move(events));
  });
}
