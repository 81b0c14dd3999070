/*
 * Builds the launcher window's state, tells the back end about the user's choices, and draws each
 * pass. The constructor settles the language and fonts, reads the platform, then fills the app
 * entries and the nightly entries from one table. `restore_settings` swaps in other settings, and
 * `attach` readies a graphics context and forgets what was applied to an earlier one. `configure`
 * compares the settings and the visible order with what was last sent and sends only differences.
 * `ui` lays out the bars, the page, the drawer and the dialogs, then flushes the actions.
 */
#include "palevo_launcher_ui/app.hpp"

#include <algorithm>
#include <utility>

#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/event.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_theme/id.hpp>

#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/framework.hpp"
#include "palevo_launcher_ui/i18n/detect.hpp"
#include "palevo_launcher_ui/icons.hpp"
#include "palevo_launcher_ui/settings.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::app {

namespace {

using palevo_launcher_core::platform::Os;

inline constexpr std::string_view FREEBSD_LEFT_OUT = "palevo";
inline constexpr std::string_view THEME_ID = "palevo-launcher";
inline constexpr std::string_view THEME_FALLBACK_ID = "tovrin.palevo";

// The seeds come from the light palette alone; the dark palette enters only through its pins.
std::shared_ptr<const tovrin_theme::theme::ThemeDef> launcher_theme() {
  namespace th = tovrin_theme::theme;
  // The parsed id is dereferenced below, so the fallback has to be an id that parses.
  auto id = th::ThemeId::parse(tovrin_theme::id::check_form(THEME_ID) ? THEME_ID : THEME_FALLBACK_ID);
  auto rgb = [](gui::Color32 c) { return th::Rgba::rgb(c.r, c.g, c.b); };
  const theme::Palette& light = theme::Palette::LIGHT;
  th::Seeds seeds{rgb(light.accent), rgb(light.canvas), rgb(light.good), rgb(light.warn), rgb(light.bad),
                  rgb(light.accent_text)};
  auto def = std::make_shared<th::ThemeDef>(std::move(*id), seeds);
  def->name = "Palevo Launcher";
  def->pins.light = framework::pins(theme::Palette::LIGHT);
  def->pins.dark = framework::pins(theme::Palette::DARK);
  return def;
}

// The translation service is made first because the host is built around the same one that the
// framework keeps.
framework::Framework launcher_framework() {
  framework::Framework fw;
  // The fonts panel's own catalogs join here once it brings them; until then English alone.
  fw.i18n = tovrin_i18n::I18n::create({}, {}).service;
  tovrin_host::HostBuilder builder;
  builder.i18n = fw.i18n;
  builder.app_id = std::string(LAUNCHER_ID);
  builder.app_name = "Palevo Launcher";
  builder.app_version = std::string(build_settings::VERSION);
  builder.sections = std::make_shared<tovrin_host::MemorySections>();
  fw.host = std::make_shared<const tovrin_host::Host>(std::move(builder).build());
  fw.theme = launcher_theme();
  return fw;
}

// With an unknown platform the comparison is false, so nothing is left out.
bool left_out_here(const TovrinApp& app, std::optional<Os> os) {
  return os == Os::FreeBsd && app.id == FREEBSD_LEFT_OUT;
}

}  // namespace

LauncherUi::LauncherUi(const gui::Context& ctx, std::unique_ptr<Backend> given, settings::Settings stored, Seams seams)
    : backend(std::move(given)), settings(std::move(stored)), seams_(std::move(seams)) {
  // Only empty seams get the real lookups; one that the caller filled in stays as given.
  if (!seams_.system_lang) seams_.system_lang = [] { return i18n::detect::system_lang(); };
  if (!seams_.has_script_font) seams_.has_script_font = [](i18n::lang::Lang lang) { return theme::cjk_font(lang) != nullptr; };
  // The script font is installed once; without one the window stays English.
  const i18n::lang::Lang system = seams_.system_lang();
  const settings::Effective language = settings::effective_language(settings.language, system, seams_.has_script_font);
  // `script_lang` stays empty for a language without a script of its own, and the fonts are then
  // installed with no script language.
  if (language.lang->script) script_lang = language.lang;
  start_lang = script_lang;
  theme::install_fonts(ctx, script_lang);
  icons::install(ctx);

  capabilities = backend->capabilities();
  if (const auto platform = backend->platform()) {
    os = platform->os;
    arch = platform->arch;
  }
  settings.migrate();

  nightly.backend = backend->nightly_context();
  // Without a nightly context there is nothing to ask, and the channel counts as available.
  nightly.available = nightly.backend ? nightly.backend->nightly_available() : true;
  const auto table = TovrinApp::all();
  entries.reserve(std::max<std::size_t>(4, table.size()));
  nightly.entries.reserve(4);
  for (const TovrinApp& record : table) {
    if (left_out_here(record, os)) continue;
    // Both lists share one record per app. The nightly list takes its share before the last line
    // of the loop moves the pointer away, and it skips community apps and the launcher itself.
    auto shared = std::make_shared<const TovrinApp>(record);
    if (!record.community && record.id != LAUNCHER_ID) nightly.entries.emplace_back(shared);
    entries.emplace_back(std::move(shared));
  }

  framework = launcher_framework();
  community_link = std::string(build_settings::DISCORD_WEB_INVITE);
}

// Works out the script language again but installs no fonts. It has no context to install them
// into; `attach` does that from `script_lang`, so a restore has to come before the `attach` that
// should show it.
void LauncherUi::restore_settings(settings::Settings stored) {
  settings = std::move(stored);
  settings.migrate();
  const settings::Effective language =
      settings::effective_language(settings.language, seams_.system_lang(), seams_.has_script_font);
  script_lang.reset();
  if (language.lang->script) script_lang = language.lang;
  start_lang = script_lang;
}

void LauncherUi::attach(const gui::Context& ctx) {
  theme::install_fonts(ctx, script_lang);
  icons::install(ctx);
  fonts_ready = false;
  // These records say what has already been applied to a context. Left set, they would make a new
  // context look as if it had its theme, motion and scale. Toasts and queued actions are dropped
  // with them.
  applied_motion.reset();
  applied_theme.reset();
  motion_checked_until = 0.0;
  framework.applied_scale.reset();
  toasts.clear();
  actions.clear();
  frame_actions.clear();
  actions_frame.reset();
}

BackendOptions backend_options(const settings::Settings& s) {
  BackendOptions options;
  options.install_locations = s.install_locations;
  options.preferred_kinds = s.preferred_kinds;
  options.versions = s.versions;
  options.launcher_version = s.launcher_version;
  options.prereleases = s.prereleases;
  // `options_match` expects this same false. If only one of the two changed, the options would
  // never match and `configure` would send them on each call.
  options.nightly_enabled = false;
  options.simultaneous_downloads = s.simultaneous_downloads;
  return options;
}

// Field by field against the settings, so that an unchanged frame copies nothing.
bool LauncherUi::options_match(const BackendOptions& sent) const {
  // A field added to `backend_options` has to be compared here too, or a change to it alone would
  // never reach the back end.
  return sent.install_locations == settings.install_locations && sent.preferred_kinds == settings.preferred_kinds &&
         sent.versions == settings.versions && sent.launcher_version == settings.launcher_version &&
         sent.prereleases == settings.prereleases && !sent.nightly_enabled &&
         sent.simultaneous_downloads == settings.simultaneous_downloads;
}

// The first call sends the options, since `sent_options` is still empty. Later calls cost a
// comparison until a setting or the order changes.
void LauncherUi::configure() {
  if (!sent_options || !options_match(*sent_options)) {
    BackendOptions options = backend_options(settings);
    backend->send(palevo_launcher_core::protocol::commands::Configure{options});
    sent_options = std::move(options);
  }
  // The order comes as indices into `entries`. With entries a, b, c, the order {2, 0} stands for
  // c, a, and the back end gets those ids.
  visible_order(order_scratch_, key_scratch_);
  // The sizes are compared first because `std::equal` reads `visible` for as long as the order
  // runs, and would pass its end if `visible` were shorter.
  const bool same = order_scratch_.size() == visible.size() &&
                    std::equal(order_scratch_.begin(), order_scratch_.end(), visible.begin(),
                               [&](std::size_t i, const std::string& id) { return entries[i].app->id == id; });
  if (same) return;
  // `visible` doubles as the record of the order last sent, which the next call compares against.
  visible.clear();
  for (std::size_t i : order_scratch_) visible.emplace_back(entries[i].app->id);
  backend->send(palevo_launcher_core::protocol::commands::SetDownloadOrder{visible});
}

// The pointer leads into `entries`, so it holds only until that vector grows or is rebuilt. An
// unknown id gives null.
model::AppEntry* LauncherUi::entry(std::string_view app) {
  const auto it = std::ranges::find_if(entries, [&](const model::AppEntry& e) { return e.app->id == app; });
  return it == entries.end() ? nullptr : &*it;
}

// The cast is sound because the other overload only searches and changes nothing.
const model::AppEntry* LauncherUi::entry(std::string_view app) const {
  return const_cast<LauncherUi*>(this)->entry(app);
}

// `kind()` is the index here, so the words must stand in the order in which it numbers the
// dialogs. A missing word would compile and leave an empty one at the end.
std::string_view Dialog::kind_word() const {
  static constexpr std::string_view WORDS[KINDS] = {"notes",           "uninstall", "unlock-version", "install",
                                                    "replace",         "go-back-fallback", "settings",
                                                    "launcher-update", "versions",  "launch-flags"};
  return WORDS[kind()];
}

// The view borrows from the dialog and must not outlive it. A new kind of dialog needs an `app`
// member or a branch of its own here.
std::string_view Dialog::key_text() const {
  return std::visit(
      [](const auto& d) -> std::string_view {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, Settings>) {
          return {};
        } else if constexpr (std::is_same_v<D, LauncherUpdate>) {
          return d.release.tag;
        } else {
          return d.app;
        }
      },
      value);
}

// Nothing to adjust yet: the framework's per-pass input arrives with the framework's install.
void LauncherUi::raw_input(const gui::Context&, gui::RawInput&) {}

void LauncherUi::ui(const gui::Context& ctx, Host& host) {
  begin_actions_frame(ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT));
  const auto p = theme::palette(ctx);
  gui::Frame band;
  band.fill = p.canvas;
  gui::Panel::top("palevo-header").exact_size(48).with_frame(band).show(ctx, [&](gui::Ui& bar) { header(bar, host); });
  gui::Panel::bottom("palevo-footer")
      .exact_size(34)
      .with_frame(band.with_inner_margin(gui::Margin{20, 12, 0, 0}))
      .show(ctx, [&](gui::Ui& bar) { (void)footer(bar); });
  gui::Frame body;
  body.fill = p.canvas;
  // The central panel takes what space the others leave, so the header and footer have to be laid
  // out before it.
  gui::CentralPanel().with_frame(body).show(ctx, [&](gui::Ui& page_ui) { central_area(page_ui, false); });
  details_drawer(ctx);
  dialogs(ctx, host);
  // Comes last so that actions queued by the page, the drawer and the dialogs in this pass are
  // already there to flush.
  flush_actions();
}

}  // namespace palevo_launcher_ui::app
