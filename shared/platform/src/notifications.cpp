#include "tovrin_platform/notifications.hpp"

#include <gio/gio.h>

#include "session_bus.hpp"

namespace tovrin_platform::notifications {

namespace {

constexpr const char* NOTIFY_NAME = "org.freedesktop.Notifications";
constexpr const char* NOTIFY_PATH = "/org/freedesktop/Notifications";
constexpr int NOTIFY_CALL_TIMEOUT_MS = 5000;

// Texts on the bus must be UTF-8; anything else is replaced rather than refused by GVariant.
std::string notify_text(std::string_view text) {
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = fixed;
  g_free(fixed);
  return out;
}

}  // namespace

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> capabilities() {
  auto bus = session_bus::open();
  if (!bus) return std::unexpected(bus.error());
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus->get(), NOTIFY_NAME, NOTIFY_PATH, NOTIFY_NAME, "GetCapabilities",
                                                nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                                NOTIFY_CALL_TIMEOUT_MS, nullptr, &error);
  if (reply == nullptr) return std::unexpected(session_bus::take_message(error));
  std::vector<std::string> out;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(as)", &iter);
  const gchar* cap = nullptr;
  while (g_variant_iter_next(iter, "&s", &cap)) out.emplace_back(cap);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return out;
}

std::expected<std::uint32_t, std::string> show(const Message& message, bool markup) {
  auto bus = session_bus::open();
  if (!bus) return std::unexpected(bus.error());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!message.desktop_entry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(notify_text(message.desktop_entry).c_str()));
  }
  const std::string app = notify_text(message.app_name);
  const std::string summary = notify_text(message.summary);
  const std::string body = notify_text(markup ? escape_markup(message.body) : message.body);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus->get(), NOTIFY_NAME, NOTIFY_PATH, NOTIFY_NAME, "Notify",
      g_variant_new("(susssasa{sv}i)", app.c_str(), 0U, "", summary.c_str(), body.c_str(), nullptr, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, NOTIFY_CALL_TIMEOUT_MS, nullptr, &error);
  if (reply == nullptr) return std::unexpected(session_bus::take_message(error));
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  return id;
}

}  // namespace tovrin_platform::notifications
