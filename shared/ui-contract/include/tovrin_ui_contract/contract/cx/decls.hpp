#pragma once
// What a component declares in one pass: its parts with their extras, its scroll bars, and the
// parts step's record that carries them to the later steps of the pass.

#include <cstdint>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access/node.hpp"

namespace tovrin_ui_contract::contract {

// The text of a component's tooltip, and one for its disabled state.
struct TooltipSpec {
  props::Label main{};
  props::Label disabled{};
  bool at_pointer = false;  // anchored at the pointer
  bool instant = false;         // shown without the delay
};

namespace cx {

using tovrin_ui_contract::runtime::sensing::PartDecl;
using tovrin_ui_contract::runtime::sensing::PartResult;
using tovrin_behavior::cursor::Cursor;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using tovrin_theme::stateful::Flags;

// Held in place rather than behind a pointer: the parts' records keep their room from pass to pass.
using Tooltip = std::optional<TooltipSpec>;
bool same_tooltip(const TooltipSpec& a, const TooltipSpec& b);

// What only later steps read of a part, kept beside its declaration.
struct PartExtras {
  Tooltip tooltip{};
  bool stop = false;                          // a focus stop of its own
  std::optional<std::string_view> command{};  // the keyboard command that serves it
  std::optional<PartKey> proxy{};             // a part whose keyboard path serves it
  bool layer = false;                         // painted with a state layer
  bool resettable = false;                    // a double click resets it
  // The update step's focus facts of a stop part: registered later by the component, and the
  // current member of the component's focus group.
  bool deferred = false;
  bool current = false;
  // What assistive technology calls a part that no sub-node and no member describes, and its role
  // (none: a button); a part without a name gets no node of its own.
  props::Label access_label{};
  std::optional<runtime::toolkit::access::node::Role> access_role{};
};

// The declarations of one pass, in declaration order; both lists grow together.
struct Decls {
  std::vector<PartDecl> decls{};
  std::vector<PartExtras> extras{};

  std::pair<PartDecl&, PartExtras&> push(PartDecl decl);
  std::size_t size() const { return decls.size(); }
  void clear() {
    decls.clear();
    extras.clear();
  }
};

// A scroll bar declared in the parts step: its track is the part (name, no item), its thumb
// (name, item 0).
struct ScrollBarDecl {
  gui::Rect track{};
  gui::Rect thumb{};
  PartKey name{};
  double min = 0.0;
  double max = 0.0;
  double offset = 0.0;
  double end = 0.0;  // the offset's end: the view is end - offset
  float min_thumb = 0.0F;
  bool vertical = true;
  bool reversed = false;  // a horizontal bar that runs right to left
  bool heard = false;     // a scroll bar node tells assistive technology where the view stands
};

// What a text editor's run leaves for the update step: the text part it edits and the key facts
// of its stop, whose edit mask offers the edit commands; the update step marks the ones it cannot
// do now in `keys.closed_edits`.
struct EditorOutcome {
  std::string_view text{};
  runtime::focus::registration::KeyFacts keys{};
};

// The text or editor request a component declared in its parts step; kept boxed so that this
// header stays light, and the box is reused by the next pass that takes the record.
struct TextStep;
struct TextStepFree {
  void operator()(TextStep* step) const;
};
using TextStepBox = std::unique_ptr<TextStep, TextStepFree>;

// The parts step's record: created empty by the sense steps each pass, filled by the parts step.
struct PartsStep {
  bool focused = false;            // a text editor's committed focus
  Decls decls{};
  std::vector<PartRef> selection{};
  // Focus ids in place of the component id: the first entry with an unnamed part is the stop's.
  std::vector<std::pair<PartRef, gui::Id>> focus_ids{};
  // A focus group the component's stops step in; the update step gives it its id and owner.
  std::optional<runtime::focus::registration::Group> focus_group{};
  std::vector<ScrollBarDecl> scroll_bars{};
  // The update step's edit commands.
  std::optional<EditorOutcome> editor_outcome{};
  // The text or editor request of the pass; empty, or null, when there is none.
  TextStepBox text_step{};
};

// A cleared record whose lists keep the capacity of one used before, so steady passes declare
// their parts without allocating; `recycle` hands a record back when its pass is done.
PartsStep recycled_parts_step();
void recycle(PartsStep&& step);

// What the pointer (and an accessibility click) asks of a declared scroll bar: offset ranges.
struct ScrollProposal {
  bool pointer = false;
  std::pair<double, double> pointer_range{};
  bool access = false;
  std::pair<double, double> access_range{};
  PartKey name{};
  friend bool operator==(const ScrollProposal&, const ScrollProposal&) = default;
};

}  // namespace cx
}  // namespace tovrin_ui_contract::contract
