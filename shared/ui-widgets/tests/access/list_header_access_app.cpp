// A list view with a header of three columns exported to the accessibility bus through the
// toolkit's bridge: "Name" sorted ascending, "Size" with a remove button labelled "Remove Size",
// and "Kind", which cannot be sorted. Frames run until the assistive client given on the command
// line ends.

#include <gui/containers.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include <gui_atspi/bridge.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/list/row.hpp>
#include <tovrin_ui_widgets/list/view.hpp>

#include "serve_client.hpp"

namespace list_header_access_app {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
namespace cols = contract::collection::columns;
using ListT = view::List<std::size_t>;

// Already in ascending order, which agrees with the sort column set below, as nothing here
// reorders the items.
constexpr std::array<std::string_view, 3> NAMES{"Alpha", "Beta", "Gamma"};

// An item's key is its position in NAMES, so `key` and `index_of` undo each other: position 2 has
// key 2, and key 2 leads back to position 2.
struct Names final : view::ItemSource<std::size_t> {
  std::size_t len() const override { return NAMES.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    // Keys past the end have no position: with three names, 2 is found and 3 gives nullopt.
    if (k >= NAMES.size()) return std::nullopt;
    return k;
  }
  // The text is lent, which holds because NAMES views string literals that live as long as the
  // process.
  std::optional<view::ItemText> text(std::size_t i) const override { return view::ItemText::lent(NAMES[i]); }
};

// The shared starting point for the three columns; the caller then changes the fields in which a
// column differs.
cols::ColumnSpec column(std::uint32_t key, std::string_view title) {
  cols::ColumnSpec c;
  c.key = cols::ColumnKey::index(key);
  c.title = contract::props::Label::text(title);
  c.width_kind = cols::ColumnSpec::FIXED;
  c.width_value = 120.0F;
  c.sortable = true;
  c.resizable = true;
  return c;
}

}  // namespace
}  // namespace list_header_access_app

int list_header_access_app_main(int argc, char** argv) {
  namespace app = list_header_access_app;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_widgets_list_header_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo List Header Screen"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  // The frame callback captures this by reference, so it has to outlive the `serve_client` call.
  const app::Names items;
  return access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            // The list is built anew in each frame and its result is dropped, so every frame
            // starts from the same columns and sort key.
            app::ListT list;
            list = std::move(list).id(gui::Id::make("list header access.list"));
            list.props.show_header = true;
            auto size = app::column(2, "Size");
            size.remove_label = app::contract::props::Label::text("Remove Size");
            size.removable = true;
            auto kind = app::column(3, "Kind");
            // Overrides the `true` that `column` sets.
            kind.sortable = false;
            list.props.columns = {app::column(1, "Name"), size, kind};
            // Must equal the key given to "Name" below its title, 1, not its position in the
            // vector, which is 0.
            list.props.sort_column = app::cols::ColumnKey::index(1);
            (void)std::move(list).show_items(ui, items, [&](const std::size_t& k, app::contract::cx::item::ItemCx&) {
              // Indexing by key works only while `Names::key` returns the position itself.
              return app::row::ListRow(app::view::Label::text(app::NAMES[k]));
            });
          });
        },
        std::move(events));
  });
}
