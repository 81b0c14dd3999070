#include <gio/gio.h>

#include "tovrin_platform/appearance.hpp"

namespace tovrin_platform::appearance {

namespace {

// One key of "org.freedesktop.appearance"; the portal wraps the value in one or two variants.
std::optional<std::uint32_t> read_key(GDBusConnection* bus, const char* key) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", key), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
  if (reply == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<std::uint32_t> out;
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(value);
  if (value != nullptr) g_variant_unref(value);
  return out;
}

}  // namespace

std::optional<Appearance> read_portal() {
  GError* error = nullptr;
  // A connection of our own: the shared session-bus object would outlive a changed bus address.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (bus == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  Appearance out;
  const auto scheme = read_key(bus, "color-scheme");
  if (!scheme) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return std::nullopt;
  }
  // 0 is "no preference": nothing known.
  if (*scheme == 1) out.scheme = Scheme::Dark;
  if (*scheme == 2) out.scheme = Scheme::Light;
  if (auto contrast = read_key(bus, "contrast")) out.contrast = *contrast == 1 ? Contrast::High : Contrast::Normal;
  if (auto motion = read_key(bus, "reduced-motion")) out.motion = *motion == 1 ? Motion::Reduced : Motion::Normal;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return out;
}

}  // namespace tovrin_platform::appearance
