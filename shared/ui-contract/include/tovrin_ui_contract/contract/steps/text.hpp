#pragma once
// The text step: a component's declared text goes through `text::prepare` and the text adapter,
// and what happened to it becomes the completions popup, value edits, focus moves, an Escape
// hold and the facts assistive technology reads.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/apply.hpp"
#include "tovrin_ui_contract/contract/steps/holders.hpp"
#include "tovrin_ui_contract/contract/text/prepare.hpp"
#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::text {

namespace ct = contract::text;

// What the step did, for the typed half that applies the edits.
struct Ran {
  ct::Resolved resolved{};
  bool submit_applies = false;
};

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

// The records the parts step and the text slot carry live beside the parts step's own, so the
// headers every component includes can name them without this one.
namespace tovrin_ui_contract::contract::cx {

using steps::text::Ran;

// One pass's text of a component, typed by the component's value type; consumed by the step.
struct TextJob {
  contract::text::TextDecl decl{};
  runtime::type_id::TypeId value_type{};
  bool completions = false;         // offers completions in a popup
  bool submits = true;              // Enter submits
  bool holds_after_submit = false;  // a confirmed submit keeps focus and the Enter here
  bool escape_holds = false;        // Escape stays here while the text is not empty
  bool escape_keeps = false;        // Escape commits the typed text instead of reverting it
  bool keeps_move = true;           // may keep a navigation move the run asks it to take
  std::optional<std::pair<runtime::env::label::Message, std::uint8_t>> message{};
  std::string access_label{};  // names the component's node when it has no name of its own
  // The typed half, set by `of`: the component's current value as the text reads it (null when
  // absent or mixed), and the outcome applied to the component's edit state. Both are given the
  // component's `apply::EditState` of `value_type`.
  // `last` is the value the text synced to last pass; an equal current value hands it back, so a
  // steady pass boxes nothing.
  contract::text::SharedValue (*current)(const void* edits, const contract::text::SharedValue& last) = nullptr;
  void (*outcome)(CxCore& core, void* edits, const Ran& ran, bool enabled, bool read_only) = nullptr;

  template <class V>
  static TextJob of(contract::text::TextDecl decl) {
    TextJob job;
    job.decl = std::move(decl);
    job.value_type = runtime::type_id::of<V>();
    job.current = [](const void* edits, const contract::text::SharedValue& last) -> contract::text::SharedValue {
      const auto& s = *static_cast<const steps::apply::EditState<V>*>(edits);
      if (s.mixed || !s.current) return nullptr;
      if constexpr (std::equality_comparable<V>) {
        if (last != nullptr) {
          if (const V* was = last->template get<V>(); was != nullptr && *was == *s.current) return last;
        }
      }
      return std::make_shared<const runtime::AnyBox>(runtime::AnyBox::of(*s.current));
    };
    job.outcome = [](CxCore& core, void* edits, const Ran& ran, bool enabled, bool read_only) {
      steps::text::apply_edits<V>(core, *static_cast<steps::apply::EditState<V>*>(edits), ran, enabled, read_only);
    };
    return job;
  }
};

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
