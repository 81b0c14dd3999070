#pragma once
// The settings of a container component: where its body runs, how its children are laid out, and
// the header, footer and end regions, scrolling, padding and gaps around them. A plain value with
// the defaults of the plain layout containers; a run clones it into a shared read-only record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovrin_ui_contract/contract/body/mount.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/env/overrides.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::container {

using body::mount::Mount;
// How a body places its children, a row's placement and a grid's columns.
using layout::body::BodyLayout;
using layout::body::RowPlacement;
using layout::body::Track;
using layout::body::TrackKind;

// What a header band does beyond showing its content: nothing more, move the native window it
// tops, or reorder the section it heads.
enum class HeaderRole : std::uint8_t { Plain = 0, MoveWindow = 1, Reorder = 2 };

// A band above (or beside) the body. Bytes in declaration order.
struct HeaderRegion {
  bool rule = false;            // a rule below the header
  bool top_rule = false;        // a rule above the header
  bool side = false;            // a column at the content's start side
  std::uint8_t pad = 0;         // the padding at the header's start and end, on the padding scale
  HeaderRole role = HeaderRole::Plain;
  std::optional<std::pair<bool, std::uint8_t>> gutters{};  // present: the header reaches into the gutters
  bool keep_width = false;      // the header's content keeps the width it measured last, at the end
  std::optional<std::uint8_t> gap{};  // the header gap on the gap scale

  bool rule_below() const { return rule; }
  bool rule_above() const { return top_rule; }
  bool beside() const { return side; }
  friend bool operator==(const HeaderRegion&, const HeaderRegion&) = default;
};

// Where a footer goes: below the content, at the bottom or the top of the end column (only with an
// end region; else below), or docked outside the region layout, which keeps no room for it.
enum class FooterPlace : std::uint8_t { Below = 0, EndBottom = 1, EndTop = 2, Docked = 3 };

// A band below the body (or in the end column). Bytes in declaration order.
struct FooterRegion {
  bool rule = false;        // a rule above the footer
  bool label_room = false;  // the label step leaves room for the footer
  FooterPlace place = FooterPlace::Below;
  std::uint8_t pad = 0;     // the footer's padding on the padding scale
  std::optional<std::uint8_t> gap{};  // the space between body and footer on the gap scale

  bool in_end_column() const { return place == FooterPlace::EndBottom || place == FooterPlace::EndTop; }
  friend bool operator==(const FooterRegion&, const FooterRegion&) = default;
};

// The column beside the content, after it in reading order.
struct EndRegion {
  bool spans = false;    // the end column runs beside content and footer
  bool rule = false;     // a rule between content and end column
  bool fitting = false;  // measured by fitting sweeps
  std::uint8_t gap = 0;  // the gap before the end column on the gap scale

  bool spans_footer() const { return spans; }
  friend bool operator==(EndRegion, EndRegion) = default;
};

// Where a scrolling body's bars go: over the content, as back and forward strips (no vertical
// bar), or in gutters beside the content; the view reserves nothing in any of them.
enum class Bars : std::uint8_t { Over = 0, Strips = 1, Gutters = 2 };
enum class Axes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

struct Scroll {
  // A wheel notch scrolls lines of the body text or points; `None`: no scroll setting.
  enum class Kind : std::uint32_t { Lines, Points, None };
  Kind kind = Kind::Lines;
  float value = 3.0F;
  bool follow_end = false;  // a body scrolled to its end stays there as its content grows
  Axes axes = Axes::Vertical;
  Bars bars = Bars::Over;

  bool horizontal() const { return axes != Axes::Vertical; }
  bool vertical() const { return axes != Axes::Horizontal; }
  // The float compares as a number: a NaN never equals.
  friend bool operator==(const Scroll&, const Scroll&) = default;
};

// The open state of a collapsible body.
struct Open {
  bool initially = false;
  bool animated = false;
  friend bool operator==(Open, Open) = default;
};

// The size token a body's least width is: a popup's, a dialog's least (also with its wrap width), a
// dialog button's or side button's, a number of rails (`count`) or five, or a dock column.
enum class LeastToken : std::uint8_t {
  PopupMin = 0,
  DialogLeast = 1,
  DialogButton = 2,
  DialogSideButton = 3,
  Rails = 4,
  DialogWrapped = 5,
  FiveRails = 6,
  DockColumn = 7,
};

// The least width of a body as a size token.
struct LeastExtent {
  LeastToken step = LeastToken::PopupMin;
  std::uint8_t count = 1;  // with `Rails`: how many
  friend bool operator==(LeastExtent, LeastExtent) = default;
};

// The axes a body's padding applies on.
enum class PadAxes : std::uint8_t { Both = 0, Vertical = 1, Horizontal = 2 };
// Which gutters a scrolling body keeps: beside and below its content, below only, or beside only.
enum class GutterSides : std::uint8_t { Both = 0, Bottom = 1, Side = 2 };

// Region layout's height rule for in-flow bodies: fill the given frame, fill the room below, or
// follow the content (which also follows the width).
enum class HeightMode : std::uint8_t { Frame, Room, Content };

// A collapsible body: whether a closed body keeps its measure.
struct Collapsible {
  bool keep_measure = false;
  friend bool operator==(Collapsible, Collapsible) = default;
};

// The widths a side label takes, in the order of the label-width table of the style.
enum class SideLabelWidth : std::uint8_t {
  Short = 0,
  Track = 1,
  FieldSmall = 2,
  FieldMedium = 3,
  Units = 4,          // `factor` label units
  TrackAndField = 5,  // the track width and the small field width added
  FiveUnits = 6,
  Number = 7,
};

// The width a side label takes: one of the label-column widths, or `factor` label units.
struct SideLabelKind {
  SideLabelWidth kind = SideLabelWidth::Short;
  std::uint8_t factor = 1;
  // Only the scaled kind compares its factor.
  friend bool operator==(SideLabelKind a, SideLabelKind b) {
    return a.kind == b.kind && (a.kind != SideLabelWidth::Units || a.factor == b.factor);
  }
};

// Values installed in the children's environment scope when present.
struct ChildValues {
  std::optional<bool> first{};
  std::optional<bool> second{};
  std::optional<std::uint64_t> value{};
  friend bool operator==(const ChildValues&, const ChildValues&) = default;
};

// A body drawn scaled about a point, in its own layer.
struct Transform {
  float scale = 1.0F;
  float x = 0.0F;
  float y = 0.0F;
  friend bool operator==(Transform, Transform) = default;
};

struct Words7 {
  std::uint64_t w[7]{};
  friend bool operator==(const Words7&, const Words7&) = default;
};
struct Words5 {
  std::uint64_t w[5]{};
  friend bool operator==(const Words5&, const Words5&) = default;
};

// The gap scale shared by spacing, header, end and content gaps (0..14).
enum Gap : std::uint8_t {
  GAP_NONE = 0,
  GAP_ROW = 1,
  GAP_TIGHT = 2,
  GAP_STACK = 3,
  GAP_ITEM = 4,
  GAP_SECTION = 5,
  GAP_CARD_COLUMN = 6,
  GAP_CARD_ROW = 7,
  GAP_INLINE = 8,
  GAP_PAGE_TITLE = 9,
  GAP_PAGE_LEAD = 10,
  GAP_PAGE_ACTIONS = 11,
  GAP_PAGE_SECTION = 12,
  GAP_PAGE_HEADING = 13,
  GAP_PAGE_LINK = 14,
};

// The content sits in a menu: a menu sets it for its content, replacing any value from outside, and
// a divider takes its menu form under it. It keys memos and styles nothing; absent counts as false.
struct InMenu {
  bool value = false;
  static void write_key(const InMenu& v, runtime::env::app_values::KeySink sink) {
    runtime::env::app_values::write_le(sink, v.value ? 1 : 0, 1);
  }
  friend bool operator==(InMenu, InMenu) = default;
};
bool in_menu(const runtime::env::Env& env);

struct ContainerProps {
  Mount mount{};
  BodyLayout layout{};
  std::uint8_t pad = 0;
  PadAxes pad_axes = PadAxes::Both;
  props::Fill width_fill = props::Fill::None;
  std::optional<Scroll> scroll{};
  bool no_scroll = false;
  std::optional<HeaderRegion> header{};
  std::optional<FooterRegion> footer{};
  std::optional<EndRegion> end_region{};
  std::optional<props::Label> label{};
  std::optional<props::Label> second_label{};
  std::optional<runtime::env::overrides::ThemeScope> theme_scope{};
  std::optional<label::props::SideLabel> side_label{};
  std::optional<label::props::LabelScheme> label_scheme{};
  std::optional<std::string_view> instance_scope{};
  std::optional<Open> open{};
  std::optional<Collapsible> collapsible{};
  std::optional<SideLabelKind> side_label_kind{};
  std::optional<LeastExtent> least_extent{};
  std::optional<std::uint8_t> fit_rank{};
  bool arena = false;  // the body senses its members' parts as an arena of its own
  runtime::toolkit::access::node::Live live = runtime::toolkit::access::node::Live::None;
  bool in_bar_check = false;
  bool settles = false;
  std::optional<bool> outline{};
  ChildValues child_values{};
  std::optional<Transform> transform{};
  std::optional<Words7> roving{};
  std::optional<Words7> position{};  // index, size, level, columns, each + 1 (0: unset)
  Words5 focus{};
  std::uint64_t memory_owner = 0;
  std::optional<float> room_height{};
  std::optional<std::string> open_key{};
  std::uint8_t spacing = GAP_ROW;
  // Read by region layout, scrolling and measuring.
  bool no_bars = false;
  std::uint8_t gutter = 0;        // 0 none, 2..5 size tokens, 6 2.5 x choice 5, else the base gap
  GutterSides gutter_side = GutterSides::Both;
  HeightMode height_mode = HeightMode::Frame;
  bool capped = false;            // a given height caps the body
  bool edge_rule = false;         // a pane draws a rule on its inner edge
  std::optional<float> fixed_height{};
  std::optional<float> extent_float{};  // handed to the measured body run
  bool line_off = false;          // with the measuring input's flag, clears the line flag
  bool clip = false;              // without a transform: clip the body run to its rectangle
  std::optional<std::uint8_t> content_gap{};  // on the gap scale
  std::optional<std::uint8_t> row_first{};
  std::optional<std::uint8_t> row_second{};

  // Chainable setters for the settings components set most.
  ContainerProps& with_mount(Mount m) { mount = std::move(m); return *this; }
  ContainerProps& with_layout(BodyLayout l) { layout = std::move(l); return *this; }
  ContainerProps& with_pad(std::uint8_t step, PadAxes axes = PadAxes::Both) { pad = step; pad_axes = axes; return *this; }
  ContainerProps& with_fill(props::Fill fill) { width_fill = fill; return *this; }
  ContainerProps& with_scroll(Scroll s) { scroll = s; return *this; }
  ContainerProps& without_scroll() { no_scroll = true; return *this; }
  ContainerProps& with_header(HeaderRegion h) { header = h; return *this; }
  ContainerProps& with_footer(FooterRegion f) { footer = f; return *this; }
  ContainerProps& with_end(EndRegion e) { end_region = e; return *this; }
  ContainerProps& with_spacing(std::uint8_t gap) { spacing = gap; return *this; }
  ContainerProps& with_gutter(std::uint8_t size, GutterSides side = GutterSides::Both) { gutter = size; gutter_side = side; return *this; }
  ContainerProps& with_no_bars() { no_bars = true; return *this; }
  ContainerProps& with_open(Open o) { open = o; return *this; }
  ContainerProps& with_open_key(std::string key) { open_key = std::move(key); return *this; }
  ContainerProps& with_height_mode(HeightMode mode) { height_mode = mode; return *this; }
  ContainerProps& with_edge_rule() { edge_rule = true; return *this; }

  // The overlay settings of a `Layer` or `Window` mount.
  const overlay::props::Overlay* overlay() const;
  const body::mount::Pane* pane() const;
  bool window_like() const;
  // Scrolls at all: its own setting, else an overlay whose settings scroll by default.
  bool scrolls() const;
};

}  // namespace tovrin_ui_contract::contract::container
