/*
 * Checks the two conversions between the keymap's keys and the toolkit's keys against each other
 * by walking both enums in full, then against a table of fixed pairs. The round trips alone would
 * still pass if two keys were swapped in both directions; the table catches that for the pairs it
 * lists.
 */
#include "tovrin_keymap/toolkit_keys.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

namespace tovrin_keymap::chord {
namespace toolkit_keys_test {

using G = gui::Key;

TEST(ToolkitKeys, EveryKeyMapKeyRoundTripsExceptTheOneTheToolkitLacks) {
  std::set<G> seen;
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    const auto key = static_cast<Key>(i);
    const auto toolkit = to_toolkit(key);
    if (key == Key::IntlBackslash) {
      EXPECT_EQ(toolkit, std::nullopt) << key_name(key);
      continue;
    }
    ASSERT_TRUE(toolkit) << key_name(key);
    // A failed insert means an earlier key already took this toolkit key, so the mapping would not
    // be one to one.
    EXPECT_TRUE(seen.insert(*toolkit).second) << key_name(key) << " shares a toolkit key";
    EXPECT_EQ(from_toolkit(*toolkit), key) << key_name(key);
  }
}

TEST(ToolkitKeys, EveryToolkitKeyRoundTripsExceptClipboardAndAltKeys) {
  const std::set<G> without = {G::Copy, G::Cut, G::Paste, G::AltLeft, G::AltRight};
  for (std::size_t i = 0; i < gui::KEY_COUNT; ++i) {
    const auto toolkit = static_cast<G>(i);
    const auto key = from_toolkit(toolkit);
    // The check works both ways: the five listed keys must convert to nothing, and a key outside
    // the list must convert.
    EXPECT_EQ(key.has_value(), !without.contains(toolkit)) << i;
    if (key) {
      EXPECT_EQ(to_toolkit(*key), toolkit) << i;
    }
  }
}

TEST(ToolkitKeys, PairsWhoseNamesOrPlacesDiffer) {
  struct Case {
    Key key;
    G toolkit;
  };
  const std::vector<Case> cases = {
      {Key::Up, G::ArrowUp},         {Key::Down, G::ArrowDown},     {Key::Left, G::ArrowLeft},
      {Key::Right, G::ArrowRight},   {Key::Num0, G::Num0},          {Key::Num9, G::Num9},
      {Key::A, G::A},                {Key::Z, G::Z},                {Key::F1, G::F1},
      {Key::F35, G::F35},            {Key::Escape, G::Escape},      {Key::PageDown, G::PageDown},
      {Key::Minus, G::Minus},        {Key::Backtick, G::Backtick},  {Key::Colon, G::Colon},
      {Key::Quote, G::Quote},        {Key::Plus, G::Plus},          {Key::CloseCurlyBracket, G::CloseCurlyBracket},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_toolkit(c.key), c.toolkit) << key_name(c.key);
    EXPECT_EQ(from_toolkit(c.toolkit), c.key) << key_name(c.key);
  }
  // Breaks the build, not just the test, if to_toolkit stops being constexpr.
  static_assert(to_toolkit(Key::Up) == G::ArrowUp, "usable in constant expressions");
}

}  // namespace toolkit_keys_test
}  // namespace tovrin_keymap::chord
