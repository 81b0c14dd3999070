#pragma once
// A host shown in a native viewport of its own: its starting geometry, the toolkit's window
// builder, its level and visibility, keeping it where the runtime wants it, and the close button
// turned into a request that the host answers itself.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/output.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows::viewport {

struct ViewportRequest {
  std::optional<gui::Vec2> min_size{};  // inner, points
  std::optional<gui::Vec2> max_size{};
  gui::Id host_id{};
  std::string title{};  // also the title the platform window is found by
  spec::WindowSpec spec{};
  std::optional<std::string> placement_key{};
  std::optional<gui::Vec2> size{};      // wanted inner size
  std::optional<gui::Pos2> position{};  // wanted outer left-top, desktop points
  bool keeps_size = false;              // held at the wanted size once seen
  bool os_resizes = true;
  bool app_moves = false;
};

// Where a keyed window starts: points, the position its outer left-top on the desktop.
struct Geometry {
  gui::Vec2 size{};
  std::optional<gui::Pos2> position{};
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

// The viewport a host's window is shown in.
gui::ViewportId viewport_of(gui::Id host_id);

std::optional<Geometry> saved_geometry(const gui::Context& ctx, const ViewportRequest& request, bool seen);

void keep_placed(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> position,
                 std::optional<gui::Vec2> size);
// More than half a physical pixel on either axis.
bool differs(const gui::Context& ctx, gui::ViewportId viewport, float dx, float dy);
// Shown from a spec and not yet reported by the platform.
bool unplaced(const gui::Context& ctx, gui::ViewportId viewport);
void note_seen(const gui::Context& ctx, gui::ViewportId viewport, gui::Rect rect);
// Sets the popup window's rectangle when given one; answers the rectangle it holds.
std::optional<gui::Rect> place_popup(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Rect> rect);
void show_popup(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportId parent);
// The opener to hand focus back to when the popup window had it; forgets the opener either way.
std::optional<gui::ViewportId> close_popup(const gui::Context& ctx, gui::ViewportId viewport);
// Whether the platform asked to close the host's window in this pass; takes every copy.
bool take_close_request(const gui::Context& ctx, gui::Id host_id);

namespace detail {
struct Shown {
  gui::ViewportId viewport{};
  gui::ViewportBuilder builder{};
  bool hide = false;
};
Shown prepare(const gui::Context& ctx, const ViewportRequest& request);
void settle_visibility(const gui::Context& ctx, gui::ViewportId viewport, bool hide);
// The native viewport callback's steps before and after the host's body, in the window's pass.
void enter(const gui::Context& ctx, gui::ViewportId viewport, gui::Id host_id);
void leave(const gui::Context& ctx, gui::ViewportId viewport, const toolkit::viewports::Immediate& call);
[[noreturn]] void fatal_no_result();
}  // namespace detail

// Shows the host in its own viewport and runs `body` in that viewport's pass (or inside the
// current one when the toolkit embeds); hands back what the body produced.
template <class F>
auto show_viewport(const gui::Context& ctx, const ViewportRequest& request, F&& body, bool route_hits = false)
    -> std::invoke_result_t<F&, const gui::Context&> {
  using R = std::invoke_result_t<F&, const gui::Context&>;
  detail::Shown shown = detail::prepare(ctx, request);
  const toolkit::viewports::Immediate call{request.host_id, request.placement_key ? &*request.placement_key : nullptr,
                                           route_hits};
  if constexpr (std::is_void_v<R>) {
    toolkit::viewports::show_immediate(ctx, shown.viewport, std::move(shown.builder), call,
                                       [&](const gui::Context& inner) { body(inner); });
    detail::settle_visibility(ctx, shown.viewport, shown.hide);
  } else {
    std::optional<R> out;
    toolkit::viewports::show_immediate(ctx, shown.viewport, std::move(shown.builder), call,
                                       [&](const gui::Context& inner) { out.emplace(body(inner)); });
    detail::settle_visibility(ctx, shown.viewport, shown.hide);
    if (!out) detail::fatal_no_result();
    return std::move(*out);
  }
}

}  // namespace tovrin_ui_contract::runtime::windows::viewport
