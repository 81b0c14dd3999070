/*
 * Collects the hit shapes, widgets and layers that a pass records for each viewport, and answers
 * questions about them. The recording functions write into `current`, while `foreign_target`,
 * `text_takes_press` and `part_senses` read `previous`, because `current` is still being filled
 * while a pass runs. `roll_over` turns the one into the other and has to run between two passes.
 * `recorded_ids` and `pressed_parts` stand outside the two generations: the first is emptied at
 * the roll-over, the second stays until it is set again.
 */
#include <utility>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/pointer/records.hpp"
#include "runtime/pass_tables.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::pointer {

namespace {

template <class F>
decltype(auto) with_shapes_in(const gui::Context& ctx, gui::ViewportId viewport, F&& f) {
  return frame::PerViewport<Shapes>::with(ctx, viewport, std::forward<F>(f));
}

template <class F>
decltype(auto) with_current_shapes(const gui::Context& ctx, F&& f) {
  return with_shapes_in(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

void clear_record(RootRecord& r) {
  r.shapes.clear();
  r.clips.clear();
  r.widgets.clear();
  r.clicks = false;
}

}  // namespace

// ---- Records ----

const RootRecord* LayerRoots::find(gui::Id root) const {
  // Slots from `used` on are leftovers of earlier passes, so the lookup goes through the index and
  // doesn't scan the slots.
  const auto it = index.find(root);
  return it == index.end() ? nullptr : &slots[it->second].second;
}

// Finds or makes the record of a root in a layer. With three slots kept and two in use, a new
// layer gets index 2, reuses the emptied slot there and raises `used_` to 3; a fourth layer would
// append a slot.
RootRecord& RootMap::record(gui::LayerId layer, gui::Id root) {
  const auto [at, new_layer] = index_.try_emplace(layer, static_cast<std::uint32_t>(used_));
  if (new_layer) {
    if (used_ == layers_.size()) layers_.emplace_back();
    layers_[used_].layer = layer;
    used_ += 1;
  }
  // Taken after the possible append above, which may move the layers.
  LayerRoots& lr = layers_[at->second];
  const auto [it, new_root] = lr.index.try_emplace(root, static_cast<std::uint32_t>(lr.used));
  if (new_root) {
    if (lr.used == lr.slots.size()) lr.slots.emplace_back();
    lr.slots[lr.used].first = root;
    lr.used += 1;
  }
  return lr.slots[it->second].second;
}

const LayerRoots* RootMap::find(gui::LayerId layer) const {
  const auto it = index_.find(layer);
  return it == index_.end() ? nullptr : &layers_[it->second];
}

void RootMap::clear() {
  // Slots past `used_` were emptied by an earlier clear, so walking the used ones is enough. The
  // slots themselves stay for the next pass.
  for (std::size_t i = 0; i < used_; ++i) {
    LayerRoots& lr = layers_[i];
    for (std::size_t j = 0; j < lr.used; ++j) clear_record(lr.slots[j].second);
    lr.used = 0;
    tables::empty(lr.index);
  }
  used_ = 0;
  tables::empty(index_);
}

void Records::clear() {
  roots.clear();
  tables::empty(body_layers);
  tables::empty(text_widgets);
  tables::empty(layer_widgets);
  tables::empty(listed);
}

void Shapes::roll_over() {
  // The swap comes first: the records just finished become `previous`, and the clear then hits the
  // older generation. Clearing before swapping would lose the finished records.
  std::swap(current, previous);
  current.clear();
  tables::empty(recorded_ids);
  next_ordinal = 0;
  pass_under.reset();
  press_cache.reset();
}

// ---- Recording ----

void add_shapes_in(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId layer, gui::Id root, Rect clip,
                   std::span<const Shape> shapes) {
  with_shapes_in(ctx, viewport, [&](Shapes& s) noexcept {
    // One ordinal covers all shapes of a call, so two calls for the same root can be told apart by
    // it.
    const std::uint32_t ordinal = s.next_ordinal;
    s.next_ordinal += 1;  // wraps at 2^32
    s.recorded_ids.insert(root);
    RootRecord& r = s.current.roots.record(layer, root);
    r.shapes.insert(r.shapes.end(), shapes.begin(), shapes.end());
    // Resizing fills in the new entries alone. With 3 shapes recorded and 2 added, entries 3 and 4
    // get this clip and ordinal and the first three keep theirs. It relies on both lists having
    // equal length before, which `clear_record` keeps true.
    r.clips.resize(r.shapes.size(), {clip, ordinal});
  });
}

void record_widgets(const gui::Context& ctx, gui::LayerId layer, gui::Id root, std::span<const gui::Id> widgets,
                    bool clicks) {
  record_widgets_in(ctx, toolkit::pass::current_viewport(ctx), layer, root, widgets, clicks);
}

void record_widgets_in(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId layer, gui::Id root,
                       std::span<const gui::Id> widgets, bool clicks) {
  with_shapes_in(ctx, viewport, [&](Shapes& s) noexcept {
    s.recorded_ids.insert(root);
    s.recorded_ids.insert(widgets.begin(), widgets.end());
    s.current.listed.insert(widgets.begin(), widgets.end());
    RootRecord& r = s.current.roots.record(layer, root);
    r.widgets.insert(r.widgets.end(), widgets.begin(), widgets.end());
    // One clicking call is enough: a later call without clicks doesn't take it back.
    r.clicks = r.clicks || clicks;
  });
}

void record_body_layer(const gui::Context& ctx, gui::LayerId sublayer, gui::LayerId parent, gui::Id body) {
  // Recording a sublayer again replaces its entry. The stored pair is body first, then parent, the
  // reverse of the parameter order.
  with_current_shapes(ctx, [&](Shapes& s) noexcept { s.current.body_layers.insert_or_assign(sublayer, std::pair(body, parent)); });
}

void record_text_widget(const gui::Context& ctx, gui::Id editor, gui::Id component) {
  with_current_shapes(ctx, [&](Shapes& s) noexcept {
    s.current.text_widgets.insert_or_assign(editor, component);
    s.recorded_ids.insert(editor);
  });
}

void record_layer_widget(const gui::Context& ctx, gui::Id widget) {
  with_current_shapes(ctx, [&](Shapes& s) noexcept { s.current.layer_widgets.insert(widget); });
}

// ---- Questions about the records ----

bool made_by_component(const gui::Context& ctx, gui::Id widget) {
  // Reads what was recorded since the last roll-over, so the answer turns true as soon as the
  // widget is recorded.
  return with_current_shapes(ctx, [&](Shapes& s) noexcept { return s.recorded_ids.contains(widget); });
}

// Judged by the previous records: a widget first recorded in this pass still counts as foreign
// until the next roll-over.
bool foreign_target(const gui::Context& ctx, gui::Id widget) {
  return with_current_shapes(ctx, [&](Shapes& s) noexcept {
    const Records& p = s.previous;
    return !p.listed.contains(widget) && !p.text_widgets.contains(widget) && !p.layer_widgets.contains(widget);
  });
}

bool text_takes_press(const gui::Context& ctx, std::optional<gui::Id> widget) {
  if (!widget) return false;
  return with_current_shapes(ctx, [&](Shapes& s) noexcept {
    const Records& p = s.previous;
    // An id recorded both as a layer widget and as a text widget doesn't take the press.
    return !p.layer_widgets.contains(*widget) && p.text_widgets.contains(*widget);
  });
}

bool part_senses(const gui::Context& ctx, gui::Id owner, const PartRef& part, Sense sense) {
  return with_current_shapes(ctx, [&](Shapes& s) noexcept {
    for (const LayerRoots& lr : s.previous.roots.layers()) {
      for (const auto& [root, record] : lr.roots()) {
        for (const Shape& shape : record.shapes) {
          if (shape.owner == owner.value() && shape.part == part && shape.sense.contains(sense)) return true;
        }
      }
    }
    return false;
  });
}

void set_pressed_parts(const gui::Context& ctx, gui::ViewportId viewport, std::span<const std::pair<gui::Id, PartRef>> parts) {
  with_shapes_in(ctx, viewport, [&](Shapes& s) noexcept { s.pressed_parts.assign(parts.begin(), parts.end()); });
}

std::vector<std::pair<gui::Id, PartRef>> pressed_parts(const gui::Context& ctx) {
  // The lambda returns by value, so the caller gets a copy and holds nothing inside the store.
  return with_current_shapes(ctx, [](Shapes& s) noexcept { return s.pressed_parts; });
}

}  // namespace tovrin_ui_contract::runtime::pointer
