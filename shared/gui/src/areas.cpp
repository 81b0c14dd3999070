/*
 * Keeps what is remembered about layers between passes: area states, list order, sublayer links,
 * transforms and the modal layer, and works out from these what is drawn and what the pointer
 * hits. During a pass, set_state and mark_visible record layers as shown; end_pass then makes that
 * record the last pass's and drops order, links and transforms of layers not in it. A layer counts
 * as visible if either pass showed it, so one not yet drawn in this pass still takes part. States
 * are keyed by area id alone and outlive hiding, while the rest is keyed by the whole layer.
 */
#include "gui/areas.hpp"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// Snaps to the nearest 1/32: 10.02 scales to 320.64, rounds to 321 and gives 10.03125.
float round_32(float v) {
  const float scaled = v * 32.0F;
  return (scaled < 0.0F ? -std::round(-scaled) : std::round(scaled)) / 32.0F;
}

}  // namespace

// The pivot is the fraction of the size that lies left of and above pivot_pos: with pivot 0.5,
// position 100 and width 40 the area spans 80 to 120. The corners are rounded separately, so the
// width can differ slightly from the stored size.
Rect AreaState::rect() const {
  const Pos2 at = pivot_pos.value_or(Pos2{});
  const Vec2 sz = size.value_or(Vec2{});
  const Pos2 left_top{at.x - pivot.x * sz.x, at.y - pivot.y * sz.y};
  const Pos2 right_bottom = left_top + sz;
  return {{round_32(left_top.x), round_32(left_top.y)}, {round_32(right_bottom.x), round_32(right_bottom.y)}};
}

const AreaState* AreaStore::get(Id area) const {
  auto it = states_.find(area);
  return it == states_.end() ? nullptr : &it->second;
}

void AreaStore::set_state(LayerId layer, AreaState state, double now) {
  if (!state.last_became_visible_at) {
    // An area that stays shown keeps the time it appeared.
    const auto* old = get(layer.id);
    if (is_visible(layer) && old != nullptr) state.last_became_visible_at = old->last_became_visible_at;
    // Still empty for a new area, or for one whose time end_pass cleared while it was hidden.
    if (!state.last_became_visible_at) state.last_became_visible_at = now;
  }
  states_[layer.id] = state;
  mark_visible(layer);
}

void AreaStore::mark_visible(LayerId layer) {
  visible_current_.insert(layer);
  if (std::find(order_.begin(), order_.end(), layer) == order_.end()) order_.push_back(layer);
}

bool AreaStore::is_sizing_pass(Id area) const {
  const auto* s = get(area);
  return s == nullptr || !s->size;
}

bool AreaStore::is_visible(LayerId layer) const {
  return visible_current_.contains(layer) || visible_last_.contains(layer);
}

std::vector<LayerId> AreaStore::drawing_order() const {
  std::vector<LayerId> out;
  std::vector<LayerId> roots;
  drawing_order_into(out, roots);
  return out;
}

// Clears and fills the caller's buffers, so their storage can be reused. Only roots are sorted by
// order; a sublayer goes right after its parent whatever its own order, and is left out while its
// parent is not drawn. With A in Middle, B in Background and C a sublayer of B, the result is B,
// C, A.
void AreaStore::drawing_order_into(std::vector<LayerId>& out, std::vector<LayerId>& roots) const {
  roots.clear();
  out.clear();
  for (auto l : order_) {
    if (is_visible(l) && !parents_.contains(l)) roots.push_back(l);
  }
  // Insertion sort: stable like std::stable_sort, without the temporary buffer that one allocates
  // on every call (the pointer's hit test asks for the order each pass).
  for (std::size_t i = 1; i < roots.size(); ++i) {
    for (std::size_t j = i; j > 0 && roots[j].order < roots[j - 1].order; --j) std::swap(roots[j - 1], roots[j]);
  }
  out.reserve(order_.size());
  // A sublayer follows its parent (and its own sublayers follow it), in the drawing order's order.
  auto place = [&](auto& self, LayerId layer, std::size_t depth) -> void {
    out.push_back(layer);
    if (depth > order_.size()) return;  // a cycle of sublayer links draws each layer once
    for (auto l : order_) {
      auto it = parents_.find(l);
      if (it != parents_.end() && it->second == layer && is_visible(l) &&
          std::find(out.begin(), out.end(), l) == out.end()) {
        self(self, l, depth + 1);
      }
    }
  };
  for (auto r : roots) place(place, r, 0);
}

// The given layers come first, then the others in their old sequence; a repeated layer keeps its
// first place. With A, B, C stored, asking for C, A, C gives C, A, B.
void AreaStore::set_order(std::span<const LayerId> layers) {
  std::vector<LayerId>& next = next_order_;
  next.clear();
  next.reserve(order_.size() + layers.size());
  for (auto l : layers) {
    if (std::find(next.begin(), next.end(), l) == next.end()) next.push_back(l);
  }
  for (auto l : order_) {
    if (std::find(next.begin(), next.end(), l) == next.end()) next.push_back(l);
  }
  std::swap(order_, next);
}

// Top means last in the list, so the layer still draws below roots of a higher order.
void AreaStore::move_to_top(LayerId layer) {
  std::erase(order_, layer);
  order_.push_back(layer);
  // Sublayers stay above their parent.
  std::vector<LayerId> children;
  // Collected first, because the moves below change the list being walked.
  for (auto l : order_) {
    auto it = parents_.find(l);
    if (it != parents_.end() && it->second == layer) children.push_back(l);
  }
  for (auto c : children) {
    std::erase(order_, c);
    order_.push_back(c);
  }
}

void AreaStore::set_sublayer(LayerId parent, LayerId child) {
  // A link that closes a cycle would leave its layers without a root to be drawn from.
  for (std::optional<LayerId> up = parent; up; up = parent_of(*up)) {
    if (*up == child) return;
  }
  parents_[child] = parent;
}

std::optional<LayerId> AreaStore::parent_of(LayerId child) const {
  auto it = parents_.find(child);
  if (it == parents_.end()) return std::nullopt;
  return it->second;
}

// Direct links only: a layer and its parent's parent are not related here.
bool AreaStore::is_sublayer_related(LayerId a, LayerId b) const { return parent_of(a) == b || parent_of(b) == a; }

void AreaStore::set_transform(LayerId layer, TSTransform transform) {
  if (transform.is_identity()) {
    transforms_.erase(layer);
  } else {
    transforms_[layer] = transform;
  }
}

std::optional<TSTransform> AreaStore::transform(LayerId layer) const {
  auto it = transforms_.find(layer);
  if (it == transforms_.end()) return std::nullopt;
  return it->second;
}

std::optional<Rect> AreaStore::global_rect(LayerId layer) const {
  const auto* s = get(layer.id);
  if (s == nullptr) return std::nullopt;
  auto r = s->rect();
  if (auto t = transform(layer)) r = t->apply(r);
  return r;
}

std::size_t AreaStore::layer_position(LayerId layer) const {
  auto order = drawing_order();
  auto it = std::find(order.begin(), order.end(), layer);
  // Counted from 1, so that 0 can mean the layer is not drawn.
  return it == order.end() ? 0 : static_cast<std::size_t>(it - order.begin()) + 1;
}

bool AreaStore::is_above_modal_layer(LayerId layer) const {
  if (!modal_ || layer == *modal_) return true;
  if (parent_of(layer) == modal_) return true;
  // Positions are compared only within the same order, which saves building the drawing order
  // otherwise.
  if (layer.order != modal_->order) return layer.order > modal_->order;
  const auto mine = layer_position(layer);
  const auto modal = layer_position(*modal_);
  return mine != 0 && mine >= modal;
}

// A layer beneath the modal still gets the pointer outside modal_reach_, when one is set.
bool AreaStore::pointer_reaches(LayerId layer, Pos2 pos) const {
  return is_above_modal_layer(layer) || (modal_reach_ && !modal_reach_->contains(pos));
}

std::optional<LayerId> AreaStore::layer_at(Pos2 pos) const {
  std::vector<LayerId> order;
  std::vector<LayerId> roots;
  return layer_at(pos, order, roots);
}

// Walks from the topmost layer down, so layers that take no interaction let the pointer through to
// those beneath. The modal layer plays no part here; pointer_reaches tests for it.
std::optional<LayerId> AreaStore::layer_at(Pos2 pos, std::vector<LayerId>& order, std::vector<LayerId>& roots) const {
  drawing_order_into(order, roots);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (!it->allow_interaction()) continue;
    const auto* s = get(it->id);
    if (s == nullptr || !s->interactable) continue;
    if (auto r = global_rect(*it); r && r->contains(pos)) return *it;
  }
  return std::nullopt;
}

void AreaStore::end_pass() {
  // Must come before the erasures, which test against the pass that just ended.
  std::swap(visible_last_, visible_current_);
  visible_current_.clear();
  std::erase_if(order_, [&](LayerId l) { return !visible_last_.contains(l); });
  std::erase_if(parents_, [&](const auto& e) { return !visible_last_.contains(e.first); });
  std::erase_if(transforms_, [&](const auto& e) { return !visible_last_.contains(e.first); });
  for (auto it = states_.begin(); it != states_.end(); ++it) {
    // Hidden areas learn, when shown again, that they just became visible.
    bool shown = false;
    for (auto l : visible_last_) shown = shown || l.id == it->first;
    if (!shown) it->second.last_became_visible_at.reset();
  }
  if (modal_ && !visible_last_.contains(*modal_)) set_modal_layer(std::nullopt);
}

}  // namespace gui
