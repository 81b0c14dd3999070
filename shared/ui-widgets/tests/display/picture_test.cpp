// The picture: its size by size choice and source (SVG ratios kept between 1/16 and 16, a built
// image's own pixels, a fill width), SVG rasterising and its refusals (logged once, never retried),
// and that only a labelled picture is an image node.

#include <gtest/gtest.h>

#include <gui/access.hpp>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_widgets/display/picture.hpp>

#include "display_fixture.hpp"
#include "golden.hpp"

namespace picture_test {
namespace {

using namespace tovrin_ui_widgets::display::picture;
using display_fixture::at;
using display_fixture::Fixture;
using display_fixture::natural;
using display_fixture::Probe;

// A document of one opaque rectangle that covers it all. It has a width and height but no viewBox,
// so the ratio under test can only come from w / h.
std::string svg_of(int w, int h) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"#3366cc\"/></svg>";
}

const gui::Id PIC = gui::Id::make("picture_test.pic");

// Measures each kind of source in a given room and compares the result in points. The expected
// sizes are built from the theme's own small icon size, so a change of that token does not break
// the cases.
TEST(DisplayPicture, MeasuresBySizeChoiceAndSource) {
  Fixture f;
  // The ratios are 16, 32 and 1/32. The first lies exactly on the upper limit, and the other two
  // are pulled back to 16 and 1/16. An unlimited ratio would make the wide one 32 icons wide.
  const std::string wide = svg_of(1600, 100), wider = svg_of(3200, 100), tall = svg_of(100, 3200);
  const std::string broken = "<svg";
  float icon = 0.0F;
  // The token is read inside a running frame and before the table below, because the table's
  // expected sizes are computed from it when it is built.
  f.show({}, [&](gui::Ui& ui) {
    icon = tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens->tokens->size.icon.sm;
  }, 1);
  struct Case {
    const char* name;
    std::function<Picture()> make;
    contract::run::CallRoom room;
    gui::Vec2 want;
  };
  const gui::ColorImage image = gui::ColorImage::filled(64, 32, {255, 0, 0, 255});
  // Referenced for the frame: it outlives every picture made of it.
  const auto make_image = [&] { return image; };
  // The lambdas hold references to the texts and the image above, so those must stay alive until
  // the last case has run. In the fill case the given aspect wins over the text's own ratio of 16:
  // 300 / 1.5 = 200 high.
  const Case cases[] = {
      {"no thumbnail size", [&] { return Picture::svg(wide).size({SizeKind::Thumb, ThumbSize::None}); }, natural(), {0, 0}},
      {"ratio 16", [&] { return Picture::svg(wide); }, natural(), {16 * icon, icon}},
      {"ratio kept at 16", [&] { return Picture::svg(wider); }, natural(), {16 * icon, icon}},
      {"ratio kept at 1/16", [&] { return Picture::svg(tall); }, natural(), {icon / 16, icon}},
      {"a text that does not parse: a square", [&] { return Picture::svg(broken); }, natural(), {icon, icon}},
      {"fill a width with an aspect", [&] { return Picture::svg(wide).aspect(1.5F).size({SizeKind::Fill}); }, at(300), {300, 200}},
      {"an aspect that is no number counts as absent", [&] { return Picture::svg(broken).aspect(NAN); }, natural(), {icon, icon}},
      {"built, its own pixels", [&] { return Picture::built(7, make_image).size({SizeKind::Natural}); }, natural(), {32, 16}},
  };
  // At two pixels per point the 64 x 32 image measures 32 x 16 points. The other cases are stated
  // in points and must not change with the zoom.
  f.h.ctx().set_zoom_factor(2.0F);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<gui::Vec2> out;
    f.show({}, [&](gui::Ui& ui) {
      Probe<Picture> p;
      p.make = c.make;
      p.rooms = {c.room};
      p.out = &out;
      (void)std::move(p).show(ui);
    }, 2);
    // One room is probed, so exactly one size must come back before out[0] may be read.
    ASSERT_EQ(out.size(), 1U);
    EXPECT_NEAR(out[0].x, c.want.x, 1e-3);
    EXPECT_NEAR(out[0].y, c.want.y, 1e-3);
  }
}

TEST(DisplayPicture, RasterisesUpTo4096PixelsAndRefusesTheRest) {
  const std::string doc = svg_of(16, 8);
  // The 16 x 8 document is scaled by the smaller of 4096 / 16 = 256 and 64 / 8 = 8. It becomes 128
  // x 64 and sits in the middle, over columns 1984 to 2111. The width asked for is also the
  // largest one accepted.
  const auto image = rasterise_svg(doc, 4096, 64);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size, (std::array<std::size_t, 2>{4096, 64}));
  // Fitted inside and centred: the middle is painted, the left and right ends are clear.
  EXPECT_EQ(image->pixels[32 * 4096 + 2048].a, 255);
  // Pixels lie row by row, so this is row 32, column 10, far left of the painted columns.
  // Stretching the document to the full width would make it opaque.
  EXPECT_EQ(image->pixels[32 * 4096 + 10].a, 0);
  EXPECT_FALSE(rasterise_svg(doc, 5000, 64).has_value());
  EXPECT_FALSE(rasterise_svg(doc, 0, 64).has_value());
  // The explicit length 4 keeps the zero byte, at which a string built from the bare literal would
  // end. A whole document follows the prefix, so the refusal rests on the leading bytes.
  EXPECT_FALSE(rasterise_svg(std::string("\x1f\x8b\x08\x00", 4) + doc, 64, 64).has_value()) << "compressed";
  EXPECT_FALSE(rasterise_svg("<svg", 64, 64).has_value());
  // Entities that expand without end are the guard's to refuse.
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&d;&d;&d;&d;</text></svg>";
  (void)rasterise_svg(bomb, 64, 64);  // no crash, whatever the guard says
  // The key is where the text lies, not what it says.
  const std::string copy = doc;
  // Equal text at another address gives another key. A caller that wants its raster found again
  // must therefore keep the text in place between frames rather than build a new string each time.
  EXPECT_NE(svg_key(doc, 10, 10), svg_key(copy, 10, 10));
  EXPECT_EQ(svg_key(doc, 10, 10), svg_key(doc, 10, 10));
  // The pixel size is part of the key too, so one text can have rasters of several sizes side by
  // side.
  EXPECT_NE(svg_key(doc, 10, 10), svg_key(doc, 10, 11));
}

// Uses the external converter as a reference: both render the same file at 256 x 256, and the two
// images may differ in a small share of their pixels.
TEST(DisplayPicture, AnIconOfTheDebianPackageDrawsAsRsvgConvertDrawsIt) {
  const auto svg = tovrin_test_support::test_path("bootstrap_icons") / "gear-fill.svg";
  std::ifstream in(svg);
  ASSERT_TRUE(in) << svg;
  std::stringstream text;
  text << in.rdbuf();
  const tovrin_test_support::TempDir dir;
  const auto png = dir / "gear.png";
  const std::string command = fmt::format("'{}' -w 256 -h 256 -o '{}' '{}'",
                                          tovrin_test_support::test_path("rsvg_convert").string(), png.string(), svg.string());
  // The converter must exit with 0 before its PNG is read, and the command is shown on failure so
  // that it can be run by hand.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto peer = gui::png::read_file(png);
  ASSERT_TRUE(peer) << peer.error();
  const auto ours = rasterise_svg(text.str(), 256, 256);
  ASSERT_TRUE(ours.has_value());
  // Equal sizes come first, since a comparison pixel by pixel means nothing between images of
  // different shapes.
  ASSERT_EQ(ours->size, peer->size);
  const golden::Comparison c = golden::compare(*ours, *peer);
  // The tolerance is a fraction, so it is multiplied by the 256 * 256 = 65536 pixels to give the
  // number that may differ.
  EXPECT_LE(static_cast<double>(c.differing), golden::PIXEL_FRACTION_TOLERANCE * static_cast<double>(ours->pixels.size()));
}

TEST(DisplayPicture, ARefusedSvgIsLoggedOnceAndNeverRetried) {
  Fixture f;
  // The opening tag is never closed, so the parser has to refuse the text.
  const std::string broken = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  // The same picture is shown over repeated frames. An attempt in each of them would log again, so
  // the single entry below shows that the refusal is remembered.
  const auto out = f.show({}, [&](gui::Ui& ui) { (void)Picture::svg(broken).id(PIC).show(ui); }, 4);
  const auto errors = f.h.logs("tovrin_ui_widgets::display::picture");
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_NE(errors[0].find("the SVG is refused or does not draw at "), std::string::npos) << errors[0];
  EXPECT_TRUE(display_fixture::shapes_of<gui::Mesh>(out).empty());
}

// Both pictures draw the same text and differ in id and label only, so the label alone decides
// whether a node appears.
TEST(DisplayPicture, OnlyALabelledPictureIsAnImage) {
  Fixture f;
  // Switched on before the frame is shown, because the tree read below is made by that frame.
  f.h.set_accessibility(true);
  const std::string doc = svg_of(16, 16);
  const gui::Id quiet = gui::Id::make("picture_test.quiet");
  f.show({}, [&](gui::Ui& ui) {
    (void)Picture::svg(doc).label(contract::props::Label::text("Palevo")).id(PIC).show(ui);
    (void)Picture::svg(doc).id(quiet).show(ui);
  });
  const gui::access::Node* node = f.h.tree_update()->find(gui::access::node_id(PIC));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, gui::access::Role::Image);
  EXPECT_EQ(node->label, "Palevo");
  EXPECT_TRUE(display_fixture::absent(f.h.tree_update()->find(gui::access::node_id(quiet))));
}

}  // namespace
}  // namespace picture_test
