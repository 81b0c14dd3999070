#include "runtime/windows/viewport.hpp"

#include <gui/context.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "runtime/windows/placement.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows {

namespace {

using toolkit::viewports::Facts;
using Records = frame::PerViewport<Record>;

// Below this a scale divides nothing sensibly.
constexpr float LEAST_SCALE = 0x1p-23F;

// The platform's scale of a window: its own report, else its monitor's, else none.
std::optional<float> reported_scale(const gui::Context& ctx, const Facts& facts) {
  if (facts.native_scale) return facts.native_scale;
  if (auto monitor = host::monitor_of(ctx, facts)) return monitor->scale;
  return std::nullopt;
}

// The desktop room of a window's monitor in points, else of every window that is not a popup.
gui::Rect desktop_room(const gui::Context& ctx, const Facts& facts, float scale) {
  if (auto monitor = host::monitor_of(ctx, facts)) {
    std::array<std::int32_t, 2> pos = monitor->pos;
    std::array<std::uint32_t, 2> size = monitor->size;
    if (monitor->work_area) {
      pos = monitor->work_area->pos;
      size = monitor->work_area->size;
    }
    const gui::Pos2 min{static_cast<float>(pos[0]) / scale, static_cast<float>(pos[1]) / scale};
    return gui::Rect::from_min_size(min, {static_cast<float>(size[0]) / scale, static_cast<float>(size[1]) / scale});
  }
  gui::Rect all = gui::Rect::nothing();
  for (const auto& [id, reported] : toolkit::viewports::reported(ctx)) {
    if (!reported.outer) continue;
    const bool popup = Records::with_existing(ctx, id, [](Record& r) noexcept { return r.parent.has_value(); }).value_or(false);
    if (popup) continue;
    all = gui::Rect{{std::min(all.min.x, reported.outer->min.x), std::min(all.min.y, reported.outer->min.y)},
                    {std::max(all.max.x, reported.outer->max.x), std::max(all.max.y, reported.outer->max.y)}};
  }
  return all;
}

}  // namespace

bool mount_window(const gui::Context& ctx, gui::Id host_id) {
  gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  // Inside its own window the body asks on behalf of the window that showed it.
  if (viewport == viewport::viewport_of(host_id)) viewport = ctx.parent_viewport_id();
  return opens_over(ctx, viewport);
}

bool opens_over(const gui::Context& ctx, gui::ViewportId viewport) {
  const ShellInfo shell = shell::shell_of(ctx, viewport);
  if ((shell.flags & tovrin_host::target::SHELL_NATIVE_WINDOWS) == 0U) return false;
  if (ctx.embed_viewports()) return false;
  switch (shell.window.state) {
    case tovrin_host::target::STATE_MAXIMIZED:
      return shell.placing;
    case tovrin_host::target::STATE_FULLSCREEN:
      return false;
    default:
      return true;
  }
}

std::optional<PopupRoom> popup_room(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const ShellInfo shell = shell::base_shell(ctx);
  if (shell.placing_veto || !shell.placing) return std::nullopt;
  if (!opens_over(ctx, viewport)) return std::nullopt;
  const auto facts = Records::with_existing(ctx, viewport, [](Record& r) noexcept -> std::optional<Facts> {
                       if (r.level != spec::WindowLevel::Floating) return std::nullopt;
                       return r.facts;
                     }).value_or(std::nullopt);
  if (!facts || !facts->inner) return std::nullopt;
  const float scale = std::max(reported_scale(ctx, *facts).value_or(1.0F), LEAST_SCALE);
  const gui::Rect area = desktop_room(ctx, *facts, scale);
  const gui::Vec2 origin = facts->inner->min - gui::Pos2{};
  return PopupRoom{gui::Rect{area.min - origin, area.max - origin}, facts->inner->min};
}

std::optional<std::optional<gui::ViewportId>> in_family(const gui::Context& ctx, gui::ViewportId viewport) {
  return Records::with_existing(ctx, viewport, [](Record& r) noexcept { return r.parent; });
}

std::optional<std::optional<gui::ViewportId>> cancel_to(const gui::Context& ctx, gui::ViewportId viewport) {
  return Records::with_existing(ctx, viewport, [](Record& r) noexcept { return r.cancel_to; });
}

bool reaches(const gui::Context& ctx, gui::ViewportId member, gui::ViewportId head) {
  bool found = false;
  pass_state::try_with<Records>(ctx, [&](Records& store) noexcept {
    gui::ViewportId at = member;
    // One step per record at most: a cycle of parents cannot hold the walk.
    for (std::size_t steps = 0; steps <= store.entries.size(); ++steps) {
      if (at == head) {
        found = true;
        return;
      }
      const Record* record = nullptr;
      for (const auto& [id, r] : store.entries) {
        if (id == at) {
          record = &r;
          break;
        }
      }
      if (record == nullptr || !record->parent) return;
      at = *record->parent;
    }
  });
  return found;
}

}  // namespace tovrin_ui_contract::runtime::windows

namespace tovrin_ui_contract::runtime::windows::viewport {

namespace {

using toolkit::viewports::Facts;
namespace vc = gui::viewport_command;

float scale_for_differs(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto facts = with_record(ctx, viewport, [](Record& r) noexcept { return r.facts; });
  if (!facts) return 1.0F;
  if (facts->native_scale) return *facts->native_scale;
  if (auto monitor = host::monitor_of(ctx, *facts)) return monitor->scale;
  return 1.0F;
}

gui::WindowLevel level_for_toolkit(spec::Stacking level) {
  static_assert(static_cast<int>(gui::WindowLevel::AlwaysOnTop) == static_cast<int>(spec::Stacking::AlwaysOnTop));
  return static_cast<gui::WindowLevel>(level);
}

}  // namespace

gui::ViewportId viewport_of(gui::Id host_id) { return gui::ViewportId::from_hash(host_id.value()); }

void keep_placed(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> position,
                 std::optional<gui::Vec2> size) {
  struct Read {
    std::optional<gui::Rect> rect;
    bool hold = false;
  };
  const Read read = with_record(ctx, viewport, [](Record& r) noexcept {
    bool hold = r.moved_pointer.has_value();
    if (r.facts) hold = hold || r.facts->minimized || r.facts->maximized || r.facts->fullscreen;
    return Read{r.rect, hold};
  });
  if (!read.rect || read.hold) return;
  if (position) {
    const gui::Vec2 d = *position - read.rect->min;
    if (differs(ctx, viewport, d.x, d.y)) (void)native::act(ctx, viewport, native::action::MoveTo{*position});
  }
  if (size) {
    const gui::Vec2 d = *size - read.rect->size();
    if (differs(ctx, viewport, d.x, d.y)) (void)native::act(ctx, viewport, native::action::Resize{*size});
  }
}

bool differs(const gui::Context& ctx, gui::ViewportId viewport, float dx, float dy) {
  const float scale = scale_for_differs(ctx, viewport);
  return std::fabs(dx) * scale > 0.5F || std::fabs(dy) * scale > 0.5F;
}

bool unplaced(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<Record>::with_existing(ctx, viewport, [](Record& r) noexcept {
           return r.kind.has_value() && !r.seen;
         }).value_or(false);
}

void note_seen(const gui::Context& ctx, gui::ViewportId viewport, gui::Rect rect) {
  with_record(ctx, viewport, [&](Record& r) noexcept {
    if (r.seen && r.seen_rect == rect) return;
    r.seen = true;
    r.seen_rect = rect;
    r.rect = rect;
  });
}

std::optional<gui::Rect> place_popup(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Rect> rect) {
  return with_record(ctx, viewport, [&](Record& r) noexcept {
    if (rect) r.rect = rect;
    return r.rect;
  });
}

void show_popup(const gui::Context& ctx, gui::ViewportId viewport, gui::ViewportId parent) {
  with_record(ctx, viewport, [&](Record& r) noexcept { r.parent = parent; });
}

std::optional<gui::ViewportId> close_popup(const gui::Context& ctx, gui::ViewportId viewport) {
  return frame::PerViewport<Record>::with_existing(ctx, viewport, [](Record& r) noexcept {
           const bool had_focus = r.facts && r.facts->focus_confirmed;
           const auto parent = std::exchange(r.parent, std::nullopt);
           return had_focus ? parent : std::nullopt;
         }).value_or(std::nullopt);
}

bool take_close_request(const gui::Context& ctx, gui::Id host_id) {
  return with_shared(ctx, [&](Shared& s) noexcept { return std::erase(s.close_requests, host_id) > 0; });
}

namespace detail {

Shown prepare(const gui::Context& ctx, const ViewportRequest& q) {
  const gui::ViewportId v = viewport_of(q.host_id);
  const spec::WindowSpec& s = q.spec;
  const bool seen = with_record(ctx, v, [](Record& r) noexcept { return r.seen; });

  const auto saved = saved_geometry(ctx, q, seen);
  const std::optional<gui::Vec2> size = saved ? std::optional(saved->size) : q.size;
  const std::optional<gui::Pos2> position = saved && saved->position ? saved->position : q.position;
  if (seen) keep_placed(ctx, v, position, q.keeps_size ? size : std::nullopt);

  std::optional<gui::ViewportId> opener;
  if (s.cancel_to_opener) opener = toolkit::pass::current_viewport(ctx);
  auto [chrome, captions] = spec::frame_of_spec(ctx, s);
  const bool no_captions = !captions || !captions->any();

  struct After {
    spec::WindowLevel level;
    bool has_facts;
    bool resend;
  };
  const After after = with_record(ctx, v, [&](Record& r) noexcept {
    r.captions = std::move(captions);
    r.set_native_title(q.title);
    r.chrome = chrome;
    r.kind = s.kind;
    if (!r.level) r.level = s.level;
    r.app_moves = q.app_moves;
    r.os_resizes = q.os_resizes;
    r.cancel_to = opener;
    if (!r.facts && s.deferred_show) r.resend_visibility = true;
    return After{*r.level, r.facts.has_value(), r.resend_visibility};
  });
  const spec::Standing standing = native::standing(ctx, v, after.level);
  const bool popups_open = with_shared(ctx, [&](Shared& sh) noexcept {
    if (standing.demoted) sh.shown = true;
    return sh.popups_open;
  });
  const bool hide = !standing.showable || (popups_open && after.level == spec::WindowLevel::Floating);
  std::string app_id = shell::app_id(ctx);
  const bool start_hidden = after.resend || (!after.has_facts && hide);

  gui::ViewportBuilder b;
  b.title = q.title;
  if (!app_id.empty()) b.app_id = std::move(app_id);
  if (!seen) {
    b.position = position;
    b.inner_size = size;
  }
  b.min_inner_size = q.min_size;
  if (q.max_size) {
    b.max_inner_size = q.max_size;
  } else if (seen) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    b.max_inner_size = gui::Vec2{inf, inf};
  }
  b.resizable = q.os_resizes;
  if (!s.activates) b.active = false;
  if (start_hidden) b.visible = false;
  b.decorations = chrome != WindowChrome::Drawn;
  if (chrome == WindowChrome::Overlay) {
    b.fullsize_content_view = true;
    b.title_shown = false;
    b.titlebar_transparent = true;
  }
  if (s.kind == WindowKind::Secondary && no_captions && chrome != WindowChrome::System) b.titlebar_buttons_shown = false;
  if (s.click_through) b.mouse_passthrough = true;
  b.window_level = level_for_toolkit(standing.level);
  return Shown{v, std::move(b), hide};
}

void settle_visibility(const gui::Context& ctx, gui::ViewportId viewport, bool hide) {
  struct Change {
    bool changed;
    bool resend;
  };
  const Change c = with_record(ctx, viewport, [&](Record& r) noexcept {
    const Change out{r.hidden != hide, r.resend_visibility};
    r.hidden = hide;
    r.resend_visibility = false;
    return out;
  });
  if (hide && c.changed) toolkit::viewports::command(ctx, viewport, vc::Visible{false});
  if (!hide && (c.changed || c.resend)) toolkit::viewports::command(ctx, viewport, vc::Visible{true});
}

void fatal_no_result() {
  tovrin_log::fatal("tovrin_ui_contract::runtime::windows::viewport", "a viewport's body ran without handing back its result");
}

void enter(const gui::Context& ctx, gui::ViewportId viewport, gui::Id host_id) {
  const Facts facts = toolkit::viewports::current(ctx);
  shell::refresh(ctx, viewport, facts);
  if (facts.inner) {
    const gui::Pos2 left_top = facts.outer ? facts.outer->min : facts.inner->min;
    note_seen(ctx, viewport, gui::Rect::from_min_size(left_top, facts.inner->size()));
  }
  if (!facts.close_requested) return;
  // The platform never closes the window itself: the host closes it, or the modal comes up.
  toolkit::viewports::command(ctx, viewport, vc::CancelClose{});
  if (auto modal = blocking_modal(ctx)) {
    (void)native::act(ctx, *modal, native::action::BringUp{});
    return;
  }
  with_shared(ctx, [&](Shared& s) noexcept {
    if (std::find(s.close_requests.begin(), s.close_requests.end(), host_id) == s.close_requests.end()) {
      s.close_requests.push_back(host_id);
    }
  });
}

void leave(const gui::Context& ctx, gui::ViewportId viewport, const toolkit::viewports::Immediate& call) {
  if (call.route_hits) native::route_hit_test(ctx, viewport);
  if (call.placement_key == nullptr) return;
  Facts facts = toolkit::viewports::current(ctx);
  const auto rect = with_record(ctx, viewport, [](Record& r) noexcept { return r.rect; });
  if (rect && facts.inner) {
    // The runtime's intent counts over a report that has not caught up with a move or resize.
    const gui::Pos2 left_top = facts.outer ? facts.outer->min : facts.inner->min;
    const gui::Vec2 offset = rect->min - left_top;
    const gui::Vec2 growth = rect->size() - facts.inner->size();
    facts.inner = gui::Rect::from_min_size(facts.inner->min + offset, rect->size());
    if (facts.outer) facts.outer = gui::Rect::from_min_size(facts.outer->min + offset, facts.outer->size() + growth);
  }
  placement::record_placement(ctx, viewport, *call.placement_key, facts);
}

}  // namespace detail

}  // namespace tovrin_ui_contract::runtime::windows::viewport
