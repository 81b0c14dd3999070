/*
 * Checks how size-set JSON becomes a SizeSet, which error lines a refused document yields, and
 * what the two built-in sets hold. Most parsing tests take a fresh copy of the comfortable
 * document, change it, dump it to text and compare the whole error list, so the wording, number
 * and order of errors are all fixed here. Schema and version faults come alone, faults in id, name
 * and base members are gathered together, and a range fault hides order faults. The tests share
 * only the built-in sets, which they read or copy but do not change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "format_sizes.hpp"
#include "sizes.hpp"

namespace sizes_test {

namespace {

using namespace tovrin_theme::format;
using tovrin_theme::format::sizes::parse_sizes;
using tovrin_theme::sizes::COMFORTABLE;
using tovrin_theme::sizes::COMPACT;
using tovrin_theme::sizes::SizeBase;
using tovrin_theme::sizes::SizeSet;

// Keeps the errors in their order as plain strings, so a test can compare a whole list at once and
// a failure prints readable lines.
std::vector<std::string> lines(const FormatErrors& errors) {
  std::vector<std::string> out;
  for (const auto& e : errors) out.push_back(e.to_string());
  return out;
}

// The comfortable document, to be broken one way per test.
nlohmann::json good_doc() { return nlohmann::json::parse(COMFORTABLE.text()); }

// An empty result means the text was accepted. The expectation keeps that reading sound: a refusal
// that carried no errors would otherwise look the same as success.
std::vector<std::string> errors_of(const std::string& text) {
  auto got = parse_sizes(text);
  if (got) return {};
  EXPECT_FALSE(got.error().empty());
  return lines(got.error());
}

// Dumping sorts the keys and leaves one value per key, because nlohmann::json keeps objects in an
// ordered map. A test that needs a repeated key or an exact number spelling has to build text and
// call the other overload.
std::vector<std::string> errors_of(const nlohmann::json& doc) { return errors_of(doc.dump()); }

// The paths come out in table order, which is also the order in which missing leaves are reported.
// The record only gives the table something to bind to; its values are not read.
std::vector<std::string> all_leaf_paths() {
  SizeBase base{};
  std::vector<std::string> out;
  for (const auto& leaf : tovrin_theme::sizes::leaves(base)) out.emplace_back(leaf.path);
  return out;
}

TEST(LeafTable, BindsEveryFieldOnceInTableOrder) {
  SizeBase base{};
  // The table holds pointers into base, so base must outlive it.
  auto table = tovrin_theme::sizes::leaves(base);
  ASSERT_EQ(table.size(), 130u);
  EXPECT_EQ(table.front().path, "base.size.control.sm");
  EXPECT_EQ(table[94].path, "base.edge");
  EXPECT_EQ(table.back().path, "base.typography.display.font");
  // Two sets are needed because a leaf can go wrong in two ways: its path may repeat, or a new
  // path may point at a field that another leaf already has. insert().second is false on a repeat.
  std::set<const void*> targets;
  std::set<std::string_view> paths;
  for (const auto& leaf : table) {
    EXPECT_TRUE(leaf.path.starts_with("base.")) << leaf.path;
    EXPECT_TRUE(paths.insert(leaf.path).second) << leaf.path;
    // Slot kinds point at fields of different types. Converting each pointer to const void* gives
    // std::visit a single return type and makes the addresses comparable.
    const void* target = std::visit([](auto s) -> const void* { return s.field; }, leaf.slot.kind);
    EXPECT_TRUE(targets.insert(target).second) << leaf.path;
  }
  // Writing through the table reaches the named field.
  *std::get<tovrin_theme::sizes::LeafSlot::Number>(table[48].slot.kind).field = 7;
  // Fixed positions pin the order as well as the contents: a leaf inserted earlier in the table
  // shifts these indices.
  EXPECT_EQ(table[48].path, "base.size.float.width");
  EXPECT_EQ(base.size.float_.width, 7);
  EXPECT_EQ(table[71].path, "base.space.gap.inline");
  EXPECT_EQ(table[38].path, "base.size.length.short");
  EXPECT_EQ(table[102].range, (std::pair<float, float>{0.02f, 0.2f}));
  EXPECT_TRUE(std::holds_alternative<tovrin_theme::sizes::LeafSlot::Length>(table[88].slot.kind));
  // Rebinding to another record gives independent tables.
  SizeBase other{};
  auto second = tovrin_theme::sizes::leaves(other);
  // If both tables pointed at shared storage, their first slots would have the same address.
  EXPECT_NE(std::visit([](auto s) -> const void* { return s.field; }, second[0].slot.kind),
            std::visit([](auto s) -> const void* { return s.field; }, table[0].slot.kind));
}

TEST(BuiltinSizeSets, ReadAndHoldTheirValues) {
  const SizeSet& c = *COMFORTABLE;
  const SizeSet& k = *COMPACT;
  EXPECT_EQ(c.id, "comfortable");
  EXPECT_EQ(c.name, "Comfortable");
  EXPECT_EQ(k.id, "compact");
  EXPECT_EQ(k.name, "Compact");
  struct Case {
    const char* what;
    float comfortable, compact;
  };
  const Case cases[] = {
      {"size.control.sm", c.base.size.control.sm, k.base.size.control.sm},
      {"size.control.md", c.base.size.control.md, k.base.size.control.md},
      {"size.thumb.lg", c.base.size.thumb.lg, k.base.size.thumb.lg},
      {"size.float.height", c.base.size.float_.height, k.base.size.float_.height},
      {"size.page.gap.title", c.base.size.page.gap.title, k.base.size.page.gap.title},
      {"space.gap.inline", c.base.space.gap.inline_, k.base.space.gap.inline_},
      {"space.inset.page_side", c.base.space.inset.page_side, k.base.space.inset.page_side},
      {"radius.control", c.base.radius.control, k.base.radius.control},
      {"stroke.icon", c.base.stroke.icon, k.base.stroke.icon},
      {"typography.caption.size", c.base.typography.caption.size, k.base.typography.caption.size},
      {"typography.display.line_height", c.base.typography.display.line_height,
       k.base.typography.display.line_height},
  };
  // Rows match cases by position, comfortable first and compact second: row 0 expects
  // size.control.sm to be 24 and 20. The loop runs over cases, so a case added without a row here
  // would read past the end of want.
  const float want[][2] = {{24, 20}, {30, 24}, {48, 48}, {300, 240}, {3, 2}, {6, 4},
                           {70, 56}, {6, 3},   {0.0729f, 0.0729f},    {11.5f, 10.5f}, {46, 46}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].comfortable, want[i][0]) << cases[i].what;
    EXPECT_EQ(cases[i].compact, want[i][1]) << cases[i].what;
  }
  for (const SizeSet* s : {&c, &k}) {
    EXPECT_EQ(s->base.radius.sm, 0);
    // 999 is how "full" is stored: the comfortable text has "button":"full" under radius, and the
    // parsed field reads 999.
    EXPECT_EQ(s->base.radius.button, 999);
    EXPECT_EQ(s->base.radius.pill, 999);
    EXPECT_EQ(s->base.radius.panel, 0);
    EXPECT_TRUE(s->base.edge.is_flat());
    EXPECT_EQ(s->base.typography.body_strong.font, tovrin_theme::tokens::type_motion::FontSlot::UiSemibold);
    EXPECT_EQ(s->base.typography.mono.font, tovrin_theme::tokens::type_motion::FontSlot::Mono);
    EXPECT_EQ(s->base.typography.body.font, tovrin_theme::tokens::type_motion::FontSlot::Ui);
  }
  // Read once: every access gives the same value.
  EXPECT_EQ(&*COMPACT, &k);
}

TEST(BuiltinSizeSets, TextsAreSortedTwoSpaceJsonWithDecimalPoints) {
  for (std::string_view text : {COMFORTABLE.text(), COMPACT.text()}) {
    auto doc = nlohmann::json::parse(text);
    // Parsing and dumping must reproduce the text byte for byte, which fixes the key order, the
    // indent, the spelling of numbers and the single final newline.
    EXPECT_EQ(doc.dump(2) + "\n", text);
    std::size_t numbers = 0;
    // A lambda can't refer to itself by name, so it is passed to itself as self in order to walk
    // nested objects.
    auto check = [&](auto&& self, const nlohmann::json& j) -> void {
      for (const auto& v : j) {
        if (v.is_structured()) self(self, v);
        if (v.is_number()) {
          ++numbers;
          // The JSON parser reads 24 as an integer and 24.0 as a float, so a number written
          // without its decimal point fails here.
          EXPECT_TRUE(v.is_number_float()) << v;
        }
      }
    };
    check(check, doc["base"]);
    // Without a lower bound, a walk that found no numbers would pass without having tested
    // anything.
    EXPECT_GT(numbers, 100u);
  }
}

TEST(BuiltinSizeSets, ConcurrentFirstUseSeesOneValue) {
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates. That is why no lock is needed.
  std::vector<const SizeSet*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // i is captured by value because the loop goes on changing it while threads run. Odd threads
    // read COMFORTABLE and even ones COMPACT, so four threads compete for each set.
    threads.emplace_back([&, i] { seen[i] = i % 2 ? &*COMFORTABLE : &*COMPACT; });
  }
  // The joins must come before the reads: they make the threads' writes visible here, and
  // destroying a std::thread that is still joinable would end the program.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? &*COMFORTABLE : &*COMPACT);
}

TEST(BuiltinSizeSetsDeathTest, ABadBuiltInTextStopsTheProgram) {
  // GoogleTest runs this in a child process and matches the pattern against what it writes to
  // stderr. "{}" is a valid object, so the first thing found wrong is the absent schema.
  EXPECT_DEATH(tovrin_theme::sizes::read_builtin("{}"), "built-in size set: schema: missing");
}

TEST(ParseSizes, HeaderFaultsComeAloneAndFirst) {
  // Schema, id and base are all wrong here, yet only the schema is reported: a document of another
  // kind is not judged by the rules for sizes.
  auto doc = good_doc();
  doc["schema"] = "tovrin-design-theme";
  doc["id"] = "Bad";
  doc["base"] = 5;
  EXPECT_EQ(errors_of(doc), (std::vector<std::string>{
                                R"(schema: schema is "tovrin-design-theme", not "tovrin-design-sizes")"}));

  struct Case {
    std::string text;
    std::string want;
  };
  std::string body = good_doc().dump();
  // Splices the version in as raw text, since a json value would not keep a spelling such as 1e0.
  // The old member is erased first to avoid a repeated key, then the closing brace is cut off and
  // put back after the new member.
  auto with_version = [&](const std::string& v) {
    auto d = good_doc();
    d.erase("schema_version");
    std::string s = d.dump();
    return s.substr(0, s.size() - 1) + ",\"schema_version\":" + v + "}";
  };
  // The version has to be written as an integer: 1.0 and 1e0 equal 1 but are refused just as 0 is.
  // The last case is 2^64 - 1, the largest unsigned 64-bit value, which must be reported digit for
  // digit and not wrap to a negative number.
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"\"text\"", "not a JSON object"},
      {"{\"schema\": 7}", "schema: expected a string"},
      {"{\"id\": \"x\"}", "schema: missing"},
      {with_version("1.0"), "schema_version: not a positive integer"},
      {with_version("0"), "schema_version: not a positive integer"},
      {with_version("-1"), "schema_version: not a positive integer"},
      {with_version("1e0"), "schema_version: not a positive integer"},
      {with_version("\"1\""), "schema_version: not a positive integer"},
      {with_version("3"), "schema_version: schema_version 3 is newer than 1"},
      {with_version("18446744073709551615"), "schema_version: schema_version 18446744073709551615 is newer than 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(errors_of(c.text), std::vector<std::string>{c.want}) << c.text;

  auto no_version = good_doc();
  no_version.erase("schema_version");
  EXPECT_EQ(errors_of(no_version), std::vector<std::string>{"schema_version: not a positive integer"});

  // The explicit std::string selects the text overload. A bare literal converts to both
  // std::string and json, so the call would be ambiguous.
  auto broken = errors_of(std::string("{\n  \"schema\": tru"));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_TRUE(broken[0].starts_with("not JSON: ")) << broken[0];
  EXPECT_NE(broken[0].find(" at line 2 column "), std::string::npos) << broken[0];
}

TEST(ParseSizes, SizeLimitAndByteOrderMark) {
  std::string body = good_doc().dump();
  std::string exact = body;
  // The padding goes in before the closing brace, where JSON allows spaces, so the document stays
  // valid and is exactly as long as the limit.
  exact.insert(exact.size() - 1, std::string(262144 - body.size(), ' '));
  ASSERT_EQ(exact.size(), 262144u);
  EXPECT_TRUE(parse_sizes(exact).has_value());
  // A trailing space is still valid JSON, so the size alone causes this refusal.
  EXPECT_EQ(errors_of(exact + " "), std::vector<std::string>{"file is 262145 bytes; the limit is 262144"});
  // The limit counts the mark too.
  std::string marked = "\xEF\xBB\xBF" + exact.substr(3);
  EXPECT_TRUE(parse_sizes("\xEF\xBB\xBF" + body).has_value());
  EXPECT_EQ(errors_of("\xEF\xBB\xBF" + exact), std::vector<std::string>{"file is 262147 bytes; the limit is 262144"});
}

TEST(ParseSizes, HeaderMembersAndNames) {
  auto doc = good_doc();
  // A null name counts as absent and falls back to the id, which is why "comfortable" is expected
  // in lower case. The extra top-level comment member is ignored, whereas an unknown member inside
  // base is an error.
  doc["name"] = nullptr;
  doc["comment"] = {{"anything", true}};
  auto got = parse_sizes(doc.dump());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->name, "comfortable");
  EXPECT_EQ(got->base, COMFORTABLE->base);

  doc.erase("name");
  ASSERT_TRUE(parse_sizes(doc.dump()).has_value());
  EXPECT_EQ(parse_sizes(doc.dump())->name, "comfortable");

  // One fault in each of id, name and base: all three are reported in one pass, in that order.
  auto bad = good_doc();
  bad["id"] = "Roomy";
  bad["name"] = 3;
  bad["base"]["extra"] = 1;
  EXPECT_EQ(errors_of(bad), (std::vector<std::string>{"id: a theme id starts with a-z or 0-9",
                                                      "name: expected a string", "base.extra: unknown token"}));
  auto no_id = good_doc();
  no_id.erase("id");
  EXPECT_EQ(errors_of(no_id), std::vector<std::string>{"id: missing"});
  no_id["id"] = 12;
  EXPECT_EQ(errors_of(no_id), std::vector<std::string>{"id: expected a string"});
}

TEST(ParseSizes, MissingBaseAndEveryLeafMissing) {
  auto doc = good_doc();
  // An empty object is still a valid base, so each of the 130 leaves is reported on its own. A
  // base that is null, absent or of the wrong type gives a single error instead.
  doc["base"] = nlohmann::json::object();
  auto got = errors_of(doc);
  auto paths = all_leaf_paths();
  ASSERT_EQ(got.size(), 130u);
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(got[i], paths[i] + ": missing");

  doc["base"] = nullptr;
  EXPECT_EQ(errors_of(doc), std::vector<std::string>{"base: missing"});
  doc.erase("base");
  EXPECT_EQ(errors_of(doc), std::vector<std::string>{"base: missing"});
  doc["base"] = "flat";
  EXPECT_EQ(errors_of(doc), std::vector<std::string>{"base: expected an object"});

  doc["base"] = {{"size", 5}};
  got = errors_of(doc);
  // One error for the wrong type of size, followed by the 130 missing leaves, makes 131.
  ASSERT_EQ(got.size(), 131u);
  EXPECT_EQ(got[0], "base.size: expected an object");
  EXPECT_EQ(got[1], "base.size.control.sm: missing");
}

TEST(ParseSizes, DottedKeysAndRepeatedLeaves) {
  auto doc = good_doc();
  doc["base"]["size.control.sm"] = 22.0;
  // "size.control.sm" sorts after "size", so its 22 wins over the nested 24 without an error.
  auto got = parse_sizes(doc.dump());
  ASSERT_TRUE(got.has_value()) << to_string(got.error());
  EXPECT_EQ(got->base.size.control.sm, 22);

  // With the nested value gone, the dotted key alone must be enough to fill the leaf.
  doc["base"]["size"]["control"].erase("sm");
  got = parse_sizes(doc.dump());
  ASSERT_TRUE(got.has_value()) << to_string(got.error());
  EXPECT_EQ(got->base.size.control.sm, 22);

  // A repeated key: the last one wins.
  std::string text = good_doc().dump();
  // dump() without an indent puts no space after the colon, so this exact text can be searched
  // for. size.button holds a number and can't match.
  auto at = text.find("\"button\":\"full\"");
  ASSERT_NE(at, std::string::npos);
  // The new member goes in front, so 3.0 is read first and "full" last; a result of 999 shows that
  // the later one won.
  text.insert(at, "\"button\":3.0,");
  got = parse_sizes(text);
  ASSERT_TRUE(got.has_value()) << to_string(got.error());
  EXPECT_EQ(got->base.radius.button, 999);
}

TEST(ParseSizes, WrongValueFormsDrawTheirErrorAndMissing) {
  struct Case {
    const char* pointer;
    nlohmann::json value;
    std::vector<std::string> want;
  };
  // A refused value leaves its leaf unset, so it draws two lines: what was wrong with the value,
  // then that the leaf is missing. An unknown token such as control/lg draws only one, because no
  // leaf depends on it.
  const Case cases[] = {
      {"/base/size/button", "full", {"base.size.button: expected a number", "base.size.button: missing"}},
      {"/base/size/button", nullptr, {"base.size.button: expected a number", "base.size.button: missing"}},
      {"/base/radius/control", "round",
       {R"(base.radius.control: expected a length: a number of 0 or more, or "full")", "base.radius.control: missing"}},
      {"/base/radius/control", true,
       {R"(base.radius.control: expected a length: a number of 0 or more, or "full")", "base.radius.control: missing"}},
      {"/base/typography/mono/font", "serif",
       {R"(base.typography.mono.font: expected "ui", "ui_semibold" or "mono")", "base.typography.mono.font: missing"}},
      {"/base/typography/mono/font", 1,
       {"base.typography.mono.font: expected a string", "base.typography.mono.font: missing"}},
      {"/base/edge", "bevel", {R"(base.edge: expected "flat")", "base.edge: missing"}},
      {"/base/edge", nlohmann::json{{"width", 1}}, {R"(base.edge: expected "flat")", "base.edge: missing"}},
      {"/base/stroke", 1, {"base.stroke: expected an object", "base.stroke.thin: missing",
                           "base.stroke.medium: missing", "base.stroke.thick: missing", "base.stroke.heavy: missing",
                           "base.stroke.focus: missing", "base.stroke.dash: missing", "base.stroke.dash_gap: missing",
                           "base.stroke.icon: missing"}},
      {"/base/size/control/lg", 40, {"base.size.control.lg: unknown token"}},
      {"/base/size/button", nlohmann::json{{"x", 40}},
       {"base.size.button: expected a number", "base.size.button: missing"}},
  };
  for (const auto& c : cases) {
    auto doc = good_doc();
    // Indexing by pointer creates a member that does not exist yet, which is how control/lg gets
    // into the document.
    doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
    EXPECT_EQ(errors_of(doc), c.want) << c.pointer << " = " << c.value;
  }
  // A dotted key keeps its dots inside one quoted segment.
  auto doc = good_doc();
  doc["base"]["size.control.sm"] = "big";
  doc["base"]["size"]["control"].erase("sm");
  EXPECT_EQ(errors_of(doc), (std::vector<std::string>{R"(base."size.control.sm": expected a number)",
                                                      "base.size.control.sm: missing"}));
  doc["base"].erase("size.control.sm");
  // A key that is only the beginning of a leaf path must not match it. size.control.sm is still
  // absent from the document, so more errors may follow; the test fixes only the first.
  doc["base"]["size.contro"] = 1;
  auto got = errors_of(doc);
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0], R"(base."size.contro": unknown token)");
}

TEST(ParseSizes, FullAndRangeChecks) {
  auto doc = good_doc();
  // A length may be given as the number 999 in place of "full", and it passes although it lies far
  // above the usual range.
  doc["base"]["radius"]["control"] = 999;
  doc["base"]["radius"]["surface"] = 0.0;
  auto got = parse_sizes(doc.dump());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->base.radius.control, 999);
  EXPECT_EQ(got->base.radius.sm, 0);

  struct Case {
    const char* pointer;
    nlohmann::json value;
    std::string want;
  };
  // The values sit just outside their limits, such as 15.99 against a minimum of 16. 998.5 shows
  // that the exception for 999 does not stretch the range, and 1e300, too large for a float, must
  // still be reported as an ordinary range error.
  const Case cases[] = {
      {"/base/size/control/sm", 15.99, "base.size.control.sm: outside 16 to 48"},
      {"/base/size/control/md", 48.01, "base.size.control.md: outside 16 to 48"},
      {"/base/stroke/icon", 0.3, "base.stroke.icon: outside 0.02 to 0.2"},
      {"/base/radius/window", 65, "base.radius.window: outside 0 to 64"},
      {"/base/radius/window", -1, "base.radius.window: outside 0 to 64"},
      {"/base/radius/window", 998.5, "base.radius.window: outside 0 to 64"},
      {"/base/size/groove", 0.2, "base.size.groove: outside 0.25 to 16"},
      {"/base/size/hit/slop", 1e300, "base.size.hit.slop: outside 0 to 32"},
      {"/base/size/hit/slop", -1e300, "base.size.hit.slop: outside 0 to 32"},
  };
  for (const auto& c : cases) {
    auto d = good_doc();
    d[nlohmann::json::json_pointer(c.pointer)] = c.value;
    EXPECT_EQ(errors_of(d), std::vector<std::string>{c.want}) << c.pointer;
  }
  // A bad id found by the checks comes before the ranges.
  SizeSet set = *COMFORTABLE;
  // "X" is too short and also starts with a capital, but only the length is reported because it is
  // checked first. set is a copy, so the shared built-in set stays as it was.
  set.id = "X";
  set.base.size.button = 100;
  auto checked = set.validate();
  ASSERT_FALSE(checked);
  EXPECT_EQ(lines(checked.error()), (std::vector<std::string>{"id: a theme id has 2 to 64 characters",
                                                             "base.size.button: outside 16 to 48"}));
}

TEST(ParseSizes, DamagedDocumentsAreRefusedWithoutStopping) {
  std::string text(COMPACT.text());
  std::size_t refused = 0;
  // Steps of 53 bytes sample the text without trying each position. At 0 the cut copy is empty,
  // while the doubled copy is the whole text unchanged and parses, so the loop can't demand that
  // each copy be refused.
  for (std::size_t at = 0; at < text.size(); at += 53) {
    std::string cut = text.substr(0, at);
    std::string flipped = text;
    // XOR with a nonzero value changes the byte whatever it was.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
    // Repeats the stretch from at / 2 to at: for at = 106, the first 106 bytes are followed by the
    // text from byte 53 onwards.
    std::string doubled = text.substr(0, at) + text.substr(at / 2);
    for (const std::string* damaged : {&cut, &flipped, &doubled}) {
      auto got = parse_sizes(*damaged);
      if (!got) {
        ++refused;
        EXPECT_FALSE(got.error().empty());
        EXPECT_FALSE(to_string(got.error()).empty());
      }
    }
  }
  EXPECT_GT(refused, 0u);
  // Deep nesting is refused as a JSON fault, not by running out of stack.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto got = errors_of(deep);
  // The brackets balance, so only their depth can cause the refusal. A shallow array would have
  // been reported as "not a JSON object" instead.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].starts_with("not JSON: ")) << got[0];
}

TEST(ParseSizes, OrderRules) {
  struct Case {
    std::vector<std::pair<const char*, double>> set;
    std::vector<std::string> want;
  };
  // Each case sets its values together, then compares the full list. In the second, 40 exceeds the
  // md of 30 and 41 exceeds the sm of 40, so two rules fail and both are reported. An empty want
  // means the document is accepted.
  const Case cases[] = {
      {{{"/base/size/control/sm", 40}, {"/base/size/control/md", 30}},
       {"base.size.control.sm: must be at most base.size.control.md"}},
      {{{"/base/size/control/sm", 40}, {"/base/size/control/md", 30}, {"/base/size/row/text", 41}},
       {"base.size.control.sm: must be at most base.size.control.md",
        "base.size.row.text: must be at most base.size.control.sm"}},
      {{{"/base/size/row/text", 17}}, {"base.size.row.text: must be at least base.typography.body.line_height"}},
      {{{"/base/typography/heading/size", 25}, {"/base/typography/display/size", 50}},
       {"base.typography.heading.line_height: must be at least the role's size",
        "base.typography.display.line_height: must be at least the role's size"}},
      {{{"/base/stroke/thin", 2}, {"/base/stroke/heavy", 1.75}},
       {"base.stroke.thin: must be at most base.stroke.medium", "base.stroke.thick: must be at most base.stroke.heavy"}},
      {{{"/base/size/icon/glyph_md", 20}, {"/base/size/thumb/sample/sm", 100}},
       {"base.size.icon.glyph_md: must be at most base.size.icon.md",
        "base.size.thumb.sample.sm: must be at most base.size.thumb.sample.md"}},
      // Equal values pass.
      {{{"/base/size/control/sm", 30}, {"/base/size/row/text", 18}}, {}},
      // A range fault hides every order fault.
      {{{"/base/size/button", 100}, {"/base/size/icon/sm", 20}}, {"base.size.button: outside 16 to 48"}},
  };
  for (const auto& c : cases) {
    auto doc = good_doc();
    // All changes are made before the one parse, since a rule compares two leaves and an
    // intermediate state could break it.
    for (const auto& [pointer, value] : c.set) doc[nlohmann::json::json_pointer(pointer)] = value;
    EXPECT_EQ(errors_of(doc), c.want) << doc["base"].dump();
  }
}

}  // namespace

}  // namespace sizes_test
