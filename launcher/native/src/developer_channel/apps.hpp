#pragma once
// The apps the developer channel serves, which every one of its runs walks.

#include <vector>

#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// The official table apps offered on `os`, without the launcher; copies, since the hosted catalog
// may replace the table while a check runs.
std::vector<TovrinApp> nightly_apps_on(Os os);

}  // namespace palevo_launcher_native::backend::developer_channel
