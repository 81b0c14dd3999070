// The parts a body declares each pass: scroll bars, strips and their geometry, the clamped offsets,
// the wheel registration, the move band, resize grips with pinned edges left out, the window
// regions a body in its own framed window hands over, and a docked pane's grip in both reading
// directions.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_contract/runtime/windows/hit.hpp>
#include <tovrin_ui_contract/runtime/windows/host.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::body {
namespace body_parts_test {
namespace {

using container::ContainerProps;
using mount::Mount;
using tovrin_behavior::cursor::CursorIcon;

const gui::Id BODY = gui::Id::make("body-parts-test");

tovrin_theme::tokens::Tokens test_tokens() {
  tovrin_theme::tokens::Tokens t;
  t.size.control.sm = 40.0F;
  t.size.control.md = 24.0F;
  t.size.handle.sm = 6.0F;
  t.size.handle.md = 8.0F;
  t.size.hit.edge = 3.0F;
  t.size.row.text = 20.0F;
  t.space.gap.row = 5.0F;
  return t;
}

struct Declared {
  cx::PartsStep step{};
  std::vector<runtime::wheel::Taker> takers{};

  const cx::PartDecl* find(std::string_view name, std::optional<std::uint64_t> index = std::nullopt) const {
    for (const auto& d : step.decls.decls) {
      if (d.key == cx::PartKey(name) && d.index == index) return &d;
    }
    return nullptr;
  }
  gui::Rect rect(std::string_view name, std::optional<std::uint64_t> index = std::nullopt) const {
    const auto* d = find(name, index);
    if (d == nullptr) return gui::Rect::nothing();
    const auto& r = std::get<tovrin_behavior::hit::HitShape::Rect>(d->shape.kind).rect;
    return {{r.min.x, r.min.y}, {r.max.x, r.max.y}};
  }
  std::vector<std::uint64_t> grips() const {
    std::vector<std::uint64_t> out;
    for (const auto& d : step.decls.decls) {
      if (d.key == cx::PartKey("resize_grip") && d.index) out.push_back(*d.index);
    }
    return out;
  }
};

// Declares the parts of a body of `props` over `rect` in one frame.
Declared declare(BodyHooks& hooks, gui::Rect rect, bool rtl = false) {
  tovrin_ui_testing::Harness h;
  Declared out;
  const auto tokens = test_tokens();
  h.frame([&](const gui::Context& ctx) {
    gui::UiBuilder b;
    b.max_rect = gui::Rect{{0, 0}, {800, 800}};
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("parts page")}, gui::Id::make("parts page"), b);
    cx::PartsCx::Facts facts;
    facts.rect = rect;
    facts.content = rect;
    facts.mirrored = rtl;
    facts.id = BODY;
    cx::PartsCx p(out.step, ui, facts);
    hooks.parts(p, tokens);
    runtime::frame::PerViewport<runtime::wheel::State>::with(ctx, gui::ViewportId::ROOT,
                                                             [&](runtime::wheel::State& s) noexcept { out.takers = s.takers; });
  });
  return out;
}

BodyHooks hooks_of(const ContainerProps& props) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(props);
  h.height_given = true;  // the body fills the rectangle it is given
  return h;
}

ContainerProps scrolled(container::Bars bars, container::Axes axes = container::Axes::Vertical) {
  container::Scroll s;
  s.bars = bars;
  s.axes = axes;
  return ContainerProps{}.with_scroll(s).with_height_mode(contract::container::HeightMode::Frame);
}

// ---- Scroll parts ----

TEST(BodyParts, StripsAreAThirdOfTheViewAtMostAndOnlyWhenTheContentOverflows) {
  struct Case {
    float content;
    float view;
    float strip;  // 0: no strips
  };
  for (const Case& c : {Case{600.0F, 300.0F, 40.0F}, Case{300.4F, 300.0F, 0.0F}, Case{600.0F, 90.0F, 30.0F}}) {
    SCOPED_TRACE(c.content);
    BodyHooks h = hooks_of(scrolled(container::Bars::Strips));
    h.scroll.content = {200.0F, c.content};
    const Declared d = declare(h, {{0, 0}, {200, c.view}});
    EXPECT_EQ(d.find("body_scroll_y"), nullptr);  // strips stand for the vertical bar
    if (c.strip == 0.0F) {
      EXPECT_EQ(d.find("body_scroll_strip_back"), nullptr);
      EXPECT_EQ(d.find("body_scroll_strip_forward"), nullptr);
      continue;
    }
    EXPECT_EQ(d.rect("body_scroll_strip_back"), (gui::Rect{{0, 0}, {200, c.strip}}));
    EXPECT_EQ(d.rect("body_scroll_strip_forward"), (gui::Rect{{0, c.view - c.strip}, {200, c.view}}));
    // The visible range is the view less both strips: the offset stops there.
    h.scroll.y = 10000.0;
    (void)declare(h, {{0, 0}, {200, c.view}});
    EXPECT_DOUBLE_EQ(h.scroll.y, c.content - (c.view - 2.0F * c.strip));
  }
}

TEST(BodyParts, OffsetsAreClampedIntoTheScrollableRange) {
  struct Case {
    double want;
    double got;
  };
  for (const Case& c : {Case{500.0, 200.0}, Case{-3.0, 0.0}, Case{120.0, 120.0}, Case{std::nan(""), 0.0}}) {
    BodyHooks h = hooks_of(scrolled(container::Bars::Over));
    h.scroll.content = {200.0F, 500.0F};
    h.scroll.y = c.want;
    h.scroll.x = 40.0;  // vertical only: always 0
    (void)declare(h, {{0, 0}, {200, 300}});
    EXPECT_DOUBLE_EQ(h.scroll.y, c.got);
    EXPECT_DOUBLE_EQ(h.scroll.x, 0.0);
  }
}

TEST(BodyParts, ABarDeclaresTrackAndThumbAndTheBodyTakesTheWheel) {
  BodyHooks h = hooks_of(scrolled(container::Bars::Over));
  h.scroll.content = {200.0F, 600.0F};
  h.scroll.y = 150.0;
  const Declared d = declare(h, {{0, 0}, {200, 300}});
  ASSERT_NE(d.find("body_scroll_y"), nullptr);
  ASSERT_NE(d.find("body_scroll_y", 0), nullptr);
  EXPECT_EQ(d.find("body_scroll_x"), nullptr);
  ASSERT_EQ(d.step.scroll_bars.size(), 1U);
  const cx::ScrollBarDecl& bar = d.step.scroll_bars[0];
  EXPECT_TRUE(bar.vertical);
  EXPECT_DOUBLE_EQ(bar.max, 600.0);
  EXPECT_DOUBLE_EQ(bar.offset, 150.0);
  EXPECT_DOUBLE_EQ(bar.end, 450.0);
  // Half the content is visible, a quarter down: the thumb covers 75 .. 225 of the track.
  EXPECT_FLOAT_EQ(bar.thumb.min.y, 75.0F);
  EXPECT_FLOAT_EQ(bar.thumb.max.y, 225.0F);
  ASSERT_EQ(d.takers.size(), 1U);
  const auto& t = d.takers[0];
  EXPECT_EQ(t.owner, BODY);
  EXPECT_TRUE(t.vertical);
  EXPECT_FALSE(t.horizontal);
  EXPECT_FLOAT_EQ(t.notch.amount, 3.0F * 20.0F);  // three lines
  ASSERT_TRUE(t.room);
  EXPECT_FLOAT_EQ(t.room->positive.y, 150.0F);
  EXPECT_FLOAT_EQ(t.room->negative.y, 150.0F);
  EXPECT_TRUE(h.scroll.view_known);
  EXPECT_FLOAT_EQ(h.keyboard_step, 5.0F);

  // A positive delta moves the content down, toward its start: its room is the offset, and a
  // negative one has what is left below.
  h.scroll.y = 100.0;
  const Declared nearer_top = declare(h, {{0, 0}, {200, 300}});
  ASSERT_EQ(nearer_top.takers.size(), 1U);
  ASSERT_TRUE(nearer_top.takers[0].room);
  EXPECT_FLOAT_EQ(nearer_top.takers[0].room->positive.y, 100.0F);
  EXPECT_FLOAT_EQ(nearer_top.takers[0].room->negative.y, 200.0F);
}

TEST(BodyParts, ABodyWithoutBarsOrRoomDeclaresNoScrollPartsAndTakesNoWheel) {
  {
    BodyHooks h = hooks_of(scrolled(container::Bars::Strips).with_no_bars());
    h.scroll.content = {200.0F, 900.0F};
    const Declared d = declare(h, {{0, 0}, {200, 300}});
    EXPECT_TRUE(d.step.decls.decls.empty());
    EXPECT_TRUE(d.step.scroll_bars.empty());
    EXPECT_TRUE(d.takers.empty());
  }
  {
    // Content that fits: the bar is declared, but there is nothing for the wheel to move.
    BodyHooks h = hooks_of(scrolled(container::Bars::Over));
    h.scroll.content = {200.0F, 100.0F};
    const Declared d = declare(h, {{0, 0}, {200, 300}});
    EXPECT_NE(d.find("body_scroll_y"), nullptr);
    EXPECT_TRUE(d.takers.empty());
  }
}

// ---- Window-like bodies ----

overlay::props::Overlay anchored(overlay::place_request::Side side, overlay::place_request::Align align) {
  overlay::props::Overlay o;
  overlay::place_request::Anchored a;
  a.side = side;
  a.cross_align = align;
  o.place.kind = a;
  o.resizable = true;
  o.resize_edges = overlay::props::Edges::all();
  return o;
}

TEST(BodyParts, GripsStayOffPinnedEdges) {
  using overlay::place_request::Align;
  using overlay::place_request::Side;
  struct Case {
    Side side;
    Align align;
    std::vector<std::uint64_t> grips;
  };
  // Below its anchor, start-aligned: top and left stay put.
  for (const Case& c : {Case{Side::Below, Align::Start, {1, 3, 5}}, Case{Side::Above, Align::End, {0, 2, 4}},
                        Case{Side::End, Align::Start, {1, 3, 5}}}) {
    BodyHooks h = hooks_of(ContainerProps{}.with_mount(Mount::layer(anchored(c.side, c.align))));
    const Declared d = declare(h, {{100, 100}, {300, 250}});
    EXPECT_EQ(d.grips(), c.grips);
  }
  // A movable layer pins nothing: all eight, six points thick at the corners.
  auto o = anchored(Side::Below, Align::Start);
  o.movable = true;
  BodyHooks h = hooks_of(ContainerProps{}.with_mount(Mount::layer(o)));
  const Declared d = declare(h, {{100, 100}, {300, 250}});
  EXPECT_EQ(d.grips(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(d.rect("resize_grip", 4), (gui::Rect{{100, 100}, {106, 106}}));
  EXPECT_EQ(d.rect("resize_grip", 1), (gui::Rect{{294, 106}, {300, 244}}));
  EXPECT_EQ(d.find("resize_grip", 7)->cursor, (tovrin_behavior::cursor::Cursor{CursorIcon::ResizeSouthWest}));
}

TEST(BodyParts, AMovableLayerWithAHeaderDeclaresItsMoveBand) {
  overlay::props::Overlay o;
  o.movable = true;
  o.place.kind = overlay::place_request::Fixed{};
  container::HeaderRegion header;
  BodyHooks h = hooks_of(ContainerProps{}.with_mount(Mount::layer(o)).with_header(header));
  h.region_sizes.header = gui::Vec2{200.0F, 30.0F};
  const Declared d = declare(h, {{0, 0}, {200, 300}});
  const gui::Rect band = d.rect("move_band");
  EXPECT_FLOAT_EQ(band.height(), 30.0F);
  EXPECT_FLOAT_EQ(band.min.y, 6.0F);  // below the caption band of a movable layer
  EXPECT_EQ(d.find("move_band")->cursor, (tovrin_behavior::cursor::Cursor{CursorIcon::Grab}));
  // Not movable: no band.
  o.movable = false;
  BodyHooks fixed = hooks_of(ContainerProps{}.with_mount(Mount::layer(o)).with_header(header));
  fixed.region_sizes.header = gui::Vec2{200.0F, 30.0F};
  EXPECT_EQ(declare(fixed, {{0, 0}, {200, 300}}).find("move_band"), nullptr);
}

// ---- Native window regions ----

// A body's window in one of the ways the table below needs.
enum class Window : std::uint8_t {
  OwnFrame,           // the application draws the frame and sizes it: the body's band and grips act
  OwnFrameOsResizes,  // the application draws the frame, the platform resizes it: the band alone
  SystemFrame,        // the platform draws the frame and its own parts
};

struct NativeScene {
  const char* name;
  ContainerProps props;
  Window window = Window::OwnFrame;
  bool sizing = false;
};

// Declares the parts of a 400 x 300 body with a 30-point header in one pass and answers the window
// regions the next pass reads.
std::optional<runtime::windows::hit::CaptionRegions> window_regions(const NativeScene& scene) {
  tovrin_ui_testing::Harness h;
  runtime::windows::ShellInfo shell;
  shell.window.chrome = scene.window == Window::SystemFrame ? tovrin_host::target::WindowChrome::System
                                                            : tovrin_host::target::WindowChrome::Drawn;
  runtime::windows::install(h.ctx(), runtime::windows::Installation{.shell = shell});
  BodyHooks hooks = hooks_of(scene.props);
  hooks.region_sizes.header = gui::Vec2{400.0F, 30.0F};
  const auto tokens = test_tokens();
  const bool os_resizes = scene.window != Window::OwnFrame;
  h.frame([&](const gui::Context& ctx) {
    runtime::windows::with_record(ctx, gui::ViewportId::ROOT,
                                  [&](runtime::windows::Record& r) noexcept { r.os_resizes = os_resizes; });
    gui::UiBuilder b;
    b.max_rect = gui::Rect{{0, 0}, {400, 300}};
    if (scene.sizing) b.make_sizing_pass();
    gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("window page")}, gui::Id::make("window page"), b);
    cx::PartsStep step;
    cx::PartsCx::Facts facts;
    facts.rect = {{0, 0}, {400, 300}};
    facts.content = facts.rect;
    facts.id = BODY;
    cx::PartsCx p(step, ui, facts);
    hooks.parts(p, tokens);
  });
  std::optional<runtime::windows::hit::CaptionRegions> out;
  h.frame([&](const gui::Context& ctx) { out = runtime::windows::host::WindowHost(ctx).caption_regions(gui::ViewportId::ROOT); });
  return out;
}

TEST(BodyParts, ABodyInItsOwnFramedWindowHandsItsBandAndGripsToTheWindow) {
  using runtime::windows::hit::Move;
  using runtime::windows::hit::Resize;
  using runtime::windows::hit::WindowHit;
  using E = runtime::windows::hit::ResizeEdge;
  container::HeaderRegion title;
  title.role = container::HeaderRole::MoveWindow;  // the window's title area
  const ContainerProps content = ContainerProps{}.with_mount(Mount::window_content(overlay::props::Edges::all())).with_header(title);
  const ContainerProps right_bottom = ContainerProps{}.with_mount(Mount::window_content({.right = true, .bottom = true})).with_header(title);
  overlay::props::Overlay o;
  o.movable = true;
  o.resize_edges = overlay::props::Edges::all();
  o.place.kind = overlay::place_request::Fixed{};
  const ContainerProps layer = ContainerProps{}.with_mount(Mount::layer(o)).with_header(title);

  struct Probe {
    gui::Pos2 at;
    std::optional<WindowHit> all_edges;     // the window content resizable on every edge
    std::optional<WindowHit> right_bottom;  // resizable on the right and at the bottom only
    std::optional<WindowHit> os_resizes;    // the platform resizes the window: no grips
  };
  // Grips are 6 points thick and the band is the 30-point header; an edge wins over the band.
  const Probe probes[] = {
      {{200, 15}, Move{}, Move{}, Move{}},
      {{200, 1}, Resize{E::Top}, Move{}, Move{}},
      {{200, 299}, Resize{E::Bottom}, Resize{E::Bottom}, std::nullopt},
      {{1, 150}, Resize{E::Left}, std::nullopt, std::nullopt},
      {{399, 150}, Resize{E::Right}, Resize{E::Right}, std::nullopt},
      {{1, 1}, Resize{E::TopLeft}, Move{}, Move{}},
      {{399, 1}, Resize{E::TopRight}, Move{}, Move{}},
      {{1, 299}, Resize{E::BottomLeft}, std::nullopt, std::nullopt},
      {{399, 299}, Resize{E::BottomRight}, Resize{E::BottomRight}, std::nullopt},
      {{200, 150}, std::nullopt, std::nullopt, std::nullopt},
  };
  {
    const auto all = window_regions({"every edge", content});
    const auto some = window_regions({"right and bottom", right_bottom});
    const auto band = window_regions({"the platform resizes", content, Window::OwnFrameOsResizes});
    ASSERT_TRUE(all);
    ASSERT_TRUE(some);
    ASSERT_TRUE(band);
    for (const Probe& pr : probes) {
      SCOPED_TRACE(testing::Message() << pr.at.x << "," << pr.at.y);
      EXPECT_EQ(all->hit(pr.at), pr.all_edges);
      EXPECT_EQ(some->hit(pr.at), pr.right_bottom);
      EXPECT_EQ(band->hit(pr.at), pr.os_resizes);
    }
  }
  // No regions: in the toolkit's sizing pass, in a window the platform frames, and for a layer
  // inside the window, whose band and grips the framework moves itself.
  for (const NativeScene& scene : {NativeScene{"sizing pass", content, Window::OwnFrame, true},
                                   NativeScene{"system frame", content, Window::SystemFrame},
                                   NativeScene{"layer", layer}}) {
    EXPECT_FALSE(window_regions(scene)) << scene.name;
  }
}

// ---- Panes ----

TEST(BodyParts, APaneGripLiesOnTheInnerEdgeForTheReadingDirection) {
  using Side = mount::Pane::Side;
  struct Case {
    Side side;
    bool rtl;
    regions::Edge edge;
    gui::Rect band;
    CursorIcon cursor;
  };
  const gui::Rect r{{0, 0}, {100, 400}};
  using E = regions::Edge;
  for (const Case& c : {Case{Side::Start, false, E::Right, {{97, 0}, {100, 400}}, CursorIcon::ResizeHorizontal},
                        Case{Side::Start, true, E::Left, {{0, 0}, {3, 400}}, CursorIcon::ResizeHorizontal},
                        Case{Side::End, true, E::Right, {{97, 0}, {100, 400}}, CursorIcon::ResizeHorizontal},
                        Case{Side::Top, false, E::Bottom, {{0, 397}, {100, 400}}, CursorIcon::ResizeVertical},
                        Case{Side::Bottom, false, E::Top, {{0, 0}, {100, 3}}, CursorIcon::ResizeVertical}}) {
    mount::Pane pane;
    pane.side = c.side;
    BodyHooks h = hooks_of(ContainerProps{}.with_mount(Mount::pane(pane)));
    const Declared d = declare(h, r, c.rtl);
    EXPECT_EQ(h.grip_edge, c.edge);
    EXPECT_EQ(d.rect("pane_grip"), c.band);
    EXPECT_EQ(d.find("pane_grip")->cursor, (tovrin_behavior::cursor::Cursor{c.cursor}));
  }
  mount::Pane fixed;
  fixed.side = Side::Start;
  fixed.fixed_rect = r;
  BodyHooks h = hooks_of(ContainerProps{}.with_mount(Mount::pane(fixed)));
  EXPECT_EQ(declare(h, r).find("pane_grip"), nullptr);
  EXPECT_EQ(h.grip_edge, regions::NO_EDGE);
}

}  // namespace
}  // namespace body_parts_test
}  // namespace tovrin_ui_contract::contract::body
