#pragma once
// Areas: free-floating regions, each drawn on its own layer. Per viewport the toolkit keeps the
// stored state of every area, the drawing order of layers, which layers were shown this pass and
// the last, sublayers, layer transforms and the modal layer.

#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/recycling.hpp"
#include "gui/shape.hpp"

namespace gui {

// Scale, then translate: maps a layer's own space to the viewport's.
struct TSTransform {
  float scaling = 1.0F;
  Vec2 translation{};

  Pos2 apply(Pos2 p) const { return {p.x * scaling + translation.x, p.y * scaling + translation.y}; }
  Rect apply(Rect r) const { return {apply(r.min), apply(r.max)}; }
  TSTransform inverse() const {
    return {1.0F / scaling, {-translation.x / scaling, -translation.y / scaling}};
  }
  bool is_identity() const { return scaling == 1.0F && translation == Vec2{}; }
  friend constexpr bool operator==(TSTransform, TSTransform) = default;
};

// Which point of the area its pivot position names: 0, 0.5 or 1 of the size per axis.
struct Align2 {
  float x = 0.0F;
  float y = 0.0F;
  static constexpr Align2 left_top() { return {0.0F, 0.0F}; }
  static constexpr Align2 center_center() { return {0.5F, 0.5F}; }
  friend constexpr bool operator==(Align2, Align2) = default;
};

struct AreaState {
  std::optional<Pos2> pivot_pos{};
  Align2 pivot = Align2::left_top();
  std::optional<Vec2> size{};
  bool interactable = true;
  // Input time of the pass in which the area was last shown after being hidden.
  std::optional<double> last_became_visible_at{};

  // left-top = pivot position - pivot × size, both corners rounded to 1/32 point.
  Rect rect() const;
  Pos2 left_top_pos() const { return rect().min; }
  friend bool operator==(const AreaState&, const AreaState&) = default;
};

class AreaStore {
 public:
  // The stored states, whether or not the area was shown lately.
  const AreaState* get(Id area) const;
  // Stores the state and counts the layer as shown this pass, on top of the drawing order when new.
  void set_state(LayerId layer, AreaState state, double now = 0.0);
  // Counts a painted layer as shown this pass.
  void mark_visible(LayerId layer);

  // An area is laid out invisibly in the first pass it is shown, to learn its size.
  bool is_sizing_pass(Id area) const;

  // Layers whose order is kept, bottom first (all orders mixed; the order byte ranks first).
  const std::vector<LayerId>& order() const { return order_; }
  // The layers shown this pass and the last, sorted for drawing: by order byte, then drawing
  // order, each sublayer directly above its parent.
  std::vector<LayerId> drawing_order() const;
  // The same into `out`, with `roots` as scratch: reused buffers make it allocate nothing.
  void drawing_order_into(std::vector<LayerId>& out, std::vector<LayerId>& roots) const;
  // The given layers go first in this order, bottom to top; layers not listed keep their own
  // order after them.
  void set_order(std::span<const LayerId> layers);
  void set_order(const std::vector<LayerId>& layers) { set_order(std::span<const LayerId>(layers)); }
  void move_to_top(LayerId layer);
  bool is_visible(LayerId layer) const;
  using LayerSet = std::unordered_set<LayerId, std::hash<LayerId>, std::equal_to<LayerId>, detail::Recycling<LayerId>>;
  const LayerSet& visible_this_pass() const { return visible_current_; }

  // `child` is drawn directly above `parent` and moves with it.
  void set_sublayer(LayerId parent, LayerId child);
  std::optional<LayerId> parent_of(LayerId child) const;
  // True when one layer is the other's direct sublayer.
  bool is_sublayer_related(LayerId a, LayerId b) const;

  void set_transform(LayerId layer, TSTransform transform);
  std::optional<TSTransform> transform(LayerId layer) const;
  // The area's rectangle in the viewport's space.
  std::optional<Rect> global_rect(LayerId layer) const;

  // The modal layer and the part of the viewport it keeps from the layers under it (all of it
  // without one).
  void set_modal_layer(std::optional<LayerId> layer, std::optional<Rect> reach = std::nullopt) {
    if (layer != modal_) modal_quiet_.reset();
    modal_ = layer;
    modal_reach_ = layer ? reach : std::nullopt;
  }
  // The rest of the click that opened the modal layer: until the input time `until`, a press or
  // release within `radius` of `at` acts nowhere.
  struct Quiet {
    Pos2 at{};
    float radius = 0.0F;
    double until = 0.0;
  };
  void quiet_modal(Quiet quiet) {
    if (modal_) modal_quiet_ = quiet;
  }
  bool modal_quiet_for(double time, Pos2 pos) const {
    return modal_ && modal_quiet_ && time < modal_quiet_->until &&
           pos.distance(modal_quiet_->at) <= modal_quiet_->radius;
  }
  std::optional<LayerId> modal_layer() const { return modal_; }
  // The part of the viewport the modal layer keeps from the layers under it; none: all of it.
  std::optional<Rect> modal_reach() const { return modal_reach_; }
  // Whether the layer is drawn at or above the modal layer, or is a sublayer of it; true without one.
  bool is_above_modal_layer(LayerId layer) const;
  // Whether the pointer at `pos` reaches the layer: it lies at or above the modal layer, or `pos`
  // lies outside the modal's reach.
  bool pointer_reaches(LayerId layer, Pos2 pos) const;

  // The topmost visible interactable layer whose area contains the point (edges included).
  std::optional<LayerId> layer_at(Pos2 pos) const;
  // The same with the caller's buffers for the drawing order (see `drawing_order_into`).
  std::optional<LayerId> layer_at(Pos2 pos, std::vector<LayerId>& order, std::vector<LayerId>& roots) const;
  // 1 + the layer's index in the drawing order from the bottom; 0 when it is not drawn.
  std::size_t layer_position(LayerId layer) const;

  // Ends a pass: this pass's visible layers become the last pass's; layers shown in neither
  // leave the drawing order, and their sublayer links and transforms go with them.
  void end_pass();

 private:
  std::unordered_map<Id, AreaState> states_{};
  std::vector<LayerId> order_{};
  // Swapped at the end of each pass; their nodes and buckets are recycled.
  LayerSet visible_last_{};
  LayerSet visible_current_{};
  std::unordered_map<LayerId, LayerId> parents_{};
  std::unordered_map<LayerId, TSTransform> transforms_{};
  std::optional<LayerId> modal_{};
  std::optional<Rect> modal_reach_{};
  std::optional<Quiet> modal_quiet_{};
  std::vector<LayerId> next_order_{};  // `set_order`'s scratch, kept so that it allocates nothing
};

}  // namespace gui
