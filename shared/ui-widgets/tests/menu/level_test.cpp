// The menu level: registration per pass, the access letters and their cache, the active item and
// the open submenu, and the neutral answers without a level.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/env/app_values.hpp>

#include "tovrin_ui_widgets/menu/level.hpp"

namespace menu_level_test {
namespace {

using namespace tovrin_ui_widgets::menu::level;

// The defaults let a table row give just a label: no preferred letter, and enabled.
struct Item {
  std::string label;
  std::optional<char32_t> preferred{};
  bool enabled = true;
};

// A level with the items registered in one pass, letters on.
MenuLevel level_of(const std::vector<Item>& items, std::uint64_t pass = 1, Folding folding = folding_of(true, false)) {
  // The memory is local, but the returned handle keeps working after it is gone, because the
  // handle shares the state.
  LevelMemory memory;
  MenuLevel level = memory.handle();
  (*level.lock())->folding = folding;
  // The key is raised before use, so the items get 101, 102 and so on in their order. The tests
  // below rely on these numbers.
  ItemKey key = 100;
  for (const Item& i : items) level.register_entry(pass, LevelEntry{i.label, ++key, i.preferred, i.enabled});
  return level;
}

// Writes an assignment as short text: "-" for none, "X" for a letter that does not occur in the
// label, and "U@1" for one found at position 1, counted from 0.
std::string letter_of(const MenuLevel& level, ItemKey key) {
  const auto m = level.mnemonic_of(key);
  if (!m || !m->has_letter()) return "-";
  std::string out(1, static_cast<char>(m->letter));
  if (m->state == AssignedLetter::FOUND) out += "@" + std::to_string(m->position);
  return out;
}

// Letters go out in item order. Copy takes C, so Cut gets U at 1; Paste takes the P that Print
// also prefers, so Print gets R at 1. In "Save &As" the marker is not counted, which puts A at 5.
// X is not in "Open" and so has no position.
TEST(MenuLevel, AccessLetters) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"the second word start is taken", {{"Copy"}, {"Cut"}}, {"C@0", "U@1"}},
      {"a marker before the second word", {{"Save &As"}, {"Save"}}, {"A@5", "S@0"}},
      {"a preferred letter not in the label", {{"Open", U'X'}, {"Close"}}, {"X", "C@0"}},
      {"two items prefer one letter", {{"Paste", U'P'}, {"Print", U'P'}}, {"P@0", "R@1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuLevel level = level_of(c.items);
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(letter_of(level, 101 + i), c.want[i]) << i;
  }
}

// With folding off the items still settle, so moves and the active item keep working, but no
// letters are worked out: the assignment count stays 0.
TEST(MenuLevel, LettersOffGiveNoneAndSettleWithoutLetters) {
  const MenuLevel level = level_of({{"Copy"}, {"Cut"}}, 1, FOLDING_OFF);
  EXPECT_FALSE(level.mnemonic_of(101).has_value());
  level.settle(1);
  const auto s = level.lock();
  ASSERT_EQ((*s)->settled.size(), 2U);
  for (const SettledEntry& e : (*s)->settled) EXPECT_FALSE(e.letter.has_letter());
  EXPECT_EQ((*s)->assignments, 0U);
}

// The count of assignments shows whether the cache was used. Four passes with the same labels in
// the same order cost one assignment, although letters are asked for and settled in each of them.
TEST(MenuLevel, UnchangedLabelsReuseTheAssignment) {
  const MenuLevel level = level_of({{"Copy"}, {"Cut"}});
  for (std::uint64_t pass = 1; pass <= 4; ++pass) {
    level.register_entry(pass, {"Copy", 101, std::nullopt, true});
    level.register_entry(pass, {"Cut", 102, std::nullopt, true});
    // Measure and update both register; the second keeps the first's place.
    level.register_entry(pass, {"Copy", 101, std::nullopt, true});
    // Still U after three registrations: Copy's second one neither adds an entry nor moves it
    // behind Cut.
    EXPECT_EQ(letter_of(level, 102), "U@1");
    level.settle(pass);
  }
  EXPECT_EQ((*level.lock())->assignments, 1U);
  EXPECT_EQ((*level.lock())->entries.size(), 2U);
  // The same labels in reverse order are a different input. Cut now comes first and takes C, and
  // the count rises to 2.
  level.register_entry(5, {"Cut", 102, std::nullopt, true});
  level.register_entry(5, {"Copy", 101, std::nullopt, true});
  EXPECT_EQ(letter_of(level, 102), "C@0");
  EXPECT_EQ((*level.lock())->assignments, 2U);
}

// The result is a key, with 0 for none. The active key counts when it is among the settled entries
// and its item is enabled; here that leaves 101 alone.
TEST(MenuLevel, ActiveEnabledSkipsADisabledItem) {
  const MenuLevel level = level_of({{"Copy"}, {"Cut", std::nullopt, false}});
  level.settle(1);
  EXPECT_EQ(level.active_enabled(), 0U);
  (*level.lock())->active = 102;
  EXPECT_EQ(level.active_enabled(), 0U);
  (*level.lock())->active = 101;
  EXPECT_EQ(level.active_enabled(), 101U);
  // A key that the last pass did not settle is not active.
  (*level.lock())->active = 999;
  EXPECT_EQ(level.active_enabled(), 0U);
}

// The answer is also false while no submenu is open, as the first check shows.
TEST(MenuLevel, SiblingSubmenuOpenIsFalseOnlyForTheOpener) {
  const MenuLevel level = level_of({{"Copy"}, {"Cut"}});
  EXPECT_FALSE(level.sibling_submenu_open(101));
  (*level.lock())->open_submenu = OpenSubmenu{102};
  EXPECT_TRUE(level.sibling_submenu_open(101));
  EXPECT_FALSE(level.sibling_submenu_open(102));
}

// A default handle has no state behind it. Registering and settling do nothing, and the queries
// return empty, 0 or false, so callers outside a menu need no test of their own.
TEST(MenuLevel, NoLevelAnswersNeutrally) {
  const MenuLevel none;
  none.register_entry(1, {"Copy", 101, std::nullopt, true});
  none.settle(1);
  EXPECT_FALSE(none.present());
  EXPECT_FALSE(none.lock().has_value());
  EXPECT_FALSE(none.mnemonic_of(101).has_value());
  EXPECT_EQ(none.active_enabled(), 0U);
  EXPECT_FALSE(none.sibling_submenu_open(101));
  EXPECT_FALSE(none.values());
}

TEST(MenuLevel, FreshMemoryHoldsADefaultStateOfItsOwn) {
  const LevelMemory a;
  const LevelMemory b;
  EXPECT_NE(a.shared.get(), b.shared.get());
  // A copied memory refers to the same state, so the handles are equal, while two memories made
  // separately do not share one.
  EXPECT_EQ(a.handle(), LevelMemory(a).handle());
  const auto s = a.handle().lock();
  EXPECT_EQ((*s)->folding[0], NO_LETTERS);
  EXPECT_EQ((*s)->pass, 0U);
  EXPECT_TRUE((*s)->entries.empty());
}

// The environment's key of a level: another pass or another menu gives another key.
TEST(MenuLevel, TheEnvironmentKeyChangesWithThePassAndTheLevel) {
  namespace av = tovrin_ui_contract::runtime::env::app_values;
  // Collects the key's bytes by appending, so a key handed over in several pieces is still
  // compared as a whole.
  const auto key = [](const MenuLevel& level) {
    av::AppValues values;
    values.set(level);
    std::vector<std::byte> bytes;
    EXPECT_TRUE(values.write_key(av::type_key<MenuLevel>(), [&](std::span<const std::byte> b) {
      bytes.insert(bytes.end(), b.begin(), b.end());
    }));
    return bytes;
  };
  const LevelMemory a;
  const LevelMemory b;
  // Two handles made separately with the same state and the same pass must give equal bytes,
  // otherwise the key would change on every use.
  EXPECT_EQ(key(MenuLevel(a.shared, 7)), key(MenuLevel(a.shared, 7)));
  EXPECT_NE(key(MenuLevel(a.shared, 7)), key(MenuLevel(a.shared, 8))) << "a new pass";
  EXPECT_NE(key(MenuLevel(a.shared, 7)), key(MenuLevel(b.shared, 7))) << "another menu";
}

// The move is worked out on a plain state, with no shown menu. It starts at the active item, goes
// on to the next enabled one and wraps at the ends; 0 stands for no item.
TEST(MenuLevel, MovesSkipDisabledItemsAndWrap) {
  using tovrin_behavior::intent::NavMove;
  // 101 and 103 enabled, 102 disabled.
  const auto state = [](ItemKey active, bool all_disabled = false) {
    LevelState s;
    // The disabled 102 lies between the two enabled items, so a step in either direction has to
    // pass over it.
    s.settled = {{{}, 101, !all_disabled}, {{}, 102, false}, {{}, 103, !all_disabled}};
    s.active = active;
    return s;
  };
  // A disabled active item counts as no active item: from 102, Down goes to 101, the first, and
  // not to 103, the next one after it.
  const struct {
    const char* name;
    ItemKey active;
    NavMove move;
    ItemKey want;
    bool all_disabled = false;
  } cases[] = {
      {"down from none: the first", 0, NavMove::Down, 101},
      {"up from none: the last", 0, NavMove::Up, 103},
      {"down skips the disabled item", 101, NavMove::Down, 103},
      {"down on the last wraps", 103, NavMove::Down, 101},
      {"up on the first wraps", 101, NavMove::Up, 103},
      {"right is down, left is up", 101, NavMove::Right, 103},
      {"left on the first wraps", 101, NavMove::Left, 103},
      {"a disabled active item: down goes to the first", 102, NavMove::Down, 101},
      {"a disabled active item: up goes to the last", 102, NavMove::Up, 103},
      {"page up is home", 103, NavMove::PageUp, 101},
      {"page down is end", 101, NavMove::PageDown, 103},
      {"home", 103, NavMove::Home, 101},
      {"end", 101, NavMove::End, 103},
      {"all disabled: nothing", 101, NavMove::Down, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(state(c.active, c.all_disabled).moved(c.move), c.want);
  }
}

}  // namespace
}  // namespace menu_level_test
