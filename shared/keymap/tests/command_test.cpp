/*
 * Checks that a command reference, an id with an optional JSON argument, has one canonical text
 * and that this text reads back as an equal reference. The canonical JSON writer is tested
 * directly as well, because key_text relies on its sorted members, number forms and string
 * escapes. A last test covers aliases and kinds of command definitions.
 */
#include "tovrin_keymap/command.hpp"

#include <gtest/gtest.h>

#include <string>

#include "print.hpp"
#include "tovrin_keymap/keymap/command.hpp"

namespace tovrin_keymap {
namespace command_test {

using command::CommandRef;
using keymap::command::CommandDef;
using keymap::command::CommandKind;

std::string canonical(const nlohmann::json& value) {
  std::string out;
  command::write_canonical(value, out);
  return out;
}

TEST(KeymapCommandRef, NoArgumentAndEmptyObjectAreOne) {
  const auto a = CommandRef::parse_key("edit.cut");
  const auto b = CommandRef::parse_key("edit.cut {}");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->key_text(), "edit.cut");
  EXPECT_EQ(b->key_text(), "edit.cut");
  EXPECT_EQ(fmt::format("{}", *b), "edit.cut");
  // Zero is a real argument, unlike the empty object, so this is another command.
  EXPECT_NE(*a, *CommandRef::parse_key("edit.cut 0"));
  EXPECT_NE(*a, *CommandRef::parse_key("edit.copy"));
}

TEST(KeymapCommandRef, KeyTextIsCanonicalAndStable) {
  const CommandRef ref{"view.zoom", nlohmann::json::parse(R"({"b":1,"a":[true,null]})")};
  const auto text = ref.key_text();
  EXPECT_EQ(text, R"(view.zoom {"a":[true,null],"b":1})");
  const auto again = CommandRef::parse_key(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->key_text(), text);
  EXPECT_EQ(*again, ref);

  // Surrounding whitespace and member order do not change the key.
  const auto spaced = CommandRef::parse_key("view.zoom  { \"b\" : 1 , \"a\" : [ true , null ] } ");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->key_text(), text);
}

TEST(KeymapCommandRef, ParseRefusals) {
  const auto five = CommandRef::parse_key("opacity.set 5");
  ASSERT_TRUE(five);
  EXPECT_EQ(five->value, 5);
  // Refused are an argument that is not JSON, a space before the id, two arguments, white space
  // other than a plain space after the id, a repeated member, and a space with no argument behind
  // it.
  for (const std::string& bad : {std::string("opacity.set five"), std::string(" edit.cut"), std::string(""),
                                std::string("edit.cut {} {}"), std::string("edit\tcut"), std::string("edit\u00a0cut"),
                                std::string("edit.cut {\"a\":1,\"a\":2}"), std::string("edit.cut ")}) {
    EXPECT_FALSE(CommandRef::parse_key(bad).has_value()) << bad;
  }
  // "x." and 254 letters make 256 bytes, the longest key accepted.
  const std::string at_limit = "x." + std::string(254, 'a');
  EXPECT_TRUE(CommandRef::parse_key(at_limit).has_value());
  EXPECT_FALSE(CommandRef::parse_key(at_limit + "a").has_value());
}

TEST(KeymapCanonicalJson, Values) {
  // Whole doubles lose their fraction and negative zero its sign. The largest unsigned 64-bit
  // integer stays exact, while a longer one becomes a double. Members sort by bytes, so Z (5A)
  // comes before e (65), and é (C3 A9) last.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"null", "null"},
      {"[true,false]", "[true,false]"},
      {"-12", "-12"},
      {"18446744073709551615", "18446744073709551615"},
      {"5.0", "5"},
      {"-0.0", "0"},
      {"0.1", "0.1"},
      {"1.5e300", "1.5e+300"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {R"({"z":{"b":[],"a":{}},"a":"x"})", R"({"a":"x","z":{"a":{},"b":[]}})"},
      {R"({"é":1,"e":2,"Z":3})", R"({"Z":3,"e":2,"é":1})"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(canonical(nlohmann::json::parse(in)), want) << in;
  // Equal values give equal texts, and every text reads back as the same value.
  EXPECT_EQ(canonical(nlohmann::json::parse("5")), canonical(nlohmann::json::parse("5.0")));
  for (const double d : {0.1, 1.0 / 3.0, 2.5e-8, 1e22, -7.25}) {
    // Compares with == and no tolerance, so the text must carry enough digits to restore the same
    // double.
    EXPECT_EQ(nlohmann::json::parse(canonical(d)).get<double>(), d);
  }
}

TEST(KeymapCanonicalJson, StringEscapes) {
  std::string out;
  command::write_string("a\tb\"c\\d\x01\b\f\n\r\x7f\u00e9", out);
  EXPECT_EQ(out, "\"a\\tb\\\"c\\\\d\\u0001\\u0008\\u000c\\n\\r\x7f\u00e9\"");
  const CommandRef ref{"insert.text", "\t\"\x01"};
  EXPECT_EQ(ref.key_text(), R"(insert.text "\t\"\u0001")");
}

TEST(KeymapCommandDef, AliasesAndKinds) {
  CommandDef def;
  def.reference = {"edit.cut", nullptr};
  def = std::move(def).with_alias("Cut out").with_alias("Snip");
  EXPECT_EQ(def.aliases, (std::vector<std::string>{"Cut out", "Snip"}));
  EXPECT_EQ(def.scope.name(), "Application");

  EXPECT_EQ(CommandKind::grouped("view"), CommandKind::grouped("view"));
  // A missing group name is a group value of its own, not a wildcard.
  EXPECT_NE(CommandKind::grouped("view"), CommandKind::grouped(std::nullopt));
  EXPECT_NE(CommandKind::grouped("view"), CommandKind::choice("view"));
  EXPECT_EQ(CommandKind::action(), CommandKind{});
}

}  // namespace command_test
}  // namespace tovrin_keymap
