// Where new installs go: the settings' install pages with their folder field, and the install,
// replace and uninstall confirmations.

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialog_kit.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/dialog_sizes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/install_target.hpp"
#include "palevo_launcher_ui/settings_dialog.hpp"
#include "palevo_launcher_ui/views.hpp"
#include "versions/rules.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;
using widgets::ButtonTone;

// Points; the drop-down takes this width in install_kinds_combo, and both settings rows reserve
// the same amount for their control, so the two uses have to stay equal.
constexpr float KINDS_CONTROL_WIDTH = 210.0F;
constexpr float BROWSE_MIN_WIDTH = 100.0F;
constexpr float USE_DEFAULT_MIN_WIDTH = 120.0F;

// A drop-down of package kinds whose closed face shows `shown`; the entry picked this pass, where
// none stands for "Auto".
std::optional<std::optional<PackageKind>> install_kinds_combo(gui::Ui& ui, std::string salt, gui::Id label,
                                                              std::optional<PackageKind> shown,
                                                              std::span<const std::optional<PackageKind>> offered) {
  // The same wording serves the closed face and the list entries, so a kind reads alike in both
  // places.
  const auto face = [](std::optional<PackageKind> kind) {
    return kind ? std::string(views::kind_label(*kind)) : std::string(tr::t("Auto"));
  };
  // The two levels of optional keep two answers apart: an empty outer value means no entry was
  // clicked this pass, while a filled outer value holding an empty inner one means "Auto" was
  // clicked. Clicking the entry that is already shown is reported too, so callers compare if they
  // care.
  std::optional<std::optional<PackageKind>> picked;
  const std::string closed = face(shown);
  const auto out = gui::ComboBox::from_id_salt(std::move(salt))
                       .selected_text(closed)
                       .width(KINDS_CONTROL_WIDTH)
                       .show_ui(ui, [&](gui::Ui& list) {
                         for (const auto& kind : offered) {
                           const std::string text = face(kind);
                           const gui::Response entry = list.add(gui::SelectableLabel(kind == shown, gui::RichText(text)));
                           widgets::support::report_button(entry, text, kind == shown);
                           if (entry.clicked()) picked = kind;
                         }
                       });
  settings_dialog::combo_node(ui, out.response, closed, label);
  return picked;
}

// The kinds "Install new apps as" offers on `os`, after an "Auto" entry when `automatic`.
struct OfferedKinds {
  // One slot more than there are kinds leaves room for "Auto". Only the first `size` slots are
  // meaningful: the unused ones are also empty optionals and would otherwise read as further
  // "Auto" entries.
  std::array<std::optional<PackageKind>, tovrin_platform_names::KIND_COUNT + 1> kinds{};
  std::size_t size = 0;
  // The span points into this object, so the object must outlive it; the callers keep theirs in a
  // local until the row has been drawn.
  std::span<const std::optional<PackageKind>> view() const { return {kinds.data(), size}; }
};

// With `automatic` and two choices the result has size 3: the empty optional at index 0, then the
// kinds in the order choice_kinds gives them.
OfferedKinds offered_kinds(Os os, bool automatic) {
  OfferedKinds offered;
  if (automatic) offered.kinds[offered.size++] = std::nullopt;
  for (const PackageKind kind : install_target::choice_kinds(os)) offered.kinds[offered.size++] = kind;
  return offered;
}

// A line of plain text, read as a label.
void install_line(gui::Ui& ui, std::string_view text) {
  widgets::support::report_label(ui.label(std::string(text)), text);
}

}  // namespace

// Finds the one default folder that holds for every app that could be newly installed. Apps
// without a latest release or a fresh package have no say. If two apps yield /opt/a and /opt/a the
// answer is /opt/a; with /opt/a and /opt/b it is none, as it is when no app counts.
std::optional<std::string> LauncherUi::system_install_folder(Host& host) const {
  std::optional<std::string> candidate;
  for (const model::AppEntry& e : entries) {
    if (e.latest_release() == nullptr) continue;
    const auto fresh = versions::fresh_package(*this, e);
    if (!fresh) continue;
    std::string folder = host.default_install_folder(fresh->first);
    // The host has no default for this kind: nothing can be said for all apps.
    if (folder.empty()) return std::nullopt;
    if (!candidate) {
      candidate = std::move(folder);
    } else if (*candidate != folder) {
      // One differing folder settles the matter, so the remaining apps are not asked.
      return std::nullopt;
    }
  }
  return candidate;
}

// Edits `folder` in place, by typing, by the picker or by clearing it. An empty string means no
// custom folder; the default appears as a hint and is not written into `folder`. Shared by the
// settings page and the install dialog, which each decide how to store the result.
void LauncherUi::folder_field(gui::Ui& ui, std::string& folder, const std::optional<std::string>& system_default,
                              Host& host) {
  const auto caption_text = tr::t("Install folder");
  const gui::Response caption = ui.label(std::string(caption_text));
  widgets::support::report_label(caption, caption_text);
  const std::string hint = system_default ? *system_default : std::string(tr::t("System default"));
  const auto field = ui.add_text_edit(gui::TextEdit::singleline(folder)
                                          .font(ui.font(gui::TextStyle::body()))
                                          .style(gui::text_edit_style(ui.visuals()))
                                          .hint_text(hint)
                                          .desired_width(ui.available_width()));
  widgets::support::report_text_field(field.response, caption_text, folder, hint);
  // Ties the field to its visible caption in the accessibility tree. It has to follow the field's
  // own report, since it adds to the node known by that field's id.
  gui::access::with_node(ui.ctx(), field.response.id(),
                         [&](gui::access::Node& node) { node.labelled_by.push_back(gui::access::node_id(caption.id())); });
  install_line(ui, tr::t("Apps are placed inside this folder."));
  ui.horizontal([&](gui::Ui& row) {
    if (widgets::labelled_button(row, tr::t("Browse…"), tr::t("Browse…"), BROWSE_MIN_WIDTH, ButtonTone::Outline)
            .clicked()) {
      // The picker opens at what is typed, else at the known default, else with an empty start. A
      // dismissed picker returns no value, and the typed folder stays.
      std::string start = folder;
      if (start.empty() && system_default) start = *system_default;
      if (auto picked = host.pick_folder(start)) folder = std::move(*picked);
    }
    if (widgets::labelled_button(row, tr::t("Use default"), tr::t("Use default"), USE_DEFAULT_MIN_WIDTH,
                                 ButtonTone::Outline)
            .clicked()) {
      // Clearing instead of copying the default keeps the choice open, so a later change of the
      // default still applies.
      folder.clear();
    }
  });
}

// Draws the page and writes the field back on each pass, with no confirm step. Where the system
// manages locations it returns before touching the saved root, so an existing value survives.
void LauncherUi::settings_install(gui::Ui& ui, Host& host) {
  if (!installs() || os == Os::FreeBsd) {
    install_line(ui, tr::t("The system manages install locations here."));
    return;
  }
  auto& root = settings.install_locations.root;
  // The text field needs a plain string, so an unset root becomes an empty one here and is turned
  // back into unset below. The optional therefore isn't left holding an empty string.
  std::string folder = root.value_or(std::string());
  folder_field(ui, folder, system_install_folder(host), host);
  // Sent as typed: the back end decides whether the folder can be used.
  if (folder.empty()) {
    root.reset();
  } else {
    root = std::move(folder);
  }
  settings_dialog::note(ui, tr::t("New installs use this folder. Updates stay in their current location."));
  if (os == Os::Linux) settings_dialog::note(ui, tr::t("On Linux, custom folders use AppImage format."));
}

// Settles on one concrete kind, as Windows gets no "Auto" entry. Drawing the row is enough to
// bring the saved list into that form, even when nothing is clicked.
void LauncherUi::windows_kinds(gui::Ui& ui) {
  auto& kinds = settings.preferred_kinds;
  const std::span<const PackageKind> choices = install_target::choice_kinds(Os::Windows);
  if (choices.empty()) return;
  PackageKind shown = choices.front();
  // A saved kind counts only while it is among the choices; otherwise the first choice is shown,
  // and stored below.
  if (!kinds.empty() && std::ranges::find(choices, kinds.front()) != choices.end()) shown = kinds.front();
  const OfferedKinds offered = offered_kinds(Os::Windows, false);
  settings_dialog::row(ui, tr::t("Install new apps as"), KINDS_CONTROL_WIDTH, [&](gui::Ui& box, gui::Id label) {
    // The second test looks at the inner optional, which must hold a kind before it is
    // dereferenced twice.
    if (auto picked = install_kinds_combo(box, "windows-kind", label, shown, offered.view()); picked && *picked) {
      shown = **picked;
    }
  });
  // Leaves exactly one entry. A saved list {A, B} with A shown becomes {A}, and an empty list
  // becomes the first choice; a list that already fits is not rewritten.
  if (kinds.size() != 1 || kinds.front() != shown) kinds.assign(1, shown);
  settings_dialog::note(ui, tr::t("Updates always use the format an app was installed with."));
}

// Unlike the Windows row this one has "Auto", and it changes the settings only when a different
// entry is picked.
void LauncherUi::linux_kinds(gui::Ui& ui) {
  auto& kinds = settings.preferred_kinds;
  std::optional<PackageKind> shown;
  // A stored kind is shown unless the flag equals false; in that case, or with an empty list, the
  // face reads "Auto".
  if (!kinds.empty() && settings.preferred_kinds_explicit != false) shown = kinds.front();
  const OfferedKinds offered = offered_kinds(Os::Linux, true);
  settings_dialog::row(ui, tr::t("Install new apps as"), KINDS_CONTROL_WIDTH, [&](gui::Ui& box, gui::Id label) {
    const auto picked = install_kinds_combo(box, "kind", label, shown, offered.view());
    // Both sides can be empty optionals, so picking "Auto" while it is shown also ends here and
    // leaves the flag alone.
    if (!picked || *picked == shown) return;
    if (!*picked) {
      settings.preferred_kinds_explicit = false;
      kinds.clear();
    } else {
      settings.preferred_kinds_explicit = true;
      kinds.assign(1, **picked);
    }
  });
  settings_dialog::note(ui, tr::t("Updates always use the format an app was installed with."));
}

// Edits the folder in the payload and touches the settings only once Install is clicked. Cancel
// therefore needs no undo.
void LauncherUi::install_dialog(gui::Ui& ui, bool& close, Dialog::Install& payload, Host& host) {
  const model::AppEntry* e = entry(payload.app);
  // The app can leave the entries while its dialog is open; the entry is looked up again each pass
  // and the dialog closes if it is gone.
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::INSTALL));
  dialog_kit::title(ui, nullptr, e->app->name, tr::t("Install folder"));
  // The hint prefers the user's general folder and falls back to the host's default for the
  // package that would be installed. An empty answer from the host leaves it unset, which shows as
  // "System default".
  std::optional<std::string> shown_default = settings.install_locations.root;
  if (!shown_default) {
    if (const auto fresh = versions::fresh_package(*this, *e)) {
      if (std::string folder = host.default_install_folder(fresh->first); !folder.empty()) shown_default = std::move(folder);
    }
  }
  folder_field(ui, payload.folder, shown_default, host);
  if (os == Os::Linux) install_line(ui, tr::t("Custom folders use AppImage on Linux."));
  ui.add_space(14);
  // The click is only noted inside the row; the settings change and the command follow after the
  // row is laid out.
  bool confirmed = false;
  dialog_kit::button_row(ui, false, [&](gui::Ui& row) {
    confirmed = dialog_kit::button(row, tr::t("Install"), 100, ButtonTone::Solid).clicked();
    if (dialog_kit::button(row, tr::t("Cancel"), 90, ButtonTone::Outline).clicked()) close = true;
  });
  if (!confirmed) return;
  auto& per_app = settings.install_locations.per_app;
  // An empty field removes the app's own folder rather than storing an empty one, so the app goes
  // back to the general choice.
  if (payload.folder.empty()) {
    per_app.erase(payload.app);
  } else {
    per_app.insert_or_assign(payload.app, payload.folder);
  }
  // The back end must know the folder before it is asked to install.
  configure();
  actions.push_back({UiAction::Send{cmd::Install{payload.app}}});
  close = true;
}

// Asks before an install overwrites an existing path. The command carries the same path the
// sentence names, so the consent covers what was shown.
void LauncherUi::replace_dialog(gui::Ui& ui, bool& close, const Dialog::Replace& payload) {
  const model::AppEntry* e = entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::capped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::INSTALL));
  const auto icon = dialog_kit::app_icon(ui.ctx(), payload.app);
  dialog_kit::title(ui, icon ? &*icon : nullptr, tr::t("Replace what's there?"), {});
  dialog_kit::muted(ui, tr::fmt(tr::t("{path} already exists. Installing {name} will overwrite it."),
                                {{"path", payload.path}, {"name", e->app->name}}));
  ui.add_space(20);
  // The row fills from the right, so Replace, added first, sits at the right edge with Cancel to
  // its left.
  dialog_kit::button_row(ui, true, [&](gui::Ui& row) {
    if (dialog_kit::button(row, tr::t("Replace"), 110, ButtonTone::Danger).clicked()) {
      actions.push_back({UiAction::Send{cmd::InstallReplacing{payload.app, payload.path}}});
      close = true;
    }
    if (dialog_kit::button(row, tr::t("Cancel"), 90, ButtonTone::Outline).clicked()) close = true;
  });
}

void LauncherUi::uninstall_dialog(gui::Ui& ui, bool& close, const Dialog::Uninstall& payload) {
  const model::AppEntry* e = entry(payload.app);
  if (e == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::UNINSTALL);
  const auto icon = dialog_kit::app_icon(ui.ctx(), payload.app);
  dialog_kit::title(ui, icon ? &*icon : nullptr, tr::fmt(tr::t("Uninstall {name}?"), {{"name", e->app->name}}), {});
  std::string_view how = tr::t("The app will be removed. Your documents and settings stay.");
  // The general sentence gives way to the one for the format the app was found as, provided that
  // format is known and has a removal text.
  if (e->installed) {
    const auto* format = tovrin_platform_names::format_found_as(e->installed->origin);
    if (format != nullptr && !format->removal.empty()) how = tr::t(format->removal);
  }
  dialog_kit::muted(ui, how);
  ui.add_space(20);
  dialog_kit::button_row(ui, true, [&](gui::Ui& row) {
    if (dialog_kit::button(row, tr::t("Uninstall"), 110, ButtonTone::Danger).clicked()) {
      actions.push_back({UiAction::Send{cmd::Uninstall{payload.app}}});
      close = true;
    }
    if (dialog_kit::button(row, tr::t("Cancel"), 90, ButtonTone::Outline).clicked()) close = true;
  });
}

}  // namespace palevo_launcher_ui::app
