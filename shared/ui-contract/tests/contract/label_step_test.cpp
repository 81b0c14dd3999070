// The label step over real frames: the leaf it builds (reset slot, tooltip, separator, mark), the
// reset a label routes to its field, the field label handed to the accessibility scope, and labels
// with bad texts that must stay inside their rectangles.

#include <gtest/gtest.h>

#include <gui/event.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "label_support.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/layout/column_group.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace label_step_test {
namespace {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;
namespace scope = tovrin_ui_contract::runtime::access::scope;
namespace intents = tovrin_ui_contract::runtime::keys::intents;
using namespace label_support;

// The request uses this one id for both the field and the node, and Field uses it again for the
// reset fact, the intents and the scope. With different ids the reset would not find its way back
// to the label.
const gui::Id FIELD = gui::Id::make("label_step_test.field");
// The request stores the address of this label, so it lives at namespace scope and outlasts each
// request made below.
const lp::Label OWN = lp::Label::text("Font size");

// The result keeps a pointer to side, so the caller must hold the side label in a named variable
// for as long as the request is used. A temporary would leave the pointer dangling. The default
// rectangle is 400 wide and 30 high.
step::LabelRequest request(const lp::SideLabel& side, gui::Rect rect = {{20, 20}, {420, 50}}) {
  step::LabelRequest r;
  r.rect = rect;
  r.field_id = FIELD;
  r.node_id = FIELD;
  r.own_label = &OWN;
  r.side = &side;
  r.room = rect.width();
  // The least width the field must keep. It decides whether a hidden label may still indent its
  // field, as the labels column test shows with numbers.
  r.least = 120.0F;
  r.presses = true;
  return r;
}

// One labelled field: the step, the field's reset fact, and its scope's finish.
struct Field {
  std::optional<scope::ResetFact> publishes{};  // the reset fact the field publishes
  std::optional<step::Decided> decided{};
  step::Shown shown{};
  bool whole_reset = false;

  // Runs one pass in a fixed order: decide, show, read the intents, publish the reset fact, finish
  // the scope. The fact is published after the decision, so a change to publishes can affect the
  // label no earlier than the next frame.
  void run(gui::Ui& ui, const Env& env, const lp::SideLabel& side) {
    const auto r = request(side);
    step::Decided d = step::decide_step(ui, env, r);
    // The decision is moved into show further down, so what the tests read later is copied first.
    // Members not listed here keep their defaults in the copy; tests that need the mark rectangle
    // or the tooltip call decide_step themselves.
    decided.emplace();
    decided->reset = d.reset;
    decided->label_rect = d.label_rect;
    decided->field_rect = d.field_rect;
    if (d.leaf) {
      decided->leaf.emplace();
      auto& l = *decided->leaf;
      l.reset_width = d.leaf->reset_width;
      l.modified = d.leaf->modified;
      l.has_reset = d.leaf->has_reset;
      l.reset_text = d.leaf->reset_text;
      l.colon_text = d.leaf->colon_text;
      l.show_text = d.leaf->show_text;
      l.text = d.leaf->text;
    }
    // The decision is consumed by this call and must not be read afterwards. The callback only
    // paints a rectangle where the field would be.
    shown = step::show(ui, env, r, std::move(d), [](gui::Ui& u, gui::Rect at) {
      u.painter().rect_filled(at, {}, gui::Color32{200, 200, 200, 255});
    });
    // Read in the same pass, right after show, so that a test can compare it with shown.reset.
    whole_reset = intents::intents_of(ui.ctx(), tovrin_ui_contract::runtime::keys::NodeKey{FIELD}, 0).whole_reset;
    // Without a fact nothing is registered, yet the scope below is still finished.
    if (publishes) scope::register_reset(ui.ctx(), publishes->text, FIELD, publishes->flag);
    scope::finish(ui.ctx(), FIELD, std::nullopt);
  }
};

std::string props_text(const lp::Label& l) { return std::string(l.plain()); }

// With down set to false this is the release, so a complete press needs two events.
gui::Event press(gui::Pos2 at, bool down) { return gui::event::PointerButton{at, gui::PointerButton::Primary, down, {}}; }
gui::Event move(gui::Pos2 at) { return gui::event::PointerMoved{at}; }

// Goes through four states: no fact yet, a fact for an unmodified value, a modified value with a
// default text, and a modified value without one.
TEST(LabelStep, AResetSlotNeedsTheFieldsFactFromTheLastPass) {
  label_support::Harness h;
  lp::SideLabel s = side(column());
  s.resettable = true;
  Field f;
  f.publishes = scope::ResetFact{std::string("12 pt"), FIELD, false};
  in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); });
  ASSERT_TRUE(f.decided->leaf);
  EXPECT_EQ(f.decided->leaf->reset_width, 0.0F) << "no reset slot on a field's first pass";

  float slot = 0.0F;
  std::optional<std::string> tip;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    // The expected slot width comes from the size tokens of the running theme, not from a fixed
    // number.
    slot = env.inherited().tokens->tokens->size.handle.sm;
    f.run(ui, env, s);
    tip.reset();
    // reset_part works on the copy that Field keeps, so the members it reads must be among those
    // copied in run. The tip is assigned only when there is a part.
    if (auto p = f.decided->leaf->reset_part(env, f.decided->label_rect, false)) tip = p->tooltip;
  });
  EXPECT_EQ(f.decided->leaf->reset_width, slot);
  EXPECT_FALSE(f.decided->leaf->modified);
  EXPECT_FALSE(tip) << "a value equal to its default declares no reset part";

  // Two frames follow each change of the fact. The first still decides with the old fact and
  // publishes the new one; the second decides with the new one.
  f.publishes->flag = true;
  in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); });
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    f.run(ui, env, s);
    if (auto p = f.decided->leaf->reset_part(env, f.decided->label_rect, false)) tip = p->tooltip;
  });
  EXPECT_TRUE(f.decided->leaf->modified);
  EXPECT_EQ(tip, "Reset to default: 12 pt");

  // The value remains modified and only its default text goes away, so the part stays and its
  // tooltip drops the value. The tip still holds the longer text from before, so the check below
  // also fails if no part is declared.
  f.publishes->text.reset();
  in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); });
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    f.run(ui, env, s);
    if (auto p = f.decided->leaf->reset_part(env, f.decided->label_rect, false)) tip = p->tooltip;
  });
  EXPECT_EQ(tip, "Reset to default");
}

// Each case gets a new harness and a new field, so presses from one case cannot count towards a
// double press in the next.
TEST(LabelStep, APressOnTheResetMarkOrADoublePressResetsTheField) {
  lp::SideLabel s = side(column());
  s.resettable = true;
  struct Case {
    const char* name;
    bool on_mark;
    int presses;
    bool want;
  };
  for (const Case c : {Case{"reset mark", true, 1, true}, Case{"double press on the text", false, 2, true},
                       Case{"single press on the text", false, 1, false}}) {
    label_support::Harness h;
    Field f;
    f.publishes = scope::ResetFact{std::string("12 pt"), FIELD, true};
    // The first frame publishes the fact and the second can use it for the reset slot. The label
    // rectangle is then taken from the third, when the layout has the slot.
    for (int i = 0; i < 3; ++i) in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); });
    const gui::Rect l = f.decided->label_rect;
    // The mark sits at the right end of the label, so its case aims 2 points inside the right
    // edge. The text case aims 3 points inside the left edge, away from the mark. Both use the
    // middle of the height: for a label from y 20 to 50 that is 35.
    const gui::Pos2 at = c.on_mark ? gui::Pos2{l.max.x - 2.0F, (l.min.y + l.max.y) / 2.0F}
                                   : gui::Pos2{l.min.x + 3.0F, (l.min.y + l.max.y) / 2.0F};
    bool reset = false;
    // The pointer arrives in a frame of its own, before any button goes down.
    in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); }, {move(at)});
    // Each press takes two frames, one with the button down and one with it released, so a double
    // press takes four.
    for (int i = 0; i < c.presses; ++i) {
      in_frame(h, [&](gui::Ui& ui, const Env& env) { f.run(ui, env, s); }, {press(at, true)});
      in_frame(h, [&](gui::Ui& ui, const Env& env) {
        f.run(ui, env, s);
        // shown is overwritten on each run, so the answers of all releases are gathered here.
        // Otherwise only the last one would count.
        reset = reset || f.shown.reset;
      }, {press(at, false)});
      // Checked after each release, also when no reset is due; then both sides must be false.
      EXPECT_EQ(f.whole_reset, f.shown.reset) << c.name << ": the field receives the reset in the same pass";
    }
    EXPECT_EQ(reset, c.want) << c.name;
  }
}

TEST(LabelStep, HiddenLabelsWithAMarkKeepALeafAndInsideLabelsHaveNone) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    lp::SideLabel hid = side(column(), hidden());
    auto r = request(hid);
    r.mark = {14, 14};
    const step::Decided with_mark = step::decide_step(ui, env, r);
    ASSERT_TRUE(with_mark.leaf);
    EXPECT_FALSE(with_mark.leaf->show_text);
    EXPECT_FALSE(with_mark.leaf->colon_text);
    EXPECT_EQ(props_text(with_mark.leaf->common().tooltip), "Font size") << "the text becomes its tooltip";
    EXPECT_FLOAT_EQ(with_mark.mark_rect.width(), 14.0F);

    // With neither text nor mark there is nothing to draw beside the field, so the leaf is absent
    // and the field gets the whole rectangle.
    r.mark = {};
    const step::Decided without = step::decide_step(ui, env, r);
    EXPECT_FALSE(without.leaf);
    EXPECT_EQ(without.field_rect, r.rect);

    // A glyph placed inside is drawn by the field itself, so the step has no leaf to build for it.
    lp::SideLabel in = side(inside(), text_glyph("W"));
    EXPECT_FALSE(step::decide_step(ui, env, request(in)).leaf);

    // A tooltip set on the side label takes precedence over the hidden text, which would otherwise
    // be used as in the first case.
    lp::SideLabel tipped = side(column(), hidden());
    tipped.tooltip = tovrin_ui_contract::contract::TooltipSpec{lp::Label::text("Own tip"), {}};
    auto t = request(tipped);
    t.mark = {14, 14};
    EXPECT_EQ(props_text(step::decide_step(ui, env, t).leaf->common().tooltip), "Own tip");

    lp::SideLabel col = side(column());
    // A visible label in a column does get its separator, in contrast to the hidden one at the top
    // of this test.
    const auto colon = step::decide_step(ui, env, request(col)).leaf->colon_text;
    ASSERT_TRUE(colon);
    EXPECT_EQ(*colon, "Font size:");
  });
}

TEST(LabelStep, HiddenLabelsInALabelsColumnIndentTheirFieldWhenWideEnough) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    namespace cg = tovrin_ui_contract::layout::column_group;
    const float gap = lp::label_gap(env);
    // Opens a group whose "labels" column is 80 wide. It has to stay open during both decisions,
    // since that width is what the hidden label indents by.
    auto group = cg::ColumnGroup::open_scope(ui.ctx(), cg::group_id(gui::Id::make("form")),
                                             cg::Widths{{cg::ColumnKey::named("labels"), 80.0F}});
    lp::SideLabel hid = side(column(), hidden());
    auto wide = request(hid);
    // The rectangle is 400 wide. The column, the gap and the least field width of 120 need 200
    // plus the gap, so the indent fits and the field starts at 20 + 80 + gap.
    EXPECT_FLOAT_EQ(step::decide_step(ui, env, wide).field_rect.min.x, 20.0F + 80.0F + gap);
    auto narrow = request(hid, {{20, 20}, {200, 50}});
    // Only 180 are available here, less than the 200 plus gap needed, so the indent is dropped and
    // the field starts at the left edge of the rectangle.
    EXPECT_FLOAT_EQ(step::decide_step(ui, env, narrow).field_rect.min.x, 20.0F) << "80 + gap + 120 > 180";
    cg::ColumnGroup::close_scope(std::move(group));
  });
}

TEST(FieldLabel, JoinsTheNoteAndTheDescription) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui&, const Env& env) {
    struct Case {
      std::optional<lp::Label> note;
      std::optional<lp::Label> notes;
      // std::nullopt stands for no description at all, as opposed to an empty one.
      std::optional<std::string> want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {lp::Label::text("In points"), std::nullopt, "In points"},
        {std::nullopt, lp::Label::text("Applies to body text"), "Applies to body text"},
        {lp::Label::text("In points"), lp::Label::key("form.desc", "Applies to body text"),
         "In points. Applies to body text"},
    };
    for (const Case& c : cases) {
      lp::SideLabel s = side(column());
      s.note = c.note;
      auto r = request(s);
      // The request gets a pointer into the table row, which outlives it. The pointer is left
      // alone when the row has no description.
      if (c.notes) r.notes = &*c.notes;
      // With both texts present the note comes first, followed by a full stop and a space. The
      // keyed label contributes its fallback text.
      const auto f = step::field_label(env, r, gui::Id::make("l"), {});
      EXPECT_EQ(f.text, "Font size");
      EXPECT_EQ(f.description, c.want);
    }
  });
}

// access builds its answer from the current members, so setting link between two calls is enough
// to change the role.
TEST(LabelLeafAccess, LinkLabelsReportTheLinkRole) {
  tovrin_ui_contract::contract::label::leaf::LabelLeaf l;
  l.spoken = "Learn more";
  EXPECT_EQ(l.access().role, gui::access::Role::Label);
  EXPECT_EQ(l.access().label, "Learn more");
  l.link = true;
  EXPECT_EQ(l.access().role, gui::access::Role::Link);
}

TEST(LabelStep, BadTextsStayInsideTheirRectangles) {
  // One word without a space, so there is no word boundary at which it could be wrapped.
  const std::string long_text(600, 'w');
  const std::string rtl_text = "\u0627\u0644\u062D\u062C\u0645 \u0627\u0644\u0627\u0641\u062A\u0631\u0627\u0636\u064A "
                               "\u0644\u0644\u062E\u0637 \u0641\u064A \u0627\u0644\u0645\u0633\u062A\u0646\u062F";
  struct Case {
    const char* name;
    lp::LabelPlace place;
    std::string text;
  };
  const Case cases[] = {
      {"empty column", column(), ""},         {"long column", column(), long_text},
      {"long after", after(), long_text},     {"long above", above(), long_text},
      {"right to left", column(), rtl_text},  {"right to left after", after(), rtl_text},
  };
  for (const Case& c : cases) {
    label_support::Harness h;
    // The side label and the own label are declared outside the frame, because the request holds
    // pointers to both.
    lp::SideLabel s = side(c.place);
    const lp::Label own = lp::Label::shared(std::make_shared<const std::string>(c.text));
    std::vector<gui::Rect> texts;
    gui::Rect label{};
    // Rectangles are cleared after each frame, so only the shapes of the second one are judged,
    // when the first has already left its state in the context.
    for (int i = 0; i < 2; ++i) {
      const auto out = h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          const Env env = Env::of(ui);
          auto r = request(s, {{20, 20}, {320, 60}});
          r.own_label = &own;
          step::Decided d = step::decide_step(ui, env, r);
          label = d.label_rect;
          // No field body is passed, so no field can add text of its own to the collected shapes.
          step::show(ui, env, r, std::move(d), std::nullopt);
          scope::finish(ctx, FIELD, std::nullopt);
        });
      });
      texts.clear();
      for (const auto& layer : out.layers) {
        for (const auto& clipped : layer.shapes) {
          // The rectangle of a galley is relative to the position of the text, so the two are
          // added to get screen coordinates. A text at x 20 with a galley from 0 to 90 covers 20
          // to 110.
          if (const auto* t = std::get_if<gui::shape::Text>(&clipped.shape.v)) {
            texts.push_back(gui::Rect{{t->pos.x + t->galley->rect.min.x, t->pos.y + t->galley->rect.min.y},
                                      {t->pos.x + t->galley->rect.max.x, t->pos.y + t->galley->rect.max.y}});
          }
        }
      }
    }
    // The row spans x 20 to 320, and the small margin absorbs float rounding.
    EXPECT_LE(label.max.x, 320.0F + 0.01F) << c.name;
    EXPECT_GE(label.min.x, 20.0F - 0.01F) << c.name;
    // Texts are held against the label rectangle, not the whole row, so a label running into its
    // field fails too. Only the horizontal edges are checked, with half a point of tolerance.
    for (const gui::Rect& t : texts) {
      EXPECT_GE(t.min.x, label.min.x - 0.5F) << c.name;
      EXPECT_LE(t.max.x, label.max.x + 0.5F) << c.name;
    }
    // The loop above passes when no text was drawn. This makes sure that a label with text put
    // something on the screen.
    if (!c.text.empty()) {
      EXPECT_FALSE(texts.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace label_step_test

namespace label_step_flow_test {
namespace {

namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;
namespace scope = tovrin_ui_contract::runtime::access::scope;
using namespace label_support;

// One row has a leaf and runs its field through show_leaf. The other has none, so the callback is
// not called and the caller has to run the field in the rectangle it gets back.
TEST(FlowLeafLabels, MoveDownByTheOffsetAndLeaveALeaflessFieldToTheCaller) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env& env) {
    const lp::Label own = lp::Label::text("Nightly builds");
    const gui::Id check = gui::Id::make("label_step_flow_test.check");
    struct Case {
      const char* name;
      lp::SideLabel side;
      bool field_runs;
    };
    const Case cases[] = {{"labelled", side(after()), true}, {"hidden without a mark", side(after(), hidden()), false}};
    for (const Case& c : cases) {
      // The flow leaf points at own and at the row, both of which outlive the call.
      step::FlowLeaf flow{{{10, 10}, {300, 30}}, check, &own, &c.side, {}};
      step::LabelRequest base;
      base.least = 16.0F;
      base.room = 290.0F;
      base.centre = true;
      base.offers_claim = true;
      // Stays empty unless the callback runs, so it records both whether and where the field was
      // shown.
      std::optional<gui::Rect> ran;
      const step::LeafPlaced placed =
          step::show_leaf(ui, env, flow, base, [&](gui::Ui&, gui::Rect at) { ran = at; }, 5.0F);
      EXPECT_EQ(ran.has_value(), c.field_runs) << c.name;
      // The rectangle starts at y 10 and the offset is 5, which gives 15. This holds in both rows,
      // so a caller that runs the field itself already gets the moved position.
      EXPECT_FLOAT_EQ(placed.shown.field.min.y, 15.0F) << c.name;
      if (ran) {
        EXPECT_EQ(*ran, placed.shown.field) << c.name;
        EXPECT_GE(placed.shown.label.min.y, 15.0F) << c.name;
        // The label id is derived from the child id "label.field" and not from the id of the check
        // itself; the same child id is used to finish the scope below.
        EXPECT_EQ(placed.label_id, step::leaf_id(check.with("label.field"))) << c.name;
      }
      scope::finish(ui.ctx(), check.with("label.field"), std::nullopt);
    }
  });
}

TEST(LabelsInColumns, VerticalUisLayLabelsOutInAColumn) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env&) {
    // Both children come from one parent and differ only in their layout, so the answer can depend
    // on nothing else here.
    gui::Ui down = ui.new_child(gui::UiBuilder{}.with_layout(gui::Layout::top_down()));
    gui::Ui across = ui.new_child(gui::UiBuilder{}.with_layout(gui::Layout::left_to_right()));
    EXPECT_TRUE(step::in_column(down));
    EXPECT_FALSE(step::in_column(across));
  });
}

}  // namespace
}  // namespace label_step_flow_test

namespace label_leaf_caps_test {
namespace {

namespace leaf = tovrin_ui_contract::contract::label::leaf;
namespace text = tovrin_ui_contract::primitives::text;
using namespace label_support;

TEST(LabelLeafCaps, ACapsLookLaysTheTextOutUpperCasedByFullCaseMapping) {
  label_support::Harness h;
  in_frame(h, [&](gui::Ui& ui, const Env&) {
    leaf::LabelStyle caps;
    caps.text.role = text::role::CAPTION_CAPS;
    leaf::LabelStyle plain;
    plain.text.role = text::role::CAPTION;
    // Measures the text on one unlimited line. A finite width could wrap it, and then the width
    // would no longer stand for the whole text.
    const auto width = [&](std::string_view t, const leaf::LabelStyle& s) {
      leaf::LabelLeaf l;
      l.text = tovrin_ui_contract::contract::props::Label::text(t);
      return l.lay_out(ui.ctx(), s, false, std::numeric_limits<float>::infinity(), false).size.x;
    };
    // Setting the text role is enough to make it a caps style; no other member is changed.
    EXPECT_TRUE(caps.caps());
    // "ß" becomes "SS" under full case mapping.
    EXPECT_FLOAT_EQ(width("stra\u00DFe", caps), width("STRASSE", plain));
    // The reverse check: the same word in the plain style must be narrower, so a layout that
    // upper-cased everything would fail here.
    EXPECT_GT(width("stra\u00DFe", caps), width("stra\u00DFe", plain));
  });
}

}  // namespace
}  // namespace label_leaf_caps_test
