#pragma once
// The runtime's side of the toolkit's accessibility tree: for the pass and viewport under way, which
// nodes were emitted and in which order, which were written, which toolkit widgets were folded
// into an owner node, which nodes offer a context menu and which node takes the accessibility
// focus. At the end of the pass children are put in emission order, nodes under an open modal are
// hidden and focus moves off folded widgets; outgoing updates lose dangling controls relations.

#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui::access {
struct TreeUpdate;
}  // namespace gui::access

namespace tovrin_ui_contract::runtime::toolkit::access {

// One viewport's bookkeeping for one pass.
struct Emitted {
  absl::flat_hash_map<std::uint64_t, std::uint32_t> order{};  // node -> first emission index
  absl::flat_hash_set<std::uint64_t> written{};
  absl::flat_hash_map<std::uint64_t, std::uint64_t> folded{};  // widget -> owner node
  absl::flat_hash_set<std::uint64_t> offered{};
  std::optional<std::uint64_t> focus{};

  // Empties the record, keeping its storage for the next pass.
  void clear();
};

struct Reported {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::AccessReported;
  struct Entry {
    gui::ViewportId viewport{};
    bool live = false;  // touched in the pass under way
    Emitted emitted{};
  };
  // Records are reused across passes, so a steady pass allocates nothing here.
  std::vector<Entry> entries{};

  Emitted& of(gui::ViewportId viewport);
};

// The current viewport's record, made when missing.
gui::ViewportId current_viewport_for_access(const gui::Context& ctx);

template <class F>
decltype(auto) with_emitted(const gui::Context& ctx, F&& f) {
  const gui::ViewportId viewport = current_viewport_for_access(ctx);
  return pass_state::with<Reported>(ctx, [&](Reported& r) noexcept -> decltype(auto) { return f(r.of(viewport)); });
}

void emit(const gui::Context& ctx, gui::Id id);
// `emit`, then whether the toolkit builds a tree this pass (the node then exists).
bool create_node(const gui::Context& ctx, gui::Id id);
void note_written(const gui::Context& ctx, gui::Id id);
void note_folded(const gui::Context& ctx, gui::Id widget, gui::Id owner);
void offer_context_menu(const gui::Context& ctx, gui::Id id);
bool offers_context_menu(const gui::Context& ctx, gui::Id id);
void set_focus(const gui::Context& ctx, gui::Id id);
// Whether the toolkit builds an accessibility tree for the current viewport's pass.
bool building(const gui::Context& ctx);
// Switches the toolkit's tree building (an accessibility bridge or a test turns it on).
void set_enabled(const gui::Context& ctx, bool enabled);
// The update as JSON, nodes named by their place in it ("n0" is the root), for tests and logs.
std::string tree_json(const gui::access::TreeUpdate& update);

// The node that has the accessibility focus of a viewport, as the last end of pass left it.
struct FocusedNode {
  gui::Id node{};
  friend bool operator==(const FocusedNode&, const FocusedNode&) = default;
};
gui::Id focused_node_id(gui::ViewportId viewport);
std::optional<gui::Id> focused_node(const gui::Context& ctx, gui::ViewportId viewport);

// The end-of-pass step, once per pass: focus off folded widgets and the focused-node slot, modal
// hiding, reading order.
void order_children(const gui::Context& ctx);
// On each outgoing tree update: controls relations keep only the nodes the update holds.
void prune_controls(gui::access::TreeUpdate& update);

// ---- Direct node changes of the runtime's accessibility modules ----

// Marks the node modal; nothing when the tree has no node for it.
void set_modal(const gui::Context& ctx, gui::Id id);
struct Selection {
  gui::Id anchor{};
  std::size_t anchor_character = 0;
  gui::Id focus{};
  std::size_t focus_character = 0;
};
void set_text_selection(const gui::Context& ctx, gui::Id id, const Selection& selection);
// What a folding scope merges into its first node.
struct MergeFacts {
  std::optional<std::string> name{};         // replaces the node's name when set
  std::optional<std::string> description{};  // replaces the node's description when set
  bool disabled = false;
  bool selected = false;
  bool mixed = false;
  bool checked = false;
  bool invalid = false;
  bool busy = false;
};
void merge_into(const gui::Context& ctx, gui::Id id, const MergeFacts& facts);
// ---- Changes of the component report ----
// An existing node turns into a generic container with no properties (its children stay).
void make_generic(const gui::Context& ctx, gui::Id id);
void set_hidden(const gui::Context& ctx, gui::Id id);
// An editor's text as its owner node's value, with its editable state; a node that `takes_value`
// offers "set value", without which the toolkit drops a reader's new text before it arrives.
void set_text_value(const gui::Context& ctx, gui::Id id, std::string_view value, bool writable, bool takes_value);
// An item with children offers the step that changes its open state: increment while it is closed,
// decrement while it is open (the toolkit drops a request for an action its node does not offer).
void offer_open_step(const gui::Context& ctx, gui::Id id, bool open);
// A member's place in its roving group, written into its existing node.
void set_position(const gui::Context& ctx, gui::Id id, std::size_t position, std::optional<std::size_t> size);
// The viewport's live status node: role status, live after `assertive`, atomic, named by the text
// when it is not empty.
gui::Id status_node(gui::ViewportId viewport);
void write_status(const gui::Context& ctx, gui::ViewportId viewport, std::string_view text, bool assertive);

}  // namespace tovrin_ui_contract::runtime::toolkit::access
