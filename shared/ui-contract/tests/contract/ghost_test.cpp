// The ghost painter in the harness: when the software pointer becomes a cursor image and when it is
// painted on the ghost layer (shell flags, zoom, badged cursors, a region in use), drop-line widths
// on the pixel grid, the region mark with its label cut or left out, and the chip preview.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/painter.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include "contract/ghost.hpp"
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/cursor.hpp>
#include <tovrin_ui_contract/runtime/drag.hpp>
#include <tovrin_ui_contract/runtime/frame/services.hpp>
#include <tovrin_ui_contract/runtime/pass_state.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"

namespace ghost_test {
namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace ghost = tovrin_ui_contract::contract::ghost;
using tovrin_behavior::cursor::CursorBadge;
using tovrin_behavior::cursor::CursorIcon;
using tovrin_behavior::cursor::PaintedCursor;
using tovrin_host::target::ShellInfo;

// Drives the ghost painter through short scripted frames and inspects what comes out: the cursor
// image handed to the platform, the shapes on the ghost layer and on a region's layer, and
// rendered pixels for a drag over a list. A cursor or a drag needs several frames in order, since
// one pass chooses or registers and a later one paints. The scenes wrap those sequences and return
// the last frame's output, while the tests vary the shell, zoom, cursor, mark or preview. Each
// case gets a scene of its own, so no state leaks between them.
const gui::LayerId REGION_LAYER{gui::Order::Middle, gui::Id::make("ghost_test.region")};

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event press(float x, float y, bool down) {
  return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}};
}

// Copies the shapes of the first entry for the layer. A layer missing from the output gives an
// empty list, the same as one with nothing painted, and the tests rely on that to check that
// nothing was drawn.
std::vector<gui::ClippedShape> shapes_on(const gui::FullOutput& out, gui::LayerId layer) {
  for (const auto& l : out.layers) {
    if (l.layer == layer) return {l.shapes.begin(), l.shapes.end()};
  }
  return {};
}

struct Scene {
  tovrin_ui_testing::Harness h;

  // Everything is set before the first frame: the fonts that labels are laid out with, the shell
  // facts the painter reads, and the removal of the frame layers. Without that removal the ghost
  // could be painted a second time beside the explicit calls.
  explicit Scene(ShellInfo shell = with_linux(ShellInfo{})) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    rt::pass_state::with<rt::windows::Shared>(h.ctx(), [&](rt::windows::Shared& sh) noexcept { sh.shell = shell; });
    // The scenes paint the ghost where each case says, not among the installed runtime's frame layers.
    rt::frame::set_frame_layers(h.ctx(), nullptr);
  }
  // Only the default argument goes through here by itself, so a test that passes its own shell has
  // to call it too, or it keeps whatever system the default names.
  static ShellInfo with_linux(ShellInfo s) {
    s.os = tovrin_host::target::Os::Linux;
    return s;
  }
  gui::FullOutput frame(const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events = {}) {
    h.advance(0.016);
    return h.frame(
        [&](const gui::Context& ctx) {
          // Gives the region's layer a 400 by 400 area at the origin without showing one. Every
          // point the tests move the pointer to lies inside it.
          ctx.set_area_state(REGION_LAYER, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
          if (ui) ui(ctx);
        },
        std::move(events));
  }
  // The cursor chosen in one pass is painted by the next one.
  gui::FullOutput pointer(const rt::cursor::Cursor& c, std::optional<rt::cursor::CursorRegion> region = {}) {
    // The cursor is pushed in both frames, since a push counts for the pass it is made in. The
    // first frame also brings the pointer to (100, 100), the point the region cases measure from.
    const auto push = [&](const gui::Context& ctx) { rt::cursor::push(ctx, c, 5, region); };
    frame(push, {move(100, 100)});
    // The ghost paints among the frame layers, after the end of the pass chose the cursor.
    return frame([&](const gui::Context& ctx) {
      push(ctx);
      // The painter stays installed on this context afterwards, so a scene is used for one pointer
      // call only.
      rt::frame::set_frame_layers(ctx, &ghost::paint);
    });
  }
};

rt::cursor::Cursor painted(PaintedCursor::Circle c) { return {PaintedCursor{c}}; }

TEST(Ghost, TheSoftwarePointerBecomesAnImageOrIsPainted) {
  const CursorBadge add{CursorBadge::Kind::Add};
  const auto circle = painted({10.0F, true, add});
  const auto shell = [](auto change) {
    ShellInfo s = Scene::with_linux(ShellInfo{});
    change(s);
    return s;
  };
  struct Case {
    std::string name;
    ShellInfo shell;
    rt::cursor::Cursor cursor;
    float zoom;
    bool image;
    bool painted;
  };
  // An image and painted shapes exclude each other, so no row expects both. Two rows expect
  // neither: with the flag clear or a plain system cursor, the painter has nothing to do.
  const std::vector<Case> cases = {
      {"the default shell: a cursor image", shell([](ShellInfo&) {}), circle, 1.0F, true, false},
      {"flag clear: the system draws it", shell([](ShellInfo& s) { s.flags &= ~tovrin_host::target::SHELL_SOFTWARE_POINTER; }),
       circle, 1.0F, false, false},
      {"no images: painted", shell([](ShellInfo& s) { s.no_image_cursor = true; }), circle, 1.0F, false, true},
      {"zoomed: painted", shell([](ShellInfo&) {}), circle, 2.0F, false, true},
      {"zoomed, any zoom allowed: an image", shell([](ShellInfo& s) { s.any_zoom = true; }), circle, 2.0F, true, false},
      {"badged: always painted", shell([](ShellInfo&) {}),
       rt::cursor::Cursor{PaintedCursor{PaintedCursor::Badged{add, CursorIcon::Default}}}, 1.0F, false, true},
      {"a system cursor: nothing", shell([](ShellInfo&) {}), rt::cursor::Cursor{CursorIcon::Text}, 1.0F, false, false},
  };
  for (const auto& c : cases) {
    Scene s(c.shell);
    // Zoom is set before the first frame, so the pass that chooses the cursor and the one that
    // paints it agree on it.
    s.h.ctx().set_zoom_factor(c.zoom);
    const auto out = s.pointer(c.cursor);
    EXPECT_EQ(out.platform_output.custom_cursor.has_value(), c.image) << c.name;
    EXPECT_EQ(!shapes_on(out, ghost::layer()).empty(), c.painted) << c.name;
  }
}

TEST(Ghost, AShapeLeavingItsRegionIsPaintedInTheRegionClipped) {
  const CursorBadge add{CursorBadge::Kind::Add};
  // The circle reaches 10 points and more around (100, 100); the region ends at x = 105.
  const rt::cursor::CursorRegion region{{{50, 50}, {105, 150}}, REGION_LAYER};
  Scene s;
  const auto out = s.pointer(painted({10.0F, true, add}), region);
  ASSERT_TRUE(out.platform_output.custom_cursor) << "the badge alone goes to the system";
  const auto in_region = shapes_on(out, REGION_LAYER);
  ASSERT_FALSE(in_region.empty()) << "the ring is painted in the region's layer";
  // The layer may hold other shapes, so the clip is checked on circles alone.
  for (const auto& shape : in_region) {
    if (!std::holds_alternative<gui::shape::Circle>(shape.shape.v)) continue;
    EXPECT_EQ(shape.clip_rect, region.rect);
  }
  EXPECT_TRUE(shapes_on(out, ghost::layer()).empty());

  // Inside the region it is one image, nothing painted.
  Scene inside;
  const auto whole = inside.pointer(painted({10.0F, true, add}), rt::cursor::CursorRegion{{{0, 0}, {300, 300}}, REGION_LAYER});
  ASSERT_TRUE(whole.platform_output.custom_cursor);
  // The two images must differ: this one holds ring and badge together, the earlier one the badge
  // alone.
  EXPECT_NE(whole.platform_output.custom_cursor->image, out.platform_output.custom_cursor->image);
  EXPECT_TRUE(shapes_on(whole, REGION_LAYER).empty());
}

TEST(Ghost, DropLinesCoverWholePixels) {
  struct Case {
    float ppp;
    float line;
    float halo;
    ghost::MarkWidths want;
  };
  const std::vector<Case> cases = {
      {2.0F, 1.2F, 1.0F, {1.0F, 1.0F}},   // round(2.4) / 2
      {2.0F, 0.1F, 0.1F, {0.5F, 0.5F}},   // at least one pixel
      {1.0F, 2.5F, 0.4F, {3.0F, 1.0F}},   // halves round away from zero
      {1.5F, 1.0F, 1.0F, {4.0F / 3.0F, 4.0F / 3.0F}},
  };
  // Widths are in points but must come out as whole pixels: multiply by the scale, round, raise to
  // at least 1, divide back. At 1.5 pixels per point a 1-point line is 1.5 pixels, rounds to 2,
  // and returns as 2 / 1.5 = 4/3 points.
  for (const auto& c : cases) EXPECT_EQ(ghost::mark_widths(c.ppp, c.line, c.halo), c.want) << c.ppp << " " << c.line;
  using tovrin_host::target::CursorImages;
  EXPECT_EQ(ghost::largest_cursor_side(CursorImages::ViewportSmall, true), 255);
  EXPECT_EQ(ghost::largest_cursor_side(CursorImages::Viewport, true), 513);
  EXPECT_EQ(ghost::largest_cursor_side(CursorImages::Native, false), 2048);
}

struct DragScene : Scene {
  // Held by the scene because the target callback reads it in two separate frames.
  rt::drag::DropMark mark;

  // Plays a drag in four frames with the button held throughout: press at 50, start at 60,
  // register the target at 70, then register again and paint at 80. The pointer moves every time,
  // and the output returned is the only one with the ghost in it.
  gui::FullOutput drag(rt::drag::DragPreview preview, rt::drag::DropMark m) {
    mark = std::move(m);
    // The empty callback is skipped by the frame helper, so this frame only delivers the press.
    frame({}, {move(50, 50), press(50, 50, true)});
    frame([&](const gui::Context& ctx) {
      rt::drag::start(ctx, 1, rt::env::Env{}, rt::drag::Payload::of(std::make_shared<const int>(1)), {}, preview);
    }, {move(60, 60)});
    const auto target = [&](const gui::Context& ctx) {
      rt::drag::register_target(ctx, gui::Id::make("ghost_test.target"), REGION_LAYER, mark, rt::drag::DropOperation::Move,
                                nullptr, false, false);
    };
    // The target is registered one frame ahead, so the painting frame starts with a target already
    // known under the pointer.
    frame(target, {move(70, 70)});
    return frame([&](const gui::Context& ctx) {
      target(ctx);
      // Called by hand after the target, because the scene has taken the frame layers away.
      ghost::paint(ctx);
    }, {move(80, 80)});
  }
};

std::vector<gui::shape::Text> texts_of(const std::vector<gui::ClippedShape>& shapes) {
  std::vector<gui::shape::Text> out;
  for (const auto& s : shapes) {
    if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) out.push_back(*t);
  }
  return out;
}

TEST(Ghost, ARegionMarkIsTintedFramedAndLabelledWhenThereIsRoom) {
  const auto label = rt::env::label::Label::text("Twelve photographs from the archive");
  const rt::drag::DragPreview in_region{rt::drag::PreviewInRegion{label}};
  struct Case {
    std::string name;
    rt::drag::Rect area;
    bool label;
    bool cut;
  };
  // The widths and the height each cross one limit: 600 fits the text, 90 forces a cut, 4 leaves
  // nothing between the gaps, and a height of 12 is below one row. The tint and the bars are
  // expected in all four.
  const std::vector<Case> cases = {
      {"wide: the whole label", {{0, 0}, {600, 100}}, true, false},
      {"narrow: cut with an ellipsis", {{0, 0}, {90, 100}}, true, true},
      {"narrower than two gaps: no label", {{0, 0}, {4, 100}}, false, false},
      {"too low for a row: no label", {{0, 0}, {600, 12}}, false, false},
  };
  for (const auto& c : cases) {
    DragScene s;
    const auto out = s.drag(in_region, rt::drag::DropMark{rt::drag::MarkRegion{c.area, std::nullopt}});
    const auto shapes = shapes_on(out, ghost::layer());
    // One tint and eight bars make nine. Stopping here on fewer also protects the indexing up to 8
    // below; a label, when there is one, comes on top of that count.
    ASSERT_GE(shapes.size(), 9U) << c.name << ": the tint, then four halo and four accent bars";
    const auto& tint = std::get<gui::shape::Rect>(shapes[0].shape.v);
    EXPECT_EQ(tint.rect, (gui::Rect{{c.area.min.x, c.area.min.y}, {c.area.max.x, c.area.max.y}})) << c.name;
    // Every bar stays inside the area.
    for (std::size_t i = 1; i < 9; ++i) {
      const auto& bar = std::get<gui::shape::Rect>(shapes[i].shape.v).rect;
      EXPECT_GE(bar.min.x, c.area.min.x - 0.001F) << c.name << " " << i;
      EXPECT_LE(bar.max.x, c.area.max.x + 0.001F) << c.name << " " << i;
    }
    const auto texts = texts_of(shapes);
    // Stops before the first text is read when the count is wrong.
    ASSERT_EQ(texts.size(), c.label ? 1U : 0U) << c.name;
    if (c.label) {
      // The full label has no ellipsis of its own, so one at the end shows that the text was
      // shortened.
      EXPECT_EQ(texts[0].galley->text.ends_with("\u2026"), c.cut) << c.name << ": " << texts[0].galley->text;
      EXPECT_LE(texts[0].galley->rect.width(), c.area.max.x - c.area.min.x) << c.name;
    }
  }
}

TEST(Ghost, AChipFollowsThePointerOnATooltipSurface) {
  DragScene s;
  const auto out = s.drag(rt::drag::DragPreview{rt::drag::PreviewChip{rt::env::label::Label::text("3 items")}},
                          rt::drag::DropMark{rt::drag::MarkLine{{0, 40}, {200, 40}}});
  const auto shapes = shapes_on(out, ghost::layer());
  const auto texts = texts_of(shapes);
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(texts[0].galley->text, "3 items");
  // The drag helper leaves the pointer at (80, 80), so both coordinates of the text must exceed
  // 80.
  EXPECT_GT(texts[0].pos.x, 80.0F) << "below and right of the pointer";
  EXPECT_GT(texts[0].pos.y, 80.0F);
  // Before the chip: the line's halo and accent bars.
  ASSERT_GE(shapes.size(), 3U);
  // Shapes are listed in paint order: the halo lies lowest, the accent bar covers its middle, and
  // the chip comes after both.
  const auto& halo = std::get<gui::shape::Rect>(shapes[0].shape.v).rect;
  const auto& accent = std::get<gui::shape::Rect>(shapes[1].shape.v).rect;
  EXPECT_LT(halo.min.y, accent.min.y);
  // The two edges add up to twice the centre, so 80 means the bar is centred on y = 40, where the
  // line was given.
  EXPECT_NEAR(accent.min.y + accent.max.y, 80.0F, 0.001F) << "centred on the line";
}

TEST(Ghost, ADragOverAListPaintsItsDropLineAndChipAboveTheRows) {
  auto surface = gui::headless::Surface::create(240, 160);
  ASSERT_TRUE(surface) << surface.error();
  DragScene s;
  // Rows are 24 points high and start every 28, at y 10, 38, 66, 94 and 122, which leaves 4-point
  // gaps. Each frame has to paint them again, since shapes do not outlast their frame.
  const auto rows = [](const gui::Context& ctx) {
    const gui::Painter p(ctx, REGION_LAYER, gui::Rect::everything());
    p.rect_filled({{0, 0}, {240, 160}}, {}, gui::Color32{236, 238, 242, 255});
    for (int i = 0; i < 5; ++i) {
      const float y = 10.0F + 28.0F * static_cast<float>(i);
      p.rect_filled({{10, y}, {200, y + 24}}, gui::CornerRadius::same(4), gui::Color32{255, 255, 255, 255});
    }
  };
  // The same steps as the drag helper, written out because the list has to be painted in every
  // frame beneath the ghost.
  s.frame(rows, {move(50, 50), press(50, 50, true)});
  s.frame([&](const gui::Context& ctx) {
    rows(ctx);
    rt::drag::start(ctx, 1, rt::env::Env{}, rt::drag::Payload::of(std::make_shared<const int>(1)), {},
                    rt::drag::DragPreview{rt::drag::PreviewChip{rt::env::label::Label::text("2 rows")}});
  }, {move(60, 60)});
  // At y = 65 the line falls in the gap between the second row, which ends at 62, and the third,
  // which starts at 66.
  const rt::drag::DropMark line{rt::drag::MarkLine{{10, 65}, {200, 65}}};
  const auto target = [&](const gui::Context& ctx) {
    rows(ctx);
    rt::drag::register_target(ctx, gui::Id::make("ghost_test.list"), REGION_LAYER, line, rt::drag::DropOperation::Move,
                              nullptr, false, false);
  };
  s.frame(target, {move(70, 62)});
  gui::ColorImage image;
  // Both passes repeat the same pointer position, and only the second image reaches the golden
  // comparison.
  for (int i = 0; i < 2; ++i) {
    const auto out = s.frame([&](const gui::Context& ctx) {
      target(ctx);
      ghost::paint(ctx);
    }, {move(80, 66)});
    EXPECT_FALSE(shapes_on(out, ghost::layer()).empty());
    image = surface->render(out, gui::Color32{255, 0, 255, 255});
  }
  golden::expect_matches_golden(image, "ghost_drop_line_chip");
}

}  // namespace
}  // namespace ghost_test
