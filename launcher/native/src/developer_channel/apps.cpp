#include "developer_channel/apps.hpp"

#include <string>

namespace palevo_launcher_native::backend {

namespace developer_channel {

std::vector<TovrinApp> nightly_apps_on(Os os) {
  std::vector<TovrinApp> apps;
  for (const TovrinApp& app : TovrinApp::all()) {
    if (app.community || app.id == palevo_launcher_core::catalog::LAUNCHER_APP_ID) continue;
    if (!app.offered_on(os)) continue;
    apps.push_back(app);
  }
  return apps;
}

}  // namespace developer_channel

std::vector<std::string> nightly_app_ids(Os os) {
  std::vector<std::string> ids;
  for (const TovrinApp& app : developer_channel::nightly_apps_on(os)) ids.emplace_back(app.id);
  return ids;
}

}  // namespace palevo_launcher_native::backend
