#pragma once
// The overlay module's records: one `OpenEntry` per overlay and pass, the per-viewport `Pass` (this
// pass's entries and the previous pass's complete list) and `Persist` (what outlives passes), and
// the context's queue of close requests. Other modules read overlays only through overlay.hpp.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/focus.hpp>
#include <tovrin_behavior/overlay.hpp>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/overlay_books/close_reason.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/journal_shift.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::runtime::overlay {

using tovrin_behavior::focus::OwnerClass;
using tovrin_behavior::overlay::Side;
using toolkit::areas::Tier;

// What kind of overlay an entry is; the kinds stack in declaration order. The backdrop flag is the
// overlay host's: stacking compares the kind only.
struct Rank {
  enum class Kind : std::uint8_t { Window, Toast, Popup, Modal, ModalChrome, Tooltip };
  Kind kind = Kind::Window;
  bool backdrop = false;

  static constexpr Rank window() { return {Kind::Window}; }
  static constexpr Rank toast() { return {Kind::Toast}; }
  static constexpr Rank popup() { return {Kind::Popup}; }
  static constexpr Rank modal(bool backdrop = false) { return {Kind::Modal, backdrop}; }
  static constexpr Rank modal_chrome() { return {Kind::ModalChrome}; }
  static constexpr Rank tooltip() { return {Kind::Tooltip}; }

  constexpr std::uint8_t index() const { return static_cast<std::uint8_t>(kind); }
  constexpr bool is_modal() const { return kind == Kind::Modal; }
  friend constexpr bool operator==(Rank, Rank) = default;
};

enum class LayerRole : std::uint8_t { Plain, Progress, InPlaceEditor };

// One overlay as recorded in one pass.
struct OpenEntry {
  gui::Id id{};
  std::optional<gui::Id> parent{};  // the overlay it was opened from
  Rank rank{};
  OwnerClass keys = OwnerClass::Widget;  // who owns the keyboard while it is the key layer
  LayerRole role = LayerRole::Plain;
  std::optional<gui::Rect> anchor{};
  absl::InlinedVector<gui::Rect, 2> peers{};  // count as part of it for absorbed presses
  gui::Rect rect{};
  std::optional<Side> side{};   // placed on
  std::optional<Side> asked{};  // asked for
  bool exiting = false;         // closing: drawn and stacked, no longer open
  gui::LayerId layer{};
  std::optional<gui::LayerId> cover{};  // ordered directly beneath `layer`
  bool scoped = false;                  // captures keys like a popup or modal
  bool absorbs = false;                 // presses outside it are swallowed while it is on top
  bool closes_on_commands = false;
  bool window = false;  // shown in a native window of its own
  bool popup = false;   // of modal rank but no dialog
  std::optional<gui::Rect> region{};     // of modal rank with a region: no dialog
  std::optional<std::uint32_t> place{};  // among modal families, smaller is lower
  std::optional<gui::Id> dialog{};
  OwnerClass kind = OwnerClass::Widget;  // the overlay's own kind; a menu places pointer anchors as at a point

  // An entry of modal rank without region that is not a popup.
  bool is_dialog() const { return rank.is_modal() && !region && !popup; }
  // Captures keys: scoped, of modal rank, or a popup.
  bool captures() const { return scoped || rank.is_modal() || rank.kind == Rank::Kind::Popup; }

  // A copy with its rectangles moved by the offset, for a repeated journal note.
  OpenEntry shifted(const shift::Offset& offset) const;
  friend bool operator==(const OpenEntry&, const OpenEntry&) = default;
};

struct TopModal {
  gui::Id id{};
  std::optional<gui::LayerId> cover{};
  friend bool operator==(const TopModal&, const TopModal&) = default;
};

// Per viewport, for one pass (a stamped store). The lists keep their storage from pass to pass.
struct Pass {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::OverlayPasses;

  std::vector<OpenEntry> entries{};       // this pass's, parents before descendants
  std::vector<OpenEntry> last_entries{};  // the previous pass's complete list
  std::vector<std::pair<gui::Id, Tier>> drawing{};  // bodies being drawn now, innermost last
  std::vector<bool> exiting_flags{};                // parallel to `drawing`
  std::vector<std::pair<gui::Id, Side>> sides{};
  std::vector<std::pair<gui::Id, gui::TSTransform>> parent_spaces{};
  std::vector<std::pair<gui::Id, absl::InlinedVector<gui::Id, 4>>> activations{};  // (owner, closes)
  std::vector<gui::Id> claimed{};
  std::vector<gui::Id> pressed_outside_ids{};
  std::optional<std::pair<gui::Id, gui::Pos2>> dragged_release{};
  std::optional<gui::Id> running_dialog{};  // nothing sets it
};

// When an overlay last appeared: the root viewport's frame and the viewport's pass.
struct Appearance {
  std::uint64_t frame = 0;
  std::uint64_t pass = 0;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

// Per viewport, kept across passes. Maps are short lists searched linearly.
struct Persist {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::OverlayPersist;

  std::optional<std::uint64_t> modal_stamp{};  // root frame in which the top dialog appeared
  std::vector<gui::Id> z_order{};              // the last pass's overlays, bottom to top
  bool absorbing = false;                      // `absorb_regions` is set
  std::vector<gui::Rect> absorb_regions{};
  std::optional<TopModal> top_modal{};
  std::vector<std::pair<gui::Id, std::uint64_t>> family_order{};  // root → order, larger is newer
  std::uint64_t next_order = 0;
  std::vector<gui::Id> held_opened{};
  std::vector<std::pair<gui::Id, Appearance>> appear{};
  std::optional<gui::Pos2> absorbed_press{};
  bool dropped_press = false;
  bool popup_on_modal = false;
};

struct CloseRequest {
  gui::Id id{};
  std::uint64_t frame = 0;  // the root viewport's frame number when queued
  CloseReason reason = CloseReason::Requested;
  bool sticky = false;  // survives pruning until its owner takes it
  friend bool operator==(const CloseRequest&, const CloseRequest&) = default;
};

struct Closes {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::OverlayCloses;
  std::vector<CloseRequest> list{};  // in queue order
};

// Who receives keys for a focus chain: the owner class of an overlay, or one of two answers.
enum class KeyLayer : std::uint8_t {
  Widget,
  Text,
  Recorder,
  App,
  Popup,
  PassivePopup,
  Menu,
  Dialog,
  Blocked = 8,  // a modal blocks the chain
  Base = 10,    // no overlay takes keys: the application layer does
};
constexpr KeyLayer key_layer_of(OwnerClass owner) { return static_cast<KeyLayer>(owner); }

enum class OpenKind : std::uint8_t { Any = 0, Dialogs = 1, Capturing = 2 };

using PassStore = frame::PerViewport<frame::Stamped<Pass>>;
using PersistStore = frame::PerViewport<Persist>;

}  // namespace tovrin_ui_contract::runtime::overlay
