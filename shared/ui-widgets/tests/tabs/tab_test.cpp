// One tab: when it has a close part, where the modified mark goes, its full and short widths, how
// its pieces are placed and cut, what it tells assistive technology and when it asks to close.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/containers.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/access.hpp>
#include <tovrin_ui_contract/style/replacements.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "../display/display_fixture.hpp"
#include "tovrin_ui_widgets/tabs/tab.hpp"

namespace tab_test {

using namespace tovrin_ui_widgets::tabs::tab;
using display_fixture::Fixture;
using display_fixture::Probe;
using display_fixture::Setting;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;

// Closing mode has the part unless the wish is false, overflow mode only when the wish is true,
// and the two whole modes ignore even a true wish.
TEST(TabsTab, HasAClosePartOnlyInClosingModes) {
  struct Case {
    StripMode mode;
    std::optional<bool> wish;
    bool closable;
  };
  const std::vector<Case> cases{
      {StripMode::Closable, std::nullopt, true},  {StripMode::Closable, false, false},
      {StripMode::Overflow, std::nullopt, false}, {StripMode::Overflow, true, true},
      {StripMode::Whole, true, false},            {StripMode::WholeFading, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(is_closable(c.mode, c.wish), c.closable);
  }
}

TEST(TabsTab, TheMarkGoesInsideTheTitleOnlyAtACharactersStart) {
  // `at` is a byte offset. When the mark can't go there, or the tab is not modified, the whole
  // label is in `head`, `tail` is empty and `inside` is false.
  struct Case {
    std::string label;
    bool modified;
    std::optional<std::size_t> at;
    std::string head;
    bool inside;
    std::string tail;
  };
  // Offset 5 in "Fonts" is the end and still valid, 9 is past it. "Ü" takes two bytes, so 1 is
  // inside it and 2 is where "b" starts. The literals are split after \x9C because "b" and "e" are
  // hex digits and would be read as part of the escape.
  const std::vector<Case> cases{
      {"Fonts", true, 0, "", true, "Fonts"},
      {"Fonts", true, 5, "Fonts", true, ""},
      {"Fonts", false, 2, "Fonts", false, ""},
      {"Fonts", true, std::nullopt, "Fonts", false, ""},
      {"Fonts", true, 9, "Fonts", false, ""},                 // past the end
      {"\xC3\x9C" "ber", true, 1, "\xC3\x9C" "ber", false, ""},     // inside "Ü"
      {"\xC3\x9C" "ber", true, 2, "\xC3\x9C", true, "ber"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " at " + (c.at ? std::to_string(*c.at) : "none"));
    const ShownTitle t = shown_title(c.label, c.modified, c.at);
    EXPECT_EQ(t.head, c.head);
    EXPECT_EQ(t.mark_inside, c.inside);
    EXPECT_EQ(t.tail, c.tail);
  }
  // The short title counts characters, the inserted mark among them.
  const std::string label = "\xC3\x9C" "ber";
  // The three characters are "Ü", the mark and "b"; "er" is dropped. Counting bytes would cut
  // earlier, and leaving out the mark would keep the "e".
  const ShownTitle t = shown_title(label, true, 2).first_chars(3);
  EXPECT_EQ(t.head, "\xC3\x9C");
  EXPECT_TRUE(t.mark_inside);
  EXPECT_EQ(t.tail, "b");
  // A title shorter than the limit comes back whole.
  EXPECT_EQ(shown_title("ab", false, std::nullopt).first_chars(3).head, "ab");
}

TEST(TabsTab, PlacesCloseIconAndTextAndCutsTheTitleBesideTheCount) {
  // Plain round sizes, set by hand, so that each expected rectangle can be added up without a
  // theme or fonts.
  TabStyle s;
  s.gap = 4;
  s.close_size = 16;
  s.icon_size = 12;
  s.end_padding = 6;
  const gui::Rect r{{0, 0}, {200, 20}};
  // `w` holds the widths the texts would like; `title` and `count` are the widths left to them
  // after the cut, and `elided` tells whether the title lost any.
  struct Case {
    std::string name;
    bool rtl;
    bool close_right;
    TextWidths w;
    std::optional<gui::Rect> close;
    std::optional<gui::Rect> icon;
    gui::Rect text;
    float title;
    float count;
    bool elided;
  };
  // Left to right the close part takes 0 to 16, the icon 20 to 32 after a gap of 4, and the text
  // runs from 36 to 200 - 6 = 194, which is 158 wide. A count of 60 and its gap of 4 leave 94 for
  // the title. A mark and dot of 8 and 16 leave 158 - 24 = 134, with no gap taken for a count of
  // zero width.
  const std::vector<Case> cases{
      {"close at the start, end padding on the right", false, false, {50, 20, 0, 0}, gui::Rect{{0, 0}, {16, 20}},
       gui::Rect{{20, 0}, {32, 20}}, {{36, 0}, {194, 20}}, 50, 20, false},
      {"right to left: close on the right, the icon at the right", true, true, {50, 20, 0, 0},
       gui::Rect{{184, 0}, {200, 20}}, gui::Rect{{168, 0}, {180, 20}}, {{6, 0}, {164, 20}}, 50, 20, false},
      {"the count keeps its room, the title is cut", false, false, {100, 60, 0, 0}, gui::Rect{{0, 0}, {16, 20}},
       gui::Rect{{20, 0}, {32, 20}}, {{36, 0}, {194, 20}}, 94, 60, true},
      {"the mark and the dot take their room first", false, false, {150, 0, 8, 16}, gui::Rect{{0, 0}, {16, 20}},
       gui::Rect{{20, 0}, {32, 20}}, {{36, 0}, {194, 20}}, 134, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TabPlaces p = place(s, r, c.rtl, c.close_right, true, true, c.w);
    EXPECT_EQ(p.close, c.close);
    EXPECT_EQ(p.icon, c.icon);
    EXPECT_EQ(p.text, c.text);
    EXPECT_FLOAT_EQ(p.title_shown, c.title);
    EXPECT_FLOAT_EQ(p.count_shown, c.count);
    EXPECT_EQ(p.elided, c.elided);
  }
  // A tab narrower than its chrome leaves an empty text area, never a negative one.
  const TabPlaces tiny = place(s, {{0, 0}, {10, 20}}, false, false, true, true, {30, 0, 0, 0});
  // Close part, icon, two gaps and end padding need 16 + 4 + 12 + 4 + 6 = 42 points, and the tab
  // has 10.
  EXPECT_GE(tiny.text.width(), 0.0F);
  EXPECT_TRUE(tiny.elided);
}

// Title and count are joined by a comma and the tab's own tooltip follows on a new line. An empty
// piece brings no separator, so a lone title stays bare.
TEST(TabsTab, TheCutTextsTooltipHoldsTitleCountAndItsOwnTooltip) {
  EXPECT_EQ(elided_tooltip("Fonts", "12", ""), "Fonts, 12");
  EXPECT_EQ(elided_tooltip("Fonts", "", ""), "Fonts");
  EXPECT_EQ(elided_tooltip("Fonts", "12", "Installed fonts"), "Fonts, 12\nInstalled fonts");
}

// Measures tabs as a child of a probe: full width, short width, height at a width.
std::vector<gui::Vec2> sizes_of(Fixture& f, const std::function<Tab()>& make) {
  std::vector<gui::Vec2> out;
  f.show(Setting{}, [&](gui::Ui& ui) {
    Probe<Tab> probe;
    probe.make = make;
    // The order here is the order of the answers: callers read [0] as the full width, [1] as the
    // short width and [2] as the size at 60 points.
    probe.rooms = {display_fixture::natural(), display_fixture::least(), display_fixture::at(60)};
    probe.out = &out;
    (void)std::move(probe).show(ui);
  }, 1);
  return out;
}

// Tabs start in closing mode, so they have a close part unless a test sets another mode
// afterwards.
Tab tab(std::string_view title) { return Tab(CommonLabel::text(title)).mode(StripMode::Closable); }

TEST(TabsTab, ShortWidthIsTheChromeAndTheFirstThreeCharacters) {
  Fixture f;
  auto full = [&](std::string_view title) { return sizes_of(f, [&] { return tab(title); })[0].x; };
  auto brief = [&](std::string_view title) { return sizes_of(f, [&] { return tab(title); })[1].x; };
  // The chrome is the same on both sides, so equality means the short width counts exactly "Doc".
  // Titles of three characters or fewer have nothing to drop, and their short and full widths
  // agree.
  EXPECT_FLOAT_EQ(brief("Documents"), full("Doc"));
  EXPECT_FLOAT_EQ(brief("A"), full("A"));
  EXPECT_FLOAT_EQ(brief(""), full(""));
  EXPECT_GT(full(""), 0.0F);  // the close part and its gap
  EXPECT_LT(full(""), full("A"));
  // Every request answers the title's line height.
  const auto sizes = sizes_of(f, [] { return tab("Documents"); });
  // The third size was asked at 60 points; the same height there shows that a narrow tab does not
  // wrap its title onto a second line.
  EXPECT_EQ(sizes[0].y, sizes[1].y);
  EXPECT_EQ(sizes[0].y, sizes[2].y);
}

TEST(TabsTab, FullWidthGrowsByTheMarkCountAndDotButNotAnEmptyCount) {
  Fixture f;
  auto full = [&](const std::function<Tab()>& make) { return sizes_of(f, make)[0].x; };
  const float plain = full([] { return tab("\xC3\x9C" "ber"); });
  // Offset 1 lies inside "Ü", so the mark stands apart from the title; offset 0 puts it in front
  // of the text, within the title. Both should cost about as much as a typed star, with half a
  // point allowed for differences in measuring.
  const float mark_alone = full([] { return tab("\xC3\x9C" "ber").modified(true).mark_at(1); });
  const float mark_in = full([] { return tab("\xC3\x9C" "ber").modified(true).mark_at(0); });
  const float with_star = full([] { return tab("*\xC3\x9C" "ber"); });
  EXPECT_GT(mark_alone, plain);
  EXPECT_NEAR(mark_in, with_star, 0.5F);
  EXPECT_NEAR(mark_alone, with_star, 0.5F);
  // An empty count adds neither text nor the gap before it.
  EXPECT_FLOAT_EQ(full([] { return tab("Fonts").count(CommonLabel::text("")); }), full([] { return tab("Fonts"); }));
  EXPECT_GT(full([] { return tab("Fonts").count(CommonLabel::text("12")); }), full([] { return tab("Fonts"); }));
  EXPECT_GT(full([] { return tab("Fonts").attention(true); }), full([] { return tab("Fonts"); }));
}

// One id for all frames of a test: the press and the release must meet the same tab, and the
// access nodes are looked up by it.
const gui::Id TAB_ID = gui::Id::make("tab_test").with("tab");

// Every test gets a new instance, so no focus, pointer state or cached style passes from one test
// to the next. `show` runs a single frame, and the node lookups read the tree which that frame
// left.
struct TabsShown : ::testing::Test {
  tovrin_ui_testing::Harness h;
  TabsShown() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    // `node` reads the tree without checking that there is one, so accessibility must be on and a
    // frame shown before it is called.
    h.set_accessibility(true);
  }
  // Shows the tab in a fixed rectangle of 240 by 30 and returns what it reported in this frame. If
  // the frame runs its body more than once, the last report stays.
  std::optional<TabOutput> show(const std::function<Tab()>& make, std::vector<gui::Event> events = {}) {
    std::optional<TabOutput> out;
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
            const auto env = tovrin_ui_contract::runtime::env::Env::of(ui);
            // Twice the control padding of the theme in use, read while drawing because it needs
            // the frame's environment. `pad` is therefore 0 until the first `show`.
            pad = 2.0F * env.inherited().tokens->tokens->space.pad.control;
            std::optional<Tab> slot(make().id(TAB_ID));
            out = tovrin_ui_contract::contract::show_leaf(
                slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, 0}, {240, 30}}));
          });
        },
        std::move(events));
    return out;
  }
  float pad = 0.0F;  // the surface padding in the harness's theme
  // Gives null when the frame put no such node in the tree. Look it up again after each `show`,
  // since the tree changes with the frame.
  const gui::access::Node* node(gui::Id id) const { return h.tree_update()->find(gui::access::node_id(id)); }
  // The node is found by the tab's id and the part key "close", so the key here must match the one
  // the tab uses.
  const gui::access::Node* close_node() const {
    return node(tovrin_ui_contract::runtime::access::part_node(TAB_ID, PartRef{PartKey("close"), std::nullopt}));
  }
};

TEST_F(TabsShown, NamesItselfWithCountAndModifiedWordAndItsCloseNodeWithThePlainTitle) {
  // The tab's name is built up as title, count, modified word. The close button's name takes the
  // title alone, so it stays "Close Fonts" when the count or the mark changes.
  show([] { return tab("Fonts").count(CommonLabel::text("12")).modified(true); });
  ASSERT_TRUE(h.tree_update().has_value());
  const gui::access::Node* n = node(TAB_ID);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->role, gui::access::Role::Tab);
  EXPECT_EQ(n->label, "Fonts, 12, modified");
  ASSERT_NE(close_node(), nullptr);
  EXPECT_EQ(close_node()->role, gui::access::Role::Button);
  EXPECT_EQ(close_node()->label, "Close Fonts");

  // The empty count leaves no stray comma in the name, and a given close label replaces the whole
  // text, title included.
  show([] { return tab("Fonts").count(CommonLabel::text("")).close_label(CommonLabel::text("Close the page")); });
  EXPECT_EQ(node(TAB_ID)->label, "Fonts");
  EXPECT_EQ(close_node()->label, "Close the page");

  // The frames before had a close node under this id, so its absence shows that it goes away once
  // the mode has no close part.
  show([] { return tab("Fonts").mode(StripMode::Whole); });
  EXPECT_EQ(close_node(), nullptr);
}

// The extra facts are merged into the tab's own: the description is added and the label "Fonts"
// survives.
TEST_F(TabsShown, ExtraAccessFactsReachTheNode) {
  tovrin_ui_contract::runtime::access::Access extra;
  extra.description = "Has unsaved changes";
  show([&] { return tab("Fonts").access_extra(extra); });
  ASSERT_NE(node(TAB_ID), nullptr);
  EXPECT_EQ(node(TAB_ID)->description, "Has unsaved changes");
  EXPECT_EQ(node(TAB_ID)->label, "Fonts");
}

TEST_F(TabsShown, AClickOnTheClosePartAsksToCloseAndElsewhereNot) {
  // Move, press and release each get a frame, with the clock moved on between them. The output
  // returned is that of the release frame, where a click is reported. The y of 15 is the middle of
  // the 30-point tab.
  auto click_at = [&](float x) {
    const auto make = [] { return tab("Fonts"); };
    show(make, {gui::event::PointerMoved{{x, 15}}});
    h.advance(0.05);
    show(make, {gui::event::PointerButton{{x, 15}, gui::PointerButton::Primary, true, {}}});
    h.advance(0.05);
    return show(make, {gui::event::PointerButton{{x, 15}, gui::PointerButton::Primary, false, {}}});
  };
  // The close part sits at the start edge, inside the surface padding.
  show([] { return tab("Fonts"); });
  // `pad` was filled in by the `show` just above. Four points past it lies within the close part.
  const auto on_close = click_at(pad + 4.0F);
  ASSERT_TRUE(on_close);
  EXPECT_TRUE(on_close->close_requested);
  // A second between the two clicks keeps the next one from counting as a double click.
  h.advance(1.0);
  const auto on_title = click_at(150);
  ASSERT_TRUE(on_title);
  EXPECT_FALSE(on_title->close_requested);
  // The click still reaches the tab's response, which is how an owner can tell that the tab was
  // chosen.
  EXPECT_TRUE(on_title->response.clicked);
}

}  // namespace tab_test

namespace tab_test {

// The replacement is a plain function with nowhere to keep state, so its count lives here, and a
// test must reset it before drawing.
int style_calls = 0;
tovrin_ui_contract::style::cache::Styled<TabStyle> counted_style(const TabStyleKey& key,
                                                                 const tovrin_ui_contract::style::cx::StyleCx& cx) {
  // Runs when the style cache has no entry for the key. Handing on to `tab_style` keeps the tabs'
  // look unchanged.
  ++style_calls;
  return tab_style(key, cx);
}

TEST_F(TabsShown, TabsDifferingInTextShareOneStyleAndEachMissTakesTheReplacement) {
  using Fn = tovrin_ui_contract::style::cache::StyleFn<TabStyleKey, TabStyle>;
  // Installed before any tab is drawn in this context, so no tab style is cached yet that would
  // hide a call.
  tovrin_ui_contract::style::replacements::replace<TabStyleKey, Fn>(h.ctx(), &counted_style);
  style_calls = 0;
  // The first three differ only in title, count and mark; each of the others changes one property
  // of the first.
  const std::vector<std::function<Tab()>> tabs{
      [] { return tab("Fonts"); },
      [] { return tab("Documents").count(CommonLabel::text("4")); },
      [] { return tab("Pictures").modified(true); },
      [] { return tab("Whole").mode(StripMode::Whole); },
      [] { return tab("Large").large(true); },
      [] { return tab("Tone").accent_title(true); },
      [] { return tab("Look").look(TabLook::Filled); },
  };
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel().show(ctx, [&](gui::Ui& ui) {
      std::uint64_t n = 0;
      for (const auto& make : tabs) {
        // Every tab has its own id and a row 30 points high, so all seven are drawn in the same
        // frame without overlapping.
        std::optional<Tab> slot(make().id(gui::Id::make("tab_test").with(n)));
        (void)tovrin_ui_contract::contract::show_leaf(
            slot, ui, tovrin_ui_contract::contract::Placement::at(gui::Rect{{0, 30.0F * static_cast<float>(n)}, {200, 30.0F * static_cast<float>(n + 1)}}));
        ++n;
      }
    });
  });
  // A style made per tab would give 7. Fewer than 5 would mean that one of the four properties is
  // missing from the key, and tabs would then be drawn in each other's look.
  EXPECT_EQ(style_calls, 5);  // the first three share one; mode, size, tone and look each make their own
}

}  // namespace tab_test
