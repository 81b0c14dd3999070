#pragma once
// The regions of a body (header, content, end column, footer), the rules between them, the room a
// side label adds, and the painting of rules and a pane's divider.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gui {
class Context;
class Ui;
class Painter;
}  // namespace gui

namespace tovrin_ui_contract::style::paint {
struct RuleLook;
}  // namespace tovrin_ui_contract::style::paint

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::body::regions {

// Rule thicknesses and the bands around the top rule, in points.
struct RuleBands {
  // `top_offset` is the lead band above the header, `top_rule` the rule above the header,
  // `top_gap` the gap after it, `header_rule` the rule below the header; `flow_start` is 1 when
  // the body starts its parent's flow, 0 when not, 2 when the parent does not say.
  static RuleBands of(const container::ContainerProps& props, const runtime::env::Env& env, std::uint8_t flow_start,
                      float pixels_per_point);

  float top_offset = 0.0F;
  float top_rule = 0.0F;
  float top_gap = 0.0F;
  float header_rule = 0.0F;
  float footer_rule = 0.0F;
  float end_rule = 0.0F;
  friend bool operator==(const RuleBands&, const RuleBands&) = default;
};

// The measured sizes of the regions, as far as known.
struct RegionSizes {
  std::optional<gui::Vec2> header{};
  std::optional<gui::Vec2> end{};
  gui::Vec2 reserved_footer{};
  friend bool operator==(const RegionSizes&, const RegionSizes&) = default;
};

// The side of a rectangle a rule is drawn along, or a pane's grip lies on.
enum class Edge : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3, None = 255 };
inline constexpr Edge NO_EDGE = Edge::None;

struct Rule {
  gui::Rect rect{};
  Edge edge = NO_EDGE;
  friend bool operator==(const Rule&, const Rule&) = default;
};

struct RegionRecord {
  std::array<Rule, 4> rules{};  // top, header, footer, end
  gui::Rect header{};
  gui::Rect content{};
  gui::Rect end{};
  gui::Rect footer{};
  float leftover = 0.0F;
  friend bool operator==(const RegionRecord&, const RegionRecord&) = default;
};

// The header's parts of a body by their two boundaries: where the header band begins and ends,
// measured from the frame's top for a header above the content, or from the frame's start edge in
// the reading direction for a header beside it. Relative to the frame, so scrolling moves neither.
struct HeaderParts {
  float start = 0.0F;
  float end = 0.0F;
  static HeaderParts of(gui::Rect frame, gui::Rect header, bool beside, bool right_to_left);
  friend bool operator==(HeaderParts, HeaderParts) = default;
};

// Keeps both boundaries of the body's header parts in the viewport's layout memory; true when
// either moved by more than half a physical pixel since the last pass, in which case layout memory
// asks for another pass.
bool boundary(const gui::Context& ctx, gui::Id body, const HeaderParts& parts);

// Spans of the named regions of a body, in this order.
inline constexpr std::array<std::string_view, 6> REGION_NAMES{"body", "header", "footer", "end", "controls", "extent"};

// A divider of `width` points drawn in whole physical pixels, at least one; in points.
float rule_thickness(float width, float pixels_per_point);
// A rule coordinate on the pixel grid: an odd pixel count centres on a pixel centre.
float snap_rule(float at, float thickness, float pixels_per_point);

// The extra (width, height) a label adds around a body.
gui::Vec2 label_extra_of(gui::Rect outer, gui::Rect body, gui::Rect label, bool label_at_start);

// Premultiplied rule colour and stroke as the rules paint them.
void paint_rules(gui::Ui& ui, const runtime::env::Env& env, std::span<const Rule> rules);
void paint_rules_with(const gui::Painter& painter, const style::paint::RuleLook& look, std::span<const Rule> rules);
// The divider on a pane's inner edge, when its props ask for one.
void paint_edge_rule(gui::Ui& ui, const container::ContainerProps& props, const runtime::env::Env& env,
                     gui::Rect pane);

}  // namespace tovrin_ui_contract::contract::body::regions
