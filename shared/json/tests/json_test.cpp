#include "tovrin_json/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json_test {

using tovrin_json::ErrorKind;

TEST(StrictJson, KeepsIntegerKindsAndMemberOrder) {
  auto j = tovrin_json::parse_ordered(R"({"z":-1,"a":18446744073709551615,"m":1.5,"b":[true,null,"x"]})");
  ASSERT_TRUE(j) << j.error().to_string();
  EXPECT_TRUE((*j)["z"].is_number_integer() && !(*j)["z"].is_number_unsigned());
  EXPECT_TRUE((*j)["a"].is_number_unsigned());
  EXPECT_EQ((*j)["a"].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE((*j)["m"].is_number_float());
  EXPECT_EQ(j->dump(), R"({"z":-1,"a":18446744073709551615,"m":1.5,"b":[true,null,"x"]})");
}

TEST(StrictJson, RefusesWithKindLineAndColumn) {
  struct Case {
    std::string text;
    ErrorKind kind;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"{\"a\":1,\n \"a\":2}", ErrorKind::DuplicateMember, 2, 4},
      {"{\"a\":{\"b\":1,\"b\":1}}", ErrorKind::DuplicateMember, 1, 15},
      {"[1,\n2,\n tru]", ErrorKind::Syntax, 3, 5},
      {"{\"a\":1}x", ErrorKind::Syntax, 1, 8},
      {"", ErrorKind::Syntax, 1, 1},
      {"{\"a\":", ErrorKind::Syntax, 1, 5},
      {"\"\xff\"", ErrorKind::Syntax, 1, 2},
  };
  for (const auto& c : cases) {
    auto r = tovrin_json::parse(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind, c.kind) << c.text;
    EXPECT_EQ(r.error().line, c.line) << c.text;
    EXPECT_EQ(r.error().column, c.column) << c.text << " -> " << r.error().to_string();
    EXPECT_NE(r.error().to_string().find(" at line "), std::string::npos);
  }
}

TEST(StrictJson, DuplicatesCanBeAllowedLastWins) {
  auto r = tovrin_json::parse(R"({"a":1,"a":2})", {.allow_duplicate_members = true});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["a"], 2);
  // Same key in sibling objects is no duplicate.
  EXPECT_TRUE(tovrin_json::parse(R"([{"a":1},{"a":1}])"));
}

TEST(StrictJson, CapsNestingWithoutExhaustingTheStack) {
  const std::string deep(1'000'000, '[');
  auto r = tovrin_json::parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::TooDeep);
  EXPECT_EQ(r.error().column, 129u);

  std::string ok(128, '[');
  ok += std::string(128, ']');
  EXPECT_TRUE(tovrin_json::parse(ok));
  EXPECT_FALSE(tovrin_json::parse(ok, {.max_depth = 127}));
}

TEST(StrictJson, ArbitraryBytesNeverCrash) {
  std::string text = R"({"k":[1,2,{"x":"y"}],"s":"\u00e9"})";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) (void)tovrin_json::parse(text.substr(0, cut));
  for (int b = 0; b < 256; ++b) {
    std::string t = text;
    t[text.size() / 2] = static_cast<char>(b);
    (void)tovrin_json::parse(t);
  }
}

// Every value's place survives the document's moves, and puts a later refusal on the value's line.
TEST(StrictJson, LocatedValuesKeepTheirPlaces) {
  const std::string text = "{\"a\": [1,\n  {\"b\": true}],\n \"c\": \"x\"}\n";
  auto read = tovrin_json::parse_ordered_located(text);
  ASSERT_TRUE(read) << read.error().to_string();
  const auto located = std::move(*read);
  const auto& doc = located.doc;
  const auto line_of = [&](const nlohmann::ordered_json& v, bool end) {
    const auto span = located.span(v);
    EXPECT_TRUE(span.has_value());
    return span ? tovrin_json::line_column(text, end ? span->end : span->at).first : 0;
  };
  EXPECT_EQ(line_of(doc, false), 1u);
  EXPECT_EQ(line_of(doc, true), 3u);
  EXPECT_EQ(line_of(doc["a"], false), 1u);
  EXPECT_EQ(line_of(doc["a"], true), 2u);
  EXPECT_EQ(line_of(doc["a"][0], false), 1u);
  EXPECT_EQ(line_of(doc["a"][1], false), 2u);
  EXPECT_EQ(line_of(doc["a"][1]["b"], false), 2u);
  EXPECT_EQ(line_of(doc["c"], false), 3u);
  EXPECT_EQ(located.span(doc["c"])->end, text.find("\"x\"") + 3);
  const nlohmann::ordered_json elsewhere = 1;
  EXPECT_FALSE(located.span(elsewhere));
  // A member given twice is refused even where the options would allow it.
  const auto twice = tovrin_json::parse_ordered_located("{\"a\":1,\"a\":2}", {.allow_duplicate_members = true});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind, ErrorKind::DuplicateMember);
}

// A reader's shape builds what it names and reads the rest past, still refusing bad syntax and
// nesting there.
TEST(StrictJson, AShapeBuildsOnlyTheMembersItNames) {
  using tovrin_json::Shape;
  const Shape item = Shape::members({"id"}, {{"parts", Shape::members({"n"})}});
  const Shape shape = Shape::members({"version"}, {{"items", item}, {"by_name", Shape::each(Shape::members({"x"}))}});
  const std::string text = R"({"version": "1", "ignored": [1, [2, {"deep": [3]}], {"k": {"k": 1}}],
      "items": [{"id": 1, "extra": {"a": [1, 2]}, "parts": [{"n": 2, "m": 3}]}, {"id": 2}],
      "by_name": {"one": {"x": 1, "y": 2}, "two": {"x": 3}}, "last": null})";
  for (const bool duplicates : {false, true}) {
    auto r = tovrin_json::parse(text, {.allow_duplicate_members = duplicates, .shape = &shape});
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->dump(), R"({"by_name":{"one":{"x":1},"two":{"x":3}},"items":[{"id":1,"parts":[{"n":2}]},{"id":2}],)"
                         R"("version":"1"})");
    auto ordered = tovrin_json::parse_ordered(text, {.allow_duplicate_members = duplicates, .shape = &shape});
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->dump(), R"({"version":"1","items":[{"id":1,"parts":[{"n":2}]},{"id":2}],)"
                               R"("by_name":{"one":{"x":1},"two":{"x":3}}})");
  }
  // A member passed over builds nothing, however many values it holds.
  std::string numbers = "0";
  for (int i = 1; i < 100'000; ++i) numbers += ",0";
  auto wide = tovrin_json::parse(R"({"ignored": [)" + numbers + R"(], "version": "2"})", {.shape = &shape});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->dump(), R"({"version":"2"})");

  const struct {
    const char* text;
    ErrorKind kind;
  } refused[] = {
      {R"({"ignored": [1, 2,]})", ErrorKind::Syntax},
      {R"({"ignored": {"a" 1}})", ErrorKind::Syntax},
      {R"({"version": 1, "version": 2})", ErrorKind::DuplicateMember},
      {R"({"ignored": 1, "ignored": 2})", ErrorKind::DuplicateMember},
  };
  for (const auto& c : refused) {
    auto r = tovrin_json::parse(c.text, {.shape = &shape});
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind, c.kind) << c.text;
  }
  std::string deep = R"({"ignored": )" + std::string(200, '[') + std::string(200, ']') + "}";
  auto too_deep = tovrin_json::parse(deep, {.shape = &shape});
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, ErrorKind::TooDeep);
  // Inside a value passed over, members given twice are not looked for.
  EXPECT_TRUE(tovrin_json::parse(R"({"ignored": {"a": 1, "a": 2}})", {.shape = &shape}));
}

}  // namespace json_test
