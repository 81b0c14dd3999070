// The popup menu: opened by a button against itself, moved by keys and the pointer, picked by
// letters, closed by Escape, a press outside or a pick with the right reason; inline menus and
// `pick`; the edit menu's order and output.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/output.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_keymap/keymap.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/values.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "display/divider.hpp"
#include "menu/edit.hpp"
#include "menu/item.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"

namespace menu_popup_test {
namespace {

namespace popup = tovrin_ui_widgets::menu::popup;
namespace item = tovrin_ui_widgets::menu::item;
using popup::Label;
using popup::Menu;
using tovrin_ui_contract::runtime::env::Env;

gui::Event key(gui::Key k, gui::Modifiers m = {}, bool down = true) { return gui::event::Key{k, std::nullopt, down, false, m}; }
std::vector<gui::Event> tap(gui::Key k, gui::Modifiers m = {}) { return {key(k, m, true), key(k, m, false)}; }
gui::Event button(gui::Pos2 p, bool down) { return gui::event::PointerButton{p, gui::PointerButton::Primary, down, {}}; }

// What one frame of the scene left.
struct Seen {
  std::optional<popup::MenuOutput> menu{};
  std::vector<item::MenuItemOutput> items{};
  gui::Rect button{};
  bool body_ran = false;
};

// A button that opens a menu of `labels` against itself.
struct Scene {
  tovrin_ui_testing::Harness h;
  std::vector<std::string> labels{"Copy", "Cut", "Paste"};
  std::vector<bool> enabled{true, true, true};
  std::optional<std::size_t> divider_after{};  // a divider after this item
  popup::Trigger trigger = popup::Trigger::Press;
  std::optional<bool> open_state{};  // the caller's binding, when it holds one
  Seen seen;
  std::vector<int> reasons;  // every close reason the menu reported
  const Menu::CompanionFn* companion = nullptr;
  bool nested = false;
  bool no_opener = false;  // opened by its binding alone
  // Called on each item before it is shown.
  std::function<void(std::size_t, item::MenuItem&)> dress{};
  // An anchor given before or after `opened_by`.
  std::optional<gui::Rect> anchor_at{};
  bool anchor_first = false;
  // Counted over every run of the body: measuring sweeps in a row, the longest such row, and
  // the last shown run's label positions.
  int sweeps_in_row = 0;
  int most_sweeps_in_row = 0;
  gui::FullOutput out{};
  std::vector<bool> body_in_bar;  // whether each item's region stood in a bar, this frame
  double frame_time = 0.05;        // the clock's step before each frame
  float strip_speed = 0.0F;        // the theme's strip speed factor, read in the last frame
  float pad_control = 0.0F;        // the theme's control padding
  float popup_min = 0.0F;          // the theme's least popup width

  Scene() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
  Seen& frame(std::vector<gui::Event> events = {}) {
    h.advance(frame_time);
    seen = Seen{};
    body_in_bar.clear();
    out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            const auto& tokens = *Env::of(ui).inherited().tokens->tokens;
            strip_speed = tokens.size.control.md;
            pad_control = tokens.space.pad.control;
            popup_min = tokens.size.popup_min;
            const gui::Response b = ui.button("Open");
            seen.button = b.rect();
            Menu m = Menu::make(Label::text("Edit"));
            if (anchor_at && anchor_first) m = std::move(m).anchor(popup::Anchor::rectangle(*anchor_at));
            if (!no_opener) m = std::move(m).opened_by(b, trigger);
            if (anchor_at && !anchor_first) m = std::move(m).anchor(popup::Anchor::rectangle(*anchor_at));
            m.nested = nested;
            if (open_state) m = std::move(m).open(tovrin_ui_contract::contract::values::Bind<bool>::value(*open_state));
            if (companion != nullptr) {
              // The engine runs the end step of a body with an end region; this one is never fitted.
              m.companion = companion;
              m.props.end_region = tovrin_ui_contract::contract::container::EndRegion{};
            }
            auto out = std::move(m).show(ui, [&](gui::Ui& body, popup::BodyCx& bcx) {
                             if (bcx.measuring) {
                               most_sweeps_in_row = std::max(most_sweeps_in_row, ++sweeps_in_row);
                             } else {
                               sweeps_in_row = 0;
                             }
                             seen.body_ran = true;
                             for (std::size_t i = 0; i < labels.size(); ++i) {
                               item::MenuItem shown(Label::text(labels[i]));
                               if (dress) dress(i, shown);
                               std::optional<item::MenuItem> slot(std::move(shown).salt(i + 1));
                               Env env = Env::of(body);
                               body_in_bar.push_back(env.get<tovrin_ui_contract::runtime::env::values::InBar>().value);
                               env.local_mut().enabled = enabled[i];
                               Env::run_in(body, env, [&](gui::Ui& in) {
                                 seen.items.push_back(tovrin_ui_contract::contract::show_leaf_in_flow(slot, in));
                               });
                               if (divider_after == i) {
                                 std::optional<tovrin_ui_widgets::display::divider::Divider> d(
                                     tovrin_ui_widgets::display::divider::Divider::horizontal());
                                 (void)tovrin_ui_contract::contract::show_leaf_in_flow(d, body);
                               }
                             }
                           });
            seen.menu = std::move(out.output);
            if (seen.menu && seen.menu->closed) reasons.push_back(static_cast<int>(*seen.menu->closed));
          });
        },
        std::move(events));
    return seen;
  }
  void click(gui::Pos2 p) {
    frame({gui::event::PointerMoved{p}});
    frame({button(p, true)});
    frame({button(p, false)});
  }
  void settle(int n = 4) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The highlighted item of the frame's last run of the body (a rerun of the pass runs it again).
  std::size_t highlighted() const {
    const std::size_t n = labels.size();
    if (seen.items.size() < n) return 99;
    const std::size_t last = seen.items.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
      if (seen.items[last + i].highlighted) return i;
    }
    return 99;
  }
};

// A caller builds a menu in steps, `m = std::move(m).x()`, assigning the menu to itself, as the
// section title row adds its context-menu opener and anchor.
TEST(MenuBuilders, AMenuAssignedFromItsOwnBuildersKeepsItsOpenersAndAnchor) {
  tovrin_ui_testing::Harness h;
  const gui::Rect at{{10.0F, 10.0F}, {40.0F, 20.0F}};
  std::size_t added = 99;
  bool anchored = false;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const gui::Response first = ui.button("One");
      const gui::Response second = ui.button("Two");
      Menu m = Menu::make(Label::text("Section"));
      m = std::move(m).opened_by(first, popup::Trigger::Handle);
      m = std::move(m).opened_by(second, popup::Trigger::ContextMenu);
      m = std::move(m).anchor(popup::Anchor::rectangle(at));
      const auto* o = m.props.overlay();
      ASSERT_NE(o, nullptr);
      ASSERT_TRUE(o->opener.has_value());
      added = o->opener->also.size();
      anchored = !o->opener->also.empty() && o->opener->also.back().anchor == popup::Anchor::rectangle(at);
      EXPECT_EQ(m.opener, first.id());
    });
  });
  EXPECT_EQ(added, 1U) << "the second opener";
  EXPECT_TRUE(anchored) << "the anchor on the opener added last";
}

// The settings a popup menu, an inline menu and a companion layer are measured by.
TEST(MenuSettings, PopupInlineAndCompanionBodies) {
  namespace container = tovrin_ui_contract::contract::container;
  struct Case {
    const char* name;
    container::ContainerProps props;
    bool overlay;
    std::uint8_t spacing;
    std::uint8_t pad;
    bool least_width;
    bool strips;
    std::optional<bool> overlay_scrolls;
    bool settles;
    bool roving;
  };
  const std::vector<Case> cases = {
      {"popup", popup::popup_menu_props(), true, container::GAP_NONE, 2, true, true, true, true, true},
      {"inline", popup::inline_menu_props(), false, container::GAP_NONE, 0, true, true, std::nullopt, true, true},
      {"companion", popup::companion_props(), true, container::GAP_ROW, 2, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* mounted = std::get_if<container::Mount::Overlay>(&c.props.mount.kind);
    EXPECT_EQ(mounted != nullptr, c.overlay);
    if (mounted != nullptr && c.overlay_scrolls) {
      EXPECT_EQ(mounted->overlay.scroll, *c.overlay_scrolls);
    }
    EXPECT_TRUE(std::holds_alternative<container::BodyLayout::Column>(c.props.layout.value));
    EXPECT_EQ(c.props.spacing, c.spacing);
    EXPECT_EQ(c.props.pad, c.pad);
    EXPECT_EQ(c.props.pad_axes, container::PadAxes::Both);
    EXPECT_EQ(c.props.least_extent.has_value(), c.least_width);
    if (c.least_width) {
      EXPECT_EQ(c.props.least_extent->step, container::LeastToken::PopupMin);
    }
    EXPECT_EQ(c.props.scroll.has_value(), c.strips);
    if (c.strips) {
      EXPECT_EQ(c.props.scroll->bars, container::Bars::Strips);
      EXPECT_EQ(c.props.scroll->axes, container::Axes::Vertical);
      EXPECT_EQ(c.props.scroll->value, 3.0F);
    }
    EXPECT_FALSE(c.props.no_scroll);
    EXPECT_EQ(c.props.width_fill, tovrin_ui_contract::contract::props::Fill::None) << "no fill";
    EXPECT_EQ(c.props.settles, c.settles);
    EXPECT_EQ(c.props.roving.has_value(), c.roving);
    EXPECT_FALSE(c.props.arena);
    EXPECT_FALSE(c.props.position.has_value());
    EXPECT_FALSE(c.props.fit_rank.has_value());
    EXPECT_EQ(c.props.memory_owner, 0U);
  }
}

TEST(MenuPopup, AButtonOpensItsMenuAgainstItself) {
  Scene s;
  s.settle();
  EXPECT_FALSE(s.seen.body_ran) << "closed until opened";
  s.click(s.seen.button.center());
  s.settle();
  EXPECT_TRUE(s.seen.body_ran);
  ASSERT_EQ(s.seen.items.size(), 3U);
  EXPECT_TRUE(s.seen.items[0].level.has_value());
  EXPECT_GE(s.seen.items[0].id.value(), 1U);
}

// A menu is as wide as its widest item whatever else it holds, and every item spans that width,
// so highlights line up. A divider fills the width it is given; it gives the menu none.
TEST(MenuPopup, TheMenuIsAsWideAsItsWidestItemAndEveryItemSpansIt) {
  const auto open_width = [](std::optional<std::size_t> divider) {
    Scene s;
    s.labels = {"Cut", "Paste and match style", "Copy"};
    s.enabled = {true, true, true};
    s.divider_after = divider;
    s.settle();
    s.click(s.seen.button.center());
    s.settle();
    EXPECT_TRUE(s.seen.body_ran);
    EXPECT_EQ(s.seen.items.size(), 3U);
    std::vector<float> widths;
    for (const auto& it : s.seen.items) widths.push_back(it.response ? it.response->rect().width() : -1.0F);
    return std::pair{s.seen.menu ? s.seen.menu->toolkit.rect().width() : -1.0F, widths};
  };
  const auto [plain, plain_items] = open_width(std::nullopt);
  const auto [divided, divided_items] = open_width(0);
  EXPECT_GT(plain, 0.0F);
  EXPECT_LT(plain, 400.0F) << "an 800-point window";
  EXPECT_NEAR(divided, plain, 0.5F) << "the divider widened the menu";
  for (const auto& items : {plain_items, divided_items}) {
    ASSERT_EQ(items.size(), 3U);
    EXPECT_NEAR(items[0], items[1], 0.5F) << "a short item stops short of the widest";
    EXPECT_NEAR(items[2], items[1], 0.5F);
  }
}

// A menu of short items is raised to the least popup width, and its items fill the room it gives
// them there as they fill a menu sized by its widest item.
TEST(MenuPopup, ItemsOfAMenuRaisedToItsLeastWidthSpanThatWidth) {
  const auto margins = [](std::vector<std::string> labels) {
    Scene s;
    s.labels = std::move(labels);
    s.enabled.assign(s.labels.size(), true);
    s.settle();
    s.click(s.seen.button.center());
    s.settle();
    EXPECT_EQ(s.seen.items.size(), s.labels.size());
    std::vector<float> out;
    const float menu = s.seen.menu ? s.seen.menu->toolkit.rect().width() : -1.0F;
    for (const auto& it : s.seen.items) out.push_back(menu - (it.response ? it.response->rect().width() : 0.0F));
    return std::pair{menu, out};
  };
  const auto [wide, wide_margins] = margins({"Paste and match style of the surrounding text", "Cut"});
  const auto [least, least_margins] = margins({"A", "B"});
  ASSERT_EQ(wide_margins.size(), 2U);
  ASSERT_EQ(least_margins.size(), 2U);
  EXPECT_GT(wide, least) << "the long item widens the menu past its least width";
  for (const float m : least_margins) EXPECT_NEAR(m, wide_margins[0], 0.5F) << "menu " << least << " wide";
}

void open(Scene& s) {
  s.frame();
  s.click(s.seen.button.center());
  s.settle();
}

TEST(MenuPopup, KeysMoveTheHighlightAndWrap) {
  using Keys = std::vector<gui::Key>;
  const std::vector<bool> all{true, true, true};
  const struct {
    const char* name;
    std::vector<Keys> frames;  // the keys of each frame, in order
    std::vector<bool> enabled;
    std::size_t want;
  } cases[] = {
      {"down from none: the first", {{gui::Key::ArrowDown}}, all, 0},
      {"up from none: the last", {{gui::Key::ArrowUp}}, all, 2},
      {"down past the last wraps",
       {{gui::Key::ArrowDown}, {gui::Key::ArrowDown}, {gui::Key::ArrowDown}, {gui::Key::ArrowDown}}, all, 0},
      {"up past the first wraps", {{gui::Key::ArrowDown}, {gui::Key::ArrowUp}}, all, 2},
      {"page down is end", {{gui::Key::PageDown}}, all, 2},
      {"page up is home", {{gui::Key::ArrowUp}, {gui::Key::PageUp}}, all, 0},
      {"two downs in one pass", {{gui::Key::ArrowDown, gui::Key::ArrowDown}}, all, 1},
      {"a disabled item is passed over", {{gui::Key::ArrowDown}, {gui::Key::ArrowDown}}, {true, false, true}, 2},
      {"all disabled: nothing", {{gui::Key::ArrowDown}, {gui::Key::ArrowUp}}, {false, false, false}, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.enabled = c.enabled;
    open(s);
    std::string trail;
    for (const Keys& keys : c.frames) {
      std::vector<gui::Event> events;
      for (gui::Key k : keys) {
        for (gui::Event& e : tap(k)) events.push_back(std::move(e));
      }
      s.frame(std::move(events));
      s.frame();
      trail += std::to_string(s.highlighted()) + " ";
    }
    SCOPED_TRACE(trail);
    s.frame();
    EXPECT_EQ(s.highlighted(), c.want);
  }
}

// The pointer takes the highlight only by moving: once keys moved it on, a pointer resting over
// another item leaves it there, and the next move takes it back. The caller's binding opens the
// menu: after a click on the scene's plain toolkit button no contract shape takes the hover.
TEST(MenuPopup, ARestingPointerNeverTakesTheHighlightBack) {
  Scene s;
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.settle();
  ASSERT_EQ(s.seen.items.size(), 3U);
  const gui::Pos2 over_first = s.seen.items[0].anchor.center();
  // The item under the pointer is known from the pass after it arrived; the pointer then moves on.
  const auto move_over_first = [&] {
    for (int i = 0; i < 4; ++i) s.frame({gui::event::PointerMoved{{over_first.x + static_cast<float>(i % 2), over_first.y}}});
    s.settle();
  };
  move_over_first();
  ASSERT_EQ(s.highlighted(), 0U) << "a moving pointer highlights the item under it";
  s.frame(tap(gui::Key::ArrowDown));
  s.frame(tap(gui::Key::ArrowDown));
  s.settle();
  ASSERT_EQ(s.highlighted(), 2U);
  s.settle(6);
  EXPECT_EQ(s.highlighted(), 2U) << "the resting pointer over the first item";
  move_over_first();
  EXPECT_EQ(s.highlighted(), 0U) << "a move over it takes the highlight again";
}

// A layer opened by its binding alone, with no opener to stand against, is measured in the room it
// is shown in: all of its items show, as tall as in a menu opened against its button.
TEST(MenuPopup, AMenuWithNoOpenerShowsAllItsItems) {
  const auto shown = [](bool no_opener) {
    Scene s;
    s.no_opener = no_opener;
    s.trigger = popup::Trigger::Handle;
    s.open_state = true;
    s.settle();
    EXPECT_TRUE(s.seen.body_ran);
    EXPECT_TRUE(s.seen.menu.has_value());
    std::vector<float> heights;
    if (!s.seen.menu) return std::pair{0.0F, heights};
    const gui::Rect menu = s.seen.menu->toolkit.rect();
    for (const auto& it : s.seen.items) {
      heights.push_back(it.anchor.height());
      EXPECT_TRUE(menu.contains(it.anchor.center())) << "an item outside its menu";
    }
    return std::pair{menu.height(), heights};
  };
  const auto [against_button, button_items] = shown(false);
  const auto [alone, alone_items] = shown(true);
  ASSERT_EQ(alone_items.size(), 3U);
  EXPECT_GT(alone, 0.0F);
  EXPECT_NEAR(alone, against_button, 0.5F);
  EXPECT_EQ(alone_items, button_items);
}

// A popup menu measures its body in the room its layer opens in: with an opener, below or above it;
// with none, below or above the spot its mount shows it at, never a room of no height.
TEST(MenuMeasure, AMenuLayerWithOrWithoutAnOpenerHasRoomToOpenIn) {
  namespace body = tovrin_ui_contract::contract::body;
  tovrin_ui_testing::Harness h;
  std::vector<gui::Vec2> rooms;
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const gui::Response b = ui.button("Open");
      for (const bool with_opener : {true, false}) {
        Menu m = Menu::make(Label::text("Edit"));
        if (with_opener) m = std::move(m).opened_by(b, popup::Trigger::Handle);
        body::BodyHooks hooks;
        hooks.props = std::make_shared<const popup::container::ContainerProps>(m.props);
        const Env env = Env::of(ui);
        tovrin_ui_contract::contract::run::MeasuringInputs in;
        in.ui = &ui;
        in.env = &env;
        rooms.push_back(hooks.mount_room(ui, ui.id().with(with_opener ? "opened" : "alone"), in, env));
      }
    });
  });
  ASSERT_EQ(rooms.size(), 2U);
  for (const gui::Vec2 room : rooms) {
    EXPECT_GT(room.x, 0.0F);
    EXPECT_GT(room.y, 100.0F) << "a 600-point screen";
  }
}

// A menu that closed and faded runs no body and leaves no layer behind, and still claims its id:
// the next menu of the same parent keeps its id, so it keeps its open state and its level.
TEST(MenuPopup, AClosedMenuRunsNothingLeavesNoLayerAndKeepsItsIdClaimed) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  bool first_open = true;
  bool second_open = true;
  bool first_ran = false;
  std::optional<gui::Id> second;
  const auto frame = [&] {
    h.advance(0.05);
    first_ran = false;
    second.reset();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        const auto item = [](gui::Ui& body, const char* label) {
          std::optional<item::MenuItem> slot(item::MenuItem(Label::text(label)).salt(1));
          (void)tovrin_ui_contract::contract::show_leaf_in_flow(slot, body);
        };
        const gui::Response one = ui.button("One");
        (void)Menu::make(Label::text("First"))
            .opened_by(one, popup::Trigger::Handle)
            .open(tovrin_ui_contract::contract::values::Bind<bool>::value(first_open))
            .show(ui, [&](gui::Ui& body, popup::BodyCx&) {
              first_ran = true;
              item(body, "Cut");
            });
        const gui::Response two = ui.button("Two");
        auto out = Menu::make(Label::text("Second"))
                       .opened_by(two, popup::Trigger::Handle)
                       .open(tovrin_ui_contract::contract::values::Bind<bool>::value(second_open))
                       .show(ui, [&](gui::Ui& body, popup::BodyCx&) { item(body, "Copy"); });
        if (out.output) second = out.output->toolkit.id();
      });
    });
  };
  const auto menus_in_tree = [&] {
    std::vector<std::string> names;
    if (!h.tree_update()) return names;
    for (const auto& [id, n] : h.tree_update()->nodes) {
      if (n.role == gui::access::Role::Menu) names.push_back(n.label.value_or(""));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  for (int i = 0; i < 4; ++i) frame();
  ASSERT_TRUE(first_ran);
  ASSERT_TRUE(second.has_value());
  const gui::Id second_id = *second;
  EXPECT_EQ(menus_in_tree(), (std::vector<std::string>{"First", "Second"}));
  first_open = false;
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_FALSE(first_ran);
  ASSERT_TRUE(second_open);
  ASSERT_TRUE(second.has_value()) << "the second menu stays open";
  EXPECT_EQ(*second, second_id) << "the closed menu gave up its id";
  EXPECT_EQ(menus_in_tree(), (std::vector<std::string>{"Second"}));
}

// In a window shorter than the menu the body scrolls through its strips: a pointer resting on the
// forward strip moves the items by the speed factor x 24 x the frame time, the time capped at 0.1 s.
TEST(MenuPopup, APointerOnTheForwardStripScrollsAtTheCappedFrameTime) {
  Scene s;
  s.h.screen_size() = {800.0F, 300.0F};
  s.labels.clear();
  for (int i = 0; i < 40; ++i) s.labels.push_back("Command " + std::to_string(i));
  s.enabled.assign(s.labels.size(), true);
  // Opened through the binding: after a click on the scene's plain toolkit button no contract
  // shape takes the hover, the strip's included.
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.settle();
  ASSERT_TRUE(s.seen.menu.has_value());
  ASSERT_EQ(s.seen.items.size(), s.labels.size());
  const gui::Rect menu = s.seen.menu->toolkit.rect();
  ASSERT_LE(menu.max.y, 300.5F) << "the menu keeps to the window";
  const auto first_top = [&] { return s.seen.items[0].anchor.min.y; };
  const float at_rest = first_top();
  s.frame_time = 0.5;
  // Inside the forward strip, past the layer's padding.
  const gui::Pos2 forward{menu.center().x, menu.max.y - s.pad_control - 4.0F};
  s.frame({gui::event::PointerMoved{forward}});
  s.frame({gui::event::PointerMoved{{forward.x + 1.0F, forward.y}}});
  std::vector<float> tops{first_top()};
  for (int i = 0; i < 3; ++i) {
    s.frame();
    tops.push_back(first_top());
  }
  EXPECT_GT(s.strip_speed, 0.0F);
  const float want = s.strip_speed * 24.0F * 0.1F;
  for (std::size_t i = 1; i < tops.size(); ++i) {
    // Items are placed on whole pixels.
    EXPECT_NEAR(tops[i - 1] - tops[i], want, 1.0F) << "frame " << i << ", from " << at_rest;
  }
}

// Companion content runs in a layer of its own beside the open menu and stands in a bar there; the
// menu's own items do not. A closed menu runs none.
TEST(MenuPopup, CompanionContentStandsInABarBesideTheOpenMenu) {
  int runs = 0;
  std::vector<bool> in_bar;
  const Menu::CompanionFn fill = [&](gui::Ui& ui, popup::BodyCx& b) {
    if (b.measuring) return;
    ++runs;
    in_bar.push_back(Env::of(ui).get<tovrin_ui_contract::runtime::env::values::InBar>().value);
    (void)ui.label("Beside");
  };
  Scene s;
  s.companion = &fill;
  s.settle();
  EXPECT_EQ(runs, 0) << "a closed menu shows no companion";
  open(s);
  ASSERT_TRUE(s.seen.body_ran);
  EXPECT_GT(runs, 0);
  ASSERT_FALSE(in_bar.empty());
  for (const bool b : in_bar) EXPECT_TRUE(b) << "the companion's content stands in a bar";
  ASSERT_FALSE(s.body_in_bar.empty());
  for (const bool b : s.body_in_bar) EXPECT_FALSE(b) << "the menu's own items do not";
  const int open_runs = runs;
  s.frame(tap(gui::Key::Escape));
  s.settle(20);
  EXPECT_FALSE(s.seen.body_ran);
  const int closed_runs = runs;
  s.settle(3);
  EXPECT_EQ(runs, closed_runs) << "a closed menu runs its companion no more";
  EXPECT_GE(closed_runs, open_runs);
}

TEST(MenuPopup, CloseReasons) {
  const struct {
    const char* name;
    int want;
    bool escape;
  } cases[] = {{"Escape through the layer host", 3, true}, {"a press outside", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    open(s);
    ASSERT_TRUE(s.seen.body_ran);
    if (c.escape) {
      s.frame(tap(gui::Key::Escape));
    } else {
      s.click({380.0F, 380.0F});
    }
    s.settle(20);
    EXPECT_FALSE(s.seen.body_ran) << "closed and faded";
    ASSERT_FALSE(s.reasons.empty());
    EXPECT_EQ(s.reasons.front(), c.want);
  }
}

TEST(MenuPopup, PickingAnItemClosesTheMenuThroughItsOpener) {
  Scene s;
  open(s);
  ASSERT_EQ(s.seen.items.size(), 3U);
  const gui::Rect second = s.seen.items[1].response->toolkit.rect();
  s.click(second.center());
  s.settle(20);
  EXPECT_FALSE(s.seen.body_ran);
}

TEST(MenuPopup, ABareLetterPicksAndADisabledItemsLetterIsNotTaken) {
  const struct {
    const char* name;
    gui::Modifiers mods;
    bool second_enabled;
    bool picked;
  } cases[] = {
      {"a bare letter", {}, true, true},
      {"with Ctrl held", gui::Modifiers{.ctrl = true}, true, false},
      {"a disabled item", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.enabled[1] = c.second_enabled;
    open(s);
    // "Cut" takes U: C went to "Copy".
    bool activated = false;
    s.frame({key(gui::Key::U, c.mods, true)});
    for (int i = 0; i < 3; ++i) {
      if (s.seen.items.size() == 3 && s.seen.items[1].activated) activated = true;
      s.frame(i == 0 ? std::vector<gui::Event>{key(gui::Key::U, c.mods, false)} : std::vector<gui::Event>{});
    }
    EXPECT_EQ(activated, c.picked);
  }
}

TEST(MenuPopup, TheCallersBindingOpensAndClosesAHandleMenu) {
  Scene s;
  s.trigger = popup::Trigger::Handle;
  s.open_state = false;
  s.settle();
  EXPECT_FALSE(s.seen.body_ran);
  s.click(s.seen.button.center());
  s.settle();
  EXPECT_FALSE(s.seen.body_ran) << "a handle does not open by itself";
  s.open_state = true;
  s.settle();
  ASSERT_TRUE(s.seen.body_ran);
  ASSERT_EQ(s.seen.items.size(), 3U);
  s.open_state = false;
  s.settle(20);
  EXPECT_FALSE(s.seen.body_ran);
}

// A bound menu that closes itself writes "closed" back to its caller's binding.
TEST(MenuPopup, ClosingABoundMenuWritesClosedBack) {
  Scene s;
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.settle();
  ASSERT_TRUE(s.seen.body_ran);
  s.frame(tap(gui::Key::Escape));
  s.settle();
  ASSERT_TRUE(s.open_state.has_value());
  EXPECT_FALSE(*s.open_state);
  EXPECT_FALSE(s.seen.body_ran);
}

bool repaint_asked(const gui::FullOutput& out) {
  const auto at = out.viewport_output.find(gui::ViewportId::ROOT);
  return at != out.viewport_output.end() && at->second.repaint_delay == gui::Duration::zero();
}

// Frames until the open menu stops asking for repaints.
void come_to_rest(Scene& s) {
  for (int i = 0; i < 40 && repaint_asked(s.out); ++i) s.frame();
}

bool any_activated(const Seen& seen) {
  for (const auto& it : seen.items) {
    if (it.activated) return true;
  }
  return false;
}

// With every item disabled no key, letter or pointer highlights or picks, and no key or letter asks a
// repaint; the same input on enabled items does, so the repaint the frame asks for is the menu's.
TEST(MenuPopup, InputOnAMenuOfDisabledItemsChangesNothingAndAsksNoRepaint) {
  enum class Pointer { None, Hover, Press };
  const struct {
    const char* name;
    std::vector<gui::Event> events;
    Pointer pointer = Pointer::None;  // over the second item instead of the events
  } inputs[] = {
      {"down", tap(gui::Key::ArrowDown)},
      {"up", tap(gui::Key::ArrowUp)},
      {"home", tap(gui::Key::Home)},
      {"end", tap(gui::Key::End)},
      {"page up", tap(gui::Key::PageUp)},
      {"a letter", tap(gui::Key::U)},
      {"the pointer moving over an item", {}, Pointer::Hover},
      {"a press and release on an item", {}, Pointer::Press},
  };
  for (const auto& in : inputs) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(in.name) + (on ? ", enabled" : ", all disabled"));
      Scene s;
      s.enabled.assign(s.labels.size(), on);
      if (in.pointer == Pointer::None) {
        open(s);
      } else {
        // Opened through the binding, with the pointer away from the button, whose own hover
        // would ask a repaint.
        s.trigger = popup::Trigger::Handle;
        s.open_state = true;
        s.settle();
      }
      ASSERT_EQ(s.seen.items.size(), 3U);
      come_to_rest(s);
      ASSERT_FALSE(repaint_asked(s.out)) << "the open menu comes to rest";
      ASSERT_EQ(s.seen.items.size(), 3U);
      ASSERT_EQ(s.highlighted(), 99U);
      // The item under the pointer is known from the pass after it arrived: the pointer moves on
      // over it in the next frame, or presses and releases there.
      std::vector<std::vector<gui::Event>> frames{in.events, {}};
      const gui::Pos2 at = s.seen.items[1].anchor.center();
      if (in.pointer == Pointer::Hover) {
        frames = {{gui::event::PointerMoved{at}}, {gui::event::PointerMoved{{at.x + 1.0F, at.y}}}, {}};
      } else if (in.pointer == Pointer::Press) {
        frames = {{gui::event::PointerMoved{at}}, {gui::event::PointerMoved{{at.x + 1.0F, at.y}}},
                  {button({at.x + 1.0F, at.y}, true)}, {button({at.x + 1.0F, at.y}, false)}, {}};
      }
      bool asked = false;
      bool changed = false;
      for (auto& events : frames) {
        s.frame(std::move(events));
        asked = asked || repaint_asked(s.out);
        changed = changed || s.highlighted() != 99 || any_activated(s.seen) || !s.seen.body_ran;
      }
      EXPECT_EQ(changed, on);
      // The pointer over a disabled item still asks the framework's own repaints (its transitions
      // and window steps); the menu asks none for it.
      if (!on && in.pointer == Pointer::None) {
        EXPECT_FALSE(asked);
      }
    }
  }
}

// An assistive click on the menu's own node activates the menu: it picks the highlighted item, else
// the first enabled one. A menu with nothing to pick offers no click, and a pointer click on the
// menu's own padding picks nothing (the node offers the click; the menu senses none).
TEST(MenuPopup, ActivatingTheMenusNodePicksTheHighlightedOrTheFirstEnabledItem) {
  constexpr std::size_t NONE = 99;
  const struct {
    const char* name;
    std::vector<bool> enabled;
    int downs;  // Down presses before the click
    std::size_t want;
  } cases[] = {
      {"nothing highlighted", {true, true, true}, 0, 0},
      {"nothing highlighted, the first disabled", {false, true, true}, 0, 1},
      {"nothing highlighted, the first two disabled", {false, false, true}, 0, 2},
      {"the second highlighted", {true, true, true}, 2, 1},
      {"the last highlighted, the first disabled", {false, true, true}, 2, 2},
      {"every item disabled", {false, false, false}, 0, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.h.set_accessibility(true);
    s.enabled = c.enabled;
    open(s);
    for (int i = 0; i < c.downs; ++i) {
      s.frame(tap(gui::Key::ArrowDown));
      s.frame();
    }
    s.settle(2);
    ASSERT_TRUE(s.h.tree_update().has_value());
    std::optional<gui::access::NodeId> menu;
    bool offers_click = false;
    for (const auto& [id, n] : s.h.tree_update()->nodes) {
      if (n.role != gui::access::Role::Menu) continue;
      menu = id;
      offers_click = n.has_action(gui::access::Action::Click);
    }
    ASSERT_TRUE(menu.has_value()) << s.h.tree();
    EXPECT_EQ(offers_click, c.want != NONE);
    std::vector<std::size_t> picked;
    const auto note = [&] {
      for (std::size_t i = 0; i < s.seen.items.size(); ++i) {
        if (s.seen.items[i].activated) picked.push_back(i % s.labels.size());
      }
    };
    s.frame({gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click, *menu, std::nullopt}}});
    note();
    for (int i = 0; i < 3; ++i) {
      s.frame();
      note();
    }
    if (c.want == NONE) {
      EXPECT_TRUE(picked.empty()) << picked.front();
      EXPECT_TRUE(s.seen.body_ran) << "still open";
    } else {
      ASSERT_FALSE(picked.empty());
      EXPECT_EQ(picked.front(), c.want);
    }
  }
}

// A press and release on the menu's padding, above its first item, is no activation of the menu.
TEST(MenuPopup, APointerClickOnTheMenusPaddingPicksNothing) {
  Scene s;
  open(s);
  ASSERT_TRUE(s.seen.menu.has_value());
  ASSERT_EQ(s.seen.items.size(), 3U);
  const gui::Rect menu = s.seen.menu->toolkit.rect();
  ASSERT_TRUE(s.seen.items[0].response.has_value());
  const gui::Rect first = s.seen.items[0].response->toolkit.rect();
  ASSERT_GT(first.min.y - menu.min.y, 1.0F) << "the menu has padding above its first item";
  bool picked = false;
  const gui::Pos2 at{first.center().x, (menu.min.y + first.min.y) / 2.0F};
  s.frame({gui::event::PointerMoved{at}});
  s.frame({button(at, true)});
  picked = any_activated(s.seen);
  s.frame({button(at, false)});
  picked = picked || any_activated(s.seen);
  for (int i = 0; i < 3; ++i) {
    s.frame();
    picked = picked || any_activated(s.seen);
  }
  EXPECT_FALSE(picked);
  EXPECT_TRUE(s.seen.body_ran) << "still open";
}

// An item of a nested menu asks its menu to close on Left: a menu opened by its opener and holding
// no binding closes through the opener and reports no reason; a bound one reports 2 and writes
// closed back to its caller.
TEST(MenuPopup, ALeftMoveInANestedMenuClosesItThroughItsOpenerOrItsBinding) {
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "through its opener");
    Scene s;
    s.nested = true;
    if (bound) {
      s.trigger = popup::Trigger::Handle;
      s.open_state = true;
      s.settle();
    } else {
      open(s);
    }
    ASSERT_TRUE(s.seen.body_ran);
    s.frame(tap(gui::Key::ArrowDown));
    s.settle(2);
    ASSERT_EQ(s.highlighted(), 0U);
    s.frame(tap(gui::Key::ArrowLeft));
    s.settle(20);
    EXPECT_FALSE(s.seen.body_ran) << "closed and faded";
    if (bound) {
      ASSERT_FALSE(s.reasons.empty());
      EXPECT_EQ(s.reasons.front(), 2);
      EXPECT_FALSE(s.open_state.value_or(true)) << "closed written back";
    } else {
      EXPECT_TRUE(s.reasons.empty()) << s.reasons.front();
    }
  }
}

// The pass after an item of a bound nested menu asked to close, Escape dismisses the layer too: the
// host's reason is reported, not the item's request.
TEST(MenuPopup, ADismissalInThePassOfAnItemsCloseRequestWins) {
  Scene s;
  s.nested = true;
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.settle();
  s.frame(tap(gui::Key::ArrowDown));
  s.settle(2);
  ASSERT_EQ(s.highlighted(), 0U);
  s.frame(tap(gui::Key::ArrowLeft));
  ASSERT_TRUE(s.reasons.empty()) << "the item's request is taken in the next pass";
  s.frame(tap(gui::Key::Escape));
  s.settle(20);
  ASSERT_FALSE(s.reasons.empty());
  EXPECT_EQ(s.reasons.front(), 3) << "Escape through the layer host";
}

// Placed by its opener, unless an anchor is given after `opened_by`; an anchor given before it,
// with no opener to hold it, is dropped.
TEST(MenuPopup, AnAnchorCountsOnlyAfterTheOpener) {
  const gui::Rect far{{500.0F, 400.0F}, {540.0F, 420.0F}};
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "anchor, then opened_by" : "opened_by, then anchor");
    Scene s;
    s.anchor_at = far;
    s.anchor_first = first;
    s.trigger = popup::Trigger::Handle;
    s.open_state = true;
    s.settle(6);
    ASSERT_TRUE(s.seen.menu.has_value());
    const gui::Rect menu = s.seen.menu->toolkit.rect();
    const bool at_far = menu.min.y >= far.min.y - 100.0F && menu.min.x >= far.min.x - 100.0F;
    EXPECT_EQ(at_far, !first) << "the menu at " << menu.min.x << ", " << menu.min.y << "; the button at "
                              << s.seen.button.min.x << ", " << s.seen.button.min.y;
  }
}

// The x of each text painted in the frame, by its text.
std::vector<std::pair<std::string, float>> texts_at(const gui::FullOutput& out) {
  std::vector<std::pair<std::string, float>> found;
  for (const auto& c : out.flat_shapes()) {
    const auto* t = std::get_if<gui::shape::Text>(&c.shape.v);
    if (t != nullptr && t->galley) found.emplace_back(t->galley->text, t->pos.x);
  }
  return found;
}

// Items with a mark, an icon and neither start their labels at one x in the first frame the menu
// shows: the first sweep collects the widest columns and the second lays every item out at them,
// and no measuring run sweeps more than twice.
TEST(MenuMeasure, ItemsShareTheirColumnsFromTheFirstMeasuringRunInAtMostTwoSweeps) {
  Scene s;
  s.labels = {"Cut", "Copy", "Word Wrap"};
  s.dress = [](std::size_t i, item::MenuItem& m) {
    if (i == 1) {
      tovrin_ui_contract::primitives::icon::IconSpec icon;
      icon.source.v = tovrin_ui_contract::primitives::icon::source::Named{"copy"};
      m.icon = icon;
    }
    if (i == 2) m.checked = true;
  };
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.frame();
  ASSERT_TRUE(s.seen.body_ran) << "open in its first frame";
  std::vector<float> xs;
  for (const auto& label : s.labels) {
    for (const auto& [text, x] : texts_at(s.out)) {
      if (text == label) xs.push_back(x);
    }
  }
  ASSERT_EQ(xs.size(), 3U);
  EXPECT_NEAR(xs[0], xs[2], 0.5F) << "Cut beside Word Wrap";
  EXPECT_NEAR(xs[1], xs[2], 0.5F) << "Copy beside Word Wrap";
  EXPECT_GE(s.most_sweeps_in_row, 1);
  EXPECT_LE(s.most_sweeps_in_row, 2);
}

// A menu taller than its window scrolls vertically through the wheel and never horizontally.
TEST(MenuMeasure, ATallMenuScrollsVerticallyOnly) {
  Scene s;
  s.h.screen_size() = {800.0F, 300.0F};
  s.labels.clear();
  for (int i = 0; i < 40; ++i) s.labels.push_back("Command " + std::to_string(i));
  s.enabled.assign(s.labels.size(), true);
  s.trigger = popup::Trigger::Handle;
  s.open_state = true;
  s.settle();
  ASSERT_TRUE(s.seen.menu.has_value());
  const gui::Rect menu = s.seen.menu->toolkit.rect();
  ASSERT_LE(menu.max.y, 300.5F);
  const gui::Pos2 over = menu.center();
  s.frame({gui::event::PointerMoved{over}});
  s.settle(2);
  const gui::Rect at_rest = s.seen.items[0].anchor;
  const auto wheel = [&](gui::Vec2 d) {
    gui::event::MouseWheel w;
    w.delta = d;
    s.frame({w});
    s.settle(3);
    return s.seen.items[0].anchor;
  };
  const gui::Rect sideways = wheel({-60.0F, 0.0F});
  EXPECT_FLOAT_EQ(sideways.min.x, at_rest.min.x);
  EXPECT_FLOAT_EQ(sideways.min.y, at_rest.min.y);
  const gui::Rect down = wheel({0.0F, -60.0F});
  EXPECT_FLOAT_EQ(down.min.x, at_rest.min.x);
  EXPECT_LT(down.min.y, at_rest.min.y - 30.0F) << "the wheel scrolls the items up";
  for (const auto& it : s.seen.items) {
    ASSERT_TRUE(it.response.has_value());
    EXPECT_LE(it.response->rect().width(), menu.width()) << "nothing to scroll to sideways";
  }
}

// An inline menu whose caller holds its open state, with an Escape setting of its own.
struct InlineScene {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::runtime::focus::policy::EscapeMode escape = tovrin_ui_contract::runtime::focus::policy::EscapeMode::Off;
  bool open = true;
  std::vector<int> reasons;
  std::vector<gui::Rect> items;

  InlineScene() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
  void frame(std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    items.clear();
    (void)h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            Menu m = Menu::inline_menu(Label::text("More"));
            m.escape_mode = escape;
            m = std::move(m).open(tovrin_ui_contract::contract::values::Bind<bool>::value(open));
            const auto out = std::move(m).show(ui, [&](gui::Ui& body, popup::BodyCx&) {
              for (std::size_t i = 0; i < 3; ++i) {
                std::optional<item::MenuItem> slot(item::MenuItem(Label::text(i == 0 ? "One" : i == 1 ? "Two" : "Three")).salt(i + 1));
                const auto shown = tovrin_ui_contract::contract::show_leaf_in_flow(slot, body);
                items.push_back(shown.response ? shown.response->rect() : gui::Rect{});
              }
            });
            if (out.output && out.output->closed) reasons.push_back(static_cast<int>(*out.output->closed));
          });
        },
        std::move(events));
  }
};

// The Escape check of an inline menu: eager and scoped close it while focus is inside, off never
// does, a captured press keeps it open, and with nothing focused only eager closes it.
TEST(MenuPopup, EscapeClosesAnInlineMenuByItsOwnSetting) {
  using tovrin_ui_contract::runtime::focus::policy::EscapeMode;
  enum class Before : std::uint8_t { Tab, Press, Nothing };
  const struct {
    const char* name;
    EscapeMode escape;
    Before before;
    bool closes;
  } cases[] = {
      {"eager, focus inside", EscapeMode::Eager, Before::Tab, true},
      {"scoped, focus inside", EscapeMode::Inside, Before::Tab, true},
      {"off, focus inside", EscapeMode::Off, Before::Tab, false},
      {"scoped, a press held on an item", EscapeMode::Inside, Before::Press, false},
      {"eager, nothing focused", EscapeMode::Eager, Before::Nothing, true},
      {"scoped, nothing focused", EscapeMode::Inside, Before::Nothing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InlineScene s;
    s.escape = c.escape;
    for (int i = 0; i < 3; ++i) s.frame();
    ASSERT_EQ(s.items.size(), 3U);
    if (c.before == Before::Tab) {
      s.frame(tap(gui::Key::Tab));
    } else if (c.before == Before::Press) {
      const gui::Pos2 at = s.items[0].center();
      s.frame({gui::event::PointerMoved{at}});
      s.frame({button(at, true)});
    }
    s.frame();
    s.frame({key(gui::Key::Escape)});
    s.frame({key(gui::Key::Escape, {}, false)});
    s.frame();
    ASSERT_TRUE(s.reasons.empty() || s.reasons.front() == 3) << s.reasons.front();
    EXPECT_EQ(!s.reasons.empty(), c.closes);
    EXPECT_EQ(s.open, !c.closes) << "the caller's binding";
  }
}

// An inline menu listing entries through `pick`.
struct PickScene {
  tovrin_ui_testing::Harness h;
  popup::ItemDescription<int> alpha{Label::text("Alpha"), std::nullopt, 1, std::nullopt, std::nullopt};
  popup::ItemDescription<int> beta{Label::text("Beta"), std::nullopt, 2, std::nullopt, std::nullopt};
  std::vector<popup::PickEntry<int>> entries{Label::text("Plain"), &alpha, popup::PickDivider{}, &beta};
  std::vector<int> picked;
  float width = 0.0F;  // the inline menu's width in the last frame
  float popup_min = 0.0F;

  PickScene() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  }
  void frame(std::vector<gui::Event> events = {}) {
    h.advance(0.05);
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            popup_min = Env::of(ui).inherited().tokens->tokens->size.popup_min;
            const auto out = Menu::inline_menu(Label::text("More")).pick<int>(ui, entries);
            if (out.picked) picked.push_back(*out.picked);
            width = out.toolkit.rect().width();
          });
        },
        std::move(events));
  }
};

TEST(MenuPick, TheLetterOfADescribedEntryPicksItsValueAndAPlainLabelPicksNothing) {
  const struct {
    const char* name;
    gui::Key key;
    std::vector<int> want;
  } cases[] = {{"a described entry", gui::Key::B, {2}}, {"a plain label", gui::Key::P, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PickScene s;
    for (int i = 0; i < 3; ++i) s.frame();
    s.frame({key(c.key)});
    s.frame({key(c.key, {}, false)});
    s.frame();
    s.frame();
    EXPECT_EQ(s.picked, c.want);
  }
}

// Narrow items: a popup menu is the least popup width plus its padding on both sides; an inline
// menu has no padding of its own.
TEST(MenuMeasure, NarrowItemsTakeTheLeastPopupWidth) {
  Scene s;
  s.labels = {"A", "B"};
  s.enabled = {true, true};
  open(s);
  ASSERT_TRUE(s.seen.menu.has_value());
  EXPECT_GT(s.popup_min, 0.0F);
  EXPECT_NEAR(s.seen.menu->toolkit.rect().width(), 2.0F * s.pad_control + s.popup_min, 0.5F) << "popup";
  PickScene p;
  p.entries = {Label::text("A")};
  for (int i = 0; i < 3; ++i) p.frame();
  EXPECT_NEAR(p.width, p.popup_min, 0.5F) << "inline";
}

TEST(MenuPick, AnEmptyListPicksNothing) {
  PickScene s;
  s.entries.clear();
  for (int i = 0; i < 3; ++i) s.frame();
  EXPECT_TRUE(s.picked.empty());
}

TEST(EditMenu, SevenItemsInOrderAndNothingChosen) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  std::optional<tovrin_ui_widgets::menu::edit::TextMenuResult> out;
  for (int i = 0; i < 3; ++i) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        popup::BodyCx b;
        out = tovrin_ui_widgets::menu::edit::text_menu(Label::text("Edit"))(ui, b);
      });
    });
  }
  ASSERT_TRUE(out && out->inner);
  EXPECT_FALSE(out->inner->chosen);
  const std::string tree = h.tree();
  std::size_t at = 0;
  for (const char* name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}) {
    const std::size_t found = tree.find(std::string("\"") + name, at);
    ASSERT_NE(found, std::string::npos) << name << " after " << at << " in " << tree;
    at = found;
  }
}

// A command with no bound chord shows no key caps and takes no width for them: with every edit
// command unbound no item has a shortcut or the part that holds its key caps.
TEST(EditMenu, AnUnboundChordTakesNoShortcutWidth) {
  const auto shown = [](bool unbound) {
    tovrin_ui_testing::Harness h;
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.set_accessibility(true);
    if (unbound) {
      auto overrides = std::make_shared<tovrin_keymap::keymap::Overrides>();
      for (const std::string_view id : tovrin_ui_widgets::menu::edit::COMMAND_IDS) overrides->map[std::string(id)] = {};
      h.command_input().overrides = overrides;
    }
    for (int i = 0; i < 4; ++i) {
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
          popup::BodyCx b;
          (void)tovrin_ui_widgets::menu::edit::text_menu(Label::text("Edit"))(ui, b);
        });
      });
    }
    return h.tree();
  };
  const auto count = [](const std::string& tree, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = tree.find(what); at != std::string::npos; at = tree.find(what, at + 1)) ++n;
    return n;
  };
  const std::string bound = shown(false);
  const std::string unbound = shown(true);
  // The key caps' part is declared only for a row whose caps take width.
  EXPECT_EQ(count(bound, "\"role\": \"Label\""), 7U) << bound;
  EXPECT_EQ(count(unbound, "\"role\": \"Label\""), 0U) << unbound;
  EXPECT_GT(count(bound, "\"keyboard_shortcut\""), 0U);
  EXPECT_EQ(count(unbound, "\"keyboard_shortcut\""), 0U) << unbound;
}

// A choice only fires its command on the board: "Paste" picked through its node fires "edit.paste".
TEST(EditMenu, PastePickedFiresEditPaste) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  std::optional<tovrin_ui_widgets::menu::edit::TextMenuResult> out;
  std::vector<std::string> fired;
  std::vector<tovrin_behavior::intent::EditCommand> chosen;
  const auto frame = [&](std::vector<gui::Event> events = {}) {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        popup::BodyCx b;
        out = tovrin_ui_widgets::menu::edit::text_menu(Label::text("Edit"))(ui, b);
        if (out && out->inner && out->inner->chosen) {
          chosen.push_back(*out->inner->chosen);
        }
      });
    }, std::move(events));
    for (const auto& c : h.taken().fired) fired.push_back(c.command.id);
  };
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(h.tree_update().has_value());
  std::optional<gui::access::NodeId> paste;
  for (const auto& [id, n] : h.tree_update()->nodes) {
    // The item's own node: its key caps' part node carries the same name.
    if (n.label == std::optional<std::string>("Paste") && n.role == gui::access::Role::MenuItem) paste = id;
  }
  ASSERT_TRUE(paste.has_value()) << h.tree();
  frame({gui::event::AccessibilityAction{gui::access::ActionRequest{gui::access::Action::Click, *paste, std::nullopt}}});
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(chosen, (std::vector<tovrin_behavior::intent::EditCommand>{tovrin_behavior::intent::EditCommand::Paste}));
  EXPECT_EQ(fired, (std::vector<std::string>{"edit.paste"}));
}

}  // namespace
}  // namespace menu_popup_test
