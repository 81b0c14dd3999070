#include "tovrin_platform/folder_picker.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "session_bus.hpp"

namespace tovrin_platform::folder_picker {

namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* CHOOSER_IFACE = "org.freedesktop.portal.FileChooser";
// The portal answers the call at once with a request handle; the user's answer comes later.
constexpr int CHOOSER_CALL_TIMEOUT_MS = 30000;

std::atomic<unsigned> PICK_SERIAL{0};

struct PickWait {
  GMainContext* context = nullptr;
  bool done = false;
  std::optional<std::filesystem::path> folder;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                 gpointer data) {
  auto* wait = static_cast<PickWait*>(data);
  if (wait->done) return;
  wait->done = true;
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(params, "(u@a{sv})", &response, &results);
  if (response == 0) {
    const gchar** uris = nullptr;
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr && uris[0] != nullptr) {
      if (gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr)) {
        wait->folder = std::filesystem::path(file);
        g_free(file);
      }
    }
    g_free(static_cast<gpointer>(uris));
  }
  g_variant_unref(results);
  g_main_context_wakeup(wait->context);
}

void on_portal_owner(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                     gpointer data) {
  auto* wait = static_cast<PickWait*>(data);
  const gchar* new_owner = nullptr;
  g_variant_get(params, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (new_owner != nullptr && *new_owner == '\0') {
    wait->done = true;
    g_main_context_wakeup(wait->context);
  }
}

// The request object's path the portal will use, known before the call so no answer is missed.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
}

bool portal_present(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", PORTAL_NAME),
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

enum class PortalResult { Answered, NoPortal };

void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  auto* wait = static_cast<PickWait*>(data);
  wait->done = true;
  g_main_context_wakeup(wait->context);
}

PortalResult via_portal(const Options& options, std::optional<std::filesystem::path>& folder) {
  PickWait wait;
  wait.context = g_main_context_new();
  // The connection is made with the wait's context as the thread's default, so that its
  // "closed" signal, too, arrives where the wait listens.
  g_main_context_push_thread_default(wait.context);
  auto bus = session_bus::open();
  if (!bus) {
    g_main_context_pop_thread_default(wait.context);
    g_main_context_unref(wait.context);
    return PortalResult::NoPortal;
  }
  const gulong closed_handler = g_signal_connect(bus->get(), "closed", G_CALLBACK(on_bus_closed), &wait);
  const std::string token = "tovrin_pick_" + std::to_string(::getpid()) + "_" + std::to_string(++PICK_SERIAL);
  std::string handle = request_path(bus->get(), token);

  // Any sender: the request's path is ours alone, and the portal answers from its unique name.
  guint response_sub = g_dbus_connection_signal_subscribe(bus->get(), nullptr, "org.freedesktop.portal.Request",
                                                          "Response", handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          on_response, &wait, nullptr);
  const guint owner_sub = g_dbus_connection_signal_subscribe(
      bus->get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      PORTAL_NAME, G_DBUS_SIGNAL_FLAGS_NONE, on_portal_owner, &wait, nullptr);

  PortalResult result = PortalResult::Answered;
  {
    GVariantBuilder opts;
    g_variant_builder_init(&opts, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&opts, "{sv}", "directory", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&opts, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (options.start) {
      g_variant_builder_add(&opts, "{sv}", "current_folder", g_variant_new_bytestring(options.start->c_str()));
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus->get(), PORTAL_NAME, PORTAL_PATH, CHOOSER_IFACE, "OpenFile",
                                                  g_variant_new("(ss@a{sv})", "", "", g_variant_builder_end(&opts)),
                                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, CHOOSER_CALL_TIMEOUT_MS,
                                                  nullptr, &error);
    if (reply == nullptr) {
      // Not served (nor startable): the fallback; any other failure ends the pick with nothing.
      const bool unserved = session_bus::is_no_service(error) ||
                            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE);
      result = unserved ? PortalResult::NoPortal : PortalResult::Answered;
      g_clear_error(&error);
      wait.done = true;
    } else {
      const gchar* returned = nullptr;
      g_variant_get(reply, "(&o)", &returned);
      // An older portal may choose its own handle.
      if (handle != returned) {
        handle = returned;
        g_dbus_connection_signal_unsubscribe(bus->get(), response_sub);
        response_sub = g_dbus_connection_signal_subscribe(bus->get(), nullptr, "org.freedesktop.portal.Request",
                                                          "Response", handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          on_response, &wait, nullptr);
      }
      g_variant_unref(reply);
      // The portal may have left between the call and the watch.
      if (!portal_present(bus->get())) wait.done = true;
    }
    while (!wait.done) g_main_context_iteration(wait.context, TRUE);
  }
  g_dbus_connection_signal_unsubscribe(bus->get(), response_sub);
  g_dbus_connection_signal_unsubscribe(bus->get(), owner_sub);
  g_signal_handler_disconnect(bus->get(), closed_handler);
  // Signals already queued for the subscriptions still point at `wait`: let them run out here.
  while (g_main_context_iteration(wait.context, FALSE)) {
  }
  g_main_context_pop_thread_default(wait.context);
  bus->reset();
  g_main_context_unref(wait.context);
  folder = std::move(wait.folder);
  return result;
}

std::expected<std::optional<std::filesystem::path>, std::string> via_zenity(const Options& options) {
  gchar* program = g_find_program_in_path(options.zenity.c_str());
  if (program == nullptr) return std::unexpected("no folder picker: neither the desktop portal nor zenity is available");
  std::string start_arg;
  std::vector<gchar*> argv{program, const_cast<gchar*>("--file-selection"), const_cast<gchar*>("--directory")};
  if (options.start) {
    // A trailing slash makes zenity open inside the folder rather than select it in its parent.
    start_arg = "--filename=" + (*options.start / "").string();
    argv.push_back(start_arg.data());
  }
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &out,
                                    nullptr, &status, &error);
  g_free(program);
  if (!ran) return std::unexpected("couldn't start zenity: " + session_bus::take_message(error));
  std::string text = out != nullptr ? out : "";
  g_free(out);
  if (!g_spawn_check_wait_status(status, nullptr)) return std::optional<std::filesystem::path>{};
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>(std::filesystem::path(text));
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, std::string> pick(const Options& options) {
  std::optional<std::filesystem::path> folder;
  if (via_portal(options, folder) == PortalResult::Answered) return folder;
  return via_zenity(options);
}

}  // namespace tovrin_platform::folder_picker
