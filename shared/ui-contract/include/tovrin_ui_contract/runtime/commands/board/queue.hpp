#pragma once
// The outgoing half of the command board: fired commands are routed to key claims, a focused text
// editor or a paste request, else queued for their widget or the host, and each is taken once.

#include <absl/functional/function_ref.h>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

// A chord's match as the key step hands it on.
struct Match {
  CommandRef matched{};
  std::vector<CommandRef> candidates{};
  std::uint32_t mods = 0;
};

// Fires an enabled command outside measuring; whether it was queued.
bool fire_resolved(const gui::Context& ctx, const ResolvedCommand& resolved, Via via, std::uint32_t mods);
void queue(const gui::Context& ctx, Fired fired);
// Records a chord whose command nobody in the window can run, unless it is blocked.
void decline(const gui::Context& ctx, Match match, bool allowed, const ResolvedCommand& resolved, double time);

std::vector<Fired> take_fired(const gui::Context& ctx);
std::vector<Fired> take_dimmed(const gui::Context& ctx);
std::vector<Fired> take_declined(const gui::Context& ctx);
std::vector<Fired> take_delivered(const gui::Context& ctx);

// The command part of the frame output, in the order the host takes it.
struct CommandOutput {
  std::vector<Fired> fired{};
  std::vector<Fired> delivered{};
  std::vector<Fired> dimmed{};
  std::vector<Fired> declined{};
};
CommandOutput take_output(const gui::Context& ctx);

bool has_pending_paste(const gui::Context& ctx, gui::ViewportId viewport);
void deliver_requested_paste(const gui::Context& ctx, gui::ViewportId viewport, clipboard::ClipContent content);

// The oldest queued command for the widget that `belongs` accepts, moved out; a copy is delivered.
std::optional<Fired> take_where(const gui::Context& ctx, gui::Id widget,
                                absl::FunctionRef<bool(const CommandRef&)> belongs);

// The oldest queued command of set T for the widget, with its record; none while measuring.
template <class T>
std::optional<std::pair<T, Fired>> take(const gui::Context& ctx, gui::Id widget) {
  auto fired = take_where(ctx, widget, [](const CommandRef& c) { return T::from_ref(c).has_value(); });
  if (!fired) return std::nullopt;
  auto value = *T::from_ref(fired->command);
  return std::pair{std::move(value), *std::move(fired)};
}

}  // namespace tovrin_ui_contract::runtime::commands::board
