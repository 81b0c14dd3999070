/*
 * Gives a component's run its view of the pass: RunCx is a thin handle, and its methods read from
 * or write to the one CxCore behind it. Because the state sits behind a pointer, even const
 * methods such as activate and mark_changed change it, and later steps see the result. Between
 * runs CxCore::clear puts the core back to a blank state with a new context. Pointers and
 * references handed out by RunCx therefore hold just for the current run. The rest builds the
 * style cache's request, picks a label's text and ends the program when an internal rule is
 * broken.
 */
#include "tovrin_ui_contract/contract/component_source.hpp"

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toggle_sweep.hpp"
#include "runtime/toolkit/output.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"

namespace tovrin_ui_contract::contract {

namespace {
constexpr std::string_view CONTRACT_TARGET = "tovrin_ui_contract::contract";
}  // namespace

// Explicit instantiations: the members of the three templates are emitted here for NoValue, bool,
// double and std::string. ValueHold, ValuePass and ValueCx cover the same four types, so a new
// value type has to be added to each.
template class ValueHold<values::NoValue>;
template class ValuePass<values::NoValue>;
template class ValueHold<bool>;
template class ValuePass<bool>;
template class ValueHold<double>;
template class ValuePass<double>;
template class ValueHold<std::string>;
template class ValuePass<std::string>;
template class ValueCx<values::NoValue>;
template class ValueCx<bool>;
template class ValueCx<double>;
template class ValueCx<std::string>;

// ---- What a run's context reads and asks of its pass core ----

gui::Rect RunCx::rect() const { return core_->response->rect(); }

gui::Id RunCx::id() const { return core_->response->id(); }

const gui::Response* RunCx::toolkit_response() const { return core_->response ? &*core_->response : nullptr; }

bool RunCx::has_tooltip() const { return core_->facts != nullptr && core_->facts->tooltip.has_value(); }

// Points into the facts rather than copying them, so the result must not be kept beyond the run.
const TooltipSpec* RunCx::tooltip() const {
  return core_->facts != nullptr && core_->facts->tooltip ? &*core_->facts->tooltip : nullptr;
}

std::string_view RunCx::label() const { return core_->facts != nullptr ? core_->facts->label : std::string_view{}; }

std::shared_ptr<const std::string> RunCx::shared_label() const { return cx::label_arc(*core_); }

// The label as the environment holds it, where label gives the text from the facts. Without facts
// or an environment it is a default Label.
props::Label RunCx::given_label() const {
  return core_->facts != nullptr && core_->facts->env != nullptr ? core_->facts->env->label : props::Label{};
}

std::optional<std::string_view> RunCx::description() const {
  return core_->facts != nullptr ? core_->facts->description : std::nullopt;
}

// Without facts a component counts as enabled, and read_only below counts as false, so code that
// runs early sees an ordinary, usable component.
bool RunCx::enabled() const { return core_->facts == nullptr || core_->facts->enabled; }

bool RunCx::read_only() const { return core_->facts != nullptr && core_->facts->read_only; }

const runtime::commands::ResolvedCommand* RunCx::command() const { return core_->command.get(); }

const gui::Context& RunCx::ctx() const { return core_->ctx; }

const runtime::env::Env& RunCx::env() const { return *core_->env; }

runtime::memory::MemoryStage* RunCx::memory() const { return core_->stage; }

gui::Rect RunCx::content_rect() const { return core_->content_rect; }

gui::LayerId RunCx::layer() const { return core_->layer; }

bool RunCx::mirrored() const { return core_->mirrored; }

std::uint32_t RunCx::state_flags() const { return core_->state_flags; }

bool RunCx::focused() const { return cx::focus_facts(*core_).focused; }

bool RunCx::stamped() const { return core_->steps.stamped; }

bool RunCx::hovered() const { return core_->response && core_->response->hovered(); }

bool RunCx::pressed_on() const { return core_->response && core_->response->is_pointer_button_down_on(); }

std::uint32_t RunCx::press_clicks() const { return core_->press.clicks; }

tovrin_keymap::chord::Mods RunCx::press_mods() const { return core_->press.mods; }

const Activation& RunCx::activation() const { return core_->activation; }

// Overwrites what was there, so the last call in a run decides.
void RunCx::activate(Activation a) const { core_->activation = a; }

void RunCx::activate_from(runtime::commands::Via source) const { core_->activation_source = source; }

void RunCx::mark_changed() const { core_->changed = true; }

void RunCx::command_shown(gui::Rect r) const { core_->command_shown = r; }

void RunCx::keep_menus_open() const { core_->keep_menus_open = true; }

std::optional<gui::Id> RunCx::activated_member() const { return core_->activated_member; }

runtime::keys::intents::Intents& RunCx::intents() const { return core_->intents; }

Motion RunCx::motion() const { return {core_->steps.hover, core_->steps.press, core_->steps.on, core_->steps.mode}; }

void RunCx::declare_popup(PopupDecl decl) const { steps::update::declare_popup(*core_, std::move(decl)); }

std::span<const PopupDecl> RunCx::popups() const { return steps::update::popups(*core_); }

void RunCx::claim_key(std::uint8_t kind, tovrin_keymap::chord::Chord chord) const {
  steps::state::claim_key(*core_, kind, chord);
}

std::span<const runtime::focus::registration::Stop> RunCx::deferred_stops() const { return core_->steps.deferred_stops; }

void RunCx::roving_anchors(std::optional<gui::Id> entry, std::optional<gui::Id> parent) const {
  steps::update::roving_anchors(*core_, entry, parent);
}

// Members gather in call order until clear empties the list; member_count tells how many have been
// added so far.
void RunCx::add_member(run::typed::MemberFacts member) const { core_->members.push_back(std::move(member)); }

std::size_t RunCx::member_count() const { return core_->members.size(); }

const std::optional<TextResult>& RunCx::text_result() const { return core_->text_step.result; }

const std::optional<EditorRecord>& RunCx::editor() const { return core_->editor; }

void RunCx::set_text_facts(text::TextFacts facts) const { core_->text_facts = std::move(facts); }

cx::pointer::Hover RunCx::pointer_hover() const { return cx::pointer::Pointer::hover(*core_); }

void RunCx::start_drag_payload(cx::pointer::Payload payload, cx::pointer::DragPreview preview) const {
  cx::pointer::Pointer::start_raw(*core_, std::move(payload), {}, std::move(preview));
}

std::optional<cx::pointer::DoubleClicked> RunCx::double_click() const { return cx::pointer::double_click(*core_); }

bool RunCx::secondary_click() const { return cx::pointer::secondary_click(*core_); }

void RunCx::reveal(gui::Rect r) const { steps::apply::queue_reveal(*core_, r); }

// Lets the component change its value by wheel. It enters itself as a taker for both axes over its
// own rectangle, and then asks for its share under the same id. The result is empty when there is
// no share for it.
std::optional<runtime::wheel::Share> RunCx::value_wheel() const {
  namespace wheel = runtime::wheel;
  const gui::Rect at = rect();
  wheel::Taker taker;
  taker.owner = id();
  taker.rect = tovrin_behavior::geom::Rect{{at.min.x, at.min.y}, {at.max.x, at.max.y}};
  taker.notch = wheel::WheelNotch::points(1.0F);
  taker.horizontal = true;
  taker.vertical = true;
  taker.value = true;
  // Registering comes before taking, so that this component is known as a candidate when the share
  // is asked for.
  wheel::register_taker(ctx(), taker);
  return wheel::take(ctx(), taker.owner);
}

// Builds the question for a sweep over several toggles: where this one lies, on which layer, and
// whether it may be swept. The answer comes from the shared sweep state under sweep_key.
std::optional<bool> RunCx::swept(const void* sweep_key, std::optional<bool> current, bool sweepable) const {
  namespace sweep = runtime::toggle_sweep;
  const gui::Rect r = rect();
  sweep::SweepQuery q;
  q.layer = layer();
  q.id = id();
  q.rect = {{r.min.x, r.min.y}, {r.max.x, r.max.y}};
  q.sweepable = sweepable;
  // The press on the toggle that began this pass, for the sweep to start from.
  if (pressed_on() || states().drag_started) {
    for (const auto& e : runtime::pointer::pass_pointer(ctx())->events) {
      const auto* p = std::get_if<tovrin_behavior::press::PointerEvent::Pressed>(&e.kind);
      if (p == nullptr || p->button != sweep::PointerButton::Primary) continue;
      // Takes the first primary press inside the rectangle. With a rectangle from (10,10) to
      // (50,50), a press at (5,5) is skipped and a later one at (20,20) becomes the start.
      if (!r.contains(gui::Pos2{p->pos.x, p->pos.y})) continue;
      q.press = sweep::PartPress{sweep::PressKind::Began, p->pos, p->time, p->button};
      break;
    }
  }
  return sweep::value(ctx(), q, sweep_key, current);
}

double RunCx::clock() const { return runtime::frame::clock(ctx()); }

void RunCx::note_unsettled() const { runtime::motion::note_unsettled(ctx()); }

void RunCx::open_url(std::string_view url, bool new_tab) const { runtime::toolkit::output::open_url(ctx(), url, new_tab); }

// Tells how a part was activated in this pass, or None. The order matters when several apply:
// keyboard wins over pointer, and pointer over assistive technology.
PartActivation RunCx::part_activated(const cx::PartRef& p) const {
  // A part without a result can't have been activated. This also guards the dereference for the
  // pointer check below.
  if (part(p) == nullptr) return PartActivation::None;
  const CxCore& c = *core_;
  // A keyboard activation belongs to the whole component, so it is credited to the part that holds
  // the focus and to no other.
  if (c.activation.kind == Activation::Kind::Keyboard && c.focus.part == p) return PartActivation::Keyboard;
  if (part(p)->press.clicked) return PartActivation::Pointer;
  if (c.intents.access_click(p)) return PartActivation::Assistive;
  return PartActivation::None;
}

// Null means the part has no result in this run. The pointer leads into the core's table, whose
// entries clear erases.
const cx::PartResult* RunCx::part(const cx::PartRef& p) const {
  const auto it = core_->part_results.find(p);
  return it != core_->part_results.end() ? &it->second : nullptr;
}

// Same as part_state_lit with lit off.
cx::PartState RunCx::part_state(const cx::PartRef& p) const { return cx::part_state_lit(*core_, p, false); }

cx::PartState RunCx::part_state_lit(const cx::PartRef& p, bool lit) const { return cx::part_state_lit(*core_, p, lit); }

cx::PartState RunCx::scroll_bar_state(cx::PartKey bar) const { return cx::scroll_bar_state(*core_, bar); }

const PointerStates& RunCx::states() const { return core_->states; }

// The last call replaces the earlier cursor together with its level; the levels are not compared
// here.
void RunCx::set_cursor(cx::Cursor c, std::uint8_t level) const { core_->own_cursor = std::pair{c, level}; }

// Changed is true if mark_changed was called during the run or the caller passes an edit of its
// own.
Response RunCx::run_response(bool edited) const {
  return Response{*core_->response, core_->clicked, core_->programmatic_click, core_->changed || edited};
}

namespace detail {
// Each of these logs a fatal error when a rule of the run's order is broken. Most messages state
// the rule that should have held, not what went wrong: "step 2 ran" means that it had not.
void fatal_slot_empty() { tovrin_log::fatal(CONTRACT_TARGET, "the show's slot holds the component"); }
void fatal_not_held() { tovrin_log::fatal(CONTRACT_TARGET, "the component is held until `finish`"); }
void fatal_no_style() { tovrin_log::fatal(CONTRACT_TARGET, "step 2 ran"); }
void fatal_other_style() { tovrin_log::fatal(CONTRACT_TARGET, "the pipeline holds the style `Erased::style` gave"); }
void fatal_no_output() { tovrin_log::fatal(CONTRACT_TARGET, "the pipeline finishes every run"); }
void fatal_finish_twice() { tovrin_log::fatal(CONTRACT_TARGET, "`finish` runs once"); }
void fatal_measure_finished() {
  tovrin_log::fatal(CONTRACT_TARGET, "internal error: entered unreachable code: a measure never finishes the component");
}

// Gathers what a resolved style depends on: tokens, environment key, variant, size, scale and the
// application's values. The tokens are passed as a plain pointer, so the inherited environment
// must outlive the request, and request.scoped->inherited has to be set.
style::cache::Request cache_request(const StyleRequest& request) {
  style::cache::Request r;
  r.ctx = request.ctx;
  const runtime::env::Inherited& in = *request.scoped->inherited;
  r.tokens = in.tokens.get();
  r.env_key = request.env_key;
  r.variant = request.variants.variant;
  r.size = request.control_size;
  r.scale = in.pixels_per_point;
  r.app_values = in.values;
  r.pass = request.pass;
  return r;
}
}  // namespace detail

// Makes the core ready for another run without building a new one. A new field in CxCore needs its
// reset here too, or the next component would start with the value the last one left.
void CxCore::clear(gui::Context context) {
  ctx = std::move(context);
  response.reset();
  parent = {};
  command.reset();
  intents = {};
  stage = nullptr;
  facts = nullptr;
  env = nullptr;
  activation = {};
  activation_source.reset();
  line_kind = LineRecord::None;
  // NaN is equal to nothing, not even itself, so a line that wasn't set can't match a real
  // position by chance.
  line = {std::nanf(""), std::nanf("")};
  paint_rect = EMPTY_RECT;
  clicked = false;
  programmatic_click = false;
  changed = false;
  shortcut = false;
  has_part_results = false;
  // Erasing keeps the table's capacity, where `clear` would give a large one back.
  part_results.erase(part_results.begin(), part_results.end());
  layer_parts.clear();
  resettable_parts.clear();
  reset_part.reset();
  focus = {};
  state_flags = 0;
  veiled = false;
  fade = {};
  paint = {};
  states = {};
  press = {};
  hover_cursor.reset();
  own_cursor.reset();
  rect = EMPTY_RECT;
  content_rect = EMPTY_RECT;
  visible_rect = EMPTY_RECT;
  layer = {};
  mirrored = false;
  registered_sense = {};
  scroll_proposals.clear();
  arena.reset();
  activated_member.reset();
  steps.clear();
  scope_entered = false;
  text_part = false;
  value_text.reset();
  members.clear();
  text_facts.reset();
  editor_id.reset();
  editor.reset();
  text_step = {};
  command_shown.reset();
  keep_menus_open = false;
}

namespace run {
// Picks the label's text in order of preference: the text already resolved, then a static text,
// then the English form of a word key. With none of them the view is empty. The result can refer
// to text held elsewhere, so it must not outlive the step or the word it came from.
std::string_view EnvStep::text() const {
  if (label_text) return *label_text;
  if (const std::string_view* s = label.static_text()) return *s;
  if (const tovrin_i18n::words::Word* w = label.word_key()) return w->english;
  return {};
}
}  // namespace run

}  // namespace tovrin_ui_contract::contract
