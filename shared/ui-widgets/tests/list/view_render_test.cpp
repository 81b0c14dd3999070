// A scrolled list as the GPU renderer draws it, in both directions: striped rows, two selected
// rows with the lead among them, the fades over the rows hidden above and below, and the scroll
// bar at the end edge; and the accessibility tree of a short list with a toggle column.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/any_box.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "tovrin_ui_widgets/list/view.hpp"

#include "../sheet_harness.hpp"

namespace view_render_test {
namespace {

namespace view = tovrin_ui_widgets::list::view;
namespace row = tovrin_ui_widgets::list::row;
namespace contract = tovrin_ui_contract::contract;
using ListT = view::List<std::size_t>;
using Env = tovrin_ui_contract::runtime::env::Env;
using Sel = view::Selection<std::size_t>;
using tovrin_behavior::columns::ColumnKey;

// The item source both tests read: a row's key is its index, so key and index_of undo each other
// and a key past the end finds nothing. The row functions use that key directly as an index into
// names, so any other key scheme would have to change them too.
struct Rows final : view::ItemSource<std::size_t> {
  std::vector<std::string> names;
  std::size_t len() const override { return names.size(); }
  std::size_t key(std::size_t i) const override { return i; }
  std::optional<std::size_t> index_of(const std::size_t& k) const override {
    if (k >= names.size()) return std::nullopt;
    return k;
  }
  // Column 0 is the one column with a toggle; any other index gets nullopt, meaning no toggle
  // rather than one that is off. Even rows are on, so of three rows 0 and 2 are on and 1 is off.
  std::optional<bool> toggled(std::size_t i, std::size_t column) const override {
    if (column != 0) return std::nullopt;
    return i % 2 == 0;
  }
  bool toggle_enabled(std::size_t, std::size_t column) const override { return column == 0; }
};

Rows rows(std::size_t n) {
  Rows r;
  for (std::size_t i = 0; i < n; ++i) r.names.push_back("Row " + std::to_string(i));
  return r;
}

// The pixel surface, the painted background and the list's rectangle all take these sizes, and the
// surface casts them to integers, so they should stay whole numbers.
constexpr float W = 200.0F;
constexpr float H = 150.0F;
const gui::Id ID = gui::Id::make("view_render_test").with("list");

// Runs one frame and returns its output for the caller to render. The selection is the caller's
// and is bound to the list on each call, so it has to outlive the calls.
gui::FullOutput show(tovrin_ui_testing::Harness& h, const Rows& items, Sel& selection, bool rtl) {
  return h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
      Env env = Env::of(ui);
      const auto& t = *env.inherited().tokens->tokens;
      // Painted before the list runs, so the rows and fades lie over the panel colour.
      ui.painter().rect_filled({{0, 0}, {W, H}}, {},
                               tovrin_ui_contract::runtime::theme::color::token(t, tovrin_ui_contract::runtime::theme::color::ColorToken::SurfacePanel));
      tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
      // The key is recomputed after the direction is set and before run_in, so the list runs under
      // a key that reflects the new direction.
      env.local_mut().recompute_key();
      Env::run_in(ui, env, [&](gui::Ui& in) {
        ListT list;
        list = std::move(list).id(ID);
        list.stripes = true;
        list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
        // With five rows in view, a window holding row 8 starts no earlier than row 4 and ends no
        // later than row 12, so of 30 rows some stay hidden on both sides.
        list.props.max_rows = 5;
        // The lead far enough down that rows hide above and below it.
        list.props.requested_lead = std::make_shared<const tovrin_ui_contract::runtime::AnyBox>(
            tovrin_ui_contract::runtime::AnyBox::of(std::size_t{8}));
        list.selection = contract::values::Bind<Sel>::value(selection);
        gui::Ui sized = in.new_child(gui::UiBuilder{}.rect(gui::Rect{{0, 0}, {W, H}}));
        (void)std::move(list).show_items(sized, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          return row::ListRow(view::Label::shared(items.names[k]));
        });
      });
    });
  });
}

TEST(ListRender, StripesSelectionLeadFadesAndTheScrollBarInBothDirections) {
  const Rows items = rows(30);
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    // Surface, harness and selection are made anew for each direction, so no scroll position or
    // other kept state passes from the first run to the second.
    auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
    ASSERT_TRUE(surface.has_value()) << surface.error();
    auto h = sheet_harness::make(false);
    Sel selection;
    // The focus matches the lead requested in show; change the two together.
    selection.keys = {7, 8};
    selection.focus = 8;
    gui::ColorImage image;
    // The frames share one harness, so state carries from each to the next, and only the fourth
    // image is compared.
    for (int i = 0; i < 4; ++i) image = surface->render(show(*h, items, selection, rtl), gui::Color32{255, 0, 255, 255});
    ASSERT_FALSE(image.pixels.empty());
    golden::expect_matches_golden(image, std::string("list_view_") + (rtl ? "rtl" : "ltr"));
  }
}

// Three rows under a header with a toggle column: the list, its rows with their places and
// selected state, and each row's switch with its checked state and chord.
TEST(ListRender, TheAccessibilityTreeOfAListWithAToggleColumnMatchesItsGolden) {
  const Rows items = rows(3);
  auto h = sheet_harness::make(false);
  // Switched on before the first frame, as the tree read at the end comes from these frames.
  h->set_accessibility(true);
  Sel selection;
  selection.keys = {1};
  const ColumnKey eye = ColumnKey::named("eye");
  for (int i = 0; i < 2; ++i) {
    h->frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        ListT list;
        list = std::move(list).id(ID).label(contract::props::Label::text("Layers"));
        list.props.selection_mode = contract::items::CollectionProps::SELECT_MULTIPLE;
        contract::collection::columns::ColumnSpec toggle;
        toggle.key = eye;
        toggle.title = contract::props::Label::text("Shown");
        toggle.width_kind = contract::collection::columns::ColumnSpec::FIXED;
        toggle.width_value = 24.0F;
        toggle.toggle = contract::collection::columns::ToggleColumn{};
        toggle.toggle_chord = tovrin_keymap::chord::Chord::parse("Ctrl+T").value();
        contract::collection::columns::ColumnSpec name;
        name.key = ColumnKey::named("name");
        name.title = contract::props::Label::text("Name");
        name.width_kind = contract::collection::columns::ColumnSpec::FILL;
        name.width_value = 1.0F;
        // The toggle column must come first: Rows answers toggles for column index 0 only.
        list.props.columns = {toggle, name};
        list.props.show_header = true;
        list.selection = contract::values::Bind<Sel>::value(selection);
        gui::Ui sized = ui.new_child(gui::UiBuilder{}.rect(gui::Rect{{0, 0}, {W, H}}));
        (void)std::move(list).show_items(sized, items, [&](const std::size_t& k, contract::cx::item::ItemCx&) {
          row::ToggleCell cell;
          // The same key as the column's spec, which ties the cell to that column.
          cell.column = eye;
          cell.follows_row = true;
          // Repeats the parity rule of Rows::toggled, so the cell drawn and the source agree;
          // change both together.
          cell.state = k % 2 == 0 ? row::ToggleCell::Shown::Checked : row::ToggleCell::Shown::Unchecked;
          return row::ListRow(view::Label::shared(items.names[k])).toggles(std::move(cell));
        });
      });
    });
  }
  sheet_harness::expect_matches_text_golden(h->tree() + "\n", "list_view_access.json");
}

}  // namespace
}  // namespace view_render_test
