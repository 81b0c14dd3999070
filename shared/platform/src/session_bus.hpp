#pragma once
// A connection of our own to the session bus, for the desktop services of this library: the
// shared session-bus object of GIO would outlive a changed bus address.

#include <gio/gio.h>

#include <expected>
#include <string>

namespace tovrin_platform::session_bus {

// Owns one reference to a connection; closes it when the last owner lets go.
class Connection {
 public:
  Connection() = default;
  explicit Connection(GDBusConnection* bus) : bus_(bus) {}
  Connection(Connection&& other) noexcept : bus_(other.bus_) { other.bus_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { reset(); }

  GDBusConnection* get() const { return bus_; }
  void reset();

 private:
  GDBusConnection* bus_ = nullptr;
};

// Connects to the bus that DBUS_SESSION_BUS_ADDRESS (or the desktop's default) names.
std::expected<Connection, std::string> open();

// The error's message, and frees it.
std::string take_message(GError* error);

// Whether the error says that nobody serves the called name.
bool is_no_service(const GError* error);

}  // namespace tovrin_platform::session_bus
