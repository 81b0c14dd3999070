/*
 * Keeps the last tree of each viewport as a map of entries and answers ATK's callbacks from it.
 * `update` builds and exposes the new tree, carries over the objects of nodes that kept their
 * interfaces, stores the tree, and then signals the differences. An ATK object is made on demand
 * and holds just a viewport and a node id, so each callback first looks its entry up through
 * `found`, or through `taking` when it asks for a change. Such a request is queued per viewport
 * until `take_events` fetches it. The file-wide `g_impl` links ATK's plain functions to the
 * running bridge, and a watcher thread looks at the bus between two calls of `iterate`.
 */
#include "gui_atspi/bridge.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <tovrin_i18n/utf8.hpp>
#include <tovrin_log/log.hpp>

#include <gui/access_tree.hpp>

#include "roles.hpp"

namespace gui_atspi {

namespace {

using gui::ViewportId;
using gui::access::Action;
using gui::access::ActionRequest;
using gui::access::NodeId;
using gui::access::Role;
using AccessNode = gui::access::Node;

const tovrin_log::Logger LOG{"gui_atspi"};

// Which optional ATK interfaces a node's object implements; one GType per combination.
enum Iface : unsigned { ACTION = 1U, TEXT = 2U, EDITABLE = 4U, VALUE = 8U, LINK = 16U, HYPERTEXT = 32U };
// Six flags give the masks 0 to 63, and `node_type` indexes its table by the mask, so a seventh
// flag needs this doubled.
constexpr unsigned IFACE_COMBINATIONS = 64;

// A node of a stored tree with what was worked out about it. `object` holds the bridge's one
// reference; there is no destructor to release it, so an entry's object must be carried over or
// given to `drop` before the entry goes.
struct Entry {
  AccessNode node;
  AtkObject* object = nullptr;  // made when the bus first asks for the node
  // Settled before an object is made, because it picks the object's GType. `update` adds HYPERTEXT
  // in a second pass, once the node's children can be looked up.
  unsigned ifaces = 0;
  // Set by `expose` for nodes reachable from the root; `found` and `object_for` treat the others
  // as not there.
  bool exposed = false;
  bool shown = false;  // exposed, and neither it nor a node above it lies outside its clip's view
  std::string keybinding{};  // what ATK was last given for the node's key binding
  std::optional<NodeId> exposed_parent{};  // none for the window
  // The exposed children, worked out once per tree: a client reading a node's children one by one
  // asks for the list again at each of them.
  std::vector<NodeId> kids{};
  // Tells a list worked out and found empty from one not worked out yet.
  bool kids_known = false;
};

// One viewport's tree. Pointers to its entries survive a move of the window, as moving an
// unordered_map leaves its elements in place, but not the replacement of the stored tree.
struct Window {
  NodeId root{};
  NodeId focus{};
  WindowGeometry geometry{};
  std::unordered_map<std::uint64_t, Entry> nodes{};

  Entry* find(NodeId id) {
    auto it = nodes.find(id.value);
    return it == nodes.end() ? nullptr : &it->second;
  }
};

// The ATK objects carry no pointer back: a node object finds its entry by viewport and node id,
// so an object the bus still holds after its node went is harmless.
struct GuiNode {
  // Must stay the first member: GObject lays an instance out parent first, and the casts between
  // AtkObject and GuiNode rely on it.
  AtkObject parent;
  std::uint64_t viewport;
  std::uint64_t id;
  // Set once by `drop` and never cleared, so an old object stays dead even when a node with the
  // same id appears again under a new object.
  gboolean defunct;
};
struct GuiNodeClass {
  AtkObjectClass parent_class;
};
struct GuiApp {
  AtkObject parent;
};
struct GuiAppClass {
  AtkObjectClass parent_class;
};

// Spin buttons and combo boxes count as fields too: they offer the text interface, and their label
// is never taken for their content.
bool is_entry_role(Role r) {
  return r == Role::TextInput || r == Role::MultilineTextInput || r == Role::SearchInput ||
         r == Role::PasswordInput || r == Role::SpinButton || r == Role::ComboBox;
}

// What assistive technology may ask as an ATK action, in the order offered.
constexpr std::array<std::pair<Action, const char*>, 11> ACTION_NAMES{{
    {Action::Click, "click"},
    {Action::Focus, "focus"},
    {Action::Expand, "expand"},
    {Action::Collapse, "collapse"},
    {Action::Increment, "increment"},
    {Action::Decrement, "decrement"},
    {Action::ShowContextMenu, "menu"},
    {Action::ScrollUp, "scroll-up"},
    {Action::ScrollDown, "scroll-down"},
    {Action::ScrollLeft, "scroll-left"},
    {Action::ScrollRight, "scroll-right"},
}};

// Works out the interface mask from the node alone. A text input that can take the focus gets
// ACTION, TEXT and EDITABLE, 1 + 2 + 4 = 7. HYPERTEXT is left to `update`, since it depends on
// other nodes.
unsigned ifaces_of(const AccessNode& n) {
  unsigned m = 0;
  bool acts = !n.custom_actions.empty();
  for (const auto& [a, name] : ACTION_NAMES) acts = acts || n.has_action(a);
  // An access key is read as the mnemonic of the node's action.
  if (acts || n.access_key) m |= ACTION;
  // A node with an address is a hyperlink: assistive technology reads the address from it.
  if (n.url) m |= LINK;
  // Passwords get TEXT here but not EDITABLE below; `text_of` gives their text as dots.
  if (is_entry_role(n.role) || n.role == Role::Label || n.role == Role::Paragraph || n.role == Role::Heading) m |= TEXT;
  // A field behind the modal layer takes no text: without the interface, a client's text set or
  // insertion is answered false, where ATK's calls, which answer nothing, would be answered true.
  if (is_entry_role(n.role) && n.role != Role::PasswordInput && !n.inert) m |= EDITABLE;
  if (n.numeric_value) m |= VALUE;
  // A live region's text is what assistive technology announces when it changes.
  if (n.live && *n.live != gui::access::Live::Off) m |= TEXT;
  return m;
}

// Tells a container with neither a label nor an action, which has nothing to say by itself:
// `exposed_children` puts its children in its place.
bool transparent(const AccessNode& n) {
  return (n.role == Role::Unknown || n.role == Role::GenericContainer) && (!n.label || n.label->empty()) &&
         n.actions.empty() && n.custom_actions.empty();
}

// Counts code points, as ATK's offsets do, not bytes: "é" is two bytes and one character. Byte
// positions must pass through here before they reach ATK.
std::size_t char_count(const std::string& s) {
  return static_cast<std::size_t>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
}

}  // namespace

// Watches the bus's file descriptors while the frame thread is idle. It only looks (prepare, query,
// poll); dispatching stays on the frame thread in `iterate`, so no bridge state is touched here.
class BusWatch {
 public:
  // Without an eventfd the thread could not be woken out of its poll to end, so none is started
  // and the bus is then served just when the frame loop calls `iterate`.
  explicit BusWatch(std::function<void()> wake) : wake_(std::move(wake)), stop_fd_(::eventfd(0, EFD_CLOEXEC)) {
    if (stop_fd_ >= 0) thread_ = std::thread([this] { watch(); });
  }
  // Wakes the thread from both places it can sleep in, the condition and the poll, then joins it
  // before closing the descriptor it polls. The join also waits for a `wake_` under way, so that
  // callback must not wait for the thread running this.
  ~BusWatch() {
    {
      // Taken although a single flag is set: otherwise the flag could change between the watcher's
      // test and its sleep, and the notification would be lost.
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    served_.notify_all();
    if (stop_fd_ >= 0) {
      // Nothing reads the eventfd, so it stays readable and the stop is seen even when the thread
      // reaches its poll later.
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(stop_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (stop_fd_ >= 0) ::close(stop_fd_);
  }
  BusWatch(const BusWatch&) = delete;
  BusWatch& operator=(const BusWatch&) = delete;

  // The frame thread served the bus: look again.
  void served() {
    {
      const std::lock_guard lock(mutex_);
      waiting_ = false;
    }
    served_.notify_all();
  }

 private:
  // Each round asks the default context for its descriptors, lets go of the context, and polls
  // them with no lock held, so the frame thread can take the context at any moment. After a wake
  // the loop rests until `served`.
  void watch() {
    GMainContext* context = g_main_context_default();
    std::vector<GPollFD> fds(8);
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Until the frame thread has served the bus its descriptors stay readable, and polling
        // them again would return at once and wake the loop over and over.
        served_.wait(lock, [this] { return stopping_ || !waiting_; });
        if (stopping_) return;
      }
      gint timeout = -1;
      gint count = 0;
      // Fails while another thread owns the context. `count` then stays 0, so the poll below
      // watches just the stop descriptor for 5 ms before the next try.
      if (g_main_context_acquire(context) == FALSE) {
        // The frame thread is serving right now.
        timeout = 5;
      } else {
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        // One slot is held back, so a count that reaches the vector's size means the list did not
        // fit. With 8 slots and 10 descriptors, the first query stores 7 and returns 10; the
        // vector grows to 11 and the second query gets them all.
        count = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()) - 1);
        if (count >= static_cast<gint>(fds.size())) {
          fds.resize(static_cast<std::size_t>(count) + 1);
          count = g_main_context_query(context, priority, &timeout, fds.data(), count);
        }
        // Released before the poll: holding it while asleep would keep the frame thread from
        // dispatching.
        g_main_context_release(context);
        // A source that is always due would otherwise wake the frame loop without pause.
        if (timeout >= 0) timeout = std::max(timeout, 10);
      }
      std::vector<pollfd> polled;
      polled.reserve(static_cast<std::size_t>(count) + 1);
      for (gint i = 0; i < count; ++i) {
        polled.push_back(pollfd{fds[static_cast<std::size_t>(i)].fd, static_cast<short>(fds[static_cast<std::size_t>(i)].events), 0});
      }
      // Goes last, so that `back()` finds it however many descriptors the context has.
      polled.push_back(pollfd{stop_fd_, POLLIN, 0});
      // Returns 0 when the context's own timeout ran out. With descriptors in the list that goes
      // on to the wake as well, because a timed source is then due for `iterate`.
      const int ready = ::poll(polled.data(), polled.size(), timeout);
      if ((polled.back().revents & POLLIN) != 0) return;
      if (count == 0 && ready == 0) continue;  // only waited for the frame thread to finish serving
      {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // Set before the wake: the frame thread may run `iterate` before `wake_` returns, and
        // setting the flag afterwards would undo its `served` and leave the watcher asleep.
        waiting_ = true;
      }
      // Called on the watcher's thread and without the mutex, which `served` needs on the other
      // side.
      wake_();
    }
  }

  std::function<void()> wake_;
  int stop_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable served_;
  // True from a wake until the next `served`; guarded by `mutex_`, as is `stopping_`.
  bool waiting_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The bridge's state, used from the frame thread; the watcher gets nothing of it but a copy of the
// wake callback.
struct Bridge::Impl {
  Options options;
  std::unique_ptr<BusWatch> watch{};
  // The application object, the parent of every window's root. The bridge holds one reference from
  // `start` until its destructor.
  AtkObject* app = nullptr;
  // Ordered, because a window's position in this map is its child index under the application;
  // counting, fetching and the add signal all rely on the same order.
  std::map<ViewportId, Window> windows{};
  // Requests in order of arrival, until `take_events` fetches them or `remove` discards them.
  std::map<ViewportId, std::vector<gui::Event>> pending{};
  std::map<guint, std::pair<guint, gulong>> listeners{};  // listener id -> signal, emission hook
  // Starts at 1, since `util_add_listener` returns 0 when it could not listen.
  guint next_listener = 1;

  Window* window(ViewportId v) {
    auto it = windows.find(v);
    return it == windows.end() ? nullptr : &it->second;
  }
  Entry* find(ViewportId v, NodeId id) {
    Window* w = window(v);
    return w == nullptr ? nullptr : w->find(id);
  }

  std::vector<NodeId> exposed_children(Window& w, NodeId id, std::unordered_set<std::uint64_t>& seen);
  std::vector<NodeId> exposed_children(Window& w, NodeId id) {
    // Starts with the node itself, so a tree that loops back to it does not list it as its own
    // descendant.
    std::unordered_set<std::uint64_t> seen{id.value};
    return exposed_children(w, id, seen);
  }
  // As `exposed_children`, kept in the node's entry: a window's nodes do not change once stored.
  const std::vector<NodeId>& kids_of(Window& w, NodeId id) {
    // Lets an unknown node be answered by reference as well; it stays empty.
    static const std::vector<NodeId> none;
    Entry* e = w.find(id);
    if (e == nullptr) return none;
    if (!e->kids_known) {
      e->kids = exposed_children(w, id);
      e->kids_known = true;
    }
    return e->kids;
  }
  void expose(Window& w);
  AtkObject* object_for(ViewportId v, NodeId id);
  std::string text_of(Window& w, const Entry& e);
  // A half-open range: in "see here" a link on "here" has start 4 and end 8.
  struct LinkSpan {
    NodeId id;
    std::size_t start = 0;  // characters of the text
    std::size_t end = 0;
  };
  // The links a text holds, directly or in its runs, in reading order, each with the characters
  // of the text it covers.
  std::vector<LinkSpan> links_of(Window& w, const Entry& e);
  // Queued before the callback runs, so a frame loop that reads its events right away finds the
  // request.
  void request(ViewportId v, ActionRequest r) {
    pending[v].emplace_back(gui::event::AccessibilityAction{std::move(r)});
    if (options.on_request) options.on_request();
  }
  void drop(AtkObject* object);
  void emit_changes(ViewportId v, Window& old, Window& now);
};

namespace {

// Set by `start` and cleared at the end of the destructor. Clients of ATK may hold objects longer
// than that, so callbacks test it for null before use.
Bridge::Impl* g_impl = nullptr;  // ATK's callbacks carry no user data

GType node_base_type();
GType node_type(unsigned ifaces);

// The pointers lead into the stored tree and hold for the callback at hand; the next `update` or
// `remove` of the viewport ends them.
struct Found {
  ViewportId viewport;
  Window* window;
  Entry* entry;
};

// Maps an ATK object back to its entry. An object of a stopped bridge, a dropped node, a closed
// window or a node no longer exposed gives none, and the callbacks turn that into null, 0 or
// DEFUNCT.
std::optional<Found> found(gpointer obj) {
  auto* n = reinterpret_cast<GuiNode*>(obj);
  if (g_impl == nullptr || n->defunct) return std::nullopt;
  const ViewportId v = ViewportId::from_hash(n->viewport);
  Window* w = g_impl->window(v);
  if (w == nullptr) return std::nullopt;
  Entry* e = w->find(NodeId{n->id});
  if (e == nullptr || !e->exposed) return std::nullopt;
  return Found{v, w, e};
}

// The node as one that takes requests: none behind the modal layer, which refuses them all.
std::optional<Found> taking(gpointer obj) {
  auto f = found(obj);
  // Just the callbacks that ask for a change go through here; name, text and bounds of an inert
  // node can still be read through `found`.
  if (f && f->entry->node.inert) return std::nullopt;
  return f;
}

}  // namespace

// Lists the nearest exposed descendants in reading order, putting the contents of text runs and
// transparent containers in their place: children [container [A, B], C] come out as [A, B, C].
// `seen` is shared by the whole recursion.
std::vector<NodeId> Bridge::Impl::exposed_children(Window& w, NodeId id, std::unordered_set<std::uint64_t>& seen) {
  std::vector<NodeId> out;
  Entry* e = w.find(id);
  if (e == nullptr) return out;
  for (NodeId c : e->node.children) {
    Entry* ce = w.find(c);
    // A hidden node takes its whole subtree with it, as the walk does not enter it. A node met a
    // second time is skipped, which also ends the recursion on a cyclic tree.
    if (ce == nullptr || ce->node.hidden || !seen.insert(c.value).second) continue;
    // A text run is read through its text's interface, but the links it holds are objects of
    // their own, children of the text.
    if (ce->node.role == Role::TextRun || transparent(ce->node)) {
      for (NodeId g : exposed_children(w, c, seen)) out.push_back(g);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Walks down from the root and marks what the bus may see, filling each entry's parent and child
// list on the way. It runs before the window is stored, and `found`, `object_for` and
// `emit_changes` build on its marks.
void Bridge::Impl::expose(Window& w) {
  for (auto& [id, e] : w.nodes) {
    e.exposed = false;
    e.shown = false;
    e.exposed_parent.reset();
    e.kids.clear();
    e.kids_known = false;
  }
  Entry* root = w.find(w.root);
  // Without its root node the window exposes nothing, and `object_for` has no object to give for
  // it.
  if (root == nullptr) return;
  root->exposed = true;
  root->shown = true;
  std::vector<NodeId> stack{w.root};
  while (!stack.empty()) {
    const NodeId p = stack.back();
    stack.pop_back();
    const bool shown = w.find(p)->shown;
    for (NodeId c : kids_of(w, p)) {
      Entry* ce = w.find(c);
      // A node listed under two parents keeps the one walked first; the test also ends the walk on
      // a cycle.
      if (ce->exposed) continue;
      ce->exposed = true;
      // Handed down from parent to child, so one offscreen node on the way makes everything
      // exposed below it not shown, even a child not marked offscreen itself.
      ce->shown = shown && !ce->node.offscreen;
      ce->exposed_parent = p;
      stack.push_back(c);
    }
  }
}

// Returns the node's object, made on the first request. The pointer is borrowed: the entry keeps
// the reference, and a callback that must give one to its caller takes another. Null for a node
// that is not exposed.
AtkObject* Bridge::Impl::object_for(ViewportId v, NodeId id) {
  Entry* e = find(v, id);
  if (e == nullptr || !e->exposed) return nullptr;
  if (e->object == nullptr) {
    // The interfaces belong to the GType and cannot change on a living object, which is why
    // `update` carries an object over just when the mask stayed the same.
    auto* n = static_cast<GuiNode*>(g_object_new(node_type(e->ifaces), nullptr));
    n->viewport = v.value();
    n->id = id.value;
    e->object = ATK_OBJECT(n);
  }
  return e->object;
}

// Takes the node's value, else its text runs joined, else its label. A field skips the label, so
// that an empty field reads as empty and not as its caption.
std::string Bridge::Impl::text_of(Window& w, const Entry& e) {
  std::string text;
  if (e.node.value) {
    text = *e.node.value;
  } else {
    for (NodeId c : e.node.children) {
      Entry* ce = w.find(c);
      if (ce != nullptr && ce->node.role == Role::TextRun && ce->node.value) text += *ce->node.value;
    }
    if (text.empty() && !is_entry_role(e.node.role) && e.node.label) return *e.node.label;
  }
  if (e.node.role == Role::PasswordInput) {
    std::string dots;
    // One bullet per character keeps offsets and length as in the real text: "abc" becomes three
    // bullets, nine bytes long.
    for (std::size_t i = char_count(text); i > 0; --i) dots += "\xE2\x80\xA2";
    return dots;
  }
  return text;
}

// Places each link by searching the holder's text for the link's label, from the end of the link
// before. In "here or here" with two links "here", the first covers 0 to 4; the search goes on
// from 4 and finds the second at 8, covering 8 to 12.
std::vector<Bridge::Impl::LinkSpan> Bridge::Impl::links_of(Window& w, const Entry& e) {
  std::vector<LinkSpan> out;
  // The text of a password is dots, in which a label cannot be placed.
  if (e.node.role == Role::PasswordInput) return out;
  const std::string text = text_of(w, e);
  std::size_t from = 0;  // bytes of the text
  std::size_t run_start = 0;
  const auto take = [&](NodeId id, const Entry& link) {
    const std::string label = link.node.label.value_or("");
    std::size_t at = label.empty() ? std::string::npos : text.find(label, from);
    std::size_t len = label.size();
    // A link without a label, or with one the text lacks, still counts: it gets an empty range
    // where the search stood, so the number of links does not depend on the match.
    if (at == std::string::npos) {
      at = from;
      len = 0;
    }
    // The search works in bytes while the span counts characters: in "é x" the "x" is at byte 3
    // but at character 2.
    const std::size_t start = char_count(text.substr(0, at));
    out.push_back({id, start, start + char_count(text.substr(at, len))});
    from = at + len;
  };
  const auto link_child = [&](NodeId c) -> const Entry* {
    const Entry* ce = w.find(c);
    return ce != nullptr && !ce->node.hidden && ce->node.url ? ce : nullptr;
  };
  for (NodeId c : e.node.children) {
    const Entry* ce = w.find(c);
    if (ce == nullptr || ce->node.hidden) continue;
    if (ce->node.role == Role::TextRun) {
      // A link in a run lies within that run's characters.
      from = std::max(from, run_start);
      for (NodeId g : ce->node.children) {
        if (const Entry* l = link_child(g)) take(g, *l);
      }
      // The run's bytes count just when the text is made of the runs. If the node has a value of
      // its own, `text_of` returns that, and run lengths say nothing about positions in it.
      if (!e.node.value && ce->node.value) run_start += ce->node.value->size();
      continue;
    }
    if (const Entry* l = link_child(c)) take(c, *l);
  }
  return out;
}

void Bridge::Impl::drop(AtkObject* object) {
  auto* n = reinterpret_cast<GuiNode*>(object);
  // Marked first, so a listener that asks the object something during the signal already gets the
  // answers of a dead one. Last goes the bridge's own reference; the object lives on while others
  // hold theirs.
  n->defunct = TRUE;
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

namespace {

// ---- AtkObject ----

const gchar* node_get_name(AtkObject* obj) {
  // The sources in order: own label, the text of a label, heading or paragraph, the application
  // name for a window, then the first caption that has a label or value. The strings belong to the
  // stored tree and last as long as it does.
  auto f = found(obj);
  if (!f) return nullptr;
  const auto& n = f->entry->node;
  if (n.label && !n.label->empty()) return n.label->c_str();
  if ((n.role == Role::Label || n.role == Role::Heading || n.role == Role::Paragraph) && n.value) return n.value->c_str();
  if (f->entry->node.role == Role::Window) return g_impl->options.application_name.c_str();
  // A control named by its caption (a combo box by its row's label) takes the caption's name, as
  // screen readers read it.
  for (const NodeId by : n.labelled_by) {
    const Entry* caption = f->window->find(by);
    if (caption == nullptr) continue;
    if (caption->node.label && !caption->node.label->empty()) return caption->node.label->c_str();
    if (caption->node.value && !caption->node.value->empty()) return caption->node.value->c_str();
  }
  return nullptr;
}

const gchar* node_get_description(AtkObject* obj) {
  auto f = found(obj);
  if (!f || !f->entry->node.description) return nullptr;
  return f->entry->node.description->c_str();
}

// The parent is borrowed, as ATK expects here. A node without an exposed parent is the window's
// root, which hangs under the application object.
AtkObject* node_get_parent(AtkObject* obj) {
  auto f = found(obj);
  if (!f) return nullptr;
  if (!f->entry->exposed_parent) return g_impl->app;
  return g_impl->object_for(f->viewport, *f->entry->exposed_parent);
}

gint node_get_n_children(AtkObject* obj) {
  auto f = found(obj);
  if (!f) return 0;
  return static_cast<gint>(g_impl->kids_of(*f->window, NodeId{reinterpret_cast<GuiNode*>(obj)->id}).size());
}

// Makes the child's object if needed and adds a reference, which the caller releases. An index out
// of range gives null.
AtkObject* node_ref_child(AtkObject* obj, gint i) {
  auto f = found(obj);
  if (!f || i < 0) return nullptr;
  const auto& kids = g_impl->kids_of(*f->window, NodeId{reinterpret_cast<GuiNode*>(obj)->id});
  if (static_cast<std::size_t>(i) >= kids.size()) return nullptr;
  AtkObject* child = g_impl->object_for(f->viewport, kids[static_cast<std::size_t>(i)]);
  return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// Must agree with the order `app_ref_child` and `node_ref_child` hand children out in: a window is
// counted in the map of windows, another node in its parent's exposed children.
gint node_get_index_in_parent(AtkObject* obj) {
  auto f = found(obj);
  if (!f) return -1;
  const NodeId me{reinterpret_cast<GuiNode*>(obj)->id};
  if (!f->entry->exposed_parent) {
    gint i = 0;
    for (const auto& [v, w] : g_impl->windows) {
      if (v == f->viewport) return i;
      ++i;
    }
    return -1;
  }
  const auto& kids = g_impl->kids_of(*f->window, *f->entry->exposed_parent);
  auto it = std::find(kids.begin(), kids.end(), me);
  return it == kids.end() ? -1 : static_cast<gint>(it - kids.begin());
}

AtkRole node_get_role(AtkObject* obj) {
  auto f = found(obj);
  return f ? atk_role(f->entry->node.role) : ATK_ROLE_INVALID;
}

// Used both for answering a client and, on the old and new entry, for finding what changed, so the
// states read and the states announced cannot drift apart. Focus and root are arguments because
// they belong to the window, not to the entry.
void fill_states(AtkStateSet* set, const Entry& e, bool focused, bool root) {
  const AccessNode& n = e.node;
  // A node scrolled out of its view is there to be reached, not seen; one behind the modal layer
  // is neither seen nor reached.
  if (e.shown && !n.inert) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  if (!n.disabled && !n.inert) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (n.has_action(Action::Focus) && !n.inert) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  // The root is never reported as focused, even when the tree's focus names it; it carries ACTIVE
  // instead. `emit_changes` leaves the root out of its focus notice for the same reason.
  if (focused && !root) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (root) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  // Having the property and its value are two states: a box switched off is CHECKABLE alone, a
  // mixed one CHECKABLE and INDETERMINATE. Selection and expansion below follow the same pattern.
  if (n.toggled) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (*n.toggled == gui::access::Toggled::True) atk_state_set_add_state(set, ATK_STATE_CHECKED);
    if (*n.toggled == gui::access::Toggled::Mixed) atk_state_set_add_state(set, ATK_STATE_INDETERMINATE);
  }
  if (n.selected) {
    atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
    if (*n.selected) atk_state_set_add_state(set, ATK_STATE_SELECTED);
  }
  if (n.expanded) {
    atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    if (*n.expanded) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
  }
  if (is_entry_role(n.role)) {
    if (!n.read_only && !n.disabled && !n.inert) atk_state_set_add_state(set, ATK_STATE_EDITABLE);
    atk_state_set_add_state(set, n.role == Role::MultilineTextInput ? ATK_STATE_MULTI_LINE : ATK_STATE_SINGLE_LINE);
  }
  if (n.read_only) atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
  if (n.required) atk_state_set_add_state(set, ATK_STATE_REQUIRED);
  if (n.invalid) atk_state_set_add_state(set, ATK_STATE_INVALID_ENTRY);
  if (n.busy) atk_state_set_add_state(set, ATK_STATE_BUSY);
  if (n.modal) atk_state_set_add_state(set, ATK_STATE_MODAL);
  if (n.has_popup) atk_state_set_add_state(set, ATK_STATE_HAS_POPUP);
}

AtkStateSet* node_ref_state_set(AtkObject* obj) {
  AtkStateSet* set = atk_state_set_new();
  auto f = found(obj);
  if (!f) {
    // A node that is gone answers with this one state and no others, which is how a client learns
    // to let go of the object.
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const NodeId me{reinterpret_cast<GuiNode*>(obj)->id};
  fill_states(set, *f->entry, f->window->focus == me, me == f->window->root);
  return set;
}

AtkRelationSet* node_ref_relation_set(AtkObject* obj) {
  AtkRelationSet* set = atk_relation_set_new();
  auto f = found(obj);
  if (!f) return set;
  const auto& n = f->entry->node;
  for (auto [list, type] : {std::pair{&n.labelled_by, ATK_RELATION_LABELLED_BY},
                            {&n.described_by, ATK_RELATION_DESCRIBED_BY},
                            {&n.controls, ATK_RELATION_CONTROLLER_FOR},
                            {&n.flow_to, ATK_RELATION_FLOWS_TO}}) {
    std::vector<AtkObject*> targets;
    for (NodeId t : *list) {
      // Targets that are not exposed have no object and are left out; if none remains, the
      // relation is not added at all.
      if (AtkObject* o = g_impl->object_for(f->viewport, t)) targets.push_back(o);
    }
    if (targets.empty()) continue;
    AtkRelation* rel = atk_relation_new(targets.data(), static_cast<gint>(targets.size()), type);
    atk_relation_set_add(set, rel);
    // The set took a reference of its own, so the one from `atk_relation_new` is released here.
    g_object_unref(rel);
  }
  return set;
}

// Allocated with GLib's functions because the receiver frees the set with them. The new item
// becomes the head of the list, so the return value must replace the caller's pointer.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const std::string& value) {
  auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  a->name = g_strdup(name);
  a->value = g_strdup(value.c_str());
  return g_slist_prepend(set, a);
}

AtkAttributeSet* node_get_attributes(AtkObject* obj) {
  // Null is GLib's empty list, so a gone node simply has no attributes.
  AtkAttributeSet* set = nullptr;
  auto f = found(obj);
  if (!f) return set;
  const auto& n = f->entry->node;
  set = add_attribute(set, "toolkit", g_impl->options.toolkit_name);
  if (n.placeholder) set = add_attribute(set, "placeholder-text", *n.placeholder);
  if (n.keyboard_shortcut) set = add_attribute(set, "keyshortcuts", *n.keyboard_shortcut);
  if (n.level) set = add_attribute(set, "level", std::to_string(*n.level));
  // Nodes count set positions from 0; assistive technologies read "posinset" from 1.
  if (n.position_in_set) set = add_attribute(set, "posinset", std::to_string(*n.position_in_set + 1));
  if (n.size_of_set) set = add_attribute(set, "setsize", std::to_string(*n.size_of_set));
  if (n.sort_direction) {
    // Indexed by the enumerator's number: the names must keep the enum's order, and a new
    // enumerator needs a name here.
    static constexpr const char* SORT[] = {"ascending", "descending", "other"};
    set = add_attribute(set, "sort", SORT[static_cast<int>(*n.sort_direction)]);
  }
  if (n.current && *n.current != gui::access::Current::False) {
    // Also indexed by the enumerator's number. "false" is never sent, given the test above, but
    // keeps the others in their places.
    static constexpr const char* CURRENT[] = {"false", "true", "page", "step", "location", "date", "time"};
    set = add_attribute(set, "current", CURRENT[static_cast<int>(*n.current)]);
  }
  if (n.live && *n.live != gui::access::Live::Off) {
    const std::string how = *n.live == gui::access::Live::Assertive ? "assertive" : "polite";
    set = add_attribute(set, "live", how);
    set = add_attribute(set, "container-live", how);
  }
  if (n.live_atomic) {
    set = add_attribute(set, "atomic", "true");
    set = add_attribute(set, "container-atomic", "true");
  }
  return set;
}

// Runs inside `g_object_new`; `object_for` writes the real viewport and id right after, before
// anyone else gets the object.
void node_init(GTypeInstance* instance, gpointer /*klass*/) {
  auto* n = reinterpret_cast<GuiNode*>(instance);
  n->viewport = 0;
  n->id = 0;
  n->defunct = FALSE;
}

// Set on the base type alone: GObject copies a parent's class into a derived one, so the types
// `node_type` registers share these functions.
void node_class_init(gpointer klass, gpointer /*data*/) {
  auto* k = ATK_OBJECT_CLASS(klass);
  k->get_name = node_get_name;
  k->get_description = node_get_description;
  k->get_parent = node_get_parent;
  k->get_n_children = node_get_n_children;
  k->ref_child = node_ref_child;
  k->get_index_in_parent = node_get_index_in_parent;
  k->get_role = node_get_role;
  k->ref_state_set = node_ref_state_set;
  k->ref_relation_set = node_ref_relation_set;
  k->get_attributes = node_get_attributes;
}

// ---- AtkComponent ----

void component_get_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  *x = *y = *w = *h = 0;
  // The results are zeroed beforehand, so a gone node or one without bounds reports an empty
  // rectangle at 0.
  auto f = found(c);
  if (!f || !f->entry->node.bounds) return;
  const auto& b = *f->entry->node.bounds;
  // Bounds are in points, the window's origin is already in pixels, so only the bounds are scaled.
  // With x = 10, a scale of 2 and an origin at 100, the answer is 120 on the screen and 20
  // relative to the window.
  const float s = f->window->geometry.pixels_per_point;
  float ox = 0.0F;
  float oy = 0.0F;
  if (coords == ATK_XY_SCREEN) {
    ox = f->window->geometry.origin.x;
    oy = f->window->geometry.origin.y;
  }
  // Rounding an infinite or huge float to an integer has no defined result. Non-finite values
  // become 0, and the limit of 1e9 fits into a gint.
  auto px = [](float v) { return std::isfinite(v) ? static_cast<gint>(std::lround(std::clamp(v, -1e9F, 1e9F))) : 0; };
  *x = px(ox + b.min.x * s);
  *y = px(oy + b.min.y * s);
  *w = px(b.width() * s);
  *h = px(b.height() * s);
}

// TRUE means the request was queued; the focus moves when the toolkit handles it, and
// `emit_changes` reports the move with the tree that follows.
gboolean component_grab_focus(AtkComponent* c) {
  auto f = taking(c);
  if (!f || !f->entry->node.has_action(Action::Focus)) return FALSE;
  g_impl->request(f->viewport, {Action::Focus, NodeId{reinterpret_cast<GuiNode*>(c)->id}, std::nullopt});
  return TRUE;
}

// The wanted alignment is not passed on; whatever the type, the request is to bring the node into
// view.
gboolean component_scroll_to(AtkComponent* c, AtkScrollType /*type*/) {
  auto f = taking(c);
  if (!f) return FALSE;
  g_impl->request(f->viewport, {Action::ScrollIntoView, NodeId{reinterpret_cast<GuiNode*>(c)->id}, std::nullopt});
  return TRUE;
}

AtkLayer component_get_layer(AtkComponent* c) {
  auto f = found(c);
  return f && !f->entry->exposed_parent ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void component_init(gpointer iface, gpointer /*data*/) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = component_get_extents;
  i->grab_focus = component_grab_focus;
  i->scroll_to = component_scroll_to;
  i->get_layer = component_get_layer;
}

// ---- AtkAction ----

struct Offered {
  std::vector<std::pair<Action, const char*>> actions;
  // Point into the node's own list, so an `Offered` must not outlive the callback that made it.
  std::vector<const gui::access::CustomAction*> custom;
  std::size_t size() const { return actions.size() + custom.size(); }
};

// Fixes the numbering used for counting, naming and doing: standard actions first in the order of
// ACTION_NAMES, then the custom ones. A node with click, expand and one custom action has them at
// 0, 1 and 2. An inert node offers none.
Offered offered(const AccessNode& n) {
  Offered o;
  if (n.inert) return o;
  for (const auto& entry : ACTION_NAMES) {
    if (n.has_action(entry.first)) o.actions.push_back(entry);
  }
  for (const auto& c : n.custom_actions) o.custom.push_back(&c);
  return o;
}

gint action_get_n_actions(AtkAction* a) {
  auto f = found(a);
  return f ? static_cast<gint>(offered(f->entry->node).size()) : 0;
}

const gchar* action_get_name(AtkAction* a, gint i) {
  auto f = found(a);
  if (!f || i < 0) return nullptr;
  auto o = offered(f->entry->node);
  const auto k = static_cast<std::size_t>(i);
  if (k < o.actions.size()) return o.actions[k].second;
  if (k < o.size()) return o.custom[k - o.actions.size()]->description.c_str();
  return nullptr;
}

gboolean action_do_action(AtkAction* a, gint i) {
  auto f = taking(a);
  if (!f || i < 0) return FALSE;
  auto o = offered(f->entry->node);
  const auto k = static_cast<std::size_t>(i);
  // A disabled node takes nothing but the focus. (The bus has answered the client already: its
  // bridge replies before it asks.)
  if (f->entry->node.disabled && !(k < o.actions.size() && o.actions[k].first == Action::Focus)) return FALSE;
  const NodeId me{reinterpret_cast<GuiNode*>(a)->id};
  if (k < o.actions.size()) {
    g_impl->request(f->viewport, {o.actions[k].first, me, std::nullopt});
    return TRUE;
  }
  if (k < o.size()) {
    // Custom actions are told apart by their id in the request's data. With two standard actions,
    // index 2 is custom entry 0.
    g_impl->request(f->viewport, {Action::CustomAction, me, gui::access::ActionData{o.custom[k - o.actions.size()]->id}});
    return TRUE;
  }
  return FALSE;
}

// "mnemonic;sequence;shortcut" as ATK spells key bindings: the access key, pressed with Alt, and
// the node's keyboard shortcut.
const gchar* action_get_keybinding(AtkAction* a, gint i) {
  auto f = found(a);
  // The binding belongs to the node as a whole, so it is given with the first action alone.
  if (!f || i != 0) return nullptr;
  const auto& n = f->entry->node;
  if (!n.access_key && !n.keyboard_shortcut) return nullptr;
  // Access key "s" and shortcut "Ctrl+S" give "<Alt>s;;Ctrl+S"; the shortcut alone gives
  // ";;Ctrl+S". The middle field stays empty, but its separator must be there for the shortcut to
  // be read as the third.
  std::string binding;
  if (n.access_key && !n.access_key->empty()) binding = "<Alt>" + *n.access_key;
  binding += ";;";
  if (n.keyboard_shortcut) binding += *n.keyboard_shortcut;
  // ATK keeps the string; one per node, so that two nodes' bindings never share storage.
  f->entry->keybinding = std::move(binding);
  return f->entry->keybinding.c_str();
}

void action_init(gpointer iface, gpointer /*data*/) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->get_n_actions = action_get_n_actions;
  i->get_name = action_get_name;
  i->get_localized_name = action_get_name;
  i->do_action = action_do_action;
  i->get_keybinding = action_get_keybinding;
}

// ---- AtkHyperlinkImpl ----

// The hyperlink of a node with an address; like the node objects it carries only the node's key,
// so a link a client still holds after its node went reads as invalid.
struct GuiLink {
  // First, as in GuiNode, for the casts from AtkHyperlink.
  AtkHyperlink parent;
  std::uint64_t viewport;
  std::uint64_t id;
};
struct GuiLinkClass {
  AtkHyperlinkClass parent_class;
};

GType link_type();

// The counterpart of `found` for links, which also asks that the node still has its address. Links
// carry no defunct mark: one whose node returns under the same id reads as valid again.
const AccessNode* link_node(AtkHyperlink* link) {
  if (g_impl == nullptr) return nullptr;
  auto* l = reinterpret_cast<GuiLink*>(link);
  Window* w = g_impl->window(ViewportId::from_hash(l->viewport));
  const Entry* e = w != nullptr ? w->find(NodeId{l->id}) : nullptr;
  return e != nullptr && e->exposed && e->node.url ? &e->node : nullptr;
}

gchar* link_get_uri(AtkHyperlink* link, gint i) {
  const AccessNode* n = link_node(link);
  // There is one anchor, number 0. The address is copied, and the caller frees the copy.
  return n != nullptr && i == 0 ? g_strdup(n->url->c_str()) : nullptr;
}

AtkObject* link_get_object(AtkHyperlink* link, gint i) {
  if (link_node(link) == nullptr || i != 0) return nullptr;
  auto* l = reinterpret_cast<GuiLink*>(link);
  return g_impl->object_for(ViewportId::from_hash(l->viewport), NodeId{l->id});
}

gint link_get_n_anchors(AtkHyperlink* link) { return link_node(link) != nullptr ? 1 : 0; }
gboolean link_is_valid(AtkHyperlink* link) { return link_node(link) != nullptr ? TRUE : FALSE; }

// The characters a link covers: of the text holding it, else of its own name.
std::optional<std::pair<gint, gint>> link_range(AtkHyperlink* link) {
  const AccessNode* n = link_node(link);
  if (n == nullptr) return std::nullopt;
  auto* l = reinterpret_cast<GuiLink*>(link);
  Window* w = g_impl->window(ViewportId::from_hash(l->viewport));
  // `link_node` has just found both the window and the entry, so neither pointer is null here.
  const Entry* e = w->find(NodeId{l->id});
  if (e->exposed_parent) {
    // The link "here" inside the text "see here" answers 4 to 8; the same link in a holder without
    // hypertext answers 0 to 4, the length of its own label.
    if (const Entry* holder = w->find(*e->exposed_parent); holder != nullptr && (holder->ifaces & HYPERTEXT) != 0) {
      for (const auto& span : g_impl->links_of(*w, *holder)) {
        if (span.id.value == l->id) return std::pair{static_cast<gint>(span.start), static_cast<gint>(span.end)};
      }
    }
  }
  return std::pair{0, n->label ? static_cast<gint>(char_count(*n->label)) : 0};
}
gint link_get_start_index(AtkHyperlink* link) {
  const auto r = link_range(link);
  return r ? r->first : 0;
}
gint link_get_end_index(AtkHyperlink* link) {
  const auto r = link_range(link);
  return r ? r->second : 0;
}

void link_class_init(gpointer klass, gpointer /*data*/) {
  auto* k = ATK_HYPERLINK_CLASS(klass);
  k->get_uri = link_get_uri;
  k->get_object = link_get_object;
  k->get_n_anchors = link_get_n_anchors;
  k->is_valid = link_is_valid;
  k->get_start_index = link_get_start_index;
  k->get_end_index = link_get_end_index;
}

// One static type of the bridge; a class without its own class_init takes its parent's.
GType register_type(GType parent, const char* name, std::size_t class_size, GClassInitFunc class_init,
                    std::size_t instance_size, GInstanceInitFunc instance_init = nullptr) {
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(class_size);
  info.class_init = class_init;
  info.instance_size = static_cast<guint16>(instance_size);
  info.instance_init = instance_init;
  // A static type stays registered for the life of the process, and its name can be registered
  // once, so each caller keeps the returned type and does not come here twice for it.
  return g_type_register_static(parent, name, &info, GTypeFlags{});
}

GType link_type() {
  static const GType type =
      register_type(ATK_TYPE_HYPERLINK, "GuiAtspiLink", sizeof(GuiLinkClass), link_class_init, sizeof(GuiLink));
  return type;
}

// Makes a new link on each call, which the caller owns. The key is copied without looking the node
// up; if the node is gone, `link_node` finds out when the link is used.
AtkHyperlink* hyperlink_impl_get_hyperlink(AtkHyperlinkImpl* impl) {
  auto* node = reinterpret_cast<GuiNode*>(impl);
  auto* link = static_cast<GuiLink*>(g_object_new(link_type(), nullptr));
  link->viewport = node->viewport;
  link->id = node->id;
  return ATK_HYPERLINK(link);
}

void hyperlink_impl_init(gpointer iface, gpointer /*data*/) {
  static_cast<AtkHyperlinkImplIface*>(iface)->get_hyperlink = hyperlink_impl_get_hyperlink;
}

// ---- AtkHypertext ----

// A text holding links hands out one hyperlink per link, made on each request like ATK's own
// widgets do; the caller owns it.
gint hypertext_get_n_links(AtkHypertext* text) {
  auto f = found(text);
  return f ? static_cast<gint>(g_impl->links_of(*f->window, *f->entry).size()) : 0;
}

AtkHyperlink* hypertext_get_link(AtkHypertext* text, gint i) {
  auto f = found(text);
  if (!f || i < 0) return nullptr;
  // Worked out anew from the current tree on each call, so an index a client kept from an earlier
  // tree may name another link or none.
  const auto links = g_impl->links_of(*f->window, *f->entry);
  if (static_cast<std::size_t>(i) >= links.size()) return nullptr;
  auto* link = static_cast<GuiLink*>(g_object_new(link_type(), nullptr));
  link->viewport = f->viewport.value();
  link->id = links[static_cast<std::size_t>(i)].id.value;
  return ATK_HYPERLINK(link);
}

gint hypertext_get_link_index(AtkHypertext* text, gint char_index) {
  auto f = found(text);
  if (!f || char_index < 0) return -1;
  const auto links = g_impl->links_of(*f->window, *f->entry);
  const auto at = static_cast<std::size_t>(char_index);
  for (std::size_t i = 0; i < links.size(); ++i) {
    // The end is not part of the link: for a link from 4 to 8, offset 7 is inside and 8 is not. A
    // link with an empty range never matches.
    if (links[i].start <= at && at < links[i].end) return static_cast<gint>(i);
  }
  return -1;
}

void hypertext_init(gpointer iface, gpointer /*data*/) {
  auto* i = static_cast<AtkHypertextIface*>(iface);
  i->get_link = hypertext_get_link;
  i->get_n_links = hypertext_get_n_links;
  i->get_link_index = hypertext_get_link_index;
}

// ---- AtkText ----

std::string text_of(const Found& f) { return g_impl->text_of(*f.window, *f.entry); }

// The text position of a character offset: inside a run when the text is made of runs.
std::optional<gui::access::TextPosition> position_at(const Found& f, NodeId me, gint offset) {
  if (offset < 0) return std::nullopt;
  auto off = static_cast<std::size_t>(offset);
  // With runs of 3 and 4 characters, offset 2 is index 2 in the first run, 5 is index 2 in the
  // second, 7 is the end of the second, and 8 gives none.
  std::size_t at = 0;
  bool runs = false;
  for (NodeId c : f.entry->node.children) {
    Entry* ce = f.window->find(c);
    if (ce == nullptr || ce->node.role != Role::TextRun) continue;
    runs = true;
    // The run's length in characters: the number of listed character lengths if there are any,
    // else counted from its value. `offset_of` must measure the same way, or positions would not
    // survive the way there and back.
    const std::size_t len = !ce->node.character_lengths.empty() ? ce->node.character_lengths.size()
                            : ce->node.value                    ? char_count(*ce->node.value)
                                                                : 0;
    // An offset on the border of two runs goes to the end of the earlier one: 3 is index 3 of the
    // first run, not index 0 of the second.
    if (off <= at + len) return gui::access::TextPosition{c, off - at};
    at += len;
  }
  if (runs) return std::nullopt;
  // The length itself is allowed, since the caret can stand behind the last character.
  if (off > char_count(text_of(f))) return std::nullopt;
  return gui::access::TextPosition{me, off};
}

// The reverse of `position_at`: a position in the node itself is the offset already, one in a run
// adds the lengths of the runs before it. Index 2 in the second run after one of 3 characters
// gives 5. A position in any other node gives none.
std::optional<gint> offset_of(const Found& f, NodeId me, const gui::access::TextPosition& p) {
  if (p.node == me) return static_cast<gint>(p.character_index);
  std::size_t at = 0;
  for (NodeId c : f.entry->node.children) {
    Entry* ce = f.window->find(c);
    if (ce == nullptr || ce->node.role != Role::TextRun) continue;
    if (c == p.node) return static_cast<gint>(at + p.character_index);
    at += !ce->node.character_lengths.empty() ? ce->node.character_lengths.size()
          : ce->node.value                    ? char_count(*ce->node.value)
                                              : 0;
  }
  return std::nullopt;
}

// Takes any range a client sends: both ends are brought into the text, a negative end means the
// end of the text, and an end before the start gives an empty string. "hello" from 1 to 3 is "el".
// The caller frees the result.
gchar* text_slice(const std::string& text, gint start, gint end) {
  const auto len = static_cast<glong>(char_count(text));
  glong s = std::clamp<glong>(start, 0, len);
  glong e = end < 0 ? len : std::clamp<glong>(end, s, len);
  return g_utf8_substring(text.c_str(), s, e);
}

gchar* text_get_text(AtkText* t, gint start, gint end) {
  auto f = found(t);
  return f ? text_slice(text_of(*f), start, end) : g_strdup("");
}

gint text_get_character_count(AtkText* t) {
  auto f = found(t);
  return f ? static_cast<gint>(char_count(text_of(*f))) : 0;
}

gunichar text_get_character_at_offset(AtkText* t, gint offset) {
  auto f = found(t);
  if (!f) return 0;
  const auto text = text_of(*f);
  // Tested before stepping to the offset, because GLib's pointer arithmetic does not stop at the
  // end of the string.
  if (offset < 0 || static_cast<std::size_t>(offset) >= char_count(text)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

gint text_get_caret_offset(AtkText* t) {
  auto f = found(t);
  // The caret is the moving end of the selection, its focus; -1 says there is none.
  if (!f || !f->entry->node.text_selection) return -1;
  return offset_of(*f, NodeId{reinterpret_cast<GuiNode*>(t)->id}, f->entry->node.text_selection->focus).value_or(-1);
}

// Both ends must map to a position or nothing is requested. The start becomes the anchor and the
// end the focus, in the order given; with equal ends this just places the caret, as
// `text_set_caret_offset` uses it.
gboolean select_range(AtkText* t, gint start, gint end) {
  auto f = taking(t);
  if (!f) return FALSE;
  const NodeId me{reinterpret_cast<GuiNode*>(t)->id};
  auto a = position_at(*f, me, start);
  auto b = position_at(*f, me, end);
  if (!a || !b) return FALSE;
  g_impl->request(f->viewport, {Action::SetTextSelection, me, gui::access::ActionData{gui::access::TextSelection{*a, *b}}});
  return TRUE;
}

gboolean text_set_caret_offset(AtkText* t, gint offset) { return select_range(t, offset, offset); }

gint text_get_n_selections(AtkText* t) {
  auto f = found(t);
  if (!f || !f->entry->node.text_selection) return 0;
  const auto& s = *f->entry->node.text_selection;
  // A selection whose ends meet is a caret and does not count.
  return s.anchor == s.focus ? 0 : 1;
}

gchar* text_get_selection(AtkText* t, gint n, gint* start, gint* end) {
  *start = *end = 0;
  auto f = found(t);
  if (!f || n != 0 || !f->entry->node.text_selection) return nullptr;
  const NodeId me{reinterpret_cast<GuiNode*>(t)->id};
  // The anchor lies behind the focus when the text was selected backwards, while ATK wants the
  // range in order: anchor 7 and focus 3 are reported as 3 to 7.
  auto a = offset_of(*f, me, f->entry->node.text_selection->anchor);
  auto b = offset_of(*f, me, f->entry->node.text_selection->focus);
  if (!a || !b) return nullptr;
  *start = std::min(*a, *b);
  *end = std::max(*a, *b);
  return text_slice(text_of(*f), *start, *end);
}

gboolean text_set_selection(AtkText* t, gint n, gint start, gint end) { return n == 0 && select_range(t, start, end); }
// A node has one selection at most, so adding a range asks for the same thing as setting it.
gboolean text_add_selection(AtkText* t, gint start, gint end) { return select_range(t, start, end); }

gchar* text_get_string_at_offset(AtkText* t, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  *start = *end = 0;
  auto f = found(t);
  if (!f) return g_strdup("");
  const auto text = text_of(*f);
  const auto len = static_cast<gint>(char_count(text));
  if (offset < 0 || offset > len) return g_strdup("");
  // Characters and words are cut out; for any other granularity the start stays 0 and the whole
  // text is returned. A character asked for at the very end is an empty string.
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = offset;
    *end = std::min(offset + 1, len);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    auto at = [&](gint i) { return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), i)); };
    // Goes back to the character after the nearest space, then forward to the next one. In "one
    // two" offset 5 gives 4 to 7, "two"; offset 3, the space itself, gives the word before it, 0
    // to 3.
    gint s = std::min(offset, len);
    while (s > 0 && !g_unichar_isspace(at(s - 1))) --s;
    gint e = s;
    while (e < len && !g_unichar_isspace(at(e))) ++e;
    *start = s;
    *end = e;
  } else {
    *end = len;
  }
  return text_slice(text, *start, *end);
}

void text_init(gpointer iface, gpointer /*data*/) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = text_get_text;
  i->get_character_count = text_get_character_count;
  i->get_character_at_offset = text_get_character_at_offset;
  i->get_caret_offset = text_get_caret_offset;
  i->set_caret_offset = text_set_caret_offset;
  i->get_n_selections = text_get_n_selections;
  i->get_selection = text_get_selection;
  i->set_selection = text_set_selection;
  i->add_selection = text_add_selection;
  i->get_string_at_offset = text_get_string_at_offset;
}

// ---- AtkEditableText ----

// A number written out in full, with nothing around it but spaces; none for anything else.
std::optional<double> number_in(std::string_view text) {
  // Surrounding blanks and a leading plus sign are taken off, the latter because `from_chars` does
  // not accept one. " +2.5 " gives 2.5.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use up the whole text, so "2.5 kg" is refused; "inf" and "nan" do parse and are
  // refused as not finite.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Any program on the session bus may call this: the text is cut to the bound of every node before
// it is copied, and a node that holds a number takes only a number, handed on as one.
void editable_set_text_contents(AtkEditableText* t, const gchar* text) {
  auto f = taking(t);
  if (!f || text == nullptr) return;
  const NodeId me{reinterpret_cast<GuiNode*>(t)->id};
  const std::string_view given(text);
  const std::string_view kept = given.substr(0, gui::access::text_bound(given));
  if (f->entry->node.holds_number()) {
    // A text that had to be cut is not read as a number: its first digits would be a different
    // number from the one given.
    const auto number = kept.size() == given.size() ? number_in(kept) : std::nullopt;
    if (number) g_impl->request(f->viewport, {Action::SetValue, me, gui::access::ActionData{*number}});
    return;
  }
  // Refused without an answer, as this call has no result to return.
  if (!tovrin_i18n::utf8::valid(kept)) return;
  g_impl->request(f->viewport, {Action::SetValue, me, gui::access::ActionData{std::string(kept)}});
}

void editable_init(gpointer iface, gpointer /*data*/) {
  static_cast<AtkEditableTextIface*>(iface)->set_text_contents = editable_set_text_contents;
}

// ---- AtkValue ----

void value_get_value_and_text(AtkValue* v, gdouble* value, gchar** text) {
  auto f = found(v);
  // Either result pointer may be null when the caller wants just the other one.
  if (value != nullptr) *value = f && f->entry->node.numeric_value ? *f->entry->node.numeric_value : 0.0;
  if (text != nullptr) {
    // The written value of a password is withheld here too, where `text_of` would not stand
    // between it and the client.
    const bool shown = f && f->entry->node.value && f->entry->node.role != Role::PasswordInput;
    *text = shown ? g_strdup(f->entry->node.value->c_str()) : nullptr;
  }
}

AtkRange* value_get_range(AtkValue* v) {
  auto f = found(v);
  // A range needs both bounds; with one missing, none is reported. The caller frees the range.
  if (!f || !f->entry->node.min_numeric_value || !f->entry->node.max_numeric_value) return nullptr;
  return atk_range_new(*f->entry->node.min_numeric_value, *f->entry->node.max_numeric_value, nullptr);
}

gdouble value_get_increment(AtkValue* v) {
  auto f = found(v);
  return f && f->entry->node.numeric_value_step ? *f->entry->node.numeric_value_step : 0.0;
}

void value_set_value(AtkValue* v, gdouble value) {
  auto f = taking(v);
  // Infinity and NaN are dropped, so a number that reaches the request queue from here is finite.
  if (!f || !std::isfinite(value)) return;
  g_impl->request(f->viewport, {Action::SetValue, NodeId{reinterpret_cast<GuiNode*>(v)->id}, gui::access::ActionData{value}});
}

void value_init(gpointer iface, gpointer /*data*/) {
  auto* i = static_cast<AtkValueIface*>(iface);
  i->get_value_and_text = value_get_value_and_text;
  i->get_range = value_get_range;
  i->get_increment = value_get_increment;
  i->set_value = value_set_value;
}

// ---- Types ----

GType node_base_type() {
  // The static initialiser registers the type once. The component interface is added to this base,
  // so every node has a place on the screen whatever its mask.
  static const GType type = [] {
    const GType t = register_type(ATK_TYPE_OBJECT, "GuiAtspiNode", sizeof(GuiNodeClass), node_class_init,
                                  sizeof(GuiNode), node_init);
    const GInterfaceInfo component{component_init, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    return t;
  }();
  return type;
}

// Registers a type for a mask when it is first needed, named after the mask: ACTION, TEXT and
// EDITABLE give "GuiAtspiNode7". A mask beyond the table makes `at` throw.
GType node_type(unsigned ifaces) {
  static std::array<GType, IFACE_COMBINATIONS> types{};
  GType& type = types.at(ifaces);
  // 0 is no valid GType and marks a free slot. The interfaces are all added here, before the first
  // object exists, because GObject takes no new interface on a class already initialised.
  if (type == 0) {
    const auto name = fmt::format("GuiAtspiNode{}", ifaces);
    type = register_type(node_base_type(), name.c_str(), sizeof(GuiNodeClass), nullptr, sizeof(GuiNode));
    const GInterfaceInfo action{action_init, nullptr, nullptr};
    const GInterfaceInfo text{text_init, nullptr, nullptr};
    const GInterfaceInfo editable{editable_init, nullptr, nullptr};
    const GInterfaceInfo value{value_init, nullptr, nullptr};
    const GInterfaceInfo link{hyperlink_impl_init, nullptr, nullptr};
    const GInterfaceInfo hypertext{hypertext_init, nullptr, nullptr};
    if ((ifaces & HYPERTEXT) != 0) g_type_add_interface_static(type, ATK_TYPE_HYPERTEXT, &hypertext);
    if ((ifaces & LINK) != 0) g_type_add_interface_static(type, ATK_TYPE_HYPERLINK_IMPL, &link);
    if ((ifaces & ACTION) != 0) g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    if ((ifaces & TEXT) != 0) g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    if ((ifaces & EDITABLE) != 0) g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
    if ((ifaces & VALUE) != 0) g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
  }
  return type;
}

// The application object: the windows are its children.
const gchar* app_get_name(AtkObject* /*obj*/) { return g_impl != nullptr ? g_impl->options.application_name.c_str() : ""; }
AtkRole app_get_role(AtkObject* /*obj*/) { return ATK_ROLE_APPLICATION; }
AtkObject* app_get_parent(AtkObject* /*obj*/) { return nullptr; }
gint app_get_index_in_parent(AtkObject* /*obj*/) { return -1; }
gint app_get_n_children(AtkObject* /*obj*/) { return g_impl != nullptr ? static_cast<gint>(g_impl->windows.size()) : 0; }
// The index follows the order of the map of windows. The caller gets its own reference, or null
// when the window's tree lacks its root node.
AtkObject* app_ref_child(AtkObject* /*obj*/, gint i) {
  if (g_impl == nullptr || i < 0 || static_cast<std::size_t>(i) >= g_impl->windows.size()) return nullptr;
  auto it = std::next(g_impl->windows.begin(), i);
  AtkObject* o = g_impl->object_for(it->first, it->second.root);
  return o != nullptr ? ATK_OBJECT(g_object_ref(o)) : nullptr;
}

void app_class_init(gpointer klass, gpointer /*data*/) {
  auto* k = ATK_OBJECT_CLASS(klass);
  k->get_name = app_get_name;
  k->get_role = app_get_role;
  k->get_parent = app_get_parent;
  k->get_index_in_parent = app_get_index_in_parent;
  k->get_n_children = app_get_n_children;
  k->ref_child = app_ref_child;
}

GType app_type() {
  static const GType type =
      register_type(ATK_TYPE_OBJECT, "GuiAtspiApplication", sizeof(GuiAppClass), app_class_init, sizeof(GuiApp));
  return type;
}

// ---- AtkUtil: the bridge learns of object signals through emission hooks ----

guint util_add_listener(GSignalEmissionHook listener, const gchar* event_type) {
  if (g_impl == nullptr || event_type == nullptr) return 0;
  // Takes names of the form toolkit, type and signal, such as "Gtk:AtkText:text-insert". At most
  // three parts are made, so colons in the signal's detail stay in the last one. A name with fewer
  // parts is answered with 0.
  gchar** parts = g_strsplit(event_type, ":", 3);
  guint id = 0;
  if (g_strv_length(parts) == 3) {
    const GType type = g_type_from_name(parts[1]);
    std::string signal = parts[2];
    // The detail is cut off, "children-changed::add" becoming "children-changed", because the
    // lookup wants the bare signal; the hook below, set with detail 0, then hears every detail.
    if (auto cut = signal.find("::"); cut != std::string::npos) signal.resize(cut);
    const guint signal_id = type != 0 ? g_signal_lookup(signal.c_str(), type) : 0;
    if (signal_id != 0) {
      const gulong hook = g_signal_add_emission_hook(signal_id, 0, listener, nullptr, nullptr);
      id = g_impl->next_listener++;
      g_impl->listeners.emplace(id, std::pair{signal_id, hook});
    }
  }
  g_strfreev(parts);
  return id;
}

void util_remove_listener(guint id) {
  if (g_impl == nullptr) return;
  auto it = g_impl->listeners.find(id);
  if (it == g_impl->listeners.end()) return;
  // Removing a hook takes the signal's id as well as the hook's, hence the pair kept for each
  // listener.
  g_signal_remove_emission_hook(it->second.first, it->second.second);
  g_impl->listeners.erase(it);
}

AtkObject* util_get_root() { return g_impl != nullptr ? g_impl->app : nullptr; }
const gchar* util_get_toolkit_name() { return g_impl != nullptr ? g_impl->options.toolkit_name.c_str() : "gui"; }
const gchar* util_get_toolkit_version() { return g_impl != nullptr ? g_impl->options.toolkit_version.c_str() : ""; }

// The state bits a change notification is sent for.
constexpr std::array<AtkStateType, 21> WATCHED{
    ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED, ATK_STATE_CHECKABLE,
    ATK_STATE_CHECKED, ATK_STATE_INDETERMINATE, ATK_STATE_SELECTABLE, ATK_STATE_SELECTED, ATK_STATE_EXPANDABLE,
    ATK_STATE_EXPANDED, ATK_STATE_EDITABLE, ATK_STATE_READ_ONLY, ATK_STATE_REQUIRED, ATK_STATE_INVALID_ENTRY,
    ATK_STATE_BUSY, ATK_STATE_MODAL, ATK_STATE_HAS_POPUP, ATK_STATE_ACTIVE,
};

}  // namespace

// Tells the bus how the tree changed: first objects that go, then differences in those that stay,
// then the focus. `now` must already be the stored window, as `object_for` and the listeners look
// nodes up there.
void Bridge::Impl::emit_changes(ViewportId v, Window& old, Window& now) {
  // Nodes that left (or changed kind) leave the bus first; one that changed kind comes back as an
  // object of its new kind where it was.
  std::vector<NodeId> changed_kind;
  for (auto& [id, e] : old.nodes) {
    if (e.object == nullptr) continue;
    Entry* ne = now.find(NodeId{id});
    // `update` copied the object to the new entry, so the object lives on and is compared further
    // down.
    if (ne != nullptr && ne->object == e.object) continue;
    if (e.exposed_parent) {
      if (Entry* p = now.find(*e.exposed_parent); p != nullptr && p->object != nullptr) {
        // Sent while the object is still alive, so a listener can tell which child goes. -1 stands
        // for the index, which the new tree no longer has.
        g_signal_emit_by_name(p->object, "children-changed::remove", -1, e.object);
      }
    }
    // The id is in the parent's list before and after, so the comparison of child lists below
    // would see no change; the new object has to be announced separately.
    if (ne != nullptr && ne->exposed && e.exposed_parent && ne->exposed_parent == e.exposed_parent) {
      changed_kind.push_back(NodeId{id});
    }
    drop(e.object);
    e.object = nullptr;
  }
  for (const NodeId id : changed_kind) {
    const NodeId parent = *now.find(id)->exposed_parent;
    Entry* p = now.find(parent);
    if (p == nullptr || p->object == nullptr) continue;
    const auto& kids = kids_of(now, parent);
    const auto at = std::find(kids.begin(), kids.end(), id);
    if (AtkObject* o = object_for(v, id); o != nullptr && at != kids.end()) {
      g_signal_emit_by_name(p->object, "children-changed::add", static_cast<gint>(at - kids.begin()), o);
    }
  }
  // What the bus has seen, compared node by node.
  std::vector<std::pair<NodeId, AtkObject*>> seen;
  // Collected before the comparison, because announcing new children makes objects as well, and
  // those have no earlier state on the bus to compare with.
  for (auto& [id, e] : now.nodes) {
    if (e.object != nullptr) seen.emplace_back(NodeId{id}, e.object);
  }
  for (auto [id, object] : seen) {
    Entry* e = now.find(id);
    Entry* oe = old.find(id);
    // A node missing from the old tree has nothing to be compared with, such as the root of a
    // window just added.
    if (e == nullptr || oe == nullptr) continue;
    const auto& a = oe->node;
    const auto& b = e->node;
    if (a.label != b.label) g_object_notify(G_OBJECT(object), "accessible-name");
    if (a.description != b.description) g_object_notify(G_OBJECT(object), "accessible-description");
    if (a.numeric_value != b.numeric_value && (e->ifaces & VALUE) != 0) g_object_notify(G_OBJECT(object), "accessible-value");
    // With no value on either side the label may be the text, so a new label counts as new text.
    const bool text_changed = a.value != b.value || (!b.value && !a.value && a.label != b.label);
    if (text_changed && (e->ifaces & TEXT) != 0) {
      // The whole text is reported as removed and inserted, not the part that differs: "ab"
      // turning into "abc" sends a removal of 2 characters at 0 and an insertion of 3 at 0.
      const auto before = text_of(old, *oe);
      const auto after = text_of(now, *e);
      if (!before.empty()) {
        g_signal_emit_by_name(object, "text-remove", 0, static_cast<gint>(char_count(before)), before.c_str());
      }
      if (!after.empty()) {
        g_signal_emit_by_name(object, "text-insert", 0, static_cast<gint>(char_count(after)), after.c_str());
      }
    }
    AtkStateSet* was = atk_state_set_new();
    AtkStateSet* is = atk_state_set_new();
    fill_states(was, *oe, old.focus == id, id == old.root);
    fill_states(is, *e, now.focus == id, id == now.root);
    // A state that `fill_states` adds but WATCHED lacks can be read, yet its change is not
    // announced. A node that becomes inert loses SHOWING and SENSITIVE, among others, and each
    // change gets its own notice.
    for (AtkStateType st : WATCHED) {
      const gboolean before = atk_state_set_contains_state(was, st);
      const gboolean after = atk_state_set_contains_state(is, st);
      if (before != after) atk_object_notify_state_change(object, st, after);
    }
    g_object_unref(was);
    g_object_unref(is);

    const auto& kids_before = kids_of(old, id);
    const auto& kids_after = kids_of(now, id);
    if (kids_before != kids_after) {
      for (NodeId k : kids_before) {
        if (std::find(kids_after.begin(), kids_after.end(), k) != kids_after.end()) continue;
        // This finds children that moved to another place in the tree. Those that left it
        // altogether were announced in the first loop and are not in `now`.
        if (Entry* ke = now.find(k); ke != nullptr && ke->object != nullptr) {
          g_signal_emit_by_name(object, "children-changed::remove", -1, ke->object);
        }
      }
      for (std::size_t i = 0; i < kids_after.size(); ++i) {
        if (std::find(kids_before.begin(), kids_before.end(), kids_after[i]) != kids_before.end()) continue;
        // Makes the child's object, since the signal must carry one; the index is the child's
        // place in the new list.
        if (AtkObject* ko = object_for(v, kids_after[i])) {
          g_signal_emit_by_name(object, "children-changed::add", static_cast<gint>(i), ko);
        }
      }
    }
  }
  // Focus moves to a node the bus may not have seen yet.
  if (now.focus != old.focus && now.focus != now.root) {
    // A focused node without an object was passed over by the comparison above, which covers nodes
    // with objects, so it is made and announced here. A focus on a node not exposed gives no
    // object and no notice.
    if (Entry* fe = now.find(now.focus); fe != nullptr && fe->object == nullptr) {
      if (AtkObject* fo = object_for(v, now.focus)) atk_object_notify_state_change(fo, ATK_STATE_FOCUSED, TRUE);
    }
  }
}

Bridge::Bridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters: ATK's types, the state, the root and listener functions, and then the
// adaptor, which works through them.
std::expected<std::unique_ptr<Bridge>, Error> Bridge::start(Options options) {
  if (g_impl != nullptr) return std::unexpected(Error{"an accessibility bridge already runs in this process"});
  // The interface types must exist before the bridge looks them up by name.
  for (GType t : {atk_object_get_type(), atk_component_get_type(), atk_action_get_type(), atk_text_get_type(),
                  atk_editable_text_get_type(), atk_value_get_type(), atk_selection_get_type(),
                  atk_document_get_type(), atk_table_get_type(), atk_hypertext_get_type(), atk_image_get_type()}) {
    static_cast<void>(t);
  }
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->app = ATK_OBJECT(g_object_new(app_type(), nullptr));
  // Must be set before the adaptor starts, because the functions installed below answer from it.
  g_impl = impl.get();

  // ATK calls these through the class, without an instance, so they are set for the whole process
  // and reach the running bridge through `g_impl`.
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->add_global_event_listener = util_add_listener;
  util->remove_global_event_listener = util_remove_listener;
  util->get_root = util_get_root;
  util->get_toolkit_name = util_get_toolkit_name;
  util->get_toolkit_version = util_get_toolkit_version;
  g_type_class_unref(util);

  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    // Undone so that a later `start` can try again; the rest of the state goes with `impl`.
    g_object_unref(impl->app);
    g_impl = nullptr;
    return std::unexpected(Error{"the accessibility bus cannot be reached"});
  }
  LOG.info("exporting the accessibility tree of \"{}\"", impl->options.application_name);
  // Started once nothing can fail any more, so no error path has a thread to stop.
  if (impl->options.wake) impl->watch = std::make_unique<BusWatch>(impl->options.wake);
  return std::unique_ptr<Bridge>(new Bridge(std::move(impl)));
}

// The watcher ends first, so nothing wakes the frame loop during the teardown. The adaptor then
// lets go of the bus while the nodes still answer, and `g_impl` is cleared last, because the
// signals of `drop` can still lead to callbacks.
Bridge::~Bridge() {
  impl_->watch.reset();
  atk_bridge_adaptor_cleanup();
  for (auto& [v, w] : impl_->windows) {
    for (auto& [id, e] : w.nodes) {
      if (e.object != nullptr) impl_->drop(e.object);
    }
  }
  impl_->windows.clear();
  // These are the hooks the adaptor did not take back through `util_remove_listener`, which erases
  // its entry.
  for (const auto& [id, hook] : impl_->listeners) g_signal_remove_emission_hook(hook.first, hook.second);
  impl_->listeners.clear();
  g_object_unref(impl_->app);
  g_impl = nullptr;
}

// Builds the whole new window aside and swaps it in before the first signal, so a listener that
// asks back during a signal sees the new tree complete.
void Bridge::update(ViewportId viewport, const gui::access::TreeUpdate& update, WindowGeometry geometry) {
  Window next;
  // An update that does not name its root falls back to the id derived from the viewport.
  next.root = update.tree ? update.tree->root : gui::access::node_id(viewport);
  next.focus = update.focus;
  next.geometry = geometry;
  for (const auto& [id, n] : update.nodes) {
    Entry e;
    e.node = n;
    e.ifaces = ifaces_of(e.node);
    // The first node with an id wins; `emplace` leaves out a later duplicate.
    next.nodes.emplace(id.value, std::move(e));
  }
  for (auto& [id, e] : next.nodes) {
    // Needs all nodes in the map, as `links_of` looks up the children, and must come before the
    // masks are compared below, or a text with links would never keep its object.
    if ((e.ifaces & TEXT) != 0 && !impl_->links_of(next, e).empty()) e.ifaces |= HYPERTEXT;
  }
  impl_->expose(next);

  const bool fresh = !impl_->windows.contains(viewport);
  Window old = fresh ? Window{} : std::move(impl_->windows[viewport]);
  // Objects carry over where the node stays exposed with the same interfaces.
  for (auto& [id, e] : old.nodes) {
    if (e.object == nullptr) continue;
    Entry* ne = next.find(NodeId{id});
    // Both trees now hold the same pointer, and that equality is how `emit_changes` tells a kept
    // object from one to drop. The single reference passes to the new entry.
    if (ne != nullptr && ne->exposed && ne->ifaces == e.ifaces) ne->object = e.object;
  }
  impl_->windows[viewport] = std::move(next);
  Window& now = impl_->windows[viewport];
  if (fresh) {
    // Listeners learn of the new window from its parent, the application. The index is its place
    // among the windows ordered by id, not the last one, as a new viewport may sort before others.
    if (AtkObject* w = impl_->object_for(viewport, now.root)) {
      const auto index = std::distance(impl_->windows.begin(), impl_->windows.find(viewport));
      g_signal_emit_by_name(impl_->app, "children-changed::add", static_cast<gint>(index), w);
    }
  }
  impl_->emit_changes(viewport, old, now);
}

void Bridge::remove(ViewportId viewport) {
  auto it = impl_->windows.find(viewport);
  if (it == impl_->windows.end()) return;
  Window old = std::move(it->second);
  // Taken out before the signals, so the application's child count is already right and callbacks
  // for the closed window find nothing.
  impl_->windows.erase(it);
  if (Entry* root = old.find(old.root); root != nullptr && root->object != nullptr) {
    g_signal_emit_by_name(impl_->app, "children-changed::remove", -1, root->object);
  }
  for (auto& [id, e] : old.nodes) {
    if (e.object != nullptr) impl_->drop(e.object);
  }
  // Requests for a window that is gone would have no pass to go to.
  impl_->pending.erase(viewport);
}

void Bridge::iterate() {
  // Bounded, so a flood of calls cannot starve the frame.
  for (int i = 0; i < 256 && g_main_context_iteration(nullptr, FALSE) != FALSE; ++i) {
  }
  // Comes after the dispatch, since the watcher would otherwise still find the same data and wake
  // the loop again. If the bound was reached, it finds what is left and wakes the loop for it.
  if (impl_->watch) impl_->watch->served();
}

// Removes the viewport's queue as it hands it over, so a request is delivered once, in order of
// arrival; with nothing pending the result is empty.
std::vector<gui::Event> Bridge::take_events(ViewportId viewport) {
  auto it = impl_->pending.find(viewport);
  if (it == impl_->pending.end()) return {};
  auto events = std::move(it->second);
  impl_->pending.erase(it);
  return events;
}

}  // namespace gui_atspi
