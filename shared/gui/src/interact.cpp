/*
 * Works out which widget the pointer and the focus keys act on, using the rectangles that widgets
 * record while a pass runs. At the start of a pass, begin_interaction resolves presses, releases,
 * drags and hover against the rectangles of the previous pass, since those of the new pass do not
 * exist yet. create_widget then records each widget and builds its Response from that resolved
 * state. end_interaction runs after the widgets and settles focus moves. The state is kept per
 * viewport in ContextState and is reached through the context's read and write.
 */
#include "gui/interact.hpp"

#include <algorithm>

#include "gui/context.hpp"
#include "gui/response.hpp"
#include "interact_internal.hpp"

namespace gui {

// ---- Widget records ----

const WidgetRect& WidgetRects::insert(WidgetRect widget) {
  // Noted before the duplicate check: a repeated id with a parent replaces the older link, one
  // without a parent leaves it standing.
  if (widget.parent_id) parents_[widget.id] = *widget.parent_id;
  if (const auto* found = by_id_.find(widget.id)) {
    auto [layer, index] = *found;
    WidgetRect& existing = by_layer_[layer][index];
    // An id inserted twice in one pass becomes one entry. Sense, enabled and visible accumulate,
    // while the rectangles are those of the later call.
    widget.sense |= existing.sense;
    widget.enabled = widget.enabled || existing.enabled;
    widget.visible = widget.visible || existing.visible;
    if (!widget.parent_id) widget.parent_id = existing.parent_id;
    // Overwriting in place keeps the entry's position in the layer's list, and that position
    // decides which widget lies on top in pick_targets.
    if (layer == widget.layer_id) {
      existing = widget;
      return existing;
    }
    // Moved to another layer: out of the old list, whose later entries shift down by one.
    auto& old = by_layer_[layer];
    // The reference existing points into this list and must not be used past the erase; widget
    // already holds the merged values.
    old.erase(old.begin() + static_cast<std::ptrdiff_t>(index));
    // With a, b, c in the list and b taken out at index 1, c moves from 2 to 1 and its index must
    // follow. Entries before the gap keep theirs.
    for (std::size_t i = index; i < old.size(); ++i) by_id_[old[i].id].second = i;
  }
  auto& list = by_layer_[widget.layer_id];
  // The search covers a list that became empty because its widgets moved away: its layer is still
  // listed and must not be listed twice.
  if (list.empty() && std::find(layer_list_.begin(), layer_list_.end(), widget.layer_id) == layer_list_.end()) {
    layer_list_.push_back(widget.layer_id);
  }
  list.push_back(widget);
  by_id_[widget.id] = {widget.layer_id, list.size() - 1};
  // Refers into the layer's list, so a later insert or clear can invalidate it. create_widget
  // takes a copy.
  return list.back();
}

// Null for an id not recorded since the last clear. The pointer leads into a layer's list and must
// not be kept across an insert or clear.
const WidgetRect* WidgetRects::get(Id id) const {
  const auto* at = by_id_.find(id);
  if (at == nullptr) return nullptr;
  return &by_layer_.at(at->first)[at->second];
}

std::span<const WidgetRect> WidgetRects::layer(LayerId layer) const {
  auto it = by_layer_.find(layer);
  if (it == by_layer_.end()) return {};
  return it->second;
}

// Dropping empty lists has to come before emptying the others, or each layer would lose its
// storage. A list that is already empty here held no widget at the end of the pass, so layers out
// of use do not pile up.
void WidgetRects::clear() {
  std::erase_if(by_layer_, [](const auto& entry) { return entry.second.empty(); });
  for (auto& [layer, list] : by_layer_) list.clear();
  layer_list_.clear();
  by_id_.clear();
  parents_.clear();
}

std::optional<Id> WidgetRects::parent_of(Id child) const {
  const Id* parent = parents_.find(child);
  if (parent == nullptr) return std::nullopt;
  return *parent;
}

// ---- Hit testing ----

namespace {

// Widget rectangles are in their layer's own coordinates; without a transform these are already
// the global ones.
Rect to_global(const AreaStore& areas, const WidgetRect& w, Rect r) {
  if (auto t = areas.transform(w.layer_id)) return t->apply(r);
  return r;
}

// Every layer that may hold widgets, bottom first: the drawing order, with layers that have widgets
// but were never shown slotted in at the bottom of their order.
// Into `order`, with `roots` as scratch.
void layers_bottom_up(const WidgetRects& widgets, const AreaStore& areas, std::vector<LayerId>& order,
                      std::vector<LayerId>& roots) {
  areas.drawing_order_into(order, roots);
  for (auto layer : widgets.layers()) {
    if (std::find(order.begin(), order.end(), layer) != order.end()) continue;
    // Stops at the first layer of the same or a higher order. With orders 0, 1, 1, 2 in the list,
    // a missing layer of order 1 goes in at index 1, beneath both of its equals.
    auto at = std::find_if(order.begin(), order.end(), [&](LayerId l) { return l.order >= layer.order; });
    order.insert(at, layer);
  }
}

// The list runs bottom to top, so the search runs in reverse. The topmost enabled interactive
// widget is the only candidate for the click; a drag it does not sense passes to the nearest
// widget below that does. A button on a draggable panel thus takes the click while the panel takes
// the drag. A click is not passed down: a drag-only widget on top leaves click empty.
void pick_targets(WidgetHits& hits) {
  const auto& list = hits.contains_pointer;
  // Disabled and hover-only widgets are passed over, so one beneath them can still be the target.
  // They stay in contains_pointer all the same.
  auto takes = [](const WidgetRect& w) { return w.enabled && w.sense.interactive(); };
  auto top = std::find_if(list.rbegin(), list.rend(), takes);
  if (top == list.rend()) return;
  if (top->sense.senses_click()) hits.click = *top;
  if (top->sense.senses_drag()) {
    hits.drag = *top;
    return;
  }
  auto below =
      std::find_if(std::next(top), list.rend(), [&](const WidgetRect& w) { return takes(w) && w.sense.senses_drag(); });
  if (below != list.rend()) hits.drag = *below;
}

}  // namespace

WidgetHits hit_test(const WidgetRects& widgets, const AreaStore& areas, Pos2 pos) {
  WidgetHits hits;
  hit_test_into(widgets, areas, pos, hits);
  return hits;
}

void hit_test_into(const WidgetRects& widgets, const AreaStore& areas, Pos2 pos, WidgetHits& hits) {
  // The caller may hand in hits from an earlier test, and the loop below can end without finding
  // anything, so old results must go first.
  hits.contains_pointer.clear();
  hits.click.reset();
  hits.drag.reset();
  hits.layer.reset();
  // Kept per thread for their room; nothing below tests hits again.
  thread_local std::vector<LayerId> order;
  thread_local std::vector<LayerId> roots;
  layers_bottom_up(widgets, areas, order, roots);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const LayerId layer = *it;
    // A layer skipped here covers nothing: the search goes on to the layers beneath it.
    if (!layer.allow_interaction() || !areas.pointer_reaches(layer, pos)) continue;
    for (const auto& w : widgets.layer(layer)) {
      if (to_global(areas, w, w.interact_rect).contains(pos)) hits.contains_pointer.push_back(w);
    }
    // The topmost layer with a widget under the pointer ends the search, even when that widget
    // takes neither click nor drag. Widgets of lower layers are then covered.
    if (!hits.contains_pointer.empty()) {
      hits.layer = layer;
      pick_targets(hits);
      return;
    }
    // No widget here, but the blank part of an interactable area still covers what lies beneath.
    // The layer is reported without targets.
    const auto* state = areas.get(layer.id);
    if (state != nullptr && state->interactable) {
      if (auto r = areas.global_rect(layer); r && r->contains(pos)) {
        hits.layer = layer;
        return;
      }
    }
  }
}

// ---- The pass's interaction ----

namespace detail {

namespace {

// The click target counts before the drag target. Pressing the focused widget changes nothing, and
// pressing another that can take focus moves it there. A press anywhere else clears focus only if
// the holder's policy is SurrenderOnOutsidePress.
void focus_on_press(Focus& focus, const WidgetHits& hits) {
  const auto& target = hits.click ? hits.click : hits.drag;
  if (target && focus.has_focus(target->id)) return;
  if (target && target->enabled && target->visible && target->sense.is_focusable()) {
    focus.press_focus(target->id);
    return;
  }
  const auto& held = focus.focused_widget();
  if (held && held->policy == FocusPolicy::SurrenderOnOutsidePress) focus.clear();
}

}  // namespace

// The order of steps matters: the records are swapped before any hit test, the events are replayed
// next, and hover comes last because it depends on whether a drag is running by then.
void begin_interaction(ContextState& s, ViewportId id) {
  // Focus of viewports the platform no longer has goes with them.
  std::erase_if(s.memory.focus,
                [&](const auto& entry) { return !s.viewports.contains(entry.first) && entry.first != id; });
  auto& vs = s.viewport(id);
  auto& it = vs.interaction;
  // The two records trade places, so both keep their room from pass to pass.
  std::swap(it.prev_pass, it.this_pass);
  // After the swap this still holds the pass before the last. The clicks and the started and
  // stopped ids are news for one pass only, whereas dragged_id, the potential ids and press_button
  // carry over from pass to pass.
  it.this_pass.clear();
  it.clicks.clear();
  it.drag_started_id.reset();
  it.drag_stopped_id.reset();

  auto& focus = s.memory.focus[id];
  focus.begin_pass(vs.input.events);

  // A widget that is gone cannot be dragged on, nor start a drag again from the same press.
  if (it.dragged_id && !it.prev_pass.contains(*it.dragged_id)) {
    // press_button stays set, so another button still cannot begin a press until this one is
    // released.
    it.dragged_id.reset();
    it.potential_drag_id.reset();
  }

  const auto& pointer = vs.input.pointer;
  // The rest of the click that opened the modal (a double click's second press, a release) acts
  // nowhere: it was aimed at what lay there before.
  const double time = vs.input.time;
  // Replayed in order, so a press and its release within one pass still make a click, and several
  // clicks in one pass are all kept.
  for (const auto& event : pointer.pointer_events()) {
    if (const auto* pressed = std::get_if<pointer_event::Pressed>(&event)) {
      // A second button pressed during a press does not retarget it.
      if (it.press_button) continue;
      if (vs.areas.modal_quiet_for(time, pressed->pos)) {
        it.potential_click_id.reset();
        it.potential_drag_id.reset();
        // The button is still remembered, so that its release finds a press to end; with both
        // potential ids empty, that release gives no click and no drag.
        it.press_button = pressed->button;
        continue;
      }
      // Tested where the press happened, not where the pointer is now: it may have moved on within
      // the same pass.
      const auto hits = hit_test(it.prev_pass, vs.areas, pressed->pos);
      it.potential_click_id = hits.click ? std::optional<Id>(hits.click->id) : std::nullopt;
      it.potential_drag_id = hits.drag ? std::optional<Id>(hits.drag->id) : std::nullopt;
      it.press_button = pressed->button;
      // Only the primary button moves focus; a press of another button leaves it where it was.
      if (pressed->button == PointerButton::Primary) focus_on_press(focus, hits);
    } else if (const auto* released = std::get_if<pointer_event::Released>(&event)) {
      // Only the button that began the press can end it. With no press on record press_button is
      // empty and equals no button, so the release is ignored.
      if (released->button != it.press_button) continue;
      const bool quiet = released->click && vs.areas.modal_quiet_for(time, released->click->pos);
      // The click goes to the widget that was pressed; it is not tested again which widget lies
      // under the pointer at the release.
      if (released->click && it.potential_click_id && !quiet)
        it.clicks.push_back({*it.potential_click_id, *released->click});
      if (it.dragged_id) {
        it.drag_stopped_id = it.dragged_id;
      } else if (!released->click && it.potential_drag_id) {
        // Pressed, moved far and released within one pass: a whole drag.
        it.drag_started_id = it.potential_drag_id;
        it.drag_stopped_id = it.potential_drag_id;
        it.drag_button = released->button;
      }
      // The press is over. drag_stopped_id keeps the id, so the widget can still learn of the end
      // during this pass.
      it.dragged_id.reset();
      it.potential_click_id.reset();
      it.potential_drag_id.reset();
      it.press_button.reset();
    }
  }
  // A release the platform never delivered leaves no press to act on.
  if (it.press_button && !pointer.any_down()) {
    // A running drag is reported as stopped, but no click is given, as there was no release to
    // judge.
    if (it.dragged_id) it.drag_stopped_id = it.dragged_id;
    it.dragged_id.reset();
    it.potential_click_id.reset();
    it.potential_drag_id.reset();
    it.press_button.reset();
  }
  // Checked after the events, so a press that has ended no longer has a potential id. Once
  // dragged_id is set this branch is closed, which limits drag_started_id to the pass in which the
  // drag begins.
  if (!it.dragged_id && it.potential_drag_id && it.press_button && pointer.is_decidedly_dragging()) {
    it.dragged_id = it.potential_drag_id;
    it.drag_started_id = it.potential_drag_id;
    it.drag_button = it.press_button;
  }

  // hit_test_into would clear these itself, but it is not called when the pointer has no hover
  // position, and the last pass's hits must not linger then.
  it.hits.contains_pointer.clear();
  it.hits.click.reset();
  it.hits.drag.reset();
  it.hits.layer.reset();
  it.contains_pointer.clear();
  it.hovered.clear();
  if (auto pos = pointer.hover_pos()) {
    hit_test_into(it.prev_pass, vs.areas, *pos, it.hits);
    for (const auto& w : it.hits.contains_pointer) it.contains_pointer.insert(w.id);
    // During a drag only the dragged widget counts as hovered, even when the pointer has left it.
    // contains_pointer still tells what really lies under the pointer.
    if (it.dragged_id) {
      it.hovered.insert(*it.dragged_id);
    } else {
      if (it.hits.click) it.hovered.insert(it.hits.click->id);
      if (it.hits.drag) it.hovered.insert(it.hits.drag->id);
      // Hover-only widgets are hovered along with the targets. An interactive one that is no
      // target is not: of two overlapping buttons only the upper is hovered.
      for (const auto& w : it.hits.contains_pointer) {
        if (!w.sense.interactive()) it.hovered.insert(w.id);
      }
    }
  }
}

// Must run after the last widget of the pass, since both the rectangles and the test handed to
// end_pass look into this_pass.
bool end_interaction(ContextState& s, ViewportId id, FullOutput& out) {
  auto& vs = s.viewport(id);
  auto& focus = s.memory.focus[id];
  auto& rects = vs.focus_rects;
  rects.clear();
  for (const auto& [wid, layer] : focus.focus_order()) {
    // Rectangles are made global so that widgets of differently transformed layers can be
    // compared. Ids that asked for focus without a recorded widget get no rectangle.
    if (const auto* w = vs.interaction.this_pass.get(wid)) rects.emplace_back(wid, to_global(vs.areas, *w, w->rect));
  }
  const bool moved = focus.end_pass([&](Id wid) { return vs.interaction.this_pass.contains(wid); }, rects);

  for (auto child : vs.children_shown) {
    const auto* cs = s.find_viewport(child);
    auto [entry, inserted] = out.viewport_output.try_emplace(child);
    // An entry that was already in the output is left as it is; only a new one is filled from the
    // child's state.
    if (inserted && cs != nullptr) {
      entry->second.parent = id;
      entry->second.viewport_class = cs->viewport_class;
      entry->second.builder = cs->builder;
    }
  }
  vs.children_shown.clear();
  return moved;
}

}  // namespace detail

// ---- Responses ----

namespace {

// The reverse of to_global, for points: global pointer positions become positions in the widget's
// layer. An empty position stays empty.
std::optional<Pos2> to_layer(const AreaStore& areas, LayerId layer, std::optional<Pos2> p) {
  if (!p) return p;
  if (auto t = areas.transform(layer)) return t->inverse().apply(*p);
  return p;
}

}  // namespace

struct ResponseAccess {
  static Response make(const Context& ctx, ViewportId viewport, const ViewportState& vs, const WidgetRect& w);
};

namespace {

Response make_response(const Context& ctx, ViewportId viewport, const ViewportState& vs, const WidgetRect& w) {
  return ResponseAccess::make(ctx, viewport, vs, w);
}

}  // namespace

// Only reads what begin_interaction worked out; nothing is hit-tested here. A widget that was not
// in the previous pass's records is therefore not hovered until the next pass.
Response ResponseAccess::make(const Context& ctx, ViewportId viewport, const ViewportState& vs, const WidgetRect& w) {
  Response r(ctx, viewport, w);
  const auto& it = vs.interaction;
  const auto& pointer = vs.input.pointer;
  const auto id = w.id;
  r.contains_pointer_ = it.contains_pointer.contains(id);
  // A disabled widget may contain the pointer but is never hovered.
  r.hovered_ = w.enabled && it.hovered.contains(id);
  const Rect global = to_global(vs.areas, w, w.interact_rect);
  std::optional<Pos2> click_pos;
  for (const auto& event : pointer.pointer_events()) {
    const auto* released = std::get_if<pointer_event::Released>(&event);
    // Judged by the rectangle alone: a click on something that covers the widget, yet inside its
    // bounds, does not count as elsewhere.
    if (released != nullptr && released->click && !global.contains(released->click->pos)) r.clicked_elsewhere_ = true;
  }
  if (w.enabled && w.sense.senses_click()) {
    for (const auto& c : it.clicks) {
      // A click that carries a size counts only for a record of that size. Those from
      // begin_interaction are given none and match by id.
      if (c.id != id || (c.size && !same_size(*c.size, w.rect.size()))) continue;
      r.clicks_.push_back(c.click);
      click_pos = c.click.pos;
    }
  }
  if (w.enabled && w.sense.senses_drag()) {
    r.drag_started_ = it.drag_started_id == id;
    r.dragged_ = it.dragged_id == id;
    r.drag_stopped_ = it.drag_stopped_id == id;
    r.drag_button_ = it.drag_button.value_or(PointerButton::Primary);
    r.drag_delta_ = pointer.delta();
    // The pointer moves in global units: a move of 10 in a layer scaled by 2 is 5 in the layer.
    // The translation plays no part in a difference, and zero scaling is left out because it
    // cannot be divided by.
    if (auto t = vs.areas.transform(w.layer_id); t && t->scaling != 0.0F) r.drag_delta_ = r.drag_delta_ / t->scaling;
  }
  // True from the press on, before it is decided whether it becomes a click or a drag.
  r.down_on_ = w.enabled && pointer.any_down() && (it.potential_click_id == id || it.potential_drag_id == id);
  // The click's own position comes first, as the pointer may have moved since. With several clicks
  // it is that of the last one.
  if (click_pos) {
    r.interact_pointer_pos_ = to_layer(vs.areas, w.layer_id, click_pos);
  } else if (r.down_on_ || r.dragged_ || r.drag_stopped_) {
    r.interact_pointer_pos_ = to_layer(vs.areas, w.layer_id, pointer.interact_pos());
  }
  r.hover_pos_ = to_layer(vs.areas, w.layer_id, pointer.hover_pos());
  return r;
}

namespace {

// Uses find, as the state is const and must not gain an entry. Null means the viewport has no
// focus record, which the callers here treat as nothing focused.
const Focus* focus_of(const ContextState& s, ViewportId viewport) {
  auto it = s.memory.focus.find(viewport);
  return it == s.memory.focus.end() ? nullptr : &it->second;
}

}  // namespace

bool Response::clicked_by(PointerButton button) const {
  return std::any_of(clicks_.begin(), clicks_.end(), [button](const Click& c) { return c.button == button; });
}

// The highest count, not the sum: clicks with counts 1 and 2 in the same pass give 2. It is 0 when
// the button did not click.
std::uint32_t Response::click_count(PointerButton button) const {
  std::uint32_t count = 0;
  for (const auto& c : clicks_) {
    if (c.button == button) count = std::max(count, c.count);
  }
  return count;
}

// Asks the context at the time of the call instead of using a flag stored in the response, unlike
// hover and clicks.
bool Response::has_focus() const {
  return ctx_.read([&](const ContextState& s) {
    const auto* f = focus_of(s, viewport_);
    return f != nullptr && f->has_focus(widget_.id);
  });
}

bool Response::gained_focus() const {
  return ctx_.read([&](const ContextState& s) {
    const auto* f = focus_of(s, viewport_);
    return f != nullptr && f->gained_focus(widget_.id);
  });
}

bool Response::lost_focus() const {
  return ctx_.read([&](const ContextState& s) {
    const auto* f = focus_of(s, viewport_);
    return f != nullptr && f->lost_focus(widget_.id);
  });
}

// Acts on the viewport the response came from, whereas Context::request_focus acts on the current
// one.
void Response::request_focus() const {
  ctx_.focus_mut(viewport_, [&](Focus& f) { f.request_focus(widget_.id); });
}

void Response::surrender_focus() const {
  ctx_.focus_mut(viewport_, [&](Focus& f) { f.surrender_focus(widget_.id); });
}

const Response& Response::on_hover_cursor(CursorIcon icon) const {
  if (hovered_) ctx_.set_cursor_icon(icon);
  return *this;
}

// Keeps this widget's id and layer; the other response only adds to the rectangles, flags and
// clicks.
Response Response::union_with(const Response& other) const {
  Response r = *this;
  r.widget_.rect = widget_.rect.union_with(other.widget_.rect);
  r.widget_.interact_rect = widget_.interact_rect.union_with(other.widget_.interact_rect);
  r.widget_.sense |= other.widget_.sense;
  r.widget_.enabled = widget_.enabled || other.widget_.enabled;
  r.widget_.visible = widget_.visible || other.widget_.visible;
  r.contains_pointer_ = contains_pointer_ || other.contains_pointer_;
  r.hovered_ = hovered_ || other.hovered_;
  // The one flag joined with "and": a click on either part is not outside the whole.
  r.clicked_elsewhere_ = clicked_elsewhere_ && other.clicked_elsewhere_;
  r.clicks_.insert(r.clicks_.end(), other.clicks_.begin(), other.clicks_.end());
  r.drag_started_ = drag_started_ || other.drag_started_;
  r.dragged_ = dragged_ || other.dragged_;
  r.drag_stopped_ = drag_stopped_ || other.drag_stopped_;
  // The drag's button and delta come from the part that is dragged; if both are, this one's stand.
  if (!dragged_ && other.dragged_) {
    r.drag_button_ = other.drag_button_;
    r.drag_delta_ = other.drag_delta_;
  }
  r.down_on_ = down_on_ || other.down_on_;
  if (!r.interact_pointer_pos_) r.interact_pointer_pos_ = other.interact_pointer_pos_;
  if (!r.hover_pos_) r.hover_pos_ = other.hover_pos_;
  r.changed_ = changed_ || other.changed_;
  return r;
}

// ---- Context: widgets ----

Response Context::create_widget(WidgetRect widget, bool allow_focus) const {
  // A hidden widget keeps its place in the records but takes no pointer.
  if (!widget.visible) widget.interact_rect = Rect::nothing();
  return write([&](ContextState& s) {
    const auto viewport = s.viewport_id();
    auto& vs = s.viewport(viewport);
    // For an id added twice this is the merged record, so the focus rules and the response below
    // see the combined sense and flags.
    const WidgetRect merged = vs.interaction.this_pass.insert(widget);
    access::widget_node(s, merged);
    auto& focus = s.memory.focus[viewport];
    const bool can_focus =
        merged.enabled && merged.visible && merged.sense.is_focusable() && merged.layer_id.allow_interaction();
    if (allow_focus) {
      // A widget beneath a modal layer is not offered for focus, but it is not made to give it up
      // here either. One that became disabled, hidden or unfocusable is.
      if (can_focus && vs.areas.is_above_modal_layer(merged.layer_id))
        focus.interested_in_focus(merged.id, merged.layer_id);
      if (!can_focus) focus.surrender_focus(merged.id);
    }
    return make_response(*this, viewport, vs, merged);
  });
}

std::optional<Response> Context::read_response(Id id) const {
  return read([&](const ContextState& s) -> std::optional<Response> {
    const auto viewport = s.viewport_id();
    const auto* vs = s.find_viewport(viewport);
    if (vs == nullptr) return std::nullopt;
    const auto* w = vs->interaction.this_pass.get(id);
    // The current record wins. The fallback answers for a widget that this pass has not reached
    // yet.
    if (w == nullptr) w = vs->interaction.prev_pass.get(id);
    if (w == nullptr) return std::nullopt;
    return make_response(*this, viewport, *vs, *w);
  });
}

// Empty until the widget has been added in the current pass; prev_pass_widget_rect answers before
// that.
std::optional<WidgetRect> Context::widget_rect(Id id) const {
  return read([&](const ContextState& s) -> std::optional<WidgetRect> {
    const auto* vs = s.find_viewport(s.viewport_id());
    const auto* w = vs == nullptr ? nullptr : vs->interaction.this_pass.get(id);
    if (w == nullptr) return std::nullopt;
    return *w;
  });
}

std::optional<WidgetRect> Context::prev_pass_widget_rect(Id id) const {
  return read([&](const ContextState& s) -> std::optional<WidgetRect> {
    const auto* vs = s.find_viewport(s.viewport_id());
    const auto* w = vs == nullptr ? nullptr : vs->interaction.prev_pass.get(id);
    if (w == nullptr) return std::nullopt;
    return *w;
  });
}

// Copies the whole record, so the result stays valid after the read ends, at a cost that grows
// with the number of widgets.
WidgetRects Context::widget_rects() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? WidgetRects{} : vs->interaction.this_pass;
  });
}

WidgetRects Context::prev_pass_widget_rects() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? WidgetRects{} : vs->interaction.prev_pass;
  });
}

void Context::register_access_parent(Id child, Id parent) const {
  write([&](ContextState& s) {
    s.viewport().interaction.this_pass.set_parent(child, parent);
    access::register_parent(s, child, parent);
  });
}

WidgetHits Context::hits() const {
  return read([](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? WidgetHits{} : vs->interaction.hits;
  });
}

bool Context::pointer_layer_is(LayerId layer) const {
  return read([&](const ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    // With the pointer over no layer, or no state for the viewport, any layer gets true.
    if (vs == nullptr || !vs->interaction.hits.layer) return true;
    // A sublayer is drawn as a part of its parent (a transformed body inside a scroll area).
    for (std::optional<LayerId> up = vs->interaction.hits.layer; up; up = vs->areas.parent_of(*up)) {
      // Climbs from the layer that was hit, so a parent gets true for its sublayers, but a
      // sublayer gets false when its parent was hit.
      if (*up == layer) return true;
    }
    return false;
  });
}

std::optional<Id> Context::dragged_id() const {
  return read([](const ContextState& s) -> std::optional<Id> {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? std::nullopt : vs->interaction.dragged_id;
  });
}

bool Context::is_being_dragged(Id id) const { return dragged_id() == id; }

// Ends the drag without setting drag_stopped_id. With the potential ids gone too, the button still
// held cannot start the drag again.
void Context::stop_dragging() const {
  write([](ContextState& s) {
    auto& it = s.viewport().interaction;
    it.dragged_id.reset();
    it.potential_click_id.reset();
    it.potential_drag_id.reset();
  });
}

// ---- Context: focus ----

std::optional<Id> Context::focused() const { return focused_in(viewport_id()); }

std::optional<Id> Context::focused_in(ViewportId viewport) const {
  return read([&](const ContextState& s) -> std::optional<Id> {
    const auto* f = focus_of(s, viewport);
    return f == nullptr ? std::nullopt : f->focused();
  });
}

std::optional<FocusedWidget> Context::focused_widget() const {
  return read([](const ContextState& s) -> std::optional<FocusedWidget> {
    const auto* f = focus_of(s, s.viewport_id());
    return f == nullptr ? std::nullopt : f->focused_widget();
  });
}

bool Context::has_focus(Id id) const { return focused() == id; }

bool Context::gained_focus(Id id) const {
  return read([&](const ContextState& s) {
    const auto* f = focus_of(s, s.viewport_id());
    return f != nullptr && f->gained_focus(id);
  });
}

bool Context::lost_focus(Id id) const {
  return read([&](const ContextState& s) {
    const auto* f = focus_of(s, s.viewport_id());
    return f != nullptr && f->lost_focus(id);
  });
}

bool Context::focus_visible() const {
  return read([](const ContextState& s) {
    const auto* f = focus_of(s, s.viewport_id());
    return f != nullptr && f->focus_visible();
  });
}

void Context::request_focus(Id id) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].request_focus(id); });
}

void Context::request_focus_with(FocusedWidget widget) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].request_focus_with(widget); });
}

void Context::surrender_focus(Id id) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].surrender_focus(id); });
}

// Applies the layer rules of create_widget, but knows nothing of enabled or visible; those are up
// to the caller.
void Context::interested_in_focus(Id id, LayerId layer) const {
  write([&](ContextState& s) {
    const auto viewport = s.viewport_id();
    if (!layer.allow_interaction() || !s.viewport(viewport).areas.is_above_modal_layer(layer)) return;
    s.memory.focus[viewport].interested_in_focus(id, layer);
  });
}

void Context::mark_text_input(Id id) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].mark_text_input(id); });
}

// The result is the new total, fit to be passed as from the next time. With 5 entries and from at
// 3, out receives entries 3 and 4 and the result is 5. A from past the end leaves out empty.
std::size_t Context::focus_interest_since(std::size_t from, std::vector<std::pair<Id, bool>>& out) const {
  out.clear();
  return read([&](const ContextState& s) -> std::size_t {
    const auto* f = focus_of(s, s.viewport_id());
    if (f == nullptr) return 0;
    const auto& order = f->focus_order();
    for (std::size_t i = from; i < order.size(); ++i) out.emplace_back(order[i].first, f->is_text_input(order[i].first));
    return order.size();
  });
}

std::size_t Context::focus_interest_count() const {
  return read([](const ContextState& s) -> std::size_t {
    const auto* f = focus_of(s, s.viewport_id());
    return f == nullptr ? 0 : f->focus_order().size();
  });
}

// Here from counts positions in the same focus order that focus_interest_count measures.
void Context::reorder_focus_interest(std::size_t from, std::span<const Id> ids) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].reorder_interest(from, ids); });
}

bool Context::text_edit_focused() const {
  return read([&](const ContextState& s) {
    const auto* f = focus_of(s, s.viewport_id());
    return f != nullptr && f->focused() && f->is_text_input(*f->focused());
  });
}

void Context::cancel_focus_move() const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].cancel_move(); });
}

void Context::show_focus() const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].show_focus(); });
}

void Context::set_focus_lock_filter(Id id, EventFilter filter) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].set_focus_lock_filter(id, filter); });
}

std::optional<LayerId> Context::top_modal_layer() const {
  return read([](const ContextState& s) -> std::optional<LayerId> {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr ? std::nullopt : vs->areas.modal_layer();
  });
}

void Context::set_focus_policy(Id id, FocusPolicy policy) const {
  write([&](ContextState& s) { s.memory.focus[s.viewport_id()].set_focus_policy(id, policy); });
}

}  // namespace gui
