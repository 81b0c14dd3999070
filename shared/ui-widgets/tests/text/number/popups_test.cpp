// The presets list of a number field: which preset stands for the shown value, what the list
// shows, and which of several activations picks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tovrin_ui_widgets/text/number/popups.hpp"

namespace number_popups_test {
namespace {

namespace p = tovrin_ui_widgets::text::number::popups;
using tovrin_ui_contract::runtime::env::label::Label;

p::PresetEntry number(double v) { return p::PresetEntry::item({Label::text("n"), v}); }
// An entry that stands for a named choice and not a number; `current` marks it as the one in
// force.
p::PresetEntry choice(std::uint32_t code, bool current) {
  return p::PresetEntry::item({Label::text("c"), p::NamedChoice{code}, current});
}

TEST(NumberPresets, CurrentPresetMatchesWithinATenThousandth) {
  // For a shown 0, the heading has no value to match, 0.0002 is too far off, and 0.00005 is within
  // 0.0001, so index 2 is returned.
  const std::vector<p::PresetEntry> near_zero{p::PresetEntry::heading(Label::text("h")), number(0.0002),
                                              number(0.00005)};
  EXPECT_EQ(p::current_preset(near_zero, 0.0), 2U);
  // The tolerance grows with the value: at 1000 it is 0.1, so 1000.05 matches and 1000.2 below
  // does not.
  EXPECT_EQ(p::current_preset({number(1000.05)}, 1000.0), 0U);
  EXPECT_EQ(p::current_preset({number(1000.2)}, 1000.0), std::nullopt);
  // A choice marked current matches a shown value too, in list order.
  EXPECT_EQ(p::current_preset({choice(1, true), number(5.0)}, 5.0), 0U);
  // Without a shown value only a current named choice counts.
  EXPECT_EQ(p::current_preset({number(0.0), choice(1, false), choice(2, true)}, std::nullopt), 2U);
  // A preset of 0 does not stand for a missing value.
  EXPECT_EQ(p::current_preset({number(0.0), choice(1, false)}, std::nullopt), std::nullopt);
  EXPECT_EQ(p::current_preset({}, 3.0), std::nullopt);
}

TEST(NumberPresets, ListOverEntryIndices) {
  // Held in a local so that the words outlive the lists that are given a reference to them.
  const auto words = std::make_shared<const tovrin_i18n::words::Words>();
  const std::vector<p::PresetEntry> entries{p::PresetEntry::heading(Label::text("Sizes")), number(12.0),
                                            p::PresetEntry::separator(), choice(7, false)};
  const p::Presets list(entries, *words);
  // Headings and separators count as entries, so list positions equal entry indices.
  EXPECT_EQ(list.len(), 4U);
  EXPECT_FALSE(list.is_empty());
  EXPECT_EQ(list.index_of(3), 3U);
  // One past the end gives no index and not a clamped one.
  EXPECT_EQ(list.index_of(4), std::nullopt);
  EXPECT_TRUE(list.is_section(0));
  EXPECT_FALSE(list.is_section(1));
  EXPECT_TRUE(list.is_section(2));
  EXPECT_EQ(list.text(0)->view(), "Sizes");
  EXPECT_EQ(list.text(1)->view(), "n");
  // A separator still has a text, an empty one, so it can be read like any other entry.
  EXPECT_EQ(list.text(2)->view(), "");
  const std::vector<p::PresetEntry> none;
  EXPECT_TRUE(p::Presets(none, *words).is_empty());
}

TEST(NumberPresets, OnlyTheFirstActivationWithAValuePicks) {
  const std::vector<p::PresetEntry> entries{p::PresetEntry::heading(Label::text("h")),
                                            p::PresetEntry::item({Label::text("none")}), number(4.0),
                                            choice(9, false), p::PresetEntry::separator()};
  // The heading, the item without a value and the separator are skipped. Entry 3 then wins over
  // entry 2 because it was activated earlier, whatever their order in the list.
  EXPECT_EQ(p::first_pick(entries, {0, 1, 4, 3, 2}), p::Picked{p::NamedChoice{9}});
  EXPECT_EQ(p::first_pick(entries, {2, 3}), p::Picked{4.0});
  // 17 lies past the end of the list and is passed over like an entry without a value.
  EXPECT_EQ(p::first_pick(entries, {0, 1, 4, 17}), std::nullopt);
}

}  // namespace
}  // namespace number_popups_test
