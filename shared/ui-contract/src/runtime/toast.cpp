/*
 * Counts toast time limits down at the end of a pass and asks for a repaint when the next one is
 * due. end_pass runs step on the current viewport's queue; step works in a fixed order: count
 * down, move expired toasts to finished, drop empty windows, then find the shortest time left.
 */
#include "runtime/toast.hpp"

#include <gui/context.hpp>

#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::toast {

namespace {

bool counting(const Live& l) { return l.visible && !l.paused && l.remaining.has_value(); }

}  // namespace

std::optional<float> Queue::step(double now) {
  double elapsed = 0.0;
  // The first step only records the clock, so nothing is counted down.
  if (last_clock) {
    const double d = now - *last_clock;
    // A clock that stands still, goes back or is not a number counts nothing down.
    elapsed = d > 0.0 ? d : 0.0;
  }
  last_clock = now;
  const auto dt = static_cast<float>(elapsed);

  for (auto& [key, list] : windows) {
    for (Live& l : list) {
      // The hold is used up here, so the drawing side has to set it again each pass to keep the
      // time standing still.
      const bool held = std::exchange(l.held, false);
      if (!held && counting(l)) *l.remaining -= dt;
    }
  }

  for (auto& [key, list] : windows) {
    std::erase_if(list, [&](const Live& l) {
      // Zero, below zero and NaN all mean the time ran out.
      if (!l.remaining || *l.remaining > 0.0F) return false;
      finished.emplace_back(l.id, Ending::TimedOut);
      // A 33rd ending pushes out the oldest one, so an unread list stays bounded.
      if (finished.size() > FINISHED_MAX) finished.erase(finished.begin());
      return true;
    });
  }
  std::erase_if(windows, [](const auto& w) { return w.second.empty(); });

  std::optional<float> next;
  for (const auto& [key, list] : windows) {
    for (const Live& l : list) {
      if (!counting(l)) continue;
      if (!next || *l.remaining < *next) next = *l.remaining;
    }
  }
  return next;
}

void end_pass(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const double now = frame::clock(ctx);
  const auto wake =
      frame::PerViewport<Queue>::with(ctx, viewport, [&](Queue& q) noexcept { return q.step(now); });
  if (wake) toolkit::repaint::request_after(ctx, viewport, static_cast<double>(*wake));
}

}  // namespace tovrin_ui_contract::runtime::toast
