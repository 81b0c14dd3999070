// The collection engine's own leaves: the empty text's reserved height and its painting, and the
// header cell's measure, its title and sort mark placement in both directions, and what a custom
// painter replaces.

#include <gtest/gtest.h>

#include <gui/containers.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "label_support.hpp"

#include "tovrin_ui_contract/contract/items/empty_text.hpp"
#include "tovrin_ui_contract/contract/items/header.hpp"
#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace items_text_test {
namespace {

namespace ui_contract = tovrin_ui_contract;
namespace et = ui_contract::contract::items::empty_text;
namespace hd = ui_contract::contract::items::header;
using ui_contract::contract::props::Label;
using ui_contract::runtime::env::Env;

// Runs the empty text and the header cell in test frames and checks the sizes they return or the
// shapes they leave in the frame's output. Tests that just measure get a Ui and its environment
// from env_frame, while painting tests drive the harness frame themselves because they need the
// output it returns. texts_of and painted then walk that output's layers and reduce it to text
// positions and edge lines. The placement plan is a function of plain numbers, so its test needs
// no frame and compares against coordinates worked out by hand.
void env_frame(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&, const Env&)>& body) {
  h.frame([&](const gui::Context& c) { gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { body(ui, Env::of(ui)); }); });
}

// Collects copies in layer order, then shape order, so the result does not depend on the output
// staying alive. An output without text gives an empty vector.
std::vector<gui::shape::Text> texts_of(const gui::FullOutput& out) {
  std::vector<gui::shape::Text> found;
  for (const auto& layer : out.layers) {
    for (const auto& c : layer.shapes) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v)) found.push_back(*t);
    }
  }
  return found;
}

TEST(EmptyText, HeightKeepsBothInsetsAtEveryWidth) {
  label_support::Harness h;
  env_frame(h, [&](gui::Ui& ui, const Env& env) {
    // The expected insets come from the same theme tokens the component reads, so a change of
    // theme values does not break the test.
    const auto& t = *env.inherited().tokens->tokens;
    const float hin = t.space.pad.regular;
    const float vin = t.space.gap.tight;
    const Label text = Label::text("No fonts match your search. Try another name or clear the filters.");
    const float empty = et::height(ui.ctx(), env, Label::text(""), 300.0F);
    // A text with no characters still reserves the top and bottom insets; a line's height may come
    // on top, hence at least and not equal.
    EXPECT_GE(empty, 2.0F * vin);
    const float wide = et::height(ui.ctx(), env, text, 2000.0F);
    const float narrow = et::height(ui.ctx(), env, text, 160.0F);
    EXPECT_GT(narrow, wide) << "the text wraps in a narrow body";
    // Below twice the inset the text is laid out at width 0, still with both vertical insets.
    const float tiny = et::height(ui.ctx(), env, text, hin);
    // At width 0 the text breaks more often than at 160, so it is taller. One inset, zero and a
    // negative width must all end at that same clamped layout, which is why the next two checks
    // ask for exact equality.
    EXPECT_GT(tiny, narrow);
    EXPECT_EQ(et::height(ui.ctx(), env, text, 0.0F), tiny);
    EXPECT_EQ(et::height(ui.ctx(), env, text, -5.0F), tiny);
    // An untranslated word shows its default text, as long as the plain text.
    EXPECT_EQ(et::height(ui.ctx(), env, Label::key("list.empty", "Nothing here"), 300.0F),
              et::height(ui.ctx(), env, Label::text("Nothing here"), 300.0F));
  });
}

TEST(EmptyText, PaintsInsideItsInsetRectangle) {
  label_support::Harness h;
  const gui::Rect at{{10, 10}, {210, 110}};
  // The insets are read inside the frame, where the environment is reachable, and kept out here
  // because the shapes can be checked only after the frame has returned.
  float hin = 0;
  float vin = 0;
  const auto out = h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      const auto& t = *Env::of(ui).inherited().tokens->tokens;
      hin = t.space.pad.regular;
      vin = t.space.gap.tight;
      et::show(ui, gui::Id::make("empty"), Label::text("Nothing to show in this list yet, add one"), at);
    });
  });
  const auto texts = texts_of(out);
  // Wrapped lines still arrive as one text shape. The check is fatal because the lines below index
  // the first element.
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_GE(texts[0].pos.x, at.min.x + hin - 0.01F);
  EXPECT_GE(texts[0].pos.y, at.min.y + vin - 0.01F);
  // The right edge is the text's position plus its laid-out width. It gets half a point of slack,
  // against a hundredth for the left and top edges.
  EXPECT_LE(texts[0].pos.x + texts[0].galley->rect.width(), at.max.x - hin + 0.5F);
}

TEST(HeaderText, MeasuresTitleSortMarkAndInsets) {
  label_support::Harness h;
  env_frame(h, [&](gui::Ui& ui, const Env& env) {
    const auto& t = *env.inherited().tokens->tokens;
    hd::HeaderText plain;
    plain.title = Label::text("Family");
    plain.text_inset = 6.0F;
    hd::HeaderTextStyle s;
    ui_contract::contract::run::MeasureRoom room;
    ui_contract::contract::MeasureCx<hd::HeaderText> m{ui, s, room};
    // These sizes are set after the measure context was built around the style, and the expected
    // difference below is computed from these later values.
    s.icon_size = t.size.icon.sm;
    s.icon_gap = t.space.gap.tight;
    const gui::Vec2 without = plain.measure(m);
    plain.sort_mark = tovrin_ui_contract::contract::collection::columns::SortDirection::Descending;
    const gui::Vec2 with = plain.measure(m);
    // Two insets of 6 already make 12, so a strictly larger width shows that the title itself was
    // measured.
    EXPECT_GT(without.x, 12.0F);
    // A sort mark widens the cell by exactly its icon and one gap; the insets are not counted a
    // second time.
    EXPECT_FLOAT_EQ(with.x - without.x, s.icon_size + s.icon_gap);
    EXPECT_GT(without.y, 0.0F);
    hd::HeaderText empty;
    empty.text_inset = 6.0F;
    // With neither title nor mark, just the two insets remain: 6 + 6 = 12.
    EXPECT_FLOAT_EQ(empty.measure(m).x, 12.0F);
  });
}

TEST(HeaderText, PlansTitleAndSortMarkInBothDirections) {
  const gui::Rect cell{{100, 0}, {300, 24}};
  struct Case {
    const char* name;
    bool rtl;
    bool end_aligned;
    float title_w;
    float want_min;
    float want_max;
    float want_sort;  // the sort mark's leading edge
  };
  // Inset 8, remove mark 20, icon 16, gap 4: room = 200 - 16 - 20 = 164, text room 144.
  const Case cases[] = {
      {"start", false, false, 50, 108, 158, 162},
      {"end aligned", false, true, 50, 202, 252, 256},
      {"too long", false, false, 400, 108, 252, 256},
      {"start rtl", true, false, 50, 242, 292, 222},
      {"end aligned rtl", true, true, 50, 148, 198, 128},
  };
  for (const Case& c : cases) {
    // Left to right, the usable span is 108 to 272. A start title covers 108 to 158 and its mark
    // begins 4 later at 162; an end-aligned one puts the mark at 256 to 272 and the title at 202
    // to 252. A title of 400 is cut to the text room of 144. Right to left the span is 128 to 292,
    // so a start title covers 242 to 292 and its mark begins at 242 - 4 - 16 = 222.
    const auto p = hd::plan(cell, c.rtl, 8, 20, c.title_w, c.end_aligned, true, 16, 4);
    EXPECT_FLOAT_EQ(p.title.min.x, c.want_min) << c.name;
    EXPECT_FLOAT_EQ(p.title.max.x, c.want_max) << c.name;
    ASSERT_TRUE(p.sort) << c.name;
    // This compares the left edge in both directions, which right to left is the side of the mark
    // farther from the title.
    EXPECT_FLOAT_EQ(p.sort->min.x, c.want_sort) << c.name;
    // The mark is centred in the height: (24 - 16) / 2 = 4.
    EXPECT_FLOAT_EQ(p.sort->min.y, 4.0F) << c.name;
  }
  // A cell narrower than twice the inset and the sort mark: an empty title, the mark still after it.
  const auto narrow = hd::plan({{0, 0}, {30, 24}}, false, 8, 0, 50, false, true, 16, 4);
  // The room is 30 - 16 = 14, less than the 20 that mark and gap take, so the title width must
  // stop at zero and not turn negative.
  EXPECT_FLOAT_EQ(narrow.title.width(), 0.0F);
  EXPECT_FLOAT_EQ(narrow.sort->min.x, 8.0F + 4.0F);
  EXPECT_FALSE(hd::plan(cell, false, 8, 0, 50, false, false, 16, 4).sort);
}

// Paints one 200 wide cell in a 400 wide row and returns the frame's shapes. The counter behind
// the pointer changes only when a custom painter is installed.
gui::FullOutput header_frame(tovrin_ui_testing::Harness& h, bool rtl, bool custom, int* painted) {
  return h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      // The cell is told nothing about direction itself; it has to pick it up from this child's
      // layout.
      gui::Ui row = ui.new_child(gui::UiBuilder{}.rect({{0, 0}, {400, 30}}).with_layout(
          rtl ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min)));
      hd::HeaderText cell;
      cell.title = Label::text("Size");
      cell.text_inset = 6.0F;
      cell.sort_mark = tovrin_ui_contract::contract::collection::columns::SortDirection::Ascending;
      cell.remove = hd::RemoveMark{{{170, 5}, {190, 25}}, false};
      cell.edge = hd::EdgeState{0, 0, 0, 0, 0, true};
      if (custom) {
        // The painter draws nothing, so any title still found in the output would come from the
        // cell's own painting. The pointer is captured by value and its target must outlive the
        // frame.
        cell.painter = [painted](gui::Ui&, ui_contract::contract::Cx<hd::HeaderText>&) { ++*painted; };
      }
      std::move(cell).id(gui::Id::make("cell")).show_at(row, {{0, 0}, {200, 30}});
    });
  });
}

// Where each of the cell's pieces was painted: the title's x, and whether anything was drawn at
// the left and the right edge.
struct Painted {
  // Stays empty when no text was painted; with several texts the last one wins.
  std::optional<float> title_x{};
  bool line_right = false;
  bool line_left = false;
  std::size_t shapes = 0;
};
Painted painted(const gui::FullOutput& out) {
  Painted p;
  for (const auto& layer : out.layers) {
    for (const auto& c : layer.shapes) {
      ++p.shapes;
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v)) p.title_x = t->pos.x;
      if (const auto* l = std::get_if<gui::shape::LineSegment>(&c.shape.v)) {
        // A line counts by its start point alone, within 10 points of the cell's edges at 0 and
        // 200. The flags are sticky, so a later line elsewhere does not clear them.
        p.line_right = p.line_right || l->from.x > 190.0F;
        p.line_left = p.line_left || l->from.x < 10.0F;
      }
    }
  }
  return p;
}

TEST(HeaderText, PaintsRightToLeftAndACustomPainterReplacesOnlyTitleAndSortMark) {
  label_support::Harness h;
  int calls = 0;
  const Painted ltr = painted(header_frame(h, false, false, &calls));
  ASSERT_TRUE(ltr.title_x);
  // The cell starts at 0, so the title's x is simply the text inset of 6.
  EXPECT_FLOAT_EQ(*ltr.title_x, 6.0F);
  EXPECT_TRUE(ltr.line_right);
  const Painted rtl = painted(header_frame(h, true, false, &calls));
  ASSERT_TRUE(rtl.title_x);
  EXPECT_GT(*rtl.title_x, 100.0F) << "the title sits at the right";
  EXPECT_TRUE(rtl.line_left) << "the resize edge is on the cell's left side";
  const Painted custom = painted(header_frame(h, false, true, &calls));
  // The same counter went through all three frames, so 1 also shows that the two ordinary frames
  // never ran the painter.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(custom.title_x);
  EXPECT_TRUE(custom.line_right) << "the edge is still painted";
}

}  // namespace
}  // namespace items_text_test
