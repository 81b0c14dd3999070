#include "widgets/focus.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <tovrin_ui_contract/runtime/focus.hpp>

#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::widgets {

namespace {

// A control of the row and the stops behind it that lie on other layers, by where it starts.
struct RowStops {
  float x = 0.0F;
  std::size_t begin = 0;
  std::size_t end = 0;
};

}  // namespace

gui::Color32 focus_ring_color(const theme::Palette& palette) { return palette.accent; }

gui::Rect focus_ring_rect(gui::Rect frame, gui::Rect room) {
  const float half = FOCUS_RING_WIDTH * 0.5F;
  gui::Rect ring{{frame.min.x - half, frame.min.y - half}, {frame.max.x + half, frame.max.y + half}};
  ring.min.x = std::max(ring.min.x, room.min.x + half);
  ring.min.y = std::max(ring.min.y, room.min.y + half);
  ring.max.x = std::min(ring.max.x, room.max.x - half);
  ring.max.y = std::min(ring.max.y, room.max.y - half);
  return ring;
}

void focus_ring(const gui::Context& ctx, std::span<const gui::Rect> bands) {
  if (!ctx.focus_visible()) return;
  const auto focused = ctx.focused();
  if (!focused) return;
  struct Facts {
    gui::WidgetRect widget;
    bool takes_input = false;   // in this frame's Tab order: enabled, shown, above any modal
    bool modal_gone = false;    // the modal layer is last frame's: its dialog closed
  };
  // Only a control drawn in this frame: one a dialog or a page change took away shows nothing.
  const auto facts = ctx.read([&](const gui::ContextState& s) -> std::optional<Facts> {
    const auto viewport = s.viewport_id();
    const auto* vs = s.find_viewport(viewport);
    const auto* w = vs == nullptr ? nullptr : vs->interaction.this_pass.get(*focused);
    if (w == nullptr) return std::nullopt;
    const auto f = s.memory.focus.find(viewport);
    const auto modal = vs->areas.modal_layer();
    return Facts{*w, f != s.memory.focus.end() && f->second.is_interested(*focused),
                 modal && !vs->areas.visible_this_pass().contains(*modal)};
  });
  if (!facts) return;
  if (!facts->takes_input) {
    // The closed dialog's modal layer lasts to the end of this frame: the ring shows in the next.
    if (facts->modal_gone) ctx.request_repaint();
    return;
  }
  // What the control shows of itself: a control scrolled half out of view is ringed where it shows.
  // A component whose focus is on one of its parts (a notice's link, a title row's Close) is
  // ringed around that part alone.
  gui::Rect shown = facts->widget.interact_rect;
  if (const auto part = tovrin_ui_contract::runtime::focus::focused_part_rect(ctx, *focused)) {
    shown = shown.intersect(*part);
  }
  if (!(shown.max.x > shown.min.x) || !(shown.max.y > shown.min.y)) return;
  const gui::Rect screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
  // The page's layers cover whatever of the ring leaves the header or footer (the header's
  // buttons lost their bottom edge to the page below): the ring keeps inside its band.
  gui::Rect room = screen;
  for (const gui::Rect& band : bands) {
    // The bands are drawn on the window's background: a dialog's control above one is not in it.
    const bool inside = band.min.x <= shown.min.x && band.min.y <= shown.min.y && shown.max.x <= band.max.x &&
                        shown.max.y <= band.max.y;
    if (inside && facts->widget.layer_id == gui::LayerId::background()) room = room.intersect(band);
  }
  const gui::Rect ring = focus_ring_rect(shown, room);
  ctx.paint(facts->widget.layer_id,
            gui::ClippedShape{screen, gui::Shape{gui::shape::Rect{
                                          .rect = ring,
                                          .stroke = {FOCUS_RING_WIDTH, focus_ring_color(theme::palette(ctx))},
                                          .stroke_kind = gui::StrokeKind::Middle}}});
}

void stops_left_to_right(const gui::Ui& row, std::size_t from) {
  const gui::Context& ctx = row.ctx();
  // Kept between calls: a steady frame reuses their room.
  thread_local std::vector<std::pair<gui::Id, bool>> stops;
  thread_local std::vector<RowStops> groups;
  thread_local std::vector<gui::Id> order;
  ctx.focus_interest_since(from, stops);
  if (stops.size() < 2) return;
  groups.clear();
  const gui::LayerId layer = row.layer_id();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const auto w = ctx.widget_rect(stops[i].first);
    const bool on_row = w && w->layer_id == layer;
    if (on_row || groups.empty()) {
      groups.push_back({on_row ? w->rect.min.x : -std::numeric_limits<float>::infinity(), i, i + 1});
    } else {
      groups.back().end = i + 1;
    }
  }
  // A handful of controls: an insertion sort, stable and without the scratch room a library sort takes.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    for (std::size_t k = i; k > 0 && groups[k].x < groups[k - 1].x; --k) std::swap(groups[k], groups[k - 1]);
  }
  order.clear();
  for (const RowStops& g : groups) {
    for (std::size_t k = g.begin; k < g.end; ++k) order.push_back(stops[k].first);
  }
  ctx.reorder_focus_interest(from, order);
  // Heard in the same order as Tab reaches them.
  gui::access::order_nodes(ctx, order);
}

void heading_with_focus(const gui::Ui& section, gui::Rect heading, std::size_t from) {
  const gui::Context& ctx = section.ctx();
  const auto focused = ctx.focused();
  if (!focused) return;
  // Kept between calls: a steady frame reuses its room.
  thread_local std::vector<std::pair<gui::Id, bool>> stops;
  ctx.focus_interest_since(from, stops);
  if (std::ranges::none_of(stops, [&](const auto& stop) { return stop.first == *focused; })) return;
  const auto control = ctx.widget_rect(*focused);
  if (!control || control->layer_id != section.layer_id()) return;
  gui::reveal_with_focus(ctx, heading.union_with(control->rect));
}

void stops_after(const gui::Context& ctx, std::size_t from, std::size_t to) {
  thread_local std::vector<std::pair<gui::Id, bool>> later;
  thread_local std::vector<gui::Id> order;
  if (to <= from) return;
  ctx.focus_interest_since(to, later);
  if (later.empty()) return;
  order.clear();
  for (const auto& [id, text] : later) order.push_back(id);
  ctx.reorder_focus_interest(from, order);
}

}  // namespace palevo_launcher_ui::widgets
