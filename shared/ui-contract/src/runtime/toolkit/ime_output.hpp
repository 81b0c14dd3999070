#pragma once
// The input method's output at the end of a pass: who owns it for the platform, a framework
// editor or one of the toolkit's own text widgets, and what the platform is told.

#include <gui/id.hpp>
#include <gui/ime.hpp>
#include <gui/output.hpp>

#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::ime {

// What the platform is told of the input method at the end of a pass.
struct Output {
  // The field taking text, its caret and the text around it; none when no field takes text.
  std::optional<gui::ImeOutput> field{};
  // A reset asked for this widget: the platform drops its marked text and acknowledges the reset.
  std::optional<gui::Id> reset{};
  // The identity the acknowledgement is to carry; a fresh one is taken when none is given.
  std::optional<gui::ImeResetId> reset_id{};
};

// Replaces the current viewport's input-method output by `output`; answers the reset identity
// written, none when no reset was asked.
std::optional<gui::ImeResetId> write(const gui::Context& ctx, Output output);

// The end-of-pass stage for the current viewport.
void end_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
