// Peers on a private session bus for the desktop services' tests:
//   bus_peer watcher            a StatusNotifierWatcher that prints "registered NAME" per item
//   bus_peer portal choose URI  a file chooser portal that answers with URI
//   bus_peer portal cancel      ... that answers "cancelled"
//   bus_peer portal vanish      ... that leaves the bus without answering
//   bus_peer portal hang        ... that never answers
// Each prints "ready" once it owns its name, and "current_folder PATH" for every request.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace bus_peer {

namespace {

const char* WATCHER_XML = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>)xml";

const char* PORTAL_XML = R"xml(<node><interface name="org.freedesktop.portal.FileChooser">
<method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
<arg type="o" direction="out"/></method></interface></node>)xml";

// Set by main before the loop runs and read by the callbacks, which are dispatched on that same
// thread, so no locking is needed.
std::string MODE;
std::string URI;
GMainLoop* LOOP = nullptr;

// Flushes after each line because stdout is fully buffered when it is a pipe, and a test waiting
// for a line would otherwise not see it.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Handles both Register methods. Each takes one string, so the argument is unpacked before the
// method is known, and both get an empty reply. Only an item registration is printed and broadcast
// as a signal.
void watcher_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                  GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  const gchar* name = nullptr;
  g_variant_get(params, "(&s)", &name);
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    say(std::string("registered ") + name + " from " + sender);
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", name), nullptr);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Reports a host as present. Registered items are not remembered, so the fallback for the item
// list is always an empty array.
GVariant* watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                           gpointer) {
  if (std::string_view(property) == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
  if (std::string_view(property) == "ProtocolVersion") return g_variant_new_int32(0);
  return g_variant_new_strv(nullptr, 0);
}

// What answer needs once portal_call has returned. The strings are copies, while bus is borrowed
// and kept alive by main's reference until the loop ends.
struct Pending {
  GDBusConnection* bus;
  std::string handle;
  std::string destination;
};

// Timer callback that sends the Response signal to the caller alone, on the request handle it was
// given. Mode choose sends code 0 with a one-element uris array; other modes that get here send
// code 1 with an empty dictionary.
gboolean answer(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  guint32 response = 1;
  if (MODE == "choose") {
    response = 0;
    const gchar* uris[] = {URI.c_str(), nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
  }
  g_dbus_connection_emit_signal(pending->bus, pending->destination.c_str(), pending->handle.c_str(),
                                "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(u@a{sv})", response, g_variant_builder_end(&results)), nullptr);
  // The timer handed over ownership of pending. Returning G_SOURCE_REMOVE keeps the callback from
  // running again on the deleted object.
  delete pending;
  return G_SOURCE_REMOVE;
}

// Ends the main loop, so main returns and the process drops off the bus with the request still
// unanswered.
gboolean leave(gpointer) {
  g_main_loop_quit(LOOP);
  return G_SOURCE_REMOVE;
}

// Prints the options the caller sent, replies at once with a request handle, and leaves the
// outcome to a timer chosen by MODE. The 100 ms delay lets the caller receive the handle before
// the signal, or the disconnect, that follows.
void portal_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* params,
                 GDBusMethodInvocation* invocation, gpointer) {
  GVariant* options = nullptr;
  g_variant_get(params, "(&s&s@a{sv})", nullptr, nullptr, &options);
  // Stays in use when the caller sends no handle_token, because a failed lookup leaves the
  // variable untouched.
  const gchar* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  const gchar* folder = nullptr;
  if (g_variant_lookup(options, "current_folder", "^&ay", &folder)) {
    say(std::string("current_folder ") + folder);
  } else {
    say("current_folder none");
  }
  gboolean directory = FALSE;
  g_variant_lookup(options, "directory", "b", &directory);
  say(directory ? "directory yes" : "directory no");
  // Builds the sender's part of the path by dropping the leading colon and replacing dots, which
  // object paths do not allow. Sender ":1.42" with token "abc" gives
  // /org/freedesktop/portal/desktop/request/1_42/abc.
  std::string unique = sender + 1;
  for (char& c : unique)
    if (c == '.') c = '_';
  std::string handle = std::string("/org/freedesktop/portal/desktop/request/") + unique + "/" + token;
  // token and folder point into options, so it can be released only after handle has been built.
  g_variant_unref(options);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
  if (MODE == "vanish") {
    g_timeout_add(100, leave, nullptr);
  } else if (MODE != "hang") {
    g_timeout_add(100, answer, new Pending{bus, handle, sender});
  }
}

}  // namespace

}  // namespace bus_peer

// Exits with 2 when arguments are missing and 1 when the bus setup fails, so a caller can tell the
// two apart.
int main(int argc, char** argv) {
  using namespace bus_peer;
  if (argc < 2) return 2;
  const std::string role = argv[1];
  if (role == "portal") {
    if (argc < 3) return 2;
    MODE = argv[2];
    if (MODE == "choose" && argc > 3) URI = argv[3];
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return 1;
  const bool watcher = role == "watcher";
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(watcher ? WATCHER_XML : PORTAL_XML, nullptr);
  static const GDBusInterfaceVTable WATCHER_VTABLE = {watcher_call, watcher_property, nullptr, {}};
  static const GDBusInterfaceVTable PORTAL_VTABLE = {portal_call, nullptr, nullptr, {}};
  const char* path = watcher ? "/StatusNotifierWatcher" : "/org/freedesktop/portal/desktop";
  // Register the object before asking for the name, so that whoever sees the name appear finds the
  // object already there.
  if (g_dbus_connection_register_object(bus, path, info->interfaces[0], watcher ? &WATCHER_VTABLE : &PORTAL_VTABLE,
                                        nullptr, nullptr, &error) == 0)
    return 1;
  const char* name = watcher ? "org.kde.StatusNotifierWatcher" : "org.freedesktop.portal.Desktop";
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4U),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (owned == nullptr) return 1;
  g_variant_unref(owned);
  // Printed only after the name request has returned. Calls that arrive before the loop starts
  // wait in the main context and are dispatched once it runs.
  say("ready");
  LOOP = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(LOOP);
  g_main_loop_unref(LOOP);
  g_dbus_node_info_unref(info);
  g_object_unref(bus);
  return 0;
}
