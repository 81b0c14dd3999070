/*
 * Answers questions about a window's frame, facts, monitor and pointer from two stores: a Record
 * kept per viewport and one Shared for the whole context. Other code fills these stores, while the
 * note_ functions here add the pointer positions. Each lookup copies a value out through
 * with_record or with_shared and works on the copy. Missing or non-finite geometry mostly turns
 * into nullopt, so callers must handle an unknown answer. Within a pass, note_moved_pointer has to
 * run before note_source_pointer for the moved position to count.
 */
#include "tovrin_ui_contract/runtime/windows/host.hpp"

#include <gui/context.hpp>

#include <cmath>
#include <utility>
#include <variant>

#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows::host {

namespace {

namespace frame_kind = tovrin_window::policy::frame;

bool finite_point(gui::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite_rect(const gui::Rect& r) { return finite_point(r.min) && finite_point(r.max); }

// Gives the content rectangle in desktop coordinates, or nullopt while no facts are recorded or
// one of the four edges is NaN or infinite, so callers can do arithmetic on the result unchecked.
std::optional<gui::Rect> inner_of(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_record(ctx, viewport, [](Record& r) noexcept -> std::optional<gui::Rect> {
    if (!r.facts || !r.facts->inner || !finite_rect(*r.facts->inner)) return std::nullopt;
    return r.facts->inner;
  });
}

}  // namespace

gui::ViewportId WindowHost::current() const { return toolkit::pass::current_viewport(ctx_); }

Frame WindowHost::frame() const {
  const gui::ViewportId viewport = current();
  if (viewport == gui::ViewportId::ROOT) {
    // The root window may have a frame already decided in Shared, and that one wins. Other
    // viewports, and a root without a decision, get a frame built from the chrome the shell
    // reports.
    if (auto decided = with_shared(ctx_, [](Shared& s) noexcept { return s.frame; })) return *decided;
  }
  const auto chrome = shell::window_info(ctx_, viewport, shell::base_shell(ctx_).window).chrome;
  Frame out;
  switch (chrome) {
    case WindowChrome::System:
      out = frame_kind::System{};
      break;
    case WindowChrome::Overlay:
      out = frame_kind::Overlay{spec::OVERLAY_BUTTONS_WIDTH, spec::OVERLAY_BUTTONS_HEIGHT, false};
      break;
    case WindowChrome::Drawn:
      out = frame_kind::Drawn{frame_in(ctx_, viewport).value_or(tovrin_window::policy::Captions{})};
      break;
  }
  // Overlay starts with its side flag false. It turns true when the cached macOS measurement says
  // right-to-left; with no cache or no measurement it stays false.
  if (auto* overlay = std::get_if<frame_kind::Overlay>(&out); overlay != nullptr && !overlay->right) {
    overlay->right = with_record(ctx_, viewport, [](Record& r) noexcept {
      return r.mac_cache && r.mac_cache->measure && r.mac_cache->measure->right_to_left;
    });
  }
  return out;
}

std::optional<hit::CaptionRegions> WindowHost::caption_regions(gui::ViewportId viewport) const {
  return hit::regions_for(ctx_, viewport, toolkit::pass::pass_nr(ctx_, viewport));
}

std::optional<WindowFacts> WindowHost::facts(gui::ViewportId viewport) const {
  auto facts = with_record(ctx_, viewport, [](Record& r) noexcept { return r.facts; });
  // A finite inner rectangle is the one thing required. A bad outer rectangle is merely left out
  // of the result, and the rest is still reported.
  if (!facts || !facts->inner || !finite_rect(*facts->inner)) return std::nullopt;
  WindowFacts out;
  if (facts->outer && finite_rect(*facts->outer)) out.outer = facts->outer;
  out.inner = *facts->inner;
  // The window's own scale is used when it is finite and above zero. Otherwise the scale of the
  // monitor holding the window stands in, and if none is found the scale stays unset.
  if (facts->native_scale && std::isfinite(*facts->native_scale) && *facts->native_scale > 0.0F) {
    out.scale = facts->native_scale;
  } else if (auto monitor = monitor_of(ctx_, *facts)) {
    out.scale = monitor->scale;
  }
  out.focused = facts->focused;
  static_assert(static_cast<std::uint8_t>(WindowState::Maximized) == tovrin_host::target::STATE_MAXIMIZED &&
                static_cast<std::uint8_t>(WindowState::Minimized) == tovrin_host::target::STATE_MINIMIZED &&
                static_cast<std::uint8_t>(WindowState::Fullscreen) == tovrin_host::target::STATE_FULLSCREEN);
  const std::uint8_t state = shell::window_info(ctx_, viewport, shell::base_shell(ctx_).window).state;
  // The shell's byte is range-checked before the cast, so a value past Fullscreen becomes Normal,
  // not an enum value without a name. The assertions above keep both numberings equal.
  out.state = state <= static_cast<std::uint8_t>(WindowState::Fullscreen) ? static_cast<WindowState>(state)
                                                                          : WindowState::Normal;
  return out;
}

std::optional<gui::Pos2> WindowHost::pointer_in(gui::ViewportId viewport) const {
  const auto pointer = desktop_pointer();
  // Both values are in desktop coordinates, so subtracting the content's corner gives a local
  // point: a pointer at (130, 70) over content starting at (100, 50) yields (30, 20).
  const auto inner = inner_on_desktop(viewport);
  if (!pointer || !inner || !inner->contains(*pointer)) return std::nullopt;
  return gui::Pos2{pointer->x - inner->min.x, pointer->y - inner->min.y};
}

bool WindowHost::warp_pointer(gui::Pos2 desktop) const {
  if (!finite_point(desktop)) return false;
  auto system = with_shared(ctx_, [](Shared& s) noexcept { return s.system; });
  return system && system->warp_pointer({desktop.x, desktop.y});
}

std::vector<gui::PointerButton> WindowHost::injected_holds(gui::ViewportId /*viewport*/) const {
  // Nothing in this system queues injected input.
  return {};
}

std::optional<gui::Rect> WindowHost::inner_on_desktop(gui::ViewportId viewport) const { return inner_of(ctx_, viewport); }

bool WindowHost::viewport_of(gui::ViewportId viewport) const {
  return with_record(ctx_, viewport, [](Record& r) noexcept { return r.kind.has_value(); });
}

std::optional<gui::Pos2> WindowHost::desktop_pointer() const {
  // The system's own reading is preferred. The position derived from window input is the fallback
  // and may stem from whichever viewport noted it last.
  return with_shared(ctx_, [](Shared& s) noexcept { return s.system_pointer ? s.system_pointer : s.source_pointer; });
}

std::optional<gui::Pos2> system_pointer(const gui::Context& ctx) {
  return with_shared(ctx, [](Shared& s) noexcept { return s.system_pointer; });
}

std::vector<Monitor> monitors(const gui::Context& ctx) {
  auto system = with_shared(ctx, [](Shared& s) noexcept { return s.system; });
  if (!system) return {};
  return system->monitors();
}

// Finds the monitor holding the window's top-left corner, taken from the outer rectangle if there
// is one, else from the inner. The corner is in points and monitors are in pixels, so it is
// multiplied by each candidate's own scale: x = 1000 at scale 2 gives 2000, inside a monitor
// spanning 1920 to 4480. Edges are inclusive, and the first match in list order wins.
std::optional<Monitor> monitor_of(const gui::Context& ctx, const toolkit::viewports::Facts& facts) {
  std::optional<gui::Pos2> q;
  if (facts.outer) {
    q = facts.outer->min;
  } else if (facts.inner) {
    q = facts.inner->min;
  }
  if (!q || !finite_point(*q)) return std::nullopt;
  for (auto& m : monitors(ctx)) {
    const double x = static_cast<double>(q->x) * m.scale;
    const double y = static_cast<double>(q->y) * m.scale;
    const double left = m.pos[0];
    const double top = m.pos[1];
    if (left <= x && x <= left + m.size[0] && top <= y && y <= top + m.size[1]) return std::move(m);
  }
  return std::nullopt;
}

void note_moved_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> pointer) {
  // A non-finite position is stored as none, which also erases the earlier one, so
  // note_source_pointer then falls back to the local position.
  if (pointer && !finite_point(*pointer)) pointer.reset();
  with_record(ctx, viewport, [&](Record& r) noexcept { r.moved_pointer = pointer; });
}

void note_source_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> local) {
  auto source = with_record(ctx, viewport, [&](Record& r) noexcept -> std::optional<gui::Pos2> {
    // A noted move is already in desktop coordinates and is used as it is. A local position needs
    // the content's corner added, so without recorded facts it cannot be converted.
    if (r.moved_pointer) return r.moved_pointer;
    if (r.facts && r.facts->inner && local && finite_point(*local)) {
      return gui::Pos2{r.facts->inner->min.x + local->x, r.facts->inner->min.y + local->y};
    }
    return std::nullopt;
  });
  // The sum is checked again because the recorded corner itself may be non-finite. When nothing
  // usable results, the previous source pointer stays in place until clear_source_pointer drops
  // it.
  if (source && finite_point(*source)) with_shared(ctx, [&](Shared& s) noexcept { s.source_pointer = source; });
}

void clear_source_pointer(const gui::Context& ctx) {
  with_shared(ctx, [](Shared& s) noexcept { s.source_pointer.reset(); });
}

std::optional<tovrin_window::policy::Captions> frame_in(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_record(ctx, viewport, [](Record& r) noexcept { return r.captions; });
}

}  // namespace tovrin_ui_contract::runtime::windows::host
