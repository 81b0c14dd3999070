#pragma once
// The run driver's records and its erased seams: the holder (`Erased`), the component during one
// pass (`ErasedPass`), the shape strategy (`ShapeHooks`) and the pass core (`CxCore`) the steps
// leave their results in. Only the framework and the tests of its steps include this header;
// components reach the run through their context's named calls. The generic code that implements
// the seams is in contract/component.hpp.

#include <gui/id.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <tovrin_behavior/wheel.hpp>
#include <tovrin_keymap/scope.hpp>
#include <tovrin_theme/state.hpp>
#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/body/mount.hpp"
#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/erased.hpp"
#include "tovrin_ui_contract/contract/facts.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/contract/run/member.hpp"
#include "tovrin_ui_contract/contract/run/rooms.hpp"
#include "tovrin_ui_contract/contract/text/facts.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/access/position.hpp"
#include "tovrin_ui_contract/runtime/any_box.hpp"
#include "tovrin_ui_contract/runtime/commands/via.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/reads.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"
#include "tovrin_ui_contract/runtime/theme/style_key.hpp"


namespace tovrin_ui_contract::runtime::access {
struct Access;
}  // namespace tovrin_ui_contract::runtime::access
namespace tovrin_ui_contract::runtime::commands {
struct ResolvedCommand;
}  // namespace tovrin_ui_contract::runtime::commands
namespace tovrin_ui_contract::runtime::env::overrides {
struct ThemeScope;
}  // namespace tovrin_ui_contract::runtime::env::overrides
namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory
namespace tovrin_ui_contract::style::look {
class StyleView;
}  // namespace tovrin_ui_contract::style::look
namespace tovrin_ui_contract::runtime::theme::tokens {
struct UiTokens;
}  // namespace tovrin_ui_contract::runtime::theme::tokens

namespace tovrin_ui_contract::contract {
namespace steps::paint {
class PaintUi;
}  // namespace steps::paint

class Erased;
class ErasedPass;
namespace cx {
class PartsCx;
struct TextStep;
struct TextParams;
struct EditorParams;
}  // namespace cx
namespace label::props {
struct InsideLabel;
}  // namespace label::props

// The style step's input, built by the begin step.
struct StyleRequest {
  const gui::Context* ctx = nullptr;
  const runtime::env::Scoped* scoped = nullptr;
  runtime::theme::style_key::EnvKey env_key{};
  props::ControlSize control_size = props::ControlSize::Small;
  Variants variants{};
  std::uint64_t pass = 0;
};

namespace run {

// The env step's record.
struct EnvStep {
  props::Label label{};
  std::shared_ptr<const std::string> label_text{};  // a shared or translated label
  std::shared_ptr<const runtime::commands::ResolvedCommand> command{};
  bool shortcut_shown = false;  // asked for, and the command (if any) has a shortcut
  props::ControlSize control_size = props::ControlSize::Small;
  std::uint8_t style_salt = 0;
  Variants variants{};

  // The label as text: empty without one.
  std::string_view text() const;
};

// What the begin step hands the rest of the run.
struct Begun {
  props::Common common{};
  EnvStep env{};
  TypeFacts facts{};
  gui::Context ctx;
  runtime::env::Env scoped{};
  std::shared_ptr<const style::look::StyleView> style{};
  gui::Id id{};
  std::optional<runtime::env::Env> command_env{};
  bool sizing = false;
  bool inspecting = false;
  Shape shape = Shape::Leaf;

  const runtime::env::Env& env_of_run() const { return command_env ? *command_env : scoped; }
};

// What the measure step answers.
struct MeasureOutcome {
  std::optional<float> offered_width{};
  gui::Vec2 measured{};
  gui::Vec2 sized{};
  bool shows_nothing = false;
  bool copied_room = false;
};

// The facts assembled after the begin step, read by the sense, update, paint and report steps.
struct RunFacts {
  std::array<std::uint64_t, 2> variant_words{};
  std::optional<std::string_view> description{};
  std::optional<std::string_view> canvas_doc{};  // the document a canvas component shows
  std::string_view label{};
  std::optional<TooltipSpec> tooltip{};
  std::shared_ptr<const runtime::commands::ResolvedCommand> command{};
  gui::Id id{};
  const EnvStep* env = nullptr;
  float edge_inset = 0.0F;
  std::uint32_t level = 0;
  bool enabled = true;
  bool read_only = false;
  bool further = false;
};

// What the passes of a run share.
struct RunRecord {
  MeasureOutcome outcome{};
  gui::Context ctx;
  gui::Id id{};
  Shape shape = Shape::Leaf;
  bool inspecting = false;
  ErasedPass* pass = nullptr;
  TypeFacts facts{};
  const runtime::env::Env* env = nullptr;
  const style::look::StyleView* style = nullptr;
  const RunFacts* run_facts = nullptr;
  gui::Id parent{};
  std::optional<TooltipContent>* tooltip = nullptr;
  Placement placement{};
  bool shows_nothing_or_copied = false;
  bool copied_room = false;
  bool sizing = false;
  bool passes_ran = false;
  bool activated = false;
  std::optional<runtime::commands::Via> activation_source{};
};

// The sense steps' record for the rest of the pass. Its part lists go back for reuse with it.
struct HostStep {
  HostStep() = default;
  HostStep(HostStep&&) = default;
  HostStep& operator=(HostStep&&) = default;
  HostStep(const HostStep&) = delete;
  HostStep& operator=(const HostStep&) = delete;
  ~HostStep() { cx::recycle(std::move(parts)); }

  cx::PartsStep parts{};
  gui::Id id{};
  gui::Rect rect{};
  bool mirrored = false;
  std::optional<gui::Id> key_node{};
  // The component's key facts and its stops' key settings, as its text or editor adjusts them.
  runtime::focus::registration::KeyFacts keys{};
  runtime::focus::registration::KeySettings key_settings{};
  tovrin_behavior::sense::Sense sense{};
  tovrin_behavior::sense::Sense registered{};
  std::optional<std::uint64_t> arena{};
  bool bar_cut = false;
  std::optional<gui::Id> bar_line{};  // a bar member outside a measuring run: its bar
  bool element_open = false;
  // The application values later steps set; made by the first that sets one.
  std::shared_ptr<runtime::env::app_values::AppValues> values{};
  std::array<gui::Rect, 2> widened{EMPTY_RECT, EMPTY_RECT};
  gui::Ui* ui = nullptr;
  // Saved ui words: the ui's clip that the sense step emptied for a member the bar cut, put back by
  // the report step.
  std::optional<gui::Rect> saved_clip{};
};

}  // namespace run

// Two part references without a heap allocation.
using PartList = absl::InlinedVector<tovrin_behavior::part::PartRef, 2>;
using PartResultMap = absl::flat_hash_map<tovrin_behavior::part::PartRef, tovrin_ui_contract::runtime::sensing::PartResult,
                                          tovrin_ui_contract::runtime::sensing::PartHash>;

// The component's press as a root: phase, capture, click target and the pointer at the press.
struct RootPress {
  tovrin_ui_contract::runtime::sensing::Phase phase = tovrin_ui_contract::runtime::sensing::Phase::None;
  bool captured = false;
  bool on_part = false;  // the press is on one of the component's parts
  bool click_target = false;
  std::uint32_t clicks = 0;
  bool click_flag = false;  // the flag after the click count: set, the press is no double click
  tovrin_ui_contract::runtime::sensing::PointerButton button = tovrin_ui_contract::runtime::sensing::PointerButton::Primary;
  tovrin_keymap::chord::Mods mods{};
  std::optional<gui::Pos2> pos{};
  gui::Vec2 delta{};
};

// The viewport's focus facts for the component, kept while the focus module's write counter stands.
struct FocusCache {
  std::optional<tovrin_behavior::part::PartRef> part{};
  bool focused = false;
  bool visible = false;
  std::uint64_t stamp = ~std::uint64_t{0};
};

// What painting writes for later steps: the one veil shape, the first baseline, the veil radius.
struct PaintRecord {
  std::optional<std::size_t> veil{};
  std::optional<float> baseline{};
  // The whole text of the first cut layout the component painted: its tooltip while hovered.
  std::shared_ptr<const std::string> elided_text{};
  gui::CornerRadius veil_radius{};
  bool borrowed = false;
};

// What the update, state and settle steps leave in the pass core.
struct StepsState {
  std::vector<PopupDecl> popups{};
  std::vector<runtime::focus::registration::Stop> deferred_stops{};
  runtime::keys::intents::Lent lent{};  // intents the arena lent in the sense step
  std::vector<std::pair<std::uint8_t, tovrin_keymap::chord::Chord>> claims{};  // (kind, chord)
  std::vector<runtime::AnyBox> deferred_edits{};  // edit events queued by untyped code
  bool deferred_borrowed = false;
  std::optional<gui::Rect> queued_reveal{};
  absl::InlinedVector<tovrin_behavior::intent::NavMove, 2> fallback_moves{};  // moves 0 to 3 sent on
  std::uint32_t part_click_seen = 0;  // an accessibility click aimed at a part
  bool invalid = false;
  bool stamped = false;  // painted at another component's part
  // What the stamps painted at this component's parts report, for its report step.
  std::vector<runtime::access::SubNode> stamp_nodes{};
  float hover = 0.0F;
  float press = 0.0F;
  float on = 0.0F;
  tovrin_theme::stateful::State mode = tovrin_theme::stateful::State::Rest;
  bool inverse_ink = false;
  bool state_ran = false;
  gui::Ui* ui = nullptr;  // the pass's ui, for measuring again after an edit
  // Update step: the roving group's anchors the component names in its update, the member focus
  // enters the group at and the group it nests in.
  std::optional<gui::Id> roving_entry{};
  std::optional<gui::Id> roving_parent{};

  void clear();
};

// Whether the pass core carries a line record for the accessibility scope.
enum class LineRecord : std::uint8_t { None = 0, Kept = 1 };

// The pass core of a run: the toolkit facts and the results the steps leave for one another. Taken
// from a per-thread pool by run depth and cleared keeping its capacity.
struct CxCore {
  gui::Context ctx;
  std::optional<gui::Response> response{};
  gui::Id parent{};
  std::shared_ptr<const runtime::commands::ResolvedCommand> command{};
  runtime::keys::intents::Intents intents{};
  runtime::memory::MemoryStage* stage = nullptr;
  const run::RunFacts* facts = nullptr;
  const runtime::env::Env* env = nullptr;
  Activation activation{};
  std::optional<runtime::commands::Via> activation_source{};
  LineRecord line_kind = LineRecord::None;
  std::array<float, 2> line{std::nanf(""), std::nanf("")};
  gui::Rect paint_rect = EMPTY_RECT;
  bool clicked = false;
  bool programmatic_click = false;
  bool changed = false;
  bool shortcut = false;
  bool has_part_results = false;

  // What the sense steps leave for the rest of the pass.
  PartResultMap part_results{};
  PartList layer_parts{};
  PartList resettable_parts{};
  std::optional<tovrin_behavior::part::PartRef> reset_part{};
  FocusCache focus{};
  std::uint32_t state_flags = 0;
  bool veiled = false;
  PointerStates states{};
  RootPress press{};
  std::optional<tovrin_behavior::cursor::Cursor> hover_cursor{};
  std::optional<std::pair<tovrin_behavior::cursor::Cursor, std::uint8_t>> own_cursor{};
  gui::Rect rect = EMPTY_RECT;
  gui::Rect content_rect = EMPTY_RECT;
  gui::Rect visible_rect = EMPTY_RECT;
  gui::LayerId layer{};
  bool mirrored = false;
  tovrin_behavior::sense::Sense registered_sense{};
  std::vector<cx::ScrollProposal> scroll_proposals{};
  std::optional<std::uint64_t> arena{};
  std::optional<gui::Id> activated_member{};
  bool scope_entered = false;
  bool text_part = false;
  std::optional<std::string> value_text{};  // the reported value text (a sizing pass's answer too)
  // The members a shared host runs inside the component, reported as sub-nodes of its node.
  std::vector<run::typed::MemberFacts> members{};
  // The report steps' inputs: the text facts the text step leaves for the accessibility report,
  // the editor's widget, the rectangle the component showed its command at, and whether its
  // activation leaves the menus open.
  std::optional<text::TextFacts> text_facts{};
  std::optional<gui::Id> editor_id{};
  std::optional<EditorRecord> editor{};
  // The text step's.
  TextLeavings text_step{};
  std::optional<gui::Rect> command_shown{};
  bool keep_menus_open = false;
  FadeToken fade{};
  PaintRecord paint{};
  StepsState steps{};

  void clear(gui::Context context);
};

// The shape strategy of a run: leaves, bodies or collections. Operations that depend on the
// component get its fill setting; a container's hooks hold their component themselves.
class ShapeHooks {
 public:
  virtual ~ShapeHooks() = default;
  virtual Shape shape() const = 0;
  virtual bool in_flow() const = 0;
  virtual bool declares_parts() const = 0;
  virtual bool shows_label() const = 0;
  virtual run::Host host(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, std::string_view label,
                         gui::Vec2 sized) = 0;
  virtual void dismissed(CxCore& core, CloseReason reason) = 0;
  virtual std::optional<gui::Id> focus() const = 0;
  virtual gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill) const = 0;
  virtual bool fills_width(props::Fill fill) const = 0;
  virtual std::optional<float> first_line(float height) const = 0;
  virtual bool first_is_row_line() const = 0;
  virtual bool member() const = 0;
  virtual bool fills_width_only(props::Fill fill) const = 0;
  virtual std::uint8_t sense(std::uint8_t request) const = 0;
  virtual std::optional<std::uint64_t> arena() const = 0;
  virtual gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens) const = 0;
  virtual gui::Vec2 extent() const = 0;
  // The body's size from a measuring run, in the blank context `core`; leaves give (0, 0).
  virtual gui::Vec2 measured_extent(const run::MeasuringInputs& inputs, CxCore& core) const = 0;
  virtual gui::Vec2 pass_extent() const = 0;
  virtual std::uint8_t overflow() const = 0;
  virtual void read(const gui::Context& ctx, gui::Id id, bool registration_suspended) const = 0;
  virtual std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const = 0;
  virtual const runtime::env::overrides::ThemeScope* theme_scope() const = 0;
  virtual std::optional<std::uint8_t> fit_rank() const = 0;
  virtual std::optional<gui::Id> memory_owner() const = 0;
  virtual void parts(CxCore& core) = 0;
  virtual void sensed(CxCore& core) = 0;
  virtual void updated(CxCore& core) = 0;
  virtual void apply(CxCore& core) = 0;
  virtual void content(CxCore& core, gui::Ui& ui) = 0;
  virtual void settle(CxCore& core) = 0;
  virtual void record(const gui::Context& ctx, gui::Id id) = 0;
  // The regions of a body: (id, width, height).
  virtual std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)> each) const = 0;
  // The update step's roving group: the group the shape's members rove in, none for most shapes.
  virtual std::optional<runtime::focus::registration::Group> roving() const { return std::nullopt; }
  // What the report step tells assistive technology of the shape: whether it is open; its live-region kind; its
  // place in a set; and whether it scrolls (vertically, horizontally).
  virtual Expansion expanded() const { return Expansion::None; }
  virtual runtime::access::Live live() const { return runtime::access::Live::None; }
  virtual std::optional<runtime::access::SetPosition> position() const { return std::nullopt; }
  virtual std::pair<bool, bool> scrolls() const { return {false, false}; }

  // ---- The container slots that reach the run's stage, environment, measuring inputs and parts
  // step; shapes without a body keep the plain forms above.
  virtual void read_run(const gui::Context& ctx, gui::Id id, bool registration_suspended,
                        runtime::memory::MemoryStage& /*stage*/, const runtime::env::Env& /*env*/) {
    read(ctx, id, registration_suspended);
  }
  virtual gui::Vec2 pass_extent_of(const run::MeasuringInputs& /*inputs*/, runtime::memory::MemoryStage& /*stage*/) {
    return pass_extent();
  }
  virtual gui::Vec2 measuring_extent(const run::MeasuringInputs& inputs, CxCore& core) {
    return measured_extent(inputs, core);
  }
  virtual void declare_parts(CxCore& core, cx::PartsCx& /*p*/) { parts(core); }
  // The key role the component's stops carry: a role byte (2 none, 0 a section that moves among
  // its siblings by keys) and a key-routing byte.
  virtual std::pair<runtime::focus::registration::KeyRole, std::uint8_t> key_role() const { return {runtime::focus::registration::KeyRole::None, 0}; }
  // The keys the shape's stops take beyond moves and Enter (Space, F2, delete keys, typed text);
  // none leaves the plain settings.
  virtual std::optional<runtime::focus::registration::KeySettings> key_settings() const { return std::nullopt; }
};

// What the apply step did: the binding's key, a read-only binding whose host must take the value,
// the data written, and a different value shown.
struct ApplyOutcome {
  std::optional<runtime::reads::BindKey> key{};
  bool repaint_only = false;
  bool written = false;
  bool shown_changed = false;
};

// What the message a pass shows reports: a rejection (or a note), a warning, or no message.
enum class ValidityKind : std::uint8_t { Rejected = 0, Warned = 1, None = 2 };

// The component during one pass of its run. Operations that depend on the component type are
// virtual; those that merely ask the shape hooks are plain members.
class ErasedPass {
 public:
  ErasedPass(ShapeHooks& hooks, CxCore& core) : hooks_(&hooks), core_(&core) {}
  virtual ~ErasedPass() = default;

  CxCore& core() const { return *core_; }
  virtual run::Content measure_content(gui::Ui& ui, const run::ContentRoom& room) = 0;
  virtual void update(gui::Ui& ui) = 0;
  virtual void paint(steps::paint::PaintUi& p) = 0;
  virtual void paint_over(steps::paint::PaintUi& p) = 0;
  virtual float paint_outset() const = 0;
  virtual bool changed() const = 0;
  virtual bool activated() const = 0;
  virtual std::optional<std::string> value_text() const = 0;
  // A boolean value as shown: none when mixed, absent or not a boolean.
  virtual std::optional<bool> shown_bool() const = 0;
  // The value bits of the component's state word.
  virtual std::uint32_t value_flags(const runtime::env::Env& env) const = 0;
  // The message to show and what it reports.
  virtual std::pair<std::optional<runtime::env::label::Message>, ValidityKind> validity() const = 0;

  // ---- The sense side ----
  // What the component itself senses; none when it says nothing.
  virtual std::optional<tovrin_behavior::sense::Sense> comp_sense() const = 0;
  // The wheel taker's kind and notch; the default is a notch of 40 points.
  virtual std::pair<NotchKind, tovrin_behavior::wheel::WheelNotch> wheel_notch() const = 0;
  // The component has a bound value.
  virtual bool bound() const = 0;
  // The component's fill setting.
  virtual props::Fill fill() const = 0;
  // The style's padding: left, right, top, bottom.
  virtual std::array<float, 4> padding() const = 0;
  // Whether the component declares parts of its own.
  virtual bool has_parts() const = 0;
  // The parts step: the component's own declarations, then the shape hooks'.
  virtual void parts(cx::PartsCx& p) = 0;
  // The current value appeared, went away or changed since the parts step of this pass.
  virtual bool parts_value_changed() const = 0;
  // The holder slots: the sense steps run one of them for the text or editor the parts step
  // declared, against the component's own value.
  virtual void text(gui::Ui& ui, cx::TextStep& step, const cx::TextParams& params) = 0;
  virtual void editor(gui::Ui& ui, cx::TextStep& step, const cx::EditorParams& params) = 0;

  // ---- The update, apply and settle side ----
  // Lets go of a held-off gesture once nothing is pressed.
  virtual void gesture_gate() = 0;
  // Cancels the open gesture on a cancel intent or an ended press; takes the reset intent.
  virtual void edit_intents() = 0;
  // The apply step; answers what it changed.
  virtual ApplyOutcome apply_values() = 0;
  // Folds the deferred edits in and applies them again.
  virtual ApplyOutcome settle_values() = 0;
  // Tells the accessibility scope whether the value differs from its reset value.
  virtual void register_reset() = 0;
  // Whether the component shows itself expanded: its own answer, else its shape's open state.
  virtual bool expanded() const = 0;
  // Whether the component type writes its popups' open state back when it settles.
  virtual bool owns_popups() const = 0;
  // The overlay hook: the popups it wants closed join `close`.
  virtual void overlay(const OverlayCx&, std::vector<gui::Id>& /*close*/) {}
  // The label scrubbing hook and the shape strategy's roving group.
  virtual void scrub_by_label() {}
  // The report steps: the component's own accessibility hook fills the record in place; whether it
  // shows its label itself.
  virtual void access(runtime::access::Access& a) const = 0;
  virtual bool shows_label() const { return hooks_->shows_label(); }
  // Whether the component has an `access` hook of its own.
  virtual bool has_access() const = 0;

  // The component's own key declarations, carried by its focus stops.
  virtual runtime::focus::registration::KeyFacts keys() const = 0;
  // The key settings its focus stops carry: the component's own when it declares them, else the
  // shape's.
  virtual runtime::focus::registration::KeySettings key_settings() const {
    return hooks_->key_settings().value_or(runtime::focus::registration::KeySettings{});
  }
  // Measures the content again in an earlier read's room: the size with padding and limits.
  virtual gui::Vec2 remeasure(gui::Ui& ui, const run::ContentRoom& room) = 0;

  // The shape hooks' settle, then the settle step, then what an edit it made asks of the pass.
  void settle();

  Shape shape() const { return hooks_->shape(); }
  bool declares_parts() const { return hooks_->declares_parts(); }
  bool in_flow() const { return hooks_->in_flow(); }
  std::optional<gui::Id> focus() const { return hooks_->focus(); }
  std::optional<float> first_line(float height) const { return hooks_->first_line(height); }
  bool first_is_row_line() const { return hooks_->first_is_row_line(); }
  bool member() const { return hooks_->member(); }
  std::optional<std::uint64_t> arena() const { return hooks_->arena(); }
  std::uint8_t overflow() const { return hooks_->overflow(); }
  std::size_t regions(absl::FunctionRef<void(gui::Id, float, float)> each) const { return hooks_->regions(each); }
  std::optional<runtime::focus::registration::Group> roving() const { return hooks_->roving(); }
  Expansion shape_expanded() const { return hooks_->expanded(); }
  runtime::access::Live live() const { return hooks_->live(); }
  std::optional<runtime::access::SetPosition> position() const { return hooks_->position(); }
  std::pair<bool, bool> scrolls() const { return hooks_->scrolls(); }
  std::pair<runtime::focus::registration::KeyRole, std::uint8_t> key_role() const { return hooks_->key_role(); }
  void sensed() { hooks_->sensed(*core_); }
  void updated() { hooks_->updated(*core_); }
  void apply() { hooks_->apply(*core_); }
  void content(gui::Ui& ui) { hooks_->content(*core_, ui); }
  void hooks_settle() { hooks_->settle(*core_); }
  void dismissed(CloseReason reason) { hooks_->dismissed(*core_, reason); }
  std::uint8_t hooks_sense(std::uint8_t request) const { return hooks_->sense(request); }
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured) const {
    return hooks_->sized(ui, id, measured, fill());
  }
  bool fills_width() const { return hooks_->fills_width(fill()); }
  bool fills_width_only() const { return hooks_->fills_width_only(fill()); }

 protected:
  void hooks_parts(cx::PartsCx& p) { hooks_->declare_parts(*core_, p); }

 private:
  ShapeHooks* hooks_;
  CxCore* core_;
};

// What `with_cx` calls with the pass view.
using RunPassesFn = absl::FunctionRef<void(ErasedPass&)>;

// The holder of a component for its whole run.
class Erased {
 public:
  explicit Erased(ShapeHooks& hooks) : hooks_(&hooks) {}
  virtual ~Erased() = default;
  Erased(const Erased&) = delete;
  Erased& operator=(const Erased&) = delete;

  virtual const TypeFacts& facts() const = 0;
  virtual const props::Common& common() const = 0;
  virtual props::Common take_common() = 0;
  virtual Variants variants(const VariantProvider* provider) const = 0;
  virtual const std::shared_ptr<const style::look::StyleView>& style(const StyleRequest& request) = 0;
  // The value step; answers whether the value is mixed.
  virtual bool value(runtime::memory::MemoryStage& stage, gui::Id id, bool sizing) = 0;
  // The shown value as kept, without asking the binding.
  virtual void peek_value(runtime::memory::MemoryStage& stage, gui::Id id) = 0;
  virtual std::optional<runtime::reads::BindKey> bind_key(gui::Id id) const = 0;
  virtual props::Fill fills() const = 0;
  virtual bool cut_first() const = 0;
  virtual run::Content measure_content(gui::Ui& ui, const run::ContentRoom& room) = 0;
  // A measuring run of the shape; leaves give (0, 0).
  virtual gui::Vec2 measured_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) = 0;
  virtual gui::Vec2 pass_extent() const = 0;
  virtual void with_cx(CxCore& core, RunPassesFn passes) = 0;

  Shape shape() const { return hooks_->shape(); }
  bool declares_parts() const { return hooks_->declares_parts(); }
  void read(const gui::Context& ctx, gui::Id id, bool suspended) const { hooks_->read(ctx, id, suspended); }
  void read(const gui::Context& ctx, gui::Id id, bool suspended, runtime::memory::MemoryStage& stage,
            const runtime::env::Env& env) const {
    hooks_->read_run(ctx, id, suspended, stage, env);
  }
  // The extent the run driver hands the measure step; a body measures first.
  virtual gui::Vec2 pass_extent(const run::MeasuringInputs& inputs, runtime::memory::MemoryStage& stage) = 0;
  std::optional<tovrin_keymap::scope::CommandScope> instance_scope() const { return hooks_->instance_scope(); }
  const runtime::env::overrides::ThemeScope* theme_scope() const { return hooks_->theme_scope(); }
  std::optional<std::uint8_t> fit_rank() const { return hooks_->fit_rank(); }
  std::optional<gui::Id> memory_owner() const { return hooks_->memory_owner(); }
  bool in_flow() const { return hooks_->in_flow(); }
  bool fills_width() const { return hooks_->fills_width(fills()); }
  std::uint8_t overflow() const { return hooks_->overflow(); }
  gui::Vec2 sized(const gui::Ui& ui, gui::Id id, gui::Vec2 measured) const {
    return hooks_->sized(ui, id, measured, fills());
  }
  std::optional<std::uint64_t> arena() const { return hooks_->arena(); }
  gui::Vec2 extent() const { return hooks_->extent(); }
  std::optional<gui::Id> focus() const { return hooks_->focus(); }
  gui::Vec2 pad(const tovrin_ui_contract::runtime::theme::tokens::UiTokens* tokens) const { return hooks_->pad(tokens); }
  run::Host host(gui::Ui& ui, const runtime::env::Env& env, gui::Id id, std::string_view label, gui::Vec2 sized) {
    return hooks_->host(ui, env, id, label, sized);
  }
  void record(const gui::Context& ctx, gui::Id id) { hooks_->record(ctx, id); }
  // The label as the env step resolved it for this run (the begin step sets it; it views the
  // run's own record, so it lasts the run).
  void set_label_text(std::string_view text) { label_text_ = text; }
  std::string_view label_text() const { return label_text_; }
  // The command the env step resolved, kept beside the label for the measure step.
  void set_command(const runtime::commands::ResolvedCommand* command) { command_ = command; }
  const runtime::commands::ResolvedCommand* command() const { return command_; }

 protected:
  ShapeHooks& hooks() const { return *hooks_; }

 private:
  ShapeHooks* hooks_;
  std::string_view label_text_{};
  const runtime::commands::ResolvedCommand* command_ = nullptr;
};


namespace internal {
// The pass core behind a component's context or painter, and the parts step behind its parts
// context, for the framework's own code and the tests of the run's steps. Components reach the
// run through the named calls of `RunCx`, `PaintUi` and `PartsCx`.
struct CoreAccess {
  template <class C>
  static CxCore& of(const C& c) {
    return *c.core_;
  }
  template <class P>
  static cx::PartsStep& parts_of(const P& p) {
    return *p.step_;
  }
};
template <class C>
CxCore& core_of(const C& c) {
  return CoreAccess::of(c);
}
template <class P>
cx::PartsStep& parts_step_of(const P& p) {
  return CoreAccess::parts_of(p);
}
}  // namespace internal

}  // namespace tovrin_ui_contract::contract
