/*
 * Turns what the pointer did to the openers inside one item row into one response for each opener.
 * item_openers reads the row's sensing outcome and the pointer position once, then matches each
 * opener against the names in that outcome. OpenerResponse::facts repacks such a response for the
 * overlay opener code and derives the keyboard case there.
 */
#include "tovrin_ui_contract/contract/items/press.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"

namespace tovrin_ui_contract::contract::items::press {

namespace {

namespace sensing = tovrin_ui_contract::runtime::sensing;

gui::Id opener_id(gui::Id row, const cx::item::ItemOpener& o) {
  gui::Id id = row.with("opener").with(o.component).with(o.part.key.name);
  // The index joins the id only when the part has one, so parts that share a name but differ in
  // index get separate ids.
  return o.part.index ? id.with(*o.part.index) : id;
}

bool names_opener(const std::optional<sensing::Named>& n, const cx::item::ItemOpener& o) {
  return n && n->owner == o.component && n->part == o.part;
}

}  // namespace

overlay::opener::ResponseFacts OpenerResponse::facts() const {
  overlay::opener::ResponseFacts f;
  f.layer = layer;
  f.id = id;
  f.rect = rect;
  f.enabled = enabled;
  f.hovered = hovered;
  f.down_on = down_on;
  f.clicked = clicked;
  // A click counts as a keyboard click when no pointer position came with it, so interact_pos must
  // stay empty unless the pointer was really there.
  f.keyboard_click = clicked && !interact_pos;
  return f;
}

std::vector<std::pair<cx::item::ItemOpener, OpenerResponse>> item_openers(const gui::Ui& ui, gui::Id row, bool enabled,
                                                                          std::span<const cx::item::ItemOpener> openers) {
  std::vector<std::pair<cx::item::ItemOpener, OpenerResponse>> out;
  if (openers.empty()) return out;
  const gui::Context& ctx = ui.ctx();
  const sensing::Outcome outcome = sensing::read_outcome(ctx, row);
  const auto pointer = runtime::pointer::frame_raw(ctx).pos;
  out.reserve(openers.size());
  for (const cx::item::ItemOpener& o : openers) {
    const auto bounds = runtime::pointer::part_bounds_now(ctx, o.component, o.part);
    // An opener without bounds is left out, so the result can be shorter than the input; pair by
    // the returned opener, not by index.
    if (!bounds) continue;
    OpenerResponse r;
    r.id = opener_id(row, o);
    r.layer = ui.layer_id();
    r.rect = gui::Rect{{bounds->min.x, bounds->min.y}, {bounds->max.x, bounds->max.y}};
    r.interact_rect = r.rect.intersect(ui.clip_rect());
    // In a disabled row the openers still get their id, layer and rectangles, while the flags and
    // interact_pos keep their defaults.
    if (enabled) {
      r.enabled = true;
      const bool hover = names_opener(outcome.hover, o) || names_opener(outcome.hover_passive, o);
      r.contains_pointer = r.hovered = hover;
      r.clicked = names_opener(outcome.click, o);
      r.down_on = names_opener(outcome.press, o);
      if ((hover || r.clicked || r.down_on) && pointer) r.interact_pos = gui::Pos2{pointer->x, pointer->y};
    }
    out.emplace_back(o, r);
  }
  return out;
}

}  // namespace tovrin_ui_contract::contract::items::press
