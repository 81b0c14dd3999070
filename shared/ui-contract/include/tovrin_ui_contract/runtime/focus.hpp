#pragma once
// Keyboard focus, as far as the command board asks of it: the focused stop of the current viewport
// and where focus goes back to out of menus and the menu bar. No component registers a stop here
// yet, so there is no focused stop and no return: every answer is none.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/part.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus {

// One registered focus stop.
struct StopRec {
  gui::Id id{};  // the component that owns the stop
  tovrin_behavior::intent::EditCommands performs{};  // edit commands its editor performs itself
  tovrin_behavior::intent::EditCommands closed{};    // ones it cannot perform now
  std::uint8_t layer_class = 0;
};

// A stop, optionally one part of it, that focus is asked for.
struct Request {
  gui::Id id{};
  std::optional<tovrin_behavior::part::PartRef> part{};
  friend bool operator==(const Request&, const Request&) = default;
};

// Where focus goes when it leaves the menus.
struct MenuReturn {
  Request request{};
  gui::Id bar{};         // the menu bar it came through
  bool via_bar = false;  // set: the bar is given back instead of a focus request
};

std::optional<StopRec> focused_rec(const gui::Context& ctx);
std::optional<MenuReturn> out_of_menus(const gui::Context& ctx, const StopRec& focused);
std::optional<StopRec> bar_return_of(const gui::Context& ctx, gui::Id bar);

}  // namespace tovrin_ui_contract::runtime::focus
