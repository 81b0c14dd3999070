/*
 * Places a row's cells for tree indentation, finds the toggle cell under a point, and turns a
 * pointer position into a drop target with its mark. The cell functions share one rule, that
 * columns carrying a toggle are treated apart from the label column. The drop search works in two
 * spaces: the layout answers in unmirrored content coordinates, while the pointer, the comparisons
 * and the mark are in view coordinates. No state is kept; each result follows from the arguments
 * alone.
 */
#include "tovrin_ui_contract/contract/items/drag.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/contract/collection/props.hpp"
#include "tovrin_ui_contract/contract/items/header_model.hpp"
#include "tovrin_ui_contract/contract/reorder.hpp"

namespace tovrin_ui_contract::contract::items::drag {

namespace {

// A spatial layout takes drops into its items only.
constexpr auto SHAPE_INTO_ONLY = tovrin_behavior::nav::step::NavShape::Kind::Spatial;

bool drag_is_toggle(std::span<const ColumnKey> toggles, const ColumnKey& key) {
  return std::find(toggles.begin(), toggles.end(), key) != toggles.end();
}

// A rectangle of the content mirrored across a view of width `w`.
Rect drag_mirrored(Rect r, float w) { return Rect{{w - r.max.x, r.min.y}, {w - r.min.x, r.max.y}}; }

}  // namespace

// Moves the cells of an indented row: toggles are lined up from the indented start of the label,
// and the label gives up the room they take. With level 2, indent 16, a label at 40..200 and one
// toggle 20 wide, the toggle lands at 72..92 and the label becomes 92..200. A row without a level
// keeps the layout's cells.
Cells row_cells(const ItemLayout& layout, std::size_t row, Scroll scroll, LevelOf level, float indent,
                const header::Header& header) {
  Cells cells;
  layout.cells(row, scroll, cells);
  const auto lv = level(row);
  if (!lv || cells.empty()) return cells;
  const float d = static_cast<float>(*lv) * indent;
  std::vector<ColumnKey> toggles;
  for (const auto& s : header.specs) {
    if (s.toggle) toggles.push_back(s.key);
  }
  if (toggles.empty()) {
    Rect& first = cells.front().second;
    // Without toggles only the first cell is indented, never past its own right edge. A NaN right
    // edge is tested first because std::min would return it and spoil the left edge too.
    first.min.x = std::isnan(first.max.x) ? first.min.x + d : std::min(first.max.x, first.min.x + d);
    return cells;
  }
  const auto label = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return !drag_is_toggle(toggles, c.first); });
  if (label == cells.end()) return cells;
  float x = label->second.min.x + d;
  for (auto& [key, rect] : cells) {
    if (!drag_is_toggle(toggles, key)) continue;
    const float w = rect.max.x - rect.min.x;
    rect.min.x = x;
    rect.max.x = x + w;
    x = rect.max.x;
  }
  // Here x is the end of the last toggle; the cap keeps a narrow label from getting a negative
  // width.
  label->second.min.x = std::min(label->second.max.x, x);
  return cells;
}

std::optional<ToggleHit> toggle_cell_at(const collection::props::CollectionProps& props, Cells cells, Pos2 point) {
  for (const auto& [key, rect] : cells) {
    if (!rect.contains(point)) continue;
    const auto spec = std::find_if(props.columns.begin(), props.columns.end(), [&](const auto& s) { return s.key == key; });
    // The first cell that contains the point decides, so a plain or unknown column ends the
    // search.
    if (spec == props.columns.end() || !spec->toggle) return std::nullopt;
    std::optional<ToggleHit> hit(std::in_place);
    hit->key = key;
    hit->toggle = *spec->toggle;
    hit->rect = rect;
    return hit;
  }
  return std::nullopt;
}

std::optional<DropSpot> drop_spot(const ItemLayout& layout, const NavOutline& outline,
                                  absl::FunctionRef<bool(std::size_t)> accepts_into, float indent, Pos2 pointer,
                                  std::optional<MarkMapping> mapping, const DropView& view, bool tree) {
  using Line = DropMark::Line;
  const Rect v = view.rect;
  const float w = v.max.x - v.min.x;
  const bool rtl = view.right_to_left;
  using ShapeKind = tovrin_behavior::nav::step::NavShape::Kind;
  const ShapeKind shape = layout.nav();
  const std::size_t columns = std::max<std::size_t>(outline.columns(), 1);
  const bool per_line = shape == ShapeKind::Linear || shape == ShapeKind::Tree ||
                        ((shape == ShapeKind::FlowGrid || shape == ShapeKind::Grid) && columns == 1);
  // Mirroring needs a layout that supports it; rtl alone still decides below which side of an item
  // counts as after.
  const bool mirror = rtl && layout.mirrors();
  const std::size_t n = outline.len();

  // Content rectangles into view coordinates, mirrored in right-to-left views.
  const auto in_view = [&](Rect r) {
    if (mirror) r = drag_mirrored(r, w);
    return Rect{{r.min.x + v.min.x, r.min.y + v.min.y}, {r.max.x + v.min.x, r.max.y + v.min.y}};
  };
  // Every spot leaves through here, so the optional mapping reaches each mark. It scales and
  // shifts only the mark's points; item and gap indices stay as they are.
  const auto finish = [&](DropSpot s) {
    if (mapping) {
      const MarkMapping m = *mapping;
      s.mark = s.mark.mapped([m](Pos2 p) { return Pos2{p.x * m.scale + m.offset.x, p.y * m.scale + m.offset.y}; });
    }
    return std::optional<DropSpot>(std::move(s));
  };

  if (n == 0) {
    // Nothing to drop beside: the top of the view.
    if (shape == SHAPE_INTO_ONLY) return finish(DropSpot{std::nullopt, 0, 0, DropMark{DropMark::Into{v}}});
    return finish(DropSpot{std::nullopt, 0, 0, DropMark{Line{{v.min.x, v.min.y}, {v.max.x, v.min.y}}}});
  }

  float lx = pointer.x - v.min.x;
  // Undoes the mirroring before asking the layout: in a view 200 wide, a pointer 30 from the left
  // is looked up at 170.
  if (mirror) lx = w - lx;
  const float ly = pointer.y - v.min.y;
  const auto hit = layout.drop_hit(Pos2{lx, ly}, view.scroll);
  std::size_t i = 0;
  if (hit && *hit < n) {
    i = *hit;
  } else {
    i = n - 1;
    if (!per_line) {
      const Rect last = in_view(layout.rect(i, view.scroll));
      if (pointer.y <= last.max.y) {
        if (pointer.y < last.min.y) return std::nullopt;
        if (rtl ? pointer.x <= last.max.x : last.min.x <= pointer.x) return std::nullopt;
      }
    }
  }
  const bool hit_nothing = !(hit && *hit < n);
  const Rect r = in_view(layout.rect(i, view.scroll));

  if (shape == SHAPE_INTO_ONLY) return finish(DropSpot{std::nullopt, i, i, DropMark{DropMark::Into{r}}});
  if (tree) {
    const auto g = reorder::tree_gap_at(outline, i, r, rtl, indent, pointer.x, pointer.y);
    return finish(DropSpot{g.parent, i, g.gap, g.mark});
  }
  if (per_line) {
    // The middle itself counts as after: for row 3 at 20..40, a pointer at 30 gives gap 4 with the
    // line at 40.
    const bool after = pointer.y >= (r.min.y + r.max.y) * 0.5F;
    const float y = after ? r.max.y : r.min.y;
    return finish(DropSpot{std::nullopt, i, i + (after ? 1 : 0), DropMark{Line{{r.min.x, y}, {r.max.x, y}}}});
  }
  if (accepts_into(i)) return finish(DropSpot{std::nullopt, i, i + 1, DropMark{DropMark::Into{r}}});
  const float x = hit_nothing ? (rtl ? r.min.x : r.max.x) : pointer.x;
  const bool past_middle = x >= (r.min.x + r.max.x) * 0.5F;
  // In right-to-left views the left half is the after side, so the test flips. The line is still
  // drawn at the edge nearer to x, whichever side that is.
  const bool after = past_middle != rtl;
  const float e = past_middle ? r.max.x : r.min.x;
  return finish(DropSpot{std::nullopt, i, i + (after ? 1 : 0), DropMark{Line{{e, r.min.y}, {e, r.max.y}}}});
}

}  // namespace tovrin_ui_contract::contract::items::drag
