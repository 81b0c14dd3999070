/*
 * Pins down the JSON reader from two sides: what it accepts, down to integer kinds and member
 * order, and what it refuses, down to the kind, line and column of the error. The tests feed a
 * text to one of the parse functions and check the value or error that comes back. For the
 * comparison with nlohmann's reader, expect_same_reading takes one text through both: EventLog
 * records what each streaming read reports, and tree flattens the finished documents, so that both
 * stages can be compared as plain strings. The shape test covers partial building, where members
 * left out of the result are still checked.
 */
#include "tovrin_json/json.hpp"
#include "tovrin_json/quick.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json_test {

using tovrin_json::ErrorKind;

TEST(StrictJson, KeepsIntegerKindsAndMemberOrder) {
  auto j = tovrin_json::parse_ordered(R"({"z":-1,"a":18446744073709551615,"m":1.5,"b":[true,null,"x"]})");
  ASSERT_TRUE(j) << j.error().to_string();
  // nlohmann's is_number_integer is also true for unsigned numbers, so the second test is what
  // shows that -1 was stored as signed.
  EXPECT_TRUE((*j)["z"].is_number_integer() && !(*j)["z"].is_number_unsigned());
  EXPECT_TRUE((*j)["a"].is_number_unsigned());
  // 18446744073709551615 is 2^64 - 1, too big for a signed 64-bit integer; a reader going through
  // double would round it.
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

// Members of a large object keep their order and values, and one repeated at the very end is still
// refused; nested objects keep their own members.
TEST(StrictJson, ALargeOrderedObjectKeepsEveryMemberInOrder) {
  std::string text = "{";
  // Names run downwards so that neither a sorted nor a reversed result could pass. The comma after
  // the last one is valid because "inner" follows.
  for (int i = 29'999; i >= 0; --i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("inner":{"b":1,"a":{"b":2}}})";
  const auto read = tovrin_json::parse_ordered(text);
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->size(), 30'001u);
  int expected = 29'999;
  // Stops after m0, when expected reaches -1, which leaves the iterator on "inner"; that member is
  // checked by itself below.
  for (auto it = read->begin(); expected >= 0; ++it, --expected) {
    ASSERT_EQ(it.key(), "m" + std::to_string(expected));
    ASSERT_EQ(it.value(), expected);
  }
  EXPECT_EQ((*read)["inner"].dump(), R"({"b":1,"a":{"b":2}})");

  // Reopens the object by turning its closing brace into a comma. The repeated name comes from the
  // middle of the list, so comparing with the first or latest member would not find it.
  text.back() = ',';
  text += R"("m15000":0})";
  const auto repeated = tovrin_json::parse_ordered(text);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().kind, ErrorKind::DuplicateMember);
  EXPECT_EQ(repeated.error().message, "duplicate member \"m15000\"");
}

TEST(StrictJson, CapsNestingWithoutExhaustingTheStack) {
  // Brackets that are never closed: the depth limit has to stop the reader long before the text
  // ends. Column 129 is the first bracket beyond the default limit of 128.
  const std::string deep(1'000'000, '[');
  auto r = tovrin_json::parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::TooDeep);
  EXPECT_EQ(r.error().column, 129u);

  // Exactly 128 levels still pass, and the same text fails once the limit is 127, so the limit
  // itself is an allowed depth.
  std::string ok(128, '[');
  ok += std::string(128, ']');
  EXPECT_TRUE(tovrin_json::parse(ok));
  EXPECT_FALSE(tovrin_json::parse(ok, {.max_depth = 127}));
}

TEST(StrictJson, ArbitraryBytesNeverCrash) {
  std::string text = R"({"k":[1,2,{"x":"y"}],"s":"\u00e9"})";
  // Runs from the empty text to the whole one. Results are dropped because only getting through
  // without a crash counts here.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) (void)tovrin_json::parse(text.substr(0, cut));
  for (int b = 0; b < 256; ++b) {
    std::string t = text;
    // The text has 34 bytes, so index 17 is the closing quote of "y". Replacing it makes the
    // string run on into the rest of the document or, for some bytes, breaks it on the spot.
    t[text.size() / 2] = static_cast<char>(b);
    (void)tovrin_json::parse(t);
  }
}

// Every value's place survives the document's moves, and puts a later refusal on the value's line.
TEST(StrictJson, LocatedValuesKeepTheirPlaces) {
  const std::string text = "{\"a\": [1,\n  {\"b\": true}],\n \"c\": \"x\"}\n";
  auto read = tovrin_json::parse_ordered_located(text);
  ASSERT_TRUE(read) << read.error().to_string();
  // Moves the document before any lookup, so spans that were tied to its old location would fail
  // below.
  const auto located = std::move(*read);
  const auto& doc = located.doc;
  const auto line_of = [&](const nlohmann::ordered_json& v, bool end) {
    const auto span = located.span(v);
    EXPECT_TRUE(span.has_value());
    // Lines count from 1, so the 0 for a missing span matches no expected line and the empty
    // optional is never dereferenced.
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
  // The end offset lies one past the value: the three bytes of "x", quotes included, put it at the
  // start plus 3.
  EXPECT_EQ(located.span(doc["c"])->end, text.find("\"x\"") + 3);
  // Equal to doc["a"][0] but not part of the document: a span is found by which value is asked
  // about, not by what it holds.
  const nlohmann::ordered_json elsewhere = 1;
  EXPECT_FALSE(located.span(elsewhere));
  // A member given twice is refused even where the options would allow it.
  const auto twice = tovrin_json::parse_ordered_located("{\"a\":1,\"a\":2}", {.allow_duplicate_members = true});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().kind, ErrorKind::DuplicateMember);
}

// Writes down every event, kinds of numbers included, so that two readers can be compared.
struct EventLog {
  using string_t = std::string;
  std::string log;
  bool null() { return put("n"); }
  bool boolean(bool v) { return put(v ? "t" : "f"); }
  // The letters i, u and d keep the kinds apart, so a number reported through the wrong callback
  // changes the log even when its digits agree.
  bool number_integer(std::int64_t v) { return put("i" + std::to_string(v)); }
  bool number_unsigned(std::uint64_t v) { return put("u" + std::to_string(v)); }
  // Logs the parsed double and ignores the source text passed along with it, so the comparison is
  // about values, not spelling.
  bool number_float(double v, const std::string&) { return put("d" + nlohmann::json(v).dump()); }
  bool string(std::string& v) { return put("s" + nlohmann::json(v).dump()); }
  bool binary(nlohmann::json::binary_t&) { return put("b"); }
  bool start_object(std::size_t) { return put("{"); }
  bool end_object() { return put("}"); }
  bool start_array(std::size_t) { return put("["); }
  bool end_array() { return put("]"); }
  bool key(std::string& k) { return put("k" + nlohmann::json(k).dump()); }
  // Returning false ends the read as failed; nothing is logged for it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
  // Returns true so that the reader goes on. The space after each event keeps 1 followed by 2
  // distinct from 12.
  bool put(const std::string& e) {
    log += e;
    log += ' ';
    return true;
  }
};

// A document as the events that would build it, kinds of numbers included.
std::string tree(const nlohmann::json& j) {
  using T = nlohmann::json::value_t;
  // Comparing the documents with == would miss a wrong kind, since nlohmann treats 1 as equal to
  // 1.0; the prefixes make it visible. Members come in the sorted order of nlohmann::json, so this
  // does not show their order in the text.
  switch (j.type()) {
    case T::object: {
      std::string out = "{ ";
      for (const auto& [k, v] : j.items()) out += "k" + nlohmann::json(k).dump() + " " + tree(v);
      return out + "} ";
    }
    case T::array: {
      std::string out = "[ ";
      for (const auto& v : j) out += tree(v);
      return out + "] ";
    }
    case T::number_integer: return "i" + j.dump() + " ";
    case T::number_unsigned: return "u" + j.dump() + " ";
    case T::number_float: return "d" + j.dump() + " ";
    default: return j.dump() + " ";
  }
}

// The quick reader either gives exactly the events of nlohmann's reader for the whole text, or
// gives up; it never takes a text nlohmann's reader refuses. The parse built on both agrees too.
void expect_same_reading(const std::string& text) {
  EventLog quick, full;
  const bool quick_read = tovrin_json::quick_sax(text, quick);
  const bool full_read = nlohmann::json::sax_parse(text.begin(), text.end(), &full);
  // When the quick reader gives up, its log may stop halfway, so the logs are compared only after
  // a complete quick read.
  if (quick_read) {
    EXPECT_TRUE(full_read) << "taken quickly, refused by nlohmann: " << testing::PrintToString(text);
    EXPECT_EQ(quick.log, full.log) << testing::PrintToString(text);
  }
  // Options that bring parse in line with nlohmann, which keeps the last of repeated members and
  // sets no depth limit; 1000 leaves room for the deepest case, 300 levels.
  const auto parsed = tovrin_json::parse(text, {.allow_duplicate_members = true, .max_depth = 1000});
  // With exceptions off, nlohmann reports a refused text as a discarded value.
  const auto reference = nlohmann::json::parse(text, nullptr, false);
  ASSERT_EQ(parsed.has_value(), !reference.is_discarded()) << testing::PrintToString(text);
  if (parsed) {
    EXPECT_EQ(tree(*parsed), tree(reference)) << testing::PrintToString(text);
  }
}

TEST(StrictJson, TheQuickReadingAgreesWithNlohmanns) {
  // Texts containing a zero byte are built with an explicit length, as a plain literal would be
  // cut at that byte.
  const std::string cases[] = {
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"},"a":[]})", "[]", "{}", R"([[],[{}],{"x":{}}])",
      " \t\r\n{ \"a\" : 1 , \"b\" :[ 1 ,2 ] }\n ", R"("x")", "true", "null",
      // Numbers: kinds, digits past what the quick reader takes, ranges and malformed ones.
      "0", "-0", "-1", "7", "123456789012345678", "-123456789012345678", "1234567890123456789",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "1.5", "-1.5e10", "1E400", "-1e400", "1e-400", "5e-324", "0.1", "2.2250738585072014e-308", "1e+2",
      "01", "-01", "1.", ".5", "-", "1e", "1e+", "+1", "0x10", "1.5.2", "[1,-]", "[-0.0]", "NaN", "Infinity",
      // Strings: escapes, surrogates, UTF-8 well- and ill-formed, control characters.
      R"("\u00e9\u20AC\ud83d\ude00")", R"("\ud83d")", R"("\ude00")", R"("\ud83dx")", R"("\ud83d\u0041")",
      R"("\u12")", R"("\u12g4")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\x")", R"("\u0000")", "\"\xC3\xA9\"",
      "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x98\x80\"", "\"\xE2\x82\"",
      "\"\x7f\"", "\"\x01\"", "\"\xff\"", "\"abc", "\"a\nb\"", "\"\\", std::string("\"a\0b\"", 5),
      // Structure.
      R"({"a":1,})", "[1,]", R"({"a" 1})", "{1:2}", "[1 2]", R"({"a":1}x)", R"({"a":1}})", "]", "[", "{", "",
      "   ", "nul", "truex", "tRue", "\xEF\xBB\xBF{}", "\xEF\xBB{}", std::string("{}\0", 3), "{} {}", R"({"a":})",
      std::string(128, '[') + std::string(128, ']'), std::string(129, '[') + std::string(129, ']'),
      std::string(300, '[') + std::string(300, ']'),
  };
  for (const auto& text : cases) expect_same_reading(text);
  // Every byte of a gateway's line in turn, as each byte that means something to a reader.
  const std::string line =
      R"({"id":12,"jsonrpc":"2.0","result":{"content":[{"text":"h\u00e9 \"x\"","type":"text"}],"n":[-1,2.5e3]}})";
  // The list starts with a zero byte, so its length has to be given. Keep 42 in step with the
  // list: a byte added without raising it drops the last one from the test.
  const std::string_view bytes = std::string_view(
      "\x00\x01\x1f \"+,-./019:AEF[\\]aefnrtu{}\x7f\x80\xbf\xc0\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff", 42);
  for (std::size_t at = 0; at < line.size(); ++at) {
    for (const char b : bytes) {
      std::string t = line;
      t[at] = b;
      expect_same_reading(t);
    }
  }
}

// A reader's shape builds what it names and reads the rest past, still refusing bad syntax and
// nesting there.
TEST(StrictJson, AShapeBuildsOnlyTheMembersItNames) {
  using tovrin_json::Shape;
  // The first list names members kept whole, the second gives members a shape of their own. A
  // shape given for an array applies to its items, as with "items" and "parts", while each applies
  // one shape to every member of an object whose names are not known beforehand.
  const Shape item = Shape::members({"id"}, {{"parts", Shape::members({"n"})}});
  const Shape shape = Shape::members({"version"}, {{"items", item}, {"by_name", Shape::each(Shape::members({"x"}))}});
  const std::string text = R"({"version": "1", "ignored": [1, [2, {"deep": [3]}], {"k": {"k": 1}}],
      "items": [{"id": 1, "extra": {"a": [1, 2]}, "parts": [{"n": 2, "m": 3}]}, {"id": 2}],
      "by_name": {"one": {"x": 1, "y": 2}, "two": {"x": 3}}, "last": null})";
  // The duplicate option must make no difference for a text without repeated members.
  for (const bool duplicates : {false, true}) {
    auto r = tovrin_json::parse(text, {.allow_duplicate_members = duplicates, .shape = &shape});
    ASSERT_TRUE(r) << r.error().to_string();
    // parse sorts members by name, while parse_ordered below keeps the order of the text. The
    // second item has no "parts" and gets none.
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
  // Finding "version" afterwards shows that skipping ends exactly at the closing bracket of the
  // long array.
  auto wide = tovrin_json::parse(R"({"ignored": [)" + numbers + R"(], "version": "2"})", {.shape = &shape});
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->dump(), R"({"version":"2"})");

  // Repeats are refused among the members of a shaped object even when the shape does not name
  // them, as with "ignored".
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
  // The 200 skipped levels pass the default limit of 128, so depth is counted in passed-over
  // values too.
  std::string deep = R"({"ignored": )" + std::string(200, '[') + std::string(200, ']') + "}";
  auto too_deep = tovrin_json::parse(deep, {.shape = &shape});
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().kind, ErrorKind::TooDeep);
  // Inside a value passed over, members given twice are not looked for.
  EXPECT_TRUE(tovrin_json::parse(R"({"ignored": {"a": 1, "a": 2}})", {.shape = &shape}));
}

}  // namespace json_test
