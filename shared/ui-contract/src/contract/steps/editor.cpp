/*
 * Shows the toolkit widget behind a text editor and gathers the inputs meant for it into one
 * ordered record. The cx entry editor_slot passes the step's request to run, which commits a
 * pending edit if asked, shows the widget and, when it has focus, drains the input method, the
 * assistive requests and the keys. The inputs are then merged and filtered by whether the editor
 * is read-only. The result is left in core.editor, with the widget's id in core.editor_id.
 */
#include "contract/steps/editor.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <limits>
#include <utility>

#include "tovrin_ui_contract/contract/steps/access.hpp"
#include "tovrin_ui_contract/contract/steps/text.hpp"
#include "tovrin_ui_contract/runtime/access/text.hpp"
#include "runtime/commands/board/resolve.hpp"
#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toolkit/editor.hpp"

namespace tovrin_ui_contract::contract::steps::editor {

namespace {

using tovrin_behavior::intent::EditCommand;
using Ordered = EditorRecord::Ordered;

// The largest value, so a key input without a position sorts behind those that have one.
constexpr std::uint64_t NO_POSITION = std::numeric_limits<std::uint64_t>::max();

// Unpacks the bits focus_locks sets; both must agree on bits 0, 8 and 16. LeftRight gives 256,
// which turns on the second flag alone.
runtime::toolkit::editor::Keys lock_keys(std::uint32_t locks) {
  return {(locks & 1U) != 0, (locks & (1U << 8U)) != 0, (locks & (1U << 16U)) != 0, false};
}

// Undo and redo the editor cannot serve go on down the command chain.
void pass_on_history(const gui::Context& ctx, gui::Id id, std::vector<Ordered>& inputs) {
  const auto [can_undo, can_redo] = runtime::ime::editor_history(ctx, id);
  // The predicate also passes the command on. That is sound because erase_if applies it exactly
  // once to each element.
  std::erase_if(inputs, [&](const Ordered& o) {
    const auto* c = std::get_if<EditorInput::Command>(&o.second.kind);
    if (c == nullptr) return false;
    const bool unserved = (c->command == EditCommand::Undo && !can_undo) || (c->command == EditCommand::Redo && !can_redo);
    if (unserved) runtime::commands::fall_through(ctx, c->command);
    return unserved;
  });
}

}  // namespace

// Arrows sets bits 8 and 16 together, 65792 in all; a mode not named here locks nothing.
std::uint32_t focus_locks(runtime::focus::registration::KeptKeys mode) {
  using K = runtime::focus::registration::KeptKeys;
  std::uint32_t locks = 0;
  if (mode == K::Tab) locks |= 1U;
  if (mode == K::LeftRight || mode == K::Arrows) locks |= 1U << 8U;
  if (mode == K::Arrows) locks |= 1U << 16U;
  return locks;
}

void merge(std::vector<Ordered>& inputs) {
  std::stable_sort(inputs.begin(), inputs.end(), [](const Ordered& a, const Ordered& b) { return a.first < b.first; });
}

// Copy and SelectAll are the two commands that stay; an input kind not tested here is refused.
bool keeps_read_only(const EditorInput& input) {
  if (std::holds_alternative<EditorInput::SelectionChange>(input.kind)) return true;
  if (std::holds_alternative<EditorInput::Caret>(input.kind)) return true;
  if (const auto* c = std::get_if<EditorInput::Command>(&input.kind)) {
    return c->command == EditCommand::Copy || c->command == EditCommand::SelectAll;
  }
  return false;
}

// The same component and key give the same id in every pass, and the order of the two key numbers
// matters.
gui::Id editor_id(gui::Id component, const std::array<std::uint64_t, 2>& key) {
  return component.with(std::string_view("editor")).with(key[0]).with(key[1]);
}

void run(CxCore& core, gui::Ui& ui, EditorRequest& request, runtime::focus::registration::KeptKeys mode, const run::RunFacts& facts,
         absl::FunctionRef<void()> commit) {
  if (!request.wanted) return;
  // Cleared up front, so a second call with the same request does nothing until it is set again.
  request.wanted = false;
  // The inputs of this pass apply to the committed value, not on top of a pending edit.
  if (request.commit_first) commit();
  const gui::Context& ctx = ui.ctx();
  const gui::Id component = facts.id;
  const gui::Id id = editor_id(component, request.key);
  // A disabled editor can still be interactive when it is reachable; read_only below then keeps
  // its text from changing.
  const bool interactive = facts.enabled || report::disabled_reachable(facts);
  const bool focused = runtime::toolkit::editor::show(ui, id, request.rect, lock_keys(focus_locks(mode)), interactive);
  runtime::pointer::record_text_widget(ctx, id, component);
  const bool read_only = facts.read_only || !facts.enabled;

  // The old record is moved along so that fields not set below survive, while its inputs are
  // cleared so that none is applied twice.
  EditorRecord record = core.editor ? std::move(*core.editor) : EditorRecord{};
  record.inputs.clear();
  record.rect = request.rect;
  record.id = id;
  record.mode = mode;
  record.focused = focused;
  record.read_only = read_only;
  record.commit = request.commit_first;
  core.editor_id = id;
  // Without focus the inputs stay empty and the intents are left untaken.
  if (focused) {
    for (auto& [input, at] : runtime::ime::take_placed(ctx, id, read_only)) {
      record.inputs.push_back({{at, FROM_INPUT_METHOD}, std::move(input)});
    }
    while (auto req = core.intents.take_access_where(
               [](const runtime::access::text::AccessRequest& r) { return runtime::access::text::is_text_request(r); })) {
      // A request that yields no selection has already been taken and is dropped.
      if (const auto sel = runtime::access::text::requested_selection(ctx, component, *req)) {
        record.inputs.push_back(
            {{0, FROM_ASSISTIVE}, EditorInput{EditorInput::SelectionChange{sel->anchor.offset, sel->focus.offset, false}}});
      }
    }
    while (auto key = core.intents.take_editor_input(mode)) {
      // Input method text at 5 goes before a key at 5, since its rank is lower, and a selection
      // entered at 0 goes before both.
      const std::uint64_t at = key->first.value_or(NO_POSITION);
      record.inputs.push_back({{at, FROM_KEYS}, std::move(key->second)});
    }
    merge(record.inputs);
    if (read_only) {
      std::erase_if(record.inputs, [](const Ordered& o) { return !keeps_read_only(o.second); });
    } else {
      pass_on_history(ctx, id, record.inputs);
    }
  }
  core.editor = std::move(record);
}

}  // namespace tovrin_ui_contract::contract::steps::editor

namespace tovrin_ui_contract::contract::cx {

void editor_slot(CxCore& core, gui::Ui& ui, TextStep& step, const EditorParams& params,
                 absl::FunctionRef<void()> commit) {
  // Without facts the request is not touched and stays wanted.
  if (core.facts == nullptr) return;
  steps::editor::run(core, ui, step.editor, params.mode, *core.facts, commit);
}

}  // namespace tovrin_ui_contract::contract::cx
