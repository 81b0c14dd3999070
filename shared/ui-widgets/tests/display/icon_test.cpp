// The icon: its ink and tone colours, its size per size step, that a missing named icon keeps its
// room, and that only a labelled icon is an accessibility node.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/display/icon.hpp>

#include "display_fixture.hpp"

namespace icon_test {
namespace {

using namespace tovrin_ui_widgets::display::icon;
using display_fixture::Fixture;
using display_fixture::Size;
namespace color = tovrin_ui_contract::runtime::theme::color;
using color::ColorToken;

// Fixed ids let the test find each icon's node in the accessibility tree after the frames have
// run.
const gui::Id NAMED = gui::Id::make("icon_test.named");
const gui::Id PLAIN = gui::Id::make("icon_test.plain");

// Calls `Icon::style` directly, without a frame, so the colours are checked against the tokens and
// not against pixels.
TEST(DisplayIcon, TheToneWinsOverTheInkAndEveryStateButDisabledKeepsTheColour) {
  const auto tokens = display_fixture::tokens_of(Size::Comfortable);
  // A reference into `tokens`, which must stay alive as long as `t` is used.
  const auto& t = *tokens->tokens;
  struct Case {
    IconStyleKey key;
    ColorToken want;
  };
  // The tone decides wherever one is set: OnStrong ink with Warn gives the warning colour. Without
  // a tone the ink decides. The last row shows that Neutral over Normal ink ends at the normal
  // text colour.
  const Case cases[] = {
      {{Ink::Normal, std::nullopt}, ColorToken::TextNormal},
      {{Ink::OnStrong, std::nullopt}, ColorToken::TextOnStrong},
      {{Ink::Accent, std::nullopt}, ColorToken::AccentText},
      {{Ink::OnStrong, Tone::Warn}, ColorToken::StatusWarnFg},
      {{Ink::Normal, Tone::Accent}, ColorToken::AccentText},
      {{Ink::Accent, Tone::Accent}, ColorToken::AccentText},
      {{Ink::Normal, Tone::Neutral}, ColorToken::TextNormal},
  };
  for (const Case& c : cases) {
    const IconStyle s = Icon::style(c.key, {*tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {}}).style;
    EXPECT_EQ(s.ink.rest, color::token(t, c.want));
    EXPECT_EQ(s.ink.hover, s.ink.rest);
    EXPECT_EQ(s.ink.pressed, s.ink.rest);
    EXPECT_EQ(s.ink.disabled, color::token(t, ColorToken::TextDisabled));
  }
  // Same colour, two keys: two cache entries.
  EXPECT_NE((IconStyleKey{Ink::Normal, Tone::Accent}), (IconStyleKey{Ink::Accent, Tone::Accent}));
  // The key is left at its default here, so the control size alone picks between the two icon
  // sizes.
  EXPECT_EQ(Icon::style({}, {*tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Small, {}}).style.size, t.size.icon.sm);
  EXPECT_EQ(Icon::style({}, {*tokens, {}, tovrin_ui_contract::style::cx::ControlSize::Medium, {}}).style.size, t.size.icon.md);
}

TEST(DisplayIcon, ASquareOfItsSizeAMissingNameKeepsItsRoomAndOnlyALabelMakesANode) {
  Fixture f;
  // Must be on before the frames run, because the tree is read from them afterwards.
  f.h.set_accessibility(true);
  gui::Rect named, missing;
  f.show({}, [&](gui::Ui& ui) {
    named = Icon::named("warning").label(contract::props::Label::text("Warning")).id(NAMED).show(ui).rect();
    // The unknown name also has a tone and an ink but no label, so it covers the kept room and the
    // absent node at once.
    missing = Icon::named("no-such-icon").ink(Ink::Normal).tone(Tone::Accent).id(PLAIN).show(ui).rect();
  });
  EXPECT_GT(named.width(), 0.0F);
  EXPECT_EQ(named.width(), named.height());
  EXPECT_EQ(missing.size(), named.size());
  const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(NAMED));
  // Stops the test here when there is no node, since the next lines read through the pointer.
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::Image);
  EXPECT_EQ(node->label, "Warning");
  EXPECT_TRUE(display_fixture::absent(f.h.tree_update()->find(gui::access::node_id(PLAIN))));
}

}  // namespace
}  // namespace icon_test
