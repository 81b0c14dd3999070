#pragma once
// The books of every overlay layer of a viewport: what each pass draws (`begin_layer`, `end_layer`,
// `record`), families and stacking handed to the toolkit at the end of the pass, close requests and
// the dismissal facts of a pass, and the small questions components ask about open overlays and
// modals. Queries answer from the previous pass's complete list; the current one is still filling.
// UI thread only; the viewport is the current one of the running pass.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/overlay_books/records.hpp"

namespace gui {
class Context;
struct RawInput;
}  // namespace gui

namespace tovrin_ui_contract::runtime::overlay {

using Family = absl::InlinedVector<gui::Id, 4>;

// ---- Layers, records and stacking ----

// An overlay body starts drawing.
void begin_layer(const gui::Context& ctx, gui::Id id, Tier tier, bool exiting, std::optional<Side> side);
void end_layer(const gui::Context& ctx);
// Records the overlay for this pass: replaces an entry of the same id in place, else goes before
// the first entry it is an ancestor of.
void record(const gui::Context& ctx, OpenEntry entry);
// Replaces the peers of this pass's entry; dropped when the entry is not recorded yet.
void note_peers(const gui::Context& ctx, gui::Id id, std::span<const gui::Rect> rects);
void note_parent_space(const gui::Context& ctx, gui::Id id, gui::TSTransform transform);
// The transform last noted for the id this pass; the identity when none.
gui::TSTransform parent_space(const gui::Context& ctx, gui::Id id);
// The tier a new overlay of the rank draws at, under what is being drawn now.
Tier layer_tier(const gui::Context& ctx, Rank rank);
std::optional<gui::Id> drawing_parent(const gui::Context& ctx);
// The innermost overlay being drawn that has an entry of modal rank, this pass or the last.
std::optional<gui::Id> modal_drawing(const gui::Context& ctx);
bool drawing_exiting(const gui::Context& ctx);
// The layer of this pass's entry when it is neither exiting nor a native window.
std::optional<gui::LayerId> current_toolkit_layer(const gui::Context& ctx, gui::Id id);
std::optional<Side> placed_side(const gui::Context& ctx, gui::Id id);
std::optional<OpenEntry> entry(const gui::Context& ctx, gui::Id id);
// The id and its descendants in the last pass's list; empty when the id is not in it.
Family family(const gui::Context& ctx, gui::Id id);
// A copy of this pass's entries of another viewport, when it has a pass record.
std::optional<std::vector<OpenEntry>> family_in(const gui::Context& ctx, gui::ViewportId viewport);
// The entries grouped into families (root first) and sorted bottom to top.
std::vector<std::vector<OpenEntry>> families(std::span<const OpenEntry> entries,
                                             std::span<const std::pair<gui::Id, std::uint64_t>> family_order);
// The topmost key-capturing overlay.
std::optional<gui::Id> top(const gui::Context& ctx);
// Which layer receives keys for a focus scope chain, optionally beneath an overlay.
KeyLayer key_layer(const gui::Context& ctx, std::span<const gui::Id> chain, std::optional<gui::Id> beneath);
// Run by the frame loop at the end of every pass of a viewport.
void end_pass(const gui::Context& ctx);

// ---- Dismissal and close reasons ----

void push_close(const gui::Context& ctx, gui::Id id, CloseReason reason, bool sticky);
// A component closes its own overlay; nothing happens during a measuring run.
void request_close(const gui::Context& ctx, gui::Id id, CloseReason reason);
// The first queued reason for the id; every request for it is removed.
std::optional<CloseReason> take_close(const gui::Context& ctx, gui::Id id);
std::optional<CloseReason> peek_close(const gui::Context& ctx, gui::Id id);
// Closes every overlay opened from the id, also in native windows of its family; not the id.
void close_descendants(const gui::Context& ctx, gui::Id id);
// Closes the command-sensitive popups off the paths of `keep`; an empty `keep` closes them all.
void close_popups_outside(const gui::Context& ctx, std::span<const gui::Id> keep);
bool pressed_outside(const gui::Context& ctx, gui::Id id);
void note_pressed_outside(const gui::Context& ctx, gui::Id id);
// Input hook: removes the presses outside the viewport's absorb regions from its raw input.
// True when a press was swallowed.
bool absorb_presses(const gui::Context& ctx, gui::RawInput& input);
std::optional<gui::Pos2> absorbed_press_raw(const gui::Context& ctx);
void note_dropped_press(const gui::Context& ctx, gui::ViewportId viewport);
bool take_dropped_press(const gui::Context& ctx, gui::ViewportId viewport);
void claim_activation(const gui::Context& ctx, gui::Id id);
void note_activated(const gui::Context& ctx, gui::Id component, std::span<const gui::Id> closes);
bool closed_by_activation(const gui::Context& ctx, gui::Id id);
// The press that opened a held layer was released inside the rectangle, in that layer.
bool released_inside(const gui::Context& ctx, gui::Rect rect);
void note_dragged_release(const gui::Context& ctx, gui::Id id, gui::Pos2 point);
bool class_open_away_from(const gui::Context& ctx, OwnerClass owner, gui::Pos2 point);

// ---- Appearance and modal queries ----

bool appears(const gui::Context& ctx, gui::Id id, bool exiting);
// Renews the appearance record when the overlay appears; answers `appears`.
bool note_appeared(const gui::Context& ctx, gui::Id id, bool exiting);
bool appeared_this_frame(const gui::Context& ctx, gui::Id id);
bool opening(const gui::Context& ctx, gui::Id id);
bool reopened(const gui::Context& ctx, gui::Id id);
bool is_open(const gui::Context& ctx, gui::Id id);
bool any_open(const gui::Context& ctx, OpenKind kind);
bool popup_or_modal_open(const gui::Context& ctx);
bool popup_above(const gui::Context& ctx, gui::LayerId upper, gui::LayerId lower);
std::optional<gui::Id> running_dialog(const gui::Context& ctx);
std::optional<TopModal> top_modal_in(const gui::Context& ctx, gui::ViewportId viewport);
bool is_top_modal(const gui::Context& ctx, gui::Id id);
bool popup_over_modal(const gui::Context& ctx, gui::ViewportId viewport);
using ModalStamps = absl::InlinedVector<std::pair<gui::ViewportId, std::uint64_t>, 4>;
ModalStamps modal_viewports(const gui::Context& ctx);
// The viewport whose newer modal blocks `viewport`.
std::optional<gui::ViewportId> modal_viewport(const gui::Context& ctx, gui::ViewportId viewport);
std::optional<gui::ViewportId> app_modal_viewport(const gui::Context& ctx);
// The topmost dialog beneath the overlay in the last pass's stacking.
std::optional<gui::Id> beneath(const gui::Context& ctx, gui::Id id);

// Components compute overlay geometry: a rectangle with a coordinate that is not finite holds no
// point, so it neither absorbs nor raises anything.
constexpr bool finite(const gui::Rect& r) {
  auto ok = [](float v) { return v - v == 0.0F; };
  return ok(r.min.x) && ok(r.min.y) && ok(r.max.x) && ok(r.max.y);
}
constexpr bool holds(const gui::Rect& r, gui::Pos2 p) { return finite(r) && r.contains(p); }

}  // namespace tovrin_ui_contract::runtime::overlay
