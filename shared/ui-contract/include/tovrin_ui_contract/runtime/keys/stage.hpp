#pragma once
// The key stage: one record per viewport through which a key travels from the toolkit's event list
// to the one component that acts on it. The input hook fills the pass's key batch, the routing pass
// turns it into bundles of intents per key node, and components read their bundles, claim and
// capture chords and register key nodes. Nothing here outlives the viewport or is saved.

#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#include <absl/hash/hash.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <tovrin_behavior/editor.hpp>
#include <tovrin_behavior/intent.hpp>
#include <tovrin_behavior/part.hpp>
#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/layout.hpp>

#include "tovrin_ui_contract/runtime/commands/clipboard.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::keys {

using tovrin_behavior::intent::AccessRequest;
using tovrin_behavior::intent::EditCommand;
using tovrin_behavior::intent::Intent;
using tovrin_behavior::intent::NavMove;
using tovrin_behavior::part::PartRef;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;
using tovrin_keymap::layout::KeyPress;
using tovrin_keymap::layout::Layout;
using ClipContent = commands::clipboard::ClipContent;

// None names the window-level bundle.
using NodeKey = std::optional<gui::Id>;

struct NodeKeyHash {
  std::size_t operator()(const NodeKey& k) const noexcept {
    return absl::Hash<std::optional<std::uint64_t>>{}(k ? std::optional(k->value()) : std::nullopt);
  }
};

// The press an intent came from: its event index and whether Shift was held.
using PressMark = std::optional<std::pair<std::uint64_t, bool>>;

// One registered key node: who receives what assistive technology aims at it.
struct Node {
  gui::Id owner{};
  std::optional<PartRef> part{};
  bool scrolls = false;
  std::optional<bool> expanded{};
  friend bool operator==(const Node&, const Node&) = default;
};

struct Item {
  Intent intent{};
  PressMark press{};
  bool mirrors = false;  // a horizontal move that follows the reading direction
};

struct ScrollStep {
  std::vector<Key> also_held{};
  float x = 0.0F;
  float y = 0.0F;
  Mods mods{};
  friend bool operator==(const ScrollStep&, const ScrollStep&) = default;
};

using NumericValue = std::optional<std::pair<std::optional<PartRef>, double>>;

// Everything routed to one node key in one pass.
struct Routed {
  NumericValue numeric_value{};
  std::vector<Item> items{};
  std::vector<Chord> chords{};
  std::optional<ScrollStep> scroll_step{};
  bool whole_reset = false;
};

struct ContextRequest {
  gui::Id target{};
  gui::Rect anchor{};
  std::optional<PartRef> part{};
};

// ---- The key batch of one pass (filled by the input strip and hook) ----

struct Press {
  std::optional<std::size_t> kept_at{};
  std::optional<std::size_t> text_at{};
  absl::InlinedVector<Key, 4> also_held{};
  std::size_t event_index = 0;
  Mods mods{};
  bool repeat = false;
  bool consumed = false;
  bool ime_press = false;
  Key key = Key::A;
  std::optional<Key> held_key{};  // the key it holds down, where it sits or else what it means
};

// Where a shortcut press came from: made from a clipboard event or a lone character, or recorded
// by the strip.
enum class ShortcutSource : std::uint8_t { Made, Strip };
// A shortcut press's phase: the first press, a repeat, or a release (also what typed text made).
// The numbers are the ones the command board's begin state takes.
enum class ShortcutPhase : std::uint8_t { Press = 0, Repeat = 1, Release = 2 };

struct Shortcut {
  ShortcutSource kind = ShortcutSource::Strip;
  std::size_t press_at = 0;
  std::uint64_t source = 0;
  double time = 0.0;
  std::size_t event_index = 0;
  KeyPress press{};
  bool from_space = false;
  ShortcutPhase phase = ShortcutPhase::Press;
  bool release = false;    // a key's release: never a press, whatever its kind
};

struct TabPress {
  std::uint64_t source = 0;
  double time = 0.0;
  std::size_t event_index = 0;
  KeyPress press{};
  bool repeat = false;
};

struct Typed {
  std::size_t kept_at = 0;
  std::shared_ptr<const std::string> text{};
  std::size_t event_index = 0;
  bool taken = false;
};

// A key press waiting for the text it types: none, one that made no `Press`, or one that made one.
enum class PendingState : std::uint8_t { WithoutPress = 0, WithPress = 1, None = 2 };

struct PendingPress {
  PendingState state = PendingState::None;
  std::size_t press_at = 0;
  KeyPress press{};
  bool took_effect = false;
};

using MenuKey = std::uint32_t;

struct Batch {
  std::optional<ClipContent> editor_paste{};
  std::optional<ClipContent> routed_paste{};
  PendingPress pending_press{};
  std::vector<Press> presses{};
  std::vector<Shortcut> editor_keys{};
  std::vector<Typed> typed{};
  std::vector<std::pair<EditCommand, std::size_t>> edit_uses{};
  std::vector<gui::access::ActionRequest> access_requests{};  // as the toolkit delivered them
  std::vector<std::pair<Mods, bool>> escapes{};
  std::vector<Chord> claim_hits{};
  std::vector<std::uint8_t> nav_bytes{};
  std::vector<bool> pane_moves{};
  std::vector<MenuKey> menu_keys{};
  std::vector<std::pair<std::size_t, Mods>> mods_changes{};
  std::vector<std::tuple<Mods, Key, std::shared_ptr<const std::string>>> observations{};
  std::vector<TabPress> tab_presses{};
  std::size_t kept_presses = 0;
  std::size_t kept_texts = 0;
  std::size_t event_index = 0;
  bool alt_tap_menu = false;
  bool window_unfocused = false;
  bool alt_tap_editor = false;

  // Empties every list, keeping its storage.
  void clear();
};

// What the routing pass leaves for the command board.
struct Shortcuts {
  std::optional<ClipContent> pasted{};
  std::vector<Shortcut> presses{};
  std::vector<std::pair<std::size_t, Mods>> mods_changes{};
  Layout layout{};
  std::array<std::uint8_t, 5> state{2, 2, 1, 0, 0};
  bool text_entry_focused = false;
  bool editor_keys = false;  // the focused entry's own
  bool owner_kind_seven = false;
  bool window_unfocused = false;
};

// Chords whose presses the runtime takes from the toolkit, and chords recorded as claimed yet left
// to it.
struct Claims {
  std::vector<Chord> taken{};
  std::vector<Chord> shared{};
};

struct AltTracker {
  bool alt_down = false;
  bool spoiled = false;
  bool blocked = false;
  std::optional<Mods> mods{};  // the last seen; none until the first modifier change
};

using IdHash = toolkit::memory::IdHash;
using Owned = std::pair<gui::Id, Chord>;
using RoutedMap = absl::flat_hash_map<NodeKey, Routed, NodeKeyHash>;
using NodeMap = absl::flat_hash_map<std::uint64_t, Node>;

struct Stage {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::KeyStages;

  // The pass's key material.
  Batch batch{};
  std::vector<Key> held_keys{};
  std::vector<gui::Event> key_events{};
  Layout layout{};
  std::optional<bool> layout_marker{};  // the walked input's keyboard-layout marker

  // Routing results.
  RoutedMap routed{};
  std::vector<Owned> claimed_presses{};
  absl::flat_hash_map<gui::Id, gui::Id, IdHash> activated{};
  std::optional<std::pair<gui::Id, ClipContent>> pasted{};
  std::optional<Mods> cancel_mods{};
  Shortcuts shortcuts{};
  std::vector<Key> swallowed_keys{};

  // Registrations of the pass.
  NodeMap nodes{};
  NodeMap last_nodes{};
  std::vector<Owned> claims{};
  std::vector<Owned> standing_claims{};
  std::vector<Owned> captures{};
  std::vector<Owned> fired_claims{};
  std::vector<gui::Id> escape_holders{};
  std::vector<gui::Id> hover_delete{};
  std::vector<ContextRequest> context_requests{};
  std::vector<EditCommand> queued_edits{};
  std::vector<Mods> handed_cancels{};
  bool intents_out = false;

  // The routing pass's and the input hook's own records.
  std::vector<gui::Id> last_escape_holders{};
  std::vector<gui::Id> alt_tap_owners{};
  gui::Id alt_tap_target{};
  std::vector<Key> stale_keys{};
  bool stale_keys_overlay = false;
  std::vector<MenuKey> menu_keys{};
  std::vector<bool> pane_queue{};
  bool menu_bar_request = false;
  std::uint64_t sent_count = 0;
  AltTracker alt_tracker{};
  bool key_activity = false;
  bool stirred = false;
  bool paste_without_text = false;
  Claims strip_claims{};  // the input walk's claim lists, kept for their storage
};

// Runs `f` on the current viewport's key stage; stops the program when the visit never runs.
template <class F>
decltype(auto) with_stage(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<Stage>::with(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

// Intents of one kind: the variant alone, payload ignored.
inline bool same_kind(const Intent& a, const Intent& b) { return a.index() == b.index(); }

}  // namespace tovrin_ui_contract::runtime::keys

