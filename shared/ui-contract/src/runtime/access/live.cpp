/*
 * Collects announcements per viewport and writes them out as one status text per step. begin_step
 * turns the record over to a new frame, announce queues texts, and end_step joins and writes them,
 * so announce belongs between the two.
 */
#include "tovrin_ui_contract/runtime/access/live.hpp"

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::access::live {

void begin_pass(Announced& r, std::uint64_t frame) {
  // A second begin within one frame changes nothing, so queued texts and the comparison text
  // survive it.
  if (frame == r.frame) return;
  r.frame = frame;
  r.pending.clear();
  std::swap(r.last, r.current);
  r.current.clear();
  r.last_marked = r.current_marked;
  r.current_marked = false;
}

std::pair<std::string, bool> end_pass(Announced& r) {
  bool assertive = false;
  std::string text;
  for (const auto& [t, a] : r.pending) {
    assertive = assertive || a;
    if (!text.empty() && !t.empty()) text += ". ";
    text += t;
  }
  std::string result = text;
  r.current_marked = false;
  // Repeating the previous frame's text adds MARKER every other time, so the written string
  // differs: "Saved" over three frames gives plain, marked, plain. A silent frame in between
  // resets this.
  if (!text.empty() && text == r.last && !r.last_marked) {
    result += MARKER;
    r.current_marked = true;
  }
  // Stored without the marker, so the next comparison sees the bare text.
  r.current = std::move(text);
  return {std::move(result), assertive};
}

void announce(const gui::Context& ctx, std::string text, bool assertive) {
  frame::PerViewport<Announced>::with(ctx, toolkit::pass::current_viewport(ctx), [&](Announced& r) noexcept {
    r.pending.emplace_back(std::move(text), assertive);
  });
}

void begin_step(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const std::uint64_t frame = ctx.cumulative_frame_nr_for(viewport);
  frame::PerViewport<Announced>::with(ctx, viewport, [&](Announced& r) noexcept { begin_pass(r, frame); });
}

void end_step(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  auto [text, assertive] =
      frame::PerViewport<Announced>::with(ctx, viewport, [](Announced& r) noexcept { return end_pass(r); });
  toolkit::access::write_status(ctx, viewport, text, assertive);
}

}  // namespace tovrin_ui_contract::runtime::access::live
