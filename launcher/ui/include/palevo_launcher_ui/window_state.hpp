#pragma once
// What every room of the launcher's window shares: its records (records.hpp), with the settings, the
// developer channel and the agents beside them. `LauncherUi` is this state with the frame loop and its
// rooms.

#include <utility>

#include "palevo_launcher_ui/host.hpp"
#include "palevo_launcher_ui/nightly.hpp"
#include "palevo_launcher_ui/records.hpp"
#include "palevo_launcher_ui/settings_record.hpp"

namespace palevo_launcher_ui::app {

class LauncherUi;
struct SettingsHand;

// The state the window's rooms share. A room keeps what only it reads; everything two rooms or the
// frame loop read lies here, in records of their own that a room is handed alone: the apps, the open
// dialog, the queues, the back end's reports, the view and the look, with the settings, the developer
// channel and the agents beside them. The back ends are not in it: the frame holds them, the records
// only views.
struct WindowState : Apps, OpenDialog, Queues, Reports, View, Look {
  explicit WindowState(settings::Settings stored) : settings_(std::move(stored)) {}
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;
  WindowState(WindowState&&) noexcept = default;
  WindowState& operator=(WindowState&&) noexcept = default;
  ~WindowState() = default;

  // Each record by its name, as a room is handed it.
  Apps& apps() { return *this; }
  const Apps& apps() const { return *this; }
  OpenDialog& open_dialog() { return *this; }
  const OpenDialog& open_dialog() const { return *this; }
  Queues& queues() { return *this; }
  const Queues& queues() const { return *this; }
  Reports& reports() { return *this; }
  const Reports& reports() const { return *this; }
  View& view() { return *this; }
  const View& view() const { return *this; }
  Look& look() { return *this; }
  const Look& look() const { return *this; }
  // Every record to read, and the queue.
  Records records() { return {*this, settings_, *this, *this, *this, *this, nightly, agents, *this}; }
  // The settings, the user's choices, as everyone reads them.
  const settings::Settings& settings() const { return settings_; }

  // The developer channel and the agents, records of their own that their rooms are handed as they
  // are.
  nightly::NightlyState nightly;
  McpAgents agents;

 private:
  // The settings are the frame's to change: `LauncherUi` hands them as `settings::Settings&` to the
  // rooms the library's README names as those that change them, and no one else reaches them to
  // write (a test stands in for the frame through tests/support/settings_hand.hpp).
  friend class LauncherUi;
  friend struct SettingsHand;
  settings::Settings settings_;
};

}  // namespace palevo_launcher_ui::app
