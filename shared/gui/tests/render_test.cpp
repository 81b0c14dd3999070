// Golden images: whole scenes drawn headless and compared with committed PNGs. A missing golden is
// written from the rendering (to be looked at and committed); a mismatch writes the rendering and
// a diff image beside the build.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/png.hpp"
#include "gui/text.hpp"
#include "golden.hpp"

namespace render_test {

namespace {

namespace fs = std::filesystem;
using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;
using gui::StrokeKind;

constexpr std::uint32_t W = 320;
constexpr std::uint32_t H = 200;
constexpr Color32 PAPER{240, 240, 236, 255};

using golden::expect_matches_golden;

class GuiRender : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = gui::headless::Surface::create(W, H);
    ASSERT_TRUE(s.has_value()) << s.error();
    surface_.emplace(std::move(*s));
  }
  std::optional<gui::headless::Surface> surface_;
};

gui::FullOutput run(const gui::Context& ctx, const std::function<void(const gui::Context&)>& ui) {
  gui::RawInput input;
  input.screen_rect = Rect{{0, 0}, {static_cast<float>(W), static_cast<float>(H)}};
  return ctx.run(input, ui);
}

const gui::LayerId MAIN{gui::Order::Middle, gui::Id::make("main")};

void paint_shapes(const gui::Context& ctx) {
  gui::Painter p(ctx, MAIN, Rect::everything());
  const Color32 ink{30, 60, 140, 255};
  const Stroke line{6.0F, {200, 60, 40, 255}};
  // One rectangle per stroke kind, each with four different corner radii.
  const CornerRadius radii{4, 12, 20, 0};
  const StrokeKind kinds[] = {StrokeKind::Inside, StrokeKind::Middle, StrokeKind::Outside};
  for (int i = 0; i < 3; ++i) {
    const float x = 20.0F + 100.0F * static_cast<float>(i);
    const Rect r{{x, 20}, {x + 80, 80}};
    p.add({gui::shape::Rect{.rect = r, .corner_radius = radii, .fill = ink, .stroke = line, .stroke_kind = kinds[i]}});
    // The bare outline shows where the stroke lies against the rectangle's edge.
    p.rect_stroke(r, radii, {1.0F, gui::WHITE}, StrokeKind::Middle);
  }
  // A soft shadow under a card.
  const Rect card{{20, 110}, {110, 180}};
  p.add(gui::Shadow{{4, 6}, 16, 2, {0, 0, 0, 110}}.as_shape(card, CornerRadius::same(8)));
  p.rect_filled(card, CornerRadius::same(8), gui::WHITE);
  p.circle_filled({160, 145}, 28, {40, 150, 90, 255});
  p.circle_stroke({160, 145}, 28, {3, {10, 70, 40, 255}});
  p.add(gui::Shape::convex_polygon({{210, 115}, {300, 125}, {280, 180}, {220, 170}}, {250, 200, 60, 255},
                                   gui::PathStroke{4, {120, 80, 0, 255}, StrokeKind::Outside}));
  p.extend(gui::dashed_line({{200, 100}, {310, 100}, {310, 190}}, {2, {80, 80, 80, 255}}, 8, 4, 0));
}

TEST_F(GuiRender, ShapesWithFourRadiiAndEachStrokeKind) {
  gui::Context ctx;
  auto out = run(ctx, paint_shapes);
  auto image = surface_->render(out, PAPER);
  expect_matches_golden(image, "shapes");
  // The same frame again gives the very same pixels.
  gui::Context again;
  EXPECT_EQ(surface_->render(run(again, paint_shapes), PAPER), image);
}

TEST_F(GuiRender, LayersInOrderUnderAModalLayer) {
  gui::Context ctx;
  const gui::LayerId back = gui::LayerId::background();
  const gui::LayerId a{gui::Order::Middle, gui::Id::make("a")};
  const gui::LayerId b{gui::Order::Middle, gui::Id::make("b")};
  const gui::LayerId cover{gui::Order::Foreground, gui::Id::make("cover")};
  const gui::LayerId modal{gui::Order::Foreground, gui::Id::make("modal")};
  const gui::LayerId tip{gui::Order::Tooltip, gui::Id::make("tip")};
  auto ui = [&](const gui::Context& c) {
    // Painted out of order on purpose: orders and the drawing order decide, not painting order.
    gui::Painter(c, tip, Rect::everything()).rect_filled({{200, 120}, {300, 150}}, CornerRadius::same(4), {250, 230, 120, 255});
    gui::Painter(c, modal, Rect::everything()).rect_filled({{90, 50}, {230, 150}}, CornerRadius::same(10), gui::WHITE);
    gui::Painter(c, cover, Rect::everything()).rect_filled({{0, 0}, {W, H}}, {}, {0, 0, 0, 120});
    gui::Painter(c, b, Rect::everything()).rect_filled({{60, 30}, {160, 110}}, {}, {40, 120, 220, 255});
    gui::Painter(c, a, Rect::everything()).rect_filled({{20, 20}, {120, 100}}, {}, {220, 70, 50, 255});
    gui::Painter(c, back, Rect::everything()).rect_filled({{0, 0}, {W, H}}, {}, PAPER);
    c.set_layer_order({a, b, cover, modal});
    c.set_modal_layer(modal);
  };
  run(ctx, ui);
  auto out = run(ctx, ui);
  std::vector<gui::LayerId> drawn;
  for (const auto& l : out.layers) drawn.push_back(l.layer);
  EXPECT_EQ(drawn, (std::vector<gui::LayerId>{back, a, b, cover, modal, tip}));
  EXPECT_FALSE(ctx.is_above_modal_layer(b));
  EXPECT_TRUE(ctx.is_above_modal_layer(tip));
  expect_matches_golden(surface_->render(out, gui::BLACK), "layers_modal");
}

TEST_F(GuiRender, TexturedMeshAndTextureBrush) {
  gui::Context ctx;
  // A 4×4 checker, drawn with nearest filtering so its squares stay crisp.
  gui::ColorImage checker = gui::ColorImage::filled(4, 4, gui::WHITE);
  for (std::size_t y = 0; y < 4; ++y) {
    for (std::size_t x = 0; x < 4; ++x) {
      if ((x + y) % 2 == 1) checker.pixels[y * 4 + x] = {20, 90, 160, 255};
    }
  }
  std::optional<gui::TextureHandle> texture;
  gui::TextureOptions nearest{gui::TextureFilter::Nearest, gui::TextureFilter::Nearest, gui::TextureWrap::Repeat};
  auto out = run(ctx, [&](const gui::Context& c) {
    texture = c.load_texture("checker", std::make_shared<gui::ColorImage>(checker), nearest);
    gui::Painter p(c, MAIN, Rect::everything());
    gui::Mesh mesh;
    mesh.texture = texture->id();
    // A quad with a skewed edge, its texture repeated twice, tinted red at one corner.
    mesh.vertices = {{{20, 20}, {0, 0}, gui::WHITE},
                     {{150, 30}, {2, 0}, gui::WHITE},
                     {{30, 180}, {0, 2}, {230, 60, 60, 255}},
                     {{140, 170}, {2, 2}, gui::WHITE}};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    p.add({mesh});
    // The same texture through a rounded-rectangle brush, half transparent.
    p.add({gui::shape::Rect{.rect = {{170, 30}, {298, 170}},
                            .corner_radius = {30, 0, 0, 30},
                            .fill = {128, 128, 128, 128},
                            .brush = gui::Brush{texture->id(), {{0, 0}, {1, 1}}}}});
  });
  ASSERT_EQ(out.textures_delta.set.size(), 1U);
  expect_matches_golden(surface_->render(out, PAPER), "textured_mesh");
}

TEST_F(GuiRender, EachStrokeKindLiesOnItsSideOfTheEdge) {
  // A 6-point stroke on a rectangle whose left edge is at x = 100: which columns turn red.
  struct Case {
    StrokeKind kind;
    int first_red;
    int last_red;
  };
  for (auto c : {Case{StrokeKind::Inside, 100, 105}, Case{StrokeKind::Middle, 97, 102}, Case{StrokeKind::Outside, 94, 99}}) {
    gui::Context ctx;
    auto out = run(ctx, [&](const gui::Context& cx) {
      gui::Painter(cx, MAIN, Rect::everything())
          .add({gui::shape::Rect{.rect = {{100, 50}, {200, 150}},
                                 .fill = {0, 0, 255, 255},
                                 .stroke = {6, {255, 0, 0, 255}},
                                 .stroke_kind = c.kind}});
    });
    auto image = surface_->render(out, gui::BLACK);
    for (int x = 90; x < 110; ++x) {
      const auto px = image.pixels[100 * W + static_cast<std::size_t>(x)];
      const bool red = px.r > 200 && px.b < 60;
      EXPECT_EQ(red, x >= c.first_red && x <= c.last_red)
          << "kind " << static_cast<int>(c.kind) << " column " << x << " = " << int(px.r) << "," << int(px.g) << ","
          << int(px.b);
    }
  }
}

TEST_F(GuiRender, ClipRectanglesAndFreedTexturesAreHonoured) {
  gui::Context ctx;
  std::optional<gui::TextureHandle> texture;
  auto out = run(ctx, [&](const gui::Context& c) {
    texture = c.load_texture("red", std::make_shared<gui::ColorImage>(gui::ColorImage::filled(2, 2, {255, 0, 0, 255})),
                             {});
    gui::Painter(c, MAIN, Rect::everything())
        .with_clip_rect({{0, 0}, {100, 100}})
        .image(texture->id(), {{50, 50}, {150, 150}}, {{0, 0}, {1, 1}}, gui::WHITE);
  });
  auto image = surface_->render(out, gui::BLACK);
  auto at = [&](std::size_t x, std::size_t y) { return image.pixels[y * W + x]; };
  EXPECT_EQ(at(75, 75), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(at(125, 75), gui::BLACK);  // outside the clip rectangle
  EXPECT_EQ(at(75, 125), gui::BLACK);
  EXPECT_EQ(surface_->renderer().texture_count(), 1U);
  texture.reset();
  out = run(ctx, [](const gui::Context&) {});
  ASSERT_EQ(out.textures_delta.free.size(), 1U);
  (void)surface_->render(out, gui::BLACK);
  EXPECT_EQ(surface_->renderer().texture_count(), 0U);
  EXPECT_GE(surface_->renderer().max_texture_side(), 2048U);
}

TEST_F(GuiRender, MipmappedTexturesAverageWhenShrunk) {
  // A fine black-and-white checker shrunk 16 times: grey with mipmaps, black or white without.
  gui::ColorImage fine = gui::ColorImage::filled(64, 64, gui::BLACK);
  for (std::size_t i = 0; i < fine.pixels.size(); ++i) {
    if ((i % 64 + i / 64) % 2 == 0) fine.pixels[i] = gui::WHITE;
  }
  for (bool mipmaps : {true, false}) {
    gui::Context ctx;
    std::optional<gui::TextureHandle> texture;
    gui::TextureOptions options{gui::TextureFilter::Nearest, gui::TextureFilter::Nearest};
    if (mipmaps) options.mipmap_mode = gui::TextureFilter::Linear;
    auto out = run(ctx, [&](const gui::Context& c) {
      texture = c.load_texture("fine", std::make_shared<gui::ColorImage>(fine), options);
      gui::Painter(c, MAIN, Rect::everything()).image(texture->id(), {{10, 10}, {14, 14}}, {{0, 0}, {1, 1}}, gui::WHITE);
    });
    const auto px = surface_->render(out, gui::BLACK).pixels[11 * W + 11];
    if (mipmaps) {
      EXPECT_NEAR(px.r, 128, 8);
    } else {
      EXPECT_TRUE(px.r < 8 || px.r > 247) << int(px.r);
    }
  }
}


// ---- Text ----

const std::string FONTS = "/usr/share/fonts/";

void add_face(gui::FontDefinitions& d, const std::string& name, const std::string& path, std::uint32_t index = 0) {
  auto data = gui::FontData::from_file(FONTS + path, index);
  ASSERT_TRUE(data.has_value()) << path;
  d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
  d.families[gui::FontFamily::proportional()].push_back(name);
}

gui::FontDefinitions script_fonts() {
  gui::FontDefinitions d;
  add_face(d, "DejaVuSans", "truetype/dejavu/DejaVuSans.ttf");
  add_face(d, "NotoSansGeorgian", "truetype/noto/NotoSansGeorgian-Regular.ttf");
  add_face(d, "NotoSansArabic", "truetype/noto/NotoSansArabic-Regular.ttf");
  add_face(d, "NotoSansCJK", "opentype/noto/NotoSansCJK-Regular.ttc");
  return d;
}

TEST_F(GuiRender, TextInSixScripts) {
  gui::Context ctx;
  gui::set_fonts(ctx, script_fonts());
  const Color32 ink{20, 30, 60, 255};
  auto ui = [&](const gui::Context& c) {
    gui::Painter p(c, MAIN, Rect::everything());
    const char* lines[] = {"Latin: The quick fox", "Кириллица: съешь же", "Ελληνικά: γράμματα",
                           "ქართული ენა", "العربية لغة", "漢字とかな 한국어"};
    float y = 6;
    for (const char* line : lines) {
      auto g = gui::layout(c, gui::LayoutJob::simple(line, gui::FontId::proportional(16), gui::PLACEHOLDER_COLOR, W - 20));
      p.galley({10, y}, g, ink);
      y += g->rect.height() + 6;
    }
  };
  auto out = run(ctx, ui);
  expect_matches_golden(surface_->render(out, PAPER), "text_scripts");
}

TEST_F(GuiRender, TextFormatsAndElision) {
  gui::Context ctx;
  gui::set_fonts(ctx, script_fonts());
  auto ui = [&](const gui::Context& c) {
    gui::Painter p(c, MAIN, Rect::everything());
    gui::LayoutJob job;
    const auto f = gui::FontId::proportional(18);
    job.append("plain ", 0, {.font_id = f});
    job.append("italic ", 0, {.font_id = f, .color = Color32{180, 40, 40, 255}, .italics = true});
    job.append("under", 0, {.font_id = f, .underline = {1.5F, {30, 90, 200, 255}}});
    job.append(" struck", 0, {.font_id = f, .strikethrough = {1.5F, {0, 0, 0, 255}}});
    job.append(" big", 4, {.font_id = gui::FontId::proportional(28), .background = {250, 220, 90, 255}});
    job.wrap.max_width = 300;
    p.galley({10, 10}, gui::layout(c, job), gui::BLACK);
    auto elided = gui::LayoutJob::simple("A long line that cannot fit in this narrow space", gui::FontId::proportional(16),
                                         gui::BLACK, 200);
    elided.wrap.max_rows = 1;
    p.galley({10, 110}, gui::layout(c, elided), gui::BLACK);
    auto centred = gui::LayoutJob::simple("centred\nrows", gui::FontId::proportional(16), gui::BLACK, 300);
    centred.halign = gui::Align::Center;
    p.galley({10, 140}, gui::layout(c, centred), {0, 100, 0, 255});
  };
  auto out = run(ctx, ui);
  expect_matches_golden(surface_->render(out, PAPER), "text_formats");
}

// Answers with the CJK face for any character it covers, counting its calls.
class CjkProvider : public gui::FontProvider {
 public:
  int calls = 0;
  std::optional<gui::FontInsert> font_for_missing(const gui::FontFamily& family, std::u32string_view) override {
    ++calls;
    auto data = gui::FontData::from_file(FONTS + "opentype/noto/NotoSansCJK-Regular.ttc");
    if (!data) return std::nullopt;
    return gui::FontInsert{"NotoSansCJK", std::move(*data), {{family, gui::FontPriority::Lowest}}};
  }
};

TEST_F(GuiRender, MissingCharacterAppearsInTheNextPass) {
  gui::Context ctx;
  gui::FontDefinitions d;
  add_face(d, "DejaVuSans", "truetype/dejavu/DejaVuSans.ttf");
  gui::set_fonts(ctx, std::move(d));
  auto provider = std::make_shared<CjkProvider>();
  gui::set_font_providers(ctx, {provider});
  std::shared_ptr<const gui::Galley> shown;
  auto ui = [&](const gui::Context& c) {
    shown = gui::layout(c, gui::LayoutJob::simple("Tokyo 東京", gui::FontId::proportional(24), gui::BLACK, INFINITY));
    gui::Painter(c, MAIN, Rect::everything()).galley({10, 10}, shown, gui::BLACK);
  };
  auto first = run(ctx, ui);
  EXPECT_EQ(provider->calls, 0);
  EXPECT_FALSE(gui::fonts(ctx)->has_glyph(gui::FontFamily::proportional(), U'東'));
  // The layout noted the missing characters and asked for another pass.
  EXPECT_LT(ctx.repaint_delay(gui::ViewportId::ROOT), gui::Duration::max());
  const auto before = shown;
  auto second = run(ctx, ui);
  EXPECT_EQ(provider->calls, 1);  // one face answers both characters
  EXPECT_TRUE(gui::fonts(ctx)->has_glyph(gui::FontFamily::proportional(), U'東'));
  EXPECT_NE(*before, *shown);
  (void)surface_->render(first, PAPER);
  expect_matches_golden(surface_->render(second, PAPER), "text_provider");
  // A third pass asks nothing more.
  (void)run(ctx, ui);
  EXPECT_EQ(provider->calls, 1);
}

TEST(GuiText, LayoutsAreCachedWhilePassesUseThem) {
  gui::Context ctx;
  gui::FontDefinitions d;
  add_face(d, "DejaVuSans", "truetype/dejavu/DejaVuSans.ttf");
  gui::set_fonts(ctx, std::move(d));
  const auto job = gui::LayoutJob::simple("cached", gui::FontId::proportional(14), gui::BLACK, INFINITY);
  std::shared_ptr<const gui::Galley> a;
  std::shared_ptr<const gui::Galley> b;
  (void)run(ctx, [&](const gui::Context& c) {
    a = gui::layout(c, job);
    b = gui::layout(c, job);
  });
  EXPECT_EQ(a, b);
  (void)run(ctx, [&](const gui::Context& c) { b = gui::layout(c, job); });
  EXPECT_EQ(a, b);
  // Skipped for a whole pass, it is dropped; so is everything when the fonts change.
  (void)run(ctx, [](const gui::Context&) {});
  (void)run(ctx, [&](const gui::Context& c) { b = gui::layout(c, job); });
  EXPECT_NE(a, b);
  a = b;
  (void)run(ctx, [&](const gui::Context& c) {
    gui::FontDefinitions mono;
    add_face(mono, "DejaVuSansMono", "truetype/dejavu/DejaVuSansMono.ttf");
    gui::set_fonts(c, std::move(mono));
    b = gui::layout(c, job);
  });
  EXPECT_NE(a, b);
  EXPECT_NE(*a, *b);
}

TEST(GuiText, SystemFontsCoverWhatTheyClaim) {
  auto face = gui::system_font_for(U'東');
  ASSERT_TRUE(face.has_value());
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>());
  gui::FontDefinitions d;
  d.font_data[face->name] = std::make_shared<const gui::FontData>(face->data);
  d.families[gui::FontFamily::proportional()] = {face->name};
  fonts.set_definitions(std::move(d));
  EXPECT_TRUE(fonts.has_glyph(gui::FontFamily::proportional(), U'東'));
  // A character no font has (a noncharacter) finds nothing.
  EXPECT_FALSE(gui::system_font_for(U'\uFFFF').has_value());
}

// Neighbours that their clip rectangles do not cut, or that share one, go in one draw, plain fills
// on the font atlas's white corner with the text; whatever is drawn together, each mesh blends over
// the ones before it, a mesh its clip cuts stays cut and a mesh that samples the white texture
// elsewhere than its corner keeps it, pixel for pixel as when every primitive is drawn on its own.
TEST_F(GuiRender, PrimitivesDrawnTogetherKeepTheirPixels) {
  gui::Context ctx;
  gui::set_fonts(ctx, script_fonts());
  const auto scene = [](const gui::Context& c) {
    const auto in = [&](Rect clip) { return gui::Painter(c, MAIN, clip); };
    // Translucent cells of fractional clips that overlap: the later must blend over the earlier.
    in({{0.4F, 0.4F}, {120.6F, 70.5F}}).rect_filled({{10, 10}, {110, 60}}, CornerRadius::same(6), {200, 40, 40, 160});
    in({{49.6F, 19.5F}, {170.4F, 100.6F}}).rect_filled({{60, 30}, {160, 90}}, {}, {40, 40, 200, 160});
    // Cut by its clip on three sides, between two neighbours that are not.
    in({{150.5F, 100.5F}, {250.5F, 150.5F}}).rect_filled({{100, 110}, {300, 190}}, {}, {30, 140, 60, 255});
    in({{0, 110}, {140, 190}}).circle_filled({70, 150}, 30, {240, 180, 20, 200});
    // Text on the font atlas between meshes on the white texel, one of its lines cut.
    const auto word = [&](const char* text) {
      return gui::layout(c, gui::LayoutJob::simple(text, gui::FontId::proportional(20), gui::BLACK, 200));
    };
    in({{180, 10}, {320, 60}}).galley({184, 14}, word("Cells"), gui::BLACK);
    gui::Mesh spread;
    spread.add_rect_with_uv({{190, 20}, {230, 50}}, {{0.2F, 0.2F}, {0.9F, 0.9F}}, {90, 20, 120, 200});
    in({{180, 10}, {320, 60}}).add(gui::Shape{std::move(spread)});
    in({{180, 60}, {320, 70}}).galley({184, 56}, word("cut"), gui::BLACK);
    in({{180, 60}, {320, 70}}).rect_filled({{180, 66}, {320, 75}}, {}, {20, 90, 160, 200});
    in({{0, 0}, {320, 200}}).line_segment({0, 195.5F}, {320, 195.5F}, {1.0F, {0, 0, 0, 255}});
  };
  (void)surface_->render(run(ctx, scene), PAPER);  // the glyphs laid out and uploaded
  const auto out = run(ctx, scene);
  const auto together = surface_->render(out, PAPER);
  const auto drawn = surface_->renderer().last_frame();

  surface_->clear(PAPER);
  const auto prims = gui::tessellate_layers(out.pixels_per_point, {}, out.layers);
  ASSERT_EQ(prims.size(), 9U);
  EXPECT_EQ(drawn.draws, 6U);
  for (const auto& [id, delta] : out.textures_delta.set) surface_->renderer().set_texture(id, delta);
  for (const auto& p : prims) surface_->renderer().paint_primitives({W, H}, out.pixels_per_point, {&p, 1});
  const auto apart = surface_->read_pixels();
  EXPECT_EQ(together, apart);
  // The cut rectangle stays within its clip.
  EXPECT_EQ(together.pixels[150 * W + 148], PAPER);
  EXPECT_EQ(together.pixels[150 * W + 152], (Color32{30, 140, 60, 255}));

  // Into a kept image: the same pixels, in the same storage frame after frame.
  gui::ColorImage kept;
  surface_->render_into(kept, out, PAPER);
  const auto* storage = kept.pixels.data();
  surface_->render_into(kept, run(ctx, scene), PAPER);
  EXPECT_EQ(kept, together);
  EXPECT_EQ(kept.pixels.data(), storage);
}

// A frame that paints what the last one painted draws the primitives and the upload kept from it:
// the pixels of the same frame made anew, and never a stale picture once anything changes, the
// shapes or a texture under unchanged shapes.
TEST_F(GuiRender, AFramePaintingWhatTheLastPaintedDrawsItsKeptPrimitivesAgain) {
  gui::Context ctx;
  gui::set_fonts(ctx, script_fonts());
  std::optional<gui::TextureHandle> texture;
  Color32 fill{200, 40, 40, 255};
  const auto scene = [&](const gui::Context& c) {
    if (!texture) {
      const auto green = std::make_shared<gui::ColorImage>(gui::ColorImage::filled(2, 2, {0, 160, 0, 255}));
      texture = c.load_texture("swatch", green, {});
    }
    gui::Painter p(c, MAIN, Rect::everything());
    p.rect_filled({{10, 10}, {110, 60}}, CornerRadius::same(6), fill);
    p.image(texture->id(), {{120, 10}, {170, 60}}, {{0, 0}, {1, 1}}, gui::WHITE);
    p.galley({184, 14}, gui::layout(c, gui::LayoutJob::simple("Kept", gui::FontId::proportional(20), gui::BLACK, 200)),
             gui::BLACK);
  };
  // A frame painted, then painted again as an idle window repaints (its textures are up already),
  // then made anew from its shapes. The renderer's upload is then no longer the surface's: the
  // next frame's is sent again even where its shapes are kept.
  const auto frame = [&](const char* what) {
    const auto out = run(ctx, scene);
    const auto painted = surface_->render(out, PAPER);
    EXPECT_TRUE(surface_->renderer().last_frame().uploaded) << what;
    auto again = out;
    again.textures_delta = {};
    EXPECT_EQ(surface_->render(again, PAPER), painted) << what;
    EXPECT_FALSE(surface_->renderer().last_frame().uploaded) << what;
    surface_->clear(PAPER);
    surface_->renderer().paint_primitives({W, H}, out.pixels_per_point,
                                          gui::tessellate_layers(out.pixels_per_point, {}, out.layers));
    EXPECT_EQ(surface_->read_pixels(), painted) << what;
    return painted;
  };
  (void)frame("laid out and uploaded");
  const auto first = frame("a steady frame");

  fill = {40, 40, 200, 255};
  EXPECT_EQ(frame("a shape changed").pixels[30 * W + 50], fill);
  fill = {200, 40, 40, 255};
  EXPECT_EQ(frame("back to the first"), first);

  ASSERT_TRUE(texture->set(gui::ColorImage::filled(4, 4, {250, 200, 0, 255}), {}));
  const auto swapped = frame("the texture replaced under the same shapes");
  EXPECT_EQ(swapped.pixels[35 * W + 145], (Color32{250, 200, 0, 255}));
}

}  // namespace

}  // namespace render_test
