#include "session_bus.hpp"

namespace tovrin_platform::session_bus {

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    reset();
    bus_ = other.bus_;
    other.bus_ = nullptr;
  }
  return *this;
}

void Connection::reset() {
  if (bus_ == nullptr) return;
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
  bus_ = nullptr;
}

std::string take_message(GError* error) {
  if (error == nullptr) return "unknown error";
  std::string text = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return text;
}

bool is_no_service(const GError* error) {
  return error != nullptr && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                              g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
}

std::expected<Connection, std::string> open() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) return std::unexpected("no session bus: " + take_message(error));
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (bus == nullptr) return std::unexpected("no session bus: " + take_message(error));
  // The process must not end because the bus went away.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return Connection(bus);
}

}  // namespace tovrin_platform::session_bus
