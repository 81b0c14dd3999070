#pragma once
// The window's one modal dialog, whose kind is its payload, and where focus goes when it closes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <gui/id.hpp>
#include <palevo_launcher_core/release.hpp>

namespace palevo_launcher_ui::app {

using palevo_launcher_core::release::Release;

// The one open modal dialog. Its identity is its kind word and key text; the rest of the payload
// (an edited text) may change while it stays the same dialog. Each payload names its kind's word.
struct Dialog {
  struct Notes {
    static constexpr std::string_view WORD = "notes";
    std::string app;
    bool operator==(const Notes&) const = default;
  };
  struct Uninstall {
    static constexpr std::string_view WORD = "uninstall";
    std::string app;
    bool operator==(const Uninstall&) const = default;
  };
  struct UnlockVersion {
    static constexpr std::string_view WORD = "unlock-version";
    std::string app;
    std::string version;  // the pinned version
    bool operator==(const UnlockVersion&) const = default;
  };
  struct Install {
    static constexpr std::string_view WORD = "install";
    std::string app;
    std::string folder;  // being edited
    bool operator==(const Install&) const = default;
  };
  struct Replace {
    static constexpr std::string_view WORD = "replace";
    std::string app;
    std::string path;  // what already exists there
    bool operator==(const Replace&) const = default;
  };
  struct GoBackFallback {
    static constexpr std::string_view WORD = "go-back-fallback";
    std::string app;
    std::string installed;
    std::string chosen;
    std::string fallback;
    bool operator==(const GoBackFallback&) const = default;
  };
  struct Settings {
    static constexpr std::string_view WORD = "settings";
    bool operator==(const Settings&) const = default;
  };
  struct LauncherUpdate {
    static constexpr std::string_view WORD = "launcher-update";
    Release release;
    bool operator==(const LauncherUpdate&) const = default;
  };
  struct Version {
    static constexpr std::string_view WORD = "versions";
    std::string app;
    bool operator==(const Version&) const = default;
  };
  struct LaunchFlags {
    static constexpr std::string_view WORD = "launch-flags";
    std::string app;
    std::string options;  // being edited
    bool operator==(const LaunchFlags&) const = default;
  };
  // The first current alert, opened by the frame while no other dialog is open; only its "OK"
  // closes it.
  struct Alert {
    static constexpr std::string_view WORD = "alert";
    std::string id;  // the alert's notice id
    bool operator==(const Alert&) const = default;
  };
  // "Enable developer builds?"
  struct DeveloperConsent {
    static constexpr std::string_view WORD = "developer-consent";
    // Opened from the settings dialog, which comes back when it is declined.
    bool from_settings = false;
    bool accepted = false;  // set by its body
    bool operator==(const DeveloperConsent&) const = default;
  };
  // "Uninstall developer build?"
  struct DeveloperUninstall {
    static constexpr std::string_view WORD = "developer-uninstall";
    std::string app;
    bool accepted = false;  // set by its body
    bool operator==(const DeveloperUninstall&) const = default;
  };
  using Kinds = std::variant<Notes, Uninstall, UnlockVersion, Install, Replace, GoBackFallback, Settings,
                             LauncherUpdate, Version, LaunchFlags, Alert, DeveloperConsent, DeveloperUninstall>;
  Kinds value;
  bool operator==(const Dialog&) const = default;

  static constexpr std::size_t KINDS = std::variant_size_v<Kinds>;
  std::size_t kind() const { return value.index(); }
  // The payload's `WORD`: a kind without one does not compile.
  std::string_view kind_word() const;
  // The app id; empty for Settings and DeveloperConsent; the release's tag for LauncherUpdate; the
  // notice id for Alert.
  std::string_view key_text() const;
  bool same_dialog(const Dialog& other) const { return kind() == other.kind() && key_text() == other.key_text(); }
  // The alert shows while no other dialog is open: any other takes its place, also one that opens
  // only while none is open, and the banner above the pages stays under it.
  bool is_alert() const { return std::holds_alternative<Alert>(value); }
};

// Where keyboard focus goes back to when a dialog closes, the focus a dialog owes its first control,
// and the focus as the frame began, which every overlay opens from.
struct FocusReturns {
  // The focus as the frame began, outside any toolkit popup: the control an overlay opened this
  // frame was opened from (a menu's entry counts as its button).
  std::optional<gui::Id> frame_start;
  std::optional<gui::Id> dialog_opener;
  // The control that asked for the dialog opened at the end of the last frame, when it said: the
  // dialog's way back in place of the focus the frame began with, which a screen reader's press
  // leaves where it was.
  std::optional<gui::Id> asked_by;
  // The settings dialog's own opener while a dialog it opened lies on top.
  std::optional<gui::Id> outer_opener;
  // The dialog shown in the last frame (`Dialog::KINDS` for none) and its key text.
  std::size_t shown_kind = Dialog::KINDS;
  std::string shown_key;
  // The settings dialog comes back under a dialog it opened, with focus handed to its control once
  // it draws it again.
  bool back_to_settings = false;
  std::optional<gui::Id> back_inside;
  // Focus owed to the dialog's first control.
  bool dialog_first = false;
  bool operator==(const FocusReturns&) const = default;
};

}  // namespace palevo_launcher_ui::app
