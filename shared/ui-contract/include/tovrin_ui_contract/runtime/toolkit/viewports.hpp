#pragma once
// The viewports (native windows) the toolkit knows: the facts the platform reports for each,
// viewport commands, and the per-viewport record of a movable title-bar band.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/output.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

namespace gui {
class Context;
struct ViewportInfo;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::viewports {

// What the platform reported of one viewport; rectangles in desktop points.
struct Facts {
  std::optional<gui::Rect> inner{};
  std::optional<gui::Rect> outer{};
  std::optional<float> native_scale{};
  bool focused = true;           // true when the platform gives no focus report
  bool focus_confirmed = false;  // false when it gives none
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;  // neither minimized nor occluded
  bool close_requested = false;
  friend bool operator==(const Facts&, const Facts&) = default;
};

Facts facts_of(const gui::ViewportInfo& info);

// Hands the command to the viewport, or drops it while a measuring run is open.
void command(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportCommand cmd);
// Brings the viewport to the front and leaves it at `level`.
void raise_above(const gui::Context& ctx, gui::ViewportId viewport, gui::WindowLevel level);
// The facts of the viewport whose raw input the toolkit is processing; its input must list it.
Facts current(const gui::Context& ctx);
// The facts of every viewport of the current raw input, in no particular order.
std::vector<std::pair<gui::ViewportId, Facts>> reported(const gui::Context& ctx);
// The same into `out`, whose storage is kept: a caller asking every pass allocates nothing.
void reported_into(const gui::Context& ctx, std::vector<std::pair<gui::ViewportId, Facts>>& out);
// The viewport's commands of the pass under way already cancel a close request.
bool cancel_close_pending(const gui::Context& ctx, gui::ViewportId viewport);

// What the native viewport callback needs of the host that shows the window.
struct Immediate {
  gui::Id host_id{};
  const std::string* placement_key = nullptr;  // the window's placement is recorded under it
  bool route_hits = false;                      // the platform's hit test goes to the window's regions
};

// Shows the viewport through the toolkit and runs `body` in its pass: inside the viewport's own
// pass, the window's facts are taken, its close request turned into one the host answers, and its
// placement recorded; an embedded viewport only runs `body`.
void show_immediate(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportBuilder builder,
                    const Immediate& call, absl::FunctionRef<void(const gui::Context&)> body);

// The toolkit's current viewport's title bar is movable in this pass when any band said so.
void write_movable(const gui::Context& ctx, bool movable);
// (pass number, movable) as last written for the toolkit's current viewport.
std::optional<std::pair<std::uint64_t, bool>> movable_record(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::viewports
