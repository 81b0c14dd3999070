/*
 * Splits a row into a label and a field, either stacked when the row is narrower than stack_below
 * or side by side with a fixed label column. Right-to-left rows mirror the horizontal layout.
 */
#include "tovrin_behavior/label_column.hpp"

#include <algorithm>

namespace tovrin_behavior::label_column {

LabelPlacement LabelColumn::place(geom::Rect row, bool rtl, bool baseline, float label_width, float label_height,
                                  float label_baseline, float field_baseline) const {
  const float x0 = row.min.x;
  const float x1 = row.max.x;
  const float y0 = row.min.y;
  const float y1 = row.max.y;
  const float w = x1 - x0;
  LabelPlacement out;
  if (w < stack_below) {
    const float lw = std::min(label_width, w);
    const float left = rtl ? x1 - lw : x0;
    out.label = {{left, y0}, {left + lw, y0 + label_height}};
    out.field = {{x0, y0 + label_height + gap}, {x1, y1}};
    out.stacked = true;
    return out;
  }
  // The column never exceeds the row, and negative widths count as 0.
  const float column = std::min(std::max(w, 0.0F), std::max(width, 0.0F));
  const float lw = std::min(label_width, column);
  // Only the item with the higher baseline moves down. With field_baseline 14 and label_baseline
  // 10 the label drops by 4; the other way round the field does.
  const float d = baseline ? field_baseline - label_baseline : 0.0F;
  const float label_top = y0 + std::max(d, 0.0F);
  const float field_top = y0 + std::max(-d, 0.0F);
  if (!rtl) {
    const float edge = x0 + column;
    // The gap shrinks to what is left, so the field cannot start beyond the row. For a row from 0
    // to 300, width 100 and gap 8, it starts at 108 however short the label is.
    const float between = std::min(std::max(x1 - edge, 0.0F), std::max(gap, 0.0F));
    out.label = {{x0, label_top}, {x0 + lw, label_top + label_height}};
    out.field = {{edge + between, field_top}, {x1, y1}};
  } else {
    const float edge = x1 - column;
    const float between = std::min(std::max(edge - x0, 0.0F), std::max(gap, 0.0F));
    out.label = {{x1 - lw, label_top}, {x1, label_top + label_height}};
    out.field = {{x0, field_top}, {edge - between, y1}};
  }
  out.stacked = false;
  return out;
}

}  // namespace tovrin_behavior::label_column
