/*
 * Checks that remembered values survive the way from TOML into the section and back, and that
 * lookups are exact.
 */
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "tovrin_settings/remember.hpp"

namespace remember_test {

namespace {

using tovrin_settings::remember::RememberedSection;

TEST(RememberedSection, RoundTripsEveryKindOfValueThroughOneTable) {
  // Covers a boolean, a float, a string, an array and a nested table, since each is copied as its
  // own type.
  auto parsed = toml::parse(R"(open = true
width = 312.5
name = "Fonts"
tabs = [1, 2, 3]
sub = { a = 1, b = "x" }
)");
  auto section = RememberedSection::from_toml(parsed);
  ASSERT_TRUE(section);
  ASSERT_NE(section->get("open"), nullptr);
  EXPECT_EQ(section->get("open")->value<bool>(), true);
  EXPECT_EQ(section->get("name")->value<std::string>(), "Fonts");
  EXPECT_EQ(section->get("missing"), nullptr);

  auto back = section->to_toml();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, parsed);
}

TEST(RememberedSection, DefaultIsEmptyAndKeysKeepTheirCase) {
  RememberedSection s;
  EXPECT_TRUE(s.values.empty());
  s.set("Panel", toml::value<bool>(true));
  s.set("panel", toml::value<bool>(false));
  // "Panel" and "panel" differ in case only and must not overwrite each other.
  EXPECT_EQ(s.values.size(), 2U);
  EXPECT_EQ(s.get("Panel")->value<bool>(), true);
  EXPECT_EQ(s.get("panel")->value<bool>(), false);
}

}  // namespace

}  // namespace remember_test
