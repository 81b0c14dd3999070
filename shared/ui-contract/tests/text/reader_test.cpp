// The face reader's family name and axes over naming and variation tables that cost far more to
// read in full than their size: Debian's DejaVu and Inter with those tables replaced.

#include <gtest/gtest.h>

#include <font_builder.hpp>

#include <optional>
#include <string>
#include <vector>

#include "fonts/reader.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::reader {
namespace reader_test {
namespace {

namespace fb = font_builder;

std::vector<std::uint8_t> with_tables(std::string_view key, const std::vector<std::pair<std::string, std::string>>& tables) {
  const std::string font = fb::with_tables(tovrin_test_support::read_file(text_support::font_file(key)), tables);
  return {font.begin(), font.end()};
}

std::optional<std::string> family_of(const std::vector<std::uint8_t>& bytes) {
  const auto face = Face::open(bytes);
  EXPECT_TRUE(face);
  return face ? face->family_name() : std::nullopt;
}

TEST(FaceReader, TheFamilyNameIsTheOneRecordTakenWithinItsLength) {
  const auto w = [](std::size_t n) { return fb::utf16be(std::string(n, 'W')); };
  fb::Font german;
  german.names = {{1, "Deutsch", 0x0407}, {1, "English", 0x0409}};
  const struct {
    const char* what;
    std::string names;
    std::optional<std::string> family;
  } cases[] = {
      {"English before the first record", german.name_table(), "English"},
      {"a name at the length limit", fb::shared_names({{1, 1, w(1'024)}}), std::string(1'024, 'W')},
      {"a name one byte past it", fb::shared_names({{1, 1, w(1'025)}}), std::nullopt},
      // Each record names 64 KiB, read once at the most.
      {"5,455 records of one name of 64 KiB", fb::shared_names({{1, 5'455, w(32'767)}}), std::nullopt},
      {"5,455 records of one short name", fb::shared_names({{1, 5'455, fb::utf16be("Short")}}), "Short"},
  };
  for (const auto& c : cases) EXPECT_EQ(family_of(with_tables("dejavu", {{"name", c.names}})), c.family) << c.what;
}

TEST(FaceReader, AFaceOfMoreAxesThanTheCatalogTakesHasNone) {
  for (const std::size_t axes : {std::size_t{2}, std::size_t{65}}) {
    fb::Font f;
    for (std::size_t k = 0; k < axes; ++k) f.axes.push_back({k == 0 ? "wght" : "XOPQ", 100, 400, 900});
    const auto bytes = with_tables("inter_variable", {{"fvar", f.fvar_table()}});
    const auto face = Face::open(bytes);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->axes().size(), axes == 2 ? 2U : 0U) << axes;
  }
}

}  // namespace
}  // namespace reader_test
}  // namespace tovrin_ui_contract::fonts::reader
