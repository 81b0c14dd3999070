// The dialog frame: the close-action switch, the header's title row and the extras-only footer bar.

#include "tovrin_ui_panels/dialog/frame.hpp"

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_panels/sections/footer.hpp"

namespace tovrin_ui_panels::dialog::frame {

using namespace tovrin_ui_contract::widget;

namespace footer = tovrin_ui_panels::sections::footer;
namespace memory = tovrin_ui_contract::runtime::memory;

// One fixed id, tied to no ui or dialog, so whoever asks for it in a context reaches the same kept
// flag.
gui::Id close_button_hidden_id() { return gui::Id::make(0x636C6F73655F6869ULL); }

// The kept flag says "hidden" and the answer says "shown", hence the negation on return.
bool close_button(const gui::Context& ctx) {
  const gui::Id id = close_button_hidden_id();
  MemoryStage stage(ctx, id, id, false);
  const bool hidden = stage.slot<memory::KEPT, CloseButtonHidden>(id).hidden;
  std::move(stage).write_back();
  return !hidden;
}

// Only builds the row; `header` shows it. The actions are copied into the row, so the caller's
// span need not outlive the call.
TitleRow header_row(const Label& title, std::span<const TitleAction> actions, const std::optional<Label>& subtitle,
                    const std::optional<std::string>& icon) {
  TitleRow row(title);
  row.actions.assign(actions.begin(), actions.end());
  if (subtitle) row.note = *subtitle;
  if (icon) {
    row.icon = IconSpec{.source = IconSource{IconSource::Named{*icon}}};
    row.icon_ink = sections::title_row::IconInk::Accent;
  }
  row.kind = sections::title_row::TitleKind::Heading;
  return row;
}

void header(gui::Ui& ui, BodyCx& b, const Label& title, std::span<const TitleAction> actions,
            const std::optional<Label>& subtitle, const std::optional<std::string>& icon) {
  std::optional<TitleRow> slot(header_row(title, actions, subtitle, icon));
  const auto out = show_leaf_in_flow(slot, ui);
  // Only the close action is handled here. A reason already asked for in this pass stands, so the
  // button cannot replace it.
  if (out.activated == TitleAction::Close && !b.close_request) {
    b.close_request = tovrin_ui_contract::runtime::overlay::CloseReason::Cascade;
  }
}

void footer_in(bool own_bar, gui::Ui& ui, BodyCx& dialog, const FooterExtras* extras,
               std::optional<tovrin_ui_contract::runtime::overlay::CloseReason>& close) {
  // A null pointer and an empty function both mean no extras: no bar is shown at all, rather than
  // an empty one.
  if (extras == nullptr || !*extras) return;
  footer::FooterBar bar;
  bar.own_bar = own_bar;
  (void)std::move(bar).show_footer_with(ui, [&](gui::Ui& in, BodyCx& b) { shared_extras(in, b, dialog, *extras, close); });
}

// The extras get two bodies, the bar they draw in and the dialog they belong to. `close` is the
// caller's own cell, so a reason they set there reaches the dialog's footer step.
void shared_extras(gui::Ui& ui, BodyCx& bar, BodyCx& dialog, const FooterExtras& extras,
                   std::optional<tovrin_ui_contract::runtime::overlay::CloseReason>& close) {
  FooterExtrasCx cx{bar, dialog, close};
  extras(ui, cx);
}

}  // namespace tovrin_ui_panels::dialog::frame
