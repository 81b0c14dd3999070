#pragma once
// What a pass of the window records for its end to carry out, and the toasts it shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include <palevo_launcher_core/protocol.hpp>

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

// A user action recorded while a pass draws; `LauncherUi::flush_actions` carries it out.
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
  std::variant<Send, SendNightly, SetNightly, Launch, CheckNow, QueueToast> value;
  bool operator==(const UiAction&) const = default;
};

}  // namespace palevo_launcher_ui::app
