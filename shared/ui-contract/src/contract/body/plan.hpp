#pragma once
// One pass of a container body as planned before its children run: the effective scroll, padding
// and caption band, the region rectangles, the surface slot, and the environment scopes the body,
// its label and its footer run in. The content step builds it first and hands it on to the line
// step, the label step, the body run and the after-body step.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

#include <absl/functional/function_ref.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string_view>

#include "tovrin_ui_contract/contract/body/regions.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "contract/label/step.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::body::plan {

// Salts of the ids derived from a body's id; stable across builds and passes.
inline constexpr std::uint64_t WINDOW_SCOPE_SALT = runtime::type_id::fnv1a("body.window_scope");
inline constexpr std::uint64_t FIRST_LINE_SALT = runtime::type_id::fnv1a("body.first_line");
inline constexpr std::uint64_t FIRST_LINE_FOOTER_SALT = runtime::type_id::fnv1a("body.first_line.footer");
inline constexpr std::uint64_t LABEL_RECORD_SALT = runtime::type_id::fnv1a("body.label_record");
inline constexpr std::uint64_t ROVING_SALT = runtime::type_id::fnv1a("body.roving");
inline constexpr std::uint64_t LABEL_LEAF_SALT = runtime::type_id::fnv1a("body.label_leaf");
inline constexpr std::uint64_t OUTLINE_FRAME_SALT = runtime::type_id::fnv1a("body.outline_frame");

inline constexpr gui::Rect EMPTY_PLAN_RECT{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};

// What the content step hands to planning.
struct ContentPlan {
  gui::Vec2 spacing{};
  const void* style = nullptr;  // the component's resolved style, type-erased
  float gap = 0.0F;
  bool owner = true;          // clear for the popup body
  bool line_clear = false;
  std::optional<bool> line{};  // the engine's line flag; unset counts as set
};

// The label facts one pass leaves for the next, kept in the toolkit's temporary memory.
struct LabelRecord {
  gui::Rect content = EMPTY_PLAN_RECT;
  gui::Rect label = EMPTY_PLAN_RECT;
  float column_width = 0.0F;
  gui::Vec2 extra{};
  friend bool operator==(const LabelRecord&, const LabelRecord&) = default;
};

// What the label step leaves for the after-body step.
struct LabelResult {
  float width = 0.0F;         // the label's own width; not positive when it has none
  bool kind_hidden = false;   // the label kind that shows no text
  bool column = false;        // the label stands in a label column
  float room = 0.0F;          // the row's room for label and body
  float gap = 0.0F;
  gui::Rect row{};            // the whole row the label and the body share
  gui::Rect rect{};           // the body's rectangle the label step gave
  gui::Id owner{};
  bool glyph_wide = true;     // its row reports to the "glyphs" column group, not to "labels"
  // What the label step asks the leaf's placement; none when it leaves no leaf to build.
  std::optional<label::step::LabelRequest> request{};
};

// What the label step hands the body run: the label band, where the content started, and the
// scope the body's content runs in.
struct LabelStepped {
  bool band = false;
  float band_height = 0.0F;
  float content_top = 0.0F;  // the content's top once the label was placed
  bool header_flag = false;
  // The inside label handed to the children, and whether it is a label column's.
  std::shared_ptr<const label::props::InsideLabel> inside_label{};
  bool inside_label_column = false;
  // The room offered to the children: bounds, unbounded axes, open width and given height.
  gui::Vec2 offered_room{INFINITY, INFINITY};
  std::array<bool, 2> offered_unbounded{true, true};
  bool width_open = false;
  bool height_given = false;
  runtime::env::Env content_scope{};
};

// The pass plan of one container body.
struct BodyPlan {
  std::shared_ptr<const container::ContainerProps> props{};
  const gui::Context* ctx = nullptr;
  gui::Id id{};
  gui::Id window_scope{};
  std::array<gui::Id, 2> first_lines{};
  gui::Id label_record{};

  gui::Vec2 spacing{};
  std::optional<container::Scroll> scroll{};
  gui::Vec2 padding{};
  float caption = 0.0F;
  gui::Pos2 origin{};
  gui::Rect frame{};
  regions::RegionRecord regions{};
  std::optional<float> least_extent{};

  std::optional<style::surface_shapes::SurfaceSlot> surface{};
  std::optional<std::size_t> placeholder{};

  runtime::env::Env planned{};
  runtime::env::Env body_scope{};
  runtime::env::Env footer_scope{};

  const void* style = nullptr;  // the style the type's own plan handed on, type-erased
  bool right_to_left = false;
  bool owner = true;
  bool shown = true;
  bool sizing = false;
  bool open_wanted = true;
  bool line_clear = false;
  bool body_runs = false;
  bool animate = false;
  bool column_body = false;
  std::optional<bool> line{};

  // Filled by the later steps.
  gui::Rect content = EMPTY_PLAN_RECT;  // the working content rectangle
  gui::Rect label = EMPTY_PLAN_RECT;
  gui::Vec2 label_extra{};
  float label_column_width = 0.0F;
  float reported_label_width = 0.0F;
  std::optional<gui::Rect> column_rect{};  // the body's rectangle for an open label column
  std::optional<LabelResult> label_result{};
  std::optional<LabelRecord> label_facts{};
  // The box the label facts came in; the after-body step stores this pass's facts back in it.
  std::optional<gui::Boxed> label_box{};

  // Left by the label step for the body run and the close step.
  std::optional<LabelStepped> stepped{};
};

// What a body's content needs of the label step; stops the program when the step has not run.
const LabelStepped& label_ran(const BodyPlan& plan);

// Everything the label step makes the content's scope of: the body's scope it starts from and what
// it sets in the copy.
struct ContentRecipe {
  std::shared_ptr<const runtime::env::Scoped> base{};
  bool inside_label_column = false;
  bool header_flag = false;
  bool clears_floor = false;
  bool label_column_row = false;
  gui::Vec2 offered_room{};
  std::array<bool, 2> offered_unbounded{};
  bool width_open = false;
  bool height_given = false;
  friend bool operator==(const ContentRecipe&, const ContentRecipe&) = default;
};
// The content scope body `id` was given in its latest pass when it was made of the same recipe,
// else `make()`'s, kept for the next pass beside the scopes planning keeps for the body.
runtime::env::Env content_scope_of(const gui::Context& ctx, gui::Id id, const ContentRecipe& recipe,
                                   absl::FunctionRef<runtime::env::Env()> make);

// Plans come from a per-thread pool and go back to it when dropped, so a steady pass allocates no
// plan. UI thread only.
struct PlanDrop {
  void operator()(BodyPlan* plan) const noexcept;
};
using PlanBox = std::unique_ptr<BodyPlan, PlanDrop>;
// A cleared plan from the pool.
PlanBox take_plan();

// What a named region needs to open its ui.
// How a region lays out its content: top down in the reading direction, or in a row either way.
enum class RegionFlow : std::uint8_t { TopDown = 0, LeftToRight = 1, RightToLeft = 2 };

struct RegionFrame {
  gui::Vec2 spacing{};
  gui::Id id{};
  RegionFlow flow = RegionFlow::TopDown;
  bool access_parent = false;  // the frame's id is the accessibility parent of the region's nodes

  // The region's child ui ("header" or "footer"), its max rectangle the region's.
  gui::Ui region(gui::Ui& parent, std::string_view name, gui::Rect rect) const;
};

// Where the footer goes once content and end column ran.
struct FooterPlaced {
  gui::Rect box{};
  float start_inset = 0.0F;
  friend bool operator==(const FooterPlaced&, const FooterPlaced&) = default;
};

// The application values the children's scope carries.
struct HeaderGap {
  bool value = false;
  static void write_key(const HeaderGap& v, runtime::env::app_values::KeySink sink) {
    runtime::env::app_values::write_le(sink, v.value ? 1 : 0, 1);
  }
  friend bool operator==(HeaderGap, HeaderGap) = default;
};

}  // namespace tovrin_ui_contract::contract::body::plan
