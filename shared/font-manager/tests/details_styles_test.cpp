// How the details sheet labels index files, which of their axes it keeps, and which file a
// previewed face belongs to.

#include "panel/details_rows.hpp"
#include "panel/details_styles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin_font_manager::panel::details {
namespace details_styles_test {

namespace index_ns = tovrin_font_store::index;

// Builds an index file from the fields these tests vary. An omitted axis list gives a file with no
// axes; width and PostScript names keep their defaults until a test sets them.
index_ns::FontFile file_of(std::string path, std::string style, std::uint16_t weight,
                           std::vector<index_ns::Axis> axes = {}) {
  index_ns::FontFile f;
  f.path = std::move(path);
  f.style = std::move(style);
  f.weight = weight;
  f.axes = std::move(axes);
  return f;
}

// A "wght" axis decides the label before the file's own weight does. Its ends are rounded and held
// at zero or above, so -5 to 899.5 reads "Variable 0–900". With just a "wdth" axis the weight is
// named, and 400 italic reads "Regular Italic" where a file without axes reads "Italic". The style
// compares without regard to case, and 349 takes the name of the nearest hundred, Light.
TEST(FileLabel, VariableRangesWeightNamesAndItalics) {
  const struct {
    index_ns::FontFile file;
    const char* label;
  } cases[] = {
      {file_of("a", "normal", 400, {{"wght", 100, 900}}), "Variable 100\u2013900"},
      {file_of("a", "italic", 400, {{"wght", 100, 900}}), "Variable 100\u2013900 Italic"},
      {file_of("a", "normal", 0, {{"wght", -5, 899.5F}}), "Variable 0\u2013900"},
      {file_of("a", "normal", 400, {{"wdth", 75, 100}}), "Regular"},
      {file_of("a", "Italic", 400, {{"wdth", 75, 100}}), "Regular Italic"},
      {file_of("a", "italic", 400), "Italic"},
      {file_of("a", "ITALIC", 700), "Bold Italic"},
      {file_of("a", "italic", 349), "Light Italic"},
      {file_of("a", "normal", 400), "Regular"},
      {file_of("a", "normal", 100), "Thin"},
      {file_of("a", "normal", 200), "ExtraLight"},
      {file_of("a", "normal", 500), "Medium"},
      {file_of("a", "normal", 600), "SemiBold"},
      {file_of("a", "normal", 800), "ExtraBold"},
      {file_of("a", "normal", 900), "Black"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_label(c.file), c.label) << c.label;
}

TEST(IndexAxes, ValidTagsAndRealRangesDefaultingToTheFilesOwnValue) {
  // A tag has exactly four printable ASCII characters, and spaces may only pad its end. The
  // literal "ab\x7f" "c" is split because a hex escape would otherwise take the "c" as another
  // digit.
  for (const auto& [tag, valid] : std::vector<std::pair<std::string, bool>>{
           {"wght", true}, {"ab  ", true}, {"X   ", true}, {" abc", false}, {"a bc", false}, {"abc", false},
           {"abcde", false}, {"ab\x7f" "c", false}, {"ab\tc", false}}) {
    EXPECT_EQ(valid_tag(tag), valid) << tag;
  }
  // Three axes drop out: "opsz" because both its ends are 14, and the two with a leading or inner
  // space in the tag. Weight 950 is clamped to the axis maximum of 900, the italic style sets
  // "ital" to 1, and "GRAD" gets 0, which lies within -50 to 50.
  auto f = file_of("a", "italic", 950,
                   {{"wght", 100, 900}, {"opsz", 14, 14}, {" abc", 0, 1}, {"a bc", 0, 1}, {"ital", 0, 1},
                    {"wdth", 75, 125}, {"GRAD", -50, 50}});
  f.width = 87.5F;
  const auto kept = index_axes(f);
  // The size must hold before the loop, which indexes the expected list by the kept position.
  ASSERT_EQ(kept.size(), 4U);
  const std::vector<std::pair<std::string, float>> expected{{"wght", 900}, {"ital", 1}, {"wdth", 87.5F}, {"GRAD", 0}};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // The explicit length compares four characters without relying on a terminator after the tag.
    EXPECT_EQ(std::string(kept[i].tag.data(), 4), expected[i].first);
    EXPECT_EQ(kept[i].default_value, expected[i].second) << expected[i].first;
    EXPECT_TRUE(kept[i].name.empty());
    EXPECT_FALSE(kept[i].hidden);
  }
}

TEST(OwningFile, ByFileNameThenPostScriptNameThenWeight) {
  std::vector<index_ns::FontFile> files{file_of("fonts/Sample-Bold.ttf", "normal", 700),
                                        file_of("fonts/Sample-Regular.ttf", "normal", 400),
                                        file_of("Sample-Italic.ttf", "italic", 400)};
  // The italic file gets no PostScript name, so it can be found just by file name or weight.
  files[0].postscript = {"Sample-Bold"};
  files[1].postscript = {"Sample-Regular"};
  auto face = [](std::optional<std::string> path, std::optional<std::string> ps, float weight, bool italic) {
    tovrin_font_catalog::scan::FaceInfo f;
    if (path) f.path = *path;
    f.postscript_name = std::move(ps);
    f.weight = weight;
    f.italic = italic;
    return f;
  };
  // The owners are addresses of elements in the vector, so it must not grow once this table is
  // built. The first case has a PostScript name and weight that point to the bold file, yet the
  // file name wins. Weight 399.5 rounds to 400 and, being italic, skips the upright file of that
  // weight.
  const struct {
    const char* name;
    tovrin_font_catalog::scan::FaceInfo face;
    const index_ns::FontFile* owner;
  } cases[] = {
      {"file name first", face("/cache/Sample-Regular.ttf", "Sample-Bold", 700, false), &files[1]},
      {"a path without a folder", face("/x/Sample-Italic.ttf", {}, 100, false), &files[2]},
      {"then the PostScript name", face("/cache/other.ttf", "Sample-Bold", 400, false), &files[0]},
      {"then the weight in its slant", face({}, {}, 399.5F, true), &files[2]},
      {"rounded half away from zero", face({}, {}, 699.5F, false), &files[0]},
      {"placed by nothing", face("/x/none.ttf", "None", 300, false), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(owning_file(files, c.face), c.owner) << c.name;
  EXPECT_EQ(file_name("a/b/c.ttf"), "c.ttf");
  EXPECT_EQ(file_name("c.ttf"), "c.ttf");
}

}  // namespace details_styles_test
}  // namespace tovrin_font_manager::panel::details
