#pragma once
// The container engine: one `BodyHooks` per run of a container component, built from a shared copy
// of its `ContainerProps`, holding the body's state for the run. Region layout, scrolling, the
// window and pane steps and the geometry helpers live here; the pass slots are added beside them.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/functional/function_ref.h>
#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/contract/body/press.hpp"
#include "tovrin_ui_contract/contract/body/measure.hpp"
#include "tovrin_ui_contract/contract/body/regions.hpp"
#include "tovrin_ui_contract/contract/body/run_mode.hpp"
#include "tovrin_ui_contract/contract/body/scroll.hpp"
#include "tovrin_ui_contract/contract/body/size.hpp"
#include "tovrin_ui_contract/contract/body/window.hpp"
#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::intents {
struct Intents;
}  // namespace tovrin_ui_contract::runtime::keys::intents

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::runtime::windows {
struct PopupRoom;
}  // namespace tovrin_ui_contract::runtime::windows

namespace tovrin_ui_contract::contract::run {
struct MeasuringInputs;
}  // namespace tovrin_ui_contract::contract::run

namespace tovrin_ui_contract::layout::body {
struct RunCallback;
}  // namespace tovrin_ui_contract::layout::body

namespace tovrin_ui_contract::contract::body::plan {
struct BodyPlan;
struct ContentPlan;
struct FooterPlaced;
struct PlanDrop;
}  // namespace tovrin_ui_contract::contract::body::plan

namespace tovrin_ui_contract::contract::cx {
class PartsCx;
struct ScrollProposal;
}  // namespace tovrin_ui_contract::contract::cx

namespace tovrin_ui_contract::runtime::pointer {
struct PassPointer;
}  // namespace tovrin_ui_contract::runtime::pointer

namespace tovrin_ui_contract::contract::body::measure {
struct OpenRoom;
struct MeasurePlan;
}  // namespace tovrin_ui_contract::contract::body::measure

namespace tovrin_ui_contract::contract::body {

struct BodyCx;

class ContainerOps;
using container::ContainerProps;
using ColumnWidths = absl::flat_hash_map<tovrin_behavior::columns::ColumnKey, float,
                                         std::hash<tovrin_behavior::columns::ColumnKey>>;
using Tokens = tovrin_theme::tokens::Tokens;

// What the engine's steps take from the component context.
struct StepCx {
  const gui::Context* ctx = nullptr;
  gui::Id id{};
  const tovrin_ui_contract::runtime::sensing::PartResults* parts = nullptr;  // none: no part results this pass
  runtime::keys::intents::Intents* intents = nullptr;
  runtime::memory::MemoryStage* stage = nullptr;
  bool right_to_left = false;

  const tovrin_ui_contract::runtime::sensing::PartResult* part(std::string_view name, std::optional<std::uint64_t> index = {}) const;
};

// The flags of the environment that decide which axes a parent gives.
struct GivenFlags {
  bool fixed = false;           // the measure input fixed both axes
  bool in_bar = false;          // the environment holds `InBar` true
  bool label_column = false;    // the body sits in a label column
  bool width_by_content = false;
  bool height_by_content = false;
  bool row_line = false;        // the environment carries a row line
};

// The scroll state of a body (offsets in double precision).
struct ScrollState {
  double x = 0.0;
  double y = 0.0;
  double last_x = 0.0;
  double last_y = 0.0;
  std::optional<scroll::ScrollPos> asked{};
  std::optional<scroll::ScrollPos> target{};
  gui::Vec2 content{};
  gui::Vec2 last_content{};
  gui::Vec2 view_extent{};
  gui::Vec2 last_view_extent{};
  gui::Rect view{};
  bool view_known = false;
  bool remeasure = false;
  bool moved = false;
  bool follow_end = false;
  bool at_end = false;
  float strip_depth = 0.0F;
  float strip_step = 0.0F;
  float edge_step = 0.0F;
};

// What the update hook takes from the component's pass besides the step context.
struct UpdateInput {
  std::span<const cx::ScrollProposal> proposals{};  // the scroll bars' proposals of the sense steps
  bool keyboard_activated = false;                  // the component's activation is Keyboard
  bool enabled = true;
  press::Surface surface{};
  const runtime::env::Env* env = nullptr;  // finds the native window of the body
};

// A pass's pointer sample for the window steps: the position in the window's points.
struct PointerSample {
  std::optional<gui::Pos2> pos{};
  // The current viewport's pointer of this pass.
  static PointerSample of_pass(const gui::Context& ctx);
};

// ---- Read, settle, body run and record ----

// What `read` is handed: the run's memory stage, the body id and the scoped environment.
struct ReadCx {
  const gui::Context* ctx = nullptr;
  gui::Id id{};
  runtime::memory::MemoryStage* stage = nullptr;
  const runtime::env::Env* env = nullptr;
};

// A container type's own dismissal setting: how its scope takes Escape.
struct Dismissal {
  runtime::focus::policy::EscapeMode escape = runtime::focus::policy::EscapeMode::Off;
};

// What `settle` and `dismissed` are handed besides the step context.
struct SettleCx {
  const StepCx* step = nullptr;
  const runtime::env::Env* env = nullptr;
  const Dismissal* dismissal = nullptr;  // none: the type closes through its overlay alone
  std::optional<runtime::overlay::CloseReason>* close_reason = nullptr;  // the output's close reason, for types that have one
};

// The input of one body run, built by the content step from the plan.
struct BodyRun {
  gui::Rect rect{};
  gui::Id id{};
  const layout::body::BodyLayout* layout = nullptr;
  std::optional<float> line_min{};
  float line_floor = 0.0F;
  const runtime::env::Env* scope = nullptr;  // the content scope the label step prepared
  std::optional<container::Scroll> scroll{};  // none: the body does not scroll
  std::optional<gui::Rect> clip{};
  gui::Vec2 spacing{};
  bool right_to_left = false;
  bool owner = true;
  bool shown = true;          // false in a sizing pass
  bool clip_to_rect = false;  // ignored with a transform
  std::optional<container::Transform> transform{};
  RunMode mode = RunMode::Mounted;
};

// The bar thicknesses a scrolled run needed.
struct BarsOut {
  float vertical = 0.0F;
  float horizontal = 0.0F;
  friend bool operator==(BarsOut, BarsOut) = default;
};

class BodyHooks final : public ShapeHooks {
 public:
  // ---- Built per run ----
  const void* component = nullptr;  // borrowed for the run
  std::shared_ptr<const ContainerProps> props{};

  // Open state.
  bool open_wanted = true;
  bool open_written = true;
  bool opened_by_host = false;
  bool pending_close = false;
  std::optional<runtime::overlay::CloseReason> close_reason{};

  ScrollState scroll{};
  bool scroll_owner = false;
  gui::Rect owner_view{};

  // Measured room and limits.
  gui::Vec2 given_room{INFINITY, INFINITY};
  std::optional<float> least_extent{};
  bool width_given = false;
  bool height_given = false;
  bool height_fill_companion = false;
  std::array<bool, 2> width_companions{};  // label column, width by content
  bool in_label_column = false;
  bool fills_mount = false;
  bool fills_x = false;
  bool fills_y = false;
  std::array<bool, 3> row_line_flags{};
  // Body-run mode: whether the row the body sits in lines up first lines, and the mode chosen.
  bool row_aligns_first = false;
  RunMode body_mode = RunMode::Mounted;
  bool flow_start = false;
  bool measuring = false;

  regions::RuleBands rules{};
  bool first_line_known = false;
  float first_line_at = 0.0F;
  std::optional<std::string> open_key{};
  std::optional<gui::Id> widget{};
  std::vector<float> floats{};
  float scale = 1.0F;

  // Pass data of region layout and scrolling.
  float open_fraction = 1.0F;
  float base_gap = 0.0F;
  float end_gap = 0.0F;
  float header_gap = 0.0F;
  float side_label_width = 0.0F;
  bool placed_size = false;
  std::optional<gui::Vec2> content_took{};  // what the content used in the last measure
  regions::RegionSizes region_sizes{};
  regions::RegionRecord region_record{};
  std::optional<gui::Vec2> scroll_measure{};
  bool redo = false;
  bool overflows = false;  // the content needs more width than it was given
  bool edge_step_on = false;
  float edge_zone = 0.0F;
  gui::Vec2 edge_inset{};

  // Window-like and pane bodies.
  // Per pass, written when the room opens.
  bool open_now = true;
  bool open_shown = true;
  bool was_open = true;  // open when last measured, for a closed body that keeps its measure
  bool measure_as_open = false;
  std::optional<bool> flow_start_fact{};  // whether it starts the parent's flow; none: not said
  bool given_capping = false;
  bool env_fill = false;
  bool holds_widths_inline = false;
  bool held_width = false;
  std::array<gui::Vec2, 2> pass_sizes{};
  // Left by the body run and the after-body step.
  std::optional<gui::Vec2> body_extent{};
  gui::Rect content_rect{};
  bool content_rect_known = false;

  window::WindowMode window_mode{};
  std::vector<window::PlacementChange> placement_changes{};
  float keyboard_step = 0.0F;
  regions::Edge grip_edge = regions::NO_EDGE;  // none but for a pane
  float pane_least = 0.0F;
  std::optional<gui::Rect> pane_rect{};  // the pane's rectangle this pass
  bool pane_fixed = false;

  // Read, settle, body run and record.
  bool root = false;               // a layer, full-window or overlay body
  float least_size = 0.0F;         // the size of `least_extent`
  float progress = 1.0F;           // of the "collapse" tween
  bool shown = true;
  bool closing = false;
  scroll::ScrollTarget target{};
  scroll::ScrollState remembered{};  // the scroll slot as read, to write only what changed
  scroll::BodyView kept_view{};      // the view read at the start of the pass
  scroll::BodyView body_view{};      // the view of this pass, from the parts step
  std::optional<gui::Id> anchor_item{};  // what the lazy store follows
  gui::Vec2 anchor_offset{};
  bool jumped = false;             // a queued jump moved the offsets this pass
  bool bar_drag = false;           // a scroll bar is being dragged
  bool clamp_active = false;
  std::optional<std::pair<double, double>> clamped_offset{};
  BarsOut bars_used{};

  // ---- Measuring runs and sweeps: fields of one run ----
  gui::Vec2 content_size{measure::UNBOUNDED_LENGTH, measure::UNBOUNDED_LENGTH};
  std::optional<gui::Vec2> redo_request{};
  std::optional<float> fit_draft{};
  std::optional<float> fit{};
  std::optional<ColumnWidths> settle_draft{};
  std::optional<ColumnWidths> settled_widths{};
  std::optional<std::vector<measure::ColumnReport>> column_reports{};
  bool reports_reversed = false;
  // The region sizes of the last sweep: header, footer, end column and the body's own end. The
  // measuring run and the record step both keep these, under the same keys.
  std::optional<gui::Vec2> swept_header{};
  std::optional<gui::Vec2> swept_footer{};
  std::optional<gui::Vec2> swept_end{};
  std::optional<gui::Vec2> swept_body_end{};
  std::optional<float> swept_first_line{};
  bool measuring_copy = false;
  // How far the measured width passed the room (never negative).
  float overflow_width = 0.0F;

  // ---- Construction and open state ----

  // A fresh engine for one run of a component.
  template <class W>
  static std::unique_ptr<BodyHooks> of(const W& component, const ContainerProps& props) {
    auto hooks = std::make_unique<BodyHooks>();
    hooks->component = &component;
    hooks->props = std::make_shared<const ContainerProps>(props);
    return hooks;
  }

  // Writes the open state back: to the popup machinery's record, the openers' remembered state or
  // the body's open slot. Needs the stage.
  void write_open(const StepCx& cx);

  // ---- Geometry ----

  // The horizontal and vertical padding under the padding rule.
  gui::Vec2 padding(const Tokens& tokens) const;
  gui::Vec2 frame_size(const Tokens& tokens, float caption) const;
  gui::Rect inner_rect(const Tokens& tokens, gui::Rect frame, float caption) const;
  std::pair<bool, bool> given_axes(const GivenFlags& flags) const;
  // Whether an inline body that fills its height must fit the height its parent gave.
  bool given_room_fits(const gui::Context& ctx, gui::Id id, bool fixed, bool height_flag,
                       const std::optional<runtime::env::values::RowLine>& row_line, float pixels_per_point) const;
  gui::Vec2 regions_size(gui::Vec2 content, gui::Vec2 header, gui::Vec2 footer, gui::Vec2 end) const;

  // ---- Regions (one pass) ----

  regions::RegionRecord regions(gui::Rect frame, bool right_to_left, const regions::RegionSizes& sizes,
                                float side_gutter, float bottom_gutter, float available_width,
                                float available_height, bool outside_sizing) const;
  // The gutters (side, bottom) of the props' gutter choice; both 0 without gutter bars.
  gui::Vec2 gutters(const Tokens& tokens) const;

  // ---- Scrolling ----

  scroll::Bars scroll_geometry(gui::Rect view, bool right_to_left, const Tokens& tokens) const;
  std::pair<double, double> clamped(const std::optional<container::Scroll>& setting, float view_width,
                                    float view_height, double want_x, double want_y) const;

  // ---- Planning a pass ----

  // The caption band of a window-like overlay body with a header above its content; 0 otherwise.
  float caption_band(const gui::Context& ctx, gui::Id id, const Tokens& tokens, bool right_to_left) const;

  // The pass plan: scroll, padding, caption band, regions, surface slot, command scopes and the
  // children's environment. `core_enabled` is the component environment's enabled flag.
  std::unique_ptr<plan::BodyPlan, plan::PlanDrop> plan_regions(gui::Ui& parent, const runtime::env::Env& env,
                                                                gui::Id id, bool core_enabled,
                                                                const plan::ContentPlan& input) const;
  // Picks the content gap and plans.
  std::unique_ptr<plan::BodyPlan, plan::PlanDrop> plan_content(gui::Ui& parent, const runtime::env::Env& env,
                                                                gui::Id id, bool core_enabled, const void* style,
                                                                std::optional<bool> line);
  // Decides whether the body runs and prepares the body's and the footer's scopes.
  void line_step(plan::BodyPlan& plan) const;
  // The footer after content and end column ran; updates the footer area of `region_record`.
  plan::FooterPlaced place_footer(gui::Rect frame, gui::Rect content_area, bool right_to_left);
  // The label step: places and shows the side label, reserves its room and prepares the scope
  // the body's content runs in. `enabled` is the component environment's enabled flag.
  void label_step(gui::Ui& parent, const runtime::env::Env& env, bool enabled, plan::BodyPlan& plan);
  // After the body: finishes the label's accessibility scope and, in a sizing pass, records the
  // body's first-line offset.
  void close_label(const gui::Context& ctx, plan::BodyPlan& plan);
  // Outline, side label, label extra room and column reports around the body run.
  void after_body(gui::Ui& body_ui, const runtime::env::Env& env, plan::BodyPlan& plan);

  // ---- Measuring ----

  // Opens the pass: open state, gaps, rule bands, side-label width and the room.
  measure::OpenRoom measure_open_room(const run::MeasuringInputs& in, gui::Id id, bool open, bool in_flow);
  // The room a body may use inside its mount.
  gui::Vec2 mount_room(const gui::Ui& parent, gui::Id id, const run::MeasuringInputs& in,
                       const runtime::env::Env& env) const;
  // The overlay part of the mount room, inside `popup` (none: the safe screen rectangle).
  gui::Vec2 overlay_room(const gui::Context& ctx, gui::Id id, const runtime::env::Env& env,
                         const std::optional<runtime::windows::PopupRoom>& popup) const;
  measure::MeasurePlan measure_plan(const run::MeasuringInputs& in, gui::Id id, bool share) const;
  gui::Vec2 take_reused(const measure::MeasurePlan& plan) const;

  // ---- Measuring runs and sweeps ----

  // Measures the body by sweeping its content one to four times in a detached surface; what it
  // took stays in layout memory. `natural` is given only for a capped body.
  gui::Vec2 measure_run(const measure::SweepCx& cx, const measure::MeasureKey& key,
                        std::optional<gui::Vec2> natural);
  measure::MeasuringRoom begin_measure_run(const measure::SweepCx& cx, gui::Id id);
  gui::Vec2 end_measure_run(const measure::SweepCx& cx, gui::Id id, measure::MeasureKey key,
                            std::optional<gui::Vec2> natural);
  // The route of one run: a single sweep, fitting sweeps or settling sweeps.
  void sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
              runtime::env::app_values::AppValues& values);
  void fitting_sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                      runtime::env::app_values::AppValues& values);
  void settling_sweeps(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
                       runtime::env::app_values::AppValues& values);
  void sweep(const measure::SweepCx& cx, const measure::MeasuringRoom& room,
             runtime::env::app_values::AppValues& values);
  // Whether a run of this body is a redo draft: a body with bars that scrolls.
  bool redo_body() const;
  // A fresh engine for measuring the same body outside its own pass, made on the caller's stack.
  BodyHooks measuring_hooks(bool as_open) const;

  // ---- Measured extent ----

  // The size the body needs: reused, fixed by its room, or measured (at most two runs).
  gui::Vec2 measured_extent(const run::MeasuringInputs& in, const measure::SweepCx& cx);
  // A measured size as the parent sees it: overlay minimum width, frame and label room, capped by
  // the room; records the overflow.
  gui::Vec2 measured_took(bool height_bounded, gui::Vec2 measured, gui::Vec2 frame, const gui::Context* ctx);
  std::optional<float> first_line_of(const gui::Context& ctx, gui::Id id) const;
  std::pair<float, float> overflow_of(float main) const { return {overflow_width, main}; }

  // ---- Panes, reorder keys and windows ----

  void pane_drag(const StepCx& cx);
  void reorder_keys(const StepCx& cx) const;
  // True when the platform answered the window's moves.
  bool window_os(const StepCx& cx, gui::ViewportId viewport, window::WindowParts parts, PointerSample pointer);
  void window_move(const StepCx& cx, gui::ViewportId viewport, PointerSample pointer);
  void window_resize(const StepCx& cx, gui::ViewportId viewport, const size::Limits& limits, PointerSample pointer);
  void window_placed(const StepCx& cx, std::optional<gui::ViewportId> viewport);
  void window_movable(const StepCx& cx, gui::ViewportId viewport, bool band_under_pointer);

  // ---- Read, settle, body run and record ----

  // Loads what the pass needs from memory and the pass state and takes the scroll input known
  // before layout: jumps, wheel, keyboard moves, smooth scrolls, following the end.
  void read(const ReadCx& cx);
  // Settles the open state and writes it and the scroll state back.
  void settle(const SettleCx& cx);
  // The host reported a close reason.
  void dismissed(const SettleCx& cx, CloseReason reason);

  // Runs the body in its own scaled layer (a shown pass) or a plain child ui (a sizing pass).
  std::pair<bool, gui::Vec2> run_transformed(const BodyRun& in, gui::Ui& parent, gui::Rect rect,
                                             layout::body::RunCallback& children, BarsOut& bars,
                                             absl::FunctionRef<void(gui::Ui&)> body_end);
  // Runs the children plainly or scrolled; whether a main extent was measured, and the extent.
  std::pair<bool, gui::Vec2> run_body(const BodyRun& in, gui::Ui& parent, gui::Rect rect,
                                      layout::body::RunCallback& children, BarsOut& bars,
                                      absl::FunctionRef<void(gui::Ui&)> body_end);
  std::pair<bool, gui::Vec2> run_scrolled(const BodyRun& in, gui::Ui& body_ui, gui::Rect view,
                                          layout::body::RunCallback& children, BarsOut& bars);
  // After a sweep's body run: a settling body keeps the column widths its children reported.
  void take_group(const BodyRun& in, layout::body::RunCallback& children);
  // Applies the assistive scroll actions addressed to the body to `offsets`; true when any was taken.
  bool access_scroll(const std::optional<container::Scroll>& setting, bool right_to_left,
                     std::pair<double, double>& offsets, runtime::keys::intents::Intents& intents) const;

  // Keeps what the body learned this pass for the next: sizes, scroll and view state, window mode.
  void record(runtime::memory::MemoryStage& stage, const gui::Context& ctx, gui::Id id);

  // ---- Parts, body presses and the update hook ----
  std::optional<gui::Rect> revealed{};                   // the reveal this pass moved into view
  std::vector<window::PlacementChange> handed_over{};   // the placement changes the last update handed over

  // The scroll setting in force: its own, else an overlay's default; none without scrolling.
  std::optional<container::Scroll> effective_scroll() const;
  // The strips' extent at each end of `view` (0 without strips), at most a third of the view.
  float strip_extent(gui::Rect view, const container::Scroll& setting, float strip) const;
  // Declares the body's bars, strips, bands and grips for the pass, clamps the offsets and
  // registers the body for the wheel. `p.rect()` is the body's rectangle.
  void parts(cx::PartsCx& p, const Tokens& tokens);
  // New offsets while a drag nears the body's edge; one body per viewport steps per pass.
  std::optional<std::pair<double, double>> edge_step_body(const StepCx& cx, const std::optional<container::Scroll>& setting,
                                                          double x, double y) const;
  void band_double(const StepCx& cx) const;
  std::shared_ptr<const runtime::pointer::PassPointer> surface_press(const StepCx& cx, bool enabled,
                                                                     const press::Surface& surface) const;
  // The offsets a scroll input may reach: the content extents while the view is unknown.
  std::pair<double, double> update_limits(const container::Scroll& setting, double x, double y) const;
  void updated(const StepCx& cx, const UpdateInput& in);
  void place_layer(const StepCx& cx, const overlay::props::Overlay& overlay);

  // ---- The pass hooks: the shape strategy's slots, and the content and extent steps ----
  ContainerOps* ops = nullptr;  // the container type's own half; none runs no header, body or footer
  // What `read` is handed, for the slots the driver hands less.
  const gui::Context* run_ctx = nullptr;
  gui::Id run_id{};
  runtime::memory::MemoryStage* run_stage = nullptr;
  const runtime::env::Env* run_env = nullptr;
  // The sizes the last pass measured, read by `pass_extent`.
  std::optional<gui::Vec2> last_content{};
  std::optional<gui::Vec2> last_body{};
  std::optional<gui::Vec2> last_header{};
  std::optional<gui::Vec2> last_footer{};
  std::optional<gui::Vec2> last_end{};
  std::optional<float> last_keep_width{};
  gui::Vec2 pass_size{};           // what `extent` answered
  float collapse_share = 0.0F;
  bool body_skipped = false;
  bool skipped_with_open = false;
  std::optional<float> row_shortfall{};

  Shape shape() const override { return Shape::Body; }
  bool in_flow() const override;
  bool declares_parts() const override { return true; }
  bool shows_label() const override { return true; }
  run::Host host(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, std::string_view label,
                 gui::Vec2 sized) override;
  void dismissed(CxCore& core, CloseReason reason) override;
  std::optional<gui::Id> focus() const override;
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill) const override;
  bool fills_width(props::Fill fill) const override;
  std::optional<float> first_line(float height) const override;
  bool first_is_row_line() const override;
  bool member() const override { return props->side_label.has_value(); }
  bool fills_width_only(props::Fill fill) const override;
  std::uint8_t sense(std::uint8_t request) const override { return request; }
  std::optional<std::uint64_t> arena() const override;
  gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens*) const override { return {}; }
  gui::Vec2 extent() const override { return pass_size; }
  gui::Vec2 measured_extent(const run::MeasuringInputs& inputs, CxCore& core) const override;
  gui::Vec2 measuring_extent(const run::MeasuringInputs& inputs, CxCore& core) override;
  gui::Vec2 pass_extent() const override { return pass_size; }
  gui::Vec2 pass_extent_of(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) override;
  std::uint8_t overflow() const override { return overflows ? 1 : 0; }
  void read(const gui::Context& ctx, gui::Id id, bool registration_suspended) const override;
  void read_run(const gui::Context& ctx, gui::Id id, bool registration_suspended, runtime::memory::MemoryStage& stage,
                const runtime::env::Env& env) override;
  std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const override;
  const runtime::env::overrides::ThemeScope* theme_scope() const override;
  std::optional<std::uint8_t> fit_rank() const override { return props->fit_rank; }
  std::optional<gui::Id> memory_owner() const override;
  void parts(CxCore&) override {}
  void declare_parts(CxCore& core, cx::PartsCx& p) override;
  void sensed(CxCore& core) override;
  void updated(CxCore& core) override;
  void apply(CxCore&) override {}
  void content(CxCore& core, gui::Ui& ui) override;
  void settle(CxCore& core) override;
  void record(const gui::Context& ctx, gui::Id id) override;
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)> each) const override;
  std::optional<runtime::focus::registration::Group> roving() const override;

  // (vertically, horizontally)
  std::pair<bool, bool> scrolls() const override;
  // 2 without an `open` setting, else whether the body is open.
  Expansion expanded() const override;
  runtime::access::Live live() const override { return props->live; }
  std::optional<runtime::access::SetPosition> position() const override;

  // The slots the erased interfaces do not name.
  bool scrolls_vertically() const { return scrolls().first; }
  // The key routing description: the first role byte (0 for a section moved by keys, else 2) and
  // the container's key-routing byte.
  std::pair<runtime::focus::registration::KeyRole, std::uint8_t> key_role() const override;
  // Keeps the two boundaries of the header's parts in layout memory (not while measuring); answers
  // none. `frame` is the body's inner rectangle and `laid` its regions of this pass.
  std::optional<gui::Rect> geometry(const gui::Context& ctx, gui::Id id, gui::Rect frame,
                                    const regions::RegionRecord& laid, bool right_to_left) const;

  // One content step: header, label, body and footer. `core` is none in a measuring sweep.
  void run_content(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, CxCore* core);
  // A close the header or footer region asked for becomes the pending dismissal.
  void take_close_request(const BodyCx& b);
  // Reads what the last measure kept: content, body, header, footer and end sizes, kept width.
  void read_kept(const gui::Context& ctx, gui::Id id);
  gui::Id sweep_id{};  // the body a measuring sweep runs
  // The body's extent for this pass from the room its mount gives.
  gui::Vec2 extent_of(const gui::Ui& parent, const run::MeasuringInputs& in);
  // The end region: its content in the plan's end column, its size kept for the next pass.
  void end_step(gui::Ui& ui, plan::BodyPlan& plan, const runtime::env::Env& env, CxCore* core);
  // The finishing paint: surface, region and edge rules, scroll bars with their fades.
  void finish_content(gui::Ui& ui, plan::BodyPlan& plan, const runtime::env::Env& env);
};

// The id of a named region of a body.
gui::Id region_id(gui::Id body, std::size_t region);
// The layout-memory key of a body's measured extent, for its writer and for `given_room_fits`.
gui::Id measured_key(gui::Id body);
// The layout-memory key of the width a header's content took.
gui::Id header_width_key(gui::Id body);
// The layout-memory key of what a sizing pass's label scope learned: the least width of the label's
// controls, which later passes read as the body's label column width.
gui::Id label_column_key(gui::Id body);

}  // namespace tovrin_ui_contract::contract::body
