#pragma once
// Checked announcements and alerts, as the window shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct Notices {
  std::vector<Notice> announcements;
  std::vector<Notice> alerts;

  bool operator==(const Notices&) const = default;
};

}  // namespace palevo_launcher_core::notices
