// Region rules as the GPU renderer draws them headless: a body with a top rule, a header rule, an
// end column with its rule and a footer with its rule, laid out left to right and right to left,
// at one and two pixels per point.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/output.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_contract/style/paint.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "golden.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_rules_render_test {
namespace {

// Sizes in points. Each half of the width takes one body, inset by 4 points on its sides, so both
// bodies are 112 wide and 92 high.
constexpr float W = 240.0F;
constexpr float H = 100.0F;

// Gaps and rule thicknesses are set here by hand, so the picture does not depend on a measuring
// pass. The props say which regions have a rule, and `rules` says how thick it is.
BodyHooks body() {
  ContainerProps p;
  p.with_header(container::HeaderRegion{.rule = true, .top_rule = true})
      .with_footer(container::FooterRegion{.rule = true, .place = container::FooterPlace::EndBottom})
      .with_end(container::EndRegion{.rule = true});
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  h.width_given = true;
  h.height_given = true;
  h.header_gap = 6;
  h.end_gap = 4;
  h.rules = {.top_offset = 4, .top_rule = 1, .top_gap = 4, .header_rule = 1, .footer_rule = 1, .end_rule = 1};
  return h;
}

gui::ColorImage render(float zoom) {
  // The surface is sized in physical pixels: 240 x 100 at zoom 1 and 480 x 200 at zoom 2. If it
  // cannot be made, the reason is reported as a failure and an empty image goes back.
  auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(W * zoom), static_cast<std::uint32_t>(H * zoom));
  if (!surface) {
    ADD_FAILURE() << surface.error();
    return {};
  }
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  const BodyHooks hooks = body();
  const regions::RegionSizes sizes{.header = gui::Vec2{100, 16}, .end = gui::Vec2{30, 40}, .reserved_footer = gui::Vec2{30, 14}};
  gui::ColorImage image;
  // The output of both frames goes to the surface, and the image of the second is the one
  // returned.
  for (int i = 0; i < 2; ++i) {
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        const runtime::env::Env env = runtime::env::Env::of(ui);
        const auto& t = *env.inherited().tokens->tokens;
        ui.painter().rect_filled({{0, 0}, {W, H}}, {}, runtime::theme::color::token(t, runtime::theme::color::ColorToken::SurfacePanel));
        const gui::Rect left{{4, 4}, {W / 2 - 4, H - 4}};
        const gui::Rect right{{W / 2 + 4, 4}, {W - 4, H - 4}};
        // Both directions land in one picture: x from 4 to 116 runs left to right, x from 124 to
        // 236 right to left, with the same hooks and region sizes.
        for (const auto& [frame, rtl] : {std::pair{left, false}, std::pair{right, true}}) {
          const auto r = hooks.regions(frame, rtl, sizes, 0, 0, frame.width(), frame.height(), true);
          regions::paint_rules(ui, env, r.rules);
        }
      });
    });
    // The panel colour was painted over the whole area before, so a pixel in this magenta shows a
    // place that nothing covered.
    image = surface->render(out, gui::Color32{255, 0, 255, 255});
  }
  return image;
}

TEST(BodyRulesRender, BothDirectionsAtOneAndTwoPixelsPerPoint) {
  golden::expect_matches_golden(render(1.0F), "body_rules_1x");
  golden::expect_matches_golden(render(2.0F), "body_rules_2x");
}

// The line segments painted in one frame on the test's layer.
std::vector<gui::shape::LineSegment> painted(float zoom, bool rtl,
                                             const std::function<void(gui::Ui&, const runtime::env::Env&)>& paint) {
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  const gui::LayerId layer{gui::Order::Foreground, gui::Id::make("body_rules_render_test.lines")};
  std::vector<gui::shape::LineSegment> out;
  const auto frame = h.frame([&](const gui::Context& ctx) {
    gui::UiBuilder b;
    b.max_rect = gui::Rect{{0, 0}, {W, H}};
    // The layout is the one way `rtl` reaches the code under test; the painting callback is not
    // told the direction.
    b.layout = rtl ? gui::Layout::right_to_left() : gui::Layout::left_to_right();
    gui::Ui ui(ctx, layer, gui::Id::make("lines"), std::move(b));
    paint(ui, runtime::env::Env::of(ui));
  });
  for (const auto& l : frame.layers) {
    // The layer has an id of its own, so lines that other layers paint are not counted.
    if (l.layer != layer) continue;
    for (const auto& c : l.shapes) {
      // Shapes of other kinds are passed over, so a rule painted as a filled rectangle would count
      // as no line. The coordinates are in points, whatever the zoom.
      if (const auto* seg = std::get_if<gui::shape::LineSegment>(&c.shape.v)) out.push_back(*seg);
    }
  }
  return out;
}

TEST(BodyRulesRender, PaneEdgeRuleOnTheInnerEdge) {
  using Side = mount::Pane::Side;
  struct Case {
    Side side;
    bool rtl;
    bool on;
    const char* where;  // the edge the line lies along, "" none
  };
  // The rule lies on the edge that faces the rest of the window. A start pane stands at the left
  // in a left-to-right layout, so its rule is on the right; right to left turns that round. A
  // central pane has no such edge, and `edge_rule` off paints nothing.
  const Case cases[] = {
      {Side::Start, false, true, "right"}, {Side::Start, true, true, "left"}, {Side::End, false, true, "left"},
      {Side::Top, false, true, "bottom"},  {Side::Bottom, false, true, "top"}, {Side::Central, false, true, ""},
      {Side::Start, false, false, ""},
  };
  const gui::Rect pane{{20, 10}, {120, 90}};
  for (const Case& c : cases) {
    mount::Pane p;
    p.side = c.side;
    ContainerProps props;
    props.with_mount(mount::Mount::pane(p));
    props.edge_rule = c.on;
    const auto lines = painted(1.0F, c.rtl, [&](gui::Ui& ui, const runtime::env::Env& env) {
      regions::paint_edge_rule(ui, props, env, pane);
    });
    const std::string where = c.where;
    if (where.empty()) {
      EXPECT_TRUE(lines.empty()) << int(c.side);
      continue;
    }
    ASSERT_EQ(lines.size(), 1U) << where;
    const auto& l = lines[0];
    const bool vertical_line = where == "right" || where == "left";
    // The line's centre lies half a point inside the pane {20, 10} .. {120, 90}, so that a stroke
    // of one point stays within it: 120 - 0.5 = 119.5 on the right and 10 + 0.5 = 10.5 at the top.
    const float want = where == "right" ? 119.5F : where == "left" ? 20.5F : where == "bottom" ? 89.5F : 10.5F;
    EXPECT_NEAR(vertical_line ? l.from.x : l.from.y, want, 0.01F) << where;
  }
}

// At zoom 2 a stroke of 0.2 points is 0.4 pixels, which becomes one whole pixel, 0.5 points. The
// rule's top edge is at y = 10, so that pixel covers 10 .. 10.5 and its centre is 10.25.
TEST(BodyRulesRender, ThinRulesRoundUpToOnePixelOnAPixelCentre) {
  const auto lines = painted(2.0F, false, [](gui::Ui& ui, const runtime::env::Env& env) {
    // A copy, because the environment's tokens are shared and one stroke value has to change.
    auto tokens = std::make_shared<tovrin_theme::tokens::Tokens>(*env.inherited().tokens->tokens);
    tokens->stroke.thin = 0.2F;
    const auto look = style::paint::rule_look(*tokens, style::paint::RuleKind::Divider);
    const regions::Rule rule{{{0, 10}, {100, 11}}, regions::Edge::Top};
    regions::paint_rules_with(ui.painter(), look, std::span<const regions::Rule>(&rule, 1));
  });
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_FLOAT_EQ(lines[0].stroke.width, 0.5F);
  EXPECT_FLOAT_EQ(lines[0].from.y, 10.25F) << "the pixel centre";
}

}  // namespace
}  // namespace body_rules_render_test
}  // namespace tovrin_ui_contract::contract::body
