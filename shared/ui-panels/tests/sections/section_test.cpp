// The section: a bare one, its open state from the collapsible property, the disclosure and the
// host's remembered section, its open binding and Escape, its "More actions" menu, its keyboard
// moves and the drag label of its reorder band, and its accessibility nodes.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>

#include <tovrin_ui_widgets/buttons/button.hpp>

#include "fixture.hpp"
#include "tovrin_ui_panels/sections/section.hpp"

namespace section_test {
namespace {

namespace sec = tovrin_ui_panels::sections::section;
namespace tr = tovrin_ui_panels::sections::title_row;
using sec::Section;
using sec::SectionOutput;
using sections_fixture::Fixture;
using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::contract::values::Bind;
using tr::TitleAction;

// What one frame of a section saw.
struct Seen {
  std::optional<SectionOutput> out{};
  // Set only when the body closure runs, which is how the tests tell an open section from a folded
  // one.
  bool body = false;
  int menu_rows = 0;
  // Rectangle of the section's whole response, not of the title row alone: an open section's is
  // taller than a folded one's. Its right edge locates the title buttons, its bottom edge the
  // folded band.
  gui::Rect header{};
};

constexpr gui::Rect AREA{{10, 10}, {310, 200}};

// Builds a new section through `make` in every run, so whatever persists between frames comes from
// the runtime, the host or a binding. `s` is held by reference and must outlive the returned
// closure.
std::function<void(gui::Ui&)> shown(Seen& s, std::function<Section()> make) {
  return [&s, make = std::move(make)](gui::Ui& ui) {
    // Clears the record first; otherwise a body drawn in an earlier frame would still count as
    // shown after the section folds.
    s = Seen{};
    auto out = make().show(ui, [&](gui::Ui& body, BodyCx&) {
      s.body = true;
      body.label("Body");
    });
    s.out = out.output;
    s.header = out.response.rect();
  };
}

// The title is a point well inside the header row, away from its buttons.
constexpr gui::Pos2 TITLE_AT{60, 22};

TEST(Section, ABareSectionShowsItsRowAndReportsNothing) {
  Fixture f;
  Seen s;
  const auto ui_fn = shown(s, [] { return Section(Label::text("Details")); });
  (void)f.frame(ui_fn);
  (void)f.click(ui_fn, TITLE_AT);
  ASSERT_TRUE(s.out);
  EXPECT_TRUE(s.body);
  EXPECT_FALSE(s.out->drag_label);
  EXPECT_FALSE(s.out->moved);
  EXPECT_FALSE(s.out->activated);
  (void)f.frame(ui_fn);
  EXPECT_TRUE(s.body) << "a press on the title of a section that does not collapse changes nothing";
}

// The property supplies only a starting point; afterwards title and glyph flip the kept state. For
// "initially closed" the body goes hidden, shown after the title, hidden after the glyph, and
// stays hidden for three more frames. Each click is followed by one more frame before the state is
// read.
TEST(Section, TheCollapsiblePropertyGivesTheFirstStateAndTheDisclosureFlipsIt) {
  struct Case {
    const char* name;
    std::optional<bool> initially;  // none: not collapsing
    bool open;
  };
  for (const Case c : {Case{"absent", std::nullopt, true}, Case{"initially open", true, true},
                       Case{"initially closed", false, false}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Seen s;
    const auto ui_fn = shown(s, [&] {
      Section sec(Label::text("Filters"));
      if (c.initially) return std::move(sec).collapsing(*c.initially);
      // Sets the flag alone and gives no starting state. Such a section still collapses, and it
      // starts open.
      sec.collapsible = true;
      return sec;
    });
    (void)f.frame(ui_fn);
    (void)f.frame(ui_fn);
    EXPECT_EQ(s.body, c.open);
    (void)f.click(ui_fn, TITLE_AT);
    (void)f.frame(ui_fn);
    EXPECT_EQ(s.body, !c.open) << "the title flips it";
    (void)f.click(ui_fn, {17, 22});
    (void)f.frame(ui_fn);
    EXPECT_EQ(s.body, c.open) << "the glyph flips it back";
    for (int i = 0; i < 3; ++i) (void)f.frame(ui_fn);
    EXPECT_EQ(s.body, c.open) << "kept while shown";
  }
}

// The host is shared by two fixtures, each with its own context, so only what the host stores can
// pass from the first to the second. Both runs ask for an open start; a hidden body in the second
// can therefore come only from the remembered key.
TEST(Section, ARememberedKeyKeepsTheStateInTheHostAcrossARestart) {
  auto host = std::make_shared<tovrin_host::Host>();
  host->sections = std::make_shared<tovrin_host::MemorySections>();
  const auto make = [] { return Section(Label::text("Sources")).collapsing(true).remembered("fonts.sources"); };
  {
    Fixture f;
    f.h.frame_input().host = host;
    Seen s;
    const auto ui_fn = shown(s, make);
    (void)f.frame(ui_fn);
    (void)f.click(ui_fn, TITLE_AT);
    (void)f.frame(ui_fn);
    EXPECT_FALSE(s.body);
  }
  Fixture again;
  // Must be set before the first frame, in which the section looks up its remembered state.
  again.h.frame_input().host = host;
  Seen s;
  const auto ui_fn = shown(s, make);
  (void)again.frame(ui_fn);
  (void)again.frame(ui_fn);
  EXPECT_FALSE(s.body) << "a new run reads the host's remembered state";
}

// The binding outranks the section's own state: the section is collapsible with no starting state,
// which alone would open it, yet it shows closed because `open` is false.
TEST(Section, AnOpenBindingDecidesAndReceivesTheChange) {
  Fixture f;
  bool open = false;
  Seen s;
  const auto ui_fn = shown(s, [&] {
    Section sec(Label::text("Bound"));
    sec.collapsible = true;
    // Binds the variable itself, so a value assigned between frames is seen by the next one and a
    // click writes back into it.
    return std::move(sec).with_open(Bind<bool>::value(open));
  });
  (void)f.frame(ui_fn);
  EXPECT_FALSE(s.body);
  open = true;
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  EXPECT_TRUE(s.body) << "the caller's value decides";
  (void)f.click(ui_fn, TITLE_AT);
  EXPECT_FALSE(open) << "the disclosure's change reaches the binding";
  bool fixed = true;
  const auto held = shown(s, [&] {
    Section sec(Label::text("Held"));
    sec.collapsible = true;
    // This binding can be read but takes no change: the click asks to fold, the value stays true,
    // and the body is still there a frame later.
    return std::move(sec).with_open(Bind<bool>::held(fixed));
  });
  (void)f.frame(held);
  (void)f.click(held, TITLE_AT);
  (void)f.frame(held);
  EXPECT_TRUE(s.body) << "a fixed binding keeps its value";
}

// A bound section without the property behaves like a popover that Escape dismisses; with the
// property, folding is left to the disclosure. The key is sent only after a click on the inner
// button, since it has to start from a focused widget within the section.
TEST(Section, EscapeClosesABoundSectionOnlyWithoutTheCollapsibleProperty) {
  for (const bool collapsing : {false, true}) {
    SCOPED_TRACE(collapsing ? "collapsible" : "bound only");
    Fixture f;
    bool open = true;
    Seen s;
    const gui::Id inner = gui::Id::make("section_test.inner");
    const auto ui_fn = [&](gui::Ui& ui) {
      s = Seen{};
      Section sec = Section(Label::text("Popover")).with_open(Bind<bool>::value(open));
      if (collapsing) sec = std::move(sec).collapsing(true);
      auto out = std::move(sec).show(ui, [&](gui::Ui& body, BodyCx&) {
        s.body = true;
        (void)tovrin_ui_widgets::buttons::button::Button(Label::text("Inside")).show(body);
      });
      s.out = out.output;
    };
    (void)f.frame(ui_fn);
    (void)f.click(ui_fn, {40, 50});  // focus the framework button inside, whose keys the runtime routes
    (void)f.key(ui_fn, gui::Key::Escape);
    (void)f.frame(ui_fn);
    // The loop variable doubles as the expected value: false means Escape has closed the section,
    // true means it is still open.
    EXPECT_EQ(open, collapsing) << "only the section without the collapsible property closes";
    (void)inner;
  }
}

TEST(Section, TheMenuButtonOpensTheMenuInTheNextFrameAndTheNextPressClosesIt) {
  Fixture f;
  Seen s;
  const auto ui_fn = [&](gui::Ui& ui) {
    s = Seen{};
    Section sec = Section(Label::text("Layers"))
                      .with_actions({TitleAction::Menu})
                      .with_menu([&](gui::Ui& body, BodyCx&) {
                        // Counts menu runs within the latest run of the closure only, as the
                        // record is reset each time. Zero therefore means closed now, not never
                        // opened.
                        ++s.menu_rows;
                        body.label("Rename");
                      });
    auto out = std::move(sec).show(ui, [&](gui::Ui& body, BodyCx&) { body.label("Body"); });
    s.out = out.output;
    s.header = out.response.rect();
  };
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  EXPECT_EQ(s.menu_rows, 0);
  // The Menu button is the row's last cell.
  const gui::Pos2 menu_at{s.header.max.x - 8.0F, 22};
  (void)f.click(ui_fn, menu_at);
  // Readable straight after the click, because `click` ends with the frame of the release, the one
  // that reports the activation.
  EXPECT_EQ(s.out->activated, TitleAction::Menu);
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  EXPECT_GT(s.menu_rows, 0) << "open from the next frame";
  (void)f.click(ui_fn, menu_at);
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  EXPECT_EQ(s.menu_rows, 0) << "the next activation closes it";
}

TEST(Section, AMenuActionWithoutAMenuOnlyReportsIt) {
  Fixture f;
  Seen s;
  const auto ui_fn = shown(s, [] { return Section(Label::text("Layers")).with_actions({TitleAction::Close, TitleAction::Menu}); });
  (void)f.frame(ui_fn);
  // Copied out because the record is replaced every frame. Actions stand in the order given, so
  // Menu is the last cell, 8 points in from this edge, and Close lies 24 points further left.
  const float end = s.header.max.x;
  (void)f.click(ui_fn, {end - 8.0F, 22});
  EXPECT_EQ(s.out->activated, TitleAction::Menu);
  (void)f.frame(ui_fn);
  // An activation is reported for one frame only; a caller that misses it gets no second chance.
  EXPECT_FALSE(s.out->activated);
  (void)f.click(ui_fn, {end - 32.0F, 22});
  EXPECT_EQ(s.out->activated, TitleAction::Close);
}

// The first flag of a move is true for ] and false for [, and the second follows Shift. The same
// keys on a section without the permission must report no move at all, so each case runs both ways
// in a fresh fixture.
TEST(Section, ReorderKeysGiveMovesOnlyWithThePermission) {
  struct Case {
    const char* name;
    gui::Key key;
    bool shift;
    std::optional<sec::SectionMove> want;
  };
  // Both flags go together because the fixture's shell is Linux, where Ctrl serves as the command
  // key.
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  for (const bool allowed : {true, false}) {
    for (const Case c : {Case{"Ctrl+]", gui::Key::CloseBracket, false, sec::SectionMove{true, false}},
                         Case{"Ctrl+[", gui::Key::OpenBracket, false, sec::SectionMove{false, false}},
                         Case{"Ctrl+Shift+]", gui::Key::CloseBracket, true, sec::SectionMove{true, true}}}) {
      SCOPED_TRACE(testing::Message() << c.name << (allowed ? " reorderable" : " fixed"));
      Fixture f;
      Seen s;
      const auto ui_fn = [&](gui::Ui& ui) {
        s = Seen{};
        auto out = Section(Label::text("Move me")).reorderable(allowed).show(ui, [&](gui::Ui& body, BodyCx&) {
          (void)tovrin_ui_widgets::buttons::button::Button(Label::text("Inside")).show(body);
        });
        s.out = out.output;
      };
      (void)f.frame(ui_fn);
      (void)f.click(ui_fn, {40, 50});
      gui::Modifiers m = ctrl;
      m.shift = c.shift;
      (void)f.key(ui_fn, c.key, m);
      // No extra frame is run first: the move is reported in the very frame that receives the key,
      // and another frame would overwrite the record.
      ASSERT_TRUE(s.out);
      EXPECT_EQ(s.out->moved, allowed ? c.want : std::nullopt);
    }
  }
}

// A drag from the band between a movable section's header and its body hands out the label, open
// or folded (a folded section keeps the band's gap under its row); the same drag on a fixed
// section, or on a movable one without a label, hands out nothing.
TEST(Section, ADragOnTheReorderBandHandsOutTheLabel) {
  struct Case {
    const char* name;
    bool movable;
    const char* label;  // none: no label
    bool folded;
    bool hands_out;
  };
  for (const Case c : {Case{"movable", true, "Drag me", false, true}, Case{"fixed", false, "Drag me", false, false},
                       Case{"movable without a label", true, nullptr, false, false},
                       Case{"movable and folded", true, "Drag me", true, true},
                       Case{"fixed and folded", false, "Drag me", true, false}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Seen s;
    // Written only while the body is drawn. For a folded section it stays 0, and the grab point is
    // taken from the section's bottom edge instead.
    float body_top = 0.0F;
    const auto ui_fn = [&](gui::Ui& ui) {
      s = Seen{};
      Section section = c.label != nullptr ? Section(Label::text(c.label)) : Section();
      // `collapsing` takes the open state, hence the negation of `folded`.
      auto out = std::move(section).collapsing(!c.folded).reorderable(c.movable).show(ui, [&](gui::Ui& body, BodyCx&) {
        s.body = true;
        body_top = body.label("Body").rect().min.y;
      });
      s.out = out.output;
      s.header = out.response.rect();
    };
    (void)f.frame(ui_fn);
    (void)f.frame(ui_fn);
    ASSERT_EQ(s.body, !c.folded);
    // Just above the body's first line, or the folded section's bottom edge: the band of a movable
    // section.
    const float y = c.folded ? s.header.max.y - 2.0F : body_top - 2.0F;
    (void)f.frame(ui_fn, {gui::event::PointerMoved{{150, y}}});
    (void)f.frame(ui_fn, {gui::event::PointerButton{{150, y}, gui::PointerButton::Primary, true, {}}});
    std::optional<SectionOutput> dragged;
    // Moves in steps of 4 points, one per frame and at most six, and stops at the first label.
    // Small steps leave room for a drag to be recognised after some distance, without the test
    // fixing that distance.
    for (float dy = 4.0F; dy <= 24.0F && !dragged; dy += 4.0F) {
      (void)f.frame(ui_fn, {gui::event::PointerMoved{{150, y + dy}}});
      // Keeps a copy, as the release frame that follows resets the record.
      if (s.out && s.out->drag_label) dragged = s.out;
    }
    (void)f.frame(ui_fn, {gui::event::PointerButton{{150, y + 24.0F}, gui::PointerButton::Primary, false, {}}});
    ASSERT_EQ(dragged.has_value(), c.hands_out);
    // Cases without a handout end here; reading the label below needs a filled optional.
    if (!c.hands_out) continue;
    ASSERT_NE(dragged->drag_label->static_text(), nullptr);
    EXPECT_EQ(*dragged->drag_label->static_text(), "Drag me");
  }
}

// Folding a movable section leaves the band's gap under its row: it is that much taller than a
// folded fixed one, and folding it does not move the row.
TEST(Section, AFoldedMovableSectionKeepsItsBandGap) {
  // Uses a fresh fixture for each measurement, so the open state kept for one section cannot
  // override the starting state of the next, which has the same title.
  const auto height = [](bool movable, bool open) {
    Fixture f;
    Seen s;
    const auto ui_fn = [&](gui::Ui& ui) {
      auto out = Section(Label::text("Band")).collapsing(open).reorderable(movable).show(
          ui, [&](gui::Ui& body, BodyCx&) { body.label("Body"); });
      s.header = out.response.rect();
    };
    (void)f.frame(ui_fn);
    (void)f.frame(ui_fn);
    return s.header.height();
  };
  const float fixed_folded = height(false, false);
  const float movable_folded = height(true, false);
  // The margin of one point keeps a rounding difference from passing for the gap.
  EXPECT_GT(movable_folded, fixed_folded + 1.0F);
  // The upper bound shows that the section really is folded: the gap alone remains, not the body's
  // height.
  EXPECT_LT(movable_folded, height(true, true));
}

TEST(Section, TheRowIsAHeadingOfLevelThreeInsideTheGroup) {
  Fixture f;
  // Has to be on before the frames run, since the tree read below is dereferenced without a check.
  f.h.set_accessibility(true);
  Seen s;
  const gui::Id id = gui::Id::make("section_test.section");
  // The explicit id lets the group's node be looked up directly. The heading has no id known here,
  // so it is searched for by role and label.
  const auto ui_fn = shown(s, [&] { return Section(Label::text("Details")).id(id); });
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  const auto& tree = *f.h.tree_update();
  const gui::access::Node* group = tree.find(gui::access::node_id(id));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role, gui::access::Role::Group);
  bool heading = false;
  for (const auto& [node_id, node] : tree.nodes) {
    if (node.role == gui::access::Role::Heading && node.label == std::optional<std::string>("Details")) {
      heading = true;
      EXPECT_EQ(node.level, std::optional<std::size_t>(3));
    }
  }
  // Guards the loop above, which would pass without checking any level if no node matched.
  EXPECT_TRUE(heading);
}

}  // namespace
}  // namespace section_test
