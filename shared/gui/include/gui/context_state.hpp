#pragma once
// The state behind a context's lock. Read and write closures of `Context` receive it; nothing else
// reaches it.

#include <chrono>
#include <compare>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/access_tree.hpp"
#include "gui/areas.hpp"
#include "gui/interact.hpp"
#include "gui/id.hpp"
#include "gui/input_state.hpp"
#include "gui/memory.hpp"
#include "gui/options.hpp"
#include "gui/output.hpp"
#include "gui/plugin.hpp"
#include "gui/shape.hpp"
#include "gui/texture.hpp"

namespace gui {

class Context;
struct ImmediateViewport;

// Where a layer painted in a pass is drawn: by its order, then its place in the drawing order, then
// the place it was painted in (which keeps the sort stable).
struct PaintedRank {
  Order order = Order::Background;
  std::size_t rank = 0;
  std::size_t painted = 0;
  friend constexpr auto operator<=>(const PaintedRank&, const PaintedRank&) = default;
};

// One viewport's passes, frames, input and the output of the pass under way.
struct ViewportState {
  std::optional<ViewportId> parent{};
  InputState input{};

  std::uint64_t pass_nr = 0;              // passes completed, over the context's life
  std::uint64_t frame_nr = 0;             // frames completed, over the context's life
  std::uint32_t num_completed_passes = 0; // passes completed in the frame under way
  bool in_frame = false;

  // Asked in the pass under way: literals as they are, other texts owned.
  std::vector<std::variant<std::string_view, std::string>> discard_reasons{};
  // When the earliest repaint asked for is due; kept until a frame begins at or after it.
  std::optional<std::chrono::steady_clock::time_point> repaint_at{};

  PlatformOutput output{};
  std::vector<ViewportCommand> commands{};
  decltype(FullOutput::layers) painted{};       // layers painted in the pass under way
  AreaStore areas{};                        // area states and the drawing order, kept across passes
  Interaction interaction{};                // widgets of this pass and the last, pointer interaction
  ViewportClass viewport_class = ViewportClass::Root;
  std::optional<ViewportBuilder> builder{};         // what the window was last shown as
  std::vector<ViewportId> children_shown{};
  // Scratch lists of the pass's end, kept so that a steady pass allocates nothing.
  std::vector<std::pair<Id, Rect>> focus_rects{};
  std::vector<LayerId> drawing_order{};
  std::vector<LayerId> drawing_roots{};         // viewports shown from the pass under way
  std::vector<PaintedRank> painted_ranks{};
};

struct ContextState {
  Options options{};
  Memory memory{};
  std::shared_ptr<SharedTextures> textures = std::make_shared<SharedTextures>();
  // The zoom, a viewport's input and the stack change only as a pass begins or ends: the context
  // keeps its pixels per point, read without the lock, from them then.
  float zoom_factor = 1.0F;
  std::optional<float> pending_zoom{};  // applied when the next pass begins
  std::map<ViewportId, ViewportState> viewports{};
  std::vector<ViewportId> viewport_stack{};  // viewports whose pass is under way, innermost last
  // Replaced, never changed in place: a pass runs the hooks of the list it took without a copy.
  std::shared_ptr<const std::vector<std::shared_ptr<Plugin>>> plugins =
      std::make_shared<const std::vector<std::shared_ptr<Plugin>>>();
  bool embed_viewports = true;
  std::shared_ptr<const std::function<void(const Context&, ImmediateViewport&)>> immediate_renderer{};
  access::AccessState access{};

  // The innermost viewport whose pass is under way, else the root viewport.
  ViewportId viewport_id() const { return viewport_stack.empty() ? ViewportId::ROOT : viewport_stack.back(); }
  ViewportState& viewport() { return viewports[viewport_id()]; }
  ViewportState& viewport(ViewportId id) { return viewports[id]; }
  const ViewportState* find_viewport(ViewportId id) const;
  // The current viewport's state; an empty one before its first pass.
  const InputState& input() const;
  float pixels_per_point() const;
};

}  // namespace gui
