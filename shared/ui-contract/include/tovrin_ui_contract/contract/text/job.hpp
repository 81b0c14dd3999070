#pragma once
// The editable text a component declares in its parts step (`PartsCx::text`): what the text shows
// and how what is typed reads back into the component's value. Its typed half is compiled once in
// the framework for the values fields edit, `std::string` and `std::optional<double>`, so a field
// needs none of the text step's internals.

#include <gui/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tovrin_ui_contract/contract/text/value.hpp"
#include "tovrin_ui_contract/primitives/text_input.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::text {

// One editable or selectable text of a component for one pass.
struct TextDecl {
  primitives::text_input::TextOptions options{};
  std::string text{};  // the value formatted by the component's codec
  // The text in place of `text`, shared rather than copied: a value that is its own text. The value
  // step keeps its pointer while its content is unchanged, so the pointer keys the text's layout.
  std::shared_ptr<const std::string> shared_text{};
  std::string_view name{};
  gui::Vec2 offset{};  // added to the published row rectangles
  Resolver resolver{};
  ValueOps value_ops{};

  const std::string& shown_text() const { return shared_text != nullptr ? *shared_text : text; }
};

}  // namespace tovrin_ui_contract::contract::text

namespace tovrin_ui_contract::contract::cx {

struct Ran;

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
  // `last` is the value the text synced to last pass, boxed from the shown value `from`; the same
  // shown value, or an equal one, hands it back, so a steady pass boxes nothing and compares nothing.
  // `from` is left naming the shown value the answer stands for.
  contract::text::SharedValue (*current)(const void* edits, const contract::text::SharedValue& last,
                                         std::shared_ptr<const void>& from) = nullptr;
  void (*outcome)(CxCore& core, void* edits, const Ran& ran, bool enabled, bool read_only) = nullptr;

  // The job of a component whose value is a V.
  template <class V>
  static TextJob of(contract::text::TextDecl decl);
};

template <>
TextJob TextJob::of<std::string>(contract::text::TextDecl decl);
template <>
TextJob TextJob::of<std::optional<double>>(contract::text::TextDecl decl);

}  // namespace tovrin_ui_contract::contract::cx

namespace tovrin_ui_contract::contract::text {

using cx::TextJob;

}  // namespace tovrin_ui_contract::contract::text
