// The sense steps of a run: "place" puts the component in its parent's body, "parts" lets it
// declare its parts, "sense" works out what it senses and senses the pointer against it and its
// parts, leaving the results in the pass core for the rest of the pass.

#include "contract/run/bar.hpp"
#include "contract/run/sense.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <gui/ui.hpp>
#include <tovrin_log/log.hpp>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/cx/parts.hpp"
#include "tovrin_ui_contract/contract/run.hpp"
#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "contract/steps/editor.hpp"
#include "contract/steps/steps.hpp"
#include "tovrin_ui_contract/contract/steps/text.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "runtime/toolkit/response.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::contract::run::sense {

namespace {
using tovrin_ui_contract::runtime::sensing::Phase;

// A range of the view's length starting at a clamped start.
std::pair<double, double> view_range(double start, double lo, double hi, double view) {
  // The upper bound is raised to at least lo, because std::clamp is undefined when its bounds
  // cross. With lo 0, hi 100 and a view of 30, a start of 90 becomes 70 to 100; with a view of 150
  // the start is pinned to 0 and the range runs past hi to 150.
  const double s = std::clamp(start, lo, std::max(lo, hi - view));
  return {s, s + view};
}
template <class P>
float along(P p, bool vertical) {
  return vertical ? p.y : p.x;
}
}  // namespace

// The cases are tried in order, so showing nothing outranks being enabled, and the inert rule is
// applied last, on top of whichever case was taken.
Sense sense_flags(const FlagInputs& in) {
  Sense out;
  if (in.shows_nothing) {
    out = Sense::HOVER;
  } else if (in.enabled) {
    out = in.slot;
    // For a command marked as an edit, taking the focus is swapped for keeping it, so using the
    // component does not pull the focus away from the text being edited.
    if (in.keeps_focus) out = (out - Sense::TAKE_FOCUS) | Sense::KEEP_FOCUS;
  } else if (in.disabled_tip || in.command_note) {
    // A disabled component still explains itself: hover for its tip, focus to reach it by keyboard.
    out = Sense::HOVER | (in.comp & Sense::FOCUS);
  } else {
    out = Sense::HOVER;
  }
  // Click and focus go and hover stays, while other bits such as the wheel flags pass through
  // untouched: CLICK, FOCUS and WHEEL come out as HOVER and WHEEL.
  if (in.inert) out = (out - (Sense::HOVER | Sense::CLICK | Sense::FOCUS)) | Sense::HOVER;
  return out;
}

// Works in two stages: the shape and flags first decide whether the component may take the wheel
// at all, then its notch and its bound value decide how. An empty result means the caller
// registers no taker.
std::optional<runtime::wheel::Taker> wheel_taker(const WheelInputs& in) {
  const Sense any_wheel = Sense::WHEEL | Sense::WHEEL_X | Sense::WHEEL_Y | Sense::WHEEL_ZOOM | Sense::WHEEL_ZOOMS_VIEW;
  bool registers = false;
  // A leaf may register whenever it shows something, a body needs WHEEL or WHEEL_X, and the
  // remaining shapes qualify only when they carry no wheel flag at all. Those last ones therefore
  // always reach the branch without a notch below and need a bound value to get through it.
  if (in.shape == Shape::Leaf) {
    registers = !in.shows_nothing;
  } else if (in.shape == Shape::Body) {
    registers = !in.shows_nothing && in.flags.intersects(Sense::WHEEL | Sense::WHEEL_X);
  } else {
    registers = !in.shows_nothing && !in.flags.intersects(any_wheel);
  }
  if (!registers) return std::nullopt;

  runtime::wheel::Taker t;
  t.owner = in.id;
  t.rect = {{in.rect.min.x, in.rect.min.y}, {in.rect.max.x, in.rect.max.y}};
  // WHEEL stands for both axes and zoom together; otherwise each direction has to be asked for by
  // its own flag.
  if (in.flags.contains(Sense::WHEEL)) {
    t.horizontal = t.vertical = t.zoom = true;
  } else {
    t.horizontal = in.flags.contains(Sense::WHEEL_X);
    t.vertical = in.flags.contains(Sense::WHEEL_Y);
    t.zoom = in.flags.contains(Sense::WHEEL_ZOOM);
  }
  t.zooms_view = in.flags.contains(Sense::WHEEL_ZOOMS_VIEW);
  NotchKind kind = NotchKind::None;
  // The notch is read only when a wheel flag is set, which matches the caller: it leaves the notch
  // at its default in the other case.
  if (in.flags.intersects(any_wheel)) {
    kind = in.notch.first;
    t.notch = in.notch.second;
  }
  // Also reached by a component that has wheel flags but whose notch kind is None. Its directions
  // are then overwritten, so it steps its value vertically whatever the flags asked for.
  if (kind == NotchKind::None) {
    if (!in.bound || in.wheel_passes) return std::nullopt;
    // A bound value without wheel flags still steps by the wheel, vertically.
    t.horizontal = false;
    t.vertical = true;
    t.zoom = false;
    t.zooms_view = false;
    t.notch = tovrin_behavior::wheel::WheelNotch::points(40.0F);
    t.value = true;
    t.field = in.text_editor;
    return t;
  }
  const bool value = in.bound && !in.wheel_passes;
  t.value = value;
  t.field = value && in.text_editor;
  bool accepts = false;
  // Without a bound value, or when the wheel passes, the taker ends up gated whatever the setting
  // says. The setting matters only for a bound value that takes the wheel.
  if (!in.bound || in.wheel_passes || in.setting == WheelSetting::Refuse) {
    accepts = false;
  } else if (in.setting == WheelSetting::Accept) {
    accepts = true;
  } else {
    // Some wheel flag is certain to be set here, so under the default setting the value is refused
    // only when WHEEL_ZOOMS_VIEW is the sole one. WHEEL_Y, for example, sets vertical and is
    // accepted.
    accepts = t.horizontal || t.vertical || t.zoom || !t.zooms_view;
  }
  t.gated = !accepts;
  return t;
}

// Turns the sensed results of a scroll bar's two parts into proposed view ranges without scrolling
// anything itself. Either part may be null, and a thumb drag is looked at before a press on the
// track. The access range is worked out separately and does not depend on the pointer.
cx::ScrollProposal scroll_proposal(const cx::ScrollBarDecl& bar, const cx::PartResult* track,
                                   const cx::PartResult* thumb) {
  cx::ScrollProposal p;
  p.name = bar.name;
  const bool vert = bar.vertical;
  // Only a horizontal bar can run backwards; the reversed flag of a vertical bar is ignored.
  const double d = !vert && bar.reversed ? -1.0 : 1.0;
  const double m = bar.min;
  const double M = bar.max;
  const double o = bar.offset;
  const double v = bar.end - bar.offset;
  const double L = vert ? bar.track.height() : bar.track.width();
  const double thumb_mid = (along(bar.thumb.min, vert) + along(bar.thumb.max, vert)) / 2.0;
  // Moves by one whole view towards the given side and clamps the result. With offset 300 and a
  // view of 200, a positive distance on an unreversed bar proposes 500 to 700, and a zero or
  // negative one 100 to 300.
  const auto step_from = [&](double toward) { return view_range(toward * d > 0.0 ? o + v : o - v, m, M, v); };

  if (thumb != nullptr && thumb->press.phase == Phase::Dragging) {
    const double span = M - m;
    // A range without length counts as fully in view. The thumb then fills the track, leaving no
    // free travel, and the offset is kept.
    const double ratio = span > 0.0 ? std::clamp(v / span, 0.0, 1.0) : 1.0;
    // The thumb is never shorter than its minimum, and that minimum is itself capped at the track
    // length so the thumb cannot outgrow a tiny track.
    const double t = std::max(L * ratio, std::min(static_cast<double>(bar.min_thumb), L));
    const double f = std::max(L - t, 0.0);
    const double delta = along(thumb->press.at - thumb->press.origin, vert);
    // Scales pointer travel over the free track to travel over the hidden content. For a range of
    // 0 to 1000, a view of 200, a track of 100 and a minimum thumb of 10, the thumb is 20 and the
    // free track 80, so a drag of 8 moves the start by 8 * 800 / 80 = 80. The check on f avoids a
    // division by zero when the thumb fills the track.
    const double start = f > 0.0 ? o + delta * d * std::max(span - v, 0.0) / f : o;
    p.pointer = true;
    p.pointer_range = view_range(start, m, M, v);
  } else if (track != nullptr && track->press.phase == Phase::Pressed && !repeat_press(track->press)) {
    p.pointer = true;
    p.pointer_range = step_from(along(track->press.origin, vert) - thumb_mid);
  }

  const double track_mid = (along(bar.track.min, vert) + along(bar.track.max, vert)) / 2.0;
  const double lo = along(bar.thumb.min, vert);
  const double hi = along(bar.thumb.max, vert);
  // A range is proposed only when the middle of the track lies outside the thumb; it pages from
  // the thumb towards that middle. With the thumb across the middle, access stays false.
  if (track_mid < lo || track_mid > hi) {
    p.access = true;
    p.access_range = step_from(track_mid - thumb_mid);
  }
  return p;
}

bool repeat_press(const tovrin_ui_contract::runtime::sensing::PressState& press) { return press.clicks >= 2 && !press.drag_ended; }

Keys declared_keys(runtime::focus::registration::KeyFacts own, Hosted hosted, bool editable, bool secret) {
  return declared_keys(std::move(own), {}, hosted, editable, secret);
}

// Starts from the component's own key facts and adjusts them for the text or editor it hosts. With
// nothing hosted, facts and settings come back unchanged.
Keys declared_keys(runtime::focus::registration::KeyFacts own, runtime::focus::registration::KeySettings settings,
                   Hosted hosted, bool editable, bool secret) {
  using tovrin_behavior::intent::EditCommand;
  Keys out{std::move(own), settings};
  if (hosted == Hosted::Nothing) return out;
  out.settings.hosts_editor = true;
  tovrin_behavior::intent::EditCommands offered;
  if (editable) {
    using runtime::focus::registration::KeyOwner;
    // Only the plain widget kind is raised to text; a component that declared another kind keeps
    // it.
    if (out.facts.key_kind == KeyOwner::Widget) out.facts.key_kind = KeyOwner::Text;
    for (const EditCommand c : {EditCommand::Cut, EditCommand::Copy, EditCommand::Paste, EditCommand::SelectAll,
                                EditCommand::Undo, EditCommand::Redo, EditCommand::Delete}) {
      offered.insert(c);
    }
  } else {
    // Text that cannot be edited can still be selected and copied.
    offered.insert(EditCommand::Copy);
    offered.insert(EditCommand::SelectAll);
  }
  // Runs after both cases, so hidden text is offered neither cut nor copy. An editable secret
  // keeps paste, select all, undo, redo and delete, and a read-only one keeps select all alone.
  if (secret) {
    offered.remove(EditCommand::Cut);
    offered.remove(EditCommand::Copy);
  }
  // The offers are added to the commands the component declared itself and do not replace them.
  // The cast is there because the bitwise or widens to int.
  out.facts.edit_mask.bits = static_cast<std::uint8_t>(out.facts.edit_mask.bits | offered.bits);
  return out;
}

std::optional<Caret> caret(const runtime::env::Env& env, style::paint::Ink ink) {
  // Checked from the outside in, since each test makes the next dereference valid. Without tokens
  // there is no caret, and the caller leaves the caret fields of its parameters at their defaults.
  if (!env || !env.inherited().tokens || !env.inherited().tokens->tokens) return std::nullopt;
  const auto& t = *env.inherited().tokens->tokens;
  // The three inks are those of text selections; the caret is as wide as a thick stroke.
  return Caret{style::paint::ink_color(t, std::min(ink, style::paint::Ink::Accent)),
               t.stroke.thick};
}

}  // namespace tovrin_ui_contract::contract::run::sense

namespace tovrin_ui_contract::contract::steps {

namespace {
namespace sensing = tovrin_ui_contract::runtime::sensing;
using run::sense::Sense;
using sensing::Phase;

constexpr std::string_view SENSE_FINDING = "pointer-part-without-keyboard-path";

void sense_note(const run::RunRecord& run, run::Step s) { run::record(run.ctx, run.id, run.inspecting, run.shape, s); }

sensing::Rect to_sensing(gui::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }
gui::Rect from_sensing(sensing::Rect r) { return {{r.min.x, r.min.y}, {r.max.x, r.max.y}}; }

// The largest of the values that are numbers.
float largest_number(std::initializer_list<float> values) {
  // NaN marks a width that is not known, and std::max with a NaN depends on the order of its
  // arguments, so such values are skipped by hand. {NaN, 80, 120} gives 120; only when every value
  // is NaN is the result NaN.
  float out = std::nanf("");
  for (const float v : values) {
    if (std::isnan(v)) continue;
    out = std::isnan(out) ? v : std::max(out, v);
  }
  return out;
}

std::uint32_t packed_mods(const tovrin_keymap::chord::Mods& m) {
  // One bit per modifier, so combinations stay distinct: cmd with shift packs to 1 + 8 = 9.
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}

// Roles that show the pointing hand when hovered without a part cursor.
bool points_by_role(runtime::access::Role role) {
  using R = runtime::access::Role;
  for (const R r : {R::Link, R::CheckBox, R::RadioButton, R::Switch}) {
    if (role == r) return true;
  }
  return false;
}

// Derives the id from the component, the kind, the part name and, if there is one, the index.
// Parts sharing a name stay apart by index, and a part with index 0 differs from one without an
// index.
gui::Id part_widget(gui::Id id, std::string_view kind, const cx::PartDecl& p) {
  gui::Id out = id.with(kind).with(p.key.name);
  return p.index ? out.with(*p.index) : out;
}

struct Placed {
  gui::Rect rect{};
  bool filled = false;
};

// The place step.
Placed place(const run::RunRecord& run, ErasedPass& pass, gui::Ui& ui, const std::optional<gui::Rect>& show_at,
             const runtime::env::Scoped& scoped, bool fill_rows) {
  namespace body = layout::body;
  const gui::Context& ctx = run.ctx;
  const bool shows_nothing = run.outcome.shows_nothing;
  const gui::Vec2 measured = run.outcome.measured;
  // The size worked out earlier holds only for the parent it was sized in; in any other ui the
  // component is sized again.
  const gui::Vec2 extent = run.parent == ui.id() ? run.outcome.sized : pass.sized(ui, run.id, measured);
  // Returns an empty rect at the cursor and never reaches place_in_cell, so no room is asked for
  // here.
  if (run.copied_room) return {gui::Rect::from_min_size(ui.cursor().min, {}), false};

  const bool rtl = layout::facts::right_to_left(scoped);
  const std::optional<layout::facts::Held> held = layout::facts::held(scoped);
  const bool at = show_at.has_value() || run.placement.is_at();
  Placed out;
  // Filling is for components that show something and were not given a position. It takes either a
  // parent that fills its rows with a component that fills its width, or a grid content column
  // with a component that fills only its width.
  if (!at && !shows_nothing &&
      ((fill_rows && pass.fills_width()) || (body::in_grid_content_column(ui) && pass.fills_width_only()))) {
    out.filled = true;
    body::Room room{};
    // While sizing or measuring, the room keeps its default, so the width that happens to be free
    // does not feed back into the measured size. An unbounded width is dropped as well, as it
    // would make the rect infinite.
    if (!ui.is_sizing_pass() && !runtime::measure::active(ctx)) {
      room = body::flow_room(ui);
      if (!std::isfinite(room.width)) room = {};
    }
    const body::LineFacts line{pass.first_line(extent.y), false, pass.first_is_row_line()};
    // The cell is asked for the narrower width and the rect is widened afterwards. With 80
    // measured, an extent of 200 and 300 of room, the cell is asked for 80 and the component ends
    // up 300 wide if the cell is no wider than that.
    const float width_in = std::isnan(extent.x) ? measured.x : std::min(measured.x, extent.x);
    const gui::Rect cell = body::place_in_cell(ui, line, width_in, extent.y);
    // Reports the width of the cell itself, before the widening below.
    if (held) body::report_held(ctx, held->column, run.id, body::HeldKind::First, cell.width());
    const float width = largest_number({extent.x, cell.width(), room.width});
    // The widened rect grows away from the reading edge: a cell from 100 to 180 widened to 300
    // starts at 100, or at -120 when reading runs right to left.
    const float left = rtl ? cell.max.x - width : cell.min.x;
    out.rect = {{left, cell.min.y}, {left + width, cell.max.y}};
  } else {
    const gui::Vec2 size = shows_nothing ? gui::Vec2{} : extent;
    const body::LineFacts line{pass.first_line(size.y), pass.fills_width() && !pass.fills_width_only(),
                               pass.first_is_row_line()};
    // A rect passed in by the caller outranks the run's own placement, and neither of them asks
    // the layout for a cell.
    if (show_at) {
      out.rect = *show_at;
    } else if (run.placement.is_at()) {
      out.rect = run.placement.rect;
    } else {
      out.rect = body::place_in_cell(ui, line, size.x, size.y);
    }
  }
  if (held) {
    const auto kind = body::held_kind(ctx, held->column, run.id);
    // A component the column holds under another kind than First reports the width it was finally
    // given; one the column does not know reports nothing.
    if (kind && *kind != body::HeldKind::First) {
      body::report_held(ctx, held->column, run.id, body::HeldKind::Second, out.rect.width());
    }
  }
  return out;
}

// Registers the component's toolkit widgets, senses it as a root and rewrites its states.
void sense_root(const run::RunRecord& run, CxCore& core, gui::Ui& ui, run::HostStep& host, gui::Rect sense_rect,
                Sense sense, bool enabled) {
  const gui::Context& ctx = run.ctx;
  const gui::Id id = run.id;
  const sensing::PassRead read = sensing::PassRead::of(ctx);
  const gui::LayerId layer = ui.layer_id();
  const gui::Rect clip = ui.clip_rect();
  const std::vector<cx::PartDecl>& decls = host.parts.decls.decls;

  Sense widget_sense = sense;
  // One widget answers for the component and its parts, so it has to sense whatever any of them
  // senses.
  for (const cx::PartDecl& p : decls) widget_sense |= p.sense;
  // A disabled or empty component keeps hover, and focus only if it or a part asked for it; clicks
  // and drags are not registered.
  if (!enabled || run.outcome.shows_nothing) widget_sense = Sense::HOVER | (widget_sense & Sense::FOCUS);
  gui::Rect rect = sense_rect;
  gui::Response response = runtime::toolkit::response::widget(ui, id, rect, widget_sense);
  // Focus a stop of another component gave this widget stays reachable.
  if (response.has_focus() && !widget_sense.contains(Sense::FOCUS)) {
    // The widget is registered a second time under the same id, now with focus, and the newer
    // response is the one kept.
    if (const auto stop = runtime::focus::focused_stop(ctx); stop && stop->id != id) {
      widget_sense |= Sense::FOCUS;
      response = runtime::toolkit::response::widget(ui, id, rect, widget_sense);
    }
  }
  core.response.emplace(response);
  core.registered_sense = widget_sense;

  absl::InlinedVector<gui::Id, 4> widgets{id, gui::Id::make(id.value())};
  for (const cx::PartDecl& p : decls) {
    // Only parts of at least edge priority that stick out of the sensed rect need a widget of
    // their own; the root widget covers those inside it.
    if (p.over || p.priority.level < tovrin_behavior::hit::HitLevel::Edge) continue;
    gui::Rect bounds = from_sensing(p.shape.bounds());
    if (sense_rect.contains(bounds.min) && sense_rect.contains(bounds.max)) continue;
    const gui::Id edge = part_widget(id, "edge", p);
    (void)runtime::toolkit::response::widget(ui, edge, bounds, p.sense);
    widgets.push_back(edge);
  }
  // Over parts make and record their own widgets when the run places them, after its content.
  runtime::pointer::record_widgets_in(ctx, read.viewport, layer, id, widgets, widget_sense.contains(Sense::CLICK));

  // Kept between runs, as the shapes below: a component of many parts knows them without allocating.
  static thread_local sensing::KnownParts known;
  sensing::sense_root(ctx, {id, to_sensing(sense_rect)}, decls, widgets, layer, false, known);
  // Kept between runs so a steady pass hands its shapes over without allocating.
  static thread_local std::vector<tovrin_behavior::hit::Shape> shapes;
  shapes.clear();
  tovrin_behavior::hit::Shape own;
  own.shape = tovrin_behavior::hit::HitShape{tovrin_behavior::hit::HitShape::Rect{to_sensing(sense_rect)}};
  own.sense = widget_sense;
  own.owner = id.value();
  // The component's own shape carries no part, so a hit on it belongs to the component as a whole;
  // the shapes of the parts follow it.
  shapes.push_back(own);
  for (const cx::PartDecl& p : decls) {
    if (p.over) continue;
    tovrin_behavior::hit::Shape s;
    s.shape = p.shape;
    s.sense = p.sense;
    s.owner = id.value();
    s.part = p.ref();
    s.priority = p.priority;
    s.stacking = p.stacking;
    s.drag_to_root = p.drag_to_root;
    shapes.push_back(std::move(s));
  }
  runtime::pointer::add_shapes_in(ctx, read.viewport, layer, id, to_sensing(clip), shapes);
  const sensing::Outcome outcome = sensing::outcome_in(ctx, read, id, true);

  PointerStates st;
  // Passive hover counts as containing the pointer but not as being hovered.
  st.contains_pointer = outcome.hover.has_value() || outcome.hover_passive.has_value();
  st.hovered = outcome.hover.has_value();
  // A press can belong to a member or another component, so the press states are set only when
  // this component owns it.
  const bool captured = outcome.press && outcome.press->owner == id;
  if (enabled && captured) {
    switch (outcome.state.phase) {
      case Phase::Pressed:
      case Phase::Held:
        st.down_on = true;
        break;
      case Phase::DragStarted:
        // The first frame of a drag also counts as dragged and down, so code that tests only for
        // dragged does not miss it.
        st.drag_started = st.dragged = st.down_on = true;
        break;
      case Phase::Dragging:
        st.dragged = st.down_on = true;
        break;
      default:
        break;
    }
  }
  const bool click_target = outcome.click && outcome.click->owner == id;
  // A click implies hover, so clicked does not appear without it. The next step drops the click of
  // a disabled or read-only component but leaves the hover it set.
  if (click_target) st.clicked = st.hovered = true;
  if (!enabled || run.run_facts->read_only) st.clicked = false;
  core.states = st;
  core.clicked = st.clicked;

  const sensing::PointerRecord pointer = outcome.pointer.value_or(sensing::PointerRecord{});
  sensing::part_results_in(outcome, pointer, known, id, decls, core.part_results);
  core.has_part_results = !decls.empty();
  RootPress& press = core.press;
  press.captured = captured;
  press.on_part = captured && outcome.press->part.has_value();
  // Unlike the clicked state, this is not filtered by enabled or read-only, so readers have to
  // test those themselves, as the activation code in sense_steps does.
  press.click_target = click_target;
  if (captured) {
    press.phase = outcome.state.phase;
    press.clicks = outcome.state.clicks;
    press.click_flag = outcome.state.drag_ended;
    press.button = outcome.state.button;
    press.mods = outcome.state.mods;
    if (pointer.pos) {
      // Position and movement are converted to the owner's space, so they can be compared with its
      // rect when the layer is transformed. Without a pointer position, press.pos is left as it
      // was.
      const auto p = sensing::in_owner_space(*pointer.pos, outcome.transform);
      press.pos = gui::Pos2{p.x, p.y};
    }
    const auto d = sensing::in_owner_space(pointer.delta, outcome.transform);
    press.delta = gui::Vec2{d.x, d.y};
  }
  // A click owned by another id came from a member sensed with this root; it is kept so that the
  // root can learn which one was activated.
  if (outcome.click && outcome.click->owner != id) core.activated_member = outcome.click->owner;
}

// A member of an enclosing arena: sensed with the arena's members, no toolkit widget of its own.
void sense_member(const run::RunRecord& run, CxCore& core, gui::Ui& ui, run::HostStep& host, gui::Rect sense_rect,
                  Sense sense, bool enabled, std::uint64_t arena) {
  const std::vector<cx::PartDecl>& decls = host.parts.decls.decls;
  const sensing::MemberSpec spec{run.id, decls, to_sensing(sense_rect), sense, enabled};
  static thread_local std::vector<sensing::MemberResult> results;
  sensing::sense_members(run.ctx, gui::Id::from_hash(arena), ui.layer_id(), to_sensing(ui.clip_rect()), {&spec, 1},
                         results);
  // One spec goes in, so one result must come out; an empty list means the sensing contract is
  // broken and there is nothing to fall back on.
  if (results.empty()) {
    tovrin_log::fatal("tovrin_ui_contract::contract::run",
                      "internal error: entered unreachable code: one result per member");
  }
  sensing::MemberResult& r = results.back();
  // The response is assembled by hand, since no widget is registered for a member; its interaction
  // rect is cut to the clip.
  gui::WidgetRect w;
  w.id = run.id;
  w.layer_id = ui.layer_id();
  w.rect = sense_rect;
  w.interact_rect = sense_rect.intersect(ui.clip_rect());
  w.enabled = enabled;
  core.response.emplace(run.ctx, runtime::toolkit::pass::current_viewport(run.ctx), w);
  // Left empty on purpose for what follows: the activation code then skips the branch for
  // registered clicks and relies on the click target instead.
  core.registered_sense = {};
  PointerStates st;
  // Comparing with the whole constant demands every bit of the state, whereas a press needs only
  // one of its bits to be set.
  st.hovered = st.contains_pointer = (r.state & sensing::MEMBER_HOVERED) == sensing::MEMBER_HOVERED;
  st.down_on = (r.state & sensing::MEMBER_PRESSED) != 0;
  st.dragged = (r.state & sensing::MEMBER_DRAGGING) == sensing::MEMBER_DRAGGING;
  st.drag_started = (r.state & sensing::MEMBER_DRAG_STARTED) == sensing::MEMBER_DRAG_STARTED;
  st.clicked = (r.state & sensing::MEMBER_CLICKED) == sensing::MEMBER_CLICKED && enabled && !run.run_facts->read_only;
  core.states = st;
  core.clicked = st.clicked;
  // Swapping hands the part results over without a copy; the scratch result keeps whatever map the
  // core held before.
  core.part_results.swap(r.parts);
  core.has_part_results = !decls.empty();
  core.press.click_target = st.clicked;
}

// A component that senses nothing: a widget without sense where it lies.
void sense_plain(const run::RunRecord& run, CxCore& core, gui::Ui& ui, gui::Rect rect) {
  gui::Rect r = rect;
  core.response.emplace(runtime::toolkit::response::widget(ui, run.id, r, Sense{}));
  const std::array<gui::Id, 2> widgets{run.id, gui::Id::make(run.id.value())};
  runtime::pointer::record_widgets_in(run.ctx, runtime::toolkit::pass::current_viewport(run.ctx), ui.layer_id(), run.id,
                                      widgets, false);
}

}  // namespace

// Runs place, parts and sense in that order and fills the core as it goes. An empty return ends
// the run here: in a sizing pass right after placing, or after sensing when the component shows
// nothing. Otherwise the host step is handed on to the steps that follow. The env must not be
// empty, as it is dereferenced at once.
std::optional<run::HostStep> sense_steps(run::RunRecord& run, gui::Ui& ui, const std::optional<gui::Rect>& show_at,
                                         const runtime::env::Env& env) {
  const gui::Context& ctx = run.ctx;
  ErasedPass& pass = *run.pass;
  CxCore& core = pass.core();
  const run::RunFacts& facts = *run.run_facts;
  const runtime::env::Scoped& scoped = *env;
  const run::sense::SenseSettings settings = env.get<run::sense::SenseSettings>();
  const bool shows_nothing = run.outcome.shows_nothing;

  const Placed placed = place(run, pass, ui, show_at, scoped, settings.fill_rows);
  const gui::Rect rect = placed.rect;
  const bool mirrored = layout::facts::right_to_left(scoped);
  sense_note(run, run::Step::Place);

  // A sizing pass needs only the room and the value text; stopping here keeps it from registering
  // widgets, shapes or wheel takers.
  if (run.sizing || ui.is_sizing_pass()) {
    if (auto text = pass.value_text()) core.value_text = std::move(*text);
    return std::nullopt;
  }
  run.passes_ran = true;
  run::HostStep host;
  host.parts = cx::recycled_parts_step();
  host.ui = &ui;
  host.id = run.id;
  host.rect = rect;
  host.mirrored = mirrored;
  // A bar member learns whether the bar cut it; rules wait for the next member to settle.
  if ((pass.member() || run.facts.flags.has(Flag::BarRule)) && !runtime::measure::active(ctx)) {
    host.bar_line = run::bar_line(env);
    if (host.bar_line) host.bar_cut = run::bar_member(ctx, env, rect, run.facts.flags.has(Flag::BarRule));
  }
  if (run.inspecting && !runtime::measure::active(ctx)) {
    host.element_open = runtime::inspect::open_element(ctx, run.facts.type_name, run.id, ui.layer_id());
  }

  // The parts step.
  const std::array<float, 4> pad = pass.padding();
  const float inset = facts.edge_inset;
  // Padding is stored as start, end, top, bottom, and mirroring swaps the first two. With an inset
  // of 1, a start of 8 and an end of 4, a rect from 0 to 100 has content from 9 to 95, or from 5
  // to 91 when mirrored.
  const float left = inset + (mirrored ? pad[1] : pad[0]);
  const float right = inset + (mirrored ? pad[0] : pad[1]);
  const gui::Rect content{{rect.min.x + left, rect.min.y + inset + pad[2]},
                          {rect.max.x - right, rect.max.y - inset - pad[3]}};
  const bool text_editor = run.facts.flags.has(Flag::TextEditor);
  // Read before the parts are declared, so the declaration can already depend on the focus.
  if (!shows_nothing && text_editor) host.parts.focused = runtime::focus::facts(ctx, run.id).focused;
  if (!shows_nothing && (run.facts.flags.has(Flag::DeclaresParts) || pass.declares_parts() || pass.has_parts())) {
    cx::PartsCx::Facts pf;
    pf.rect = rect;
    pf.content = content;
    pf.mirrored = mirrored;
    pf.enabled = facts.enabled;
    pf.id = run.id;
    pf.padding = pad;
    if (run.outcome.offered_width) {
      // Padding and inset come off both sides, and the result stops at zero: an offer of 10 with
      // paddings 8 and 4 and an inset of 1 would give -4.
      pf.content_width = std::max(0.0F, *run.outcome.offered_width - (pad[0] + inset) - (pad[1] + inset));
    }
    cx::PartsCx parts(host.parts, ui, pf);
    pass.parts(parts);
  }
  if (run.facts.flags.has(Flag::CanvasControl) && runtime::inspect::records_nodes(ctx)) {
    runtime::inspect::canvas_control(ctx, run.facts.type_name);
  }
  // Findings are kept only while an inspection frame is open: their texts are not built otherwise.
  const bool inspecting = runtime::inspect::records_nodes(ctx);
  for (std::size_t i = 0; inspecting && i < host.parts.decls.size(); ++i) {
    if (!cx::lacks_keyboard_path(host.parts.decls, i)) continue;
    runtime::inspect::finding(ctx, {std::string(SENSE_FINDING), std::string(run.facts.type_name),
                                    fmt::format("{}", host.parts.decls.decls[i].ref())});
  }
  sense_note(run, run::Step::Parts);
  // A declared text or editor is the component's key node, and its key facts are the ones the
  // text or editor adjusts; the update step registers the stops with them.
  run::sense::Hosted hosted = run::sense::Hosted::Nothing;
  bool secret = false;
  // Declared text is looked at before the editor, so when both are present the text becomes the
  // key node.
  if (const cx::TextStep* ts = host.parts.text_step.get()) {
    if (ts->text) {
      host.key_node = primitives::text_adapter::editor_id(run.id, ts->text->decl.name);
      hosted = run::sense::Hosted::Text;
      secret = ts->text->decl.options.password;
    } else if (ts->editor.wanted) {
      host.key_node = steps::editor::editor_id(run.id, ts->editor.key);
      hosted = run::sense::Hosted::Editor;
    }
  }
  {
    const bool editable = facts.enabled && !facts.read_only;
    run::sense::Keys keys = run::sense::declared_keys(pass.keys(), pass.key_settings(), hosted, editable, secret);
    host.keys = std::move(keys.facts);
    host.key_settings = keys.settings;
    if (hosted == run::sense::Hosted::Text) {
      // Takes a copy of the adjusted key facts, so it has to come after they are stored in the
      // host.
      host.parts.editor_outcome = cx::EditorOutcome{host.parts.text_step->text->decl.name, host.keys};
    }
  }

  // The sense step.
  const std::optional<Sense> own = pass.comp_sense();
  // A component that says nothing of its senses is clicked when it names a command.
  const Sense said = own.value_or(core.command ? Sense::CLICK : Sense::HOVER);
  Sense slot = said;
  if (run.shape != Shape::Leaf)
    slot = Sense{(said.bits & ~0xFFU) | pass.hooks_sense(static_cast<std::uint8_t>(said.bits & 0xFFU))};
  run::sense::FlagInputs fin;
  fin.slot = slot;
  fin.comp = said;
  fin.shows_nothing = shows_nothing;
  fin.enabled = facts.enabled;
  fin.keeps_focus = facts.command && facts.command->edit;
  fin.disabled_tip = facts.tooltip && !facts.tooltip->disabled.empty();
  fin.command_note = facts.command && facts.command->hint && !facts.command->hint->empty();
  fin.inert = settings.inert == run.id;
  const Sense sense = run::sense::sense_flags(fin);
  host.sense = sense;

  std::optional<std::uint64_t> arena;
  // A component that opens its own arena is sensed as a root even inside another one, and a text
  // editor never joins an arena. An arena id of zero counts as none.
  if (!pass.arena() && !text_editor) {
    if (const auto* a = env.inherited().values.find<runtime::env::values::ArenaId>(); a != nullptr && a->value != 0) {
      arena = a->value;
    }
  }
  host.arena = arena;
  core.arena = arena;

  run::sense::WheelInputs win;
  win.id = run.id;
  win.rect = rect;
  win.shape = run.shape;
  win.shows_nothing = shows_nothing;
  win.flags = sense;
  if (sense.intersects(Sense::WHEEL | Sense::WHEEL_X | Sense::WHEEL_Y | Sense::WHEEL_ZOOM | Sense::WHEEL_ZOOMS_VIEW)) {
    win.notch = pass.wheel_notch();
  }
  win.bound = pass.bound();
  win.wheel_passes = run.facts.flags.has(Flag::WheelPasses);
  win.text_editor = text_editor;
  win.setting = settings.wheel;
  if (const auto taker = run::sense::wheel_taker(win)) runtime::wheel::register_taker(ctx, *taker);

  gui::Rect sense_rect = rect;
  // The sensed area grows to the box around both the component and the claimed label, so pointing
  // at the label works too. The component's own rect, used for layout and the wheel, stays as it
  // is.
  if (run.facts.flags.has(Flag::ClaimsLabel)) {
    if (const auto claimed = runtime::access::scope::claim(ctx)) {
      sense_rect = {{std::min(sense_rect.min.x, claimed->min.x), std::min(sense_rect.min.y, claimed->min.y)},
                    {std::max(sense_rect.max.x, claimed->max.x), std::max(sense_rect.max.y, claimed->max.y)}};
    }
  }

  // A member the bar cut neither paints nor senses in place; the report step gives the ui its clip back.
  if (host.bar_cut) {
    host.saved_clip = ui.clip_rect();
    ui.set_clip_rect(gui::Rect::nothing());
  }

  // Pointer sensing.
  const bool enabled = facts.enabled;
  if (arena) {
    sense_member(run, core, ui, host, sense_rect, sense, enabled, *arena);
  } else if (pass.arena() || !host.parts.decls.decls.empty() || !sense.empty()) {
    sense_root(run, core, ui, host, sense_rect, sense, enabled);
  } else {
    sense_plain(run, core, ui, rect);
  }
  host.registered = core.registered_sense;

  // The accessibility node: emitted here, so a container's node comes before its children's, and
  // the component's scope is entered so the nodes reported inside it are its own.
  if (run.facts.role < role::NO_NODE) {
    // The scope is also entered when no node was created but an inspection frame is recording, so
    // that inspection still sees what belongs to this component.
    const bool created = runtime::toolkit::access::create_node(ctx, run.id);
    if (created || (!run.sizing && !runtime::measure::active(ctx) && runtime::inspect::records_nodes(ctx))) {
      runtime::access::scope::enter(ctx, run.id);
      core.scope_entered = true;
    }
  } else if (run.facts.role == role::NO_NODE && !core.registered_sense.empty()) {
    runtime::toolkit::access::set_hidden(ctx, run.id);
  }

  // A cursor set by a hovered part wins. The pointing hand is used only when no part is lit, so a
  // part without a cursor of its own does not inherit it.
  std::optional<cx::Cursor> cursor = sensing::hovered_cursor(host.parts.decls.decls, core.part_results);
  if (!cursor && enabled && core.states.hovered && points_by_role(run.facts.role)) {
    const bool part_hovered = std::any_of(core.part_results.begin(), core.part_results.end(),
                                          [](const auto& r) { return r.second.lit; });
    if (!part_hovered) cursor = cx::Cursor{tovrin_behavior::cursor::CursorIcon::PointingHand};
  }
  core.hover_cursor = cursor;

  core.rect = rect;
  core.content_rect = content;
  core.mirrored = mirrored;
  core.visible_rect = rect.intersect(ui.clip_rect());
  core.layer = ui.layer_id();

  for (const cx::ScrollBarDecl& bar : host.parts.scroll_bars) {
    // The track is the part with the bar's bare name and the thumb is the one with index 0; a part
    // that has no result is passed as null.
    const auto track = core.part_results.find(cx::PartRef{bar.name, std::nullopt});
    const auto thumb = core.part_results.find(cx::PartRef{bar.name, 0});
    core.scroll_proposals.push_back(
        run::sense::scroll_proposal(bar, track != core.part_results.end() ? &track->second : nullptr,
                                    thumb != core.part_results.end() ? &thumb->second : nullptr));
  }
  for (std::size_t i = 0; i < host.parts.decls.size(); ++i) {
    // Extras run parallel to the declarations, so one index addresses both.
    const cx::PartExtras& e = host.parts.decls.extras[i];
    const cx::PartRef ref = host.parts.decls.decls[i].ref();
    if (e.layer) core.layer_parts.push_back(ref);
    if (e.resettable) core.resettable_parts.push_back(ref);
  }

  if (enabled && !facts.read_only) {
    const bool click_target = core.press.click_target || core.states.clicked;
    const auto keyed = arena ? runtime::keys::route::activated_member(ctx, gui::Id::from_hash(*arena)) : std::nullopt;
    // Keyboard activation through the arena is tested first, so it wins when a click arrives in
    // the same pass.
    if (keyed && *keyed == run.id) {
      core.activation = {Activation::Kind::Keyboard, packed_mods(runtime::pointer::frame_raw(ctx).mods)};
    } else if (core.registered_sense.contains(Sense::CLICK)) {
      gui::Rect global = core.visible_rect;
      // The visible rect is in layer coordinates, so a transformed layer has to be applied before
      // the rect is compared with where the pointer was released.
      if (const auto t = runtime::toolkit::areas::transform_of(ctx, core.layer)) global = t->apply(global);
      const bool released = runtime::overlay::released_inside(ctx, global);
      if (released || click_target)
        core.activation = {Activation::Kind::Click, packed_mods(runtime::pointer::mods(ctx))};
    } else if (click_target) {
      core.activation = {Activation::Kind::Click, packed_mods(runtime::pointer::mods(ctx))};
    }
  }
  // Asks for a member activated by key only if pointer sensing has not already named one, so the
  // click wins.
  if (!core.activated_member && pass.arena())
    core.activated_member = runtime::keys::route::activated_member(ctx, run.id);
  core.intents = runtime::keys::intents::intents_of(ctx, runtime::keys::NodeKey{run.id}, mirrored ? 1 : 0);

  // Called once the core holds the complete results of the pass, so the component can rely on
  // them.
  pass.sensed();
  sense_note(run, run::Step::Sense);
  if (shows_nothing) {
    // No report step follows to put the clip back.
    if (host.saved_clip) ui.set_clip_rect(*std::exchange(host.saved_clip, std::nullopt));
    // The element was opened before the parts step and would otherwise stay open, as the run ends
    // here.
    if (host.element_open) runtime::inspect::close_element(ctx, run.id, host.widened);
    return std::nullopt;
  }
  // Each run registers and records its popups afresh; a frame's later passes would otherwise add
  // their reports beside the earlier passes'.
  if (run.facts.flags.has(Flag::Overlay)) overlay::popups::begin_owner(ctx, run.id);

  // The text or editor hand-off: one of the two holder slots runs.
  if (cx::TextStep* ts = host.parts.text_step.get()) {
    if (ts->text) {
      cx::TextParams tp;
      tp.primary_color = mirrored;  // a mirrored text draws in the primary text colour
      if (const auto c = run::sense::caret(env, settings.ink)) {
        tp.caret_colour = c->colour;
        tp.caret_width = c->width;
      }
      tp.enabled = enabled;
      tp.read_only = facts.read_only;
      tp.disabled_focusable = report::disabled_reachable(facts);
      pass.text(ui, *ts, tp);
    } else if (host.key_node) {
      pass.editor(ui, *ts, cx::EditorParams{.mode = host.keys.keeps_keys});
    }
  }
  return host;
}

}  // namespace tovrin_ui_contract::contract::steps
