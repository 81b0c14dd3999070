// The pass bracket of a container: `read` loads what the body needs before it is measured and laid
// out and takes the scroll input known by then; `settle` settles the open state once the body ran
// and writes the open and scroll state back.
#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include <tovrin_behavior/scroll.hpp>
#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/memory/open_state.hpp"
#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/contract/overlay/opener.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/contract/overlay/popups.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::contract::body {

namespace open_state = runtime::memory::open_state;
namespace placement = runtime::memory::shown_placement;

namespace {

using M = mount::Mount;

const Tokens& read_tokens(const runtime::env::Env* env) {
  static const Tokens NONE{};
  if (env == nullptr || !*env) return NONE;
  const auto& t = env->inherited().tokens;
  return t && t->tokens ? *t->tokens : NONE;
}

float read_ppp(const gui::Context& ctx) {
  const float p = ctx.pixels_per_point();
  return std::isfinite(p) && p > 0.0F ? p : 1.0F;
}

float read_least_size(const Tokens& t, const std::optional<container::LeastExtent>& least) {
  if (!least) return 0.0F;
  using container::LeastToken;
  switch (least->step) {
    case LeastToken::PopupMin: return t.size.popup_min;
    case LeastToken::DialogLeast: return t.size.dialog.least;
    case LeastToken::DialogButton: return t.size.dialog.button;
    case LeastToken::DialogSideButton: return t.size.dialog.side_button;
    case LeastToken::Rails: return static_cast<float>(least->count) * t.size.rail.width;
    case LeastToken::DialogWrapped: return t.size.dialog.least + t.size.dialog.wrap;
    case LeastToken::FiveRails: return 5.0F * t.size.rail.width;
    case LeastToken::DockColumn: return t.size.dock.column;
  }
  return 0.0F;
}

// The scroll setting in force: the body's own, or the overlay default (vertical, bars over).
std::optional<container::Scroll> read_setting(const ContainerProps& p) {
  if (p.no_scroll) return std::nullopt;
  if (p.scroll) return p.scroll;
  if (p.scrolls()) return container::Scroll{};
  return std::nullopt;
}

bool read_strips_shown(const container::Scroll& s, float content_height, float view_height) {
  return s.bars == container::Bars::Strips && s.axes != container::Axes::Horizontal &&
         content_height > view_height + 0.5F;
}

// A value from memory or input that is not a number counts as 0.
double read_finite(double v) { return std::isfinite(v) ? v : 0.0; }

runtime::motion::Driver read_driver(runtime::memory::MemoryStage& stage, gui::Id id, const runtime::env::Env* env) {
  const bool has = env != nullptr && *env;
  const auto level = has ? std::min(env->inherited().motion_mode, runtime::motion::MotionLevel::Off)
                         : runtime::motion::MotionLevel::Full;
  return runtime::motion::Driver{stage, id, has ? env->inherited().motion : runtime::motion::MotionTokens{}, level};
}

}  // namespace

namespace scroll {
gui::Id scroll_state_key(gui::Id body) { return body.with("body.scroll_state"); }
gui::Id body_view_key(gui::Id body) { return body.with("body.view"); }
gui::Id window_mode_key(gui::Id body) { return body.with("body.window_mode"); }
}  // namespace scroll

void BodyHooks::read(const ReadCx& cx) {
  const gui::Context& ctx = *cx.ctx;
  const gui::Id id = cx.id;
  runtime::memory::MemoryStage& stage = *cx.stage;
  const ContainerProps& p = *props;
  const Tokens& t = read_tokens(cx.env);
  const bool has_env = cx.env != nullptr && *cx.env;

  // 1. The parent flow's start, from the environment's flow id.
  flow_start_fact.reset();
  if (has_env) {
    const gui::Id flow = layout::facts::flow_row(**cx.env);
    if (flow.value() != 0) flow_start_fact = layout::body::flow_start(ctx, flow).value_or(false);
  }
  flow_start = flow_start_fact.value_or(false);

  // 2-3. Open key and root flag.
  open_key = p.open_key;
  root = std::holds_alternative<M::Overlay>(p.mount.kind) || std::holds_alternative<M::FullWindow>(p.mount.kind) ||
         std::holds_alternative<M::Window>(p.mount.kind);

  // 4-6. Gaps, rule bands and the least size.
  base_gap = size::gap_token(t, container::GAP_TIGHT);
  end_gap = p.end_region ? size::gap_token(t, p.end_region->gap) : base_gap;
  header_gap = p.header && p.header->gap ? size::gap_token(t, *p.header->gap) : 0.0F;
  rules = regions::RuleBands::of(p, has_env ? *cx.env : runtime::env::Env{}, flow_start_fact, read_ppp(ctx));
  least_size = read_least_size(t, p.least_extent);

  // 7. A run inside a measuring run only measures: it peeks where the real run takes.
  measuring = runtime::measure::active(ctx);

  // 8. A close request for a body off the flow.
  if (!std::holds_alternative<M::Inline>(p.mount.kind) && !std::holds_alternative<M::InPane>(p.mount.kind)) {
    const auto reason = measuring ? runtime::overlay::peek_close(ctx, id) : runtime::overlay::take_close(ctx, id);
    if (reason) {
      pending_close = true;
      close_reason = *reason;
    }
  }

  // 9. The open state: the popup runtime, the openers, else the open slot.
  const auto* o = p.overlay();
  bool open = true;
  if (const auto layer = overlay::popups::popup_layer_open(ctx, id)) {
    open = *layer;
  } else if (o != nullptr && o->opener) {
    open = overlay::container_open::opener_open(stage, *o->opener);
  } else {
    std::optional<runtime::memory::SaveKey> key;
    if (open_key) key = runtime::memory::SaveKey::owned(*open_key);
    open_state::OpenState& slot = open_state::open_slot(stage, id, key ? &*key : nullptr);
    if (slot == open_state::OpenState::undecided()) {
      const bool initially = p.open ? p.open->initially : true;
      if (!stage.read_only()) slot = initially ? open_state::OpenState::open() : open_state::OpenState::closed();
      open = initially;
    } else {
      open = slot == open_state::OpenState::open();
    }
  }
  open_wanted = open;
  open_written = open;

  // 10. The collapse animation.
  if (p.open && p.open->animated) {
    runtime::motion::Driver driver = read_driver(stage, id, cx.env);
    progress = driver.anim("collapse", runtime::motion::AnimSpec{}, open ? 1.0F : 0.0F);
    shown = open || progress > 0.0F;
  } else {
    progress = open ? 1.0F : 0.0F;
    shown = open;
  }
  closing = !open && shown;

  // 11. The window state.
  window_mode = stage.slot<runtime::memory::KEPT, window::WindowMode>(scroll::window_mode_key(id));

  // 12. Whether the body fills its mount.
  fills_mount = false;
  if (std::holds_alternative<M::FullWindow>(p.mount.kind)) {
    fills_mount = true;
  } else if (o != nullptr) {
    const auto* w = std::get_if<M::Window>(&p.mount.kind);
    if (w != nullptr && (o->full_window || runtime::windows::mount_window(ctx, id))) {
      fills_mount = true;
    } else {
      const auto popup = runtime::windows::popup_room(ctx);
      const gui::Rect room = popup ? popup->room : runtime::toolkit::areas::safe_rect_raw(ctx);
      const auto region = overlay::placement::region_for(
          has_env ? cx.env->inherited().values : runtime::env::app_values::AppValues{}, o->rank);
      const gui::Rect bounds = region ? room.intersect(*region) : room;
      const placement::Placement shown_at =
          placement::shown_placement(ctx, id, std::nullopt, *o, window_mode.drag_rect, t.space.inset.screen, bounds);
      fills_mount = shown_at.size.has_value();
    }
  }

  // 13. The view shown last: written earlier in this pass, else kept from the last one.
  kept_view = stage.recall<scroll::BodyView>(scroll::body_view_key(id));
  scroll.view = kept_view.view;
  scroll.view_known = kept_view.known;
  // The reveals its children handed it in the last pass were measured in the view shown then.
  scroll_owner = read_setting(p).has_value() && kept_view.known;
  owner_view = kept_view.view;
  scroll.strip_depth = t.size.control.sm;
  scroll.strip_step = t.size.control.md;

  scroll.moved = false;
  scroll.follow_end = false;
  jumped = false;
  const std::optional<container::Scroll> setting = read_setting(p);
  if (!setting) {
    // A body that never scrolls keeps no scroll state.
    scroll.x = scroll.y = scroll.last_x = scroll.last_y = 0.0;
    return;
  }

  // 14. A freshly shown overlay starts at the top.
  scroll::ScrollState& slot = stage.slot<runtime::memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(id));
  if (o != nullptr && !stage.read_only() &&
      (runtime::overlay::appears(ctx, id, false) || runtime::overlay::opening(ctx, id))) {
    slot.target = {};
    slot.x = slot.y = 0.0;
    slot.content = {};
    slot.at_end.reset();
  }

  // 15. The remembered offsets, extent and target.
  remembered = slot;
  scroll.x = read_finite(slot.x);
  scroll.y = read_finite(slot.y);
  scroll.content = slot.content;
  scroll.last_content = slot.content;
  target = slot.target;
  anchor_item = slot.anchor;
  anchor_offset = slot.anchor_offset;

  // 16. The view's extents, less the strips.
  gui::Vec2 view{};
  if (kept_view.known) {
    view = kept_view.view.size();
    if (read_strips_shown(*setting, scroll.content.y, view.y)) {
      const float strip = std::max(std::min(scroll.strip_depth, view.y / 3.0F), 0.0F);
      view.y = std::max(view.y - 2.0F * strip, 0.0F);
    }
  }
  scroll.view_extent = view;

  // 17. A queued jump.
  if (const auto jump = scroll::take_jump(ctx, id, measuring)) {
    scroll.x = read_finite(jump->x);
    scroll.y = read_finite(jump->y);
    scroll.moved = true;
    jumped = true;
  }

  // 18. The wheel. Its delta follows the toolkit: positive moves the content down or right, so the
  // offsets shrink by it.
  if (const auto share = measuring ? runtime::wheel::peek(ctx, id) : runtime::wheel::take(ctx, id)) {
    const float dx = std::isfinite(share->wheel.delta.x) ? share->wheel.delta.x : 0.0F;
    const float dy = std::isfinite(share->wheel.delta.y) ? share->wheel.delta.y : 0.0F;
    if (dx != 0.0F || dy != 0.0F) {
      scroll.x -= dx;
      scroll.y -= dy;
      scroll.moved = true;
    }
  }

  // 19. Keyboard moves routed to the body as a scroll owner.
  const bool horizontal = setting->axes == container::Axes::Horizontal;
  for (const auto& move : steps::scroll_owner::scroll_moves(ctx, id, measuring)) {
    double& offset = horizontal ? scroll.x : scroll.y;
    const double extent = horizontal ? view.x : view.y;
    const double content = std::max<double>(horizontal ? scroll.content.x : scroll.content.y, extent);
    const auto to = tovrin_behavior::scroll::jump({0.0, content, offset, offset + extent}, move.move);
    if (to && std::isfinite(to->first)) {
      offset = to->first;
      scroll.moved = true;
    }
  }

  // 20. A child to reveal, or a smooth move under way.
  if (!scroll.moved) target = slot.target;
  if (const auto child = steps::scroll_owner::child_reveal(ctx, id, measuring)) {
    target = scroll::ScrollTarget{*child, scroll::ScrollTarget::State::WaitingForChild, 0.0, 0.0, false};
  } else if (target.state == scroll::ScrollTarget::State::Moving && !measuring) {
    runtime::motion::Driver driver = read_driver(stage, id, cx.env);
    if (!target.started) {
      driver.jump("offset", gui::Vec2{static_cast<float>(scroll.x), static_cast<float>(scroll.y)});
      target.started = true;
    }
    const gui::Vec2 to{static_cast<float>(read_finite(target.x)), static_cast<float>(read_finite(target.y))};
    const gui::Vec2 now = driver.anim("offset", to);
    scroll.x = now.x;
    scroll.y = now.y;
    scroll.moved = true;
    if (now == to) target.state = scroll::ScrollTarget::State::Done;
  }

  // 21. Following the end: an at-end not yet known counts as at the end.
  if (setting->follow_end) {
    scroll.follow_end = slot.at_end.value_or(true);
    if (scroll.follow_end && !scroll.moved) scroll.y = std::max<double>(scroll.content.y - view.y, 0.0);
  }

  // 22. Clamp into the content.
  std::tie(scroll.x, scroll.y) = clamped(setting, view.x, view.y, scroll.x, scroll.y);
  scroll.last_x = scroll.x;
  scroll.last_y = scroll.y;
  clamp_active = true;
  clamped_offset.reset();
}

void BodyHooks::settle(const SettleCx& cx) {
  const StepCx& step = *cx.step;
  const gui::Context& ctx = *step.ctx;
  const gui::Id id = step.id;
  const ContainerProps& p = *props;

  // 1. Escape closes a body whose type dismisses on its own, inside a window but not a root.
  if (!p.open && cx.dismissal != nullptr && cx.dismissal->escape != runtime::focus::policy::EscapeMode::Off && !root) {
    const std::optional<bool> inside = runtime::focus::focus_in_scope(ctx, id);
    bool close = false;
    if (inside && *inside) {
      close = runtime::keys::intents::scope_escape(ctx, cx.dismissal->escape, runtime::pointer::press_captured(ctx),
                                                   false) == std::optional<std::uint8_t>(4);
    } else if (!inside) {
      close = cx.dismissal->escape == runtime::focus::policy::EscapeMode::Eager && runtime::keys::intents::take_window_cancel(ctx);
    }
    if (close) {
      pending_close = true;
      if (!close_reason) close_reason = CloseReason::Escape;  // the first reason noted wins
    }
  }

  // 2. The open state: a host that opened the body this pass drops a pending close.
  if (opened_by_host) {
    open_wanted = open_written;
    pending_close = false;
  } else if (pending_close) {
    open_wanted = false;
    const CloseReason reason = close_reason.value_or(CloseReason::Cascade);
    close_reason.reset();
    pending_close = false;
    if (cx.close_reason != nullptr && !*cx.close_reason) *cx.close_reason = reason;
    overlay::popups::note_layer_closed(ctx, id, reason);
  }

  // 3. Write it back.
  write_open(step);

  const std::optional<container::Scroll> setting = read_setting(p);
  if (!setting || step.stage == nullptr || step.stage->read_only()) return;

  // 4. The edge step while something is dragged near an edge.
  if (const auto stepped = edge_step_body(step, setting, scroll.x, scroll.y)) {
    std::tie(scroll.x, scroll.y) = *stepped;
  }

  // 5-6. The scroll memory, written only when it changed.
  const bool offsets = scroll.x != remembered.x || scroll.y != remembered.y || scroll.content != remembered.content ||
                       anchor_item != remembered.anchor || anchor_offset != remembered.anchor_offset;
  const bool targets = !(target == remembered.target);
  if (!offsets && !targets) return;
  scroll::ScrollState& slot =
      step.stage->slot<runtime::memory::KEPT, scroll::ScrollState>(scroll::scroll_state_key(id));
  if (offsets) {
    slot.x = scroll.x;
    slot.y = scroll.y;
    slot.content = scroll.content;
    slot.view = scroll.view_extent;
    slot.anchor = anchor_item;
    slot.anchor_offset = anchor_offset;
    remembered.anchor = anchor_item;
    remembered.anchor_offset = anchor_offset;
    remembered.x = scroll.x;
    remembered.y = scroll.y;
    remembered.content = scroll.content;
  }
  if (targets) {
    slot.target = target;
    remembered.target = target;
  }
}

void BodyHooks::dismissed(const SettleCx& cx, CloseReason reason) {
  pending_close = true;
  open_wanted = false;
  if (cx.close_reason != nullptr && !*cx.close_reason) *cx.close_reason = reason;
  overlay::popups::note_layer_closed(*cx.step->ctx, cx.step->id, reason);
  write_open(*cx.step);
}

}  // namespace tovrin_ui_contract::contract::body
