#include "gui/access_tree.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <tovrin_log/log.hpp>

#include "gui/context.hpp"
#include "gui/context_state.hpp"
#include "gui/interact.hpp"

namespace gui::access {

namespace {

const tovrin_log::Logger ACCESS_LOG{"gui::access"};

constexpr std::string_view BULLET = "\xE2\x80\xA2";  // U+2022, what a password shows instead of its text

std::size_t count_characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

std::uint32_t bit(Action a) { return std::uint32_t{1} << static_cast<unsigned>(a); }

bool is_text_entry(Role role) {
  return role == Role::TextInput || role == Role::MultilineTextInput || role == Role::SearchInput ||
         role == Role::PasswordInput || role == Role::SpinButton || role == Role::ComboBox;
}

// A password's characters never leave the toolkit: the platform learns only how many there are.
void mask(Node& n) {
  std::size_t count = !n.character_lengths.empty() ? n.character_lengths.size()
                      : n.value                    ? count_characters(*n.value)
                                                   : 0;
  if (n.value) {
    std::string shown;
    shown.reserve(count * BULLET.size());
    for (std::size_t i = 0; i < count; ++i) shown += BULLET;
    n.value = std::move(shown);
  }
  if (!n.character_lengths.empty()) {
    std::fill(n.character_lengths.begin(), n.character_lengths.end(), static_cast<std::uint8_t>(BULLET.size()));
  }
  // Word starts would tell where the spaces are.
  if (!n.word_starts.empty()) n.word_starts = {0};
}

// Nothing of the widget lies inside the clip its interaction rectangle was cut to: it is scrolled
// out of view. A widget without width or height counts where it stands.
bool outside_clip(const WidgetRect& w) {
  const Rect& in = w.interact_rect;
  if (!(w.rect.width() > 0.0F) || !(w.rect.height() > 0.0F)) return !(in.min.x <= in.max.x && in.min.y <= in.max.y);
  return !(in.width() > 0.0F) || !(in.height() > 0.0F);
}

// Never 0, which stands for no label.
std::uint64_t label_key(std::string_view label) { return std::hash<std::string_view>{}(label) | 1U; }

bool finite(const ActionData& data) {
  if (const auto* d = std::get_if<double>(&data)) return std::isfinite(*d);
  if (const auto* p = std::get_if<Pos2>(&data)) return std::isfinite(p->x) && std::isfinite(p->y);
  if (const auto* v = std::get_if<Vec2>(&data)) return std::isfinite(v->x) && std::isfinite(v->y);
  return true;
}

}  // namespace

// ---- PassTree ----

Node* PassTree::find(NodeId id) {
  auto it = index.find(id.value);
  return it == index.end() ? nullptr : &nodes[it->second].second;
}

const Node* PassTree::find(NodeId id) const {
  auto it = index.find(id.value);
  return it == index.end() ? nullptr : &nodes[it->second].second;
}

Node& PassTree::node(NodeId id) {
  if (auto it = index.find(id.value); it != index.end()) return nodes[it->second].second;
  NodeId parent = root;
  if (auto p = parent_of.find(id.value); p != parent_of.end()) parent = p->second;
  node(parent);  // registrations never form a cycle, so this ends at the root
  const std::size_t at = nodes.size();
  nodes.emplace_back(id, Node{});
  index.emplace(id.value, at);
  nodes[index.at(parent.value)].second.children.push_back(id);
  return nodes[at].second;
}

void PassTree::register_parent(NodeId child, NodeId parent) {
  if (child == root || child == parent) return;
  // Refuse a parent that lies below the child: the tree must stay a tree.
  NodeId up = parent;
  for (std::size_t steps = 0; up != root && steps <= parent_of.size(); ++steps) {
    if (up == child) return;
    auto p = parent_of.find(up.value);
    if (p == parent_of.end()) break;
    up = p->second;
  }
  NodeId old = root;
  if (auto p = parent_of.find(child.value); p != parent_of.end()) old = p->second;
  parent_of[child.value] = parent;
  if (find(child) == nullptr || old == parent) return;
  if (Node* o = find(old)) std::erase(o->children, child);
  node(parent).children.push_back(child);
}

TreeUpdate PassTree::finish() {
  // Text inside a password field is masked with the field.
  std::vector<NodeId> stack;
  for (const auto& [id, n] : nodes) {
    if (n.role == Role::PasswordInput) stack.push_back(id);
  }
  std::vector<bool> seen(nodes.size(), false);
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    auto it = index.find(id.value);
    if (it == index.end() || seen[it->second]) continue;
    seen[it->second] = true;
    Node& n = nodes[it->second].second;
    mask(n);
    for (NodeId c : n.children) stack.push_back(c);
  }

  TreeUpdate update;
  update.focus = focus && find(*focus) != nullptr ? *focus : root;
  update.tree = Tree{root};
  update.nodes = std::move(nodes);
  nodes.clear();
  index.clear();
  return update;
}

// ---- Switching ----

void set_enabled(const Context& ctx, bool enabled) {
  ctx.write([&](ContextState& s) {
    s.access.enabled = enabled;
    if (!enabled) {
      s.access.sent.clear();
      s.access.handed.clear();
      s.access.carried.clear();
      s.access.carried_in.clear();
      s.access.waiting.clear();
      s.access.admitted.clear();
    }
  });
}

bool is_enabled(const Context& ctx) {
  return ctx.read([](const ContextState& s) { return s.access.enabled; });
}

// ---- Building ----

Node* node(ContextState& s, Id id) {
  auto it = s.access.building.find(s.viewport_id());
  if (it == s.access.building.end()) return nullptr;
  return &it->second.node(node_id(id));
}

void register_parent(ContextState& s, Id child, Id parent) {
  auto it = s.access.building.find(s.viewport_id());
  if (it != s.access.building.end()) it->second.register_parent(node_id(child), node_id(parent));
}

void set_focus(ContextState& s, Id id) {
  auto it = s.access.building.find(s.viewport_id());
  if (it != s.access.building.end()) it->second.focus = node_id(id);
}

bool with_node(const Context& ctx, Id id, const std::function<void(Node&)>& f) {
  return ctx.write([&](ContextState& s) {
    Node* n = node(s, id);
    if (n == nullptr) return false;
    f(*n);
    return true;
  });
}

void register_parent(const Context& ctx, Id child, Id parent) {
  ctx.write([&](ContextState& s) { register_parent(s, child, parent); });
}

void set_focus(const Context& ctx, Id id) {
  ctx.write([&](ContextState& s) { set_focus(s, id); });
}

void order_nodes(const Context& ctx, std::span<const Id> ids) {
  ctx.write([&](ContextState& s) {
    auto it = s.access.building.find(s.viewport_id());
    if (it == s.access.building.end()) return;
    PassTree& tree = it->second;
    const auto parent_of = [&](Id id) {
      const auto p = tree.parent_of.find(node_id(id).value);
      return p == tree.parent_of.end() ? tree.root : p->second;
    };
    // Kept between calls: a row ordered every pass takes no new memory.
    thread_local std::vector<std::size_t> places;
    thread_local std::vector<NodeId> nodes;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const NodeId parent = parent_of(ids[i]);
      // Each parent once, from its first node in the list.
      if (std::any_of(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i),
                      [&](Id earlier) { return parent_of(earlier) == parent; })) {
        continue;
      }
      Node* p = tree.find(parent);
      if (p == nullptr) continue;
      places.clear();
      nodes.clear();
      for (std::size_t k = i; k < ids.size(); ++k) {
        if (parent_of(ids[k]) != parent) continue;
        const auto at = std::find(p->children.begin(), p->children.end(), node_id(ids[k]));
        if (at == p->children.end()) continue;
        places.push_back(static_cast<std::size_t>(at - p->children.begin()));
        nodes.push_back(node_id(ids[k]));
      }
      std::sort(places.begin(), places.end());
      for (std::size_t k = 0; k < places.size(); ++k) p->children[places[k]] = nodes[k];
    }
  });
}

bool is_building(const Context& ctx) {
  return ctx.read([](const ContextState& s) { return s.access.building.contains(s.viewport_id()); });
}

// ---- Requests ----

std::vector<ActionRequest> requests_for(const InputState& input, NodeId target) {
  std::vector<ActionRequest> found;
  for (const auto& e : input.events) {
    if (const auto* a = std::get_if<event::AccessibilityAction>(&e); a != nullptr && a->request.target == target) {
      found.push_back(a->request);
    }
  }
  return found;
}

bool has_request(const InputState& input, NodeId target, Action action) {
  return std::any_of(input.events.begin(), input.events.end(), [&](const Event& e) {
    const auto* a = std::get_if<event::AccessibilityAction>(&e);
    return a != nullptr && a->request.target == target && a->request.action == action;
  });
}

std::optional<std::string_view> refusal(const std::unordered_map<std::uint64_t, SentNode>& sent,
                                        const ActionRequest& request) {
  auto it = sent.find(request.target.value);
  if (it == sent.end()) return "no such node";
  const SentNode& n = it->second;
  // What the modal covers takes no request, as the pointer cannot reach it.
  if (n.inert) return "the node lies behind the modal layer";
  const Action a = request.action;
  if (request.data && !finite(*request.data)) return "a coordinate or number is not finite";

  if (n.disabled && a != Action::Focus && a != Action::Blur && a != Action::ScrollIntoView) return "the node is disabled";
  const bool edits = a == Action::SetValue || a == Action::ReplaceSelectedText || a == Action::Increment ||
                     a == Action::Decrement;
  if (n.read_only && edits) return "the node is read-only";
  if (n.secret && (a == Action::SetValue || a == Action::ReplaceSelectedText)) return "the node is a password field";
  const bool text = request.data && std::holds_alternative<std::string>(*request.data);
  if (n.number && (a == Action::ReplaceSelectedText || (a == Action::SetValue && text))) {
    return "the node takes a number";
  }

  switch (a) {
    case Action::CustomAction: {
      const auto* id = request.data ? std::get_if<std::int32_t>(&*request.data) : nullptr;
      if (id == nullptr || std::find(n.custom_actions.begin(), n.custom_actions.end(), *id) == n.custom_actions.end()) {
        return "the node has no such custom action";
      }
      return std::nullopt;
    }
    case Action::SetTextSelection: {
      const auto* sel = request.data ? std::get_if<TextSelection>(&*request.data) : nullptr;
      if (sel == nullptr) return "no selection given";
      for (const auto& pos : {sel->anchor, sel->focus}) {
        auto p = sent.find(pos.node.value);
        if (p == sent.end() || pos.character_index > p->second.characters) return "an offset lies outside the text";
      }
      return std::nullopt;
    }
    case Action::ReplaceSelectedText:
      if (!request.data || !std::holds_alternative<std::string>(*request.data)) return "no text given";
      if (!is_text_entry(n.role)) return "the node takes no text";
      return std::nullopt;
    case Action::SetValue:
      if (!request.data || !(std::holds_alternative<std::string>(*request.data) ||
                             std::holds_alternative<double>(*request.data))) {
        return "no value given";
      }
      break;
    case Action::ScrollToPoint:
      if (!request.data || !std::holds_alternative<Pos2>(*request.data)) return "no point given";
      return std::nullopt;
    case Action::SetScrollOffset:
      if (!request.data || !std::holds_alternative<Vec2>(*request.data)) return "no offset given";
      break;
    case Action::ScrollIntoView:
    case Action::Blur:
    case Action::SetSequentialFocusNavigationStartingPoint:
      return std::nullopt;
    default:
      break;
  }
  if ((n.actions & bit(a)) == 0) return "the node does not offer the action";
  return std::nullopt;
}

bool acts(Action action) {
  switch (action) {
    case Action::Focus:
    case Action::Blur:
    case Action::HideTooltip:
    case Action::ShowTooltip:
    case Action::ScrollDown:
    case Action::ScrollLeft:
    case Action::ScrollRight:
    case Action::ScrollUp:
    case Action::ScrollIntoView:
    case Action::ScrollToPoint:
    case Action::SetScrollOffset:
    case Action::SetTextSelection:
    case Action::SetSequentialFocusNavigationStartingPoint: return false;
    default: return true;
  }
}

// ---- Pass hooks ----

void begin_pass(AccessState& a, ViewportId viewport, std::optional<std::string> title) {
  if (!a.enabled) {
    a.building.erase(viewport);
    return;
  }
  PassTree tree;
  tree.root = node_id(viewport);
  // A tree is about as large as the one before: grow once, not node by node.
  if (auto sent = a.sent.find(viewport); sent != a.sent.end()) {
    tree.nodes.reserve(sent->second.size() + 1);
    tree.index.reserve(sent->second.size() + 1);
  }
  Node root;
  root.role = Role::Window;
  root.label = std::move(title);
  tree.nodes.emplace_back(tree.root, std::move(root));
  tree.index.emplace(tree.root.value, 0);
  a.building.insert_or_assign(viewport, std::move(tree));
}

void take_carried(AccessState& a, RawInput& input) {
  std::erase_if(a.carried, [&](std::pair<ViewportId, ActionRequest>& c) {
    if (c.first != input.viewport_id) return false;
    input.events.emplace_back(event::AccessibilityAction{c.second});
    a.carried_in.push_back(std::move(c));
    return true;
  });
  std::erase_if(a.waiting, [&](std::pair<ViewportId, ActionRequest>& w) {
    if (w.first != input.viewport_id) return false;
    input.events.emplace_back(event::AccessibilityAction{std::move(w.second)});
    return true;
  });
  std::erase_if(a.admitted, [&](const auto& r) { return r.first == input.viewport_id; });
}

namespace {

// Whether a request handed to a widget of the last pass finds the widget it was for in `widgets`:
// the id with a widget of the size it had, that still takes the request.
bool lands(const HandedRequest& h, const WidgetRects& widgets) {
  const WidgetRect* w = widgets.get(Id::from_hash(h.request.target.value));
  if (w == nullptr || !w->enabled || !w->visible || !same_size(w->rect.size(), h.size)) return false;
  return h.request.action == Action::Click ? w->sense.senses_click() : w->sense.is_focusable();
}

}  // namespace

bool route_requests(ContextState& s, ViewportId viewport) {
  auto& vs = s.viewport(viewport);
  auto& focus = s.memory.focus[viewport];
  const auto sent = s.access.sent.find(viewport);
  bool handed = false;
  for (const auto& e : vs.input.events) {
    const auto* req = std::get_if<event::AccessibilityAction>(&e);
    if (req == nullptr) continue;
    const Id id = Id::from_hash(req->request.target.value);
    const WidgetRect* w = vs.interaction.prev_pass.get(id);
    if (w == nullptr) continue;  // a node of the framework's own, which routes it
    if (!w->enabled || !w->visible) {
      ACCESS_LOG.debug("the {} request for node {:#x} found its widget {}", action_name(req->request.action),
                       req->request.target.value, w->enabled ? "hidden" : "disabled");
      continue;
    }
    bool taken = false;
    switch (req->request.action) {
      case Action::Click:
        if (w->sense.senses_click()) {
          vs.interaction.clicks.push_back({id, Click{w->rect.center(), PointerButton::Primary, 1, {}}, w->rect.size()});
          taken = true;
        }
        break;
      case Action::Focus:
        if (w->sense.is_focusable()) {
          focus.request_focus(id);
          taken = true;
        }
        break;
      case Action::Blur:
        focus.surrender_focus(id);
        break;
      default:
        break;
    }
    if (!taken) continue;
    handed = true;
    const auto& in = s.access.carried_in;
    const bool carried = std::find(in.begin(), in.end(), std::pair{viewport, req->request}) != in.end();
    HandedRequest h{viewport, req->request, Role::Unknown, 0, w->rect.center(), w->rect.size(), carried};
    if (sent != s.access.sent.end()) {
      if (auto n = sent->second.find(req->request.target.value); n != sent->second.end()) {
        h.role = n->second.role;
        h.label_key = n->second.label_key;
        if (n->second.bounds) h.at = n->second.bounds->center();
      }
    }
    s.access.handed.push_back(h);
  }
  return handed;
}

bool settle_requests(ContextState& s, ViewportId viewport, const std::optional<TreeUpdate>& update) {
  auto& a = s.access;
  std::erase_if(a.carried_in, [&](const auto& c) { return c.first == viewport; });
  if (a.handed.empty()) return false;
  const ViewportState* vs = s.find_viewport(viewport);
  bool moved = false;
  std::erase_if(a.handed, [&](const HandedRequest& h) {
    if (h.viewport != viewport) return false;
    if (vs == nullptr || lands(h, vs->interaction.this_pass)) return true;
    // The widget came back under another id (its place among its siblings' automatic ids moved):
    // the same control is the one node of its role and label over the place it had.
    std::optional<NodeId> same;
    bool several = false;
    if (!h.carried && h.label_key != 0 && update) {
      for (const auto& [id, n] : update->nodes) {
        if (id == h.request.target || n.role != h.role || !n.label || label_key(*n.label) != h.label_key || !n.bounds ||
            !n.bounds->contains(h.at) || n.hidden || n.disabled || n.inert || !n.has_action(h.request.action)) {
          continue;
        }
        several = several || same.has_value();
        same = id;
      }
    }
    if (same && !several) {
      ActionRequest next = h.request;
      next.target = *same;
      a.carried.emplace_back(viewport, std::move(next));
      moved = true;
    } else {
      ACCESS_LOG.warn("the {} request for node {:#x} was dropped: its widget is gone", action_name(h.request.action),
                      h.request.target.value);
    }
    return true;
  });
  return moved;
}

void widget_node(ContextState& s, const WidgetRect& widget) {
  auto it = s.access.building.find(s.viewport_id());
  if (it == s.access.building.end()) return;
  if (widget.parent_id) it->second.register_parent(node_id(widget.id), node_id(*widget.parent_id));
  Node& n = it->second.node(node_id(widget.id));
  // Bounds are in the viewport's space; a widget's rectangle is in its layer's.
  const auto transform = s.viewport().areas.transform(widget.layer_id);
  n.bounds = transform ? transform->apply(widget.rect) : widget.rect;
  n.hidden = !widget.visible;
  n.offscreen = outside_clip(widget);
  n.disabled = !widget.enabled;
  if (widget.enabled && widget.sense.is_focusable()) n.add_action(Action::Focus);
  if (widget.enabled && widget.sense.senses_click()) n.add_action(Action::Click);
}

namespace modal_hold {

// Where a node stands against the modal layer, as bits: decided by its own widget, by the nearest
// widget above it, or (with neither) by the widgets below it.
constexpr std::uint8_t LIVE = 1;
constexpr std::uint8_t BEHIND = 2;

}  // namespace modal_hold

void hold_behind_modal(ContextState& s, ViewportId viewport) {
  using modal_hold::BEHIND;
  using modal_hold::LIVE;
  const auto built = s.access.building.find(viewport);
  const ViewportState* vs = s.find_viewport(viewport);
  if (built == s.access.building.end() || vs == nullptr) return;
  const AreaStore& areas = vs->areas;
  const std::optional<LayerId> modal = areas.modal_layer();
  // A modal layer this pass did not show (its modal closed) holds nothing.
  if (!modal || !areas.visible_this_pass().contains(*modal)) return;
  PassTree& tree = built->second;
  // Kept between calls: a modal shown pass after pass takes no new memory here.
  thread_local std::vector<std::uint8_t> own;    // per node: what its widget, or the nearest above, says
  thread_local std::vector<std::uint8_t> below;  // per node: what the nodes under it say
  thread_local std::vector<bool> seen;
  thread_local std::vector<std::size_t> order;  // the nodes walked, each parent before its children
  thread_local std::vector<std::pair<std::size_t, std::uint8_t>> stack;
  thread_local std::vector<std::pair<LayerId, bool>> above_modal;  // per layer met, whether it lies above
  above_modal.clear();
  const auto lies_above = [&](LayerId layer) {
    for (const auto& [l, above] : above_modal)
      if (l == layer) return above;
    return above_modal.emplace_back(layer, areas.is_above_modal_layer(layer)).second;
  };
  const std::optional<Rect> reach = areas.modal_reach();
  thread_local WidgetHits hits;
  own.assign(tree.nodes.size(), 0);
  below.assign(tree.nodes.size(), 0);
  seen.assign(tree.nodes.size(), false);
  order.clear();
  stack.clear();
  const auto child_at = [&](NodeId child) -> std::optional<std::size_t> {
    const auto c = tree.index.find(child.value);
    return c == tree.index.end() ? std::nullopt : std::optional<std::size_t>(c->second);
  };
  stack.emplace_back(0, 0);  // the window, which no widget holds
  while (!stack.empty()) {
    const auto [at, above] = stack.back();
    stack.pop_back();
    if (seen[at]) continue;
    seen[at] = true;
    const auto& [id, node] = tree.nodes[at];
    own[at] = above;
    if (const WidgetRect* w = at == 0 ? nullptr : vs->interaction.this_pass.get(Id::from_hash(id.value))) {
      const auto transform = areas.transform(w->layer_id);
      const Pos2 centre = (transform ? transform->apply(w->rect) : w->rect).center();
      bool live = false;
      if (areas.parent_of(w->layer_id) == modal) {
        // Lifted above the modal on a layer linked under it (the title bar's buttons), it is drawn
        // under the modal's own content: live where the pointer's hit at its centre lands on it.
        hit_test_into(vs->interaction.this_pass, areas, centre, hits);
        live = hits.layer == w->layer_id;
      } else {
        // As the pointer: what the modal leaves unshaded stays live.
        live = lies_above(w->layer_id) || (reach && !reach->contains(centre));
      }
      own[at] = live ? LIVE : BEHIND;
    }
    order.push_back(at);
    for (const NodeId child : node.children) {
      if (const auto c = child_at(child)) stack.emplace_back(*c, own[at]);
    }
  }
  // Children before their parents: each node learns what the nodes under it say.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    for (const NodeId child : tree.nodes[*it].second.children) {
      if (const auto c = child_at(child)) below[*it] |= static_cast<std::uint8_t>(own[*c] | below[*c]);
    }
  }
  for (const std::size_t at : order) {
    // The window itself stays live.
    if (at != 0 && (own[at] == BEHIND || (own[at] == 0 && below[at] == BEHIND))) tree.nodes[at].second.inert = true;
  }
}

bool filter_requests(AccessState& a, RawInput& input) {
  const ViewportId viewport = input.viewport_id;
  auto sent = a.sent.find(viewport);
  static const std::unordered_map<std::uint64_t, SentNode> NONE;
  const auto& nodes = sent == a.sent.end() ? NONE : sent->second;
  // A request that acts may open a modal in its pass: those after it are judged against the tree
  // that pass sends, or the tree sent before would let them reach what the modal covers. Behind a
  // request that waits, every later one waits too: the batch keeps its order.
  const auto mine = [&](const auto& r) { return r.first == viewport; };
  bool acted = std::any_of(a.waiting.begin(), a.waiting.end(), mine) ||
               std::any_of(a.admitted.begin(), a.admitted.end(),
                           [&](const auto& r) { return r.first == viewport && acts(r.second.action); });
  // Each request let in before vouches for one event, so that a press sent twice is judged twice.
  const std::size_t before = a.admitted.size();
  thread_local std::vector<bool> vouched;
  vouched.assign(before, false);
  const auto let_in_before = [&](const ActionRequest& request) {
    for (std::size_t i = 0; i < before; ++i) {
      if (vouched[i] || a.admitted[i].first != viewport || a.admitted[i].second != request) continue;
      vouched[i] = true;
      return true;
    }
    return false;
  };
  std::erase_if(input.events, [&](Event& e) {
    auto* req = std::get_if<event::AccessibilityAction>(&e);
    if (req == nullptr || let_in_before(req->request)) return false;
    if (auto why = refusal(nodes, req->request)) {
      ACCESS_LOG.debug("dropped the {} request for node {:#x}: {}", action_name(req->request.action),
                       req->request.target.value, *why);
      return true;
    }
    if (acted) {
      ACCESS_LOG.debug("the {} request for node {:#x} waits for the next pass", action_name(req->request.action),
                       req->request.target.value);
      a.waiting.emplace_back(viewport, std::move(req->request));
      return true;
    }
    acted = acts(req->request.action);
    auto* text = req->request.data ? std::get_if<std::string>(&*req->request.data) : nullptr;
    if (text != nullptr) {
      if (const std::size_t kept = text_bound(*text); kept < text->size()) {
        text->resize(kept);
        text->shrink_to_fit();
      }
    }
    a.admitted.emplace_back(viewport, req->request);
    return false;
  });
  return std::any_of(a.waiting.begin(), a.waiting.end(), mine);
}

std::optional<TreeUpdate> end_pass(AccessState& a, ViewportId viewport, std::optional<Id> focused_widget) {
  auto it = a.building.find(viewport);
  if (it == a.building.end()) {
    a.sent.erase(viewport);
    return std::nullopt;
  }
  if (!it->second.focus && focused_widget) it->second.focus = node_id(*focused_widget);
  TreeUpdate update = it->second.finish();
  a.building.erase(it);

  auto& sent = a.sent[viewport];
  sent.clear();
  for (const auto& [id, n] : update.nodes) {
    SentNode s;
    s.role = n.role;
    s.disabled = n.disabled;
    s.read_only = n.read_only;
    s.number = n.holds_number();
    s.inert = n.inert;
    for (Action act : n.actions) s.actions |= bit(act);
    for (const auto& c : n.custom_actions) s.custom_actions.push_back(c.id);
    s.characters = !n.character_lengths.empty() ? n.character_lengths.size() : n.value ? count_characters(*n.value) : 0;
    s.label_key = n.label ? label_key(*n.label) : 0;
    s.bounds = n.bounds;
    sent.emplace(id.value, std::move(s));
  }
  // Secrecy follows the tree down from each password field.
  std::unordered_map<std::uint64_t, std::size_t> at;
  for (std::size_t i = 0; i < update.nodes.size(); ++i) at.emplace(update.nodes[i].first.value, i);
  std::vector<NodeId> stack;
  for (const auto& [id, n] : update.nodes) {
    if (n.role == Role::PasswordInput) stack.push_back(id);
  }
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    auto s = sent.find(id.value);
    if (s == sent.end() || s->second.secret) continue;
    s->second.secret = true;
    if (auto n = at.find(id.value); n != at.end()) {
      for (NodeId c : update.nodes[n->second].second.children) stack.push_back(c);
    }
  }
  return update;
}

}  // namespace gui::access
