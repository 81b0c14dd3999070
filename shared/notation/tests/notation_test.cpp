/*
 * Exercises the notation's reader and writer through their public calls. One sample text is parsed
 * and its values checked one by one, and a value built in code is written out and parsed back to
 * the same value. The rest feeds the parser bad input: malformed texts with the position each
 * error must report, nesting past the cap, and damaged copies of a valid text.
 */
#include "tovrin_notation/notation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace notation_test {

namespace n = tovrin_notation;

TEST(Notation, ReadsEveryKindOfValue) {
  auto v = n::parse(R"(// settings
    Settings(
      versions: {"app-a": Stable, "app-b": Pinned("v1.4.0"),},
      root: None, other: Some("/opt"),
      list: [1, -2, 0x1F, 1_000, 18446744073709551615, 1.5, -2e3, inf, NaN],
      c: '\u{1F600}', unit: (), pair: (true, 'x'),
      text: "tab\there \"q\" \u{e9} \\", raw: r#"a "raw" \n"#,
      /* nested /* block */ comment */
    ))");
  // ASSERT rather than EXPECT, since the lines below dereference the result; the streamed error()
  // is evaluated only on failure.
  ASSERT_TRUE(v) << v.error().to_string();
  auto s = v->get<n::Struct>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "Settings");
  const auto* versions = v->field("versions");
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->lookup("app-a")->get<n::Ident>()->name, "Stable");
  const auto* pinned = versions->lookup("app-b")->get<n::Tuple>();
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->name, "Pinned");
  EXPECT_EQ(*pinned->items.at(0).string(), "v1.4.0");
  EXPECT_EQ(*v->field("root"), n::none());
  EXPECT_EQ(*v->field("other"), n::some("/opt"));
  const auto& list = v->field("list")->get<n::List>()->items;
  EXPECT_EQ(list[0].integer(), 1);
  EXPECT_EQ(list[1].integer(), -2);
  EXPECT_EQ(list[2].integer(), 31);
  EXPECT_EQ(list[3].integer(), 1000);
  // This is 2^64 - 1, too large for a signed 64-bit integer, so it is read as unsigned.
  EXPECT_EQ(*list[4].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_EQ(*list[5].get<double>(), 1.5);
  EXPECT_EQ(*list[6].get<double>(), -2000.0);
  EXPECT_TRUE(std::isinf(*list[7].get<double>()));
  // NaN compares unequal even to itself, so equality could not check it.
  EXPECT_TRUE(std::isnan(*list[8].get<double>()));
  EXPECT_EQ(*v->field("c")->get<char32_t>(), U'\U0001F600');
  EXPECT_TRUE(v->field("unit")->is<n::Unit>());
  EXPECT_EQ(v->field("pair")->get<n::Tuple>()->items.size(), 2u);
  EXPECT_EQ(*v->field("text")->string(), "tab\there \"q\" \xC3\xA9 \\");
  EXPECT_EQ(*v->field("raw")->string(), "a \"raw\" \\n");
}

TEST(Notation, WritesCompactAndPrettyThatReadBack) {
  n::Value v = n::Struct{"", {{"versions", n::Map{{{"b", n::Tuple{"Pinned", {"1.4.0"}}}, {"a", n::Ident{"Nightly"}}}}},
                               {"root", n::some("/Apps \"x\"\n")},
                               {"empty", n::List{}},
                               {"f", 2.0},
                               {"c", char32_t{U'\''}}}};
  const auto compact = n::write_compact(v);
  // The empty struct name leaves bare parentheses, and "b" stays ahead of "a": entries keep their
  // given order.
  EXPECT_EQ(compact,
            R"((versions:{"b":Pinned("1.4.0"),"a":Nightly},root:Some("/Apps \"x\"\n"),empty:[],f:2.0,c:'\''))");
  // Here the compact text is itself a string value, so its quotes and backslashes are escaped a
  // second time and must come back unchanged.
  const auto pretty = n::write_pretty(n::Map{{{"settings", compact}, {"k", 1}}});
  EXPECT_EQ(pretty, "{\n    \"settings\": " + n::quote(compact) + ",\n    \"k\": 1,\n}");
  for (const auto& text : {compact, pretty, n::write_pretty(v)}) {
    auto back = n::parse(text);
    ASSERT_TRUE(back) << text << ": " << back.error().to_string();
  }
  EXPECT_EQ(*n::parse(compact), v);
  EXPECT_EQ(*n::parse(n::write_pretty(v)), v);
  EXPECT_EQ(*n::parse(pretty)->lookup("settings")->string(), compact);
}

TEST(Notation, RefusesWithLineAndColumn) {
  struct Case {
    std::string text;
    std::size_t line, column;
  };
  const Case cases[] = {
      {"{\"a\": 1} x", 1, 10},
      {"{\n  \"a\" 1}", 2, 7},
      {"[1, 2", 1, 6},
      {"\"open", 1, 1},
      {"/* never closed", 1, 1},
      {"\"bad \\q escape\"", 1, 6},
      {"'ab'", 1, 1},
      {"99999999999999999999", 1, 1},
      {"\"\xff\"", 1, 2},
      {"", 1, 1},
      {"(a: 1, 2)", 1, 8},
  };
  for (const auto& c : cases) {
    auto r = n::parse(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().line, c.line) << c.text << " -> " << r.error().to_string();
    EXPECT_EQ(r.error().column, c.column) << c.text << " -> " << r.error().to_string();
  }
}

TEST(Notation, CapsNesting) {
  std::string deep(100'000, '[');
  auto r = n::parse(deep);
  ASSERT_FALSE(r);
  // The unclosed brackets would be an error anyway, so the message must show that the depth cap
  // refused them.
  EXPECT_NE(r.error().message.find("nesting"), std::string::npos);
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(n::parse(ok));
  // 128 levels pass by default and fail at 127, so the limit is inclusive.
  EXPECT_FALSE(n::parse(ok, {.max_depth = 127}));
  std::string somes;
  for (int i = 0; i < 200; ++i) somes += "Some(";
  // The parentheses balance, leaving depth as the only reason to refuse.
  somes += "1" + std::string(200, ')');
  EXPECT_FALSE(n::parse(somes));
}

TEST(Notation, ArbitraryBytesNeverCrash) {
  const std::string text = R"(S(a: [1, 2.5, "x\u{41}"], b: {"k": Some(V(1))}, c: r#"z"#, d: 'q'))";
  // The bound includes size(), so both the empty and the whole text are parsed.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) (void)n::parse(text.substr(0, cut));
  for (std::size_t at = 0; at < text.size(); ++at)
    for (int b : std::initializer_list<int>{0, '"', '\\', '(', ')', '{', '[', '/', '*', ':', ',', 0x80, 0xff}) {
      // A fresh copy each time keeps the damage to one byte.
      std::string t = text;
      t[at] = static_cast<char>(b);
      (void)n::parse(t);
    }
}

}  // namespace notation_test
