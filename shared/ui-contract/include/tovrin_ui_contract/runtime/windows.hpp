#pragma once
// What the runtime knows of the platform's native windows: one record per native viewport
// (`Record`) and one pass-wide record (`Shared`), both in the pass state. Every access is one
// short borrow; nothing here keeps a reference to a record between calls.

#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_window/layout.hpp>
#include <tovrin_window/mac.hpp>
#include <tovrin_window/native.hpp>
#include <tovrin_window/store.hpp>
#include <tovrin_window/system.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

namespace tovrin_ui_contract::runtime::windows {

namespace hit {
class HitSink;
}  // namespace hit

using tovrin_host::target::EdgeInsets;
using tovrin_host::target::ShellInfo;
using tovrin_host::target::WindowChrome;
using tovrin_host::target::WindowInfo;
using tovrin_host::target::WindowKind;

// A window drag or resize handed to the platform, and when.
struct HandOff {
  enum class State : std::uint8_t { Idle, HandedOff, Ended };
  State state = State::Idle;
  std::uint64_t at = 0;  // the pass it was handed off in, or ended in
  friend bool operator==(const HandOff&, const HandOff&) = default;
};

// The placement facts last written to the store for a window.
struct Recorded {
  std::optional<gui::Rect> outer{};
  std::optional<float> scale{};
  gui::Rect inner{};
  bool maximized = false;
  bool fullscreen = false;
  // Floats compare as floats: a NaN never equals, so such facts are written again.
  friend bool operator==(const Recorded&, const Recorded&) = default;
};

struct Record {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::WindowRecords;

  std::optional<std::uint64_t> native_retry{};  // the pass of the last failed lookup
  HandOff hand_off{};
  std::vector<gui::PointerButton> held_buttons{};
  std::optional<tovrin_window::policy::Captions> captions{};
  std::optional<std::string> native_title{};
  std::optional<tovrin_window::native::NativeWindow> native{};
  std::optional<float> opacity{};
  std::optional<toolkit::viewports::Facts> facts{};
  // This system never installs one; shared with the platform where one exists.
  std::shared_ptr<hit::HitSink> hit_sink{};
  std::optional<gui::ViewportId> parent{};
  std::optional<gui::ViewportId> cancel_to{};
  std::optional<tovrin_window::mac::Cache> mac_cache{};
  std::optional<EdgeInsets> insets{};
  std::optional<gui::Pos2> last_event_pos{};
  std::optional<gui::Vec2> last_inner_size{};
  std::optional<gui::Pos2> moved_pointer{};
  std::optional<gui::Rect> rect{};
  bool seen = false;
  gui::Rect seen_rect{};
  bool hidden = false;
  bool resend_visibility = false;
  bool app_moves = false;
  std::optional<bool> os_resizes{};  // absent counts as true
  std::optional<bool> movable_applied{};
  std::optional<WindowChrome> chrome{};
  std::optional<spec::WindowLevel> level{};
  std::optional<WindowKind> kind{};  // only windows shown from a spec have one
  std::optional<Recorded> recorded{};

  // A new title forgets the window found under the old one (unless a hit sink holds it) and
  // allows a new lookup at once.
  void set_native_title(std::optional<std::string> title);
};

// The placement store, shared with the thread that saves it.
struct PlacementStore {
  std::mutex mutex;
  tovrin_window::restore::store::Store store;
};

// The title-bar measure of the platform; a seam so that tests can count and script it.
using MeasureFn = std::optional<tovrin_window::mac::ButtonArea> (*)();

struct Shared {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::WindowsShared;

  std::optional<double> focus_deadline{};
  std::string app_id{};
  std::vector<gui::Id> close_requests{};
  std::vector<std::pair<gui::ViewportId, std::uint64_t>> presses{};
  std::optional<tovrin_window::layout::LayoutWatch> layout_watch{};
  std::optional<tovrin_window::policy::Desktop> desktop{};
  std::optional<tovrin_window::policy::Frame> frame{};
  spec::AppState app_state{};
  bool app_state_seen = false;  // the first follow-up only learns the state
  std::optional<ShellInfo> shell{};
  std::shared_ptr<const tovrin_window::system::WindowSystem> system{};
  std::shared_ptr<PlacementStore> store{};
  std::optional<gui::ViewportId> native_drag{};
  double last_flush = 0.0;
  std::optional<gui::Pos2> system_pointer{};  // desktop points
  std::optional<gui::Pos2> source_pointer{};
  std::optional<tovrin_window::system::HeldButtons> held{};
  std::optional<bool> command_held{};
  bool layout_seen = false;
  bool shown = false;
  bool popups_open = false;
  // An application-modal window is raised once, the pass after the one it was first shown in.
  enum class RaisePhase : std::uint8_t { Waiting, Shown, Raised } raise_phase = RaisePhase::Waiting;
  MeasureFn measure = &tovrin_window::mac::measure;
};

struct Installation {
  std::string app_id{};
  std::optional<ShellInfo> shell{};
  std::shared_ptr<const tovrin_window::system::WindowSystem> system{};
  std::shared_ptr<PlacementStore> store{};
  // Kept only together: without either, no decided layout.
  std::optional<tovrin_window::policy::Decision> decision{};
  std::optional<tovrin_window::layout::LayoutWatch> layout_watch{};
  MeasureFn measure = &tovrin_window::mac::measure;
};

// Runs `f` on the viewport's record, made on first use.
template <class F>
auto with_record(const gui::Context& ctx, gui::ViewportId viewport, F&& f);
template <class F>
auto with_shared(const gui::Context& ctx, F&& f) {
  return pass_state::with<Shared>(ctx, std::forward<F>(f));
}

void install(const gui::Context& ctx, Installation data);
// Once per pass, when its raw input is set: the window system's pointer, buttons and command
// key, and a refresh of every reported viewport.
void set_input(const gui::Context& ctx);
// The platform asked to close the root window in this pass and nothing cancelled it yet.
bool root_close_asked(const gui::Context& ctx);
// The viewport whose modal blocks the current one.
std::optional<gui::ViewportId> blocking_modal(const gui::Context& ctx);

// ---- Native viewports and popup room ----

// The screen room a popup of the current viewport may use: in the viewport's own points, with
// the viewport's inner left-top on the desktop.
struct PopupRoom {
  gui::Rect room{};
  gui::Pos2 origin{};
  friend bool operator==(const PopupRoom&, const PopupRoom&) = default;
};

// Whether the body or overlay of this host mounts as a native window of its own.
bool mount_window(const gui::Context& ctx, gui::Id host_id);
// Whether an overlay opened over the viewport may get a native window.
bool opens_over(const gui::Context& ctx, gui::ViewportId viewport);
// None: the popup is drawn inside its parent window.
std::optional<PopupRoom> popup_room(const gui::Context& ctx);
// The record's popup parent; the outer none when the viewport has no record.
std::optional<std::optional<gui::ViewportId>> in_family(const gui::Context& ctx, gui::ViewportId viewport);
std::optional<std::optional<gui::ViewportId>> cancel_to(const gui::Context& ctx, gui::ViewportId viewport);
// Whether walking `member`'s popup parents reaches `head`; a walk never takes more steps than
// there are records, so a cycle of parents ends it.
bool reaches(const gui::Context& ctx, gui::ViewportId member, gui::ViewportId head);

}  // namespace tovrin_ui_contract::runtime::windows

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"

namespace tovrin_ui_contract::runtime::windows {
template <class F>
auto with_record(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
  return frame::PerViewport<Record>::with(ctx, viewport, std::forward<F>(f));
}
}  // namespace tovrin_ui_contract::runtime::windows
