// The icon catalogue, drawing one icon (stroke rewriting, mirroring, refusals) and named icons
// with their sizes, mirroring, reports and texture cache.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tovrin_svg/parse.hpp>
#include <tovrin_svg/preflight.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"
#include "runtime/theme/svg_tree.hpp"
#include "primitives/textures/loaded.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace icons_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace svg_set = tovrin_ui_contract::runtime::theme::svg_set;
using prim::icon::IconTints;
using prim::icon::SvgIcon;
using svg_set::IconSet;
using svg_set::Layer;

constexpr IconSet LUCIDE{IconSet::LUCIDE};
constexpr IconSet PHOSPHOR{IconSet::PHOSPHOR};
constexpr IconSet CARBON{IconSet::CARBON};
constexpr IconSet TABLER{IconSet::TABLER};
constexpr std::array<IconSet, 4> SETS{LUCIDE, PHOSPHOR, CARBON, TABLER};

// A name that is not found fails the test but still yields index 0, so the caller can go on.
std::size_t index_of(std::string_view name) {
  const auto i = svg_set::find(name);
  EXPECT_TRUE(i) << name;
  return i.value_or(0);
}

// A Phosphor-style stroked drawing on the 256 grid.
constexpr std::string_view STROKED =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" fill="none" stroke="#000">)"
    R"(<path d="M40 128 H216" stroke-width="16"/><circle cx="128" cy="128" r="80" stroke-width="16"/></svg>)";

// A drawing that differs from its mirror image: a bar on the left.
constexpr std::string_view LEFT_BAR =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="1" y="2" width="5" height="12" fill="#000"/>)"
    R"(<rect x="9" y="6" width="6" height="3" fill="#000"/></svg>)";

// Draws without a style sheet. native is the stroke width in the document's own units, wanted the
// stroke in pixels, and n the side of the raster in pixels. A failed draw is recorded and returns
// an empty image.
gui::ColorImage drawn(std::string_view svg, std::optional<float> native, std::optional<float> wanted, std::uint32_t n,
                      bool mirror = false) {
  auto image = svg_set::draw(svg, std::nullopt, native, wanted, n, mirror);
  EXPECT_TRUE(image) << image.error();
  return image.value_or(gui::ColorImage{});
}

// Pins the catalogue: order, size, which icons mirror, and how many drawings each pack has of its
// own.
TEST(IconCatalog, NamesCoverageAndViewBoxes) {
  const auto names = svg_set::names();
  // front() and back() below need a list that is not empty.
  ASSERT_EQ(names.size(), 281U);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list duplicates are neighbours, so this proves that the names are unique.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.front(), "adjustment_layer");
  EXPECT_EQ(names.back(), "zoom_out");
  EXPECT_EQ(svg_set::find("check"), std::optional<std::size_t>{27});
  // A prefix of an existing name is not a match.
  EXPECT_FALSE(svg_set::find("chec"));
  EXPECT_FALSE(svg_set::find(""));

  std::set<std::string_view> mirrored;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (svg_set::mirrorable(i)) mirrored.insert(names[i]);
  }
  // These are the icons that point in a reading direction; the rest look the same in a
  // right-to-left layout.
  EXPECT_EQ(mirrored, (std::set<std::string_view>{"chevron_left", "chevron_right", "chevrons_left", "chevrons_right",
                                                  "redo", "toggle_left", "toggle_right", "undo", "undo_2"}));

  struct Pack {
    IconSet set;
    std::size_t own;
    std::string_view view_box;
  };
  // Phosphor has all 281 icons, which is what makes it usable as the fallback. Lucide has 181, so
  // 100 of its slots show Phosphor's drawing.
  for (const Pack& pack : {Pack{LUCIDE, 181, "0 0 24 24"}, Pack{PHOSPHOR, 281, "0 0 256 256"},
                           Pack{CARBON, 153, "0 0 32 32"}, Pack{TABLER, 177, "0 0 24 24"}}) {
    std::size_t own = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto text = svg_set::own_svg(i, pack.set);
      // An empty text means that the pack lacks the icon; svg() must then hand out Phosphor's
      // document, which has Phosphor's view box and not this pack's.
      if (text.empty()) {
        EXPECT_EQ(svg_set::svg(i, pack.set), svg_set::own_svg(i, PHOSPHOR)) << names[i];
        continue;
      }
      ++own;
      EXPECT_NE(text.find(fmt::format("viewBox=\"{}\"", pack.view_box)), std::string_view::npos)
          << names[i] << " in " << svg_set::to_string(pack.set);
    }
    EXPECT_EQ(own, pack.own) << svg_set::to_string(pack.set);
  }
  std::size_t stroked = 0;
  for (std::size_t i = 0; i < names.size(); ++i) stroked += svg_set::stroke_width(i, PHOSPHOR).has_value() ? 1 : 0;
  EXPECT_EQ(stroked, 90U);
}

TEST(IconCatalog, PackNames) {
  EXPECT_EQ(svg_set::to_string(LUCIDE), "Lucide");
  EXPECT_EQ(svg_set::to_string(PHOSPHOR), "Phosphor");
  EXPECT_EQ(svg_set::to_string(CARBON), "Carbon");
  EXPECT_EQ(svg_set::to_string(TABLER), "Tabler");
  EXPECT_EQ(IconSet::of_pack("tovrin.lucide"), LUCIDE);
  EXPECT_EQ(IconSet::of_pack("tovrin.tabler"), TABLER);
  // Near misses: no prefix, one letter short, one letter too many, a wrong last letter, and
  // nothing at all. The identifier must match as a whole.
  for (const char* bad : {"lucide", "tovrin.lucid", "tovrin.lucides", "tovrin.tablex", ""}) {
    EXPECT_FALSE(IconSet::of_pack(bad)) << bad;
  }
}

TEST(IconCatalog, StrokeWidthPerPack) {
  // An icon each pack lacks, and one each pack draws, for the fallback and the native width.
  const auto names = svg_set::names();
  for (const IconSet set : SETS) {
    std::optional<std::size_t> own;
    std::optional<std::size_t> lacking;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The reference selects which of the two slots this icon may fill; the first icon found for
      // a slot stays.
      auto& slot = svg_set::own_svg(i, set).empty() ? lacking : own;
      if (!slot) slot = i;
    }
    ASSERT_TRUE(own);
    // Carbon reports no stroke for its own drawings, Phosphor's answer depends on the drawing, and
    // Lucide and Tabler report 2.
    const std::optional<float> want_own = set == CARBON     ? std::nullopt
                                          : set == PHOSPHOR ? svg_set::stroke_width(*own, PHOSPHOR)
                                                            : std::optional{2.0F};
    EXPECT_EQ(svg_set::stroke_width(*own, set), want_own) << svg_set::to_string(set);
    // Phosphor lacks no icon, so this slot stays empty for it.
    if (lacking) {
      // A fallback drawing keeps the stroke of the pack it comes from. With this pack's width
      // instead, the rewrite would scale the stroke by the wrong factor.
      EXPECT_EQ(svg_set::stroke_width(*lacking, set), svg_set::stroke_width(*lacking, PHOSPHOR));
    }
  }
  // Phosphor's own widths: 16 for a stroked drawing, none for a filled one.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto w = svg_set::stroke_width(i, PHOSPHOR);
    if (w) {
      EXPECT_EQ(*w, 16.0F) << names[i];
    }
  }
  // A Carbon slot that falls back to a stroked Phosphor drawing reports 16.
  bool found = false;
  for (std::size_t i = 0; i < names.size() && !found; ++i) {
    if (svg_set::own_svg(i, CARBON).empty() && svg_set::stroke_width(i, PHOSPHOR)) {
      EXPECT_EQ(svg_set::stroke_width(i, CARBON), std::optional{16.0F}) << names[i];
      found = true;
    }
  }
  // Without this the check above could be skipped for lack of a matching icon and the test would
  // still pass.
  EXPECT_TRUE(found);
}

// Values that are plain numbers are multiplied by k, exponents included: 1e1 × 0.5 = 5.
// Percentages, units, empty values, the style attribute and a value without its closing quote pass
// through unchanged.
TEST(IconDraw, StrokeRewriteScalesNumbersOnly) {
  struct Case {
    std::string_view text;
    double k;
    std::string_view want;
  };
  for (const Case& c : {
           Case{R"(<p stroke-width="16"/>)", 1.5, R"(<p stroke-width="24"/>)"},
           Case{R"(<p stroke-width="2"/><q stroke-width="0.5"/>)", 0.75, R"(<p stroke-width="1.5"/><q stroke-width="0.375"/>)"},
           Case{R"(<p stroke-width="50%"/>)", 2.0, R"(<p stroke-width="50%"/>)"},
           Case{R"(<p stroke-width="2px"/>)", 2.0, R"(<p stroke-width="2px"/>)"},
           Case{R"(<p stroke-width=""/>)", 2.0, R"(<p stroke-width=""/>)"},
           Case{R"(<p stroke-width="1e1"/>)", 0.5, R"(<p stroke-width="5"/>)"},
           Case{R"(<p style="stroke-width:2"/>)", 3.0, R"(<p style="stroke-width:2"/>)"},
           Case{R"(<p stroke-width="3)", 2.0, R"(<p stroke-width="3)"},
       }) {
    EXPECT_EQ(svg_set::scale_stroke_widths(c.text, c.k), c.want) << c.text;
  }
}

TEST(IconDraw, WantedStrokeOnAStrokedDrawing) {
  // 16 px with a wanted stroke of 1.5 px: k = 1.5 × 256 / 16 / 16 = 1.5, so 16 becomes 24.
  std::string thick(STROKED);
  // The quotes belong to the search text, so that just the two stroke widths change. Searching on
  // from the same position is fine because "24" no longer matches.
  for (std::size_t at = thick.find("\"16\""); at != std::string::npos; at = thick.find("\"16\"", at)) thick.replace(at, 4, "\"24\"");
  // The scaled drawing must equal, pixel for pixel, the one with its strokes thickened by hand.
  EXPECT_EQ(drawn(STROKED, 16.0F, 1.5F, 16), drawn(thick, std::nullopt, std::nullopt, 16));
  // Shows that the rewrite changes the picture at all; otherwise the equality above would prove
  // little.
  EXPECT_NE(drawn(STROKED, 16.0F, 1.5F, 16), drawn(STROKED, std::nullopt, std::nullopt, 16));
  // Without a native width nothing is rewritten.
  EXPECT_EQ(drawn(STROKED, std::nullopt, 1.5F, 16), drawn(STROKED, std::nullopt, std::nullopt, 16));
}

TEST(IconDraw, Utf8IsCheckedOnlyForARewrite) {
  struct Case {
    std::string text;
    std::optional<std::string> error;
  };
  // Indices count bytes. In E2 82 z the first two bytes begin a valid sequence that z breaks off,
  // hence 2 bytes. ED may not be followed by A0, which would encode a surrogate, hence 1 byte. F0
  // 9F 98 runs into the end of the text and is called incomplete, not invalid.
  for (const Case& c : {Case{"plain", std::nullopt}, Case{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
                        Case{"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
                        Case{"a\xE2\x82z", "invalid utf-8 sequence of 2 bytes from index 1"},
                        Case{"a\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
                        Case{"\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 0"},
                        Case{"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"}}) {
    EXPECT_EQ(svg_set::utf8_error(c.text), c.error) << c.text;
  }
  // Latin-1 in a comment of a document that declares it: the parser reads it, a rewrite refuses it.
  std::string latin1 = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" + std::string(STROKED);
  // E9 would begin a three-byte sequence in UTF-8, but a space follows, so the error covers 1
  // byte.
  latin1.insert(latin1.find("<path"), "<!-- caf\xE9 -->");
  // Taken after the insertion, so it is the position in the final text that the message has to
  // name.
  const auto offset = latin1.find('\xE9');
  // No stroke widths are given, so there is nothing to rewrite and the text goes to the parser as
  // it is.
  EXPECT_TRUE(svg_set::draw(latin1, std::nullopt, std::nullopt, std::nullopt, 16, false));
  const auto refused = svg_set::draw(latin1, std::nullopt, 16.0F, 1.5F, 16, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("invalid utf-8 sequence of 1 bytes from index {}", offset));
}

TEST(IconDraw, MirrorIsTheHorizontalFlip) {
  const auto plain = drawn(LEFT_BAR, std::nullopt, std::nullopt, 16);
  const auto mirrored = drawn(LEFT_BAR, std::nullopt, std::nullopt, 16, true);
  // The loop below indexes 16 × 16 pixels in both images.
  ASSERT_EQ(plain.size, (std::array<std::size_t, 2>{16, 16}));
  ASSERT_EQ(mirrored.size, plain.size);
  // A symmetric drawing would equal its mirror image and make the comparison below meaningless.
  EXPECT_NE(plain, mirrored);
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; ++x) {
      // The view box maps one unit to one pixel and the bars lie on whole units, so no
      // anti-aliased edges stand in the way of an exact comparison.
      EXPECT_EQ(mirrored.pixels[y * 16 + x], plain.pixels[y * 16 + 15 - x]) << x << "," << y;
    }
  }
}

TEST(IconDraw, BadDocumentsAreRefusedWithTheGuardsSentence) {
  // The first two bytes are the gzip signature. The length is given explicitly because the last of
  // the four bytes is a NUL, which would end a C string early.
  const std::string gzip = std::string("\x1F\x8B\x08\x00", 4) + std::string(STROKED);
  EXPECT_EQ(tovrin_ui_contract::runtime::theme::svg_tree::parse_styled(gzip, std::nullopt).error(), "compressed SVG");
  EXPECT_EQ(svg_set::draw(gzip, std::nullopt, std::nullopt, std::nullopt, 16, false).error(), "compressed SVG");

  std::string big(STROKED);
  // The comment alone is 1 MiB, so the document as a whole is larger than that.
  big.insert(big.find("<path"), "<!--" + std::string(1'048'576, 'x') + "-->");
  // Each entity ten times the one before: eight levels expand to 640 MB.
  std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)";
  for (char c = 'b'; c <= 'h'; ++c) {
    std::string ten;
    // c - 1 is an int and would be formatted as a number, hence the cast back to char.
    for (int i = 0; i < 10; ++i) ten += fmt::format("&{};", static_cast<char>(c - 1));
    bomb += fmt::format("<!ENTITY {} \"{}\">", c, ten);
  }
  std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4">)";
  // Forty nested groups with nothing in them: the depth alone has to cause the refusal.
  for (int i = 0; i < 40; ++i) deep += "<g>";
  for (int i = 0; i < 40; ++i) deep += "</g>";
  deep += "</svg>";
  for (const std::string* doc : {&big, &bomb, &deep}) {
    const auto ours = tovrin_ui_contract::runtime::theme::svg_tree::parse_styled(*doc, std::nullopt);
    ASSERT_FALSE(ours);
    // The expected sentence is fetched from the parser with the same limits, so this test holds no
    // wording of its own and checks that parse_styled passes the message on unchanged.
    const auto guard = tovrin_svg::tree::parse(*doc, tovrin_ui_contract::runtime::theme::svg_tree::limits(), {});
    ASSERT_FALSE(guard);
    EXPECT_EQ(ours.error(), guard.error().to_string());
    EXPECT_FALSE(ours.error().empty());
  }
}

TEST(IconDraw, ImagesAreNeverDrawn) {
  // A 1×1 opaque red PNG, embedded, and a nested SVG: both dropped.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  const std::string doc = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 8 8">)"
      R"(<image width="4" height="8" xlink:href="data:image/png;base64,{}"/>)"
      R"(<image x="4" width="4" height="8" href="data:image/svg+xml;utf8,&lt;svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1 1'&gt;&lt;rect width='1' height='1'/&gt;&lt;/svg&gt;"/></svg>)",
      png);
  // One pixel per unit. The two images together would cover the whole view box, so any image that
  // was drawn would leave a visible pixel.
  const auto image = drawn(doc, std::nullopt, std::nullopt, 8);
  ASSERT_EQ(image.pixels.size(), 64U);
  EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](gui::Color32 p) { return p.a == 0; }));
}

TEST(IconSizes, RasterSideAndStrokeKey) {
  struct Case {
    float side, ppp;
    std::uint32_t n;
  };
  // The side in pixels is points times density as a whole number, never below 1 and held at the
  // largest 32-bit value: 16 × 1.5 = 24, 10.5 becomes 11, and 0.2, 0 and -3 all become 1.
  for (const Case& c : {Case{16, 2, 32}, Case{16, 1.5F, 24}, Case{0.2F, 1, 1}, Case{0, 1, 1}, Case{10.5F, 1, 11},
                        Case{-3, 1, 1}, Case{1e12F, 1, 4'294'967'295U}}) {
    EXPECT_EQ(prim::icon::raster_side(c.side, c.ppp), c.n) << c.side << "@" << c.ppp;
  }
  // 24 × 0.0729 = 1.7496 points are 3.4992 pixels at density 2. Times 64 that is 223.95, which
  // rounds to 224, so the key counts 64ths of a pixel.
  EXPECT_EQ(prim::icon::stroke_key(24.0F * 0.0729F, 2.0F), 224U);
  // The same through the tokens: a 24-point icon with a stroke ratio of 0.0729 at 2 px/pt strokes 3.5 px.
  const auto ratio = style_support::changed(style_support::palevo(), [](auto& t) { t.stroke.icon = 0.0729F; });
  const auto icon = SvgIcon::of(ratio, LUCIDE, false, "check", 24.0F, false);
  EXPECT_EQ(prim::icon::stroke_key(icon.stroke, 2.0F), 224U);
  // Negative strokes give 0 and huge ones the largest 32-bit value, so the conversion never leaves
  // the range of the integer.
  EXPECT_EQ(prim::icon::stroke_key(-1.0F, 2.0F), 0U);
  EXPECT_EQ(prim::icon::stroke_key(1e12F, 2.0F), 4'294'967'295U);
}

TEST(SvgIconOf, MirroringAndStroke) {
  const auto& ui = style_support::palevo();
  struct Case {
    std::string_view name;
    bool rtl, flip, mirror;
  };
  // An icon is mirrored when it is directional, the layout runs right to left, and flip is not
  // set. In a left-to-right layout flip changes nothing.
  for (const Case& c : {Case{"chevron_left", true, false, true}, Case{"chevron_left", true, true, false},
                        Case{"chevron_left", false, false, false}, Case{"chevron_left", false, true, false},
                        Case{"check", true, false, false}, Case{"check", true, true, false}}) {
    const auto icon = SvgIcon::of(ui, LUCIDE, c.rtl, c.name, 24.0F, c.flip);
    EXPECT_EQ(icon.mirror, c.mirror) << c.name << " rtl " << c.rtl << " flip " << c.flip;
    // The entry stores the position in the catalogue, not the name.
    EXPECT_EQ(icon.entry, (decltype(icon.entry){svg_set::Builtin{static_cast<std::uint32_t>(index_of(c.name))}}));
  }
  const auto icon = SvgIcon::of(ui, TABLER, false, "check", 24.0F, false);
  // The stroke follows the icon's size: points times the theme's ratio.
  EXPECT_FLOAT_EQ(icon.stroke, 24.0F * ui.tokens->stroke.icon);
  EXPECT_EQ(icon.set, TABLER);
}

TEST(SvgIconOf, UnknownNameIsReportedOnce) {
  tovrin_ui_testing::LogCapture log;
  const auto& ui = style_support::palevo();
  for (int i = 0; i < 3; ++i) {
    // The quotes in the name are there to show that the message escapes them.
    const auto icon = SvgIcon::of(ui, LUCIDE, false, "icons-test \"nope\"", 16.0F, false);
    EXPECT_TRUE(icon.missing());
  }
  const auto lines = log.lines("tovrin_ui_contract::primitives::icon");
  // Three lookups of the same unknown name leave one line, so an icon painted in every frame does
  // not flood the log.
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].message, R"(icon "icons-test \"nope\"" is not in the catalog)");
  EXPECT_EQ(lines[0].level, tovrin_log::Level::Error);
}

TEST(SvgIconLayer, SizesFallbackAndMasks) {
  const auto& ui = style_support::palevo();
  // A name Lucide lacks draws Phosphor's drawing.
  std::optional<std::size_t> lacking;
  for (std::size_t i = 0; i < svg_set::COUNT && !lacking; ++i) {
    // The fallback is searched among drawings without a stroke width, so stroke scaling plays no
    // part in this comparison.
    if (svg_set::own_svg(i, LUCIDE).empty() && !svg_set::stroke_width(i, PHOSPHOR)) lacking = i;
  }
  ASSERT_TRUE(lacking);
  const auto name = svg_set::names()[*lacking];
  const auto in_lucide = SvgIcon::of(ui, LUCIDE, false, name, 16.0F, false).layer(Layer::Base, 16.0F, 2.0F);
  const auto in_phosphor = SvgIcon::of(ui, PHOSPHOR, false, name, 16.0F, false).layer(Layer::Base, 16.0F, 2.0F);
  EXPECT_EQ(in_lucide.size, (std::array<std::size_t, 2>{32, 32}));
  // Same drawing, same size: the image must not depend on which pack asked for it.
  EXPECT_EQ(in_lucide, in_phosphor);
  // Equal colour and alpha in every pixel is white with premultiplied coverage, which is what
  // allows the layer to be tinted when it is painted.
  EXPECT_TRUE(std::all_of(in_lucide.pixels.begin(), in_lucide.pixels.end(),
                          [](gui::Color32 p) { return p.r == p.a && p.g == p.a && p.b == p.a; }));
  EXPECT_TRUE(std::any_of(in_lucide.pixels.begin(), in_lucide.pixels.end(), [](gui::Color32 p) { return p.a == 255; }));

  const auto check = SvgIcon::of(ui, LUCIDE, false, "check", 16.0F, false);
  // 16 × 1.5 = 24 pixels; the next line shows that a tiny icon still gets a raster of one pixel.
  EXPECT_EQ(check.layer(Layer::Base, 16.0F, 1.5F).size, (std::array<std::size_t, 2>{24, 24}));
  EXPECT_EQ(check.layer(Layer::Base, 0.2F, 1.0F).size, (std::array<std::size_t, 2>{1, 1}));
  // Built-in icons have only the base layer.
  const auto accent = check.layer(Layer::Accent, 16.0F, 1.0F);
  // A layer with nothing in it still has the full size, all transparent.
  EXPECT_EQ(accent, gui::ColorImage::filled(16, 16, gui::Color32{}));
  // A huge icon rasterises at the cap.
  EXPECT_EQ(check.layer(Layer::Base, 10'000.0F, 1.0F).size, (std::array<std::size_t, 2>{4096, 4096}));
}

// An app icon set registered for one test, removed after.
class AppIcons : public ::testing::Test {
 protected:
  // Adds one icon set and indexes its icons by name as pairs of set and position. It can be called
  // repeatedly, because the set's number is taken after it is appended.
  void register_icons(std::vector<svg_set::AppIcon> icons, std::optional<float> stroke = std::nullopt) {
    const std::unique_lock write(svg_set::APPS.lock);
    svg_set::APPS.sets.push_back({stroke, std::move(icons)});
    const auto set = static_cast<std::uint32_t>(svg_set::APPS.sets.size() - 1);
    for (std::uint32_t i = 0; i < svg_set::APPS.sets.back().icons.size(); ++i) {
      svg_set::APPS.names.emplace_back(svg_set::APPS.sets.back().icons[i].name, std::pair{set, i});
    }
    // The name index is kept in sorted order after each registration.
    std::sort(svg_set::APPS.names.begin(), svg_set::APPS.names.end());
  }
  // The registry outlives the test, so icons left in it would show up in later ones.
  void TearDown() override {
    const std::unique_lock write(svg_set::APPS.lock);
    svg_set::APPS.sets.clear();
    svg_set::APPS.names.clear();
  }
};

// Counts all textures of the context, whoever made them. Tests therefore compare with a number
// taken beforehand.
std::size_t live_textures(const gui::Context& ctx) {
  return ctx.tex_manager()->read([](const gui::TextureManager& m) { return m.len(); });
}

// Counts the entries of the icon cache, or just those without a texture. Such an entry records
// that a layer has nothing to draw, so it need not be rasterised again.
std::size_t loaded_entries(const gui::Context& ctx, bool empty_only) {
  using tovrin_ui_contract::runtime::toolkit::memory::Service;
  return Service<prim::textures::Loaded>::of(ctx).lock([&](prim::textures::Loaded& l) noexcept {
    return static_cast<std::size_t>(std::count_if(l.entries.begin(), l.entries.end(),
                                                  [&](const auto& e) { return !empty_only || !e.second.texture; }));
  });
}

// Base on the left half, accent at the upper right, fixed red at the lower right. All three layers
// have content and none overlaps another.
constexpr std::string_view TWO_TONE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="8" height="16" fill="#000"/>)"
    R"(<rect class="accent" x="8" width="8" height="8" fill="#00f"/><rect class="fixed" x="8" y="8" width="8" height="8" fill="#f00"/></svg>)";

// Follows the texture cache through three paints: a plain icon, the same one again, and a two-tone
// icon. The counts build on each other, so the order matters.
TEST_F(AppIcons, OneTexturePerKeyAndEmptyMarkers) {
  register_icons({{.name = "icons-test.plain", .svg = std::string(LEFT_BAR), .style_sheet = {}},
                  {.name = "icons-test.two-tone", .svg = std::string(TWO_TONE), .style_sheet = {}}});
  tovrin_ui_testing::Harness h;
  const auto& ui = style_support::palevo();
  // With no fixed tint, fixed parts are painted in the colours of the document.
  const IconTints tints{.fixed = std::nullopt, .base = gui::Color32{10, 20, 30, 255}, .accent = gui::Color32{0, 0, 200, 255}};
  std::vector<gui::ClippedShape> shapes;
  const auto paint = [&](std::string_view name, gui::Rect r) {
    const auto out = h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      SvgIcon::of(ui, LUCIDE, false, name, r.width(), false).paint_layers(painter, r, tints);
    });
    shapes = out.flat_shapes();
  };
  const gui::Context& ctx = h.ctx();
  const std::size_t before = live_textures(ctx);
  // No accent or fixed parts: the base is a texture, the other two layers empty markers.
  paint("icons-test.plain", {{10.3F, 10.0F}, {26.3F, 26.0F}});
  // Just the base layer has pixels, so three cache entries cost one texture.
  EXPECT_EQ(live_textures(ctx), before + 1);
  EXPECT_EQ(loaded_entries(ctx, false), 3U);
  EXPECT_EQ(loaded_entries(ctx, true), 2U);
  EXPECT_EQ(shapes.size(), 1U);
  paint("icons-test.plain", {{10.3F, 10.0F}, {26.3F, 26.0F}});
  // The second paint finds its entries, the empty ones included, and adds nothing.
  EXPECT_EQ(loaded_entries(ctx, false), 3U);
  EXPECT_EQ(live_textures(ctx), before + 1);
  // The two-tone icon: base, accent, then the fixed part in its own colours under a white tint.
  paint("icons-test.two-tone", {{0, 0}, {16, 16}});
  // Three entries from the plain icon and three from this one. The number of empty ones stays at
  // 2, as all of its layers have content.
  EXPECT_EQ(loaded_entries(ctx, false), 6U);
  EXPECT_EQ(loaded_entries(ctx, true), 2U);
  ASSERT_EQ(shapes.size(), 3U);
  const auto tint = [&](std::size_t i) { return std::get<gui::shape::Rect>(shapes[i].shape.v).fill; };
  EXPECT_EQ(tint(0), tints.base);
  EXPECT_EQ(tint(1), tints.accent);
  // White leaves a texture's colours as they are when the two are multiplied.
  EXPECT_EQ(tint(2), gui::WHITE);
}

TEST_F(AppIcons, FailedDrawingIsLoggedOnceAndCachedEmpty) {
  // The document breaks off inside its first tag, so it cannot be parsed.
  register_icons({{.name = "icons-test.broken", .svg = "<svg", .style_sheet = {}}});
  tovrin_ui_testing::Harness h;
  tovrin_ui_testing::LogCapture log;  // after the harness, which installs a sink of its own
  const auto& ui = style_support::palevo();
  for (int i = 0; i < 3; ++i) {
    h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      SvgIcon::of(ui, LUCIDE, false, "icons-test.broken", 16.0F, false)
          .paint_layers(painter, {{0, 0}, {16, 16}}, IconTints{.fixed = std::nullopt, .base = gui::WHITE, .accent = gui::WHITE});
    });
  }
  const auto lines = log.lines("tovrin_ui_contract::primitives::svg_set");
  // Three frames with three layers could log nine lines. The empty entry left by a failed layer
  // prevents another attempt in the next frame.
  ASSERT_EQ(lines.size(), 3U);  // one per layer, drawn once each
  for (const auto& line : lines) EXPECT_TRUE(line.message.starts_with("app icon icons-test.broken: ")) << line.message;
  EXPECT_EQ(loaded_entries(h.ctx(), true), 3U);
  EXPECT_EQ(loaded_entries(h.ctx(), false), 3U);
}

TEST(SvgIconPaint, KeysTexturesAndSnapping) {
  tovrin_ui_testing::Harness h;
  const auto& ui = style_support::palevo();
  const IconTints tints{.fixed = std::nullopt, .base = gui::Color32{1, 2, 3, 255}, .accent = gui::WHITE};
  const gui::Context& ctx = h.ctx();
  std::vector<gui::ClippedShape> shapes;
  const auto paint = [&](IconSet set, std::string_view name, gui::Rect r, float zoom) {
    // The zoom sets the pixels per point, and with it the raster side and the stroke key.
    h.ctx().set_zoom_factor(zoom);
    const auto out = h.frame([&](const gui::Context& c) {
      const gui::Painter painter(c, gui::LayerId::background(), gui::Rect::everything());
      SvgIcon::of(ui, set, false, name, r.width(), false).paint_layers(painter, r, tints);
    });
    shapes = out.flat_shapes();
  };
  // A stroked Lucide icon at two densities: two entries with different stroke keys.
  paint(LUCIDE, "check", {{10.3F, 10.0F}, {34.3F, 34.0F}}, 1.0F);
  // A built-in icon has no accent or fixed parts and adds no empty entries for them, unlike an app
  // icon.
  ASSERT_EQ(loaded_entries(ctx, false), 1U);
  paint(LUCIDE, "check", {{10.3F, 10.0F}, {34.3F, 34.0F}}, 2.0F);
  ASSERT_EQ(loaded_entries(ctx, false), 2U);
  paint(LUCIDE, "check", {{10.3F, 10.0F}, {34.3F, 34.0F}}, 2.0F);
  // Same icon, same size, same density: the entry is reused.
  EXPECT_EQ(loaded_entries(ctx, false), 2U);

  const auto icon = SvgIcon::of(ui, LUCIDE, false, "check", 24.0F, false);
  const std::uint32_t q = prim::icon::stroke_key(icon.stroke, 2.0F);
  // 48 is the raster side, 24 points at 2 pixels per point. The key is computed here by the same
  // functions and compared with the texture's name below.
  const std::uint64_t key = prim::icon::layer_key(icon, 48, q, Layer::Base);
  // The icon is the rect with a texture brush.
  const auto image = std::find_if(shapes.begin(), shapes.end(), [](const gui::ClippedShape& s) {
    return std::holds_alternative<gui::shape::Rect>(s.shape.v) && std::get<gui::shape::Rect>(s.shape.v).brush;
  });
  ASSERT_NE(image, shapes.end());
  const auto& rect = std::get<gui::shape::Rect>(image->shape.v);
  const auto meta = ctx.tex_manager()->read([&](const gui::TextureManager& m) { return *m.meta(rect.brush->texture); });
  // The texture name carries the cache key in hexadecimal, which ties the painted texture to the
  // key computed above.
  EXPECT_EQ(meta.name, fmt::format("tovrin_ui/{:x}", key));
  EXPECT_EQ(meta.size, (std::array<std::size_t, 2>{48, 48}));
  EXPECT_EQ(meta.options, (gui::TextureOptions{gui::TextureFilter::Linear, gui::TextureFilter::Linear,
                                               gui::TextureWrap::ClampToEdge, std::nullopt}));
  // The square lies on the pixel grid: 10.3 pt at 2 px/pt snaps to 10.5 pt.
  EXPECT_FLOAT_EQ(rect.rect.min.x, 10.5F);
  // Snapping moves the square but must not resize it: 48 pixels are drawn into 24 points at
  // density 2, one texel per pixel.
  EXPECT_FLOAT_EQ(rect.rect.width(), 24.0F);
  EXPECT_EQ(rect.fill, tints.base);

  // Keys differ in every field they hold.
  const auto mirrored = SvgIcon{icon.entry, icon.stroke, true, icon.set};
  const auto tabler = SvgIcon{icon.entry, icon.stroke, false, TABLER};
  // Starting from one key, size, stroke, mirroring, pack and layer are changed one at a time; the
  // fill key is the seventh. Were two of them equal, one icon would be painted with the other's
  // texture.
  const std::set<std::uint64_t> keys{key, prim::icon::layer_key(icon, 47, q, Layer::Base), prim::icon::layer_key(icon, 48, q + 1, Layer::Base),
                                     prim::icon::layer_key(mirrored, 48, q, Layer::Base), prim::icon::layer_key(tabler, 48, q, Layer::Base),
                                     prim::icon::layer_key(icon, 48, q, Layer::Accent), prim::icon::fill_key(icon, 48, q)};
  EXPECT_EQ(keys.size(), 7U);

  // An icon of 10,000 points draws from a raster at the texture limit, scaled into its square.
  paint(PHOSPHOR, "check", {{0, 0}, {10'000, 10'000}}, 1.0F);
  const auto huge = std::find_if(shapes.begin(), shapes.end(), [](const gui::ClippedShape& s) {
    return std::holds_alternative<gui::shape::Rect>(s.shape.v) && std::get<gui::shape::Rect>(s.shape.v).brush;
  });
  ASSERT_NE(huge, shapes.end());
  const auto& big = std::get<gui::shape::Rect>(huge->shape.v);
  const auto big_meta = ctx.tex_manager()->read([&](const gui::TextureManager& m) { return *m.meta(big.brush->texture); });
  // The raster is bounded by the context's largest texture side and by 4096, whichever is smaller.
  const std::size_t limit = std::min<std::size_t>(ctx.input([](const gui::InputState& i) { return i.raw.max_texture_side; }), 4096);
  EXPECT_EQ(big_meta.size, (std::array<std::size_t, 2>{limit, limit}));
  // The square keeps its size in points; the smaller raster is stretched over it.
  EXPECT_FLOAT_EQ(big.rect.width(), 10'000.0F);
}

TEST(GlyphPainter, UnknownNameDrawsNothingAfterOneErrorLine) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_testing::LogCapture log;  // after the harness, which installs a sink of its own
  const auto& ui = style_support::palevo();
  std::size_t drawn_shapes = 0;
  // Two frames, so that a report repeated in each frame would show up as a second line.
  for (int i = 0; i < 2; ++i) {
    const auto out = h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      prim::icon::paint_glyph(painter, ui, LUCIDE, false, "icons-test.glyph-unknown", {{0, 0}, {40, 20}},
                              IconTints{.fixed = std::nullopt, .base = gui::WHITE, .accent = gui::WHITE});
    });
    drawn_shapes += out.flat_shapes().size();
  }
  EXPECT_EQ(drawn_shapes, 0U);
  EXPECT_EQ(log.lines("tovrin_ui_contract::primitives::icon").size(), 1U);
}

}  // namespace
}  // namespace icons_test
