#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"

#include <fmt/format.h>
#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>
#include <variant>
#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::runtime::toolkit::viewports {

namespace {

using Movable = std::pair<std::uint64_t, bool>;

gui::Id movable_id(gui::ViewportId viewport) { return gui::Id::make("tovrin_ui.title_bar.movable").with(viewport.value()); }

}  // namespace

Facts facts_of(const gui::ViewportInfo& info) {
  return Facts{
      .inner = info.inner_rect,
      .outer = info.outer_rect,
      .native_scale = info.native_pixels_per_point,
      .focused = info.focused.value_or(true),
      .focus_confirmed = info.focused.value_or(false),
      .minimized = info.minimized.value_or(false),
      .maximized = info.maximized.value_or(false),
      .fullscreen = info.fullscreen.value_or(false),
      .visible = info.minimized != true && info.occluded != true,
      .close_requested = info.close_requested,
  };
}

void command(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportCommand cmd) {
  if (measure::depth(ctx) > 0) return;
  ctx.send_viewport_cmd_to(viewport, std::move(cmd));
}

void raise_above(const gui::Context& ctx, gui::ViewportId viewport, gui::WindowLevel level) {
  command(ctx, viewport, gui::viewport_command::Level{gui::WindowLevel::AlwaysOnTop});
  command(ctx, viewport, gui::viewport_command::Level{level});
  ctx.request_repaint_of(viewport);
}

Facts current(const gui::Context& ctx) {
  auto facts = ctx.input([](const gui::InputState& input) -> std::pair<gui::ViewportId, std::optional<Facts>> {
    const auto id = input.raw.viewport_id;
    auto it = input.raw.viewports.find(id);
    if (it == input.raw.viewports.end()) return {id, std::nullopt};
    return {id, facts_of(it->second)};
  });
  if (!facts.second) {
    tovrin_log::fatal("tovrin_ui_contract::runtime::toolkit::viewports",
                      fmt::format("the toolkit input lists no viewport {:#x}", facts.first.value()));
  }
  return *facts.second;
}

std::vector<std::pair<gui::ViewportId, Facts>> reported(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) {
    std::vector<std::pair<gui::ViewportId, Facts>> out;
    out.reserve(input.raw.viewports.size());
    for (const auto& [id, info] : input.raw.viewports) out.emplace_back(id, facts_of(info));
    return out;
  });
}

void reported_into(const gui::Context& ctx, std::vector<std::pair<gui::ViewportId, Facts>>& out) {
  out.clear();
  ctx.input([&](const gui::InputState& input) {
    for (const auto& [id, info] : input.raw.viewports) out.emplace_back(id, facts_of(info));
  });
}

bool cancel_close_pending(const gui::Context& ctx, gui::ViewportId viewport) {
  return ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    if (vs == nullptr) return false;
    return std::any_of(vs->commands.begin(), vs->commands.end(), [](const gui::ViewportCommand& c) {
      return std::holds_alternative<gui::viewport_command::CancelClose>(c);
    });
  });
}

void write_movable(const gui::Context& ctx, bool movable) {
  ctx.write([&](gui::ContextState& s) {
    const auto viewport = s.viewport_id();
    const auto* vs = s.find_viewport(viewport);
    const std::uint64_t pass = vs != nullptr ? vs->pass_nr : 0;
    // A record of an earlier pass counts as not movable: within a pass the bands' wishes add up.
    auto& record = s.memory.data.get_temp_mut_or_default<Movable>(movable_id(viewport));
    record = {pass, (record.first == pass && record.second) || movable};
  });
}

std::optional<std::pair<std::uint64_t, bool>> movable_record(const gui::Context& ctx) {
  return ctx.read([](const gui::ContextState& s) { return s.memory.data.get_temp<Movable>(movable_id(s.viewport_id())); });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::viewports

namespace tovrin_ui_contract::runtime::toolkit::viewports {

void show_immediate(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportBuilder builder,
                    const Immediate& call, absl::FunctionRef<void(const gui::Context&)> body) {
  ctx.show_viewport_immediate(viewport, std::move(builder), [&](const gui::Context& inner, gui::ViewportClass kind) {
    // Embedded, the pass is the parent's: its facts and close request are not this window's.
    const bool own = kind == gui::ViewportClass::Immediate;
    if (own) windows::viewport::detail::enter(inner, viewport, call.host_id);
    body(inner);
    if (own) windows::viewport::detail::leave(inner, viewport, call);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::viewports
