#pragma once
// The accessibility tree a context builds while accessibility is on: one tree per pass and
// viewport, a node per widget id made on first use, parents from registrations, and the update
// handed out with the pass's output. Requests from assistive technology are checked against the
// tree the platform last received before any code of the pass sees them, and those of a batch that
// follow one that acts wait for the tree its pass sent.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/access.hpp"
#include "gui/id.hpp"

namespace gui {

class Context;
struct ContextState;
struct RawInput;
class InputState;
struct WidgetRect;

namespace access {

inline NodeId node_id(Id id) { return NodeId{id.value()}; }
inline NodeId node_id(ViewportId viewport) { return NodeId{viewport.id().value()}; }

// The tree of one viewport's pass under way.
struct PassTree {
  NodeId root{};
  std::vector<std::pair<NodeId, Node>> nodes{};                // in creation order, the root first
  std::unordered_map<std::uint64_t, std::size_t> index{};      // node id -> place in `nodes`
  std::unordered_map<std::uint64_t, NodeId> parent_of{};       // registered and implied parents
  std::optional<NodeId> focus{};

  Node* find(NodeId id);
  const Node* find(NodeId id) const;
  Node& node(NodeId id);  // made on first use, as a child of its registered parent or the root
  void register_parent(NodeId child, NodeId parent);
  TreeUpdate finish();
};

// What the request checks need of a node the platform received, and what finds the same control
// again when its widget comes back under another id.
struct SentNode {
  Role role = Role::Unknown;
  bool disabled = false;
  bool read_only = false;
  bool secret = false;  // a password field or text inside one
  bool number = false;  // Node::holds_number
  bool inert = false;   // behind the modal layer
  std::uint32_t actions = 0;  // bit per Action
  std::vector<std::int32_t> custom_actions{};
  std::size_t characters = 0;
  std::uint64_t label_key = 0;  // a hash of the label, 0 without one
  std::optional<Rect> bounds{};
};

// A click or focus request handed to a widget of the last pass, kept until the pass it was handed
// to ends: a widget that pass did not show again has left the request with nobody.
struct HandedRequest {
  ViewportId viewport{};
  ActionRequest request{};
  Role role = Role::Unknown;
  std::uint64_t label_key = 0;
  Pos2 at{};             // the centre of the node as the platform last received it
  Vec2 size{};           // the size of its widget then
  bool carried = false;  // already moved once to the same control under its new id
};

struct AccessState {
  bool enabled = false;
  std::map<ViewportId, PassTree> building{};
  std::map<ViewportId, std::unordered_map<std::uint64_t, SentNode>> sent{};
  std::vector<HandedRequest> handed{};
  // Requests moved to the same control under its new id: for the viewport's next pass, then in
  // that pass, where they are not moved again.
  std::vector<std::pair<ViewportId, ActionRequest>> carried{};
  std::vector<std::pair<ViewportId, ActionRequest>> carried_in{};
  // The requests of a batch that came after one that acts, in the order they came: they wait for
  // the viewport's next pass, to be judged against the tree the acting one's pass sent (one that
  // shows the modal it opened refuses what lies behind it).
  std::vector<std::pair<ViewportId, ActionRequest>> waiting{};
  // The requests let into the viewport's pass under way: the checks after each input hook leave
  // them be and judge only what the hook brought in.
  std::vector<std::pair<ViewportId, ActionRequest>> admitted{};
};

// ---- Switching ----

void set_enabled(const Context& ctx, bool enabled);
bool is_enabled(const Context& ctx);

// ---- Building, on the state behind the lock ----

// The node of `id` in the current viewport's tree, made when missing; null when no tree is built.
// The pointer holds until the next node is made.
Node* node(ContextState& s, Id id);
void register_parent(ContextState& s, Id child, Id parent);
void set_focus(ContextState& s, Id id);

// ---- Building, through the context (each takes the write lock once) ----

// Runs `f` on the node of `id`; false (and `f` not run) when no tree is built this pass.
bool with_node(const Context& ctx, Id id, const std::function<void(Node&)>& f);
void register_parent(const Context& ctx, Id child, Id parent);
void set_focus(const Context& ctx, Id id);
// The nodes of `ids` that share a parent take, among its children, the places they held, in the
// order given: a row laid out from its far end is read in the order it shows. Nodes not made yet
// are left out.
void order_nodes(const Context& ctx, std::span<const Id> ids);
// Whether a tree is built for the current viewport's pass.
bool is_building(const Context& ctx);

// ---- Requests ----

// The accessibility requests of this pass aimed at `target`.
std::vector<ActionRequest> requests_for(const InputState& input, NodeId target);
bool has_request(const InputState& input, NodeId target, Action action);
// Why a request from outside is refused; none when it may pass.
std::optional<std::string_view> refusal(const std::unordered_map<std::uint64_t, SentNode>& sent,
                                        const ActionRequest& request);
// Whether a request may change what the window shows (a press, a value, an edit, a menu), as one
// that only moves the focus, scrolls or selects text does not.
bool acts(Action action);

// ---- Pass hooks, run by the context ----

void begin_pass(AccessState& a, ViewportId viewport, std::optional<std::string> title);
// The requests a pass of the viewport moved to the same control under its new id join `input`,
// then those of a batch that waited for this pass.
void take_carried(AccessState& a, RawInput& input);
// Click and focus requests aimed at a widget of the last pass act on it as a press would; whether
// any was handed to a widget.
bool route_requests(ContextState& s, ViewportId viewport);
// The requests handed to widgets this pass did not show: each goes to the one node of this pass's
// tree that is the same control (its role and label, over the place it had) for the next pass, once;
// whether any was moved.
bool settle_requests(ContextState& s, ViewportId viewport, const std::optional<TreeUpdate>& update);
// A registered widget's node: its bounds, and the click and focus actions its sense allows.
void widget_node(ContextState& s, const WidgetRect& widget);
// While the viewport's modal layer shows, the nodes of this pass's tree that lie behind it turn
// inert: a node whose widget the pointer cannot reach at its centre, the nodes under it without a
// widget of their own, and a node with no widget above or at it whose widgets below all lie behind.
// What the window lifts above the modal layer on a layer linked under it (the title bar's buttons)
// is reached only where nothing drawn above it, the modal's own content, covers it.
void hold_behind_modal(ContextState& s, ViewportId viewport);
// Drops the requests of `input` that the viewport's last sent tree refuses, and cuts the texts of
// the others to MAX_TEXT_CHARACTERS. Those after the first that acts leave `input` to wait for the
// viewport's next pass; whether any waits.
bool filter_requests(AccessState& a, RawInput& input);
// The focus is the node named with `set_focus`, else the focused widget's node, else the window.
std::optional<TreeUpdate> end_pass(AccessState& a, ViewportId viewport, std::optional<Id> focused_widget = std::nullopt);

}  // namespace access
}  // namespace gui

