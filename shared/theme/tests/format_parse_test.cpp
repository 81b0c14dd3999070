/*
 * Feeds theme documents to the parser and compares either the theme it returns or the full text of
 * its error list. Most cases start from one small valid document, change it as JSON or as raw
 * text, and go through errors_of or read. Together they fix the order of the stages: size and JSON
 * syntax, then the header, which stops at its first fault, then the body, which collects its
 * faults, and last the reference checks, which need a body without faults. Expected messages are
 * compared whole, so a changed wording or order fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tovrin_theme/builtins.hpp"
#include "format_parse.hpp"

namespace format_parse_test {

namespace {

using nlohmann::json;
using tovrin_theme::format::to_string;
using tovrin_theme::format::parse::parse;
using tovrin_theme::tokens::color::ColorToken;
namespace theme = tovrin_theme::theme;
namespace tokens = tovrin_theme::tokens;

// Builds a fresh document on each call, so a test can change its copy freely. It reads without
// errors as it stands, which lets a case blame its one change for whatever is reported.
json base() {
  return json::parse(R"({
    "schema": "tovrin-design-theme", "schema_version": 1, "id": "test.theme",
    "seeds": {"neutral": "#777777", "accent": "#3366dd",
              "status": {"good": "#2e9650", "warn": "#d29600", "bad": "#d23232", "info": "#1e82d2"}}
  })");
}

// The displayed error list of a refused text, or "" when it was read.
std::string errors_of(const std::string& text) {
  // The empty string stands for success, which works because a refusal carries at least one error
  // with text; the damaged theme test checks that.
  auto r = parse(text);
  return r ? std::string() : to_string(r.error());
}
// dump writes object keys in sorted order, so the parser does not see them in the order a test
// wrote them.
std::string errors_of(const json& doc) { return errors_of(doc.dump()); }
// Without this overload a string literal would convert equally well to std::string and to json,
// and the call would be ambiguous.
std::string errors_of(const char* text) { return errors_of(std::string(text)); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a refusal
// the caller goes on with a placeholder theme, so its own checks will probably fail too.
theme::ThemeDef read(const json& doc) {
  auto r = parse(doc.dump());
  EXPECT_TRUE(r) << (r ? "" : to_string(r.error()));
  return r ? r->theme : theme::ThemeDef(*theme::ThemeId::parse("unread"), theme::Seeds{});
}

// Only the header, the id and the seeds are given here, so the other values checked are defaults.
TEST(ThemeReader, ReadsAMinimalThemeWithDefaults) {
  json doc = base();
  doc["x-extra"] = {{"kept", true}};
  auto r = parse(doc.dump());
  ASSERT_TRUE(r) << to_string(r.error());
  EXPECT_EQ(r->theme.id.text(), "test.theme");
  // A theme without a name takes its id as the name.
  EXPECT_EQ(r->theme.name, "test.theme");
  EXPECT_EQ(r->theme.version, 1u);
  EXPECT_EQ(r->theme.variants, theme::Variants::Both);
  EXPECT_EQ(r->theme.contrast_intent, theme::ContrastIntent::Standard);
  EXPECT_EQ(r->theme.seeds.accent, *theme::Rgba::from_hex("#3366dd"));
  EXPECT_FALSE(r->theme.shape);
  // Unknown top-level keys are no fault, and they stay available in the raw object returned beside
  // the theme.
  EXPECT_EQ(r->object.at("x-extra").at("kept"), true);
}

// Each case compares the whole error text, which proves that a header fault is reported alone even
// when the body is faulty too.
TEST(ThemeReader, HeaderFaultsStopAtTheFirst) {
  struct Case {
    std::string text;
    std::string want;
  };
  json no_schema = base();
  no_schema.erase("schema");
  auto with = [](const char* key, json value) {
    json d = base();
    d[key] = std::move(value);
    d["id"] = 5;  // a body fault that the header stage must not reach
    return d.dump();
  };
  // Splices the version in as text so that its spelling reaches the parser. Through a json value
  // 1e0 would be written as 1.0, and the two cases would be the same.
  auto raw_version = [](const char* v) {
    return std::string(R"({"schema": "tovrin-design-theme", "schema_version": )") + v + "}";
  };
  // An absent schema is "missing" while a null one is "expected a string". For schema_version,
  // absent, null, zero, negative, quoted and fractional spellings all share one message.
  for (const Case& c : {
           Case{"[]", "not a JSON object"},
           Case{no_schema.dump(), "schema: missing"},
           Case{with("schema", "x"), R"(schema: schema is "x", not "tovrin-design-theme")"},
           Case{with("schema", nullptr), "schema: expected a string"},
           Case{with("schema_version", 2), "schema_version: schema_version 2 is newer than 1"},
           Case{raw_version("1.0"), "schema_version: not a positive integer"},
           Case{raw_version("1e0"), "schema_version: not a positive integer"},
           Case{raw_version("-1"), "schema_version: not a positive integer"},
           Case{raw_version("0"), "schema_version: not a positive integer"},
           Case{raw_version("null"), "schema_version: not a positive integer"},
           Case{raw_version("\"1\""), "schema_version: not a positive integer"},
           Case{R"({"schema": "tovrin-design-theme"})", "schema_version: not a positive integer"},
       }) {
    EXPECT_EQ(errors_of(c.text), c.want) << c.text;
  }
}

TEST(ThemeReader, SizeLimitByteOrderMarkAndJsonFaults) {
  std::string doc = base().dump();
  // Trailing spaces are legal JSON, so the padding changes the size and nothing else. The text is
  // exactly 262144 bytes, the largest size accepted.
  std::string exact = doc + std::string(262144 - doc.size(), ' ');
  EXPECT_EQ(errors_of(exact), "");
  EXPECT_EQ(errors_of(exact + " "), "file is 262145 bytes; the limit is 262144");
  // A leading UTF-8 byte order mark is skipped and does not count as a syntax fault.
  EXPECT_EQ(errors_of("\xEF\xBB\xBF" + doc), "");

  std::string trailing = errors_of(doc + "\n{}");
  EXPECT_TRUE(trailing.starts_with("not JSON: ")) << trailing;
  EXPECT_NE(trailing.find("line 2 column"), std::string::npos) << trailing;
  EXPECT_TRUE(errors_of(R"({"schema": )").starts_with("not JSON: "));
  // These 300 nested arrays are balanced and valid by the grammar, so the refusal is for depth.
  // Without a depth limit the text would be refused as "not a JSON object", like the plain []
  // above.
  EXPECT_TRUE(errors_of(std::string(300, '[') + std::string(300, ']')).starts_with("not JSON: "));
}

TEST(ThemeReader, RepeatedKeysKeepTheLast) {
  std::string doc = base().dump();
  // Inserts before the closing brace. The edit is made on text because a json object cannot hold
  // the same key twice.
  doc.insert(doc.size() - 1, R"(, "name": "First", "name": "Second")");
  auto r = parse(doc);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->theme.name, "Second");
}

// One small change per case, with the whole report expected. Where several lines are expected,
// they come in the order in which the reader visits the fields.
TEST(ThemeReader, BodyFaultsWithTheirPaths) {
  struct Case {
    const char* patch;  // merged into the base document
    const char* want;
  };
  // 4294967296 is 2^32, the first version too large for 32 bits. The panel colour must be opaque
  // while the scrim in the same patch may be translucent. An app with a bad id is not read
  // further, so its unknown token "nope" goes unreported. A count of 2.5 gets the same message as
  // a value that is no number.
  for (const Case& c : {
           Case{R"({"id": 5})", "id: expected a string"},
           Case{R"({"id": "A"})", "id: "},
           Case{R"({"name": 3})", "name: expected a string"},
           Case{R"({"version": -1})", "version: expected a non-negative integer"},
           Case{R"({"version": 4294967296})", "version: expected a non-negative integer"},
           Case{R"({"variants": "all"})", "variants: expected one of the listed names"},
           Case{R"({"contrast_intent": 1})", "contrast_intent: expected a string"},
           Case{R"({"icon_pack": "Icons"})",
                "icon_pack: expected an icon pack id: 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9"},
           Case{R"({"seeds": null})", "seeds: missing"},
           Case{R"({"seeds": {"status": null, "neutral": null}})", "seeds.neutral: missing\nseeds.status: missing"},
           Case{R"({"seeds": {"accent": "blue"}})", "seeds.accent: not a colour"},
           Case{R"({"light": []})", "light: expected an object"},
           Case{R"({"light": {"surface.panel": "#ffffff80", "surface.scrim": "#00000080"}})",
                R"(light."surface.panel": surfaces must be opaque)"},
           Case{R"({"light": {"accent.solid": "{nope}"}})", R"(light."accent.solid": reference {nope} names no token)"},
           Case{R"({"light": {"accent.solid": "{}"}})", R"(light."accent.solid": reference {} names no token)"},
           Case{R"({"light": {"bogus": "#ffffff"}})", "light.bogus: unknown token"},
           Case{R"({"light": {"surface.bogus": "#ffffff"}})", R"(light."surface.bogus": unknown token)"},
           Case{R"({"dark": {"text.normal": 12}})", R"(dark."text.normal": not a colour)"},
           Case{R"({"variants": "dark", "light": {"text.normal": "#000000"}})",
                "light: the theme's variants leave this mode out"},
           Case{R"({"variants": "dark", "light": {"seeds": {"neutral": "#101010"}}})",
                "light: the theme's variants leave this mode out\nlight.seeds: the theme's variants leave this mode out"},
           Case{R"({"light": {"seeds": {"status": {"bad": "red"}}}})", "light.seeds.status.bad: not a colour"},
           Case{R"({"high_contrast": {"dark": {"seeds": {}}}})",
                "high_contrast.dark.seeds: seeds are set in the theme's own light and dark maps only"},
           Case{R"({"apps": {"scribbo": {"light": {"seeds": {}}}}})",
                "apps.scribbo.light.seeds: seeds are set in the theme's own light and dark maps only"},
           Case{R"({"apps": {"Scribbo": {"light": {"nope": 1}}}})",
                "apps.Scribbo: not an app id: use 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9"},
           Case{R"({"apps": {"scribbo": {"sizes": {}, "light": {"nope": 1}}}})", "apps.scribbo.sizes: unknown token"},
           Case{R"({"apps": {"scribbo": 4}})", "apps.scribbo: expected an object"},
           Case{R"({"shape": {"edge": {"bevel": {"width": 0}}}})",
                R"(shape.edge: expected "flat" or {"bevel": {"width": n}} with n above 0)"},
           Case{R"({"shape": {"edge": "round"}})", R"(shape.edge: expected "flat" or {"bevel": {"width": n}} with n above 0)"},
           Case{R"({"shape": {"knob": 1, "wells": "oval"}})",
                "shape.knob: expected \"round\" or \"tab\"\nshape.wells: expected \"square\" or \"round\""},
           Case{R"({"shape": {"grip": {"mark": "lines", "count": 2.5, "length": 0.4, "width": 9, "gap": "1"}}})",
                "shape.grip.mark: expected \"ticks\", \"dots\" or \"bar\"\nshape.grip.count: expected a number\n"
                "shape.grip.length: outside 0.5 to 32\nshape.grip.width: outside 0.5 to 8\nshape.grip.gap: expected a number"},
           Case{R"({"shape": {"grip": {"count": 40}}})", "shape.grip.count: outside 1 to 32"},
           Case{R"({"shape": {"locator": {"cell": 0, "square": 17}}})",
                "shape.locator.cell: outside 1 to 32\nshape.locator.square: outside 1 to 16"},
           Case{R"({"shape": {"radius": {"control": 1, "surface": 1, "window": 1, "button": 1}}})",
                "shape.radius.panel: missing"},
           Case{R"({"shape": {"radius": {"control": -1, "surface": "half", "window": 1, "panel": 1, "button": 1}}})",
                "shape.radius.control: expected a length: a number of 0 or more, or \"full\"\n"
                "shape.radius.surface: expected a length: a number of 0 or more, or \"full\""},
           Case{R"({"shape": {"radius_offset": {"control": "1"}, "button_radius": -2}})",
                "shape.radius_offset.control: expected a number\n"
                "shape.button_radius: expected a length: a number of 0 or more, or \"full\""},
           Case{R"({"shape": []})", "shape: expected an object"},
       }) {
    json doc = base();
    // A merge patch deletes a key whose patch value is null, merges objects key by key and
    // replaces anything else. So {"seeds": null} tests absent seeds, while {"seeds": {"accent":
    // "blue"}} keeps the other seeds valid.
    doc.merge_patch(json::parse(c.patch));
    std::string got = errors_of(doc);
    EXPECT_TRUE(got.starts_with(c.want)) << c.patch << "\n got: " << got;
    // The id case fixes only the path, leaving the wording of the id rule open. The string_view is
    // needed because == on two char pointers would compare addresses.
    if (std::string_view(c.want) != "id: ") {
      EXPECT_EQ(got, c.want) << c.patch;
    }
  }
}

// Sets nulls by assignment, since a merge patch would delete the key and the parser would never
// see the null.
TEST(ThemeReader, NullWhereAValueIsRequired) {
  json id = base();
  id["id"] = nullptr;
  EXPECT_EQ(errors_of(id), "id: expected a string");
  json sizes = base();
  sizes["apps"] = {{"scribbo", {{"sizes", nullptr}}}};
  // The key is refused whatever its value, so even a null does not hide it.
  EXPECT_EQ(errors_of(sizes), "apps.scribbo.sizes: unknown token");
  json neutral = base();
  neutral["seeds"]["neutral"] = nullptr;
  EXPECT_EQ(errors_of(neutral), "seeds.neutral: missing");
  // For these optional fields null means the same as leaving the key out.
  json optional = base();
  optional["name"] = nullptr;
  optional["shape"] = nullptr;
  optional["light"] = nullptr;
  EXPECT_EQ(errors_of(optional), "");
}

TEST(ThemeReader, EveryBodyFaultIsReportedInReadingOrder) {
  json doc = base();
  doc.merge_patch(json::parse(R"({
    "name": 1, "variants": "x",
    "light": {"text.normal": "#zzzzzz", "bogus": "#ffffff"},
    "apps": {"Bad": {}}
  })"));
  // name and variants come before light and apps although dump sorts the keys, so the top level
  // follows the reader's own order. Inside a mode map the order is the sorted one: "bogus" comes
  // before "text.normal", though the patch names them the other way round.
  EXPECT_EQ(errors_of(doc),
            "name: expected a string\n"
            "variants: expected one of the listed names\n"
            "light.bogus: unknown token\n"
            "light.\"text.normal\": not a colour\n"
            "apps.Bad: not an app id: use 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9");
}

// Reads one document that uses nearly all of the format, with several numbers placed on their
// limits to show that the limits are inclusive. The unknown keys "note" and "extra" inside shape,
// bevel and app are accepted without error.
TEST(ThemeReader, ReadsPinsSeedsShapesAndApps) {
  json doc = base();
  doc.merge_patch(json::parse(R"({
    "name": "Test", "version": 7, "variants": "both", "contrast_intent": "low", "icon_pack": "tovrin.icons",
    "light": {"seeds": {"accent": "#aa0000", "status": {"good": "#00aa00"}},
              "surface.panel": "#f0f0f0", "state.selected": "{accent.soft}", "surface.scrim": "#00000080"},
    "dark": {},
    "high_contrast": {"dark": {"text.normal": "#ffffff"}},
    "shape": {"radius": {"control": 2, "surface": 4, "window": "full", "panel": 3, "button": -0.0},
              "radius_offset": {"control": -1.5, "window": null},
              "edge": {"bevel": {"width": 0.25, "note": 1}}, "knob": "tab", "wells": "round",
              "grip": {"mark": "dots", "count": 32, "length": 0.5, "width": 8, "gap": 16},
              "locator": {"cell": 1, "square": 16}, "extra": true},
    "apps": {"scribbo": {"shape": {"button_radius": 4}, "dark": {"text.muted": "{text.faint}"}, "note": 1}}
  })"));
  theme::ThemeDef t = read(doc);
  EXPECT_EQ(t.name, "Test");
  EXPECT_EQ(t.version, 7u);
  EXPECT_EQ(t.contrast_intent, theme::ContrastIntent::Low);
  ASSERT_TRUE(t.icon_pack);
  EXPECT_EQ(t.icon_pack->text(), "tovrin.icons");
  EXPECT_EQ(t.light_seeds.accent, theme::Rgba::from_hex("#aa0000"));
  EXPECT_EQ(t.light_seeds.good, theme::Rgba::from_hex("#00aa00"));
  // A mode's seeds hold only what that mode overrides, so a seed it does not name stays unset.
  EXPECT_FALSE(t.light_seeds.neutral);
  // Panel and scrim are the two colours. The braced value for state.selected goes to refs, and the
  // nested seeds object is not taken for a token.
  EXPECT_EQ(t.pins.light.colours.size(), 2u);
  EXPECT_EQ(t.pins.light.refs.at(ColorToken::StateSelected), ColorToken::AccentSoft);
  EXPECT_EQ(t.high_contrast.dark.colours.at(ColorToken::TextNormal), theme::Rgba::from_hex("#ffffff"));
  ASSERT_TRUE(t.shape);
  // "full" for window reads as 999. The leading 0 and the last 999 come from no key in the patch.
  EXPECT_EQ(t.shape->radius, (tokens::RadiusSet{0, 2, 4, 999, 3, 0, 999}));
  // The comparison above cannot tell -0.0 from 0, so the sign is checked separately: a negative
  // zero must be read as plain zero.
  EXPECT_FALSE(std::signbit(t.shape->radius->button));
  // Offsets that are not given read as 0. The null for window was already removed by the merge
  // patch.
  EXPECT_EQ(t.shape->radius_offset, (theme::RadiusOffsets{-1.5f, 0, 0}));
  EXPECT_EQ(t.shape->edge, (theme::EdgeSeed{theme::EdgeSeed::Bevel{0.25f}}));
  EXPECT_EQ(t.shape->knob, tokens::KnobShape::Tab);
  EXPECT_EQ(t.shape->wells, tokens::WellShape::Round);
  // Count 32 and width 8 are upper limits and length 0.5 is a lower one; all three are accepted as
  // they stand.
  EXPECT_EQ(t.shape->grip, (theme::GripSeed{tokens::GripMark::Dots, 32, 0.5f, 8, 16}));
  EXPECT_EQ(t.shape->locator, (theme::LocatorSeed{1, 16}));
  ASSERT_EQ(t.apps.size(), 1u);
  const auto& app = t.apps.begin()->second;
  EXPECT_EQ(app.shape->button_radius, 4);
  EXPECT_EQ(app.pins.dark.refs.at(ColorToken::TextMuted), ColorToken::TextFaint);
}

// A token that refers to itself is well formed as a body value, so it is found only by the checks
// over the finished theme.
TEST(ThemeReader, ReferenceChecksRunLast) {
  json doc = base();
  doc.merge_patch(json::parse(R"({"light": {"text.normal": "{text.normal}"}})"));
  EXPECT_EQ(errors_of(doc), R"(light."text.normal": references form a cycle: text.normal -> text.normal)");
  // A body fault keeps the reference checks from running.
  doc["name"] = 1;
  // The cycle is still in the document, but the list names the body fault alone.
  EXPECT_EQ(errors_of(doc), "name: expected a string");
}

// Damaged copies of real themes are refused with errors, never with a crash.
TEST(ThemeReader, DamagedThemesAreRefusedCleanly) {
  std::string text(tovrin_theme::builtins::TEXTS[0].text);
  // Cuts at 0, 53, 106 and so on. A prefix that has lost its closing brace is never a whole JSON
  // object, and the cut at 0 tests the empty text.
  for (std::size_t cut = 0; cut < text.size(); cut += 53) {
    EXPECT_FALSE(parse(std::string_view(text).substr(0, cut)));
  }
  // Mostly JSON punctuation, to upset the structure at different points. The byte 0xff never
  // occurs in valid UTF-8.
  const char replacements[] = {'"', '{', '}', '[', ':', ',', '0', 'z', '\\', '\xff'};
  std::size_t refused = 0;
  // Damages one byte in every 29 and takes the next replacement each time, starting again after
  // the tenth.
  for (std::size_t at = 0, k = 0; at < text.size(); at += 29, ++k) {
    std::string damaged = text;
    damaged[at] = replacements[k % sizeof replacements];
    auto r = parse(damaged);
    // Some copies may still read, for example when a letter inside a name becomes z. So the test
    // asks only that a refusal explains itself and that at least one copy is refused.
    if (!r) {
      ++refused;
      EXPECT_FALSE(r.error().empty());
      for (const auto& e : r.error()) EXPECT_FALSE(e.to_string().empty());
    }
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace

}  // namespace format_parse_test
