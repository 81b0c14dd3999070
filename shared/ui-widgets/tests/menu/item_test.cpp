// Menu items: the mark, icon and key-caps decisions, the style key and inks, and items shown in a
// level: registration, access letters, roles, handed-on picks and the side steps.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>

#include "../display/display_fixture.hpp"
#include "menu/item.hpp"
#include "tovrin_ui_widgets/menu/level.hpp"

namespace menu_item_test {
namespace {

namespace lv = tovrin_ui_widgets::menu::level;
using namespace tovrin_ui_widgets::menu::item;
using display_fixture::Fixture;
using display_fixture::Setting;

// The order of precedence is selected, checked, the command's check state, then current. In the
// second row selected=false beats checked=true, and the result is an empty radio mark, not a tick.
TEST(MenuItemMark, FirstMatchWins) {
  ResolvedCommand checked_command;
  // The value is set, though false. Being set is enough to give a check mark; an unset one gives
  // no mark, as the first row shows.
  checked_command.checked = false;
  lv::LevelMemory values_memory;
  (*values_memory.handle().lock())->shows_values = true;
  const lv::MenuLevel values = values_memory.handle();
  // A default handle belongs to no level, so it stands for a place that is not a values menu.
  const lv::MenuLevel plain;
  struct Case {
    const char* name;
    // The item is held by value, but the command and the level are pointers to the locals above. A
    // null command means that the item has none; the level is dereferenced for each row and must
    // not be null.
    MenuItem item;
    const ResolvedCommand* command;
    const lv::MenuLevel* level;
    std::optional<Mark> want;
  };
  // Applies an edit to a fresh item and returns it, so that a table row can state just the fields
  // it changes.
  const auto with = [](auto f) {
    MenuItem m;
    f(m);
    return m;
  };
  const std::vector<Case> cases{
      {"nothing", MenuItem{}, nullptr, &plain, std::nullopt},
      {"selected wins over checked and the command",
       with([](MenuItem& m) { m.selected = false; m.checked = true; }), &checked_command, &plain,
       Mark{Mark::Kind::Radio, false}},
      {"checked false still marks", with([](MenuItem& m) { m.checked = false; }), nullptr, &plain,
       Mark{Mark::Kind::Check, false}},
      {"the command's check state", MenuItem{}, &checked_command, &plain, Mark{Mark::Kind::Check, false}},
      {"current false outside a values menu", with([](MenuItem& m) { m.current = false; }), nullptr, &plain,
       std::nullopt},
      {"current true outside a values menu", with([](MenuItem& m) { m.current = true; }), nullptr, &plain,
       Mark{Mark::Kind::Check, true}},
      {"current false in a values menu", with([](MenuItem& m) { m.current = false; }), nullptr, &values,
       Mark{Mark::Kind::Radio, false}},
      {"current true in a values menu", with([](MenuItem& m) { m.current = true; }), nullptr, &values,
       Mark{Mark::Kind::Radio, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.item.mark(c.command, *c.level), c.want);
  }
}

// The item holds the reference to its command and the caller passes in the resolved state. The
// same bound item therefore gives key caps with &command and none with nullptr.
TEST(MenuItemColumns, IconAndKeysFollowTheItemAndItsCommand) {
  ResolvedCommand command;
  command.icon = tovrin_ui_contract::runtime::commands::IconName::borrowed("copy");
  // A default chord is enough, because what counts here is that a chord is present.
  command.chord = tovrin_keymap::chord::Chord{};
  MenuItem bound = MenuItem{}.command(std::make_shared<const CommandRef>());
  EXPECT_TRUE(bound.lead_icon(&command).has_value());
  EXPECT_TRUE(bound.keys(&command).has_value());
  EXPECT_FALSE(bound.keys(nullptr).has_value());
  MenuItem hidden = MenuItem{}.command(std::make_shared<const CommandRef>());
  // The item's own settings win: the command still offers an icon and a chord, yet both columns
  // stay empty.
  hidden.no_icon = true;
  hidden.shortcut = MenuShortcut::hidden();
  EXPECT_FALSE(hidden.lead_icon(&command).has_value());
  EXPECT_FALSE(hidden.keys(&command).has_value());
  // A command without a chord leaves the column empty.
  ResolvedCommand unbound;
  EXPECT_FALSE(bound.keys(&unbound).has_value());
  MenuItem text;
  // A shortcut given as text needs no command, hence the nullptr below.
  text.shortcut = MenuShortcut::of_text(Label::text("Cmd+Shift+Z"));
  const auto k = text.keys(nullptr);
  ASSERT_TRUE(k.has_value());
  const auto parts = k->keys(nullptr, tovrin_ui_widgets::display::kbd::Naming{});
  // The text is split at its plus signs: "Cmd+Shift+Z" gives Cmd, Shift and Z, three caps.
  EXPECT_EQ(parts.parts.size(), 3U);
}

// The flag and the tint both take part in equality. An absent tint differs from a present one, and
// a change in the last channel alone, 4 to 5, makes another key.
TEST(MenuItemStyle, KeysCompareByFlagAndTint) {
  const MenuItemStyleKey plain{};
  EXPECT_EQ(plain, (MenuItemStyleKey{}));
  EXPECT_NE(plain, (MenuItemStyleKey{true, std::nullopt}));
  EXPECT_NE(plain, (MenuItemStyleKey{false, Tint{1, 2, 3, 4}}));
  EXPECT_EQ((MenuItemStyleKey{false, Tint{1, 2, 3, 4}}), (MenuItemStyleKey{false, Tint{1, 2, 3, 4}}));
  EXPECT_NE((MenuItemStyleKey{false, Tint{1, 2, 3, 4}}), (MenuItemStyleKey{false, Tint{1, 2, 3, 5}}));
}

TEST(MenuItemDescription, ReplacesTheEarlierOne) {
  MenuItem m = MenuItem{}.description("first").description("second");
  // The pointer is null when the description is not a shared text, so it is checked before the
  // double dereference.
  const auto* text = m.common().description.shared_text();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(**text, "second");
}

// Items shown in a level: what they register and report.
struct Shown {
  Fixture f;
  lv::LevelMemory memory;
  // Initialised from `memory`, so it must stay declared after it: members are built in the order
  // of their declaration. Both refer to the same state, which is why tests can change it through
  // `level` between runs.
  lv::MenuLevel level = memory.handle();
  std::vector<MenuItemOutput> outputs;

  // Accessibility is switched on before the first frame so that the tree can be read afterwards,
  // and this folding turns the access letters on.
  Shown() {
    f.h.set_accessibility(true);
    (*level.lock())->folding = lv::folding_of(true, false);
  }
  bool rtl = false;
  // A focus request for the next run. It is used up by that run's first frame, so a test must set
  // it again to move the focus later.
  std::optional<gui::Id> focus_now{};
  std::vector<std::size_t> disabled{};  // indices of items shown disabled

  // Shows the items for a number of frames inside the level. `items` is a function and not a list
  // because showing an item consumes it, so every frame needs new ones. State that lasts between
  // runs lives in the fixture and in `memory`.
  void run(const std::function<std::vector<MenuItem>()>& items, int frames = 2, std::vector<gui::Event> events = {}) {
    Setting s;
    s.rtl = rtl;
    s.scope = [&](tovrin_ui_contract::runtime::env::Scoped& sc) {
      // Placing the level in the environment is how the items find it; without this step they act
      // as items outside a menu.
      sc.inherited_mut().values.set(level);
      tovrin_ui_contract::layout::facts::set_right_to_left(sc, rtl);
    };
    f.show(s, [&](gui::Ui& ui) {
      // The exchange empties the request while reading it, so the second frame does not ask for
      // the focus again.
      if (const auto id = std::exchange(focus_now, std::nullopt)) {
        tovrin_ui_contract::runtime::focus::request_now(ui.ctx(), tovrin_ui_contract::runtime::focus::policy::bare(*id));
      }
      // Cleared per frame, so after a run it holds the last frame's outputs, at the same indices
      // as the items. A result that lasts one frame is lost if the run goes on for another.
      outputs.clear();
      // Salts restart at 1 in each frame, so an item in the same place gets the same salt. Tests
      // take an id from one run and use it in the next, which needs ids that stay put.
      std::uint64_t salt = 1;
      std::size_t i = 0;
      for (MenuItem& m : items()) {
        // The index advances once per item, whether or not it is disabled, and so matches the
        // positions in `disabled`.
        const bool off = std::find(disabled.begin(), disabled.end(), i++) != disabled.end();
        ui.add_enabled_ui(!off, [&](gui::Ui& in) { outputs.push_back(std::move(m).salt(salt++).show(in)); });
      }
      const auto& ctx = ui.ctx();
      namespace pass = tovrin_ui_contract::runtime::toolkit::pass;
      // Settling comes after the last item has been shown, since it closes the pass with the
      // entries registered so far. Calling it before the loop would miss this frame's items.
      level.settle(pass::pass_nr(ctx, pass::current_viewport(ctx)));
    }, frames, std::move(events));
  }
};

// Tests address these items by position: Copy 0, Cut 1, Word Wrap 2, Recent 3, the heading Options
// 4, Paste 5. Adding one in the middle shifts the indices used in the tests.
std::vector<MenuItem> edit_menu() {
  std::vector<MenuItem> v;
  v.emplace_back(Label::text("Copy"));
  v.emplace_back(Label::text("Cut"));
  v.back().shortcut = MenuShortcut::of_text(Label::text("Ctrl+X"));
  v.emplace_back(Label::text("Word Wrap"));
  v.back().checked = true;
  v.emplace_back(Label::text("Recent"));
  v.back().opens_submenu = true;
  v.emplace_back(Label::text("Options"));
  v.back().heading = true;
  v.emplace_back(Label::text("&Paste"));
  v.back().selected = true;
  return v;
}

// Two frames are run, yet the level holds five entries and not ten, because a new pass starts the
// list again. Six items less the heading make five.
TEST(MenuItemShown, RegistersOncePerPassAndReportsRolesAndLetters) {
  Shown s;
  s.run(edit_menu);
  {
    // The inner block gives the lock back before the level is asked for its letters below.
    const auto st = s.level.lock();
    ASSERT_EQ((*st)->entries.size(), 5U);  // the heading does not register
    EXPECT_EQ((*st)->entries[0].label, "Copy");
    EXPECT_EQ((*st)->settled.size(), 5U);
  }
  const std::string tree = s.f.h.tree();
  EXPECT_NE(tree.find("MenuItemCheckBox"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Heading"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Ctrl+X"), std::string::npos) << tree;
  EXPECT_NE(tree.find("MenuItemRadio"), std::string::npos) << tree;
  // The access marker is not part of the name; its letter is the item's access key.
  EXPECT_NE(tree.find("\"Paste\""), std::string::npos) << tree;
  EXPECT_EQ(tree.find("&Paste"), std::string::npos) << tree;
  const auto paste = s.level.mnemonic_of(s.outputs[5].id.value());
  ASSERT_TRUE(paste.has_value());
  // The marker stands before the P in "&Paste", so P is the letter.
  EXPECT_EQ(paste->letter, static_cast<std::uint32_t>('P'));
  const auto letter = s.level.mnemonic_of(s.outputs[1].id.value());
  ASSERT_TRUE(letter.has_value());
  // Copy comes first and takes C, so Cut moves on to its next letter. The letter is reported in
  // upper case, though the label has a small u.
  EXPECT_EQ(letter->letter, static_cast<std::uint32_t>('U'));
  EXPECT_TRUE(s.outputs[0].level.has_value());
}

// A pick is handed on by writing an item's id into the level. The item with that id takes it in
// the next pass, reports itself activated and sets the target back to 0.
TEST(MenuItemShown, HandedOnPickActivatesTheNamedItem) {
  Shown s;
  // One frame is enough to learn the ids that the pick needs.
  s.run(edit_menu, 1);
  const auto copy = s.outputs[0].id.value();
  (*s.level.lock())->mnemonic_target = copy;
  // Exactly one frame: a second would replace the outputs, and the activation is reported in the
  // frame that takes the pick.
  s.run(edit_menu, 1);
  EXPECT_TRUE(s.outputs[0].activated);
  EXPECT_FALSE(s.outputs[1].activated);
  EXPECT_EQ((*s.level.lock())->mnemonic_target, 0U);
}

// The same pick on an item with a submenu opens it and does not count as an activation. After that
// sibling_submenu_open answers true for Copy and false for the opener itself.
TEST(MenuItemShown, HandedOnPickOpensASubmenuAndASiblingHoverClosesIt) {
  Shown s;
  s.run(edit_menu, 1);
  const auto recent = s.outputs[3].id.value();
  (*s.level.lock())->mnemonic_target = recent;
  s.run(edit_menu, 1);
  EXPECT_TRUE(s.outputs[3].wants_submenu);
  EXPECT_TRUE(s.outputs[3].submenu_open);
  EXPECT_FALSE(s.outputs[3].activated);
  EXPECT_TRUE(s.level.sibling_submenu_open(s.outputs[0].id.value()));
  EXPECT_FALSE(s.level.sibling_submenu_open(recent));
}

// Moves and the pointer on a focused or hovered item: the side steps both ways, Left closing a
// nested menu, Right and hover opening a submenu, a sibling replacing it, and disabled items.
TEST(MenuItemShown, BehaviourOfMovesHoverAndDisabledItems) {
  using Event = gui::Event;
  // Press and release travel in one list and so belong to one run.
  const auto key = [](gui::Key k) {
    return std::vector<Event>{gui::event::Key{k, std::nullopt, true, false, {}},
                              gui::event::Key{k, std::nullopt, false, false, {}}};
  };
  // Copy, Recent (submenu), Fonts (submenu), Paste.
  const auto items = [] {
    std::vector<MenuItem> v;
    v.emplace_back(Label::text("Copy"));
    v.emplace_back(Label::text("Recent"));
    v.back().opens_submenu = true;
    v.emplace_back(Label::text("Fonts"));
    v.back().opens_submenu = true;
    v.emplace_back(Label::text("Paste"));
    return v;
  };
  struct Case {
    const char* name;
    bool rtl;
    bool nested;
    // Focus and hover are alternatives in this table. A row without a focus sends no key.
    std::optional<std::size_t> focus;  // the item the keys reach
    std::optional<std::size_t> hover;  // the item the pointer rests on
    gui::Key k;
    std::vector<std::size_t> disabled;
    // The expected pending_flag: true for the right arrow and false for the left one, in both
    // reading directions, and empty when the key does not step to a neighbouring menu.
    std::optional<bool> side_step;
    // Compared with the level's `chosen` flag, which Left sets in a nested menu.
    bool close;
    std::optional<std::size_t> submenu;  // the item whose submenu is open after
  };
  // The two hover rows name F13 just to fill the field; with no focus given, that key is not sent.
  const std::vector<Case> cases = {
      {"Right on an ordinary item", false, false, 0, {}, gui::Key::ArrowRight, {}, true, false, {}},
      {"Left on an ordinary item", false, false, 0, {}, gui::Key::ArrowLeft, {}, false, false, {}},
      // Right to left the arrows are mirrored: the right arrow is a Left move, which steps to the
      // trailing side, true.
      {"right arrow, right to left", true, false, 0, {}, gui::Key::ArrowRight, {}, true, false, {}},
      {"left arrow, right to left", true, false, 0, {}, gui::Key::ArrowLeft, {}, false, false, {}},
      {"Left in a nested menu closes it", false, true, 0, {}, gui::Key::ArrowLeft, {}, std::nullopt, true, {}},
      {"Right on a submenu item opens it", false, false, 1, {}, gui::Key::ArrowRight, {}, std::nullopt, false, 1},
      {"Right in a nested menu is no side step", false, true, 0, {}, gui::Key::ArrowRight, {}, std::nullopt, false,
       {}},
      {"hover opens a submenu", false, false, {}, 2, gui::Key::F13, {}, std::nullopt, false, 2},
      {"a disabled submenu item does not open on hover", false, false, {}, 2, gui::Key::F13, {2}, std::nullopt,
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each row, so that a flag or an open submenu left by one row cannot
    // satisfy the next.
    Shown s;
    s.rtl = c.rtl;
    s.disabled = c.disabled;
    (*s.level.lock())->nested = c.nested;
    // The first run provides the ids and the anchors that the focus and the pointer need below.
    s.run(items, 2);
    if (c.focus) {
      // Focus is requested in a run of its own, so the item already holds it when the key arrives.
      // Sent together, the key could come before the focus.
      s.focus_now = s.outputs[*c.focus].id;
      s.run(items, 2);
      s.run(items, 1, key(c.k));
    }
    if (c.hover) {
      const gui::Pos2 at = s.outputs[*c.hover].anchor.center();
      // Two frames, so that the item can meet the pointer in one and show the result by the next.
      s.run(items, 2, {gui::event::PointerMoved{at}});
    }
    const auto st = s.level.lock();
    EXPECT_EQ((*st)->pending_flag, c.side_step);
    EXPECT_EQ((*st)->chosen, c.close);
    if (c.submenu) {
      ASSERT_TRUE((*st)->open_submenu.has_value());
      // The open submenu is known by the id of the item that opened it.
      EXPECT_EQ((*st)->open_submenu->key, s.outputs[*c.submenu].id.value());
    } else {
      EXPECT_FALSE((*st)->open_submenu.has_value());
    }
  }
}

// Hovering a sibling submenu item replaces the open submenu; hovering an ordinary item closes it.
TEST(MenuItemShown, ASiblingReplacesTheOpenSubmenuAndAnOrdinaryItemClosesIt) {
  Shown s;
  const auto items = [] {
    std::vector<MenuItem> v;
    v.emplace_back(Label::text("Recent"));
    v.back().opens_submenu = true;
    v.emplace_back(Label::text("Fonts"));
    v.back().opens_submenu = true;
    v.emplace_back(Label::text("Copy"));
    return v;
  };
  s.run(items, 2);
  // Returns 0 when no submenu is open, which makes "closed" comparable with an item's id in one
  // expression.
  const auto open_key = [&] {
    const auto st = s.level.lock();
    return (*st)->open_submenu ? (*st)->open_submenu->key : 0U;
  };
  // The anchors come from the run before. They stay valid because the item list, and with it the
  // layout, does not change between runs.
  s.run(items, 2, {gui::event::PointerMoved{s.outputs[0].anchor.center()}});
  EXPECT_EQ(open_key(), s.outputs[0].id.value());
  s.run(items, 2, {gui::event::PointerMoved{s.outputs[1].anchor.center()}});
  EXPECT_EQ(open_key(), s.outputs[1].id.value()) << "the sibling replaced it";
  EXPECT_TRUE(s.outputs[1].submenu_open);
  EXPECT_FALSE(s.outputs[0].submenu_open);
  // Copy opens nothing itself, so the submenu of Fonts closes and no key remains.
  s.run(items, 2, {gui::event::PointerMoved{s.outputs[2].anchor.center()}});
  EXPECT_EQ(open_key(), 0U);
}

// A disabled item takes no hand-on pick and no click; an enabled one next to it takes its pick.
TEST(MenuItemShown, DisabledItemsIgnorePicksAndClicks) {
  Shown s;
  // Index 0 is Copy; Paste stays enabled and serves as the counterpart.
  s.disabled = {0};
  const auto items = [] {
    std::vector<MenuItem> v;
    v.emplace_back(Label::text("Copy"));
    v.emplace_back(Label::text("Paste"));
    return v;
  };
  s.run(items, 2);
  (*s.level.lock())->mnemonic_target = s.outputs[0].id.value();
  // The pick names the disabled item, and that item must not report an activation.
  s.run(items, 1);
  EXPECT_FALSE(s.outputs[0].activated);
  const gui::Pos2 at = s.outputs[0].anchor.center();
  // The press and the release come in separate single-frame runs. The check follows the release,
  // the frame in which a completed click would be reported.
  s.run(items, 1, {gui::event::PointerMoved{at}, gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}}});
  s.run(items, 1, {gui::event::PointerButton{at, gui::PointerButton::Primary, false, {}}});
  EXPECT_FALSE(s.outputs[0].activated);
  (*s.level.lock())->mnemonic_target = s.outputs[1].id.value();
  // The same kind of pick works on the enabled item, which shows that the refusals above come from
  // the disabled state and not from the setup.
  s.run(items, 1);
  EXPECT_TRUE(s.outputs[1].activated);
}

// The default Setting puts no level into the environment. The item must still show, with no level
// in its output and no highlight.
TEST(MenuItemShown, OutsideAMenuNothingRegisters) {
  Fixture f;
  std::optional<MenuItemOutput> out;
  f.show(Setting{}, [&](gui::Ui& ui) { out = MenuItem(Label::text("Copy")).show(ui); });
  // Confirms that the callback ran before its result is read.
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(out->level.has_value());
  EXPECT_FALSE(out->highlighted);
}

}  // namespace
}  // namespace menu_item_test
