#pragma once

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::label_column {

struct LabelPlacement {
  geom::Rect label;
  geom::Rect field;
  bool stacked = false;
  friend bool operator==(const LabelPlacement&, const LabelPlacement&) = default;
};

// A form row's label and field: side by side with a label column, or stacked when the row is narrow.
struct LabelColumn {
  float width = 0.0F;        // the label column
  float stack_below = 0.0F;  // a row narrower than this stacks
  float gap = 0.0F;

  LabelPlacement place(geom::Rect row, bool right_to_left, bool baseline, float label_width, float label_height,
                       float label_baseline, float field_baseline) const;
};

}  // namespace tovrin_behavior::label_column
