#pragma once
// The text step: a component's declared text goes through `text::prepare` and the text adapter,
// and what happened to it becomes the completions popup, value edits, focus moves, an Escape
// hold and the facts assistive technology reads.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/holders.hpp"
#include "tovrin_ui_contract/contract/text/job.hpp"
#include "tovrin_ui_contract/contract/text/prepare.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::cx {

// What the step did, for the typed half that applies the edits.
struct Ran {
  contract::text::Resolved resolved{};
  bool submit_applies = false;
};

}  // namespace tovrin_ui_contract::contract::cx

namespace tovrin_ui_contract::contract::steps::text {

namespace ct = contract::text;
using cx::Ran;

// The edit actions of the outcome, in order, against the component's gesture: a propose proposes;
// a commit proposes and commits, or, with no gesture to hold it and no current value, sets the
// value once; a cancel cancels the open gesture.
template <class V>
void apply_edits(CxCore& core, apply::EditState<V>& s, const Ran& ran, bool enabled, bool read_only) {
  using G = values::Gesture<V>;
  for (const ct::TextEvent& e : ran.resolved.events) {
    const V* v = e.value ? e.value->template get<V>() : nullptr;
    switch (e.kind) {
      case ct::TextEvent::Kind::Propose:
        if (v != nullptr) apply::propose(core, s, *v);
        break;
      case ct::TextEvent::Kind::Commit: {
        if (v == nullptr) break;
        apply::propose(core, s, *v);
        const bool open = core.stage != nullptr && core.stage->template recall<G>(values::gesture_id(
                                                       apply::component_id(core))).state != G::State::None;
        if (open) {
          apply::commit(core, s);
        } else if (enabled && !read_only && apply::starts_mixed(s)) {
          apply::set(core, s, *v);
        }
        break;
      }
      case ct::TextEvent::Kind::Cancel: apply::cancel(core, s, e.reason); break;
    }
  }
}

}  // namespace tovrin_ui_contract::contract::steps::text

// The records the parts step and the text slot carry besides the job (contract/text/job.hpp): the
// headers every component includes name them by declaration only.
namespace tovrin_ui_contract::contract::cx {

// The text or editor request of a component for one pass, declared in its parts step: at most
// one of the two is set.
struct TextStep {
  std::optional<TextJob> text{};
  gui::Rect at{};  // the text's placement
  EditorRequest editor{};
};

// What the run hands the step besides the job.
struct TextParams {
  gui::Rect rect{};  // the text's placement
  bool primary_color = false;  // the editor draws in the primary text colour
  std::optional<gui::Color32> caret_colour{};  // premultiplied; none: the toolkit style's
  float caret_width = 0.0F;
  runtime::type_id::TypeId value_type{};  // the component's
  contract::text::SharedValue current{};              // the component's current value, null when absent
  std::shared_ptr<const void> current_from{};          // the shown value `current` was boxed from
  bool commit_request = false;
  bool enabled = true;
  bool read_only = false;
  bool disabled_focusable = false;
  bool senses_presses = false;
  bool takes_move = false;  // the text keeps the first navigation move left to it this pass
  contract::text::TextPress press = contract::text::TextPress::None;  // where its press on the text stands
};

}  // namespace tovrin_ui_contract::contract::cx

namespace tovrin_ui_contract::contract::steps::text {

using cx::TextJob;
using cx::TextParams;
using cx::TextStep;

// The completions popup of a component's text.
gui::Id completions_popup(gui::Id component);

// Runs the step; none when there was no job or the job was for another value type.
std::optional<Ran> run(CxCore& core, gui::Ui& ui, std::optional<TextJob>& request, const TextParams& params);

}  // namespace tovrin_ui_contract::contract::steps::text
