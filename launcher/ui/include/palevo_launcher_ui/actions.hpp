#pragma once
// What a pass of the window records for its end to carry out, and the toasts it shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <palevo_launcher_core/protocol.hpp>

#include "palevo_launcher_ui/dialog.hpp"

namespace palevo_launcher_ui::app {

using palevo_launcher_core::protocol::Command;

enum class ToastKind : std::uint8_t { Info, Error };

struct Toast {
  std::string text;
  double expires = 0.0;  // toolkit input time
  ToastKind kind = ToastKind::Info;
  std::string app{};  // the display name of the app it concerns, its title; empty for none
  bool operator==(const Toast&) const = default;
};

// A toast waiting for the frame that first shows it.
struct QueuedToast {
  std::string text;
  ToastKind kind = ToastKind::Info;
  std::string app{};  // as `Toast::app`
  bool operator==(const QueuedToast&) const = default;
};

inline constexpr std::size_t MAX_TOASTS = 4;

// A user action recorded while a pass draws; `LauncherUi::flush_actions` carries it out. A room
// reads the shared records and records here what it asks of them; what the back end is told and
// what changes in another room's record happens when the frame carries it out.
struct UiAction {
  struct Send {
    Command command;
    bool operator==(const Send&) const = default;
  };
  // For the nightly back end.
  struct SendNightly {
    Command command;
    bool operator==(const SendNightly&) const = default;
  };
  // Developer builds switched on or off; on, their page shows with its switch focused.
  struct SetNightly {
    bool on = false;
    bool operator==(const SetNightly&) const = default;
  };
  struct Launch {
    std::string app;
    bool operator==(const Launch&) const = default;
  };
  struct CheckNow {
    bool operator==(const CheckNow&) const = default;
  };
  struct QueueToast {
    ToastKind kind = ToastKind::Info;
    std::string text;
    bool operator==(const QueueToast&) const = default;
  };
  // The app's release list, asked for once until its answer is dropped; `afresh` drops the kept
  // answer and asks again.
  struct RequestVersions {
    std::string app;
    bool afresh = false;
    bool operator==(const RequestVersions&) const = default;
  };
  // A chosen release installed, its command kept as the request the outcome answers and a resume
  // or a retry sends again.
  struct InstallChosen {
    std::string app;
    std::string tag;
    std::optional<std::string> fallback;
    bool operator==(const InstallChosen&) const = default;
  };
  // The kept install command of a discarded download forgotten.
  struct ForgetInstall {
    std::string app;
    bool operator==(const ForgetInstall&) const = default;
  };
  // The launcher's new release no longer offered in the banner.
  struct DismissLauncherRelease {
    bool operator==(const DismissLauncherRelease&) const = default;
  };
  // New releases installed as the automatic updates would, now that they were switched on.
  struct TriggerAutoUpdates {
    bool operator==(const TriggerAutoUpdates&) const = default;
  };
  // The dialog opened, in place of any open one. `opener`: the control that asked for it, which the
  // focus goes back to when it closes; none: the focus the frame began with.
  struct Open {
    Dialog dialog;
    std::optional<gui::Id> opener{};
    bool operator==(const Open&) const = default;
  };
  // The alert confirmed by its "OK": an announcement's is dismissed for good, the back end's own
  // dropped for this run.
  struct ConfirmAlert {
    std::string id;
    bool operator==(const ConfirmAlert&) const = default;
  };
  std::variant<Send, SendNightly, SetNightly, Launch, CheckNow, QueueToast, RequestVersions, InstallChosen,
               ForgetInstall, DismissLauncherRelease, TriggerAutoUpdates, Open, ConfirmAlert>
      value;
  bool operator==(const UiAction&) const = default;
};

}  // namespace palevo_launcher_ui::app
