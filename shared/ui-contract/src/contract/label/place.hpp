#pragma once
// The placement decision of a side label: where the measured label leaf goes and where its field
// goes, for the column, above, sized, after and before placements.

#include <gui/geometry.hpp>

#include <absl/functional/function_ref.h>

#include "contract/label/leaf.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::label::step {
struct LabelRequest;
}  // namespace tovrin_ui_contract::contract::label::step

namespace tovrin_ui_contract::contract::label::place {

struct Placed {
  gui::Rect label{};
  gui::Rect field{};
  float column_width = 0.0F;  // the label's width for `Above` and `Sized`, else 0
};

// The area the label and field share, with its writing direction.
struct Area {
  gui::Rect rect{};
  bool rtl = false;
};

// The leaf's measured size; `natural` measures it unconstrained, `wrapped` at a width.
struct LeafSize {
  float width = 0.0F;
  float height = 0.0F;
  float baseline = 0.0F;
};
struct LeafMeasure {
  absl::FunctionRef<LeafSize()> natural;
  absl::FunctionRef<LeafSize(float)> wrapped;
};

// The leaf's ui: its layout gives the direction the label column places in.
Placed decide(gui::Ui& ui, const runtime::env::Env& env, const step::LabelRequest& request,
              const LeafMeasure& leaf, bool has_glyph, Area area);

}  // namespace tovrin_ui_contract::contract::label::place
