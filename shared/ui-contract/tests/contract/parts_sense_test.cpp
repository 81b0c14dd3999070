// Parts and the sense steps: declarations and part states, the decisions of the sense step (sense
// flags, wheel takers, scroll-bar proposals, findings), and components with parts run through the
// real driver in headless frames with synthetic pointer input.

#include <gtest/gtest.h>

#include <functional>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <optional>
#include <string>
#include <tovrin_ui_testing/harness.hpp>
#include <vector>

#include "leaves.hpp"
#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/cx/pointer.hpp"
#include "tovrin_ui_contract/contract/items/press.hpp"
#include "tovrin_ui_contract/contract/items/rows.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "contract/run/sense.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"

namespace parts_sense_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace cx = contract::cx;
namespace sense = contract::run::sense;
namespace runtime = tovrin_ui_contract::runtime;
using primitives_phase = tovrin_ui_contract::runtime::sensing::Phase;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using tovrin_ui_testing::Harness;

// These keys name the parts in the tests below. A key alone is the part itself, and a key with an
// index is one item of it, so ROW with index 3 and ROW with index 4 have separate results.
constexpr PartKey FACE{"face"};
constexpr PartKey ROW{"row"};
constexpr PartKey EDGE{"edge"};
constexpr PartKey BAR{"bar"};

// ---- Declarations and part states ----

TEST(PartsDecls, PartStartsWithTheDeclaredDefaultsAndKeepsTheLastTooltip) {
  Harness h(Harness::Runtime::Bare);
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      cx::PartsStep step;
      cx::PartsCx p(step, ui, {});
      (void)p.part(FACE, gui::Rect{{0, 0}, {10, 10}});
      (void)p.part(PartRef{ROW, 3}, gui::Rect{{0, 10}, {10, 20}})
          .sense(Sense::CLICK)
          .tooltip(contract::props::Label::text("first"))
          .tooltip(contract::props::Label::text("second"));
      (void)p.part(FACE, gui::Rect{{0, 0}, {10, 10}});
      // Declaring FACE a second time adds a third entry instead of merging with the first. The
      // extras list grows in step with the declarations, so one index reads both.
      ASSERT_EQ(step.decls.decls.size(), 3U);
      ASSERT_EQ(step.decls.extras.size(), 3U);
      // The first FACE was declared with no builder calls, so what it holds here are the defaults
      // a part starts from: hover sensing, the Body hit level and no index.
      const cx::PartDecl& face = step.decls.decls[0];
      EXPECT_EQ(face.sense, Sense::HOVER);
      EXPECT_EQ(face.priority.level, tovrin_behavior::hit::HitLevel::Body);
      EXPECT_FALSE(face.index.has_value());
      EXPECT_FALSE(face.over || face.inactive || face.held || face.exact || face.drag_to_root);
      EXPECT_EQ(face.stacking, 0U);
      EXPECT_EQ(step.decls.decls[1].index, std::optional<std::uint64_t>(3));
      // The tooltip sits in the extras entry with the same index as its declaration. The later of
      // the two tooltip calls replaces the earlier one.
      ASSERT_TRUE(step.decls.extras[1].tooltip);
      EXPECT_EQ(*step.decls.extras[1].tooltip->main.static_text(), "second");
      EXPECT_FALSE(step.decls.extras[0].tooltip);
    });
  });
}

TEST(PartsDecls, TooltipsCompareByTextsAndOptions) {
  using contract::props::Label;
  // This is the reference the cases are compared with: a main text, no disabled text and the
  // default options.
  const contract::TooltipSpec plain{Label::text("Tip"), {}};
  struct Case {
    const char* name;
    contract::TooltipSpec other;
    bool same;
  };
  const std::vector<Case> cases{
      {"same text", {Label::text("Tip"), {}}, true},
      {"other text", {Label::text("Other"), {}}, false},
      {"a disabled text besides", {Label::text("Tip"), Label::text("Off")}, false},
      {"at the pointer", {Label::text("Tip"), {}, 1}, false},
      {"instant", {Label::text("Tip"), {}, 0, true}, false},
  };
  // Apart from the first, the cases differ from the plain tooltip in one respect each, so a
  // failure points at the field the comparison misses.
  for (const auto& c : cases) EXPECT_EQ(cx::same_tooltip(plain, c.other), c.same) << c.name;
}

TEST(PartsGroup, NestsOnlyUnderAGroupThatNamesTheEnclosingOne) {
  Harness h;
  const gui::Id owner = gui::Id::from_hash(0x77);
  // This id is never registered as a group, which the last expectation relies on.
  const gui::Id outer = gui::Id::from_hash(0x78);
  h.frame([&](const gui::Context& c) {
    const gui::Id own = cx::parts_group(c, owner, std::nullopt);
    // With no enclosing group the owner gets a group id of its own. It must differ from the
    // owner's id, and it must not change between calls in a frame, since parts are looked up under
    // it.
    EXPECT_NE(own, owner);
    EXPECT_EQ(cx::parts_group(c, owner, std::nullopt), own) << "stable across calls";
    // No such group registered under the enclosing one: the parts register in the enclosing group.
    EXPECT_EQ(cx::parts_group(c, owner, outer), outer);
  });
}

// An empty result means the part left nothing in the result map, as an undeclared part does. The
// expected state lists, in order, the flags, the hover amount, the press amount, the on amount and
// the mode.
struct StateCase {
  const char* name;
  bool enabled;
  bool veiled;
  std::optional<cx::PartResult> result;
  bool lit;
  cx::PartState want;
};

// Fields not named here keep their defaults, so tests that need a pointer position or a click
// count set them on the returned result.
cx::PartResult result_with(primitives_phase phase, bool lit = false, bool held = false, bool inactive = false,
                           std::uint32_t flags = 0) {
  cx::PartResult r;
  r.press.phase = phase;
  r.lit = lit;
  r.held = held;
  r.inactive = inactive;
  r.flags.bits = flags;
  return r;
}

TEST(PartsState, ModesAmountsAndFlags) {
  using P = primitives_phase;
  using S = tovrin_theme::stateful::State;
  // The amounts and the mode are decided separately. A veiled component that is disabled still
  // reports full hover and press amounts but rests in mode, and an inactive part keeps hover 1
  // while its mode is Disabled. Of the flag bits, 0x2 and 0x4 raise the on amount to 1, and 0x8
  // passes through without doing so.
  const std::vector<StateCase> cases{
      {"undeclared rests", true, false, std::nullopt, false, {0, 0, 0, 0, S::Rest}},
      {"undeclared in a disabled component", false, false, std::nullopt, false, {0, 0, 0, 0, S::Disabled}},
      {"disabled but veiled", false, true, result_with(P::Pressed, true), false, {0, 1, 1, 0, S::Rest}},
      {"hovered", true, false, result_with(P::None, true), false, {0, 1, 0, 0, S::Hovered}},
      {"lit by the caller", true, false, result_with(P::None), true, {0, 1, 0, 0, S::Hovered}},
      {"pressed", true, false, result_with(P::Pressed), false, {0, 0, 1, 0, S::Pressed}},
      {"dragging", true, false, result_with(P::Dragging), false, {0, 0, 1, 0, S::Pressed}},
      {"released is still pressed in its pass", true, false, result_with(P::Released), false, {0, 0, 1, 0, S::Pressed}},
      {"held without a press", true, false, result_with(P::None, false, true), false, {0, 0, 1, 0, S::Pressed}},
      {"inactive in an enabled component",
       true,
       false,
       result_with(P::None, true, false, true),
       false,
       {0, 1, 0, 0, S::Disabled}},
      {"checked is on", true, false, result_with(P::None, false, false, false, 0x2), false, {0x2, 0, 0, 1, S::Rest}},
      {"mixed is on", true, false, result_with(P::None, false, false, false, 0x4), false, {0x4, 0, 0, 1, S::Rest}},
      {"expanded is not on", true, false, result_with(P::None, false, false, false, 0x8), false, {0x8, 0, 0, 0, S::Rest}},
  };
  Harness h(Harness::Runtime::Bare);
  contract::CxCore core{h.ctx()};
  contract::run::RunFacts facts;
  // The core keeps a pointer to these facts, so changing them in the loop changes what the next
  // call sees. They have to outlive the core's use of them.
  core.facts = &facts;
  for (const auto& c : cases) {
    // The core is shared by the cases, so the previous result is dropped first. Without this the
    // undeclared cases would read a leftover result.
    core.part_results.clear();
    if (c.result) core.part_results[PartRef{FACE, std::nullopt}] = *c.result;
    facts.enabled = c.enabled;
    core.veiled = c.veiled;
    // The fields are the focused part, whether the component is focused, whether focus is visible,
    // and a stamp holding the current focus write count. No focus is set here, so the flags in the
    // expected states come from the result alone.
    core.focus = {std::nullopt, false, false, runtime::focus::WRITES.load()};
    EXPECT_EQ(cx::part_state_lit(core, PartRef{FACE, std::nullopt}, c.lit), c.want) << c.name;
  }
}

TEST(PartsState, FocusCountsOnlyForTheSamePartAndItem) {
  Harness h(Harness::Runtime::Bare);
  contract::CxCore core{h.ctx()};
  contract::run::RunFacts facts;
  core.facts = &facts;
  // Both rows get the same default result, so a difference between their flags can come from focus
  // only.
  core.part_results[PartRef{ROW, 3}] = {};
  core.part_results[PartRef{ROW, 4}] = {};
  const std::uint64_t now = runtime::focus::WRITES.load();
  // Focus is on item 4. Item 3 shares the key ROW, so this fails if the comparison looks at the
  // key and leaves out the index.
  core.focus = {PartRef{ROW, 4}, true, false, now};
  EXPECT_EQ(cx::part_state_lit(core, PartRef{ROW, 3}, false).flags, 0U);
  EXPECT_EQ(cx::part_state_lit(core, PartRef{ROW, 4}, false).flags, cx::STATE_FOCUSED);
  // Visible focus adds a second bit to the focused one and does not replace it.
  core.focus = {PartRef{ROW, 4}, true, true, now};
  EXPECT_EQ(cx::part_state_lit(core, PartRef{ROW, 4}, false).flags, cx::STATE_FOCUSED | cx::STATE_FOCUS_VISIBLE);
  // A component whose stop is not focused shows no focus on its parts.
  core.focus = {PartRef{ROW, 4}, false, true, now};
  // The part matches and the visible bit is set, yet the flags stay 0: without the component's own
  // focus neither bit is shown.
  EXPECT_EQ(cx::part_state_lit(core, PartRef{ROW, 4}, false).flags, 0U);
}

TEST(PartsState, ScrollBarThumbLightsWithItsTrack) {
  Harness h(Harness::Runtime::Bare);
  contract::CxCore core{h.ctx()};
  contract::run::RunFacts facts;
  core.facts = &facts;
  core.focus.stamp = runtime::focus::WRITES.load();
  // Index 0 of the bar's key is the thumb, and the key without an index is the track. The thumb's
  // result is at rest throughout the test, so the changes below come from the track.
  core.part_results[PartRef{BAR, 0}] = {};
  EXPECT_EQ(cx::scroll_bar_state(core, BAR).mode, tovrin_theme::stateful::State::Rest);
  core.part_results[PartRef{BAR, std::nullopt}] = result_with(primitives_phase::None, true);
  EXPECT_EQ(cx::scroll_bar_state(core, BAR).mode, tovrin_theme::stateful::State::Hovered);
  // The track is not marked as lit this time, only held, and the hover amount is still full. The
  // bar therefore stays lit while a press on its track lasts.
  core.part_results[PartRef{BAR, std::nullopt}] = result_with(primitives_phase::Held);
  EXPECT_EQ(cx::scroll_bar_state(core, BAR).hover, 1.0F);
}

// ---- Decisions of the sense step ----

TEST(SenseFlags, Table) {
  // This set is both the requested flags and the slot's flags in most cases, so what is missing
  // from a result was taken away by the case's switches.
  const Sense click_focus = Sense::CLICK | Sense::FOCUS | Sense::HOVER;
  struct Case {
    const char* name;
    sense::FlagInputs in;
    Sense want;
  };
  // After the two sense sets, the switches are by position: shows nothing, enabled, command,
  // disabled tip, command note, inert. Inert drops CLICK and FOCUS but keeps HOVER and DRAG. A
  // command turns TAKE_FOCUS into KEEP_FOCUS. A disabled component falls back to HOVER, and a
  // disabled tip lets it keep FOCUS as well.
  const std::vector<Case> cases{
      {"enabled takes the slot", {click_focus, click_focus}, click_focus},
      {"shows nothing", {click_focus, click_focus, true}, Sense::HOVER},
      {"disabled", {click_focus, click_focus, false, false}, Sense::HOVER},
      {"disabled with a disabled tip",
       {click_focus, click_focus, false, false, false, true},
       Sense::HOVER | Sense::FOCUS},
      {"disabled with a command note", {click_focus, Sense::CLICK, false, false, false, false, true}, Sense::HOVER},
      {"command keeps focus",
       {Sense::CLICK | Sense::TAKE_FOCUS, {}, false, true, true},
       Sense::CLICK | Sense::KEEP_FOCUS},
      {"inert",
       {click_focus | Sense::DRAG, click_focus, false, true, false, false, false, true},
       Sense::HOVER | Sense::DRAG},
  };
  for (const auto& c : cases) EXPECT_EQ(sense::sense_flags(c.in), c.want) << c.name;
}

TEST(SenseWheel, TakerTable) {
  struct Case {
    const char* name;
    contract::Shape shape;
    Sense flags;
    bool bound;
    bool passes;
    std::uint8_t setting;
    // When this is false no taker is returned, and the axis and gate columns after it are not
    // compared.
    bool registers;
    bool h, v, z;
    bool gated;
  };
  using S = contract::Shape;
  // A bound leaf without wheel flags gets a vertical taker that is never gated, even with setting
  // 1. With wheel flags, setting 0 leaves the gate to other facts: a bound WHEEL_X is open, while
  // an unbound WHEEL or a bound WHEEL_ZOOMS_VIEW is gated. Setting 1 closes the gate and setting 2
  // opens it. A body needs WHEEL or WHEEL_X to register, and a collection does not register even
  // with WHEEL.
  const std::vector<Case> cases{
      {"bound leaf without wheel flags", S::Leaf, Sense::CLICK, true, false, 0, true, false, true, false, false},
      {"bound without flags ignores the refusing setting", S::Leaf, {}, true, false, 1, true, false, true, false, false},
      {"wheel-passes bound leaf", S::Leaf, {}, true, true, 0, false, false, false, false, false},
      {"unbound leaf without flags", S::Leaf, {}, false, false, 0, false, false, false, false, false},
      {"WHEEL takes every axis, unbound refuses", S::Leaf, Sense::WHEEL, false, false, 0, true, true, true, true, true},
      {"bound WHEEL_X accepts", S::Leaf, Sense::WHEEL_X, true, false, 0, true, true, false, false, false},
      {"setting 1 refuses", S::Leaf, Sense::WHEEL_Y, true, false, 1, true, false, true, false, true},
      {"setting 2 accepts", S::Leaf, Sense::WHEEL_ZOOMS_VIEW, true, false, 2, true, false, false, false, false},
      {"zooms the view only", S::Leaf, Sense::WHEEL_ZOOMS_VIEW, true, false, 0, true, false, false, false, true},
      {"body needs WHEEL or WHEEL_X", S::Body, Sense::WHEEL_Y, true, false, 0, false, false, false, false, false},
      {"body with WHEEL_X", S::Body, Sense::WHEEL_X, true, false, 0, true, true, false, false, false},
      {"collection with a wheel flag", S::Collection, Sense::WHEEL, true, false, 0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    sense::WheelInputs in;
    in.id = gui::Id::from_hash(7);
    in.rect = {{0, 0}, {10, 10}};
    in.shape = c.shape;
    in.flags = c.flags;
    in.bound = c.bound;
    in.wheel_passes = c.passes;
    // The table holds the setting as a plain number, so its rows depend on the numeric values of
    // the enum.
    in.setting = static_cast<sense::WheelSetting>(c.setting);
    const auto t = sense::wheel_taker(in);
    ASSERT_EQ(t.has_value(), c.registers) << c.name;
    // This also keeps the reads below from dereferencing an empty optional.
    if (!t) continue;
    EXPECT_EQ(t->horizontal, c.h) << c.name;
    EXPECT_EQ(t->vertical, c.v) << c.name;
    EXPECT_EQ(t->zoom, c.z) << c.name;
    EXPECT_EQ(t->gated, c.gated) << c.name;
    // The inputs say nothing about the notch, so the same step of 40 points is expected whichever
    // flags or shape the case has.
    EXPECT_EQ(t->notch, tovrin_behavior::wheel::WheelNotch::points(40.0F)) << c.name;
  }
  sense::WheelInputs none;
  // Being bound is enough to give a leaf a taker in the table above. A component that shows
  // nothing gets none despite it.
  none.shows_nothing = true;
  none.bound = true;
  EXPECT_FALSE(sense::wheel_taker(none));
}

// The content is 200 long and the view 100, on a track of 100 points, so offsets map to thumb
// positions at half scale. Offset 60 gives a view of 60 to 160 and a thumb from 30 to 80.
cx::ScrollBarDecl bar_of(double offset) {
  cx::ScrollBarDecl b;
  b.name = BAR;
  b.track = {{0, 0}, {10, 100}};
  b.min = 0;
  b.max = 200;
  b.offset = offset;
  b.end = offset + 100;  // half the content in view
  b.min_thumb = 10;
  // The track is half as long as the content, hence the division by 2. The thumb's length of 50
  // follows from the same ratio, as half of the content is in view.
  const float top = static_cast<float>(offset / 2.0);
  b.thumb = {{0, top}, {10, top + 50}};
  return b;
}

TEST(SenseScrollBar, ProposalTable) {
  // The drag runs from y 10 to y 20. The proposal uses this distance from the origin, not the
  // pointer's position on the track.
  cx::PartResult drag = result_with(primitives_phase::Dragging);
  drag.press.origin = {5, 10};
  drag.press.at = {5, 20};
  cx::PartResult below = result_with(primitives_phase::Pressed);
  // y 90 is below the thumb at both offsets used with this press: the thumb ends at 50 for offset
  // 0 and at 80 for offset 60.
  below.press.origin = {5, 90};
  cx::PartResult second = below;
  second.press.clicks = 2;

  // A thumb dragged 10 points along a 100-point track, half in view: 10 × (200 - 100) / 50.
  auto p = sense::scroll_proposal(bar_of(0), nullptr, &drag);
  EXPECT_TRUE(p.pointer);
  EXPECT_DOUBLE_EQ(p.pointer_range.first, 20.0);
  // The end moves together with the start, so the view keeps its length of 100.
  EXPECT_DOUBLE_EQ(p.pointer_range.second, 120.0);

  p = sense::scroll_proposal(bar_of(0), &below, nullptr);
  EXPECT_TRUE(p.pointer);
  // A press past the thumb moves the view by its own length: 0 to 100 becomes 100 to 200.
  EXPECT_EQ(p.pointer_range, (std::pair{100.0, 200.0}));
  // At the end the page clamps.
  p = sense::scroll_proposal(bar_of(60), &below, nullptr);
  // A full page from 60 would start at 160 and run past the content. The start is held at 200 -
  // 100 = 100, so the view still has its full length.
  EXPECT_EQ(p.pointer_range, (std::pair{100.0, 200.0}));
  // A second click of a run does not page.
  EXPECT_FALSE(sense::scroll_proposal(bar_of(0), &second, nullptr).pointer);

  // The track's middle (50) lies at the thumb's edge at offset 0: no access step.
  EXPECT_FALSE(sense::scroll_proposal(bar_of(0), nullptr, nullptr).access);
  // At offset 100 the thumb's top edge is the track's middle: still inside.
  EXPECT_FALSE(sense::scroll_proposal(bar_of(100), nullptr, nullptr).access);
  // At offset 120 the thumb spans 60 to 110, so the track's middle at 50 lies above it. The access
  // step pages back by one view, from 120 to 20. It needs no pointer result, as it is worked out
  // from the bar's geometry.
  p = sense::scroll_proposal(bar_of(120), nullptr, nullptr);
  EXPECT_TRUE(p.access);
  EXPECT_EQ(p.access_range, (std::pair{20.0, 120.0}));

  // A reversed horizontal bar pages the other way.
  cx::ScrollBarDecl h = bar_of(0);
  h.vertical = false;
  // In a reversed bar offset 0 puts the thumb at the far end, here x 50 to 100, and offsets grow
  // towards the left.
  h.reversed = true;
  h.track = {{0, 0}, {100, 10}};
  h.thumb = {{50, 0}, {100, 10}};
  cx::PartResult left = result_with(primitives_phase::Pressed);
  // x 10 is left of the thumb. On a bar that is not reversed this would page towards the minimum,
  // but here it pages forward from 0 to 100.
  left.press.origin = {10, 5};
  p = sense::scroll_proposal(h, &left, nullptr);
  EXPECT_EQ(p.pointer_range, (std::pair{100.0, 200.0}));
}

TEST(SenseFinding, PointerPartsWithoutAKeyboardPath) {
  cx::Decls d;
  // The returned reference is used up within the statement that made it, before the next push adds
  // another entry.
  const auto add = [&](PartKey key, Sense s) -> cx::PartExtras& {
    cx::PartDecl decl;
    decl.key = key;
    decl.sense = s;
    return d.push(decl).second;
  };
  add(PartKey{"hover"}, Sense::HOVER);                               // 0: no pointer action
  add(PartKey{"stop"}, Sense::CLICK).stop = true;                    // 1
  add(PartKey{"cmd"}, Sense::DRAG).command = "copy";                 // 2
  add(PartKey{"via_stop"}, Sense::CLICK).proxy = PartKey{"stop"};    // 3
  // A proxy counts only when the part it names can be reached by keyboard. The hover part is
  // neither a stop nor tied to a command, so pointing at it does not help.
  add(PartKey{"via_plain"}, Sense::CLICK).proxy = PartKey{"hover"};  // 4
  add(PartKey{"bare"}, Sense::DRAG);                                 // 5
  // The positions match the order of the pushes above. The hover part at 0 is not reported
  // although it has no keyboard path, because it takes no pointer action that would need one.
  const std::vector<bool> want{false, false, false, false, true, true};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(cx::lacks_keyboard_path(d, i), want[i]) << i;
}

// ---- Through the driver ----

// What a test component saw in its update step.
struct Seen {
  // The fields are copies taken during update, so a test can read them after the frame has ended.
  // They keep the values of the last update that ran.
  contract::PointerStates states{};
  contract::Activation activation{};
  contract::PartResultMap parts{};
  std::vector<cx::ScrollProposal> proposals{};
  std::optional<cx::Cursor> cursor{};
  Sense registered{};
  gui::Rect rect{};
  gui::Rect visible{};
  contract::PartList layer_parts{};
  std::optional<cx::pointer::DoubleClicked> double_clicked{};
  cx::pointer::Hover hover{};
  bool gesture_held = false;
  std::optional<PartRef> reset_part{};
};

// Drags are matched by this C++ type. The number travels with the drag, so a test can tell that
// the payload arrived and not merely that some drop took place.
struct Payload {
  int n = 0;
};
// No source starts a drag of this type, so a target that asks for it must stay without a drop.
struct Other {};

// One component serves the driver tests, and its public fields switch behavior on. It senses HOVER
// by itself, so clicks and drags reach it through its parts. The CheckBox role matters too: it is
// what the pointing hand cursor test relies on.
struct Partly : contract::Component<Partly> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "parts_sense_test::Partly",
      .role = tovrin_ui_contract::runtime::access::Role::CheckBox,
      .flags = contract::Flags{}.with(contract::Flag::DeclaresParts)};
  using Style = contract_leaves::TipStyle;
  using StyleKey = contract_leaves::TipKey;
  // The look plays no role in these tests, so it is borrowed from a leaf that already has a style.
  static tovrin_ui_contract::style::cache::Styled<Style> style(const StyleKey& k,
                                                               const tovrin_ui_contract::style::cx::StyleCx& c) {
    return contract_leaves::TipText::style(k, c);
  }

  // This is borrowed and must outlive the frame. With null, update still handles cursors, drags
  // and drops but records nothing.
  Seen* seen = nullptr;
  bool drags = false;            // starts a drag of a Payload when its face drag starts
  std::optional<int> accepts{};  // 1: a Payload target, 2: an Other target
  // A drop target is registered only when both this and the field above are set.
  std::optional<int>* dropped = nullptr;
  // A drop target that lies over the source is bare, so it adds no face of its own on top of the
  // source's face.
  bool bare = false;  // declares no parts
  std::optional<cx::Cursor> face_cursor{};
  std::optional<cx::Cursor> own_cursor{};
  bool hold_gesture = false;
  std::optional<std::uint32_t>* cell_flags = nullptr;  // the declared flags of cell 7
  // This runs first in update, so what it changes in the core is visible to the calls and copies
  // that follow.
  const std::function<void(gui::Ui&, contract::Cx<Partly>&)>* also = nullptr;

  gui::Vec2 measure(contract::MeasureCx<Partly>&) const { return {200.0F, 100.0F}; }
  Sense sense() const { return Sense::HOVER; }
  void parts(cx::PartsCx& p, contract::Cx<Partly>&) const {
    if (bare) return;
    // The positions follow the component's rect. For the usual (10, 10) to (210, 110), the face
    // covers x 10 to 60 and y 10 to 30, so the tests aim at (20, 15).
    const gui::Rect r = p.rect();
    auto face =
        p.part(FACE, {r.min, {r.min.x + 50, r.min.y + 20}}).sense(Sense::CLICK | Sense::DRAG).layer().resettable();
    // The face stays a named builder so that the cursor can be added on condition. Without one the
    // part has no cursor wish of its own.
    if (face_cursor) (void)std::move(face).cursor(*face_cursor);
    for (std::uint64_t i = 0; i < 3; ++i) {
      // Rows are 20 high and start below the face. With the component at y 10, row 1 begins at 10
      // + 20 + 20 = 50 and ends at 70.
      const float top = r.min.y + 20 + 20 * static_cast<float>(i);
      (void)p.part(PartRef{ROW, i}, {{r.min.x, top}, {r.min.x + 100, top + 20}}).sense(Sense::CLICK).layer().stop();
    }
    (void)p.part(EDGE, {{r.max.x - 10, r.min.y}, {r.max.x + 4, r.min.y + 10}}).sense(Sense::DRAG).priority(2).stop();
    // The edge part above reaches 4 points past the component's right side, unlike the other
    // parts. The bar starts 20 points down, so the two do not overlap.
    cx::ScrollBarDecl bar;
    bar.name = BAR;
    bar.track = {{r.max.x - 10, r.min.y + 20}, {r.max.x, r.max.y}};  // 80 points
    bar.thumb = {{r.max.x - 10, r.min.y + 20}, {r.max.x, r.min.y + 60}};
    bar.min = 0;
    bar.max = 200;
    bar.offset = 0;
    // Half of the 200 is in view, which matches a thumb of 40 points on the track of 80.
    bar.end = 100;
    bar.min_thumb = 10;
    p.scroll_bar(bar);
    // The cell is declared on request only, so the other tests keep the same set of parts. The
    // flags are read straight from the new declaration, before any sensing.
    if (cell_flags != nullptr) {
      *cell_flags = p.part(PartRef{PartKey("cell"), 7}, {{r.max.x - 30, r.max.y - 20}, {r.max.x - 20, r.max.y}})
                        .decl()
                        .flags.bits;
    }
  }
  void update(gui::Ui& ui, contract::Cx<Partly>& c) const {
    if (also != nullptr) (*also)(ui, c);
    // The sense step's own records, read as they stand.
    contract::CxCore& core = contract::internal::core_of(c);
    // The component's own wish has to be in place before the cursor is written in the next step,
    // or that step would not see it.
    if (own_cursor) c.set_cursor(*own_cursor, 5);
    cx::pointer::write_cursor(core);
    if (drags) {
      // There is no result when the component declared no face, hence the null check. The drag
      // starts in the one phase that marks its beginning, not again while it goes on.
      const auto* face = c.part(PartRef{FACE, std::nullopt});
      if (face != nullptr && face->press.phase == primitives_phase::DragStarted) {
        c.start_drag(Payload{7}, {});
      }
    }
    if (accepts && dropped != nullptr) {
      cx::pointer::DropSpec spec;
      spec.mark = {cx::pointer::DropMark::Into{{{0, 0}, {1, 1}}}};
      std::optional<cx::pointer::DropSpec> got;
      if (*accepts == 1) got = c.drop_target<Payload>(spec);
      if (*accepts == 2) got = c.drop_target<Other>(spec);
      // A spec comes back only when this target has something to take, so an empty optional in the
      // test means that no drop reached it. The value -1 would mean a drop without a payload of
      // the expected type.
      if (got) {
        const auto payload = runtime::drag::active<Payload>(c.ctx());
        *dropped = payload ? payload->n : -1;
      }
    }
    if (seen == nullptr) return;
    seen->states = c.states();
    seen->activation = c.activation();
    seen->parts = core.part_results;
    seen->proposals = core.scroll_proposals;
    seen->cursor = core.hover_cursor;
    seen->registered = core.registered_sense;
    seen->rect = core.rect;
    seen->visible = core.visible_rect;
    seen->layer_parts = core.layer_parts;
    seen->double_clicked = c.double_click();
    // This call has to come before the next line, which reads the part it leaves in the core.
    cx::pointer::reset_intent(core);
    seen->reset_part = core.reset_part;
    seen->hover = c.pointer_hover();
    if (hold_gesture) {
      using G = contract::values::Gesture<contract::values::NoValue>;
      const gui::Id gid = contract::values::gesture_id(c.id());
      // The gesture is marked as held anew in each pass before the gate runs. What can be recalled
      // afterwards therefore shows the gate's decision for this pass, not one left from an earlier
      // pass.
      core.stage->shown<G>(gid).held = true;
      cx::pointer::gesture_gate(core);
      seen->gesture_held = core.stage->recall<G>(gid).held;
    }
  }
};

// The ids are fixed so that a component keeps its state from frame to frame, although the tests
// build a new object each time. They also let a test derive the id of a part's widget.
constexpr gui::Id ONE = gui::Id::from_hash(0x9001);
constexpr gui::Id TWO = gui::Id::from_hash(0x9002);
constexpr gui::Id THREE = gui::Id::from_hash(0x9003);

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}

// A frame with the component at (10, 10), 50 ms after the last.
struct Scene {
  // The harness and the records live as long as the scene, so a press in one frame and its release
  // in a later one belong to the same interaction.
  Harness h;
  Seen seen;
  // This runs after the component in the same pass, so it can look at what the component has just
  // registered. What it publishes comes too late for that component's pass.
  std::function<void(gui::Ui&)> more{};
  std::optional<cx::Cursor> face_cursor{};
  std::optional<cx::Cursor> own_cursor{};
  bool hold_gesture = false;
  std::optional<std::uint32_t>* cell_flags = nullptr;
  std::function<void(gui::Ui&, contract::Cx<Partly>&)> also{};

  // The events are fed to this one frame. Tests send a move, a press and a release in separate
  // calls so that they can check the state after each of them.
  gui::Rect frame(std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    gui::Rect rect;
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
            Partly p;
            p.seen = &seen;
            p.face_cursor = face_cursor;
            p.own_cursor = own_cursor;
            p.hold_gesture = hold_gesture;
            p.cell_flags = cell_flags;
            // An empty function is not passed on, because update checks the pointer alone and
            // calling an empty std::function throws.
            if (also) p.also = &also;
            rect = std::move(p).id(ONE).show_at(ui, {{10, 10}, {210, 110}}).rect();
            if (more) more(ui);
          });
        },
        std::move(events));
    return rect;
  }
};

TEST(SenseRun, ClickOnTheFaceActivatesAndLeavesItsResult) {
  Scene s;
  // A first frame without events declares the parts before the pointer arrives.
  s.frame();
  s.frame({move(20, 15)});
  EXPECT_TRUE(s.seen.states.hovered);
  s.frame({button(20, 15, true)});
  EXPECT_TRUE(s.seen.states.down_on);
  s.frame({button(20, 15, false)});
  const auto face = s.seen.parts.find(PartRef{FACE, std::nullopt});
  ASSERT_NE(face, s.seen.parts.end());
  EXPECT_EQ(face->second.press.phase, primitives_phase::Released);
  EXPECT_TRUE(s.seen.states.clicked);
  // The activation is the component's, although the click landed on a part: a click on the face
  // counts as a click on the component.
  EXPECT_EQ(s.seen.activation.kind, contract::Activation::Kind::Click);
  EXPECT_EQ(s.seen.rect, (gui::Rect{{10, 10}, {210, 110}}));
  // The widget senses what its parts sense.
  EXPECT_TRUE(s.seen.registered.contains(Sense::CLICK | Sense::DRAG));
  // Parts with the layer flag in declaration order; the inline list spilled past two.
  ASSERT_EQ(s.seen.layer_parts.size(), 4U);
  // The face and the three rows carry the layer flag. The edge and the scroll bar do not, so they
  // are missing from this list.
  EXPECT_EQ(s.seen.layer_parts[0], (PartRef{FACE, std::nullopt}));
  EXPECT_EQ(s.seen.layer_parts[3], (PartRef{ROW, 2}));
}

TEST(SenseRun, APartsActivationIsByKeyboardPointerOrReaderInThatOrder) {
  using contract::PartActivation;
  using tovrin_behavior::intent::AccessRequest;
  using tovrin_behavior::intent::Intent;
  struct Case {
    const char* name;
    bool click_face;             // the pointer clicks the face this pass
    bool keyboard_on_row;        // a keyboard activation with row 1 focused
    bool reader_clicks_row;      // an untaken accessibility click for row 1
    // These are the expected answers for the face, for row 1 and for a key that was not declared.
    PartActivation face, row, undeclared;
  };
  const Case cases[] = {
      {"nothing", false, false, false, PartActivation::None, PartActivation::None, PartActivation::None},
      {"the pointer on the face", true, false, false, PartActivation::Pointer, PartActivation::None,
       PartActivation::None},
      {"keys on the focused row", false, true, true, PartActivation::None, PartActivation::Keyboard,
       PartActivation::None},
      {"a reader's click on the row", false, false, true, PartActivation::None, PartActivation::Assistive,
       PartActivation::None},
  };
  const PartRef row{ROW, 1};
  for (const Case& c : cases) {
    Scene s;
    PartActivation face = PartActivation::None;
    PartActivation got_row = PartActivation::None;
    // It starts with a value the test does not expect, so the case fails if the callback never
    // gets to ask.
    PartActivation undeclared = PartActivation::Keyboard;
    bool last = false;
    s.also = [&](gui::Ui&, contract::Cx<Partly>& cx) {
      // The made-up activation and the question belong to the last frame only. The frames before
      // it just bring the pointer into place.
      if (!last) return;
      contract::CxCore& core = contract::internal::core_of(cx);
      if (c.keyboard_on_row) {
        // Both lines are needed: the activation says that a key was used, and the focused part
        // says which part it was meant for.
        core.activation = {contract::Activation::Kind::Keyboard, 0};
        core.focus.part = row;
      }
      // The false marks the request as not yet taken. In the case that sets both switches the
      // keyboard activation is there too, and the row must answer Keyboard.
      if (c.reader_clicks_row) core.intents.items.push_back({Intent{Intent::Access{AccessRequest{row}}}, false});
      face = cx.part_activated(FACE);
      got_row = cx.part_activated(row);
      undeclared = cx.part_activated(PartKey("nowhere"));
    };
    s.frame();
    s.frame({move(20, 15)});
    if (c.click_face) s.frame({button(20, 15, true)});
    last = true;
    // For the pointer case the release completes the click, so the face is asked in the very pass
    // in which it was clicked.
    s.frame(c.click_face ? std::vector<gui::Event>{button(20, 15, false)} : std::vector<gui::Event>{});
    EXPECT_EQ(face, c.face) << c.name;
    EXPECT_EQ(got_row, c.row) << c.name;
    EXPECT_EQ(undeclared, c.undeclared) << c.name;
  }
}

TEST(SenseRun, RowsResultsAreKeyedByItem) {
  Scene s;
  s.frame();
  // y 55 lies in row 1, which covers 50 to 70. Row 0 ends at 50.
  s.frame({move(20, 55)});
  s.frame({button(20, 55, true)});
  s.frame({button(20, 55, false)});
  const auto r1 = s.seen.parts.find(PartRef{ROW, 1});
  const auto r0 = s.seen.parts.find(PartRef{ROW, 0});
  ASSERT_NE(r1, s.seen.parts.end());
  ASSERT_NE(r0, s.seen.parts.end());
  EXPECT_EQ(r1->second.press.phase, primitives_phase::Released);
  // Row 0 shares the key and was declared in the same pass, so this fails if results are stored by
  // key without the index.
  EXPECT_NE(r0->second.press.phase, primitives_phase::Released);
}

TEST(SenseRun, EdgePartGetsItsOwnWidgetOnlyWhenItReachesOut) {
  Scene s;
  s.frame();
  // The edge part spans x 200 to 214 while the component ends at 210. That overhang is why it is
  // expected to have a widget of its own under this id.
  const gui::Id edge = ONE.with("edge").with("edge");
  bool made = false;
  // The check comes after the component in the same pass, when its widgets have been made.
  s.more = [&](gui::Ui& ui) { made = runtime::pointer::made_by_component(ui.ctx(), edge); };
  s.frame();
  EXPECT_TRUE(made);
}

TEST(SenseRun, DraggingTheThumbProposesAnOffset) {
  Scene s;
  s.frame();
  // Thumb of the bar at x 200..210, y 30..70 (view half of the content, track of 80 points).
  s.frame({move(205, 40)});
  s.frame({button(205, 40, true)});
  s.frame({move(205, 45)});
  s.frame({move(205, 50)});  // the drag starts past the slop
  // The bar has its entry even while there is nothing to propose. In the pass where the drag
  // starts the pointer has no offset to offer yet.
  ASSERT_EQ(s.seen.proposals.size(), 1U);
  EXPECT_FALSE(s.seen.proposals[0].pointer);
  // The pointer does not move, but one more pass takes the drag from its start into the dragging
  // phase, which yields the proposal. The distance still counts from the press at y 40.
  s.frame({move(205, 50)});
  const cx::ScrollProposal& p = s.seen.proposals[0];
  EXPECT_EQ(p.name, BAR);
  ASSERT_TRUE(p.pointer);
  // The thumb is 40 of 80 points: each point moves 100 / 40 of the offset.
  EXPECT_NEAR(p.pointer_range.first, 10.0 * 100.0 / 40.0, 1e-6);
  // The press at 40 and the pointer at 50 give 10 points, so the view goes to 25 through 125 and
  // keeps its length.
  EXPECT_NEAR(p.pointer_range.second, p.pointer_range.first + 100.0, 1e-6);
  s.frame({button(205, 50, false)});
}

TEST(SenseRun, HoveredCheckBoxShowsThePointingHandUnlessAPartIsHovered) {
  Scene s;
  s.frame();
  // This point is inside the component but clear of its parts: the rows end at x 110 and the bar
  // begins at x 200.
  s.frame({move(180, 100)});
  EXPECT_TRUE(s.seen.states.hovered);
  ASSERT_TRUE(s.seen.cursor);
  EXPECT_EQ(*s.seen.cursor, (cx::Cursor{tovrin_behavior::cursor::CursorIcon::PointingHand}));
  s.frame({move(20, 15)});
  // The face is hovered and asks for no cursor. The component does not fall back to its hand
  // there, so the wish stays empty.
  EXPECT_FALSE(s.seen.cursor);
}

TEST(SenseRun, CursorRequestsPreferTheComponentsOwnCursor) {
  using tovrin_behavior::cursor::CursorIcon;
  const cx::Cursor text{CursorIcon::Text};
  const cx::Cursor cross{CursorIcon::Crosshair};
  Scene s;
  s.face_cursor = text;
  s.frame();
  s.frame({move(20, 15)});
  // The second frame repeats the position so that update runs with the hover that the frame before
  // it left behind.
  s.frame({move(20, 15)});
  EXPECT_EQ(runtime::cursor::current(s.h.ctx()), std::optional<cx::Cursor>(text));
  // Hover is the state step's: the update step sees what the passes before left.
  EXPECT_TRUE(s.seen.hover.hovered);
  s.own_cursor = cross;
  s.frame({move(20, 15)});
  // The face is still hovered and still asks for the text cursor, yet the component's own request
  // wins.
  EXPECT_EQ(runtime::cursor::current(s.h.ctx()), std::optional<cx::Cursor>(cross));
}

TEST(SenseRun, GestureGateLetsGoOnlyWhenNothingIsPressed) {
  Scene s;
  s.hold_gesture = true;
  s.frame();
  s.frame({move(20, 15)});
  // Hovering alone does not keep the gesture, although update marked it as held earlier in this
  // pass.
  EXPECT_FALSE(s.seen.gesture_held);
  s.frame({button(20, 15, true)});
  EXPECT_TRUE(s.seen.gesture_held) << "a pressed part keeps the gesture held";
  s.frame({button(20, 15, false)});
  // In the pass of the release the press no longer counts, so the gate lets go at once and not one
  // frame later.
  EXPECT_FALSE(s.seen.gesture_held);
}

TEST(SenseRun, DoubleClickOnALayerPartIsReportedAndResetsItWhenResettable) {
  Scene s;
  s.frame();
  s.frame({move(20, 15)});
  s.frame({button(20, 15, true)});
  EXPECT_FALSE(s.seen.reset_part);
  s.frame({button(20, 15, false)});
  // With 50 ms per frame the second press follows the first by 100 ms. The double click is
  // reported on this press, before its release.
  s.frame({button(20, 15, true)});
  ASSERT_TRUE(s.seen.double_clicked);
  EXPECT_EQ(s.seen.double_clicked->part, (std::optional<PartRef>(PartRef{FACE, std::nullopt})));
  EXPECT_EQ(s.seen.reset_part, (std::optional<PartRef>(PartRef{FACE, std::nullopt})));
  s.frame({button(20, 15, false)});
  // The report lasts for a single pass, so the release that follows does not repeat it.
  EXPECT_FALSE(s.seen.double_clicked);

  // A row is a layer part but not resettable.
  s.frame({move(20, 35)});
  s.frame({button(20, 35, true)});
  s.frame({button(20, 35, false)});
  s.frame({button(20, 35, true)});
  ASSERT_TRUE(s.seen.double_clicked);
  EXPECT_EQ(s.seen.double_clicked->part, (std::optional<PartRef>(PartRef{ROW, 0})));
  // The double click is reported for the row as well, but only a part declared resettable, like
  // the face, becomes the one to reset.
  EXPECT_FALSE(s.seen.reset_part);
  s.frame({button(20, 35, false)});
}

TEST(SenseRun, FindingsNameOnlyPartsWithoutAKeyboardPath) {
  Scene s;
  std::vector<runtime::inspect::Finding> found;
  s.h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      // Findings are gathered while inspection is open, so it opens before the component is shown.
      // The log is copied out before it closes.
      tovrin_ui_testing::open_inspection(ui.ctx());
      Partly p;
      (void)std::move(p).id(ONE).show_at(ui, {{10, 10}, {210, 110}});
      runtime::pass_state::with<runtime::inspect::Log>(
          ui.ctx(), [&](runtime::inspect::Log& log) noexcept { found = log.findings; });
      (void)tovrin_ui_testing::close_inspection(ui.ctx());
    });
  });
  // The face and the bar's track and thumb: the rows and the edge are stops.
  ASSERT_EQ(found.size(), 3U);
  // Findings come in the order of the declarations, so the face is first, ahead of the two parts
  // of the bar.
  EXPECT_EQ(found[0].kind, "pointer-part-without-keyboard-path");
  EXPECT_EQ(found[0].place, "parts_sense_test::Partly");
  EXPECT_EQ(found[0].message, R"(PartRef { key: PartKey("face"), index: None })");
}

// A drag out and back drops where it began. The source draws first; both targets lie over its
// face, in one layer.
TEST(SenseRun, TypedDropTargetsTakeOnlyTheirPayload) {
  Harness h;
  std::optional<int> dropped_typed;
  std::optional<int> dropped_other;
  bool typed_first = true;
  const auto frame = [&](std::vector<gui::Event> events) {
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& c) {
          gui::Area(gui::Id::make("parts_sense_test.area")).fixed_pos({0, 0}).show(c, [&](gui::Ui& ui) {
            // The area is made large enough to hold the components and the whole path of the
            // pointer.
            ui.allocate_space({600, 400});
            Partly source;
            source.drags = true;
            (void)std::move(source).id(ONE).show_at(ui, {{10, 10}, {210, 110}});
            const auto target = [&](gui::Id id, int accepts, std::optional<int>* out) {
              Partly t;
              t.accepts = accepts;
              t.bare = true;
              t.dropped = out;
              (void)std::move(t).id(id).show_at(ui, {{0, 0}, {40, 40}});
            };
            // The draw order is swapped between the two rounds, so each target is once the later
            // one and thus on top. The outcome must not depend on which of them that is.
            if (typed_first) {
              target(TWO, 1, &dropped_typed);
              target(THREE, 2, &dropped_other);
            } else {
              target(THREE, 2, &dropped_other);
              target(TWO, 1, &dropped_typed);
            }
          });
        },
        std::move(events));
  };
  for (const bool first : {true, false}) {
    typed_first = first;
    // The results are cleared, or a drop from the first round would satisfy the second one.
    dropped_typed.reset();
    dropped_other.reset();
    frame({});
    frame({move(20, 15), button(20, 15, true)});
    // The pointer leaves through the bottom of the source at y 110 and goes on to 150, far enough
    // for the press to become a drag.
    for (float y = 25; y <= 150; y += 25) frame({move(20, y)});
    frame({move(20, 15)});
    frame({move(20, 15), button(20, 15, false)});
    // One more frame without events gives the targets a pass after the release before the results
    // are read.
    frame({});
    // The target of another payload type registers nothing: drawn later, it would have won the drop.
    EXPECT_EQ(dropped_typed, std::optional<int>(7)) << first;
    EXPECT_FALSE(dropped_other) << first;
  }
}

// The drag pointer is where the held pointer is now: a target away from the press wins the drop,
// and one under the press, which the pointer left, does not.
TEST(SenseRun, ADropLandsWhereThePointerWasReleased) {
  Harness h;
  std::optional<int> dropped_far;
  std::optional<int> dropped_near;
  const auto frame = [&](std::vector<gui::Event> events) {
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& c) {
          gui::Area(gui::Id::make("parts_sense_test.far_area")).fixed_pos({0, 0}).show(c, [&](gui::Ui& ui) {
            ui.allocate_space({600, 400});
            Partly source;
            source.drags = true;
            (void)std::move(source).id(ONE).show_at(ui, {{10, 10}, {210, 110}});
            const auto target = [&](gui::Id id, gui::Rect at, std::optional<int>* out) {
              Partly t;
              t.accepts = 1;
              t.bare = true;
              t.dropped = out;
              (void)std::move(t).id(id).show_at(ui, at);
            };
            // The two targets do not overlap: this one contains the release point (350, 250), and
            // the next one contains the press at (20, 15). Both accept the payload, so position
            // alone decides.
            target(TWO, {{300, 200}, {400, 300}}, &dropped_far);
            target(THREE, {{0, 0}, {40, 40}}, &dropped_near);
          });
        },
        std::move(events));
  };
  frame({});
  frame({move(20, 15), button(20, 15, true)});
  // The steps run from (60, 43) to (340, 239), so the pointer is already over the far target
  // before the last move.
  for (float x = 60; x <= 340; x += 40) frame({move(x, 15 + (x - 20) * 0.7F)});
  frame({move(350, 250)});
  frame({move(350, 250), button(350, 250, false)});
  frame({});
  EXPECT_EQ(dropped_far, std::optional<int>(7));
  EXPECT_FALSE(dropped_near);
}

// A "cell" part takes the flags its row published for the cell; a row that published none gives 0.
TEST(SenseRun, CellPartsCarryTheirRowsPublishedFlags) {
  Scene s;
  // It starts empty, so a cell that was declared with flags 0 can be told from one that was not
  // declared at all.
  std::optional<std::uint32_t> flags;
  s.cell_flags = &flags;
  s.frame();
  EXPECT_EQ(flags, std::optional<std::uint32_t>(0U));
  // Two cells get flags, and the component declares cell 7. Reading 0x41 and not 0x8 shows that
  // the lookup goes by the cell's index.
  s.more = [](gui::Ui& ui) { contract::items::rows::put_cell_flags(ui.ctx(), ONE, {{6, 0x8}, {7, 0x41}}); };
  s.frame();  // published after the row ran: seen from the next pass on
  s.frame();
  EXPECT_EQ(flags, std::optional<std::uint32_t>(0x41U));
}

// The row's opener parts answer as the sensing outcome names them: hovered, held, clicked, each
// with the pointer; an opener with no shape this pass is left out; a disabled row senses nothing.
TEST(SenseRun, ItemOpenersAnswerFromTheRowsOutcome) {
  using contract::cx::item::ItemOpener;
  using Answers = std::vector<std::pair<ItemOpener, contract::items::press::OpenerResponse>>;
  Scene s;
  Answers on;
  Answers off;
  // The openers are asked within the component's update, once as enabled and once as disabled, so
  // both answers come from the same sensing outcome.
  s.also = [&](gui::Ui& ui, contract::Cx<Partly>& c) {
    // The second opener names a part that is not declared, so it has no shape. That is why a
    // single answer is expected below from two openers.
    const std::vector<ItemOpener> openers{{PartRef{FACE, std::nullopt}, c.id(), c.id()},
                                          {PartRef{PartKey("missing"), std::nullopt}, c.id(), c.id()}};
    on = contract::items::press::item_openers(ui, c.id(), true, openers);
    off = contract::items::press::item_openers(ui, c.id(), false, openers);
    EXPECT_TRUE(contract::items::press::item_openers(ui, c.id(), true, {}).empty());
  };
  struct Step {
    const char* name;
    std::vector<gui::Event> events;
    bool hovered, down_on, clicked;
  };
  // The steps build on one another, as the press needs the hover before it and the release needs
  // the press. Their order cannot be changed.
  const std::vector<Step> steps{
      {"away", {move(150, 90)}, false, false, false},
      {"hovered", {move(20, 15)}, true, false, false},
      {"pressed", {button(20, 15, true)}, true, true, false},
      // The outcome still names the press in the pass that releases it.
      {"released", {button(20, 15, false)}, true, true, true},
  };
  s.frame();
  for (const Step& step : steps) {
    s.frame(step.events);
    ASSERT_EQ(on.size(), 1U) << step.name;
    const auto& [opener, r] = on[0];
    EXPECT_EQ(opener.part, (PartRef{FACE, std::nullopt})) << step.name;
    // The rect is the face's own, as the component declared it in this pass, not that of the whole
    // row.
    EXPECT_EQ(r.rect, (gui::Rect{{10, 10}, {60, 30}})) << step.name;
    EXPECT_TRUE(r.enabled) << step.name;
    EXPECT_EQ(r.hovered, step.hovered) << step.name;
    EXPECT_EQ(r.contains_pointer, step.hovered) << step.name;
    EXPECT_EQ(r.down_on, step.down_on) << step.name;
    EXPECT_EQ(r.clicked, step.clicked) << step.name;
    // A position is given as soon as one of the three answers is true, and it is missing when the
    // pointer is elsewhere.
    EXPECT_EQ(r.interact_pos.has_value(), step.hovered || step.down_on || step.clicked) << step.name;
    EXPECT_EQ(r.facts().clicked, step.clicked) << step.name;
    EXPECT_FALSE(r.facts().keyboard_click) << step.name;
    // Disabling keeps the opener in the list under the same id. What goes away are its answers,
    // the pointer position included.
    ASSERT_EQ(off.size(), 1U) << step.name;
    const auto& d = off[0].second;
    EXPECT_FALSE(d.enabled || d.hovered || d.contains_pointer || d.down_on || d.clicked || d.interact_pos) << step.name;
    EXPECT_EQ(d.id, r.id) << step.name;
  }
}

}  // namespace
}  // namespace parts_sense_test
