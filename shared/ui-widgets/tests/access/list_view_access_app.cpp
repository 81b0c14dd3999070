// A list view of five rows exported to the accessibility bus through the toolkit's bridge, in
// multiple selection mode with its selection bound; "Beta" starts chosen and "Delta" is disabled.
// "Alpha", "Gamma" and "Delta" have children and start closed; a "Shown" column of switches starts
// with every row off.
// Each selection change, activation, opened row and flipped switch the list reports is noted in the
// output and kept. Frames run until the assistive client given on the command line ends.

#include <gui/containers.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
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

// A row's position here is also its key, so 2 stands for "Gamma" in the sets, the events and the
// notes. Reordering the names moves the meaning of DISABLED, PARENTS and the key chosen at the
// start.
constexpr std::array<std::string_view, 5> NAMES{"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
constexpr std::size_t DISABLED = 3;
// The disabled row is listed as a parent too, so the client's increment and expand on "Delta" test
// that being disabled keeps a row closed although it has children.
constexpr std::array<std::size_t, 3> PARENTS{0, 2, DISABLED};

// Answers the list's questions about its rows from the two sets, which hold row keys. The sets
// change only in the event loop below, so a change reported in one frame shows in the answers from
// then on.
struct Names final : view::ItemSource<std::size_t> {
  std::set<std::size_t> opened{};
  std::set<std::size_t> shown{};
  std::size_t len() const override { return NAMES.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  // Keys equal indices, so only the range needs checking: 4 gives 4, while 5 gives no index.
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= NAMES.size()) return std::nullopt;
    return k;
  }
  bool enabled(std::size_t i) const override { return i != DISABLED; }
  bool has_children(std::size_t i) const override { return std::find(PARENTS.begin(), PARENTS.end(), i) != PARENTS.end(); }
  bool open(std::size_t i) const override { return opened.contains(i); }
  // Column 0 is the switch column, the first in the column list below. Another column gives
  // nullopt, meaning no switch there, which differs from false, a switch that is off.
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    if (column != 0) return std::nullopt;
    return shown.contains(i);
  }
  bool toggle_enabled(std::size_t i, std::size_t column) const override { return column == 0 && enabled(i); }
  // The text is lent, not copied; NAMES has static storage, so the view stays valid across frames.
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
  // The client finds the app by this name, so it must stay equal to the one passed to its connect
  // call.
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo List View Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  // The rows' state and the selection live outside the frame callback, which captures them by
  // reference, because the list itself is built anew in every frame.
  app::Names items;
  const auto shown_key = tovrin_behavior::columns::ColumnKey::named("shown");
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
            // The binding is how a new selection reaches chosen; the event loop below only notes
            // the change and never writes it.
            list.selection = app::contract::values::Bind<tovrin_behavior::selection::Selection<std::size_t>>::value(chosen);
            namespace columns = app::contract::collection::columns;
            columns::ColumnSpec toggle;
            toggle.key = shown_key;
            toggle.title = app::contract::props::Label::text("Shown");
            toggle.width_kind = columns::ColumnSpec::FIXED;
            toggle.width_value = 24.0F;
            toggle.toggle = columns::ToggleColumn{};
            columns::ColumnSpec name;
            name.key = tovrin_behavior::columns::ColumnKey::named("name");
            name.title = app::contract::props::Label::text("Name");
            name.width_kind = columns::ColumnSpec::FILL;
            name.width_value = 1.0F;
            // The order matters: Names answers for the switch at column 0, so the toggle column
            // has to stay first.
            list.props.columns = {toggle, name};
            list.props.show_header = true;
            const auto out = std::move(list).show_items(ui, items, [&](const std::size_t& k, app::contract::cx::item::ItemCx&) {
              app::row::ToggleCell cell;
              cell.kind = app::row::ToggleCell::Visibility{};
              cell.column = shown_key;
              cell.follows_row = true;
              // Reads the same set as Names::toggled, so the drawn cell and the source's answer
              // agree.
              cell.state = items.shown.contains(k) ? app::row::ToggleCell::Shown::Checked : app::row::ToggleCell::Shown::Unchecked;
              return app::row::ListRow(app::view::Label::text(app::NAMES[k])).toggles(std::move(cell));
            });
            // The client waits for these lines before it ends.
            std::ofstream noted(argv[2], std::ios::app);
            // The stream is local to this callback, so its lines are flushed when it closes at the
            // end of the frame, and append mode keeps what is already in the file.
            for (const auto& e : out.events()) {
              if (const auto* s = e.as<app::Event::SelectionChanged>()) {
                std::string w = "app\tselected";
                // Chosen names follow one another after tabs: key 2 alone gives "app", "selected",
                // "Gamma". An empty selection leaves the line without a name.
                for (const auto k : s->now.keys) w += "\t" + std::string(app::NAMES[k]);
                noted << w << "\n";
              } else if (const auto* a = e.as<app::Event::Activated>()) {
                noted << "app\tactivated\t" << app::NAMES[a->key] << "\n";
              } else if (const auto* d = e.as<app::Event::DisabledActivated>()) {
                // A note from here would put "Delta" in the output, and the bus test fails if that
                // name appears anywhere.
                noted << "app\tdisabled\t" << app::NAMES[d->key] << "\n";
              } else if (const auto* o = e.as<app::Event::OpenChanged>()) {
                // The event carries the new state, and storing it is what makes Names::open report
                // it in the next frame.
                if (o->open) {
                  items.opened.insert(o->key);
                } else {
                  items.opened.erase(o->key);
                }
                // The flag prints as 1 or 0, so closing "Alpha" ends its line in 0, the form the
                // client waits for.
                noted << "app\topened\t" << app::NAMES[o->key] << "\t" << o->open << "\n";
              } else if (const auto* t = e.as<app::Event::Toggle>()) {
                using Edit = tovrin_behavior::value::EditEvent<app::contract::collection::events::ToggleEdit<std::size_t>>;
                // Only a Set edit carries a value to store; other kinds of edit leave the switch
                // and the output as they are.
                if (const auto* set = std::get_if<Edit::Set>(&t->edit.kind)) {
                  if (set->value->on) {
                    items.shown.insert(set->value->key);
                  } else {
                    items.shown.erase(set->value->key);
                  }
                  noted << "app\ttoggled\t" << app::NAMES[set->value->key] << "\t" << set->value->on << "\n";
                }
              }
            }
          });
        },
        std::move(events));
  });
}
