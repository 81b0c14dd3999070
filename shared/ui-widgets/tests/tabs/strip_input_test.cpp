// The tab strip's input through the collection engine: presses with and without modifiers, double
// presses, right clicks, arrows and their rest; its accessibility tree; and its look under the
// pointer.

#include <gtest/gtest.h>

#include <gui/headless.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "golden.hpp"
#include "strip_scene.hpp"

namespace strip_input_test {
namespace {

using namespace strip_scene;

TEST(TabsStripInput, PressesPickRepickAndActivateAsTheCallersChoiceSays) {
  struct Case {
    const char* what;
    Page on;
    gui::Modifiers mods;
    int clicks;
    std::vector<std::string> said;
  };
  // Pressing the chosen tab says "again", not "sel", and a double press says "again" once before
  // "act". The shift row shows that the modifier does not extend the choice.
  const std::vector<Case> cases{
      {"plain press on another tab", Page::B, {}, 1, {"sel B"}},
      {"plain press on the chosen tab", Page::A, {}, 1, {"again A"}},
      {"shift press picks one tab only", Page::C, gui::Modifiers{.shift = true}, 1, {"sel C"}},
      {"double press on the chosen tab", Page::A, {}, 2, {"again A", "act A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    // Frames run before any position is read, since the presses are aimed at where the tabs were
    // laid out.
    s.frame();
    s.frame();
    const gui::Pos2 at = s.centre(c.on);
    // The pointer is moved onto the tab first, and all presses go into a single frame, so no time
    // passes between the two clicks of a double press.
    std::vector<gui::Event> events{gui::event::PointerMoved{at}};
    for (int i = 0; i < c.clicks; ++i) {
      events.push_back(gui::event::PointerButton{at, gui::PointerButton::Primary, true, c.mods});
      events.push_back(gui::event::PointerButton{at, gui::PointerButton::Primary, false, c.mods});
    }
    Output out = s.frame(std::move(events));
    // Events may come out one frame after the input, so those of a further frame are added before
    // comparing.
    for (auto& e : s.frame().response.out.events) out.response.out.events.push_back(std::move(e));
    std::vector<std::string> got = said(out);
    // Moves of the current tab are dropped here, as only picks and activations are under test; the
    // arrow test covers the moves.
    std::erase_if(got, [](const std::string& w) { return w.starts_with("current"); });
    EXPECT_EQ(got, c.said);
  }
}

TEST(TabsStripInput, ARightClickPicksTheTabAndAsksForItsMenuAtItsBottomEdge) {
  Scene s;
  s.frame();
  s.frame();
  const gui::Rect tab = s.last->tabs[1].second;
  const Output out = s.click(tab.center(), gui::PointerButton::Secondary);
  ASSERT_TRUE(out.menu.has_value());
  EXPECT_EQ(out.menu->key, Page::B);
  const auto words = said(out);
  // Exactly one pick is required, so a right click that picks on both press and release would
  // fail. Other words, such as a move of the current tab, are allowed.
  EXPECT_EQ(std::count(words.begin(), words.end(), "sel B"), 1) << ::testing::PrintToString(words);
}

TEST(TabsStripInput, ATabsMenuAnchorsAtItsBottomLeftCornerInEitherDirection) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Scene s;
    // The direction is given twice, to the scene's setting and to the scoped environment, so that
    // both agree on it.
    s.setting.rtl = rtl;
    s.setting.scope = [rtl](tovrin_ui_contract::runtime::env::Scoped& sc) {
      tovrin_ui_contract::layout::facts::set_right_to_left(sc, rtl);
    };
    s.frame();
    s.frame();
    const gui::Rect tab = s.last->tabs[1].second;
    const Output out = s.click(tab.center(), gui::PointerButton::Secondary);
    ASSERT_TRUE(out.menu.has_value());
    EXPECT_EQ(out.menu->key, Page::B);
    // The anchor is the left edge in both directions: it does not switch to the right edge when
    // the text runs right to left.
    EXPECT_NEAR(out.menu->anchor.x, tab.min.x, 0.01F);
    EXPECT_NEAR(out.menu->anchor.y, tab.max.y, 0.01F);
  }
}

TEST(TabsStripInput, ArrowsMoveTheCurrentTabWithoutWrappingOrPickingAndSpacePicksIt) {
  Scene s;
  s.frame();
  s.frame();
  // A is already chosen, so this click gives the strip focus without changing the choice. The next
  // frame takes up anything said late, which keeps it out of the key checks.
  s.click(s.centre(Page::A));  // focus
  s.frame();
  // The ring moves and the caller hears of it; the choice stays.
  EXPECT_EQ(said(s.key(gui::Key::ArrowRight)), std::vector<std::string>{"current B"});
  EXPECT_EQ(said(s.key(gui::Key::ArrowRight)), std::vector<std::string>{"current C"});
  // At the end of the strip the key says nothing at all, not even a repeated "current C".
  EXPECT_TRUE(said(s.key(gui::Key::ArrowRight)).empty());  // the last tab: no wrap
  // Space picks the tab the arrows reached, C, and not the A that was chosen all along.
  EXPECT_EQ(said(s.key(gui::Key::Space)), std::vector<std::string>{"sel C"});
}

// The context-menu key asks for the current tab's menu at its bottom-left corner.
TEST(TabsStripInput, TheContextMenuKeyAsksForTheCurrentTabsMenu) {
  struct Case {
    const char* what;
    gui::Key key;
    gui::Modifiers mods;
  };
  gui::Modifiers shift;
  shift.shift = true;
  for (const Case& c : {Case{"Shift+F10", gui::Key::F10, shift}}) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.frame();
    s.frame();
    s.click(s.centre(Page::A));  // focus
    s.frame();
    (void)s.key(gui::Key::ArrowRight);
    // The arrow has moved the current tab from A to B, the second tab, while A stays chosen. That
    // tells the current tab's menu apart from the chosen one's.
    const gui::Rect tab = s.last->tabs[1].second;
    Output out = s.key(c.key, c.mods);
    // The request may arrive with the key or one frame later; the second frame runs only when the
    // first brought no menu.
    if (!out.menu) out = s.frame();
    ASSERT_TRUE(out.menu.has_value());
    EXPECT_EQ(out.menu->key, Page::B);
    EXPECT_NEAR(out.menu->anchor.x, tab.min.x, 0.01F);
    EXPECT_NEAR(out.menu->anchor.y, tab.max.y, 0.01F);
    EXPECT_TRUE(said(out).empty()) << "the menu key picks nothing";
  }
}

// Off a Mac the Menu key asks for the current tab's menu; a Mac's keyboard has no Menu key.
TEST(TabsStripInput, TheMenuKeyAsksForTheCurrentTabsMenu) {
  // The system is fixed to Linux so that the test does the same on every host.
  Scene s{tovrin_host::target::Os::Linux};
  s.frame();
  s.frame();
  s.click(s.centre(Page::A));  // focus
  s.frame();
  (void)s.key(gui::Key::ArrowRight);
  Output out = s.key(gui::Key::Menu);
  if (!out.menu) out = s.frame();
  ASSERT_TRUE(out.menu.has_value());
  EXPECT_EQ(out.menu->key, Page::B);
}

TEST(TabsStripInput, TypedTextMovesTheCurrentTabToATitleItStartsAndPicksIt) {
  struct Case {
    const char* typed;
    std::vector<std::string> said;
  };
  // A lower-case "g" reaches "Gamma ray", so case does not matter. "Be" arrives as one text of two
  // letters and is matched whole. No title starts with "q", so nothing moves and nothing is
  // picked.
  const std::vector<Case> cases{
      {"g", {"current C", "sel C"}},
      {"Be", {"current B", "sel B"}},
      {"q", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Scene s;
    s.frame();
    s.frame();
    s.click(s.centre(Page::A));  // focus
    s.frame();
    Output out = s.frame({gui::event::Text{c.typed}});
    Output next = s.frame();
    // The second frame's events go after the first's, because the order is checked too: the move
    // to the tab comes before its pick.
    for (auto& e : next.response.out.events) out.response.out.events.push_back(std::move(e));
    EXPECT_EQ(said(out), c.said);
  }
}

TEST(TabsStripInput, NamesATabListWithANamedNodePerShownTabTheChosenSelected) {
  Scene s;
  // Eight pages in 260 points are more than fit. Only three tabs are shown, and the tree must not
  // name the hidden ones.
  s.source = pages(8);
  s.setting.width = 260.0F;
  s.frame();
  s.frame();
  const auto tree = nlohmann::json::parse(s.h.tree());
  nlohmann::json summary = nlohmann::json::array();
  for (const auto& node : tree["nodes"]) {
    const std::string role = node.value("role", "");
    // Nodes of other roles are skipped, so changes elsewhere in the tree do not break the
    // comparison.
    if (role != "TabList" && role != "Tab") continue;
    nlohmann::json n{{"role", role}};
    if (role == "Tab") {
      n["label"] = node.value("label", "");
      // The flag is added only when true, so a second selected tab would show up as a difference
      // from the expected list.
      if (node.value("selected", false)) n["selected"] = true;
    }
    summary.push_back(n);
  }
  const auto golden = nlohmann::json::parse(R"([
    {"role": "TabList"},
    {"role": "Tab", "label": "Alpha, 12", "selected": true},
    {"role": "Tab", "label": "Be, 12"},
    {"role": "Tab", "label": "Gamma ray, 12"}
  ])");
  EXPECT_EQ(summary, golden) << summary.dump(2);
}

TEST(TabsStripInput, AHoveredTabLightsUpAndTheChosenOneKeepsItsLine) {
  constexpr float W = 300.0F;
  constexpr float H = 40.0F;
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H));
  // Creating the surface can fail, and the rendering below needs it, so the test stops here with
  // the reason.
  ASSERT_TRUE(surface) << surface.error();
  Scene s;
  s.setting.width = W - 16.0F;
  // Every frame is rendered: the first ones upload the glyph atlas.
  const gui::Pos2 over{170.0F, 10.0F};  // over the third tab
  gui::ColorImage image;
  // The pointer arrives in the second frame, once the tabs have been laid out, and two more frames
  // let the hover look take hold. Each render replaces the image, so only the fourth is compared.
  for (int i = 0; i < 4; ++i) {
    // Four steps of 0.05 seconds advance the clock by 0.2 seconds in all.
    s.h.advance(0.05);  // well before a tooltip would show
    image = surface->render(s.h.frame(
                                [&](const gui::Context& ctx) {
                                  // The panel has no frame of its own, so no margin shifts the
                                  // strip and the fixed pointer position keeps meeting the third
                                  // tab.
                                  gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
                                    ui.painter().rect_filled({{0, 0}, {W, H}}, {}, gui::Color32{196, 204, 214, 255});
                                    display_fixture::in_setting(ui, s.setting, [&](gui::Ui& column) {
                                      Strip strip;
                                      strip = std::move(strip).id(ID);
                                      strip.mode = StripMode::Whole;
                                      // The choice is set afresh in every frame and the strip's
                                      // answer is ignored, so A keeps its chosen line whatever the
                                      // pointer does.
                                      strip.chosen = Page::A;
                                      (void)std::move(strip).show_items(
                                          column, s.source, [&](const Page& k, tovrin_ui_contract::contract::cx::item::ItemCx&) {
                                            return Tab(tovrin_ui_widgets::tabs::tab::CommonLabel::text(s.title(k)));
                                          });
                                    });
                                  });
                                },
                                i == 1 ? std::vector<gui::Event>{gui::event::PointerMoved{over}} : std::vector<gui::Event>{}),
                            gui::Color32{255, 0, 255, 255});
  }
  golden::expect_matches_golden(image, "tabs_strip_hover");
}

}  // namespace
}  // namespace strip_input_test
