#pragma once
// The two holder slots through which the sense steps hand a component's declared text or editor
// over: the records they take and their bodies, declared light so the pass view can forward to
// them without the text machinery's headers. The text records are completed in steps/text.hpp.

#include <gui/geometry.hpp>

#include <array>
#include <cstdint>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/runtime/focus/key_role.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::cx {

struct TextJob;
struct TextStep;
struct TextParams;

// A component's wish for an editor of its own this pass.
struct EditorRequest {
  std::array<std::uint64_t, 2> key{};
  gui::Rect rect{};
  bool wanted = false;        // cleared once the editor step takes it
  bool commit_first = false;  // commit the pending edit before this pass's inputs
};

// What the sense steps hand the editor slot.
struct EditorParams {
  runtime::focus::registration::KeptKeys mode = runtime::focus::registration::KeptKeys::None;  // its stop's
};

// Runs the declared text job, when there is one, against the component's edit state `edits`
// (an `apply::EditState` of `value_type`), then applies its outcome to that state.
void text_slot(CxCore& core, gui::Ui& ui, TextStep& step, const TextParams& params,
               runtime::type_id::TypeId value_type, void* edits);

// Runs the declared editor request, when there is one; `commit` commits the component's pending
// edit when the request asks for that first.
void editor_slot(CxCore& core, gui::Ui& ui, TextStep& step, const EditorParams& params,
                 absl::FunctionRef<void()> commit);

}  // namespace tovrin_ui_contract::contract::cx
