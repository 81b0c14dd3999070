// The label row of a check box: the box first and its label after it in one row, a click on the
// label flipping the box in the same pass, the label naming the box for assistive technology, the
// mirrored row, and the bare box shown without a label or inside another label.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/event.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/choice/row.hpp>

#include "../display/display_fixture.hpp"

namespace row_test {
namespace {

using tovrin_ui_widgets::choice::check::Checkbox;
using display_fixture::Fixture;
using display_fixture::Setting;
namespace values = tovrin_ui_contract::contract::values;
namespace props = tovrin_ui_contract::contract::props;
using Out = tovrin_ui_contract::contract::EditResponse<bool>;

const gui::Id BOX = gui::Id::make("row_test.box");

gui::Event press(gui::Pos2 p, bool down) { return gui::event::PointerButton{p, gui::PointerButton::Primary, down, {}}; }

// Two check boxes, the first labelled unless `bare`, shown as a caller shows them.
struct Rows {
  Fixture f;
  Setting s;
  bool bare = false;
  bool inside_label = false;
  std::vector<Out> out;

  void frame(bool& a, bool& b, std::vector<gui::Event> events = {}) {
    f.h.advance(0.1);
    out.clear();
    (void)f.show(
        s,
        [&](gui::Ui& ui) {
          const auto show = [&](gui::Ui& in) {
            Checkbox first(values::Bind<bool>::value(a));
            first = std::move(first).id(BOX.with(0));
            if (!bare) first = std::move(first).label(props::Label::text("Show hidden fonts"));
            out.push_back(std::move(first).show(in));
            out.push_back(Checkbox(values::Bind<bool>::value(b)).id(BOX.with(1)).label(props::Label::text("Group")).show(in));
          };
          if (!inside_label) {
            show(ui);
            return;
          }
          namespace scope = tovrin_ui_contract::runtime::access::scope;
          const gui::Id outer = gui::Id::make("row_test.outer");
          scope::FieldLabel l;
          l.text = "Outer";
          scope::begin(ui.ctx(), outer, outer, l);
          show(ui);
          scope::finish(ui.ctx(), outer, std::nullopt);
        },
        1, std::move(events));
  }
};

TEST(CheckboxRow, BoxFirstLabelAfterAndAClickOnTheLabelFlipsItInTheSamePass) {
  Rows r;
  r.f.h.set_accessibility(true);
  bool a = false;
  bool b = false;
  r.frame(a, b);
  r.frame(a, b);
  ASSERT_EQ(r.out.size(), 2U);
  const auto held = display_fixture::tokens_of(display_fixture::Size::Comfortable);
  const auto& t = *held->tokens;
  // The box's response covers its label too: the label's presses are the box's.
  const gui::Rect row = r.out[0].rect();
  const float icon = t.size.icon.md;
  EXPECT_NEAR(row.min.x, 0.0F, 0.5F) << "the box starts the row";
  EXPECT_GT(row.width(), icon + 40.0F) << "and its label follows it";
  EXPECT_GT(r.out[1].rect().min.y, row.max.y - 0.5F) << "the second row sits under the first";

  const gui::access::Node* node = r.f.h.tree_update()->find(gui::access::node_id(BOX.with(0)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::CheckBox);
  ASSERT_TRUE(node->label.has_value());
  EXPECT_EQ(*node->label, "Show hidden fonts") << "the label names the box";

  // A click on the label's text, well right of the box.
  const gui::Pos2 on_label{row.min.x + icon + 20.0F, row.center().y};
  r.frame(a, b, {gui::event::PointerMoved{on_label}, press(on_label, true)});
  r.frame(a, b, {press(on_label, false)});
  EXPECT_TRUE(a) << "the label's click reaches the box";
  EXPECT_TRUE(r.out[0].changed()) << "in the pass of the click";
  EXPECT_FALSE(b);
  const gui::Pos2 on_box{row.min.x + icon / 2.0F, row.center().y};
  r.frame(a, b, {gui::event::PointerMoved{on_box}, press(on_box, true)});
  r.frame(a, b, {press(on_box, false)});
  EXPECT_FALSE(a) << "and the box's own click still works";
}

TEST(CheckboxRow, MirroredRowPutsTheBoxAtTheTrailingEnd) {
  Rows r;
  r.s.rtl = true;
  bool a = false;
  bool b = false;
  r.frame(a, b);
  r.frame(a, b);
  const gui::Rect row = r.out[0].rect();
  EXPECT_NEAR(row.max.x, r.s.width, 0.5F) << "right to left, the box ends the row";
  EXPECT_GT(row.width(), 60.0F);
  const gui::Pos2 on_label{row.max.x - 40.0F, row.center().y};
  r.frame(a, b, {gui::event::PointerMoved{on_label}, press(on_label, true)});
  r.frame(a, b, {press(on_label, false)});
  EXPECT_TRUE(a);
}

// Without a label, or inside another label's scope, the box runs bare: only its own size, and no
// label leaf to press.
TEST(CheckboxRow, BareBoxes) {
  struct Case {
    const char* name;
    bool bare;
    bool inside_label;
  };
  for (const Case c : {Case{"no label", true, false}, Case{"inside a label", false, true}}) {
    Rows r;
    r.bare = c.bare;
    r.inside_label = c.inside_label;
    bool a = false;
    bool b = false;
    r.frame(a, b);
    r.frame(a, b);
    const gui::Rect box = r.out[0].rect();
    EXPECT_LT(box.width(), 30.0F) << c.name;
    const gui::Pos2 right{box.max.x + 30.0F, box.center().y};
    r.frame(a, b, {gui::event::PointerMoved{right}, press(right, true)});
    r.frame(a, b, {press(right, false)});
    EXPECT_FALSE(a) << c.name << ": nothing beside the box acts for it";
  }
}

}  // namespace
}  // namespace row_test
