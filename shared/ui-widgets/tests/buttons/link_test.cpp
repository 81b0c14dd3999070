// The text link: what a click, a modified click and a middle click open; the inline form's pieces
// over two lines, their parts and accessibility nodes; placement in a taller rectangle and right to
// left; caps; the colours by state, contrast and tone.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/buttons/link.hpp>

#include "../sheet_harness.hpp"

namespace link_test {
namespace {

namespace bl = tovrin_ui_widgets::buttons::link;
namespace color = tovrin_ui_contract::runtime::theme::color;
using bl::Link;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;
using tovrin_ui_contract::contract::props::Label;
using tovrin_ui_contract::runtime::env::Env;
using tovrin_ui_contract::style::cx::StyleCx;
using tovrin_ui_testing::Harness;

// The same id is used in each shown frame, so a press in one frame and the release in the next
// reach the same link, and the access tree can be searched for its node afterwards.
const gui::Id LINK = gui::Id::make("link_test.link");

// Holds one harness whose frames follow one another, so pointer state carries over from one `show`
// to the next. Tests that need a fresh start build another fixture.
struct Fixture {
  Fixture() : h(sheet_harness::linux_spec()) { sheet_harness::prepare(h); }
  struct Shown {
    // Filled from inside the frame's closure, which is why it starts empty; the tests read it
    // after `show` has returned.
    std::optional<bl::ButtonResponse> response{};
    gui::FullOutput out{};
    bl::Laid laid{};
  };
  // Shows the link made by `make` at `rect` in a ui of the given direction.
  template <class F>
  Shown show(F make, gui::Rect rect, std::vector<gui::Event> events = {}, bool rtl = false) {
    // Time moves on by 0.05 before the frame, so a press and a release sent in two successive
    // calls do not share a time.
    h.advance(0.05);
    Shown s;
    s.out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            // The direction is set on this local environment and the link is shown through
            // `run_in`, so `rtl` applies to the link without changing the panel around it.
            Env env = Env::of(ui);
            tovrin_ui_contract::layout::facts::set_right_to_left(env.local_mut(), rtl);
            Env::run_in(ui, env, [&](gui::Ui& in) { s.response.emplace(make().id(LINK).show_at(in, rect)); });
          });
        },
        std::move(events));
    return s;
  }
  Harness h;
};

// Picks the open-address commands out of a frame's platform output, in the order they were issued,
// and skips commands of other kinds. An empty result means that the frame opened nothing.
std::vector<gui::command::OpenUrl> opened(const gui::FullOutput& out) {
  std::vector<gui::command::OpenUrl> v;
  for (const auto& c : out.platform_output.commands) {
    if (const auto* o = std::get_if<gui::command::OpenUrl>(&c)) v.push_back(*o);
  }
  return v;
}

// Builds one half of a click. A whole click takes two calls, `down` true and then false, with the
// same button and modifiers.
gui::Event press(gui::Pos2 at, bool down, gui::PointerButton b = gui::PointerButton::Primary, gui::Modifiers m = {}) {
  return gui::event::PointerButton{at, b, down, m};
}

// Runs four frames per case: layout, hover, press, release. The click count and the opened address
// are both read from the release frame.
TEST(LinkFrame, AClickOpensTheAddressAModifierOrTheMiddleButtonInANewTab) {
  struct Case {
    const char* name;
    gui::PointerButton button;
    gui::Modifiers mods;
    bool address;
    // Counted apart from opening: the middle click expects 0 clicks and yet one opened address,
    // while the link without an address expects 1 click and nothing opened.
    std::uint32_t clicks;
    std::optional<bool> new_tab;  // none: nothing opened
  };
  const Case cases[] = {
      {"click", gui::PointerButton::Primary, {}, true, 1, false},
      {"control click", gui::PointerButton::Primary, gui::Modifiers{.ctrl = true, .command = true}, true, 1, true},
      {"middle click", gui::PointerButton::Middle, {}, true, 0, true},
      {"no address", gui::PointerButton::Primary, {}, false, 1, std::nullopt},
  };
  const gui::Rect rect{{10, 10}, {200, 40}};
  // Inside the rectangle at half its height, (10 + 40) / 2 = 25, and 20 from its left edge, where
  // the text of a left-to-right link lies.
  const gui::Pos2 at{30, 25};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case keeps hover and button state, and earlier clicks, out of the next
    // case.
    Fixture f;
    // Called again for each frame, because `show` wants a newly built link every time; the id that
    // `show` gives it ties the frames together.
    const auto make = [&] {
      Link l(Label::text("Learn more"));
      return c.address ? std::move(l).address("https://example.org/more") : std::move(l);
    };
    (void)f.show(make, rect);
    (void)f.show(make, rect, {gui::event::PointerMoved{at}});
    (void)f.show(make, rect, {press(at, true, c.button, c.mods)});
    const auto s = f.show(make, rect, {press(at, false, c.button, c.mods)});
    EXPECT_EQ(s.response->clicks, c.clicks);
    const auto urls = opened(s.out);
    // Tests whether a value is present, not whether it is true: the plain click holds `false` and
    // still takes this branch, expecting one address opened in the same tab.
    if (c.new_tab) {
      ASSERT_EQ(urls.size(), 1U);
      EXPECT_EQ(urls[0].url, "https://example.org/more");
      EXPECT_EQ(urls[0].new_tab, *c.new_tab);
    } else {
      EXPECT_TRUE(urls.empty());
    }
  }
}

// Reads the pieces' rectangles from the access tree of one fixture, then clicks those places in
// fresh ones. This works because the link, the rectangle and the harness set-up are the same in
// both.
TEST(LinkFrame, AnInlineLinkOverTwoLinesHasTwoPiecesThatEachActivateIt) {
  Fixture f;
  const auto make = [] {
    return Link(Label::text("the font catalog settings"))
        .surround(Label::text("Read about "), Label::text(" today."))
        .wrap(tovrin_ui_contract::primitives::text::overflow::WRAP)
        .address("https://example.org/catalog");
  };
  // 180 wide, narrow enough that the link's own text breaks once, and 70 tall, which leaves room
  // for the second line.
  const gui::Rect rect{{10, 10}, {190, 80}};
  // Switched on before the frames, so that the tree read after the second of them describes this
  // link.
  f.h.set_accessibility(true);
  (void)f.show(make, rect);
  const auto s = f.show(make, rect);
  ASSERT_GE(s.response->rect().width(), 1.0F);

  // The lines as the access tree reports them, and the two link nodes named by the halves.
  const auto tree = f.h.tree_update();
  // The link's own id names the paragraph that holds the full sentence, surrounding text included.
  // The clickable pieces are separate nodes with the role `Link`.
  const gui::access::Node* para = tree->find(gui::access::node_id(LINK));
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->role, gui::access::Role::Paragraph);
  EXPECT_EQ(para->label, "Read about the font catalog settings today.");
  std::vector<std::string> runs;
  std::vector<std::string> links;
  std::vector<gui::Rect> pieces;
  for (const auto& [id, n] : tree->nodes) {
    // A run's text is taken from its value, or from its label if it has no value, or else counted
    // as an empty string.
    if (n.role == gui::access::Role::TextRun) runs.push_back(n.value.value_or(n.label.value_or("")));
    if (n.role == gui::access::Role::Link) {
      links.push_back(n.label.value_or(""));
      // A link node without bounds adds a name but no rectangle, so the later check for two pieces
      // also proves that both nodes carried bounds.
      if (n.bounds) pieces.push_back(*n.bounds);
      EXPECT_EQ(n.url, "https://example.org/catalog");
    }
  }
  ASSERT_GE(runs.size(), 2U);
  ASSERT_EQ(links.size(), 2U) << "the link text breaks once";
  // Longest first, not in reading order: a break into "the font" and "catalog settings" puts the
  // second half at index 0. `pieces` is not sorted along, so the indices of the two lists need not
  // match.
  std::sort(links.begin(), links.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // Both orders are tried because of the sort. They are tried with and without a joining space,
  // since a piece may or may not keep the space at the line break.
  EXPECT_EQ(links[0] + " " + links[1] == "the font catalog settings" ||
                links[1] + " " + links[0] == "the font catalog settings" ||
                links[0] + links[1] == "the font catalog settings" || links[1] + links[0] == "the font catalog settings",
            true)
      << links[0] << "|" << links[1];

  // A click on either piece activates the link.
  ASSERT_EQ(pieces.size(), 2U);
  // Each piece is clicked in a fixture of its own, so one opened address on release belongs to
  // that piece alone.
  for (const gui::Rect& piece : pieces) {
    Fixture g;
    (void)g.show(make, rect);
    (void)g.show(make, rect, {gui::event::PointerMoved{piece.center()}});
    (void)g.show(make, rect, {press(piece.center(), true)});
    const auto clicked = g.show(make, rect, {press(piece.center(), false)});
    EXPECT_EQ(clicked.response->clicks, 1U);
    EXPECT_EQ(opened(clicked.out).size(), 1U);
  }
  // A click on the text around the link is no activation.
  Fixture g;
  // At x = 14, level with the first collected piece. That piece has to be the one on the first
  // line, behind "Read about ", because the second line starts with link text and a click there
  // would count.
  const gui::Pos2 before{rect.min.x + 4, pieces[0].center().y};
  (void)g.show(make, rect);
  (void)g.show(make, rect, {gui::event::PointerMoved{before}});
  (void)g.show(make, rect, {press(before, true)});
  EXPECT_EQ(g.show(make, rect, {press(before, false)}).response->clicks, 0U);
}

// Compares the computed style with the theme's own tokens. The checks run inside a frame because
// the tokens come from the environment of a live ui.
TEST(LinkStyle, ColoursByContrastStateAndTone) {
  Fixture f;
  (void)f.show([] { return Link(Label::text("x")); }, {{0, 0}, {10, 10}});
  f.h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const auto& ui_tokens = *Env::of(ui).inherited().tokens;
      const auto& t = *ui_tokens.tokens;
      const StyleCx cx(ui_tokens, Variant{}, tovrin_ui_contract::style::cx::ControlSize::Medium, {});
      const bl::LinkStyle plain = Link::style({}, cx).style;
      // The expected colour of a link without a tone follows the contrast setting of the theme in
      // use, so one run exercises one of the two branches.
      const gui::Color32 link = ui_tokens.high_contrast() ? color::token(t, color::ColorToken::AccentText)
                                                          : color::token(t, color::ColorToken::AccentSolid);
      EXPECT_EQ(plain.text.ink.rest, link);
      EXPECT_EQ(plain.text.ink.hover, link);
      EXPECT_EQ(plain.text.ink.disabled, color::token(t, color::ColorToken::TextDisabled));
      // Without padding on any side, the link takes no more room than its text.
      EXPECT_EQ(plain.metrics().pad, (std::array<float, 4>{0, 0, 0, 0}));
      struct Case {
        Tone tone;
        color::ColorToken token;
      };
      // No tone and `Tone::Accent` are different cases: the accent tone expects `AccentText`
      // whatever the contrast, while a link without a tone expects it in high contrast alone.
      for (const Case c : {Case{Tone::Neutral, color::ColorToken::TextNormal}, Case{Tone::Accent, color::ColorToken::AccentText},
                           Case{Tone::Info, color::ColorToken::StatusInfoFg}, Case{Tone::Good, color::ColorToken::StatusGoodFg},
                           Case{Tone::Warn, color::ColorToken::StatusWarnFg}, Case{Tone::Bad, color::ColorToken::StatusBadFg}}) {
        const bl::LinkStyle s = Link::style({c.tone}, cx).style;
        EXPECT_EQ(s.text.ink.rest, color::token(t, c.token)) << static_cast<int>(c.tone);
        EXPECT_EQ(s.text.ink.pressed, color::token(t, c.token));
        // The tone does not carry over to the disabled state, which has the same colour for all
        // six tones.
        EXPECT_EQ(s.text.ink.disabled, color::token(t, color::ColorToken::TextDisabled));
      }
    });
  });
}

// The rectangle is much taller than one row: 60 high with its middle at y = 40. The row must sit
// there and touch x = 10 left to right, or x = 300 right to left.
TEST(LinkFrame, OneRowIsCentredAndARightToLeftRowEndsAtTheRightEdge) {
  const auto make = [] { return Link(Label::text("more")).surround(Label::text("Tell me "), Label::text("")); };
  const gui::Rect rect{{10, 10}, {300, 70}};
  for (const bool rtl : {false, true}) {
    Fixture f;
    (void)f.show(make, rect, {}, rtl);
    // Turned on after the first frame; the second frame then supplies the tree that is read.
    f.h.set_accessibility(true);
    (void)f.show(make, rect, {}, rtl);
    const auto tree = f.h.tree_update();
    std::optional<gui::Rect> line;
    std::optional<gui::Rect> piece;
    for (const auto& [id, n] : tree->nodes) {
      // A later run would overwrite an earlier one, so the edge checks below rely on the whole row
      // being reported as one run.
      if (n.role == gui::access::Role::TextRun) line = n.bounds;
      if (n.role == gui::access::Role::Link) piece = n.bounds;
    }
    ASSERT_TRUE(line && piece) << rtl;
    EXPECT_NEAR(line->center().y, rect.center().y, 0.5F) << "one row sits on the middle";
    if (rtl) {
      EXPECT_NEAR(line->max.x, rect.max.x, 0.5F);
    } else {
      EXPECT_NEAR(line->min.x, rect.min.x, 0.5F);
    }
    EXPECT_GT(piece->width(), 0.0F);
    // The link's piece must lie within the row it belongs to, with half a point of slack for
    // rounding.
    EXPECT_GE(piece->min.x, line->min.x - 0.5F);
    EXPECT_LE(piece->max.x, line->max.x + 0.5F);
  }
}

// Upper-casing can change the length: "straße" has six letters and "STRASSE" seven. A piece
// measured by the letters of the original text would end one letter early.
TEST(LinkFrame, CapsUpperCasesEveryPieceAndAnEmptyLinkHasNoPieces) {
  Fixture f;
  f.h.set_accessibility(true);
  const auto caps = [] {
    return Link(Label::text("straße")).surround(Label::text("see "), Label::text(" now")).role(tovrin_ui_contract::primitives::text::TextRole::CaptionCaps);
  };
  (void)f.show(caps, {{10, 10}, {400, 40}});
  (void)f.show(caps, {{10, 10}, {400, 40}});
  auto tree = f.h.tree_update();
  std::vector<std::string> names;
  for (const auto& [id, n] : tree->nodes) {
    if (n.role == gui::access::Role::Link) names.push_back(n.label.value_or(""));
  }
  // Comparing the whole list also shows that there is a single link node and that "SEE" and "NOW"
  // stay out of its name.
  EXPECT_EQ(names, (std::vector<std::string>{"STRASSE"})) << "the piece covers the upper-cased link";

  // With no link text between them, the surrounding words must still form a paragraph, but nothing
  // in the tree may have the role `Link`.
  const auto empty = [] { return Link(Label::text("")).surround(Label::text("nothing to "), Label::text("follow")); };
  (void)f.show(empty, {{10, 10}, {400, 40}});
  const auto s = f.show(empty, {{10, 10}, {400, 40}});
  EXPECT_EQ(s.response->clicks, 0U);
  // Replaces the tree of the caps link, so the loop below sees the frames of the empty link.
  tree = f.h.tree_update();
  bool paragraph = false;
  for (const auto& [id, n] : tree->nodes) {
    EXPECT_NE(n.role, gui::access::Role::Link);
    paragraph = paragraph || n.role == gui::access::Role::Paragraph;
  }
  EXPECT_TRUE(paragraph) << "still reported";
}

}  // namespace
}  // namespace link_test
