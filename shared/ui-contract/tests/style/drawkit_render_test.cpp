// The drawing kit drawn headless at one and two pixels per point and compared with a golden image:
// placed shapes with their strokes, a ringed surface look, scroll bars and fades, rules, marching
// ants, a checker swatch, a dimmed and a disabled picture, and pictures made by ImageMagick that
// arrive through the texture loader, fitted and covering.

#include <gtest/gtest.h>

#include <gui/headless.hpp>
#include <gui/images.hpp>
#include <gui/painter.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"
#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/primitives/rule.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/primitives/textures/loader.hpp"
#include "primitives/textures/thumbnails.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace drawkit_render_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace style = tovrin_ui_contract::style;
namespace tex = prim::textures;
using prim::draw::DataMode;
using prim::draw::Draw;
using prim::draw::PaintShape;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

// The sheet's size in points. `render` multiplies it by the zoom, giving images of 360 by 210 and
// 720 by 420 pixels, while `paint` works in points throughout.
constexpr float WIDTH = 360.0F;
constexpr float HEIGHT = 210.0F;

// A job that decodes a picture file, as an application's picture source would.
tex::loader::LoadJob decode_file(std::string name) {
  // The job runs later, from the loader's queue, so it owns its copy of the name. It reads the
  // file in one go and does not look at the cancel token.
  return [name = std::move(name)](const tovrin_host::queue::Cancel&) -> tex::loader::LoadResult {
    const auto path = tovrin_test_support::test_path("test_dir") / "tests" / "style" / "fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened yields no bytes, which then go to the decoder.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = gui::images::decode(bytes, name, {0, 0}, gui::images::DEFAULT_MAX_PIXELS);
    // A decoding error becomes a load failure carrying the decoder's message, so it reaches the
    // loader as a result and not as an exception.
    if (!image) return std::unexpected(tex::LoadFailure{tex::LoadFailure::Kind::Message, image.error()});
    return tex::loader::LoadedPicture{std::move(*image)};
  };
}

// Paints the whole sheet, and is called again for every frame. Everything but the pictures is the
// same each time; the pictures appear once the loader has them ready. Later shapes cover earlier
// ones, so the order of the calls matters.
void paint(const gui::Context& ctx, const tex::loader::TextureLoader<std::uint64_t>& loader) {
  const auto& ui = style_support::palevo();
  const auto& t = *ui.tokens;
  const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
  prim::draw::SharedNotes notes;
  const Draw d{painter, notes, ui};
  const gui::Color32 ink = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::TextNormal);
  const gui::Color32 accent = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::AccentSolid);
  // The canvas colour covers the whole sheet first, so the clear colour used by `render` does not
  // show through.
  painter.rect_filled({{0, 0}, {WIDTH, HEIGHT}}, {}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceCanvas));

  // Placed shapes: a rect stroked inside, on, and outside its edge; a circle stroked inside; a
  // concave L with feathering; a polyline.
  const gui::Stroke stroke{3.0F, ink};
  const gui::Color32 fill = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfacePanel);
  const gui::StrokeKind sides[] = {gui::StrokeKind::Inside, gui::StrokeKind::Middle, gui::StrokeKind::Outside};
  for (int i = 0; i < 3; ++i) {
    // The rects start at x = 12, 58 and 104. Each is 34 wide, which leaves gaps of 12, enough for
    // the 3 point stroke that lies outside the last one.
    const float x = 12.0F + static_cast<float>(i) * 46.0F;
    d.paint_placed(PaintShape{PaintShape::Rect{gui::CornerRadius::same(6), {{x, 12}, {x + 34, 50}}}}, fill, stroke, sides[i]);
  }
  d.paint_placed(PaintShape{PaintShape::Circle{19.0F, {172, 31}}}, fill, stroke, gui::StrokeKind::Inside);
  // The L has a fill and no stroke, so its own feathered edge is visible.
  d.paint_placed(PaintShape{PaintShape::Polygon{{{204, 12}, {250, 12}, {250, 24}, {218, 24}, {218, 50}, {204, 50}}}}, accent,
                 std::nullopt, gui::StrokeKind::Middle);
  d.paint_placed(PaintShape{PaintShape::Polyline{{{262, 48}, {280, 14}, {300, 44}, {320, 18}, {346, 40}}}}, std::nullopt,
                 gui::Stroke{2.0F, accent}, gui::StrokeKind::Middle);

  // A surface look with a ring and an inner ring.
  style::look::SurfaceLook look;
  look.kind = style::surface::SurfaceKind::Raised;
  look.fill = style::look::StateColors::all(fill);
  look.radius = gui::CornerRadius::same(8);
  look.ring_width = 2.0F;
  look.ring = style::look::StateColors::all(accent);
  look.inner_ring = style::look::StateColors::all(gui::WHITE);
  // The real pixel density is passed on, so the look is built for the zoom being rendered.
  painter.extend(prim::draw::surface_look_shapes(t, look, {}, {{12, 64}, {92, 104}}, false, painter.pixels_per_point()));

  // A scroll view with a vertical and a horizontal bar and fades on every side with hidden content.
  const gui::Rect view{{104, 64}, {214, 124}};
  painter.rect_filled(view, {}, fill);
  for (int i = 0; i < 5; ++i) {
    // The rows start at y = 68, 80, 92, 104 and 116. The last ends at 123, just inside the view's
    // bottom edge at 124, and the 16 points left free on the right make room for the vertical bar.
    const float y = view.min.y + 4.0F + static_cast<float>(i) * 12.0F;
    painter.rect_filled({{view.min.x + 4, y}, {view.max.x - 16, y + 7}}, gui::CornerRadius::same(2), ink);
  }
  // The fades are painted after the rows because they have to lie over the content, and before the
  // bars so that they do not veil them.
  painter.extend(prim::scroll_bar::fades(view, {0, 6, 12, 30}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceShadow)));
  const auto bar = style::paint::scroll_bar_look_of(t);
  for (const auto& s : prim::scroll_bar::ScrollBar::shapes(bar, {{202, 64}, {214, 124}}, true, false, {0, 300, 60, 120}, {})) {
    painter.add(s);
  }
  for (const auto& s : prim::scroll_bar::ScrollBar::shapes(bar, {{104, 126}, {214, 134}}, false, false, {0, 200, 100, 200}, {})) {
    painter.add(s);
  }

  // Rules on the pixel grid, on a panel: divider, border, grid and accent, and a vertical divider.
  painter.rect_filled({{222, 62}, {300, 106}}, {}, tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::SurfaceRaised));
  // The counter is cast straight to a rule kind, so this depends on the four kinds having the
  // values 0 to 3. Reordering them would change the golden image.
  for (std::uint8_t k = 0; k < 4; ++k) {
    // The step of 9.3 puts the rules at 68, 77.3, 86.6 and 95.9, so most of them fall between
    // pixels and have to be snapped to the grid.
    const float y = 68.0F + static_cast<float>(k) * 9.3F;
    painter.add(prim::rule::Rule::shapes(style::paint::rule_look(t, static_cast<style::paint::RuleKind>(k)), {226, y}, {286, y},
                                         painter.pixels_per_point()));
  }
  painter.add(prim::rule::Rule::shapes(style::paint::rule_look(t, style::paint::RuleKind::Divider), {296.3F, 64}, {296.3F, 104},
                                       painter.pixels_per_point()));

  // Marching ants round a selection.
  painter.extend(prim::kit::marching_ants(t, {{308, 66}, {346, 66}, {346, 100}, {308, 100}}, true, painter.clip_rect(), 0.0,
                                          painter.pixels_per_point()));

  // A checker swatch half covered by a translucent colour, then the loaded pictures.
  prim::draw::data_checker(painter, t, DataMode::Plain, prim::kit::Checker{.cell = 6.0F}, {{12, 140}, {60, 196}});
  // Starts at x = 36, the middle of the swatch, so the bare and the tinted checker can be seen
  // side by side.
  painter.rect_filled({{36, 140}, {60, 196}}, {}, gui::Color32{0, 60, 120, 120});

  // Runs before the states are read, so a picture finished by this call can be painted in the same
  // frame.
  loader.run_frame_work(ctx);
  // Returns the picture's place when it is ready. Otherwise it asks for the picture and returns
  // nothing, so the caller skips it for this frame.
  auto picture = [&](std::uint64_t key, const char* file) -> std::optional<tex::PlacedTexture> {
    const auto st = loader.store.state(ctx, key, 1);
    if (st.kind == tex::TextureState::Kind::Ready) return st.placed;
    // This is reached on every frame until the picture is ready. A request already under way is
    // renewed, and a new job is submitted only when there is none to renew.
    if (!loader.renew(ctx, key, 1)) (void)loader.submit(ctx, key, 1, decode_file(file));
    return std::nullopt;
  };
  // `render` polls keys 1 and 2 to learn whether both pictures have arrived, so the keys have to
  // match in both places.
  const auto png = picture(1, "picture.png");
  const auto jpg = picture(2, "picture.jpg");
  const prim::textures::thumbnails::PictureCx pcx{painter, t, DataMode::Plain};
  if (png) {
    gui::Rect fit{{72, 140}, {132, 196}};
    // The outline lies outside the rect, so it marks the full area offered to the picture without
    // covering any of it.
    painter.rect_stroke(fit, {}, {1.0F, ink}, gui::StrokeKind::Outside);
    prim::textures::thumbnails::paint_picture(pcx, fit, *png, {.checker = true});
    // The picture's own area of its atlas page.
    const float tw = static_cast<float>(std::max<std::uint32_t>(png->texture_size[0], 1));
    const float th = static_cast<float>(std::max<std::uint32_t>(png->texture_size[1], 1));
    // Texture coordinates run from 0 to 1 over the whole page, so using all of it would show other
    // pictures on the page too. A picture 64 wide at x = 128 on a page 512 wide spans 0.25 to
    // 0.375.
    const gui::Rect uv{{static_cast<float>(png->position[0]) / tw, static_cast<float>(png->position[1]) / th},
                       {static_cast<float>(png->position[0] + png->size[0]) / tw,
                        static_cast<float>(png->position[1] + png->size[1]) / th}};
    prim::draw::data_picture(painter, t, DataMode::Dimmed, png->texture, {{144, 150}, {196, 182}}, uv, gui::CornerRadius::same(6));
    prim::draw::data_picture(painter, t, DataMode::Disabled, png->texture, {{204, 150}, {256, 182}}, uv, gui::CornerRadius::same(6));
  }
  if (jpg) {
    gui::Rect cover{{268, 140}, {348, 196}};
    prim::textures::thumbnails::paint_picture(pcx, cover, *jpg, {.cover = true});
  }
}

// Renders the sheet at one zoom and returns the last frame. If no surface can be made, it records
// a failure and returns an empty image, which the test checks for.
gui::ColorImage render(float zoom) {
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(WIDTH * zoom), static_cast<std::uint32_t>(HEIGHT * zoom));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  tovrin_ui_testing::Harness h;
  // The surface grew by the same factor, so the sheet fills it exactly at either zoom.
  h.ctx().set_zoom_factor(zoom);
  tex::loader::TextureLoader<std::uint64_t> loader;
  // With the atlas on, a picture may take up only part of its texture, which is why `paint` works
  // out texture coordinates from its position and size.
  loader.store.atlas = true;
  loader.store.atlas_max_side = 512;
  loader.store.max_bytes = 32ULL << 20;
  loader.store.max_entries = 512;
  loader.store.max_uploads_per_frame = 16;
  loader.store.max_upload_bytes_per_frame = 16ULL << 20;
  loader.store.options = {gui::TextureFilter::Linear, gui::TextureFilter::Linear, gui::TextureWrap::ClampToEdge, std::nullopt};
  // Without lanes: one job per frame on this thread, so the frames below are all it takes.
  loader.lanes = 0;
  loader.queue = std::make_shared<tex::loader::Queue<std::uint64_t>>(
      tovrin_host::queue::Options{.name = "pictures", .jobs = std::make_shared<tovrin_host::ThreadJobs>(), .lane_limit = 1});
  gui::ColorImage image;
  bool both = false;
  // The first frame finds nothing queued and submits both jobs. At one job per frame the pictures
  // then arrive one after the other, and the remaining frames paint the complete sheet.
  for (int i = 0; i < 5; ++i) {
    const auto output = h.frame([&](const gui::Context& ctx) {
      paint(ctx, loader);
      // Checked after painting and inside the frame, where the context is at hand. Each frame
      // overwrites the flag, so the last one counts.
      both = loader.store.state(ctx, 1, 1).kind == tex::TextureState::Kind::Ready &&
             loader.store.state(ctx, 2, 1).kind == tex::TextureState::Kind::Ready;
    });
    // Each frame replaces the image before it. The clear colour is a loud magenta, so a gap in the
    // canvas would stand out.
    image = surface->render(output, gui::Color32{255, 0, 255, 255});
  }
  EXPECT_TRUE(both) << "the pictures arrived through the loader";
  loader.queue->close();
  return image;
}

// `top` above `bottom`, left-aligned, on white.
gui::ColorImage stacked(const gui::ColorImage& top, const gui::ColorImage& bottom) {
  // The result is as wide as the wider image and as high as both together: 360 by 210 above 720 by
  // 420 gives 720 by 630, with white to the right of the smaller sheet.
  const std::size_t width = std::max(top.size[0], bottom.size[0]);
  auto out = gui::ColorImage::filled(width, top.size[1] + bottom.size[1], {255, 255, 255, 255});
  // Copies row by row because the two images differ in row length. Row 1 of the small sheet is
  // read from pixel 360 but written at pixel 720.
  auto blit = [&](const gui::ColorImage& from, std::size_t y0) {
    for (std::size_t y = 0; y < from.size[1]; ++y) {
      std::copy_n(from.pixels.begin() + static_cast<std::ptrdiff_t>(y * from.size[0]), from.size[0],
                  out.pixels.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width));
    }
  };
  blit(top, 0);
  blit(bottom, top.size[1]);
  return out;
}

TEST(DrawkitRender, SheetAtOneAndTwoPixelsPerPointMatchesItsGolden) {
  const auto one = render(1.0F);
  const auto two = render(2.0F);
  // An empty image means that no surface was made. Stopping here keeps the golden comparison from
  // running on an incomplete picture.
  ASSERT_FALSE(one.pixels.empty());
  ASSERT_FALSE(two.pixels.empty());
  // Both densities share one golden image, so a change at either of them shows up in the same
  // comparison.
  golden::expect_matches_golden(stacked(one, two), "drawkit_1x_2x");
}

}  // namespace
}  // namespace drawkit_render_test
