/*
 * Carries out window actions by turning them into viewport commands. act is the entry: opacity
 * takes a path of its own, and other actions must pass allowed before a Performer is visited with
 * the action. Alongside the commands, the viewport's Record is updated, so code that reads it sees
 * the requested rectangle, level or opacity without waiting for new facts. standing works out the
 * stacking a level really gets from the state of the whole application. native_of resolves and
 * caches the platform window, which opacity on macOS and hit-test routing depend on.
 */
#include "tovrin_ui_contract/runtime/windows/native.hpp"

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <tovrin_window/mac.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows::native {

namespace {

namespace vc = gui::viewport_command;
using tovrin_host::target::Os;

// Passes a failed lookup of a platform window waits before the next.
constexpr std::uint64_t NATIVE_RETRY_PASSES = 20;

// The title last sent to each viewport's window; a service, pruned with the viewports.
struct SentTitle {
  // Empty until a first title is sent, which differs from holding an empty string: a first request
  // for an empty title therefore still counts as a change and goes out.
  std::optional<std::string> title;
};

gui::ResizeDirection direction_of(hit::ResizeEdge edge) {
  switch (edge) {
    case hit::ResizeEdge::Top:
      return gui::ResizeDirection::North;
    case hit::ResizeEdge::Bottom:
      return gui::ResizeDirection::South;
    case hit::ResizeEdge::Left:
      return gui::ResizeDirection::West;
    case hit::ResizeEdge::Right:
      return gui::ResizeDirection::East;
    case hit::ResizeEdge::TopLeft:
      return gui::ResizeDirection::NorthWest;
    case hit::ResizeEdge::TopRight:
      return gui::ResizeDirection::NorthEast;
    case hit::ResizeEdge::BottomLeft:
      return gui::ResizeDirection::SouthWest;
    case hit::ResizeEdge::BottomRight:
      return gui::ResizeDirection::SouthEast;
  }
  // Reached only by a value outside the named edges; the switch covers all the names.
  return gui::ResizeDirection::SouthEast;
}

gui::WindowLevel toolkit_level(spec::Stacking level) {
  // The cast below relies on both enums numbering their levels alike. The assertion ties
  // AlwaysOnTop, so reordering either enum needs a look here.
  static_assert(static_cast<int>(gui::WindowLevel::AlwaysOnTop) == static_cast<int>(spec::Stacking::AlwaysOnTop));
  return static_cast<gui::WindowLevel>(level);
}

bool finite_pos(gui::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite_vec(gui::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Everything but `SetOpacity`, past the shell's gates.
class Performer {
 public:
  // Built for a single visit and holds the context by reference, so it must not outlive the call.
  // The state byte is the one read before the action, which is what the toggles invert. An
  // overload returns false when it refuses the action and true once it has been passed on, not
  // once the platform has applied it.
  Performer(const gui::Context& ctx, gui::ViewportId viewport, std::uint16_t flags, Os os, std::uint8_t state)
      : ctx_(ctx), viewport_(viewport), flags_(flags), os_(os), state_(state) {}

  bool operator()(const action::Close&) const { return send(vc::Close{}); }
  bool operator()(const action::Minimize&) const {
    return state_ != tovrin_host::target::STATE_MINIMIZED && send(vc::Minimized{true});
  }
  bool operator()(const action::ToggleMaximize&) const {
    // A fullscreen window is refused: the state byte holds one state at a time, so while it says
    // fullscreen it cannot tell whether the window is also maximized.
    if (state_ == tovrin_host::target::STATE_FULLSCREEN) return false;
    return send(vc::Maximized{state_ != tovrin_host::target::STATE_MAXIMIZED});
  }
  bool operator()(const action::ToggleFullscreen&) const {
    return send(vc::Fullscreen{state_ != tovrin_host::target::STATE_FULLSCREEN});
  }
  bool operator()(const action::SetFullscreen& a) const { return send(vc::Fullscreen{a.on}); }
  bool operator()(const action::SetMaximized& a) const { return send(vc::Maximized{a.on}); }
  bool operator()(const action::BringUp&) const {
    // Restoring comes before focusing, so the focus request addresses a window that is no longer
    // minimized. Where the shell cannot place this window, a request for the user's attention
    // replaces the focus.
    send(vc::Minimized{false});
    if (shell::shell_of(ctx_, viewport_).placing) {
      send(vc::Focus{});
    } else {
      send(vc::RequestUserAttention{gui::UserAttentionType::Informational});
    }
    ctx_.request_repaint_of(viewport_);
    return true;
  }
  bool operator()(const action::Raise&) const {
    // The requested level is not used directly: standing may lower it, for example while another
    // window is app-modal, and raising must respect that.
    const auto st = standing(ctx_, viewport_, level_of(ctx_, viewport_));
    toolkit::viewports::raise_above(ctx_, viewport_, toolkit_level(st.level));
    return true;
  }
  bool operator()(const action::StartDrag&) const {
    send(vc::StartDrag{});
    hand_off(ctx_, viewport_);
    // Under this flag the dragged viewport is also noted in Shared, since the drag concerns the
    // whole context and not just this window's record.
    if ((flags_ & tovrin_host::target::SHELL_FOLLOW_DRAG) != 0U) {
      with_shared(ctx_, [&](Shared& s) noexcept { s.native_drag = viewport_; });
    }
    return true;
  }
  bool operator()(const action::BeginResize& a) const {
    send(vc::BeginResize{direction_of(a.edge)});
    hand_off(ctx_, viewport_);
    return true;
  }
  bool operator()(const action::MoveTo& a) const {
    if (!finite_pos(a.pos)) return false;
    send(vc::OuterPosition{a.pos});
    with_record(ctx_, viewport_, [&](Record& r) noexcept {
      // The recorded rectangle moves along with the command and keeps its size. A window with no
      // recorded rectangle gets none here.
      if (r.rect) *r.rect = gui::Rect::from_min_size(a.pos, r.rect->size());
    });
    return true;
  }
  bool operator()(const action::Resize& a) const {
    if (!finite_vec(a.size)) return false;
    send(vc::InnerSize{a.size});
    // Updates the recorded size and hands back the corner the window should keep. Without a
    // recorded rectangle there is no known corner, so no position is sent afterwards.
    const auto left_top = with_record(ctx_, viewport_, [&](Record& r) noexcept -> std::optional<gui::Pos2> {
      if (!r.rect) return std::nullopt;
      *r.rect = gui::Rect::from_min_size(r.rect->min, a.size);
      return r.rect->min;
    });
    // The platform grows a window from its bottom-left there: keep the left-top where it was.
    if (os_ == Os::MacOs && left_top) send(vc::OuterPosition{*left_top});
    return true;
  }
  bool operator()(const action::Restore&) const { return send(vc::Minimized{false}); }
  bool operator()(const action::SetMinSize& a) const { return finite_vec(a.size) && send(vc::MinInnerSize{a.size}); }
  bool operator()(const action::SetLevel& a) const {
    // The level is stored in both cases, so level_of and later standing calls see it. The returned
    // flag tells whether the record has a kind, which marks a window shown from a spec.
    const bool from_spec = with_record(ctx_, viewport_, [&](Record& r) noexcept {
      r.level = a.level;
      return r.kind.has_value();
    });
    if (from_spec) {
      // A window shown from a spec applies its level itself when it is shown next.
      ctx_.request_repaint_of(viewport_);
    } else {
      send(vc::Level{toolkit_level(standing(ctx_, viewport_, a.level).level)});
    }
    return true;
  }
  bool operator()(const action::SetTitle& a) const {
    std::string title = a.title;
    // NUL characters are removed before the comparison below, so two titles that differ only in
    // them count as the same and the second is not sent.
    std::erase(title, '\0');
    // A measuring run drops the command, so it must not count the title as sent.
    if (measure::active(ctx_)) return true;
    const bool changed = frame::PerViewport<SentTitle>::with(ctx_, viewport_, [&](SentTitle& sent) noexcept {
      if (sent.title == title) return false;
      sent.title = title;
      return true;
    });
    if (changed) send(vc::Title{std::move(title)});
    return true;
  }
  // std::visit needs an overload for each alternative. act handles opacity before visiting, so
  // this one is not reached from there.
  bool operator()(const action::SetOpacity&) const { return false; }
  bool operator()(const action::SetOuterRect& a) const {
    if (!finite_pos(a.rect.min) || !finite_pos(a.rect.max) || !(a.rect.width() > 0.0F) || !(a.rect.height() > 0.0F)) {
      return false;
    }
    // The frame the platform draws around the content keeps its size: the content gets the rest.
    const gui::Vec2 frame = with_record(ctx_, viewport_, [&](Record& r) noexcept {
      gui::Vec2 extra{};
      // The extra is outer minus inner, floored at zero. With an outer size of 816 by 639 and an
      // inner of 800 by 600 it is 16 by 39, so a requested 1000 by 700 sends an inner size of 984
      // by 661. Without both rectangles the extra is zero and the content gets the full request.
      if (r.facts && r.facts->outer && r.facts->inner) {
        extra = {std::max(r.facts->outer->width() - r.facts->inner->width(), 0.0F),
                 std::max(r.facts->outer->height() - r.facts->inner->height(), 0.0F)};
      }
      if (r.rect) *r.rect = a.rect;
      return extra;
    });
    send(vc::OuterPosition{a.rect.min});
    send(vc::InnerSize{gui::Vec2{std::max(a.rect.width() - frame.x, 1.0F), std::max(a.rect.height() - frame.y, 1.0F)}});
    return true;
  }

 private:
  bool send(gui::ViewportCommand command) const {
    toolkit::viewports::command(ctx_, viewport_, std::move(command));
    return true;
  }

  const gui::Context& ctx_;
  gui::ViewportId viewport_;
  std::uint16_t flags_;
  Os os_;
  std::uint8_t state_;
};

// Closing is permitted whatever the shell's flags say. Bringing up needs either window actions or
// native windows, resizing by an edge also needs a window the system resizes, and the remaining
// actions need the window-actions flag.
bool allowed(const WindowAction& a, std::uint16_t flags, bool os_resizes) {
  const bool actions = (flags & tovrin_host::target::SHELL_WINDOW_ACTIONS) != 0U;
  if (std::holds_alternative<action::Close>(a)) return true;
  if (std::holds_alternative<action::BringUp>(a)) {
    return actions || (flags & tovrin_host::target::SHELL_NATIVE_WINDOWS) != 0U;
  }
  if (std::holds_alternative<action::BeginResize>(a)) return actions && os_resizes;
  return actions;
}

}  // namespace

// Stores the clamped opacity and tells whether the platform has to hear of it. Going from unset or
// 1.0 to 1.0 returns false because the window is opaque already; 0.5 to 1.0 returns true, as does
// 0.5 to 0.5. NaN is refused before the record is touched.
bool set_opacity(const gui::Context& ctx, gui::ViewportId viewport, float opacity) {
  if (std::isnan(opacity)) return false;
  const float clamped = std::clamp(opacity, 0.0F, 1.0F);
  const auto previous = with_record(ctx, viewport, [&](Record& r) noexcept { return std::exchange(r.opacity, clamped); });
  return !(clamped >= 1.0F && (!previous || *previous >= 1.0F));
}

bool act(const gui::Context& ctx, gui::ViewportId viewport, WindowAction a) {
  if (const auto* o = std::get_if<action::SetOpacity>(&a)) {
    // False here covers both a NaN and a window that was opaque and remains so; in neither case is
    // anything sent.
    if (!set_opacity(ctx, viewport, o->opacity)) return false;
    const float value = std::clamp(o->opacity, 0.0F, 1.0F);
    if (shell::os_of(ctx) != Os::MacOs) {
      // Elsewhere the window is addressed by its viewport, not by a title that others may share.
      toolkit::viewports::command(ctx, viewport, vc::Opacity{value});
      return true;
    }
    const auto window = native_of(ctx, viewport);
    return window && tovrin_window::mac::set_opacity(window->title, value);
  }
  const auto shell = shell::base_shell(ctx);
  const auto info = shell::window_info(ctx, viewport, shell.window);
  // A viewport with no recorded answer counts as resizable by the system.
  const bool os_resizes = with_record(ctx, viewport, [](Record& r) noexcept { return r.os_resizes.value_or(true); });
  if (!allowed(a, shell.flags, os_resizes)) return false;
  return std::visit(Performer(ctx, viewport, shell.flags, shell.os, info.state), a);
}

// Marks the moment the system takes over a move or resize, stamped with this viewport's own pass
// number so that readers can tell how long ago it was. A later hand-off overwrites the earlier
// one.
void hand_off(const gui::Context& ctx, gui::ViewportId viewport) {
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  with_record(ctx, viewport, [&](Record& r) noexcept { r.hand_off = HandOff{HandOff::State::HandedOff, pass}; });
}

spec::WindowLevel level_of(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_record(ctx, viewport, [](Record& r) noexcept { return r.level.value_or(spec::WindowLevel::Normal); });
}

spec::Standing standing(const gui::Context& ctx, gui::ViewportId viewport, spec::WindowLevel level) {
  struct Read {
    spec::AppState app;
    Os os;
  };
  // Both values are copied in one access, so they belong together. Until a shell is recorded the
  // platform counts as macOS, which keeps floating windows showable.
  const Read read = with_shared(ctx, [](Shared& s) noexcept { return Read{s.app_state, s.shell ? s.shell->os : Os::MacOs}; });
  spec::Standing out;
  // Only a floating window can become unshowable, and only while the application is minimized on a
  // platform other than macOS. Normal and OnTop windows stay showable.
  out.showable = !(read.app.minimized && level == spec::WindowLevel::Floating && read.os != Os::MacOs);
  switch (level) {
    case spec::WindowLevel::Normal:
      out.level = spec::Stacking::Normal;
      break;
    case spec::WindowLevel::Floating:
      // Being away is tested before the modal window, so a floating window of an application that
      // is away is not marked demoted even if a modal is open. The modal window itself is exempt
      // and stays on top.
      if (read.app.away) {
        out.level = read.os == Os::Windows ? spec::Stacking::AlwaysOnBottom : spec::Stacking::Normal;
      } else if (read.app.app_modal && *read.app.app_modal != viewport) {
        out.level = spec::Stacking::Normal;
        out.demoted = true;
      } else {
        out.level = spec::Stacking::AlwaysOnTop;
      }
      break;
    case spec::WindowLevel::OnTop:
      out.level = spec::Stacking::AlwaysOnTop;
      break;
  }
  return out;
}

std::optional<tovrin_window::native::NativeWindow> native_of(const gui::Context& ctx, gui::ViewportId viewport) {
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  struct Found {
    std::optional<tovrin_window::native::NativeWindow> cached;
    bool waiting = false;
    std::optional<std::string> title;
    std::optional<toolkit::viewports::Facts> facts;
  };
  Found found = with_record(ctx, viewport, [&](Record& r) noexcept {
    Found f;
    if (r.native) {
      f.cached = r.native;
      return f;
    }
    // The wait is counted in passes of this viewport: a failure noted at pass 100 holds off passes
    // 101 to 119, and pass 120 tries again.
    f.waiting = r.native_retry && pass < *r.native_retry + NATIVE_RETRY_PASSES;
    f.title = r.native_title;
    f.facts = r.facts;
    return f;
  });
  if (found.cached) return found.cached;
  // Missing titles, facts or scale end the lookup without starting a wait, so the next pass may
  // try again at once. Of the failures here, only an empty title starts the wait.
  if (found.waiting || !found.title || !found.facts || !found.facts->inner) return std::nullopt;
  const bool scaled = found.facts->native_scale && std::isfinite(*found.facts->native_scale);
  if (!scaled && !host::monitor_of(ctx, *found.facts)) return std::nullopt;
  return with_record(ctx, viewport, [&](Record& r) noexcept -> std::optional<tovrin_window::native::NativeWindow> {
    if (found.title->empty()) {
      r.native_retry = pass;
      return std::nullopt;
    }
    // Once stored, the window is returned by later calls without consulting the title again, and
    // the retry mark is cleared with it.
    r.native = tovrin_window::native::NativeWindow{*found.title};
    r.native_retry.reset();
    return r.native;
  });
}

void route_hit_test(const gui::Context& ctx, gui::ViewportId viewport) {
  // The record is asked first, so the native lookup, which may write to the record, is skipped for
  // a viewport that has a sink or whose moves the application handles.
  const bool wanted = with_record(ctx, viewport, [](Record& r) noexcept { return !r.hit_sink && !r.app_moves; });
  if (!wanted || !native_of(ctx, viewport)) return;
  // The window library takes no native hit interface here: the sink goes as soon as it is made.
  hit::HitSink sink(ctx, viewport);
}

}  // namespace tovrin_ui_contract::runtime::windows::native
