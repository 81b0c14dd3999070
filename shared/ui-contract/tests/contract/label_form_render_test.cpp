// A labelled form drawn headless at one and two pixels per point, left to right beside right to
// left, and compared with a golden image: three column labels on one column with their separators
// and baselines on their fields' first lines, a stacked label in a narrow row, a wrapped label
// after its check mark, a field at control size after its label, an icon label, a reset dot and an
// empty reset ring, an empty collection text and a header row with a sorted column, a remove mark
// and resize edges.

#include <gtest/gtest.h>

#include <gui/headless.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "golden.hpp"
#include "label_support.hpp"
#include "tovrin_ui_contract/contract/items/empty_text.hpp"
#include "tovrin_ui_contract/contract/items/header.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace label_form_render_test {
namespace {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;
namespace scope = tovrin_ui_contract::runtime::access::scope;
namespace cg = tovrin_ui_contract::layout::column_group;
namespace hd = tovrin_ui_contract::contract::items::header;
namespace et = tovrin_ui_contract::contract::items::empty_text;
using namespace label_support;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

// Draws a form of labelled rows, an empty text and a three-column header off screen and compares
// the result with stored images at two scales. The row data is rebuilt for each run of the form,
// and the form is run for a left-to-right panel and a right-to-left panel side by side. Each panel
// goes through two passes per frame: a measuring pass that decides placements and stores the
// labels column's width, then a painting pass that opens its column group with that width.
// Measuring must come first, and each direction keeps its own widths.
constexpr float PANEL_W = 300.0F;
constexpr float PANEL_H = 330.0F;

struct Row {
  const char* id;
  // The label request in form points at this label and at the side label below, so the row has to
  // stay alive until its label has been shown.
  lp::Label own;
  lp::SideLabel side;
  float height;
  // The smallest width the field accepts, handed on as the request's least width.
  float least;
  // Empty for rows that register no reset.
  std::optional<scope::ResetFact> reset{};
  gui::Vec2 mark{};
  // The panel less a margin of 10 on each side, 280; a row can set a smaller width to force its
  // label to stack.
  float width = PANEL_W - 20.0F;
};

// Returns fresh, equal data on each call, so the measuring and painting passes and both directions
// lay out the same rows.
std::vector<Row> rows() {
  lp::SideLabel resettable = side(column());
  resettable.resettable = true;
  lp::SideLabel icon = side(column());
  // The icon must be given a value before its source can be set on the next line.
  icon.icon = tovrin_ui_contract::primitives::icon::IconSpec{};
  icon.icon->source.v = tovrin_ui_contract::primitives::icon::source::Named{"search"};
  return {
      {"name", lp::Label::text("Name"), side(column()), 24, 120},
      {"size", lp::Label::text("Font size"), resettable, 24, 120, scope::ResetFact{std::string("12"), {}, true}},
      {"lead", lp::Label::text("Leading"), resettable, 24, 120, scope::ResetFact{std::string("1.2"), {}, false}},
      {"find", lp::Label::text("Find"), icon, 24, 120},
      {"narrow", lp::Label::text("Description"), side(column()), 44, 120, std::nullopt, {}, 150},
      {"after", lp::Label::text("Keep the window above others while the launcher installs updates"), side(after()), 20,
       16},
      {"before", lp::Label::text("Show the tray icon"), side(before()), 24, 40},
  };
}

// `kept` carries the labels column from one frame to the next, as a body's measure does.
void form(gui::Ui& page, bool rtl, cg::Widths& kept) {
  const Env env = Env::of(page);
  const auto& t = *env.inherited().tokens->tokens;
  const gui::Color32 well = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceSunken);
  const gui::Color32 edge = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::LineControlEdge);
  // A measuring pass leaves no paint behind, so the background is filled only in the real pass.
  if (!tovrin_ui_contract::runtime::measure::active(page.ctx())) {
    page.painter().rect_filled(page.max_rect(), {}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfacePanel));
  }
  gui::Ui ui = page.new_child(gui::UiBuilder{}.rect(page.max_rect()).with_layout(
      rtl ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min)));
  const gui::Context& ctx = ui.ctx();
  float y = page.max_rect().min.y + 8.0F;
  const float x0 = page.max_rect().min.x + 10.0F;
  // Opens the column with the widths kept from the measuring pass. The group id differs by
  // direction, so the two panels do not share one labels column.
  auto group = cg::ColumnGroup::open_scope(ctx, cg::group_id(gui::Id::make(rtl ? "form.rtl" : "form")), kept);
  for (const Row& row : rows()) {
    // Both panels live in one context, so the direction is part of the id; otherwise the same row
    // on the left and on the right would collide.
    const gui::Id field = gui::Id::make(rtl ? "rtl" : "ltr").with(row.id);
    step::LabelRequest r;
    // Right to left, rows are anchored at the right margin. The 150 wide row covers 10 to 160 in
    // the left panel, and in the right panel, where x0 is 310, it covers 440 to 590.
    r.rect = {{rtl ? x0 + PANEL_W - 20.0F - row.width : x0, y}, {rtl ? x0 + PANEL_W - 20.0F : x0 + row.width, y + row.height}};
    r.field_id = field;
    r.node_id = field;
    r.own_label = &row.own;
    r.side = &row.side;
    r.room = row.width;
    r.least = row.least;
    r.in_column = true;
    r.centre = row.side.place.after();
    step::Decided d = step::decide_step(ui, env, r);
    if (tovrin_ui_contract::runtime::measure::active(ctx)) {
      // A wrapped or stacked label can reach lower than its field, so the next row starts below
      // whichever ends last. The painting pass steps the same way with the shown rectangles.
      y = std::max(d.field_rect.max.y, d.label_rect.max.y) + 8.0F;
      continue;
    }
    const step::Shown shown = step::show(ui, env, r, std::move(d), [&](gui::Ui& u, gui::Rect at) {
      // A field with its label after it is drawn as a 16 point check box, 2 below the top; others
      // get a box of at most 24 high, however tall the row.
      const gui::Rect box = row.side.place.after()
                                ? gui::Rect{{at.min.x, at.min.y + 2}, {at.min.x + 16, at.min.y + 18}}
                                : gui::Rect{{at.min.x, at.min.y}, {at.max.x, at.min.y + std::min(at.height(), 24.0F)}};
      u.painter().rect_filled(box, gui::CornerRadius::same(4), well);
      u.painter().rect_stroke(box, gui::CornerRadius::same(4), gui::Stroke{1.0F, edge}, gui::StrokeKind::Inside);
    });
    // The field's first line: a text baseline 16 points below its top.
    scope::record_line(ctx, {{shown.field.min.x, shown.field.min.y}, {shown.field.max.x, shown.field.min.y + 20}},
                       shown.field.min.y + 16.0F);
    // The flag is true for the font size row and false for the leading row, which gives the image
    // both states of the reset mark.
    if (row.reset) scope::register_reset(ctx, row.reset->text, field, row.reset->flag);
    scope::finish(ctx, field, std::nullopt);
    y = std::max(shown.field.max.y, shown.label.max.y) + 8.0F;
  }
  auto closed = cg::ColumnGroup::close_scope(std::move(group));
  // The measuring pass hands its widths back to the caller and stops here, since the empty text
  // and the header below have no part in the labels column.
  if (tovrin_ui_contract::runtime::measure::active(ctx)) {
    kept = std::move(closed.widths);
    return;
  }

  et::show(ui, gui::Id::make(rtl ? "empty.rtl" : "empty"), lp::Label::text("No apps match this filter."),
           {{x0, y}, {x0 + PANEL_W - 20.0F, y + 30}});
  y += 36.0F;
  const char* titles[] = {"App", "Version", "Size"};
  for (int i = 0; i < 3; ++i) {
    const float w = (PANEL_W - 20.0F) / 3.0F;
    // Right to left the first title takes the rightmost third: each cell is 280 / 3, about 93.3
    // wide, so in the right panel App starts near 496.7 and Size at 310.
    const float a = rtl ? x0 + PANEL_W - 20.0F - w * static_cast<float>(i + 1) : x0 + w * static_cast<float>(i);
    hd::HeaderText cell;
    cell.title = lp::Label::text(titles[i]);
    cell.text_inset = 6.0F;
    cell.edge = hd::EdgeState{0, 0, 0, 0, 0, i == 1};
    if (i == 1) cell.sort_mark = tovrin_ui_contract::contract::collection::columns::SortDirection::Ascending;
    // A 20 point square, 2 points inside the cell's trailing edge: 268 to 288 in the left panel,
    // 312 to 332 in the right one.
    if (i == 2) cell.remove = hd::RemoveMark{{{rtl ? a + 2 : a + w - 22, y + 2}, {rtl ? a + 22 : a + w - 2, y + 22}}, false};
    std::move(cell).id(gui::Id::make(rtl ? "rtl.head" : "head").with(i)).show_at(ui, {{a, y}, {a + w, y + 24}});
  }
}

gui::ColorImage render(float zoom) {
  // The surface is sized in pixels, the form in points: at zoom 2 the two 300 by 330 panels need
  // 1200 by 660.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(2 * PANEL_W * zoom),
                                                static_cast<std::uint32_t>(PANEL_H * zoom));
  if (!surface) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty image returned.
    ADD_FAILURE() << surface.error();
    return {};
  }
  label_support::Harness h;
  h.ctx().set_zoom_factor(zoom);
  gui::ColorImage image;
  // Declared outside the loop so that the measured widths survive from frame to frame.
  cg::Widths kept_ltr;
  cg::Widths kept_rtl;
  // The frames share one context, so what one frame records is there for the next. Each turn
  // overwrites the image, and the golden therefore shows the third frame.
  for (int i = 0; i < 3; ++i) {
    const auto out = h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        gui::Ui left = ui.new_child(gui::UiBuilder{}.rect({{0, 0}, {PANEL_W, PANEL_H}}));
        // Measuring runs before painting in the same frame; the other way round, the first frame
        // would paint with an empty labels column.
        tovrin_ui_contract::runtime::measure::measuring(c, [&] { form(left, false, kept_ltr); });
        form(left, false, kept_ltr);
        gui::Ui right = ui.new_child(gui::UiBuilder{}.rect({{PANEL_W, 0}, {2 * PANEL_W, PANEL_H}}));
        tovrin_ui_contract::runtime::measure::measuring(c, [&] { form(right, true, kept_rtl); });
        form(right, true, kept_rtl);
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  return image;
}

TEST(LabelFormRender, MatchesTheGoldenAtOneAndTwoPixelsPerPoint) {
  golden::expect_matches_golden(render(1.0F), "label_form_1x");
  golden::expect_matches_golden(render(2.0F), "label_form_2x");
}

}  // namespace
}  // namespace label_form_render_test
