/*
 * Fixes the exact text shown for format errors. Each error pairs a path of segments with a kind;
 * path_string joins the segments, to_string puts that path before the kind's message, and the list
 * version joins the errors with line feeds. The parser tests compare against the same wording, so
 * a change here usually means a change there.
 */
#include <gtest/gtest.h>

#include "tovrin_theme/format.hpp"

namespace format_test {

namespace {

using namespace tovrin_theme::format;

// Covers each kind with the path it would typically carry, including kinds that other tests reach
// only through a whole document.
TEST(FormatError, Display) {
  struct Case {
    FormatError error;
    const char* want;
  };
  const Case cases[] = {
      {{{"light", "surface.panel"}, ErrorKind::NotOpaque{}}, R"(light."surface.panel": surfaces must be opaque)"},
      {{{}, ErrorKind::NotObject{}}, "not a JSON object"},
      {{{}, ErrorKind::TooLarge{262145}}, "file is 262145 bytes; the limit is 262144"},
      {{{}, ErrorKind::NotJson{"unexpected end at line 1 column 2"}}, "not JSON: unexpected end at line 1 column 2"},
      {{{"schema"}, ErrorKind::WrongSchema{"say \"hi\"\\\t\n", "tovrin-design-sizes"}},
       R"(schema: schema is "say \"hi\"\\\t\n", not "tovrin-design-sizes")"},
      {{{"schema"}, ErrorKind::WrongSchema{std::string("a\0b\x01", 4), "x"}},
       R"(schema: schema is "a\0b\u{1}", not "x")"},
      {{{"schema_version"}, ErrorKind::NewerVersion{3}}, "schema_version: schema_version 3 is newer than 1"},
      {{{"schema_version"}, ErrorKind::BadVersion{}}, "schema_version: not a positive integer"},
      {{{"base", "size", "button"}, ErrorKind::Missing{}}, "base.size.button: missing"},
      {{{"base"}, ErrorKind::WrongType{"an object"}}, "base: expected an object"},
      {{{"base", "edge"}, ErrorKind::BadValue{R"("flat")"}}, R"(base.edge: expected "flat")"},
      {{{"seeds", "accent"}, ErrorKind::NotColour{}}, "seeds.accent: not a colour"},
      {{{"id"}, ErrorKind::BadId{tovrin_theme::id::IdError::start()}}, "id: a theme id starts with a-z or 0-9"},
      {{{"apps", "X"}, ErrorKind::BadAppId{}},
       "apps.X: not an app id: use 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9"},
      {{{"light", "surface.pane"}, ErrorKind::UnknownToken{}}, R"(light."surface.pane": unknown token)"},
      {{{"dark"}, ErrorKind::ModeLeftOut{}}, "dark: the theme's variants leave this mode out"},
      {{{"light", "seeds"}, ErrorKind::SeedsOutsideTheme{}},
       "light.seeds: seeds are set in the theme's own light and dark maps only"},
      {{{"light", "text.normal"}, ErrorKind::DanglingReference{"text.nomal"}},
       R"(light."text.normal": reference {text.nomal} names no token)"},
      {{{"light"}, ErrorKind::ReferenceCycle{{"text.normal", "text.muted", "text.normal"}}},
       "light: references form a cycle: text.normal -> text.muted -> text.normal"},
      {{{"dark"}, ErrorKind::NeverSettles{{"surface.panel", "edge.light"}}},
       "dark: references depend on themselves through derivation and never settle: surface.panel, edge.light"},
      {{{"base", "stroke", "icon"}, ErrorKind::OutOfRange{0.02f, 0.2f}}, "base.stroke.icon: outside 0.02 to 0.2"},
      {{{"base", "size", "groove"}, ErrorKind::OutOfRange{0.25f, 16.0f}}, "base.size.groove: outside 0.25 to 16"},
      {{{"x"}, ErrorKind::OutOfRange{0.5f, 32.0f}}, "x: outside 0.5 to 32"},
      {{{"base", "size", "row", "text"}, ErrorKind::MustBe{"at least base.typography.body.line_height"}},
       "base.size.row.text: must be at least base.typography.body.line_height"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.want);
}

// The quotes keep a token name apart from nested segments: "b.c" as one segment must not look like
// b followed by c.
TEST(FormatError, PathStringQuotesDottedSegmentsOnly) {
  EXPECT_EQ((FormatError{{}, ErrorKind::Missing{}}.path_string()), "");
  EXPECT_EQ((FormatError{{"a", "b.c", "d"}, ErrorKind::Missing{}}.path_string()), R"(a."b.c".d)");
  // Only a dot brings quotes. Quote marks inside a segment are neither escaped nor a reason to
  // quote it.
  EXPECT_EQ((FormatError{{"say \"x\""}, ErrorKind::Missing{}}.path_string()), R"(say "x")");
}

// The pathless error in the middle shows that each line is built on its own.
TEST(FormatErrors, OneLinePerErrorWithoutTrailingLineFeed) {
  FormatErrors errors = {
      {{"id"}, ErrorKind::Missing{}},
      {{}, ErrorKind::NotObject{}},
      {{"base", "edge"}, ErrorKind::BadValue{R"("flat")"}},
  };
  EXPECT_EQ(to_string(errors), "id: missing\nnot a JSON object\nbase.edge: expected \"flat\"");
  // An empty list gives an empty string, with no stray line feed.
  EXPECT_EQ(to_string({}), "");
}

}  // namespace

}  // namespace format_test
