#pragma once
// The chrome a dialog draws around its body: the title row of its header, with the close action
// unless the application hides it, and a footer bar that holds the dialog's footer extras.

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_panels/sections/title_row.hpp"

namespace tovrin_ui_panels::dialog::frame {

using namespace tovrin_ui_contract::widget;

using tovrin_ui_contract::contract::BodyCx;
using tovrin_ui_panels::sections::title_row::TitleAction;
using tovrin_ui_panels::sections::title_row::TitleRow;

// The application-wide switch that takes the close action off every dialog's title row.
struct CloseButtonHidden {
  bool hidden = false;
  friend bool operator==(CloseButtonHidden, CloseButtonHidden) = default;
};
// The one id the switch lives under.
gui::Id close_button_hidden_id();

// What footer extras get besides their area: the bar they are drawn in, the dialog's footer, and
// the footer pass's close-reason cell, which the dialog handles like a button's reason.
struct FooterExtrasCx {
  BodyCx& bar;
  BodyCx& dialog;
  std::optional<tovrin_ui_contract::runtime::overlay::CloseReason>& close;
};
using FooterExtras = std::function<void(gui::Ui&, FooterExtrasCx&)>;

// Whether the title row may offer the close action.
bool close_button(const gui::Context& ctx);

// The dialog's title row; `icon` names an icon from the icon set.
TitleRow header_row(const Label& title, std::span<const TitleAction> actions, const std::optional<Label>& subtitle,
                    const std::optional<std::string>& icon);
// Shows the row in the header region; a Close activation asks the dialog to close as a cascade
// unless a close was asked already.
void header(gui::Ui& ui, BodyCx& b, const Label& title, std::span<const TitleAction> actions,
            const std::optional<Label>& subtitle, const std::optional<std::string>& icon);

// The extras alone in a footer bar of their own settings (`own_bar`); nothing without extras.
void footer_in(bool own_bar, gui::Ui& ui, BodyCx& dialog, const FooterExtras* extras,
               std::optional<tovrin_ui_contract::runtime::overlay::CloseReason>& close);
// The extras in a bar that also holds the buttons.
void shared_extras(gui::Ui& ui, BodyCx& bar, BodyCx& dialog, const FooterExtras& extras,
                   std::optional<tovrin_ui_contract::runtime::overlay::CloseReason>& close);

}  // namespace tovrin_ui_panels::dialog::frame
