// The settings' install pages: the default install folder, and the package kind new apps are
// installed as on Windows and on Linux.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <gui/containers.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/kit.hpp"
#include "models/install_target.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "settings_dialog/dialog.hpp"
#include "versions/rules.hpp"
#include "models/views.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::settings_dialog {

namespace {

using app::Host;
using app::Os;
using app::PackageKind;

namespace tr = i18n::translate;

// Shared by the setting row and the drop-down inside it, so the width the row is given and the
// width drawn agree.
constexpr float KINDS_CONTROL_WIDTH = 210.0F;

// A drop-down of package kinds whose closed face shows `shown`; the entry picked this pass, where
// none stands for "Auto".
std::optional<std::optional<PackageKind>> install_kinds_combo(gui::Ui& ui, std::string salt, gui::Id label,
                                                              std::optional<PackageKind> shown,
                                                              std::span<const std::optional<PackageKind>> offered) {
  // Names both the closed face and the entries, so a kind reads the same in either place.
  const auto face = [](std::optional<PackageKind> kind) {
    return kind ? std::string(views::kind_label(*kind)) : std::string(tr::t("Auto"));
  };
  // Two layers: the outer optional is empty while nothing was clicked, the inner one is empty for
  // "Auto". Callers must test the outer before reading the inner.
  std::optional<std::optional<PackageKind>> picked;
  const std::string closed = face(shown);
  const auto out = gui::ComboBox::from_id_salt(std::move(salt))
                       .selected_text(closed)
                       .width(KINDS_CONTROL_WIDTH)
                       .show_ui(ui, [&](gui::Ui& list) {
                         for (const auto& kind : offered) {
                           const std::string text = face(kind);
                           const gui::Response entry =
                               list.add(gui::SelectableLabel(kind == shown, gui::RichText(text)));
                           widgets::support::report_button(entry, text, kind == shown);
                           // Assigning an empty `kind` still fills the outer optional, so a click
                           // on "Auto" comes back as a pick and not as no pick.
                           if (entry.clicked()) picked = kind;
                         }
                       });
  widgets::combo_node(ui, out.response, closed, label);
  return picked;
}

// The kinds "Install new apps as" offers on `os`, after an "Auto" entry when `automatic`.
struct OfferedKinds {
  // Room for each kind once and "Auto" before them. Slots past `size` are empty too and would read
  // as "Auto", so readers go through `view()`, whose span points into this object and must not
  // outlive it.
  std::array<std::optional<PackageKind>, tovrin_platform_names::KIND_COUNT + 1> kinds{};
  std::size_t size = 0;
  std::span<const std::optional<PackageKind>> view() const { return {kinds.data(), size}; }
};

OfferedKinds offered_kinds(Os os, bool automatic) {
  OfferedKinds offered;
  if (automatic) offered.kinds[offered.size++] = std::nullopt;
  for (const PackageKind kind : install_target::choice_kinds(os)) offered.kinds[offered.size++] = kind;
  return offered;
}

}  // namespace

// Asks the host for the folder of each app's fresh package and keeps the first answer as the
// candidate. Two apps that both answer "/apps" give "/apps"; a third that answers "/other" makes
// the result none. Apps without a latest release or a fresh package don't take part.
std::optional<std::string> system_install_folder(const app::Apps& apps, const settings::Settings& settings,
                                                 Host& host) {
  std::optional<std::string> candidate;
  for (const model::AppEntry& e : apps.entries) {
    if (e.latest_release() == nullptr) continue;
    const auto fresh = versions::fresh_package(apps, settings, e);
    if (!fresh) continue;
    std::string folder = host.default_install_folder(fresh->first);
    // The host has no default for this kind: nothing can be said for all apps.
    if (folder.empty()) return std::nullopt;
    if (!candidate) {
      candidate = std::move(folder);
    } else if (*candidate != folder) {
      return std::nullopt;
    }
  }
  return candidate;
}

// Edits `install_locations.root` in place on each pass. Where the apps can't be installed from
// here, or the known system has no chosen folder, it shows a line instead and leaves the setting
// untouched. An unknown system still gets the field.
void settings_install(gui::Ui& ui, const app::Apps& apps, settings::Settings& settings, Host& host) {
  if (!apps.installs() || (apps.os && !install_target::chosen_folder(*apps.os))) {
    dialog_kit::line(ui, tr::t("The system manages install locations here."));
    return;
  }
  auto& root = settings.install_locations.root;
  // The field edits a plain string, so an unset root becomes empty text here and empty text
  // becomes an unset root again below. The default folder is passed beside it and never stored as
  // the user's choice.
  std::string folder = root.value_or(std::string());
  dialog_kit::folder_field(ui, folder, system_install_folder(apps, settings, host), host);
  // Sent as typed: the back end decides whether the folder can be used.
  if (folder.empty()) {
    root.reset();
  } else {
    root = std::move(folder);
  }
  widgets::setting_note(ui, tr::t("New installs use this folder. Updates stay in their current location."));
  if (apps.os && install_target::chosen_folder_kind(*apps.os))
    widgets::setting_note(ui, tr::t("On Linux, custom folders use AppImage format."));
}

// Keeps `preferred_kinds` at exactly one offered kind, even when nothing is clicked: an empty
// list, or one that starts with a kind not offered here, becomes the first choice. With no choices
// the setting stays as it is.
void windows_kinds(gui::Ui& ui, settings::Settings& settings) {
  auto& kinds = settings.preferred_kinds;
  const std::span<const PackageKind> choices = install_target::choice_kinds(Os::Windows);
  if (choices.empty()) return;
  PackageKind shown = choices.front();
  if (!kinds.empty() && std::ranges::find(choices, kinds.front()) != choices.end()) shown = kinds.front();
  const OfferedKinds offered = offered_kinds(Os::Windows, false);
  widgets::setting_row(ui, tr::t("Install new apps as"), KINDS_CONTROL_WIDTH, [&](gui::Ui& box, gui::Id label) {
    // The inner check guards the double dereference; "Auto" isn't offered here, so a pick carries
    // a kind.
    if (auto picked = install_kinds_combo(box, "windows-kind", label, shown, offered.view()); picked && *picked) {
      shown = **picked;
    }
  });
  // The size test comes first, so `front()` isn't called on an empty list. A list of two kinds
  // that starts with the shown one is cut to that one.
  if (kinds.size() != 1 || kinds.front() != shown) kinds.assign(1, shown);
  widgets::setting_note(ui, tr::t("Updates always use the format an app was installed with."));
}

// Unlike on Windows, the settings change only on a new pick, so looking at the page leaves an
// older record's unset `preferred_kinds_explicit` unset.
void linux_kinds(gui::Ui& ui, settings::Settings& settings) {
  auto& kinds = settings.preferred_kinds;
  std::optional<PackageKind> shown;
  // An unset flag counts as chosen when kinds are listed, the same rule as `kinds_chosen` in the
  // field table; only a stored false shows "Auto" over a listed kind.
  if (!kinds.empty() && settings.preferred_kinds_explicit != false) shown = kinds.front();
  const OfferedKinds offered = offered_kinds(Os::Linux, true);
  widgets::setting_row(ui, tr::t("Install new apps as"), KINDS_CONTROL_WIDTH, [&](gui::Ui& box, gui::Id label) {
    const auto picked = install_kinds_combo(box, "kind", label, shown, offered.view());
    if (!picked || *picked == shown) return;
    // The flag and the list change together: "Auto" is false with no kinds, a kind is true with
    // that one kind.
    if (!*picked) {
      settings.preferred_kinds_explicit = false;
      kinds.clear();
    } else {
      settings.preferred_kinds_explicit = true;
      kinds.assign(1, **picked);
    }
  });
  widgets::setting_note(ui, tr::t("Updates always use the format an app was installed with."));
}

}  // namespace palevo_launcher_ui::settings_dialog
