/*
 * Ties dotted paths to fields of a SizeBase and uses that tie to check size sets. leaves() walks a
 * fixed table and turns each row into a Leaf that points into the caller's SizeBase; validate()
 * reads through those pointers to test ranges, and calls cross_rules() only when no fault has been
 * found so far. cross_rules() looks numbers up by path through value_at() and compares them in
 * pairs. The built-in sets take another route: get() parses embedded text with read_builtin() on
 * first use and hands out a reference to one shared static set per variant.
 */
#include "sizes.hpp"

#include <cmath>
#include <mutex>

#include <tovrin_log/log.hpp>

#include "builtin_sizes.hpp"
#include "format_sizes.hpp"

namespace tovrin_theme::sizes {

namespace {

using tokens::type_motion::FontSlot;

// Selects which LeafSlot alternative leaves() builds. Number and Length both bind to a float, so
// the pointer in Ref can't tell them apart and the row has to state the kind.
enum class LeafKind { Number, Length, Font, Edge };
using Ref = std::variant<float*, FontSlot*, tokens::Edge*>;

// What is known about a leaf without a SizeBase at hand. The table is declared with LEAF_COUNT
// entries: an extra row fails to compile, but a dropped row compiles and leaves a zeroed last
// entry whose null bind leaves() would call. Adding or removing a row therefore means changing
// LEAF_COUNT in the same step. Row order is also the order in which validate() reports range
// faults.
struct LeafRow {
  // Matched by exact text in value_at(), so renaming a path also means renaming it in ORDER_RULES
  // or TEXT_ROLES where it is used. Paths follow the field names except where a field would be a
  // C++ keyword: base.size.length.short binds length.short_, and inline_ and float_ work the same
  // way. The view points at a string literal, so the copy held by a Leaf stays valid for the whole
  // run.
  std::string_view path;
  // Must agree with the pointer type that bind returns: float* for Number and Length, FontSlot*
  // for Font, tokens::Edge* for Edge. A mismatch compiles, and std::get in leaves() then throws
  // std::bad_variant_access.
  LeafKind kind;
  // validate() applies the bounds to Number and Length rows alone. Many lower bounds are above
  // zero, so a freshly zeroed SizeBase does not pass: base.size.control.sm needs at least 16.
  float least;
  // For a Length row this caps ordinary values only: base.radius.pill takes 0 to 64, or exactly
  // tokens::FULL_RADIUS.
  float greatest;
  // Returns the address of the field inside the SizeBase passed in. A plain function pointer
  // accepts only lambdas without captures, so the table depends on no particular object and the
  // same row serves any SizeBase.
  Ref (*bind)(SizeBase&);
};

// clang-format off
const LeafRow LEAF_ROWS[LEAF_COUNT] = {
    {"base.size.control.sm", LeafKind::Number, 16.0f, 48.0f, [](SizeBase& b) { return Ref{&b.size.control.sm}; }},
    {"base.size.control.md", LeafKind::Number, 16.0f, 48.0f, [](SizeBase& b) { return Ref{&b.size.control.md}; }},
    {"base.size.button", LeafKind::Number, 16.0f, 48.0f, [](SizeBase& b) { return Ref{&b.size.button}; }},
    {"base.size.icon.sm", LeafKind::Number, 10.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.icon.sm}; }},
    {"base.size.icon.md", LeafKind::Number, 10.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.icon.md}; }},
    {"base.size.icon.lg", LeafKind::Number, 10.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.icon.lg}; }},
    {"base.size.icon.glyph_sm", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.icon.glyph_sm}; }},
    {"base.size.icon.glyph_md", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.icon.glyph_md}; }},
    {"base.size.rail.width", LeafKind::Number, 24.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.rail.width}; }},
    {"base.size.rail.button", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.rail.button}; }},
    {"base.size.bar.title", LeafKind::Number, 16.0f, 80.0f, [](SizeBase& b) { return Ref{&b.size.bar.title}; }},
    {"base.size.bar.tab", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.bar.tab}; }},
    {"base.size.bar.tab_large", LeafKind::Number, 16.0f, 80.0f, [](SizeBase& b) { return Ref{&b.size.bar.tab_large}; }},
    {"base.size.bar.status", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.bar.status}; }},
    {"base.size.bar.options", LeafKind::Number, 16.0f, 80.0f, [](SizeBase& b) { return Ref{&b.size.bar.options}; }},
    {"base.size.bar.options_narrow", LeafKind::Number, 16.0f, 80.0f, [](SizeBase& b) { return Ref{&b.size.bar.options_narrow}; }},
    {"base.size.bar.column", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.size.bar.column}; }},
    {"base.size.panel_header", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.panel_header}; }},
    {"base.size.popup_min", LeafKind::Number, 64.0f, 640.0f, [](SizeBase& b) { return Ref{&b.size.popup_min}; }},
    {"base.size.thumb.sm", LeafKind::Number, 12.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.thumb.sm}; }},
    {"base.size.thumb.md", LeafKind::Number, 12.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.thumb.md}; }},
    {"base.size.thumb.lg", LeafKind::Number, 12.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.thumb.lg}; }},
    {"base.size.thumb.card", LeafKind::Number, 48.0f, 512.0f, [](SizeBase& b) { return Ref{&b.size.thumb.card}; }},
    {"base.size.thumb.sample.sm", LeafKind::Number, 12.0f, 192.0f, [](SizeBase& b) { return Ref{&b.size.thumb.sample.sm}; }},
    {"base.size.thumb.sample.md", LeafKind::Number, 12.0f, 192.0f, [](SizeBase& b) { return Ref{&b.size.thumb.sample.md}; }},
    {"base.size.thumb.sample.lg", LeafKind::Number, 12.0f, 192.0f, [](SizeBase& b) { return Ref{&b.size.thumb.sample.lg}; }},
    {"base.size.handle.sm", LeafKind::Number, 2.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.handle.sm}; }},
    {"base.size.handle.md", LeafKind::Number, 2.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.handle.md}; }},
    {"base.size.handle.ring", LeafKind::Number, 2.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.handle.ring}; }},
    {"base.size.hit.slop", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.hit.slop}; }},
    {"base.size.hit.target", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.hit.target}; }},
    {"base.size.hit.edge", LeafKind::Number, 0.0f, 128.0f, [](SizeBase& b) { return Ref{&b.size.hit.edge}; }},
    {"base.size.checker", LeafKind::Number, 1.0f, 32.0f, [](SizeBase& b) { return Ref{&b.size.checker}; }},
    {"base.size.plot.width", LeafKind::Number, 48.0f, 640.0f, [](SizeBase& b) { return Ref{&b.size.plot.width}; }},
    {"base.size.plot.height", LeafKind::Number, 32.0f, 480.0f, [](SizeBase& b) { return Ref{&b.size.plot.height}; }},
    {"base.size.length.field.sm", LeafKind::Number, 64.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.length.field.sm}; }},
    {"base.size.length.field.md", LeafKind::Number, 64.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.length.field.md}; }},
    {"base.size.length.track", LeafKind::Number, 48.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.length.track}; }},
    {"base.size.length.short", LeafKind::Number, 32.0f, 512.0f, [](SizeBase& b) { return Ref{&b.size.length.short_}; }},
    {"base.size.length.number.sm", LeafKind::Number, 32.0f, 512.0f, [](SizeBase& b) { return Ref{&b.size.length.number.sm}; }},
    {"base.size.length.number.md", LeafKind::Number, 32.0f, 512.0f, [](SizeBase& b) { return Ref{&b.size.length.number.md}; }},
    {"base.size.row.text", LeafKind::Number, 12.0f, 48.0f, [](SizeBase& b) { return Ref{&b.size.row.text}; }},
    {"base.size.row.menu", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.row.menu}; }},
    {"base.size.groove", LeafKind::Number, 0.25f, 16.0f, [](SizeBase& b) { return Ref{&b.size.groove}; }},
    {"base.size.ramp.bar", LeafKind::Number, 1.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.ramp.bar}; }},
    {"base.size.ramp.groove", LeafKind::Number, 0.25f, 32.0f, [](SizeBase& b) { return Ref{&b.size.ramp.groove}; }},
    {"base.size.pointer_tip.x", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.pointer_tip.x}; }},
    {"base.size.pointer_tip.y", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.pointer_tip.y}; }},
    {"base.size.float.width", LeafKind::Number, 64.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.float_.width}; }},
    {"base.size.float.height", LeafKind::Number, 48.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.float_.height}; }},
    {"base.size.window.cascade", LeafKind::Number, 8.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.window.cascade}; }},
    {"base.size.pane.least", LeafKind::Number, 16.0f, 128.0f, [](SizeBase& b) { return Ref{&b.size.pane.least}; }},
    {"base.size.dock.column", LeafKind::Number, 120.0f, 640.0f, [](SizeBase& b) { return Ref{&b.size.dock.column}; }},
    {"base.size.dialog.least", LeafKind::Number, 120.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.dialog.least}; }},
    {"base.size.dialog.wrap", LeafKind::Number, 120.0f, 1024.0f, [](SizeBase& b) { return Ref{&b.size.dialog.wrap}; }},
    {"base.size.dialog.button", LeafKind::Number, 24.0f, 240.0f, [](SizeBase& b) { return Ref{&b.size.dialog.button}; }},
    {"base.size.dialog.side_button", LeafKind::Number, 24.0f, 240.0f, [](SizeBase& b) { return Ref{&b.size.dialog.side_button}; }},
    {"base.size.dialog.button_height", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.dialog.button_height}; }},
    {"base.size.page.column", LeafKind::Number, 240.0f, 2048.0f, [](SizeBase& b) { return Ref{&b.size.page.column}; }},
    {"base.size.page.margin", LeafKind::Number, 0.0f, 240.0f, [](SizeBase& b) { return Ref{&b.size.page.margin}; }},
    {"base.size.page.action", LeafKind::Number, 16.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.page.action}; }},
    {"base.size.page.button", LeafKind::Number, 16.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.page.button}; }},
    {"base.size.page.button_side", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.button_side}; }},
    {"base.size.page.gap.title", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.title}; }},
    {"base.size.page.gap.lead", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.lead}; }},
    {"base.size.page.gap.actions", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.actions}; }},
    {"base.size.page.gap.section", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.section}; }},
    {"base.size.page.gap.heading", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.heading}; }},
    {"base.size.page.gap.link", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.size.page.gap.link}; }},
    {"base.size.page.link", LeafKind::Number, 0.0f, 96.0f, [](SizeBase& b) { return Ref{&b.size.page.link}; }},
    {"base.space.gap.tight", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.tight}; }},
    {"base.space.gap.inline", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.inline_}; }},
    {"base.space.gap.row", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.row}; }},
    {"base.space.gap.stack", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.stack}; }},
    {"base.space.gap.item", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.item}; }},
    {"base.space.gap.section", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.section}; }},
    {"base.space.gap.card_column", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.card_column}; }},
    {"base.space.gap.card_row", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.gap.card_row}; }},
    {"base.space.pad.control", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.pad.control}; }},
    {"base.space.pad.regular", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.pad.regular}; }},
    {"base.space.pad.dialog", LeafKind::Number, 0.0f, 48.0f, [](SizeBase& b) { return Ref{&b.space.pad.dialog}; }},
    {"base.space.pad.roomy", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.pad.roomy}; }},
    {"base.space.pad.chip", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.pad.chip}; }},
    {"base.space.pad.segment", LeafKind::Number, 0.0f, 32.0f, [](SizeBase& b) { return Ref{&b.space.pad.segment}; }},
    {"base.space.inset.screen", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.space.inset.screen}; }},
    {"base.space.inset.page_side", LeafKind::Number, 0.0f, 160.0f, [](SizeBase& b) { return Ref{&b.space.inset.page_side}; }},
    {"base.space.inset.page_margin", LeafKind::Number, 0.0f, 160.0f, [](SizeBase& b) { return Ref{&b.space.inset.page_margin}; }},
    {"base.space.inset.page_gap", LeafKind::Number, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.space.inset.page_gap}; }},
    {"base.radius.control", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.control}; }},
    {"base.radius.surface", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.surface}; }},
    {"base.radius.window", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.window}; }},
    {"base.radius.panel", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.panel}; }},
    {"base.radius.button", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.button}; }},
    {"base.radius.pill", LeafKind::Length, 0.0f, 64.0f, [](SizeBase& b) { return Ref{&b.radius.pill}; }},
    {"base.edge", LeafKind::Edge, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.edge}; }},
    {"base.stroke.thin", LeafKind::Number, 0.25f, 8.0f, [](SizeBase& b) { return Ref{&b.stroke.thin}; }},
    {"base.stroke.medium", LeafKind::Number, 0.25f, 8.0f, [](SizeBase& b) { return Ref{&b.stroke.medium}; }},
    {"base.stroke.thick", LeafKind::Number, 0.25f, 8.0f, [](SizeBase& b) { return Ref{&b.stroke.thick}; }},
    {"base.stroke.heavy", LeafKind::Number, 0.25f, 8.0f, [](SizeBase& b) { return Ref{&b.stroke.heavy}; }},
    {"base.stroke.focus", LeafKind::Number, 0.25f, 8.0f, [](SizeBase& b) { return Ref{&b.stroke.focus}; }},
    {"base.stroke.dash", LeafKind::Number, 1.0f, 32.0f, [](SizeBase& b) { return Ref{&b.stroke.dash}; }},
    {"base.stroke.dash_gap", LeafKind::Number, 1.0f, 32.0f, [](SizeBase& b) { return Ref{&b.stroke.dash_gap}; }},
    {"base.stroke.icon", LeafKind::Number, 0.02f, 0.2f, [](SizeBase& b) { return Ref{&b.stroke.icon}; }},
    {"base.typography.caption.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.caption.size}; }},
    {"base.typography.caption.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.caption.line_height}; }},
    {"base.typography.caption.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.caption.font}; }},
    {"base.typography.label.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.label.size}; }},
    {"base.typography.label.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.label.line_height}; }},
    {"base.typography.label.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.label.font}; }},
    {"base.typography.body.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.body.size}; }},
    {"base.typography.body.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.body.line_height}; }},
    {"base.typography.body.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.body.font}; }},
    {"base.typography.body_strong.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.body_strong.size}; }},
    {"base.typography.body_strong.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.body_strong.line_height}; }},
    {"base.typography.body_strong.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.body_strong.font}; }},
    {"base.typography.title.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.title.size}; }},
    {"base.typography.title.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.title.line_height}; }},
    {"base.typography.title.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.title.font}; }},
    {"base.typography.heading.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.heading.size}; }},
    {"base.typography.heading.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.heading.line_height}; }},
    {"base.typography.heading.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.heading.font}; }},
    {"base.typography.body_large.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.body_large.size}; }},
    {"base.typography.body_large.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.body_large.line_height}; }},
    {"base.typography.body_large.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.body_large.font}; }},
    {"base.typography.mono.size", LeafKind::Number, 8.0f, 32.0f, [](SizeBase& b) { return Ref{&b.typography.mono.size}; }},
    {"base.typography.mono.line_height", LeafKind::Number, 8.0f, 48.0f, [](SizeBase& b) { return Ref{&b.typography.mono.line_height}; }},
    {"base.typography.mono.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.mono.font}; }},
    {"base.typography.display.size", LeafKind::Number, 16.0f, 64.0f, [](SizeBase& b) { return Ref{&b.typography.display.size}; }},
    {"base.typography.display.line_height", LeafKind::Number, 16.0f, 80.0f, [](SizeBase& b) { return Ref{&b.typography.display.line_height}; }},
    {"base.typography.display.font", LeafKind::Font, 0.0f, 0.0f, [](SizeBase& b) { return Ref{&b.typography.display.font}; }},
};
// clang-format on

struct OrderRule {
  // The side that must not be larger: a rule holds when the value at first is less than or equal
  // to the value at second. Both paths must name Number or Length leaves.
  std::string_view first;
  std::string_view second;
  // Worded for the leaf that the fault is reported on, so it has to change together with
  // error_path: "at most" the second leaf when reported on the first, "at least" the first leaf
  // when reported on the second.
  std::string_view text;
  // Set in the last rule, where the fault is put on the row height and not on the line height that
  // has to fit in it.
  std::string_view error_path;  // empty: the first leaf
};

const OrderRule ORDER_RULES[] = {
    {"base.size.control.sm", "base.size.control.md", "at most base.size.control.md", ""},
    {"base.size.length.field.sm", "base.size.length.field.md", "at most base.size.length.field.md", ""},
    {"base.size.length.number.sm", "base.size.length.number.md", "at most base.size.length.number.md", ""},
    {"base.size.icon.sm", "base.size.icon.md", "at most base.size.icon.md", ""},
    {"base.size.icon.md", "base.size.icon.lg", "at most base.size.icon.lg", ""},
    {"base.size.icon.glyph_sm", "base.size.icon.sm", "at most base.size.icon.sm", ""},
    {"base.size.icon.glyph_md", "base.size.icon.md", "at most base.size.icon.md", ""},
    {"base.stroke.thin", "base.stroke.medium", "at most base.stroke.medium", ""},
    {"base.stroke.medium", "base.stroke.thick", "at most base.stroke.thick", ""},
    {"base.stroke.thick", "base.stroke.heavy", "at most base.stroke.heavy", ""},
    {"base.size.thumb.sm", "base.size.thumb.md", "at most base.size.thumb.md", ""},
    {"base.size.thumb.md", "base.size.thumb.lg", "at most base.size.thumb.lg", ""},
    {"base.size.thumb.sample.sm", "base.size.thumb.sample.md", "at most base.size.thumb.sample.md", ""},
    {"base.size.thumb.sample.md", "base.size.thumb.sample.lg", "at most base.size.thumb.sample.lg", ""},
    {"base.size.row.text", "base.size.control.sm", "at most base.size.control.sm", ""},
    {"base.typography.body.line_height", "base.size.row.text", "at least base.typography.body.line_height",
     "base.size.row.text"},
};

// cross_rules() pastes each name between "base.typography." and ".size" or ".line_height", so it
// must match a role in LEAF_ROWS; a misspelt one ends in the fatal call of value_at(). A role left
// out of this list gets no check of its size against its line height.
constexpr std::string_view TEXT_ROLES[] = {"caption", "label", "body", "body_strong", "title",
                                           "heading", "body_large", "mono", "display"};

// Scans the table from the start and reads the number through the leaf's pointer, so the SizeBase
// that the table was built from must still be alive. The value is the one the field holds now, not
// one saved when the table was built.
float value_at(const std::vector<Leaf>& table, std::string_view path) {
  for (const Leaf& leaf : table) {
    if (leaf.path != path) continue;
    // Number and Length are separate alternatives though both hold a float*, so each needs its own
    // test; get_if gives null for the one that is not stored.
    if (auto n = std::get_if<LeafSlot::Number>(&leaf.slot.kind)) return *n->field;
    if (auto l = std::get_if<LeafSlot::Length>(&leaf.slot.kind)) return *l->field;
  }
  // Reached when no path matches, and also when the path belongs to a font or edge leaf, since
  // neither test above returns for those. The paths come from the rule lists and not from the set
  // being checked, so this is no fault to report in FormatErrors. The call must not return, as
  // there is no value to give back.
  tovrin_log::fatal("tovrin_theme::sizes", "order rule names a leaf that is not a number");
}

}  // namespace

// The result holds raw pointers into base and owns none of the fields, so base has to outlive it,
// and writing through a leaf changes base. Leaves are not carried over to a copy of the SizeBase;
// a copy needs a call of its own.
std::vector<Leaf> leaves(SizeBase& base) {
  std::vector<Leaf> out;
  out.reserve(LEAF_COUNT);
  for (const LeafRow& row : LEAF_ROWS) {
    Ref ref = row.bind(base);
    // The null is a placeholder: each LeafKind has a case below that replaces it, so no leaf goes
    // out with a null field.
    LeafSlot slot{LeafSlot::Number{nullptr}};
    switch (row.kind) {
      case LeafKind::Number:
        slot.kind = LeafSlot::Number{std::get<float*>(ref)};
        break;
      case LeafKind::Length:
        // Takes the same pointer type as Number; the alternative chosen here is what later lets
        // validate() accept FULL_RADIUS.
        slot.kind = LeafSlot::Length{std::get<float*>(ref)};
        break;
      case LeafKind::Font:
        slot.kind = LeafSlot::Font{std::get<FontSlot*>(ref)};
        break;
      case LeafKind::Edge:
        slot.kind = LeafSlot::Edge{std::get<tokens::Edge*>(ref)};
        break;
    }
    out.push_back(Leaf{slot, row.path, {row.least, row.greatest}});
  }
  return out;
}

// Works in two stages: the id and the leaf ranges first, then the rules between leaves. The name,
// the fonts and the edge are not checked. If only the id is bad and control.sm is 60, the result
// has two errors, BadId and an OutOfRange of 16 to 48, and does not mention that control.sm is
// also larger than control.md.
std::expected<void, format::FormatErrors> SizeSet::validate() const {
  using format::ErrorKind;
  format::FormatErrors errors;
  // A bad id does not end the check, so range faults are returned along with it.
  if (auto ok = id::check_form(id); !ok) errors.push_back({{"id"}, ErrorKind::BadId{ok.error()}});
  // leaves() wants a mutable SizeBase because its leaves allow writing, while this method is
  // const, so the leaves are bound to a local copy that lives as long as the loop.
  SizeBase copy = base;
  for (const Leaf& leaf : leaves(copy)) {
    auto [least, greatest] = leaf.range;
    // Stays true for font and edge leaves, which have no range to test.
    bool pass = true;
    if (auto n = std::get_if<LeafSlot::Number>(&leaf.slot.kind)) {
      float v = *n->field;
      // Written as what must hold, so that a NaN fails; a test for v < least or v > greatest would
      // be false for NaN and would let it through without isfinite.
      pass = std::isfinite(v) && v >= least && v <= greatest;
    } else if (auto l = std::get_if<LeafSlot::Length>(&leaf.slot.kind)) {
      float v = *l->field;
      // FULL_RADIUS is compared exactly and passes although it lies above the upper bound of the
      // radius rows: 999 passes, while 998 and 65 do not. NaN and infinity need no isfinite here,
      // because NaN fails each comparison and positive infinity is above greatest.
      pass = v == tokens::FULL_RADIUS || (v >= least && v <= greatest);
    }
    if (!pass) errors.push_back({format::sizes::path_of(leaf.path), ErrorKind::OutOfRange{least, greatest}});
  }
  // Stops here when anything has failed, the id included. The order rules can then count on finite
  // numbers in range: a NaN would never compare as greater and would pass them unnoticed, and a
  // number already reported as out of range could be reported a second time.
  if (!errors.empty()) return std::unexpected(std::move(errors));
  // Appends to the same list, which is empty at this point, so whatever it holds afterwards comes
  // from the order rules.
  cross_rules(errors);
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return {};
}

// Tests order only and relies on the ranges having been checked before. It appends and never
// clears, so the caller may pass a list that already has entries. Equal values pass, since only a
// strictly greater value is a fault. One broken rule does not stop the rest from being tested.
void SizeSet::cross_rules(format::FormatErrors& errors) const {
  SizeBase copy = base;
  // The table points into copy, so copy must be declared first and stay in scope through both
  // loops. One table serves all the lookups.
  auto table = leaves(copy);
  for (const OrderRule& rule : ORDER_RULES) {
    // With control.sm at 28 and control.md at 24, 28 > 24 adds a fault on base.size.control.sm
    // that reads "at most base.size.control.md".
    if (value_at(table, rule.first) > value_at(table, rule.second)) {
      // In the last rule, a body line height of 20 over a row.text of 18 is reported on
      // base.size.row.text as "at least base.typography.body.line_height".
      auto at = rule.error_path.empty() ? rule.first : rule.error_path;
      errors.push_back({format::sizes::path_of(at), format::ErrorKind::MustBe{std::string(rule.text)}});
    }
  }
  for (std::string_view role : TEXT_ROLES) {
    std::string size = "base.typography." + std::string(role) + ".size";
    std::string line = "base.typography." + std::string(role) + ".line_height";
    if (value_at(table, size) > value_at(table, line)) {
      // The fault is put on the line height and not on the size: a title of size 18 with a line
      // height of 16 is reported on base.typography.title.line_height.
      errors.push_back({format::sizes::path_of(line), format::ErrorKind::MustBe{"at least the role's size"}});
    }
  }
}

// Treats a text that does not parse as a defect of the program and not as input to recover from,
// so callers get a plain SizeSet and have no error to handle.
SizeSet read_builtin(std::string_view text) {
  auto set = format::sizes::parse_sizes(text);
  // This call must not return: the next line dereferences set, which is undefined while it holds
  // an error.
  if (!set) tovrin_log::fatal("tovrin_theme::sizes", "built-in size set: " + format::to_string(set.error()));
  return std::move(*set);
}

// Gives the embedded text without parsing it, so it works whether or not get() has run. Any value
// other than Comfortable selects the compact text; get() makes the same choice, and the two must
// stay in step.
std::string_view BuiltinSizeSet::text() const {
  return which_ == Which::Comfortable ? builtin::COMFORTABLE_TEXT : builtin::COMPACT_TEXT;
}

// The object itself holds only which_, so all BuiltinSizeSet values of the same kind share one
// parsed SizeSet. The reference stays valid until static objects are destroyed at program exit.
const SizeSet& BuiltinSizeSet::get() const {
  // Function-local statics: built once, on first use, with concurrent first users waiting.
  if (which_ == Which::Comfortable) {
    // Each variant has a static of its own with its text named outright. A single static filled
    // from text() would keep whichever set was asked for first and return it for both.
    static const SizeSet comfortable = read_builtin(builtin::COMFORTABLE_TEXT);
    return comfortable;
  }
  // Reached only for the compact set, so a program that asks for the comfortable one alone never
  // parses this text.
  static const SizeSet compact = read_builtin(builtin::COMPACT_TEXT);
  return compact;
}

}  // namespace tovrin_theme::sizes
