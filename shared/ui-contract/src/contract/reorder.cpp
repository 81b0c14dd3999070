/*
 * Turns keys and pointer positions into places where list or tree items can be dropped. A place is
 * a gap, the position before which the items go, counted while they still stand where they were,
 * and a parent, none at the root. The key path takes a reorder intent and works out the gap one
 * step or a whole way off; the pointer path reads the gap from where the pointer is in a row. The
 * edge mark is separate state, stored by viewport and pass.
 */
#include "tovrin_ui_contract/contract/reorder.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::contract::reorder {

namespace {

using EdgeStore = runtime::frame::PerViewport<runtime::frame::Stamped<EdgeStepTaken>>;
constexpr auto RENEW_EDGE = [](EdgeStepTaken& e, bool /*skipped*/) noexcept { e.taken = false; };

// The first position after `i` whose depth is not greater than i's.
std::size_t subtree_end(const NavOutline& o, std::size_t i) {
  const std::size_t n = o.len();
  const std::size_t d = o.depth(i);
  // Depths 0, 1, 2, 1, 0 with i = 1: position 2 is deeper, position 3 is not, so the answer is 3.
  // A leaf answers i + 1.
  std::size_t j = i + 1;
  while (j < n && o.depth(j) > d) ++j;
  return j;
}

// The nearest position before `i` whose depth is below `depth`; none at depth 0.
std::optional<std::size_t> parent_before(const NavOutline& o, std::size_t i, std::size_t depth) {
  if (depth == 0) return std::nullopt;
  // The test runs before the decrement takes effect in the body, so j goes from i - 1 down to 0
  // and the unsigned index never wraps into use.
  for (std::size_t j = i; j-- > 0;) {
    if (o.depth(j) < depth) return j;
  }
  return std::nullopt;
}

// Whether `p` or one of its ancestors is among the moved positions.
bool inside_moved(const NavOutline& o, std::size_t p, std::span<const std::size_t> moved) {
  // The binary search needs `moved` in ascending order. The walk ends because every parent found
  // is shallower than the position before it.
  std::optional<std::size_t> at = p;
  while (at) {
    if (std::binary_search(moved.begin(), moved.end(), *at)) return true;
    at = parent_before(o, *at, o.depth(*at));
  }
  return false;
}

}  // namespace

std::optional<std::pair<bool, bool>> take_move_item(runtime::keys::intents::Intents& intents) {
  using tovrin_behavior::intent::Intent;
  static constexpr std::array<Intent::Reorder, 4> PROBES = {{{true, false}, {false, false}, {true, true}, {false, true}}};
  // The probes are the outer loop, so their order outranks the order of the intents. One call
  // marks one intent as taken; the others stay for a later call.
  for (const auto& probe : PROBES) {
    for (auto& [intent, taken] : intents.items) {
      if (taken) continue;
      const auto* r = std::get_if<Intent::Reorder>(&intent.kind);
      if (r == nullptr || !(*r == probe)) continue;
      taken = true;
      return std::pair{probe.forward, probe.to_end};
    }
  }
  return std::nullopt;
}

// `moved` must be ascending, since its front and back serve as the block's two ends. No answer
// means there is nowhere to go. In a flat list of 5 with positions 1 and 2 moved, a step toward
// the end gives gap 4, past item 3, and a step back gives gap 0.
std::optional<MoveTarget> key_move(std::size_t n, const NavOutline* outline, std::span<const std::size_t> moved,
                                   bool toward_end, bool to_end) {
  if (moved.empty() || n == 0) return std::nullopt;
  const std::size_t first = moved.front();
  const std::size_t last = moved.back();
  const auto end_of = [&](std::size_t p) { return outline ? subtree_end(*outline, p) : std::min(p + 1, n); };
  const std::size_t after = end_of(last);
  bool contiguous = true;
  for (std::size_t i = 1; i < moved.size(); ++i) contiguous = contiguous && moved[i] == end_of(moved[i - 1]);

  // A target under a parent never puts the moved items into their own subtree.
  const auto checked = [&](std::optional<std::size_t> parent, std::size_t gap) -> std::optional<MoveTarget> {
    if (parent && outline != nullptr && inside_moved(*outline, *parent, moved)) return std::nullopt;
    return MoveTarget{parent, gap};
  };
  if (to_end) {
    if (toward_end) {
      // A block already at the end stays put only when it has no holes; scattered items still
      // move, because that gathers them.
      if (after == n && contiguous) return std::nullopt;
      return checked(std::nullopt, n);
    }
    if (first == 0 && contiguous) return std::nullopt;
    return checked(std::nullopt, 0);
  }
  if (toward_end) {
    if (after >= n) return std::nullopt;
    if (outline == nullptr) return checked(std::nullopt, after + 1);
    const NavOutline& o = *outline;
    const std::size_t a = after;
    const std::size_t da = o.depth(a);
    // The next item is shallower, so the block first leaves its parent without passing anything.
    // Depths 0, 1, 1, 0 with 2 moved: gap 3 at the root.
    if (da < o.depth(last)) return checked(a == 0 ? std::nullopt : parent_before(o, a, da), a);
    // An open item with visible children is entered as its first child; otherwise its whole
    // subtree is stepped over.
    if (o.has_children(a) && o.open(a) && a + 1 < n && o.depth(a + 1) > da) return checked(a, a + 1);
    return checked(parent_before(o, a, da), subtree_end(o, a));
  }
  if (first == 0) return std::nullopt;
  const std::size_t b = first - 1;
  if (outline == nullptr) return checked(std::nullopt, b);
  return checked(b == 0 ? std::nullopt : parent_before(*outline, b, outline->depth(b)), b);
}

// A row with children keeps its middle half for dropping into it and a quarter at each edge for
// the gaps; a leaf is split in halves. A row without height counts as hit at its top.
TreeGap tree_gap_at(const NavOutline& outline, std::size_t i, runtime::drag::Rect rect, bool right_to_left,
                    float indent, float px, float py) {
  using Line = DropMark::Line;
  const bool c = outline.has_children(i);
  const std::size_t l = outline.depth(i);
  const float e = c ? 0.25F : 0.5F;
  const float h = rect.max.y - rect.min.y;
  const float t = h > 0.0F ? (py - rect.min.y) / h : 0.0F;
  // A line along y from the indent of a depth.
  const auto line_at = [&](float y, std::size_t depth) {
    const float in = indent * static_cast<float>(depth);
    if (right_to_left) return DropMark{Line{{rect.min.x, y}, {rect.max.x - in, y}}};
    return DropMark{Line{{rect.min.x + in, y}, {rect.max.x, y}}};
  };
  if (c && e <= t && t < 1.0F - e) return TreeGap{i, i + 1, DropMark{DropMark::Into{rect}}};
  if (t < e) return TreeGap{parent_before(outline, i, l), i, line_at(rect.min.y, l)};
  const std::size_t next = i + 1;
  const std::size_t cn = next < outline.len() ? outline.depth(next) : 0;
  if (c && l < cn) return TreeGap{i, i + 1, line_at(rect.max.y, l + 1)};
  // The depth follows the pointer between the next item's depth and this one's.
  std::size_t k = l;
  if (indent > 0.0F && std::isfinite(indent)) {
    const float reach = right_to_left ? rect.max.x - px : px - rect.min.x;
    const float steps = std::floor(std::max(0.0F, reach) / indent);
    // Comparing before the cast keeps a huge or infinite quotient from being converted to an
    // integer.
    k = steps >= static_cast<float>(l) ? l : static_cast<std::size_t>(std::max(0.0F, steps));
  }
  // With this row at depth 3, the next at 1, an indent of 16 and a reach of 40, k is 2 and stays
  // 2. The inner minimum keeps the lower bound from passing the upper when the next row is deeper.
  const std::size_t g = std::clamp(k, std::min(cn, l), l);
  return TreeGap{parent_before(outline, i + 1, g), i + 1, line_at(rect.max.y, g)};
}

void mark_edge_step(const gui::Context& ctx) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, viewport);
  EdgeStore::visit_pass(ctx, viewport, pass, RENEW_EDGE, [](EdgeStepTaken& e) noexcept { e.taken = true; });
}

bool edge_step_taken(const gui::Context& ctx) {
  const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = runtime::toolkit::pass::pass_nr(ctx, viewport);
  return EdgeStore::with_pass(ctx, viewport, pass, RENEW_EDGE, [](EdgeStepTaken& e) noexcept { return e.taken; });
}

}  // namespace tovrin_ui_contract::contract::reorder
