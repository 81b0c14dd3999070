/*
 * Drives another application's accessibility tree over AT-SPI and serves this process's own
 * connection on the default GLib main context. `connect` yields the application node that the
 * searches and waits start from, and the nodes they find go on to the action calls. The waits
 * share one pattern: a look that refreshes what it needs, repeated by `wait_until` until it
 * succeeds or the time runs out. Node references are counted by hand: what a function answers
 * belongs to its caller, and what it only visited is released before it returns.
 */
#include "tovrin_test_support/atspi_client.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "tovrin_test_support/wait.hpp"

namespace tovrin_test_support::atspi_client {

namespace {

// Serves what the client's connection has pending now.
void serve_pending() {
  // FALSE keeps each iteration from blocking, so the loop ends as soon as no source is ready.
  while (g_main_context_iteration(nullptr, FALSE) != FALSE) {
  }
}

}  // namespace

std::string take(gchar* s) {
  // The copy is made before the free, and `g_free` takes null, so both cases share one path.
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

// The error is not asked for, so a failed call reads the same as an empty name.
std::string name_of(AtspiAccessible* a) { return take(atspi_accessible_get_name(a, nullptr)); }
std::string role_of(AtspiAccessible* a) { return take(atspi_accessible_get_role_name(a, nullptr)); }

std::expected<AtspiAccessible*, std::string> connect(std::string_view application, std::chrono::milliseconds wait) {
  // A repeated initialisation answers 1, not a negative value, so connecting again passes.
  if (atspi_init() < 0) return std::unexpected(std::string("atspi_init"));
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  // The look answers the names it passed over, which the error message needs; the node itself
  // leaves through `found`. The inner loop stops once `found` is set, so one reference at most is
  // kept.
  const auto seen = wait_until(
      [&] {
        std::string names;
        const gint n = atspi_accessible_get_child_count(desktop, nullptr);
        for (gint i = 0; i < n && found == nullptr; ++i) {
          AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
          if (c == nullptr) continue;
          const std::string name = name_of(c);
          if (name == application) {
            found = c;
          } else {
            names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
            g_object_unref(c);
          }
        }
        return names;
      },
      [&](const std::string&) { return found != nullptr; }, wait);
  g_object_unref(desktop);
  if (found != nullptr) return found;
  return std::unexpected("the application \"" + std::string(application) + "\" is not on the bus; it holds " +
                         (seen.last.empty() ? std::string("none") : seen.last));
}

AtspiAccessible* find(AtspiAccessible* root, const Match& match) {
  // The extra reference makes a hit on the root owned by the caller, just like a hit further down.
  if (match(root)) return ATSPI_ACCESSIBLE(g_object_ref(root));
  const gint n = atspi_accessible_get_child_count(root, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(root, i, nullptr);
    if (c == nullptr) continue;
    AtspiAccessible* hit = find(c, match);
    // Released even when `hit` is this same child, since the hit carries its own reference.
    g_object_unref(c);
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

AtspiAccessible* find(AtspiAccessible* root, std::string_view name) {
  return find(root, [&](AtspiAccessible* a) { return name_of(a) == name; });
}

AtspiAccessible* wait_for(AtspiAccessible* app, const Match& match, std::chrono::milliseconds wait) {
  // A look that finds a node ends the wait, so no reference is lost between looks, and after a
  // timeout the last look's null is the answer.
  return wait_until(
             [&] {
               atspi_accessible_clear_cache(app);
               return find(app, match);
             },
             [](AtspiAccessible* hit) { return hit != nullptr; }, wait)
      .last;
}

AtspiAccessible* wait_for(AtspiAccessible* app, std::string_view name, std::chrono::milliseconds wait) {
  return wait_for(app, [&](AtspiAccessible* a) { return name_of(a) == name; }, wait);
}

std::vector<std::string> action_names(AtspiAccessible* a) {
  std::vector<std::string> names;
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (action == nullptr) return names;
  const gint n = atspi_action_get_n_actions(action, nullptr);
  for (gint i = 0; i < n; ++i) names.push_back(take(atspi_action_get_action_name(action, i, nullptr)));
  g_object_unref(action);
  return names;
}

bool do_action(AtspiAccessible* a, std::string_view name) {
  AtspiAction* action = atspi_accessible_get_action_iface(a);
  if (action == nullptr) return false;
  bool done = false;
  const gint n = atspi_action_get_n_actions(action, nullptr);
  for (gint i = 0; i < n && !done; ++i) {
    // Actions are invoked by position: with "click" and "press" on the node, asking for "press"
    // invokes index 1. The first of several equal names wins.
    if (take(atspi_action_get_action_name(action, i, nullptr)) != name) continue;
    GError* error = nullptr;
    done = atspi_action_do_action(action, i, &error) != FALSE;
    if (error != nullptr) g_error_free(error);
    break;
  }
  g_object_unref(action);
  return done;
}

std::vector<bool> do_actions_at_once(const std::vector<AtspiAccessible*>& nodes, std::string_view name) {
  // The names first, each a call of its own: the batch is the actions alone.
  std::vector<std::optional<dbus_int32_t>> index;
  // A node without the action gets an empty entry rather than being skipped, so that indexes,
  // calls and answers stay aligned with `nodes`.
  for (AtspiAccessible* a : nodes) {
    const auto names = action_names(a);
    const auto at = std::find(names.begin(), names.end(), name);
    index.push_back(at == names.end() ? std::nullopt : std::optional<dbus_int32_t>(at - names.begin()));
  }
  std::vector<DBusPendingCall*> calls(nodes.size(), nullptr);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!index[i]) continue;
    const AtspiObject* o = ATSPI_OBJECT(nodes[i]);
    // The message is built by hand because `atspi_action_do_action` would wait for each answer
    // before the next call could go out.
    DBusMessage* m = dbus_message_new_method_call(o->app->bus_name, o->path, "org.a11y.atspi.Action", "DoAction");
    dbus_int32_t n = *index[i];
    dbus_message_append_args(m, DBUS_TYPE_INT32, &n, DBUS_TYPE_INVALID);
    // Without an answer in 10 seconds libdbus supplies an error reply, which bounds the blocking
    // below. A call that could not be sent stays null and counts as false.
    if (dbus_connection_send_with_reply(o->app->bus, m, &calls[i], 10'000) == FALSE) calls[i] = nullptr;
    dbus_message_unref(m);
  }
  std::vector<bool> answers;
  for (DBusPendingCall* call : calls) {
    dbus_bool_t yes = FALSE;
    if (call != nullptr) {
      dbus_pending_call_block(call);
      if (DBusMessage* reply = dbus_pending_call_steal_reply(call)) {
        // Error replies, the timeout's included, are not method returns and leave `yes` at FALSE.
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &yes, DBUS_TYPE_INVALID) == FALSE) {
          yes = FALSE;
        }
        dbus_message_unref(reply);
      }
      dbus_pending_call_unref(call);
    }
    answers.push_back(yes != FALSE);
  }
  return answers;
}

bool serve_until(const std::function<bool()>& done, AtspiAccessible* app, std::chrono::milliseconds limit) {
  return wait_until(
             [&] {
               // Events are served before `done` is asked, so it sees what the listeners have just
               // recorded.
               serve_pending();
               if (app != nullptr) atspi_accessible_clear_cache(app);
               return done();
             },
             [](bool yes) { return yes; }, limit)
      .reached;
}

void pump(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  // A span of zero or less serves nothing; otherwise the last sleep may run a few milliseconds
  // past the end.
  while (std::chrono::steady_clock::now() < until) {
    serve_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tovrin_test_support::atspi_client

// Every client stands in for a screen reader: what the accessibility libraries keep until exit
// (their caches, type data, a name read once) is theirs; the clients' own leaks are still checked.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its exact name, hence the C linkage, and drops a leak
  // when a pattern matches a frame of its allocation stack.
  return "leak:libglib-2.0.so\nleak:libatspi.so\nleak:libgobject-2.0.so\nleak:libdbus-1.so\n";
}
