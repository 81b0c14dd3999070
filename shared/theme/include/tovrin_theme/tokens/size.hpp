/*
 * Holds the measurements of a theme as nested records of floats, under three roots that Tokens
 * keeps side by side: SpaceTokens, SizeTokens and StrokeTokens. They are passive data: each number
 * starts at 0, and nothing here clamps values or checks that a small step is below a large one.
 * Comparison is exact, float by float, so two sets that differ only by rounding are unequal.
 * Printing goes from the root down through each nested record's own operator.
 */
#pragma once
// Component sizes, spacing and stroke widths of a resolved theme, in logical points.

#include <ostream>

#include "tovrin_theme/detail/record.hpp"

namespace tovrin_theme::tokens::size {

// Shared by SizeTokens::control and by the field and number members of LengthSizes, so a step
// added here appears in all three places.
struct ControlSizes {
  float sm = 0;
  float md = 0;

  friend bool operator==(const ControlSizes&, const ControlSizes&) = default;
};
// Here and in the records below, the macro's list has to name each field again; one left out
// compiles and compares but is absent from the printed text.
TOVRIN_THEME_PRINTABLE(ControlSizes, sm, md)

struct IconSizes {
  float sm = 0;
  float md = 0;
  float lg = 0;
  float glyph_sm = 0;
  float glyph_md = 0;

  friend bool operator==(const IconSizes&, const IconSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(IconSizes, sm, md, lg, glyph_sm, glyph_md)

struct RailSizes {
  float width = 0;
  float button = 0;

  friend bool operator==(const RailSizes&, const RailSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(RailSizes, width, button)

struct BarSizes {
  float title = 0;
  float tab = 0;
  float tab_large = 0;
  float status = 0;
  float options = 0;
  float options_narrow = 0;
  float column = 0;

  friend bool operator==(const BarSizes&, const BarSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(BarSizes, title, tab, tab_large, status, options, options_narrow, column)

struct ThumbSamples {
  float sm = 0;
  float md = 0;
  float lg = 0;

  friend bool operator==(const ThumbSamples&, const ThumbSamples&) = default;
};
TOVRIN_THEME_PRINTABLE(ThumbSamples, sm, md, lg)

struct ThumbSizes {
  float sm = 0;
  float md = 0;
  float lg = 0;
  float card = 0;
  // A second set of sm, md and lg beside the three above: thumb.sm and thumb.sample.sm are
  // separate values and neither is derived from the other.
  ThumbSamples sample{};

  friend bool operator==(const ThumbSizes&, const ThumbSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(ThumbSizes, sm, md, lg, card, sample)

struct HandleSizes {
  float sm = 0;
  float md = 0;
  float ring = 0;

  friend bool operator==(const HandleSizes&, const HandleSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(HandleSizes, sm, md, ring)

struct HitSizes {
  float slop = 0;
  float target = 0;
  float edge = 0;

  friend bool operator==(const HitSizes&, const HitSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(HitSizes, slop, target, edge)

struct PlotSizes {
  float width = 0;
  float height = 0;

  friend bool operator==(const PlotSizes&, const PlotSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(PlotSizes, width, height)

struct LengthSizes {
  // Two-step sizes, unlike track and short_, which are single lengths.
  ControlSizes field{};
  float track = 0;
  float short_ = 0;  // `short` is a keyword
  ControlSizes number{};

  friend bool operator==(const LengthSizes&, const LengthSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(LengthSizes, field, track, short_, number)

struct RowSizes {
  float text = 0;
  float menu = 0;

  friend bool operator==(const RowSizes&, const RowSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(RowSizes, text, menu)

struct RampSizes {
  float bar = 0;
  // Not the same value as SizeTokens::groove; setting one leaves the other unchanged.
  float groove = 0;

  friend bool operator==(const RampSizes&, const RampSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(RampSizes, bar, groove)

struct PointerTipOffset {
  float x = 0;
  float y = 0;

  friend bool operator==(const PointerTipOffset&, const PointerTipOffset&) = default;
};
TOVRIN_THEME_PRINTABLE(PointerTipOffset, x, y)

struct FloatSizes {
  float width = 0;
  float height = 0;

  friend bool operator==(const FloatSizes&, const FloatSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(FloatSizes, width, height)

struct WindowSizes {
  // A record around a single float gives the value a qualified name, window.cascade, and leaves
  // room for more fields without renaming it. PaneSizes and DockColumnSizes follow the same form.
  float cascade = 0;

  friend bool operator==(const WindowSizes&, const WindowSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(WindowSizes, cascade)

struct PaneSizes {
  float least = 0;

  friend bool operator==(const PaneSizes&, const PaneSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(PaneSizes, least)

struct DockColumnSizes {
  // Read as dock.column in SizeTokens; bar.column and page.column are different numbers.
  float column = 0;

  friend bool operator==(const DockColumnSizes&, const DockColumnSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(DockColumnSizes, column)

struct DialogSizes {
  float least = 0;
  float wrap = 0;
  float button = 0;
  float button_height = 0;
  float side_button = 0;

  friend bool operator==(const DialogSizes&, const DialogSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(DialogSizes, least, wrap, button, button_height, side_button)

struct PageGaps {
  // Reached as page.gap. These are distinct from the general Gaps record under SpaceTokens, even
  // where a name such as section occurs in both.
  float title = 0;
  float lead = 0;
  float actions = 0;
  float section = 0;
  float heading = 0;
  float link = 0;

  friend bool operator==(const PageGaps&, const PageGaps&) = default;
};
TOVRIN_THEME_PRINTABLE(PageGaps, title, lead, actions, section, heading, link)

struct PageSizes {
  float column = 0;
  float margin = 0;
  float action = 0;
  float button = 0;
  float button_side = 0;
  PageGaps gap{};
  // A size of its own; the spacing value with the same name is gap.link.
  float link = 0;

  friend bool operator==(const PageSizes&, const PageSizes&) = default;
};
TOVRIN_THEME_PRINTABLE(PageSizes, column, margin, action, button, button_side, gap, link)

struct SizeTokens {
  ControlSizes control{};
  // Rail, dialog and page sizes each have a button field too. The four are independent, so a
  // change here does not reach the other three.
  float button = 0;
  IconSizes icon{};
  RailSizes rail{};
  BarSizes bar{};
  float panel_header = 0;
  float popup_min = 0;
  ThumbSizes thumb{};
  HandleSizes handle{};
  HitSizes hit{};
  float checker = 0;
  PlotSizes plot{};
  LengthSizes length{};
  RowSizes row{};
  float groove = 0;
  RampSizes ramp{};
  PointerTipOffset pointer_tip{};
  FloatSizes float_{};
  WindowSizes window{};
  PaneSizes pane{};
  DockColumnSizes dock{};
  DialogSizes dialog{};
  PageSizes page{};

  friend bool operator==(const SizeTokens&, const SizeTokens&) = default;
};
// `float` is a keyword, so that field is `float_` in code and "float" in print and in size-set paths.
inline std::ostream& operator<<(std::ostream& os, const SizeTokens& v) {
  // All 23 fields are listed by hand, in declaration order. A field added to the struct needs a
  // line here as well, and the compiler will not point out a missing one. Nested records such as
  // icon print through their own operators.
  return detail::RecordPrinter(os, "SizeTokens")
      .field("control", v.control)
      .field("button", v.button)
      .field("icon", v.icon)
      .field("rail", v.rail)
      .field("bar", v.bar)
      .field("panel_header", v.panel_header)
      .field("popup_min", v.popup_min)
      .field("thumb", v.thumb)
      .field("handle", v.handle)
      .field("hit", v.hit)
      .field("checker", v.checker)
      .field("plot", v.plot)
      .field("length", v.length)
      .field("row", v.row)
      .field("groove", v.groove)
      .field("ramp", v.ramp)
      .field("pointer_tip", v.pointer_tip)
      .field("float", v.float_)
      .field("window", v.window)
      .field("pane", v.pane)
      .field("dock", v.dock)
      .field("dialog", v.dialog)
      .field("page", v.page)
      .finish();
}

struct Gaps {
  float tight = 0;
  float inline_ = 0;
  float row = 0;
  float stack = 0;
  float item = 0;
  float section = 0;
  // The gaps between cards have their own pair of values, separate from row and the other general
  // gaps above.
  float card_column = 0;
  float card_row = 0;

  friend bool operator==(const Gaps&, const Gaps&) = default;
};
// `inline` is a keyword: `inline_` in code, "inline" in print and in size-set paths.
inline std::ostream& operator<<(std::ostream& os, const Gaps& v) {
  // Written by hand for the sake of one name; the other seven fields print under the names they
  // have in code. Keep it in step with the struct.
  return detail::RecordPrinter(os, "Gaps")
      .field("tight", v.tight)
      .field("inline", v.inline_)
      .field("row", v.row)
      .field("stack", v.stack)
      .field("item", v.item)
      .field("section", v.section)
      .field("card_column", v.card_column)
      .field("card_row", v.card_row)
      .finish();
}

struct Pads {
  float control = 0;
  float regular = 0;
  float dialog = 0;
  float roomy = 0;
  float chip = 0;
  float segment = 0;

  friend bool operator==(const Pads&, const Pads&) = default;
};
TOVRIN_THEME_PRINTABLE(Pads, control, regular, dialog, roomy, chip, segment)

struct Insets {
  float screen = 0;
  float page_side = 0;
  // Separate from PageSizes::margin, which sits under Tokens::size, whereas this one is reached
  // through Tokens::space.
  float page_margin = 0;
  float page_gap = 0;

  friend bool operator==(const Insets&, const Insets&) = default;
};
TOVRIN_THEME_PRINTABLE(Insets, screen, page_side, page_margin, page_gap)

struct SpaceTokens {
  // Gaps, pads and insets stay in separate records, so names may repeat between them: pad.control
  // exists beside size.control without a clash.
  Gaps gap{};
  Pads pad{};
  Insets inset{};

  friend bool operator==(const SpaceTokens&, const SpaceTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(SpaceTokens, gap, pad, inset)

struct StrokeTokens {
  float thin = 0;
  float medium = 0;
  float thick = 0;
  float heavy = 0;
  float focus = 0;
  // The dash length and the space after it are stored apart, so a dash pattern needs both values.
  float dash = 0;
  float dash_gap = 0;
  // A stroke width, a single float, whereas SizeTokens::icon is a record of icon dimensions.
  float icon = 0;

  friend bool operator==(const StrokeTokens&, const StrokeTokens&) = default;
};
TOVRIN_THEME_PRINTABLE(StrokeTokens, thin, medium, thick, heavy, focus, dash, dash_gap, icon)

}  // namespace tovrin_theme::tokens::size
