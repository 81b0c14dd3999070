#pragma once
// The label step around a labelled component: it builds the label leaf, asks the placement
// decision where label and field go, runs the leaf, carries the label's presses over to the field
// and opens the field's accessibility scope with the label as the field's label.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "contract/label/leaf.hpp"
#include "contract/label/place.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/style/control_size.hpp"

namespace tovrin_ui_contract::contract::label::step {

using props::Label;
using props::SideLabel;
using style::control_size::ControlSize;

struct LabelRequest {
  gui::Rect rect{};
  const Label* notes = nullptr;
  gui::Vec2 mark{};
  gui::Id field_id{};
  gui::Id node_id{};
  const Label* own_label = nullptr;
  const SideLabel* side = nullptr;
  float room = 0.0F;
  float least = 0.0F;
  bool keep_beside = false;
  bool compact = false;
  bool presses = false;
  ControlSize size_class = ControlSize::Small;
  bool centre = false;
  bool in_column = false;
  bool offers_claim = false;
  bool access_flag = false;
  // The node the label leaf's ui names as its accessibility parent; none keeps the enclosing one.
  std::optional<gui::Id> access_parent{};
  // The width a container's body keeps as the field; a `Before` label leaves the field this width
  // instead of a control's, so a body is never squeezed into a control-sized box.
  std::optional<float> field_width{};
};

struct Decided {
  std::optional<leaf::LabelLeaf> leaf{};
  std::optional<gui::Ui> ui{};  // where the leaf runs
  std::optional<runtime::access::scope::ResetFact> reset{};
  runtime::env::Env env{};  // the label's environment
  float least = 0.0F;
  bool in_column = false;
  bool offers_claim = false;
  bool rtl = false;
  gui::Rect label_rect = EMPTY_RECT;
  gui::Rect field_rect{};
  gui::Rect mark_rect = EMPTY_RECT;
  float column_width = 0.0F;
};

struct Shown {
  gui::Rect label = EMPTY_RECT;
  gui::Rect field{};
  gui::Rect mark = EMPTY_RECT;
  bool pressed = false;
  bool reset = false;  // a whole reset went to the field
};

using FieldFn = std::move_only_function<void(gui::Ui&, gui::Rect)>;

// The leaf's id, derived from the field's.
gui::Id leaf_id(gui::Id field);

Decided decide_step(gui::Ui& ui, const runtime::env::Env& env, const LabelRequest& request);
Shown show(gui::Ui& ui, const runtime::env::Env& env, const LabelRequest& request, Decided decided,
           std::optional<FieldFn> field);

// The record a flow leaf (a check box or radio with its label) hands to the label step.
struct FlowLeaf {
  gui::Rect rect{};
  gui::Id id{};
  const Label* own_label = nullptr;
  const SideLabel* side = nullptr;
  gui::Vec2 mark{};
};
struct LeafPlaced {
  gui::Id label_id{};
  Shown shown{};
};
LeafPlaced show_leaf(gui::Ui& ui, const runtime::env::Env& env, const FlowLeaf& flow, const LabelRequest& base,
                     FieldFn field, float offset);

runtime::access::scope::FieldLabel field_label(const runtime::env::Env& env, const LabelRequest& request,
                                               gui::Id label_id, gui::Rect label_rect);
// The same, its text filled into the room a finished label left in the context.
runtime::access::scope::FieldLabel field_label(const gui::Context& ctx, const runtime::env::Env& env,
                                               const LabelRequest& request, gui::Id label_id, gui::Rect label_rect);
// The description: the note and the container's description joined by ". "; none without both.
std::optional<std::string> description(const runtime::env::Env& env, const SideLabel& side, const Label* notes);

void wrap_before(gui::Ui& ui, const runtime::env::Env& env, const Label& own, const SideLabel& side,
                 float field_width);
bool in_column(const gui::Ui& ui);
void report_after_reach(const gui::Context& ctx, const runtime::env::Env& env, const SideLabel& side, gui::Rect first,
                        gui::Rect second, float reach, bool rtl);

// The leaf's natural size in the environment, measured off the pipeline.
place::LeafSize measure_leaf(const gui::Ui& ui, const runtime::env::Env& env, const leaf::LabelLeaf& leaf,
                             float width, ControlSize size_class);

}  // namespace tovrin_ui_contract::contract::label::step
