#pragma once
// The main channel's update check: the catalog phase, the announcements, the sweep and the summary
// event, on a worker that holds a lease on the services it reads.

#include "main_channel/state.hpp"

namespace palevo_launcher_native::backend::main_channel {

// Starts a check unless one is running, or an automatic one comes too soon after the last.
void start_check(const MainLease& services, bool manual);

}  // namespace palevo_launcher_native::backend::main_channel
