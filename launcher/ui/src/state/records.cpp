// What any room may ask of the window's shared records: the apps by id, the back end's options and
// the apps' order sent when they change, a toast, a launch, an install and a release list asked for,
// and the interface language.

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "models/install_target.hpp"
#include "settings_record/fields.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

}  // namespace

// Walks the table of settings fields and copies each one that names a back-end option; a field
// with a null `option` is of no concern to the back end. A setting given an option in that table
// is therefore both sent here and compared by options_match.
BackendOptions backend_options(const settings::Settings& s) {
  BackendOptions options;
  settings::fields::each(settings::fields::SETTINGS, [&](const auto& f) {
    if (f.option != nullptr) options.*f.option = s.*f.member;
  });
  // Set after the walk, so it holds whatever the table copied.
  options.nightly_enabled = false;
  return options;
}

// Field by field against the settings, so that an unchanged frame copies nothing.
bool BackendTold::options_match(const settings::Settings& settings) const {
  // Needs options already sent; configure tests options_ first for that reason.
  const BackendOptions& sent = *options_;
  bool same = !sent.nightly_enabled;
  settings::fields::each(settings::fields::SETTINGS, [&](const auto& f) {
    if (f.option != nullptr) same = same && sent.*f.option == settings.*f.member;
  });
  return same;
}

// Sends the options and the order independently, each only when it differs from what was last
// sent, and remembers it. It can thus be called repeatedly without repeating messages.
void BackendTold::configure(const Apps& apps, const settings::Settings& settings, std::string_view search,
                            Backend& backend) {
  // The left side must come first: on the first call options_ is empty and cannot be compared.
  if (!options_ || !options_match(settings)) {
    BackendOptions options = backend_options(settings);
    backend.send(cmd::Configure{options});
    options_ = std::move(options);
  }
  const std::vector<std::size_t>& order = scratch_.indexes(apps, settings, search);
  // Sizes are compared first because std::equal takes its length from `order` alone and would read
  // past a shorter order_. Indexes are compared through their ids, so entries that moved within
  // the vector without changing the shown order cause no message.
  const bool same = order.size() == order_.size() &&
                    std::equal(order.begin(), order.end(), order_.begin(),
                               [&](std::size_t i, const std::string& id) { return apps.entries[i].app->id == id; });
  // An empty list at the start also equals the empty order_, so nothing is sent for it.
  if (same) return;
  order_.clear();
  for (std::size_t i : order) order_.emplace_back(apps.entries[i].app->id);
  // The command gets a copy; order_ stays as the record for the next comparison.
  backend.send(cmd::SetDownloadOrder{order_});
}

void configure(const Apps& apps, const settings::Settings& settings, const View& view, Reports& reports,
               Backend& backend) {
  reports.told.configure(apps, settings, view.search, backend);
}

// A linear search giving the first match, or null for an unknown id. The pointer refers into
// `entries` and does not survive a change to that vector's size.
model::AppEntry* Apps::entry(std::string_view app) {
  const auto it = std::ranges::find_if(entries, [&](const model::AppEntry& e) { return e.app->id == app; });
  return it == entries.end() ? nullptr : &*it;
}

// Shares the search above, which writes nothing; the result is const again on return.
const model::AppEntry* Apps::entry(std::string_view app) const { return const_cast<Apps*>(this)->entry(app); }

std::string_view Dialog::kind_word() const {
  // Each dialog type carries its own WORD, so a new type without one fails to compile.
  return std::visit([](const auto& d) -> std::string_view { return std::decay_t<decltype(d)>::WORD; }, value);
}

// Together with kind_word this tells dialogs apart: the same kind may be open for different apps.
// The text is a view into the dialog and lives no longer than it.
std::string_view Dialog::key_text() const {
  return std::visit(
      [](const auto& d) -> std::string_view {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Settings> || std::is_same_v<D, DeveloperConsent>) {
          // Nothing distinguishes two dialogs of these types, so the key is empty.
          return {};
        } else if constexpr (std::is_same_v<D, LauncherUpdate>) {
          return d.release.tag;
        } else if constexpr (std::is_same_v<D, Alert>) {
          return d.id;
        } else {
          // Any type not named above must have an `app` member, or this does not compile.
          return d.app;
        }
      },
      value);
}

void Queues::queue_toast(std::string text, ToastKind kind, std::string_view app) {
  // Drops the oldest toasts and leaves room for one. If the limit were 4 with 4 waiting, the first
  // would go, 3 would stay, and the new one makes 4 again.
  if (toast_queue.size() >= MAX_TOASTS) toast_queue.erase(toast_queue.begin(), toast_queue.end() - (MAX_TOASTS - 1));
  toast_queue.push_back({std::move(text), kind, std::string(app)});
}

// Only queues the action; nothing is started within this call.
void Queues::launch_app(std::string_view app) { actions.push_back({UiAction::Launch{std::string(app)}}); }

void Queues::open(Dialog dialog, std::optional<gui::Id> opener) {
  actions.push_back({UiAction::Open{std::move(dialog), opener}});
}

// Either asks for a folder or sends the install at once. The question is asked only where this
// system lets the folder be chosen and the app is not installed yet.
void install_app(const Apps& apps, const settings::Settings& settings, Queues& queues, std::string_view app) {
  const model::AppEntry* e = apps.entry(app);
  const bool acts_here = apps.installs() && apps.os.has_value() && install_target::chosen_folder(*apps.os);
  // The test of `os` must precede the dereference. An id without an entry counts as not installed
  // and gets the dialog too.
  if (acts_here && (e == nullptr || !e->installed)) {
    const auto folder = settings.install_locations.per_app.find(std::string(app));
    // The dialog starts with the folder remembered for this app, or with an empty one.
    queues.open(Dialog{Dialog::Install{
        std::string(app), folder == settings.install_locations.per_app.end() ? std::string() : folder->second}});
    return;
  }
  queues.actions.push_back({UiAction::Send{cmd::Install{std::string(app)}}});
}

void request_versions(const Apps& apps, const Reports& reports, Queues& queues, std::string_view app) {
  // A list already held or on its way is not asked for again. The pending mark is only read here,
  // so two calls before it is set queue two requests.
  if (apps.versions.contains(app) || reports.versions_pending.contains(app)) return;
  queues.actions.push_back({UiAction::RequestVersions{std::string(app)}});
}

bool Apps::is_installed(std::string_view app) const {
  const model::AppEntry* e = entry(app);
  // Where the launcher installs, an app that was not detected counts as not installed, without
  // asking its status.
  if (e == nullptr || (installs() && !e->detected)) return false;
  return palevo_launcher_core::status::is_installed(e->status(os, arch, installs()));
}

i18n::lang::Lang interface_lang(const settings::Settings& settings, const Look& look) {
  // An unknown language code is not an error: the system's language is used instead.
  const std::optional<i18n::lang::Lang> named = i18n::lang::Lang::from_code(settings.language);
  const i18n::lang::Lang lang = named ? *named : look.system_lang();
  // A script's language shows once its font is installed: English until then, and while none is found.
  if (lang->script && look.font_lang != lang) return {};
  return lang;
}

// Built on the first call and shared from then on, so the reference stays valid while the program
// runs.
const TovrinApp& launcher_record() {
  static const TovrinApp RECORD = [] {
    TovrinApp r{};
    r.id = LAUNCHER_ID;
    r.name = "Palevo Launcher";
    r.tagline = "Installs and updates the Tovrin App Suite";
    r.publisher = "Palevo";
    // Signed by the maker, as its own apps are.
    for (const TovrinApp& app : palevo_launcher_core::catalog::builtin_apps()) {
      // Takes the team of the first app in the catalogue that is not a community one and has a
      // team; with none, the field keeps its default.
      if (!app.community && app.mac_team) {
        r.mac_team = app.mac_team;
        break;
      }
    }
    return r;
  }();
  return RECORD;
}

}  // namespace palevo_launcher_ui::app
