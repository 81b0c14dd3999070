/*
 * Checks how a family record is decoded from JSON and what the decoded structs answer about
 * themselves. The decoding tests share one helper that parses text and hands the tree to the
 * decoder, so a refusal comes back as an error string that can be compared word for word. The
 * other tests fill the structs by hand and ask them about weight, slant and licence file name.
 */
#include "tovrin_font_store/index.hpp"
#include "source.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace records_test {

using tovrin_font_store::index::Axis;
using tovrin_font_store::index::Family;
using tovrin_font_store::index::FontFile;
namespace source = tovrin_font_store::source;

namespace {
// The text has to be well-formed JSON: parse throws on a syntax error, so the error string speaks
// of the record's shape alone.
std::expected<Family, std::string> family_from(const std::string& text) {
  auto tree = nlohmann::json::parse(text);
  return source::decode_family(tree);
}
}  // namespace

TEST(FamilyRecord, MinimalFamilyTakesEveryDefault) {
  auto f = family_from(R"({"family":"A","files":[{"path":"a.ttf","size":1,"sha256":"x","weight":400}],"schema":1})");
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->family, "A");
  EXPECT_TRUE(f->source.empty() && f->designer.empty() && f->categories.empty() && f->dir.empty());
  EXPECT_FALSE(f->license_path || f->license_file || f->notice_file || f->upstream || f->repo || f->ref);
  EXPECT_FALSE(f->mirrored);
  ASSERT_EQ(f->files.size(), 1u);
  EXPECT_EQ(f->files[0].style, "normal");
  EXPECT_EQ(f->files[0].width, 100.0f);
  EXPECT_FALSE(f->files[0].list_instance);
}

TEST(FamilyRecord, RefusalsNameTheFirstFault) {
  const std::string file = R"({"path":"a.ttf","size":1,"sha256":"x","weight":400})";
  struct Case {
    std::string text;
    std::string message;
  };
  // An empty object lacks both fields and is refused for `family`. Field names match by case, so
  // "Family" counts as missing. A weight of 400.0 is refused for its type although its value is
  // whole, and 70000 because a u16 ends at 65535.
  const Case cases[] = {
      {R"({"family":"A"})", "missing field `files`"},
      {R"({})", "missing field `family`"},
      {R"({"Family":"A","files":[]})", "missing field `family`"},
      {R"({"family":"A","files":[],"categories":null})", "invalid type: null, expected a sequence"},
      {R"({"family":"A","files":[{"path":"a","size":1,"sha256":"x"}]})", "missing field `weight`"},
      {R"({"family":"A","files":[{"path":"a","size":1,"sha256":"x","weight":400.0}]})",
       "invalid type: floating point `400`, expected u16"},
      {R"({"family":"A","files":[{"path":"a","size":1,"sha256":"x","weight":70000}]})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"family":"A","files":[{"path":"a","size":-1,"sha256":"x","weight":1}]})",
       "invalid value: integer `-1`, expected u64"},
      // Members are visited in key order: "axes" sorts before "weight".
      {R"({"family":"A","files":[{"path":"a","size":1,"sha256":"x","weight":-1,"axes":[{"tag":"wght"}]}]})",
       "missing field `min`"},
      {R"({"family":"A","files":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"family":"A","files":[7]})", "invalid type: integer `7`, expected struct FontFile"},
      {R"({"family":"A","files":[],"license_file":{"path":"L"}})", "missing field `size`"},
      {R"({"family":"A","files":[{"path":"a","size":1,"sha256":"x","weight":1,"instances":[{"name":"I","coordinates":[]}]}]})",
       "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    auto f = family_from(c.text);
    // Has to stop the test on an accepted text, since error() may not be called on an expected
    // that holds a value.
    ASSERT_FALSE(f) << c.text;
    EXPECT_EQ(f.error(), c.message) << c.text;
  }
  // Null stands for absent in the optional licence fields, while the table above has it refused
  // for "categories".
  auto nulls = family_from(R"({"family":"A","files":[],"license_path":null,"license_file":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->license_path || nulls->license_file);
  auto size0 = family_from(R"({"family":"A","files":[{"path":"a","size":0,"sha256":"x","weight":1}]})");
  EXPECT_TRUE(size0);
}

TEST(FontFileRecord, ItalicAndWeightQuestions) {
  FontFile upright;
  upright.weight = 400;
  FontFile italic = upright;
  italic.style = "Italic";
  EXPECT_TRUE(italic.is_italic());
  // The whole style has to match: a longer word or a trailing space is not italic, though the
  // capital in "Italic" above does no harm.
  for (auto s : {"oblique", "italics", "ITALIC "}) {
    FontFile f;
    f.style = s;
    EXPECT_FALSE(f.is_italic()) << s;
  }
  // Without axes both the weight and the slant have to agree with the file's own.
  EXPECT_TRUE(upright.has_weight(400, false));
  EXPECT_FALSE(upright.has_weight(700, false));
  EXPECT_FALSE(upright.has_weight(400, true));
  EXPECT_FALSE(italic.has_weight(400, false));

  FontFile variable = upright;
  variable.axes = {Axis{"wght", 100, 900}, Axis{"wght", 100, 1000}};
  // 700 lies within the first axis, 100 to 900, though the file's own weight is 400.
  EXPECT_TRUE(variable.has_weight(700, false));
  EXPECT_FALSE(variable.has_weight(950, false));  // only the first "wght" axis counts

  variable.axes.push_back(Axis{"ital", 0, 1});
  EXPECT_TRUE(variable.has_weight(400, true));
  // At the front this axis is found before the one from 0 to 1, so its range of 0.5 to 1 decides.
  variable.axes.insert(variable.axes.begin(), Axis{"ital", 0.5f, 1});
  EXPECT_FALSE(variable.has_weight(400, true));  // the first "ital" axis does not reach upright
  EXPECT_TRUE(variable.has_weight(400, false));
}

TEST(FamilyRecord, LicenceFileName) {
  Family f;
  EXPECT_FALSE(f.license_file_name());
  f.license_path = "OFL.txt";
  EXPECT_EQ(f.license_file_name(), "OFL.txt");
  f.license_path = "ofl/alpha/LICENSE.txt";
  EXPECT_EQ(f.license_file_name(), "LICENSE.txt");
  // With both set, license_file wins over license_path.
  f.license_file = tovrin_font_store::index::LicenseFile{"a/b/OFL-1.1.txt", 1, "x", {}, {}};
  EXPECT_EQ(f.license_file_name(), "OFL-1.1.txt");
  f.license_file->path = "dir/";
  // A path that ends in a slash gives an empty name, which is still a value and differs from the
  // missing name at the start.
  EXPECT_EQ(f.license_file_name(), "");
}

}  // namespace records_test
