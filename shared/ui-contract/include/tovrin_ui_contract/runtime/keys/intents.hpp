#pragma once
// Intents for components: a component gets a copy of its node's bundle (`intents_of`), marks what it
// acts on as taken, and settles the copy back (`settle`), so that what it left stays routable for the
// window-level handling and later readers. Also the single takes, the editor-input extraction, the
// reset a label passes to its field, and the context-menu requests of a pass.
// UI thread only, inside a pass; everything works on the current viewport's key stage.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/editor.hpp>
#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/part.hpp>

#include "tovrin_ui_contract/runtime/focus/key_role.hpp"
#include "tovrin_ui_contract/runtime/focus/policy.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::intents {

using tovrin_behavior::editor::EditorInput;

// The event index of the press an item came from; none for one the runtime made.
using PressOf = std::optional<std::uint64_t>;

// One component's view of its bundle. Copies share their texts.
struct Intents {
  NumericValue numeric_value{};
  absl::InlinedVector<std::pair<Intent, bool>, 4> items{};  // (intent, taken)
  absl::InlinedVector<PressMark, 4> presses{};
  absl::InlinedVector<Chord, 2> chords{};
  std::optional<ScrollStep> scroll_step{};
  bool whole_reset = false;
  // The component steps' own bytes; the key runtime never reads them.
  absl::InlinedVector<std::uint8_t, 4> marks{};

  // The press of item `i`; none beyond the end.
  PressMark press(std::size_t i) const { return i < presses.size() ? presses[i] : std::nullopt; }
  // An untaken click request for the part (same key and index); nothing is taken.
  bool access_click(const PartRef& target) const;
  bool access_click(tovrin_behavior::part::PartKey key) const { return access_click(PartRef{key, std::nullopt}); }
  // Takes the first untaken accessibility request the predicate accepts.
  std::optional<AccessRequest> take_access_where(absl::FunctionRef<bool(const AccessRequest&)> pred);
  // Takes the first untaken item that is editor input under the mode: 0 no moves, 2 no up or
  // down moves, otherwise every move.
  std::optional<std::pair<PressOf, EditorInput>> take_editor_input(focus::registration::KeptKeys mode);
};

// A copy of the node's bundle; `direction` 1 (right to left) swaps mirrored left and right moves.
Intents intents_of(const gui::Context& ctx, const NodeKey& node, std::uint8_t direction);
// Puts back what the component left: taken items leave the bundle, consumed parts are cleared.
void settle(const gui::Context& ctx, const NodeKey& node, const Intents& intents);
// Takes an intent of this kind from the focused stop's bundle (the window's without one).
bool take_untaken(const gui::Context& ctx, const Intent& intent);
bool holds(const gui::Context& ctx, const NodeKey& node, const Intent& intent);
bool take_from(Stage& stage, const NodeKey& node, const Intent& intent);
// A label passes its reset on to the component it labels: the whole value resets.
void route_whole_reset(const gui::Context& ctx, const NodeKey& node);
// The first request of a pass for a target wins.
void request_context(const gui::Context& ctx, gui::Id target, gui::Rect anchor, std::optional<PartRef> part);
std::optional<gui::Rect> context_request(const gui::Context& ctx, gui::Id target);
std::optional<PartRef> context_part(const gui::Context& ctx, gui::Id target);

// ---- Lending and the window-level cancel ----

// What a borrowing component holds between its sense and state steps.
struct Lent {
  std::vector<std::pair<NodeKey, Intent>> lent{};  // (source, intent), in moving order
  std::optional<NodeKey> lent_scroll{};           // the source of the scroll step moved in
};

// Moves the submit and cancel items and the scroll step of `source` (then of the window level, with
// `window_too`) into the borrower's bundle.
void lend(const gui::Context& ctx, const NodeKey& borrower, const NodeKey& source, bool window_too, Lent& out);
// After `settle`: what the borrower left of the lent items goes back to where it came from.
void give_back(const gui::Context& ctx, const NodeKey& borrower, const Lent& lent);
// A scope's Escape: none when no cancel was left at the focus; 4 dismisses the scope.
std::optional<std::uint8_t> scope_escape(const gui::Context& ctx, focus::policy::EscapeMode policy, bool press_captured,
                                         bool alternate);
// Takes the first untaken window-level cancel while nothing but a canvas holds the focus.
bool take_window_cancel(const gui::Context& ctx);
// Offers the window-level bundle, with a cancel left at the focused stop's window node borrowed in.
void offer_window_intents(const gui::Context& ctx, absl::FunctionRef<void(Intents&)> taker);
// End of pass: untaken window-level cancels go to the viewport the window sends its cancels to.
void hand_on_cancel(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::keys::intents
