#pragma once
// The controls after a strip's last tab: each fires a command or opens a menu of its own, shown with
// a full stamp (a button with label and icon) or, when room is short, a short one (an icon button).

#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include <tovrin_keymap/command.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/buttons/button.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/menu/popup.hpp"
#include "tovrin_ui_widgets/tabs/strip/layout.hpp"

namespace tovrin_ui_widgets::tabs::strip::end {

using namespace tovrin_ui_contract::widget;

using CommonLabel = Label;
using tovrin_keymap::command::CommandRef;
using EndCommand = std::shared_ptr<const CommandRef>;

struct StripEnd {
  CommonLabel label{};
  // The command it fires; without one it opens its own menu of `rows`, whose items carry the
  // command choosing them fires.
  EndCommand command{};
  std::span<const menu::popup::PickEntry<EndCommand>> rows{};
  IconSpec icon{};
  std::optional<gui::Id> id{};

  buttons::button::Button full_stamp() const;
  buttons::icon_button::IconButton short_stamp() const;

  // Shows the rows in the menu (made and opened by the caller); answers the chosen row's command.
  menu::popup::MenuPick<EndCommand> menu_rows(gui::Ui& ui, menu::popup::Menu menu) const {
    return std::move(menu).template pick<EndCommand>(ui, rows);
  }

  // Both stamps measured as the host's stamps under `key`; both 0 wide without a host.
  template <class W>
  EndFit fit_item(const MeasureCx<W>* m, std::uint64_t key) const {
    EndFit fit{};
    if (m == nullptr) return fit;
    fit.full_width = m->stamp_width(key, full_stamp());
    fit.short_width = m->stamp_width(key ^ 1U, short_stamp());
    return fit;
  }
};

}  // namespace tovrin_ui_widgets::tabs::strip::end
