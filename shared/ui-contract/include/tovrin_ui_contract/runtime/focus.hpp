#pragma once
// Keyboard focus, as far as the command board asks of it: the focused stop of the current viewport
// and where focus goes back to out of menus and the menu bar. No component registers a stop here,
// so there is no focused stop and no return yet: every answer is none.

#include <gui/id.hpp>

#include <optional>

#include <tovrin_behavior/part.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus {

// A stop, optionally one part of it.
struct Target {
  gui::Id id{};
  std::optional<tovrin_behavior::part::PartRef> part{};
  friend bool operator==(const Target&, const Target&) = default;
};

// One registered focus stop.
struct StopRec {
  gui::Id id{};      // the component's id
  gui::Id widget{};  // the toolkit widget that carries keyboard focus for it
  gui::Id scope{};   // the innermost focus scope open when it registered; 0 for none
};

// Where focus goes when it leaves every menu around a scope.
struct MenuExit {
  Target target{};
  gui::Id menu{};        // the outermost menu scope left
  bool via_bar = false;  // focus goes back past the menu bar
};

std::optional<StopRec> focused_rec(const gui::Context& ctx);
std::optional<MenuExit> out_of_menus(const gui::Context& ctx, gui::Id scope);
std::optional<Target> bar_return_of(const gui::Context& ctx, gui::Id bar);

}  // namespace tovrin_ui_contract::runtime::focus
