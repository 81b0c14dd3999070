/*
 * Stands in for the desktop behind the window's Host interface without touching the real one.
 * Tests set the public fields, and each override reads them at the time of the call, so an answer
 * may change between frames. Of the requests, only a login change that succeeds alters a later
 * answer.
 */
#pragma once
// A desktop shell for the window's tests: it answers what it is told to and records what it is
// asked to do.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <palevo_launcher_ui/app.hpp>

namespace launcher_ui_support {

class FakeHost final : public palevo_launcher_ui::app::Host {
 public:
  palevo_launcher_ui::app::TitleBar bar = palevo_launcher_ui::app::TitleBar::Inset;
  bool tray = true;
  bool desktops = false;
  bool login = false;
  // While set, every login change fails with this text.
  std::optional<std::string> login_error;
  bool motion_reduced = false;
  std::optional<double> double_click;  // the desktop's double-click time, none: the toolkit's own
  // Returned whatever folder the dialog was asked to start in; that folder goes to
  // folder_requests.
  std::optional<std::string> picked;
  std::string default_folder = "/Applications";
  // Answers by package kind ahead of `default_folder`.
  std::map<palevo_launcher_core::platform::PackageKind, std::string> folders;
  std::string discord = "https://example.org/invite";

  std::vector<std::pair<std::string, std::string>> notifications;
  std::vector<std::string> folder_requests;
  std::vector<bool> login_changes;
  int quits = 0;
  int motion_asks = 0;

  palevo_launcher_ui::app::TitleBar title_bar() override { return bar; }
  void notify(std::string_view title, std::string_view body) override { notifications.emplace_back(title, body); }
  bool has_tray() override { return tray; }
  bool has_desktops() override { return desktops; }
  bool login_item() override { return login; }
  std::expected<void, std::string> set_login_item(bool on) override {
    // Recorded before the refusal, so login_changes holds failed attempts too. With login false
    // and an error set, asking for true adds an entry but login_item() still answers false.
    login_changes.push_back(on);
    if (login_error) return std::unexpected(*login_error);
    login = on;
    return {};
  }
  bool reduce_motion() override {
    ++motion_asks;
    return motion_reduced;
  }
  std::optional<double> double_click_time() override { return double_click; }
  std::optional<std::string> pick_folder(std::string_view start) override {
    folder_requests.emplace_back(start);
    return picked;
  }
  std::string default_install_folder(palevo_launcher_core::platform::PackageKind kind) override {
    const auto it = folders.find(kind);
    // With only one kind in folders, every other kind gets default_folder.
    return it == folders.end() ? default_folder : it->second;
  }
  // A view into the field: it holds only until discord is changed or the host is gone.
  std::string_view discord_url() override { return discord; }
  void quit() override { ++quits; }
};

}  // namespace launcher_ui_support
