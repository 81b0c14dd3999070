// Row fitting: the extent pen, the scale and offset on faces made to measure, Noto Sans CJK against
// Inter checked against what python3-fonttools reads of the same files, and which faces of a stack
// are fitted.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "fonts/stack/fit.hpp"
#include "tovrin_ui_contract/fonts/stack/stack.hpp"
#include "text_support.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace tovrin_ui_contract::fonts::stack {
namespace fit_test {
namespace {

using text_support::data_of;
using text_support::fixture;
using text_support::font_file;

TEST(Extent, ControlPointsCountAndNaNIsIgnored) {
  fit::Extent e;
  e.move_to(0, 100);
  e.quad_to(10, 300, 20, 200);
  e.cubic_to(0, std::numeric_limits<float>::quiet_NaN(), 0, -50, 5, 10);
  e.close();
  EXPECT_FLOAT_EQ(e.top, 300.0F);
  EXPECT_FLOAT_EQ(e.bottom, -50.0F);
  fit::Extent above;
  above.move_to(0, 100);
  above.line_to(0, 200);
  EXPECT_FLOAT_EQ(above.bottom, 0.0F);
}

TEST(Extent, CubicOutlinesCountTheirControlPoints) {
  // The curve itself stays within 675 up and 75 down; its control points reach 900 and 100.
  const auto bytes = text_support::bytes_of(fixture("cff-curves.otf"));
  const auto face = reader::Face::open(bytes);
  ASSERT_TRUE(face);
  const auto e = fit::sample_extent(*face);
  EXPECT_FLOAT_EQ(e.top, 900.0F);
  EXPECT_FLOAT_EQ(e.bottom, -100.0F);
}

// A glyph whose load would cost FreeType seconds (the toolkit's font script's composite chain) has no
// outline for the fitting: its load is refused before FreeType runs it.
TEST(Extent, AGlyphOfSecondsOfWorkHasNoOutline) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--work"));
  const auto bytes = text_support::bytes_of(dir / "composite-chain.ttf");
  const auto face = reader::Face::open(bytes);
  ASSERT_TRUE(face);
  fit::Extent e;
  EXPECT_FALSE(face->outline(face->glyph_of(U'A'), e));
  EXPECT_FLOAT_EQ(e.top, 0.0F);
}

gui::FontData fitted(const char* base, const char* face, gui::FontTweak base_tweak = {}) {
  auto b = data_of(fixture(base));
  b.tweak = base_tweak;
  auto f = data_of(fixture(face));
  fit::into_row(b, f);
  return f;
}

TEST(IntoRow, ATallFaceShrinksUnderTheBaseAscentAndIsCentred) {
  // Base ascent 0.8 and row 1.0; the sample reaches 0.88 up and 0.12 down.
  const auto f = fitted("fit-base.ttf", "fit-tall.ttf");
  const float s = 0.8F / 0.88F;
  EXPECT_NEAR(f.tweak.scale, s, 1e-6);
  EXPECT_NEAR(f.tweak.y_offset_factor, (0.8F - (0.88F * s + (1.0F - 1.0F * s) * 0.5F)) / s, 1e-6);
  EXPECT_NEAR(f.tweak.y_offset_factor, -0.05F, 0.001F);
  EXPECT_FALSE(f.tweak.on_baseline);
}

TEST(IntoRow, AFaceThatFitsKeepsItsSizeAndIsOnlyCentred) {
  const auto f = fitted("fit-base.ttf", "fit-small.ttf", {.scale = 1.0F, .y_offset = 1.5F});
  EXPECT_FLOAT_EQ(f.tweak.scale, 1.0F);
  EXPECT_NEAR(f.tweak.y_offset_factor, 0.0F, 1e-6);
  EXPECT_FLOAT_EQ(f.tweak.y_offset, 1.5F);
  EXPECT_FALSE(f.tweak.on_baseline);
}

TEST(IntoRow, NoRoomBelowTheBaselineLeavesTheScaleToTheHeight) {
  // The base row ends at its baseline: the depth rule would divide by zero.
  const auto f = fitted("fit-flat.ttf", "fit-tall.ttf");
  EXPECT_FLOAT_EQ(f.tweak.scale, 1.0F);
  EXPECT_TRUE(std::isfinite(f.tweak.y_offset_factor));
  // A base face scaled to nothing gives no usable scale: the face stays as it was.
  const auto untouched = fitted("fit-base.ttf", "fit-tall.ttf", {.scale = 0.0F});
  EXPECT_EQ(untouched.tweak, gui::FontTweak{});
}

TEST(IntoRow, UnreadableFacesAreLeftAlone) {
  auto base = data_of(fixture("fit-base.ttf"));
  auto junk = gui::FontData::from_owned({1, 2, 3});
  junk.tweak.scale = 0.5F;
  const auto before = junk.tweak;
  fit::into_row(base, junk);
  EXPECT_EQ(junk.tweak, before);
  auto face = data_of(fixture("fit-tall.ttf"));
  fit::into_row(gui::FontData::from_owned({1, 2, 3}), face);
  EXPECT_EQ(face.tweak, gui::FontTweak{});
}

struct Reference {
  double upem, ascent, descent, line_gap, top, bottom;
};

// What python3-fonttools reads of a face: metrics from "hhea" and the sample's control box.
Reference read_with_fonttools(const std::filesystem::path& file, int index) {
  const auto cmd = tovrin_test_support::test_path("python3").string() + " " +
                   (fixture("fit_reference.py")).string() + " " + file.string() + " " + std::to_string(index);
  FILE* p = ::popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  EXPECT_EQ(p == nullptr ? -1 : ::pclose(p), 0) << cmd;
  Reference r{};
  std::istringstream in(out);
  in >> r.upem >> r.ascent >> r.descent >> r.line_gap >> r.top >> r.bottom;
  EXPECT_TRUE(in) << out;
  return r;
}

TEST(IntoRow, NotoSansCjkAgainstInterMatchesWhatFontToolsReads) {
  const auto base_ref = read_with_fonttools(font_file("face_inter_regular"), 0);
  const auto cjk_ref = read_with_fonttools(font_file("noto_cjk"), 0);

  const auto cjk_bytes = text_support::bytes_of(font_file("noto_cjk"));
  const auto face = reader::Face::open(cjk_bytes, 0);
  ASSERT_TRUE(face);
  const auto extent = fit::sample_extent(*face);
  EXPECT_NEAR(extent.top, cjk_ref.top, 1.0);
  EXPECT_NEAR(extent.bottom, cjk_ref.bottom, 1.0);
  const auto m = face->metrics();
  EXPECT_EQ(m.units_per_em, cjk_ref.upem);
  EXPECT_EQ(m.ascent, cjk_ref.ascent);
  EXPECT_EQ(m.descent, cjk_ref.descent);

  const double a = base_ref.ascent / base_ref.upem;
  const double h = (base_ref.ascent - base_ref.descent + base_ref.line_gap) / base_ref.upem;
  const double a_f = cjk_ref.ascent / cjk_ref.upem;
  const double h_f = (cjk_ref.ascent - cjk_ref.descent + cjk_ref.line_gap) / cjk_ref.upem;
  const double t = cjk_ref.top / cjk_ref.upem;
  const double d = -cjk_ref.bottom / cjk_ref.upem;
  double s = 1.0;
  if (a < t) s = std::min(a / t, 1.0);
  if (h - a < d) s = std::min((h - a) / d, s);
  const double offset = (a - (a_f * s + (h - h_f * s) * 0.5)) / s;

  gui::FontData inter;
  inter.bytes = gui::FontBytes::from_static(defaults::INTER_REGULAR.bytes());
  auto cjk = gui::FontData::from_owned(cjk_bytes);
  fit::into_row(inter, cjk);
  EXPECT_NEAR(cjk.tweak.scale, s, 1e-4);
  EXPECT_NEAR(cjk.tweak.y_offset_factor, offset, 1e-3);
  EXPECT_FALSE(cjk.tweak.on_baseline);
}

TEST(FitIntoRows, OnlyNamedFacesThatLeadNoFamilyAreFittedWhereverTheyAre) {
  Stack s;
  auto& defs = s.definitions;
  defs.font_data["Base"] = std::make_shared<const gui::FontData>(data_of(fixture("fit-base.ttf")));
  const auto tall = std::make_shared<const gui::FontData>(data_of(fixture("fit-tall.ttf")));
  defs.font_data["Tall"] = tall;
  defs.font_data["Leader"] = tall;
  defs.families[gui::FontFamily::proportional()] = {"system-ui", "Base", "Tall"};
  defs.families[gui::FontFamily::named("cjk")] = {"Leader"};
  s.faces.insert("Tall", data_of(fixture("fit-tall.ttf")));
  s.faces.insert("Elsewhere", data_of(fixture("fit-tall.ttf")));

  const std::vector<std::string> names{"Tall", "Leader", "Nowhere"};
  s.fit_into_rows(names);
  const float scale = 0.8F / 0.88F;
  EXPECT_NEAR(defs.font_data.at("Tall")->tweak.scale, scale, 1e-6);
  EXPECT_NEAR(s.faces.faces.at("Tall").tweak.scale, scale, 1e-6);
  // Shared data is copied before it changes; the leader of a family sets its own row.
  EXPECT_EQ(tall->tweak, gui::FontTweak{});
  EXPECT_EQ(defs.font_data.at("Leader")->tweak, gui::FontTweak{});
  EXPECT_EQ(defs.font_data.at("Base")->tweak, gui::FontTweak{});
  EXPECT_EQ(s.faces.faces.at("Elsewhere").tweak, gui::FontTweak{});
}

TEST(FitIntoRows, WithoutABaseFaceNothingChanges) {
  Stack s;
  s.definitions.families[gui::FontFamily::proportional()] = {"system-ui", "Missing"};
  s.faces.insert("Tall", data_of(fixture("fit-tall.ttf")));
  const std::vector<std::string> names{"Tall"};
  s.fit_into_rows(names);
  EXPECT_EQ(s.faces.faces.at("Tall").tweak, gui::FontTweak{});
}

}  // namespace
}  // namespace fit_test
}  // namespace tovrin_ui_contract::fonts::stack
