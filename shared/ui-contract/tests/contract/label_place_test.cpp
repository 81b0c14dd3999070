// The placement decision of side labels: columns that stack when too narrow, capped and above
// labels, labels after their field that wrap and indent past a labels column, labels before a
// control-sized field, right-to-left mirroring, and the wrap before a labelled field in a flow.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "label_support.hpp"
#include "contract/label/place.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace label_place_test {
namespace {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace place = tovrin_ui_contract::contract::label::place;
namespace step = tovrin_ui_contract::contract::label::step;
namespace cg = tovrin_ui_contract::layout::column_group;
using tovrin_ui_contract::layout::body::TrackKind;
using namespace label_support;

// Checks where a side label and its field end up for each kind of placement, with label sizes made
// up by the test so that results can be worked out by hand. Most tests fill a Fixture, pass it
// through decide, which turns it into a label request and a child Ui of the wanted direction, and
// compare the two rectangles that come back. Tests about a shared labels column open a column
// group around those calls and close it again. The last two tests call the step functions
// directly, for wrapping in a flow and for the width reported to the column.
const lp::Label OWN = lp::Label::text("Label");
const gui::Id FIELD = gui::Id::make("label_place_test.field");
const gui::Id FORM = gui::Id::make("label_place_test.form");
// Made-up leaf metrics: one line is 16 high with its baseline 12 below the top. They keep the
// expected positions independent of fonts.
constexpr float LEAF_H = 16.0F;
constexpr float LEAF_BASE = 12.0F;

// Inputs of one placement, with defaults that fit beside each other: a row of 300 from x 10 to
// 310, a field needing 100 and a label 60 wide. A test changes only what its case is about.
struct Fixture {
  gui::Rect rect{{10, 10}, {310, 40}};
  float least = 100.0F;
  float lw = 60.0F;
  bool keep_beside = false;
  bool compact = false;
  bool centre = false;
  bool in_column = false;
  bool rtl = false;
  bool glyph = false;
  // Width a field beside a before label keeps for itself; empty means it gets the control size.
  std::optional<float> field_width{};
  // An output, not an input: decide writes the width at which the label was asked to wrap and
  // leaves it empty when no wrapping was asked for. It is never cleared, so a test that reads it
  // needs a fresh fixture.
  std::optional<float> wrapped_at{};
};

// Builds the request from the fixture and runs the placement with two measuring callbacks in place
// of real text. The fixture is taken by reference because the wrapping callback writes to it.
place::Placed decide(gui::Ui& parent, const Env& env, const lp::SideLabel& side, Fixture& f) {
  step::LabelRequest r;
  r.rect = f.rect;
  r.field_id = FIELD;
  r.own_label = &OWN;
  r.side = &side;
  r.room = f.rect.width();
  r.least = f.least;
  r.keep_beside = f.keep_beside;
  r.compact = f.compact;
  r.centre = f.centre;
  r.in_column = f.in_column;
  r.field_width = f.field_width;
  // The direction goes in twice, as the layout of this child and in the geometry passed below;
  // both come from the same flag so that they cannot disagree.
  gui::Ui ui = parent.new_child(gui::UiBuilder{}.rect(f.rect).with_layout(
      f.rtl ? gui::Layout::right_to_left(gui::Align::Min) : gui::Layout::left_to_right(gui::Align::Min)));
  const auto natural = [&] { return place::LeafSize{f.lw, LEAF_H, LEAF_BASE}; };
  const auto wrapped = [&](float w) {
    f.wrapped_at = w;
    // Pretends that wrapped text takes two lines and never grows wider than its natural width.
    return place::LeafSize{std::min(w, f.lw), LEAF_H * 2, LEAF_BASE};
  };
  const place::LeafMeasure m{natural, wrapped};
  return place::decide(ui, env, r, m, f.glyph, {f.rect, f.rtl});
}

// True when the field starts at or below the label's bottom, with a hundredth of slack for
// rounding. A label without height does not count, as it would otherwise look stacked above any
// field at its top.
bool stacked(const place::Placed& p) { return p.field.min.y >= p.label.max.y - 0.01F && p.label.max.y > p.label.min.y; }

TEST(LabelDecide, ColumnLabelsStackWhenTheRowIsTooNarrowUnlessKeptBeside) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    Fixture wide;
    const auto p = decide(ui, env, side(column()), wide);
    EXPECT_FALSE(stacked(p));
    EXPECT_FLOAT_EQ(p.label.min.x, 10.0F);
    EXPECT_FLOAT_EQ(p.field.min.x, 10.0F + 60.0F + gap);
    // A label beside its field, with no column group open, reports no column width.
    EXPECT_EQ(p.column_width, 0.0F);

    struct Case {
      const char* name;
      bool keep_beside;
      bool compact;
      bool want_stacked;
    };
    for (const Case c : {Case{"narrow", false, false, true}, Case{"kept beside", true, false, false},
                         Case{"compact", false, true, false}}) {
      Fixture f;
      // The row is 140 wide while label and field alone need 160, so the label stacks unless the
      // request keeps it beside or is compact.
      f.rect = {{10, 10}, {150, 40}};  // less than 60 + gap + 100
      f.keep_beside = c.keep_beside;
      f.compact = c.compact;
      EXPECT_EQ(stacked(decide(ui, env, side(column()), f)), c.want_stacked) << c.name;
    }
  });
}

TEST(LabelDecide, AboveAndSizedLabelsAreAlwaysAboveAndSizedCapsItsWidth) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    Fixture f;
    f.lw = 200.0F;
    const auto a = decide(ui, env, side(above()), f);
    EXPECT_TRUE(stacked(a));
    // A label above reports its full natural width.
    EXPECT_EQ(a.column_width, 200.0F);
    const auto capped = decide(ui, env, side(sized(TrackKind::Exact, 80)), f);
    EXPECT_TRUE(stacked(capped));
    // An exact track caps the label: the smaller of 200 and 80. Further down a label of 40 stays
    // at 40, so the track is an upper limit and not a fixed width.
    EXPECT_EQ(capped.column_width, 80.0F);
    EXPECT_LE(capped.label.width(), 80.0F);
    // Other track kinds place like above.
    for (TrackKind k : {TrackKind::Content, TrackKind::ZeroValued, TrackKind::Zero, TrackKind::Fraction}) {
      const auto s = decide(ui, env, side(sized(k, 80)), f);
      EXPECT_TRUE(stacked(s)) << std::to_underlying(k);
      // The same 80 has no effect for these kinds, and the natural width of 200 comes back.
      EXPECT_EQ(s.column_width, 200.0F) << std::to_underlying(k);
    }
    f.lw = 40.0F;
    EXPECT_EQ(decide(ui, env, side(sized(TrackKind::Exact, 80)), f).column_width, 40.0F) << "a short label keeps its width";
  });
}

TEST(LabelDecide, AfterLabelsIndentPastTheLabelsColumnOnlyWhenWideEnough) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& root) {
    const float gap = lp::label_gap(root);
    // The labels column is given a width of 90 by hand, so no measuring pass is needed. The group
    // stays open for all cases and is closed after the loop.
    auto group = cg::ColumnGroup::open_scope(ui.ctx(), cg::group_id(FORM), cg::Widths{{cg::ColumnKey::named("labels"), 90.0F}});
    struct Case {
      const char* name;
      float width;
      std::optional<std::uint8_t> scheme;
      bool in_column;
      float want_indent;
    };
    // With 300 there is room for the column of 90, the gap and the field of 100. With 150 column
    // and field alone exceed the row, so the field starts at the row's edge. No scheme behaves
    // like scheme 0; schemes 1 and 2 do not indent.
    const Case cases[] = {
        {"wide enough", 300, std::nullopt, true, 90 + gap},
        {"scheme 0", 300, 0, true, 90 + gap},
        {"not in a column", 300, std::nullopt, false, 0},
        {"too narrow for the column and the field", 150, std::nullopt, true, 0},
        {"scheme 1", 300, 1, true, 0},
        {"scheme 2", 300, 2, true, 0},
    };
    for (const Case& c : cases) {
      Fixture f;
      f.lw = 30.0F;
      f.rect = {{10, 10}, {10 + c.width, 40}};
      f.in_column = c.in_column;
      const auto p = decide(ui, with_scheme(root, c.scheme), side(after()), f);
      EXPECT_FLOAT_EQ(p.field.min.x, 10.0F + c.want_indent) << c.name;
      // The field takes exactly its least width, and the label follows one gap later wherever the
      // field starts.
      EXPECT_FLOAT_EQ(p.field.width(), 100.0F) << c.name;
      EXPECT_FLOAT_EQ(p.label.min.x, p.field.max.x + gap) << c.name;
    }
    cg::ColumnGroup::close_scope(std::move(group));
  });
}

TEST(LabelDecide, LongAfterLabelsWrapUnlessCompact) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    Fixture f;
    f.lw = 500.0F;
    const auto p = decide(ui, env, side(after()), f);
    ASSERT_TRUE(f.wrapped_at);
    // The wrap width is what the row has left after the field and the gap.
    EXPECT_FLOAT_EQ(*f.wrapped_at, 300.0F - 100.0F - gap);
    EXPECT_LE(p.label.max.x, f.rect.max.x + 0.01F) << "the wrapped label stays in its row";

    // A new fixture, since the first one already holds a wrap width and could not show that none
    // was asked for here.
    Fixture c;
    c.lw = 500.0F;
    c.compact = true;
    const auto q = decide(ui, env, side(after()), c);
    EXPECT_FALSE(c.wrapped_at);
    EXPECT_FLOAT_EQ(q.label.width(), 500.0F) << "a compact row takes its natural width";
  });
}

TEST(LabelDecide, AfterLabelsAlignBaselinesOrCentre) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    Fixture f;
    // The row starts at 0, so the expected offsets can be read off directly.
    f.rect = {{0, 0}, {300, 40}};
    f.centre = true;
    const auto p = decide(ui, env, side(after()), f);
    // Centring puts the 16 high label at (40 - 16) / 2 = 12, while the field stays at the top.
    EXPECT_FLOAT_EQ(p.label.min.y, (40.0F - LEAF_H) / 2.0F);
    EXPECT_FLOAT_EQ(p.field.min.y, 0.0F);
    Fixture g;
    g.rect = {{0, 0}, {300, 40}};
    const auto q = decide(ui, env, side(after()), g);
    // Baselines can be aligned only once the field's first line is known; until then the label
    // starts at the row's top.
    EXPECT_FLOAT_EQ(q.label.min.y, 0.0F) << "no first-line record yet";
    EXPECT_FLOAT_EQ(q.field.max.y, 40.0F);
  });
}

TEST(LabelDecide, BeforeGivesTheFieldAControlSizedBoxAtTheEnd) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    const float c = env.inherited().tokens->tokens->size.control.sm;
    Fixture f;
    const auto p = decide(ui, env, side(before()), f);
    EXPECT_FLOAT_EQ(p.field.max.x, 310.0F);
    // The field does not stretch over the free space or use its least width of 100; it gets the
    // theme's small control size and sits at the row's end, as tall as the row.
    EXPECT_FLOAT_EQ(p.field.width(), c);
    EXPECT_FLOAT_EQ(p.label.min.x, 10.0F);
    EXPECT_FLOAT_EQ(p.field.min.y, 10.0F);
    EXPECT_FLOAT_EQ(p.field.max.y, 40.0F);

    Fixture compact;
    compact.compact = true;
    const auto q = decide(ui, env, side(before()), compact);
    // A compact row does not push the field to the end: the label covers 10 to 70 and the field
    // comes one gap later.
    EXPECT_FLOAT_EQ(q.field.min.x, 10.0F + 60.0F + gap) << "the field follows the label after the gap";
    EXPECT_FLOAT_EQ(q.field.width(), c);

    Fixture rtl;
    rtl.rtl = true;
    const auto r = decide(ui, env, side(before()), rtl);
    // Mirrored, the row's end is its left edge, so the field starts at 10 and the label ends at
    // 310.
    EXPECT_FLOAT_EQ(r.field.min.x, 10.0F);
    EXPECT_FLOAT_EQ(r.field.width(), c);
    EXPECT_FLOAT_EQ(r.label.max.x, 310.0F);
  });
}

// A container's body beside a `Before` label keeps its own width instead of a control's.
TEST(LabelDecide, BeforeLeavesABodyTheWidthItKeeps) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    const float c = env.inherited().tokens->tokens->size.control.sm;
    struct Case {
      const char* name;
      std::optional<float> kept;
      bool rtl;
      bool compact;
      float field_min;
      float field_width;
      float label_width;
    };
    // A kept width of 90 puts the field at 310 - 90 = 220. A width of 400 is cut to the row's 300,
    // which leaves the label 0. NaN and negative widths are treated as if no width had been given.
    const Case cases[] = {
        {"kept, left to right", 90.0F, false, false, 220.0F, 90.0F, 60.0F},
        {"kept, right to left", 90.0F, true, false, 10.0F, 90.0F, 60.0F},
        {"kept and compact", 90.0F, false, true, 10.0F + 60.0F + gap, 90.0F, 60.0F},
        {"wider than the row leaves the label nothing", 400.0F, false, false, 10.0F, 300.0F, 0.0F},
        {"not a number takes the control size", NAN, false, false, 310.0F - c, c, 60.0F},
        {"negative takes the control size", -5.0F, false, false, 310.0F - c, c, 60.0F},
    };
    for (const Case& k : cases) {
      Fixture f;
      f.field_width = k.kept;
      f.rtl = k.rtl;
      f.compact = k.compact;
      const auto p = decide(ui, env, side(before()), f);
      EXPECT_FLOAT_EQ(p.field.min.x, k.field_min) << k.name;
      EXPECT_FLOAT_EQ(p.field.width(), k.field_width) << k.name;
      EXPECT_FLOAT_EQ(p.label.width(), k.label_width) << k.name;
    }
  });
}

TEST(LabelDecide, RightToLeftMirrorsColumnAndAfterLabels) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    Fixture f;
    f.rtl = true;
    const auto c = decide(ui, env, side(column()), f);
    EXPECT_FLOAT_EQ(c.label.max.x, 310.0F);
    // The label takes 250 to 310 and the field ends one gap before 250.
    EXPECT_FLOAT_EQ(c.field.max.x, 310.0F - 60.0F - gap);
    const auto a = decide(ui, env, side(after()), f);
    EXPECT_FLOAT_EQ(a.field.max.x, 310.0F);
    // The field leads at the right with its least width, 210 to 310, and the label ends one gap
    // before 210.
    EXPECT_FLOAT_EQ(a.label.max.x, 310.0F - 100.0F - gap);
  });
}

TEST(LabelDecide, ColumnLabelsShareTheColumnAndEndAtOneLine) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& root) {
    const float gap = lp::label_gap(root);
    struct Case {
      std::optional<std::uint8_t> scheme;
      bool fields_line_up;
      bool ends_line_up;
    };
    // Without a scheme the labels end at one line and the fields line up; scheme 1 starts the
    // labels at the row's edge but keeps the fields lined up; scheme 2 lines up neither.
    for (const Case c : {Case{std::nullopt, true, true}, Case{1, true, false}, Case{2, false, false}}) {
      auto group =
          cg::ColumnGroup::open_scope(ui.ctx(), cg::group_id(FORM), cg::Widths{{cg::ColumnKey::named("labels"), 120.0F}});
      std::vector<place::Placed> rows;
      // The middle label is as wide as the column, 120, which makes its row the reference for the
      // others below.
      for (const float lw : {80.0F, 120.0F, 100.0F}) {
        Fixture f;
        f.lw = lw;
        rows.push_back(decide(ui, with_scheme(root, c.scheme), side(column()), f));
      }
      cg::ColumnGroup::close_scope(std::move(group));
      const int s = c.scheme.value_or(0);
      for (const auto& r : rows) {
        if (c.fields_line_up) {
          EXPECT_FLOAT_EQ(r.field.min.x, rows[1].field.min.x) << "scheme " << s;
        }
        if (c.ends_line_up) {
          // The column covers 10 to 130, so labels of 80, 120 and 100 all end at 130.
          EXPECT_FLOAT_EQ(r.label.max.x, 10.0F + 120.0F) << "scheme " << s;
        } else {
          EXPECT_FLOAT_EQ(r.label.min.x, 10.0F) << "scheme " << s;
        }
      }
      if (c.fields_line_up) {
        EXPECT_FLOAT_EQ(rows[0].field.min.x, 10.0F + 120.0F + gap);
      } else {
        // The first label ends at 10 + 80 = 90, and its field follows one gap later instead of
        // waiting for the column's end at 130.
        EXPECT_FLOAT_EQ(rows[0].field.min.x, 10.0F + 80.0F + gap) << "scheme 2 keeps each label's width";
      }
    }
  });
}

TEST(LabelWrapBefore, EndsTheRowOnlyPastItsStart) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const lp::SideLabel s = side(after());
    const lp::Label own = lp::Label::text("A long enough label");
    gui::Ui flow = ui.new_child(gui::UiBuilder{}.rect({{0, 0}, {200, 400}}).with_layout(
        gui::Layout::left_to_right(gui::Align::Min).with_main_wrap(true)));
    // Field and label together do not fit in 200, yet nothing wraps, because a new row would be no
    // wider and would leave an empty one behind.
    step::wrap_before(flow, env, own, s, 180.0F);
    EXPECT_FLOAT_EQ(flow.cursor().min.x, 0.0F) << "a labelled field at a row start never wraps";
    // Moves the cursor off the row's start, so that the next call has a reason to wrap.
    flow.allocate_space({60, 20});
    const float row_top = flow.cursor().min.y;
    step::wrap_before(flow, env, own, s, 40.0F);
    const auto r = flow.allocate_space({10, 20});
    // The wrap shows in where the next space lands: lower than the old row and back at x 0.
    EXPECT_GT(r.second.min.y, row_top) << "the next field starts a new row";
    EXPECT_FLOAT_EQ(r.second.min.x, 0.0F);
  });
}

TEST(LabelReach, AfterLabelsReportTheirReachToTheLabelsColumn) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const float gap = lp::label_gap(env);
    const gui::Rect field{{10, 0}, {110, 20}};
    const gui::Rect label{{118, 0}, {200, 20}};
    struct Case {
      const char* name;
      lp::SideLabel side;
      bool rtl;
      std::optional<float> want;
    };
    const Case cases[] = {
        {"left to right", side(after()), false, 150.0F - (108.0F - gap)},
        {"right to left", side(after()), true, std::nullopt},  // the label does not lead the field there
        {"a column label reports nothing", side(column()), false, std::nullopt},
    };
    for (const Case& c : cases) {
      // Declared outside the measuring callback so that the closed group's widths can be checked
      // after it has run.
      cg::Scoped closed;
      tovrin_ui_contract::runtime::measure::measuring(ui.ctx(), [&] {
        // Opened without any widths, so a labels entry found afterwards can come only from the
        // report on the next line.
        auto group = cg::ColumnGroup::open_scope(ui.ctx(), cg::group_id(FORM), std::nullopt);
        step::report_after_reach(ui.ctx(), env, c.side, field, label, 150.0F, c.rtl);
        closed = cg::ColumnGroup::close_scope(std::move(group));
      });
      const auto it = closed.widths.find(cg::ColumnKey::named("labels"));
      if (c.want) {
        ASSERT_NE(it, closed.widths.end()) << c.name;
        EXPECT_FLOAT_EQ(it->second, *c.want) << c.name;
      } else {
        // Nothing reported means the labels column has no entry at all, not an entry of zero.
        EXPECT_EQ(it, closed.widths.end()) << c.name;
      }
    }
  });
}

}  // namespace
}  // namespace label_place_test
