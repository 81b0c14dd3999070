#pragma once
// Desktop notifications of new app versions, each version announced once.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "palevo_launcher_ui/host.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace palevo_launcher_ui::toasts {

class Notifications {
 public:
  // Tells the desktop of the updates not announced yet, one notification for them all, when the
  // settings ask for it; either way each version is marked as announced.
  void notify_updates(const app::Apps& apps, settings::Settings& settings, app::Host& host);

 private:
  // (entry index, version label) of this frame's new updates, kept so that a frame takes no memory.
  std::vector<std::pair<std::size_t, std::string>> scratch_;
};

}  // namespace palevo_launcher_ui::toasts
