#pragma once
// The rooms of the launcher's window: each page, dialog and overlay as an object with the state it
// owns. `LauncherUi` holds one of each and routes the frame through them; what two rooms share
// lies in the window's shared state instead.

#include "toasts/notifications.hpp"
#include "toasts/toasts.hpp"

namespace palevo_launcher_ui::app {

struct Rooms {
  toasts::Toasts toasts;
  toasts::Notifications notifications;
};

}  // namespace palevo_launcher_ui::app
