/*
 * Checks how layout texts are parsed and which source LayoutWatch prefers for its starting layout.
 */
#include <gtest/gtest.h>

#include "tovrin_window/layout.hpp"

namespace layout_test {

namespace {

using tovrin_window::Button;
using tovrin_window::Layout;

TEST(ButtonLayout, ParsesDesktopLayoutTexts) {
  struct Case {
    const char* text;
    Layout layout;
  };
  // Names are case sensitive, so "Close" is unknown and only the later "close" counts. In
  // "a:b:close" the right side is the single item "b:close", which matches no button.
  const Case cases[] = {
      {"'close,minimize:maximize,close'", {{Button::Close, Button::Minimize}, {Button::Maximize}}},
      {"close", {{Button::Close}, {}}},
      {"", {{}, {}}},
      {"  \"appmenu:minimize, maximize ,close\"  ", {{}, {Button::Minimize, Button::Maximize, Button::Close}}},
      {"Close,,icon:close", {{}, {Button::Close}}},
      {"a:b:close", {{}, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Layout::parse(c.text), c.layout) << c.text;
}

TEST(ButtonLayout, WatchTakesTheDecisionsLayoutThenThreeButtonsThenCloseOnly) {
  using tovrin_window::layout::LayoutWatch;
  using tovrin_window::policy::Decision;
  const Layout given{{Button::Close}, {}};
  // An explicit layout wins even though three_buttons is also true.
  EXPECT_EQ(LayoutWatch(Decision{given, true}).layout(), given);
  EXPECT_EQ(LayoutWatch(Decision{std::nullopt, true}).layout(),
            (Layout{{}, {Button::Minimize, Button::Maximize, Button::Close}}));
  EXPECT_EQ(LayoutWatch(Decision{}).layout(), (Layout{{}, {Button::Close}}));
  // The constructor copies the starting layout into previous_, so a new watch reports no change.
  EXPECT_FALSE(LayoutWatch(Decision{}).changed());
}

}  // namespace

}  // namespace layout_test
