/*
 * Settles at the end of a pass whose input-method output the current viewport carries. The
 * toolkit's own output is read first and its owner given to the input-method engine, whose answer
 * then picks one of three ways: leave the output alone, ask a reset of the toolkit widget, or put
 * the framework's field in its place. Both kinds of change go through `write`.
 */
#include "runtime/toolkit/ime_output.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/ime.hpp>
#include <gui/output.hpp>

#include <optional>

#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::toolkit::ime {

namespace {

Words words_of(gui::ImeResetId id) { return {id.context, id.serial}; }

}  // namespace

void end_pass(const gui::Context& ctx) {
  const gui::ViewportId v = pass::current_viewport(ctx);
  const std::optional<gui::ImeOutput> toolkit_output = gui::ime::output(ctx, v);
  const std::optional<gui::Id> toolkit_owner =
      toolkit_output ? std::optional(toolkit_output->owner) : std::nullopt;
  // A reset asked of the platform in this frame, as long as a toolkit widget holds the IME.
  std::optional<gui::ImeReset> in_view;
  if (toolkit_owner) in_view = gui::ime::pending_reset(ctx, v);

  const runtime::ime::EndPass end = runtime::ime::end_pass(
      ctx, toolkit_owner, in_view ? std::optional(words_of(in_view->id)) : std::nullopt);

  if (!end.owner && !end.reset_target) return;

  // Past the return above, a missing owner means a reset target is set, so this comparison cannot
  // match two empty values.
  if (!end.owner && end.reset_target == toolkit_owner) {
    // The toolkit widget gives the IME up: one reset per pass at most.
    if (!in_view) {
      // `write` replaces the field as a whole, so the toolkit's own output is handed back to keep
      // it in place while the reset is added.
      const auto id = write(ctx, Output{toolkit_output, end.reset_target, std::nullopt});
      if (id) runtime::ime::note_reset(ctx, words_of(*id));
    }
    return;
  }

  // The framework takes the IME over.
  std::optional<gui::ImeOutput> written;
  // The caret is used only when it belongs to the new owner; a caret of another editor would place
  // the input method at the wrong field.
  if (end.owner && end.caret && end.caret->editor == *end.owner) {
    written = gui::ImeOutput{.owner = *end.owner,
                             .rect = end.caret->input,
                             .cursor_rect = end.caret->caret,
                             .composing = runtime::ime::composing(ctx, *end.owner),
                             .context_update = end.context_update,
                             .host = end.host};
  } else if (end.word) {
    // Without a matching caret, a set `word` still keeps a field in the output, with empty
    // rectangles and marked as composing. With neither, `written` stays empty and the write below
    // clears the field.
    written = gui::ImeOutput{.owner = end.owner.value_or(gui::Id{}),
                             .rect = gui::Rect::nothing(),
                             .cursor_rect = gui::Rect::nothing(),
                             .composing = true,
                             .context_update = end.context_update,
                             .host = end.host};
  }
  (void)write(ctx, Output{std::move(written), std::nullopt, std::nullopt});
}

std::optional<gui::ImeResetId> write(const gui::Context& ctx, Output output) {
  std::optional<gui::ImeResetId> id;
  if (output.reset) id = output.reset_id ? *output.reset_id : gui::ime::new_reset_id(ctx);
  const gui::ViewportId v = pass::current_viewport(ctx);
  ctx.write([&](gui::ContextState& s) {
    auto& out = s.viewport(v).output;
    out.ime = std::move(output.field);
    // Only a requested reset touches `ime_reset`; a write without one leaves an earlier request
    // standing, although it replaces the field.
    if (id) out.ime_reset = gui::ImeReset{*output.reset, *id};
  });
  return id;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
