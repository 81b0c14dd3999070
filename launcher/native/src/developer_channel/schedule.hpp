#pragma once
// The schedule stage: which of the channel's lookups a check makes, and the lookup state's record
// that it began. It never makes a request itself.

#include <cstdint>
#include <vector>

#include "developer_channel/state.hpp"
#include "developer_channel/task.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// How a check's scheduling ended.
enum class Scheduled : std::uint8_t {
  Off,      // nightly builds are off: nothing happened
  Idle,     // nothing to look up now
  Refused,  // the lookup state can't be trusted or saved; the window was told
  Started,  // the due lookups are recorded as begun
};

struct Schedule {
  Scheduled scheduled = Scheduled::Off;
  // Every app's view as the schedule leaves the lookup state, the due ones begun; none when off.
  std::vector<AppView> views;
  // What the worker is handed: the check's apps, folders, time and services, the app its notices
  // name, and once started the due apps' views and the lookup generation they were begun under.
  NightlyCheckTask task;
};

// Run by the driver under the job lock and the lookup's lock, with the lookup's view: repairs a
// lookup state that could not be read or saved before, then picks the due lookups (at most 64),
// marks them begun and saves. A manual check waits 60 s since an app's last lookup, an automatic
// one its interval and the pacing's hold-off; neither overrides a server's retry time. Events are
// queued; the caller wakes the window.
Schedule schedule_nightly_check(const NightlyLease& services, NightlyView& view, bool manual, std::int64_t now);

}  // namespace palevo_launcher_native::backend::developer_channel
