#pragma once
// Accessibility scopes: while a labelled field (or a component that folds its facts into one node)
// runs, the nodes reported inside it become its controls. At the scope's finish the label is tied
// to them in the tree, held-back diagnostics are forwarded or dropped, focus follows a pressed
// label, and the facts the next pass reads (label name, reset, message, scrub, first line) are kept.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/functional/function_ref.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/inspect.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/patch.hpp"

namespace tovrin_ui_contract::runtime::access::scope {

using LabelPatch = toolkit::access::patch::LabelPatch;

struct ScopeNode {
  std::optional<focus::policy::FocusTarget> focus{};
  std::optional<std::string> name{};
  std::optional<std::string> description{};
  std::optional<inspect::Finding> finding{};  // held back until the label is known
  gui::Id node{};
  bool keeps_own_name = false;
  bool focusable = false;
  bool disabled = false;
  bool detached = false;
};

struct Open {
  std::vector<ScopeNode> nodes{};
  gui::Id id{};
  std::size_t stops_before = 0;
};

struct FieldLabel {
  std::string text{};
  std::optional<std::string> description{};
  gui::Id label_node{};
  gui::Rect anchor = gui::Rect::nothing();  // the label step's own, returned unchanged
  bool descriptive = false;
  bool focus_on_press = false;
  bool shows_message = false;
  bool linkable = true;
  std::uint32_t flags = 0;  // the label step's further flags
  friend bool operator==(const FieldLabel&, const FieldLabel&) = default;
};

struct MessageFact {
  env::label::Message message{};
  tovrin_theme::variant::Tone tone = tovrin_theme::variant::Tone::Neutral;
  std::string text{};
};

struct ResetFact {
  std::optional<std::string> text{};
  gui::Id id{};
  bool flag = false;
  friend bool operator==(const ResetFact&, const ResetFact&) = default;
};

struct Scope {
  std::optional<MessageFact> message{};
  std::vector<ScopeNode> nodes{};
  std::vector<Open> opens{};
  std::optional<FieldLabel> label{};
  std::optional<ResetFact> reset{};
  std::optional<float> first_line_bottom{};
  std::optional<float> baseline{};
  std::optional<float> first_line_middle{};
  std::optional<float> control_min{};
  gui::Id id{};
  gui::Id owner{};
  std::optional<gui::Rect> claim{};
  float controls_top = 0.0F;
  bool scrub = false;
};

struct Stack {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::AccessScopeStack;
  std::vector<Scope> scopes{};  // innermost last
  std::vector<std::string> spare_texts{};  // label texts of finished scopes, for the next labels to fill
};

// What a folding component hands to `finish`.
struct Merged {
  std::string name{};
  std::optional<std::string> description{};
  std::uint32_t states = 0;
  bool enabled = true;
};

void begin(const gui::Context& ctx, gui::Id id, gui::Id owner, std::optional<FieldLabel> label);
// An empty string holding the room of a finished scope's label text: a steady pass refills it.
std::string spare_text(const gui::Context& ctx);
void enter(const gui::Context& ctx, gui::Id id);
// Files the node just reported; returns the held findings of the descendants it stands for.
std::vector<inspect::Finding> register_node(const gui::Context& ctx, ScopeNode node);
void leave(const gui::Context& ctx, gui::Id id);
void finish(const gui::Context& ctx, gui::Id id, std::optional<Merged> merged);
// Pops the top scope when it is `id`'s and hands it over unconcluded: a sizing pass keeps what its
// scope learned without touching the tree.
std::optional<Scope> take(const gui::Context& ctx, gui::Id id);

std::optional<FieldLabel> field_label(const gui::Context& ctx);
bool in_label(const gui::Context& ctx);
// The first message of a pass wins; answers whether the label area shows it.
bool register_message(const gui::Context& ctx, env::label::Message message, tovrin_theme::variant::Tone tone,
                      std::string text);
void register_reset(const gui::Context& ctx, std::optional<std::string> text, gui::Id id, bool flag);
void register_scrub(const gui::Context& ctx);
void offer_claim(const gui::Context& ctx, gui::Rect rect);
// Taken once: at most one component widens its sense to the label.
std::optional<gui::Rect> claim(const gui::Context& ctx);
void place_controls(const gui::Context& ctx, gui::Id id, float top);
void record_line(const gui::Context& ctx, gui::Rect line, std::optional<float> baseline);
std::optional<gui::Id> record_control_min(const gui::Context& ctx);
float open_control_min(const gui::Context& ctx, gui::Id id);
// Runs `f` with no scope open, so popups shown from a field do not report into it.
void outside(const gui::Context& ctx, absl::FunctionRef<void()> f);

// ---- What a finish leaves for the next pass ----

std::optional<ResetFact> last_reset(const gui::Context& ctx, gui::Id id);
std::optional<std::string> label_name(const gui::Context& ctx, gui::Id id);
// Whether `label_name` has one, without copying it.
bool has_label_name(const gui::Context& ctx, gui::Id id);
std::optional<std::pair<env::label::Message, tovrin_theme::variant::Tone>> message(const gui::Context& ctx, gui::Id id);
bool scrubs(const gui::Context& ctx, gui::Id id);
// Layout-memory keys of the first line's baseline and middle, relative to the controls' top.
gui::Id baseline_key(gui::Id id);
gui::Id middle_key(gui::Id id);

// The least width of a field's control, contributed while measuring.
class ControlMin final : public layout_memory::Contribution {
 public:
  ControlMin(gui::Id id, float value) : id_(id), value_(value) {}
  void apply(const gui::Context& ctx) const override;
  std::optional<std::pair<std::uint64_t, float>> report() const override;
  layout_memory::UndoFn undo(const gui::Context& ctx) const override;

 private:
  gui::Id id_;
  float value_;
};

}  // namespace tovrin_ui_contract::runtime::access::scope
