#pragma once
// Checked announcements and alerts, as the window shows them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/hosted_catalog.hpp"

namespace palevo_launcher_core::notices {

struct Notice {
  std::string id;  // "announcement:<id>" or "alert:<id>"
  std::string title;
  std::string body;
  std::optional<std::string> link;  // only a safe web link
  std::optional<std::int64_t> published;
  std::optional<std::int64_t> expires;

  bool operator==(const Notice&) const = default;
};

inline constexpr std::size_t NOTICES_LIMIT = 65536;
inline constexpr std::size_t MAX_NOTICES = 20;

struct Notices {
  std::vector<Notice> announcements;
  std::vector<Notice> alerts;

  bool operator==(const Notices&) const = default;

  // Checks the document's signature under the pinned key, then keeps the rows that are safe to
  // show at `now` (Unix seconds).
  static std::expected<Notices, hosted_catalog::Error> verify(std::string_view document, std::string_view signature,
                                                              std::int64_t now);
  static std::expected<Notices, hosted_catalog::Error> verify_with_key(std::string_view document,
                                                                       std::string_view signature, std::int64_t now,
                                                                       const hosted_catalog::PublicKey& key);
};

}  // namespace palevo_launcher_core::notices
