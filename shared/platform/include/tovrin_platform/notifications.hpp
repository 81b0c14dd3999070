#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_platform::notifications {

struct Message {
  std::string app_name;
  std::string summary;
  std::string body;
  // The application's desktop entry, as the "desktop-entry" hint; none when empty.
  std::string desktop_entry;
};

// What the server says it can do ("body", "body-markup", ...).
std::expected<std::vector<std::string>, std::string> capabilities();

// Shows the message; the server's id for it. With `markup`, the body's "&", "<" and ">" are
// escaped, for a server that reads bodies as markup.
std::expected<std::uint32_t, std::string> show(const Message& message, bool markup);

std::string escape_markup(std::string_view text);

}  // namespace tovrin_platform::notifications
