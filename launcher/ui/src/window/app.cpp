// The window object: its construction and the desktop's fonts it waits for, the frame's raw input,
// and the frame itself: the header, the footer and the body between them (one page of three, the
// developer builds, the fonts page or the apps list, below the head the apps and fonts pages share),
// the overlays, the dialogs and the toasts, the border and resize edges, the zoom keys and Tab.

#include "palevo_launcher_ui/app.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <tuple>
#include <utility>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/event.hpp>
#include <gui/input_state.hpp>
#include <gui/options.hpp>
#include <gui/output.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <gui/work.hpp>
#include <tovrin_font_manager/catalogs.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_theme/id.hpp>
#include <tovrin_ui_contract/runtime/commands/board/publish.hpp>
#include <tovrin_ui_contract/runtime/commands/records.hpp>
#include <tovrin_ui_contract/runtime/frame/io.hpp>

#include "apps_page/toolbar.hpp"
#include "artwork/icons.hpp"
#include "look/font_lookup.hpp"
#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/framework.hpp"
#include "palevo_launcher_ui/i18n/detect.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/settings.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/focus.hpp"
#include "window/frame.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

using palevo_launcher_core::platform::Os;

// Tried first by launcher_theme(), which uses it only when check_form accepts it; otherwise
// THEME_FALLBACK_ID is parsed instead.
inline constexpr std::string_view THEME_ID = "palevo-launcher";
inline constexpr std::string_view THEME_FALLBACK_ID = "tovrin.palevo";

std::shared_ptr<const tovrin_theme::theme::ThemeDef> launcher_theme() {
  namespace th = tovrin_theme::theme;
  // The parsed id is dereferenced below without a test, so whichever of the two constants is
  // picked has to parse.
  auto id = th::ThemeId::parse(tovrin_theme::id::check_form(THEME_ID) ? THEME_ID : THEME_FALLBACK_ID);
  auto rgb = [](gui::Color32 c) { return th::Rgba::rgb(c.r, c.g, c.b); };
  const theme::Palette& light = theme::Palette::LIGHT;
  // The seeds go by position: accent, canvas, good, warn, bad, accent text. They come from the
  // light palette alone; the dark one enters through `pins.dark`.
  th::Seeds seeds{rgb(light.accent), rgb(light.canvas), rgb(light.good), rgb(light.warn), rgb(light.bad),
                  rgb(light.accent_text)};
  auto def = std::make_shared<th::ThemeDef>(std::move(*id), seeds);
  def->name = "Palevo Launcher";
  def->pins.light = framework::pins(theme::Palette::LIGHT);
  def->pins.dark = framework::pins(theme::Palette::DARK);
  return def;
}

// The language service is made first because the host builder takes it too, so host and framework
// share one. `root` and `applied_scale` are not set here: raw_input() fills them on its first
// runs.
framework::Framework launcher_framework() {
  framework::Framework fw;
  // The fonts panel brings its words in Japanese and Arabic; the launcher's own texts have catalogs
  // of their own.
  const tovrin_i18n::LocaleSource panel_catalogs[] = {{"ja", "", tovrin_font_manager::catalogs::ja()},
                                                      {"ar", "", tovrin_font_manager::catalogs::ar()}};
  fw.i18n = tovrin_i18n::I18n::create(panel_catalogs, {}).service;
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

constexpr float HEADER_HEIGHT = 48.0F;
constexpr float FOOTER_HEIGHT = 34.0F;
// Added to the toolkit's input time in ui(): after a check at 10.0 the desktop is asked again at
// 11.0, not on each frame between.
constexpr double MOTION_POLL = 1.0;
// One repaint per 50 ms, so about 20 frames a second while a job or a check runs without any
// input.
constexpr std::chrono::milliseconds ANIMATION_REPAINT{50};
constexpr gui::Color32 BORDER_LIGHT{3, 3, 3, 41};
constexpr gui::Color32 BORDER_DARK{36, 36, 35, 38};
const gui::Id FRAME_BORDER_ID = gui::Id::make("palevo-launcher-window-border");
const gui::Id FRAME_EDGE_ID = gui::Id::make("palevo-launcher-window-edge");

// Removes the frame's presses of a shortcut before any widget sees them.
std::size_t frame_consume(const gui::Context& ctx, gui::Modifiers modifiers, gui::Key key) {
  // The result is a count, not a flag: a key pressed twice within one frame gives 2, and both
  // presses are gone from the input afterwards.
  return ctx.write([&](gui::ContextState& s) { return s.viewport().input.count_and_consume_key(modifiers, key); });
}

}  // namespace

// Members are initialised in the order the class declares them, and the room's fonts tab comes
// from `seams_`, so `seams_` must stay declared before `rooms_`. In the body, the font queue,
// `system_lang` and `has_script_font` must be set before choose_language() runs, since it uses all
// three.
LauncherUi::LauncherUi(const gui::Context& ctx, std::unique_ptr<Backend> given, settings::Settings stored, Seams seams)
    : WindowState(std::move(stored)),
      seams_(std::move(seams)),
      rooms_(std::make_unique<Rooms>(seams_.fonts_tab ? seams_.fonts_tab() : fonts::FontsTab::for_user())),
      backend_(std::move(given)) {
  // The view is made from the raw pointer; `backend_` keeps the ownership.
  reports().backend = BackendView(backend_.get());
  // Newest first, so after a quick change of language the look-up for the latest choice runs ahead
  // of those still waiting.
  font_lookups_ = std::make_shared<gui::work::Queue>(
      gui::work::executor(ctx)->queue({.name = "font-look-up", .order = gui::work::Order::NewestFirst}));
  system_lang = std::move(seams_.system_lang);
  if (!system_lang) system_lang = [] { return i18n::detect::system_lang(); };
  has_script_font = std::move(seams_.has_script_font);
  if (!has_script_font) has_script_font = [](i18n::lang::Lang lang) { return theme::cjk_font(lang) != nullptr; };
  // The window starts with its built-in faces; the desktop's follow when their look-up ends, with the
  // chosen language's script font; without one the window stays English.
  choose_language(system_lang());
  // A look-up that has already ended is taken at once, and the install below then has its fonts.
  // Otherwise this changes nothing and the built-in faces go in.
  take_desktop_fonts();
  install_desktop_fonts(ctx);
  if (font_lookup_) font_lookup_->wake(ctx);
  icons::install(ctx);
  ctx.options_mut([](gui::Options& options) { options.zoom_with_keyboard = false; });

  capabilities = backend_->capabilities();
  // Without a platform from the backend, `os` and `arch` keep the values they had. This has to
  // come before the loop below, which filters the apps by `os`.
  if (const auto platform = backend_->platform()) {
    os = platform->os;
    arch = platform->arch;
  }
  settings_.migrate();

  nightly_backend_ = backend_->nightly_context();
  nightly.backend = BackendView(nightly_backend_.get());
  // With no nightly context there is nothing to ask, and the builds count as available.
  nightly.available = nightly_backend_ ? nightly_backend_->nightly_available() : true;
  const auto table = TovrinApp::all();
  entries.reserve(std::max<std::size_t>(4, table.size()));
  nightly.entries.reserve(4);
  for (const TovrinApp& record : table) {
    if (!record.offered_on(os)) continue;
    auto shared = std::make_shared<const TovrinApp>(record);
    // Both lists share one record, so the copy for the nightly list must come before the move
    // below, which leaves `shared` empty. A community app offered on this system lands in
    // `entries` only, and so does the launcher itself.
    if (!record.community && record.id != LAUNCHER_ID) nightly.entries.emplace_back(shared);
    entries.emplace_back(std::move(shared));
  }

  framework = launcher_framework();
  community_link = std::string(build_settings::DISCORD_WEB_INVITE);
}

// Defaulted here, where window/rooms.hpp makes Rooms a complete type: the owning pointer needs
// that to destroy the rooms it held.
LauncherUi::LauncherUi(LauncherUi&&) noexcept = default;
LauncherUi& LauncherUi::operator=(LauncherUi&&) noexcept = default;

// A destructor's body runs before its members are destroyed, so both backends end while the rooms,
// the entries and the reports still exist.
LauncherUi::~LauncherUi() {
  backend_.reset();
  nightly_backend_.reset();
}

// There is no context here, so fonts can be looked up and taken but not installed; attach()
// installs them. The settings are migrated before the language is read from them.
void LauncherUi::restore_settings(settings::Settings stored) {
  settings_ = std::move(stored);
  settings_.migrate();
  choose_language(system_lang());
  take_desktop_fonts();
}

// Decides which script font the language needs and starts a look-up for it, or reuses the last
// result. A saved code that from_code() doesn't know falls back to `system`. A language without a
// script of its own gives an empty `wanted`.
void LauncherUi::choose_language(i18n::lang::Lang system) {
  const i18n::lang::Lang chosen = i18n::lang::Lang::from_code(settings_.language).value_or(system);
  const std::optional<i18n::lang::Lang> wanted = chosen->script ? std::optional(chosen) : std::nullopt;
  // Cleared before the look-up, so that until it ends no script counts as available and the window
  // doesn't try to draw one it has no font for.
  script_lang.reset();
  font_lang.reset();
  no_font_lang.reset();
  // Fonts are at hand, no look-up is running and the need is unchanged, so only the outcome is set
  // again. Going from one language without a script to another ends here: both give an empty
  // `wanted`.
  if (desktop_fonts_ && !font_lookup_ && wanted == wanted_script_) {
    if (wanted && desktop_fonts_->script_found) script_lang = font_lang = wanted;
    else no_font_lang = wanted;
    return;
  }
  // ui() compares the chosen language with this on each pass. If it weren't recorded here, every
  // pass would start another look-up.
  wanted_script_ = wanted;
  // The work runs off this thread, so it holds copies of what it needs and not `this`: the window
  // may be moved or destroyed meanwhile.
  auto look_up = [toolkit = seams_.toolkit_fonts, has_script_font = has_script_font, wanted] {
    font_lookup::DesktopFonts found;
    found.toolkit = toolkit ? toolkit() : gui::default_font_definitions();
    // The toolkit's fonts are loaded either way. When the script has no font, `script_found` stays
    // false and the language ends up in `no_font_lang`.
    if (wanted && has_script_font(*wanted)) {
      found.script_found = true;
      found.script = theme::cjk_font(*wanted);
    }
    return found;
  };
  // Holds its own reference to the queue, which therefore lives as long as this function does.
  const auto on_the_executor = [queue = font_lookups_](std::function<void()> work) {
    (void)queue->submit(std::move(work));
  };
  // Replaces a look-up still under way, whose result is then never taken. Fonts for a language the
  // user has already left can't arrive late.
  font_lookup_ =
      font_lookup::FontLookup::start(std::move(look_up), seams_.font_lookup ? seams_.font_lookup : on_the_executor);
}

// True once per look-up, in the call that collects its result; callers use that to install the
// fonts a single time.
bool LauncherUi::take_desktop_fonts() {
  if (!font_lookup_) return false;
  auto found = font_lookup_->take();
  if (!found) return false;
  font_lookup_.reset();
  desktop_fonts_ = std::make_shared<const font_lookup::DesktopFonts>(std::move(*found));
  // Three outcomes: a wanted script with a font sets `script_lang` and `font_lang`; a wanted
  // script without one sets `no_font_lang`; with no script wanted, all three stay empty.
  if (wanted_script_ && desktop_fonts_->script_found) script_lang = font_lang = wanted_script_;
  else no_font_lang = wanted_script_;
  return true;
}

// While a second look-up runs, `desktop_fonts_` still holds the first one's result: the toolkit's
// fonts stay in use, but the script font is left out because choose_language() has cleared
// `script_lang`.
void LauncherUi::install_desktop_fonts(const gui::Context& ctx) {
  if (!desktop_fonts_) return theme::install_fonts(ctx, gui::FontDefinitions{}, nullptr);
  theme::install_fonts(ctx, desktop_fonts_->toolkit, script_lang ? desktop_fonts_->script : nullptr);
}

// Ties the window to a context that has none of its styles, fonts or options yet. What was
// remembered as applied is forgotten, so the next ui() pass writes it all again, and actions still
// queued are dropped.
void LauncherUi::attach(const gui::Context& ctx) {
  // The window's frame reads the zoom keys itself: the release notes take them while open.
  ctx.options_mut([](gui::Options& options) { options.zoom_with_keyboard = false; });
  take_desktop_fonts();
  install_desktop_fonts(ctx);
  if (font_lookup_) font_lookup_->wake(ctx);
  icons::install(ctx);
  fonts_ready = false;
  applied_motion.reset();
  applied_double_click.reset();
  applied_theme.reset();
  // The input time is past zero, so the first pass asks the desktop about motion and double clicks
  // at once.
  motion_checked_until = 0.0;
  framework.applied_scale.reset();
  rooms_->toasts.shown.clear();
  actions.clear();
  frame_actions.clear();
  pass_actions_.clear();
  actions_frame.reset();
}

void LauncherUi::raw_input(const gui::Context& ctx, gui::RawInput& input) {
  if (reduce_motion) {
    const float line = ctx.options().input.line_scroll_speed;
    std::optional<gui::Rect> screen = input.screen_rect;
    // Input that carries no screen size falls back on the last one known; the height is needed to
    // split the wheel's events.
    if (!screen) screen = ctx.input([](const gui::InputState& in) { return in.screen_rect; });
    (void)frame::split_wheel(input.events, line, screen->height());
  }

  // The framework's texts follow the window's language, English while its script font is missing.
  const auto named = i18n::lang::Lang::from_code(settings_.language);
  i18n::lang::Lang lang = named ? *named : system_lang();
  if (lang->script && script_lang != lang) lang = i18n::lang::Lang{};
  const std::size_t index = framework.i18n ? frame::host_lang_index(*framework.i18n, lang->code) : 0;
  // The host is shared and constant, so a change of language puts a new one in its place. Whoever
  // still holds the old one sees no change.
  if (framework.host && framework.host->lang != index) {
    framework.host = std::make_shared<const tovrin_host::Host>(framework.host->with_lang(index));
  }

  // Taken from the context once. It must be set before `next.root.zoom` below dereferences it;
  // afterwards frame_zoom_keys() moves it.
  if (!framework.applied_scale) framework.applied_scale = ctx.zoom_factor();

  bool dark = true;
  switch (gui::theme_preference(ctx)) {
    case gui::ThemePreference::Dark: dark = true; break;
    case gui::ThemePreference::Light: dark = false; break;
    case gui::ThemePreference::System: {
      // This frame's report wins, then the last one known; a system that reports neither counts as
      // dark.
      const auto system = input.system_theme ? input.system_theme
                                             : ctx.input([](const gui::InputState& in) { return in.system_theme; });
      dark = system.value_or(gui::Theme::Dark) == gui::Theme::Dark;
      break;
    }
  }

  if (!framework::installed(ctx)) return;
  namespace rt_frame = tovrin_ui_contract::runtime::frame;
  // The root is built again only when the theme has changed; otherwise the same one serves each
  // frame.
  if (!framework.root || framework.root->library_theme != framework.theme) {
    auto root = std::make_shared<tovrin_ui_contract::runtime::env::root::RootEnv>();
    root->set_library_theme(framework.theme);
    framework.root = std::move(root);
  }
  rt_frame::FrameInput next{.root = *framework.root, .host = framework.host};
  next.root.mode = dark ? tovrin_ui_contract::runtime::env::root::Appearance::Dark : tovrin_ui_contract::runtime::env::root::Appearance::Light;
  next.root.zoom = *framework.applied_scale;
  // Only the reduced choice is written. Without it the root's own motion setting stands.
  if (reduce_motion) next.root.motion = tovrin_ui_contract::runtime::env::root::MotionChoice::Reduced;
  // Nothing of the framework's output concerns the launcher yet.
  (void)rt_frame::take_output(ctx);
  // The window has no panels to hide: Tab stays the focus's.
  rt_frame::set_input(ctx, std::move(next), {.states = tovrin_ui_contract::runtime::commands::board::no_panel_toggles()});
}

// Draws one pass. The order matters: fonts and language are settled before any text, keys are
// consumed before any widget sees them, and the bands take their room before the page. Both ways
// out flush the actions and call end_pass(), to match begin_actions_frame().
void LauncherUi::ui(const gui::Context& ctx, Host& host) {
  begin_actions_frame(ctx.cumulative_frame_nr_for(ctx.viewport_id()));
  // The last pass's frame texts are no longer read: their buffers serve this one.
  i18n::translate::new_frame();

  // On the fonts page with nothing above it, Escape stays with the framework's panel.
  const bool fonts_on_top = page == Page::Fonts && !nightly.channel && !dialog;
  if (!fonts_on_top) framework::return_window_escape(ctx);

  // The minimise shortcut: the Mac Command key itself, whatever the platform's command modifier.
  if (host.title_bar() == TitleBar::Inset && frame_consume(ctx, {.mac_cmd = true}, gui::Key::M) > 0) {
    ctx.send_viewport_cmd(gui::viewport_command::Minimized{true});
  }

  // A language chosen since that needs another script font, or none: the desktop's fonts are looked
  // up again for it, off this thread; a language of a script shows in English meanwhile.
  const i18n::lang::Lang system = system_lang();
  // The same rule as in choose_language(). The two must agree, or the comparison below would
  // differ on each pass and start look-ups without end.
  const i18n::lang::Lang chosen = i18n::lang::Lang::from_code(settings_.language).value_or(system);
  if ((chosen->script ? std::optional(chosen) : std::nullopt) != wanted_script_) {
    choose_language(system);
    if (font_lookup_) font_lookup_->wake(ctx);
  }
  // The desktop's fonts join the built-in faces when their look-up ends, with the chosen language's
  // script font; the toolkit takes new fonts from its next frame, so a frame that changes the
  // language draws nothing.
  if (take_desktop_fonts()) {
    // Only a script language costs an empty frame. For the others the desktop's fonts go in while
    // the window keeps drawing.
    if (script_lang) fonts_ready = false;
    install_desktop_fonts(ctx);
  }
  const i18n::lang::Lang language = interface_lang(settings_, look());
  if (language->script && script_lang != language) {
    script_lang = language;
    install_desktop_fonts(ctx);
    fonts_ready = false;
  }
  // The empty frame: the flag is set first and a repaint requested, so the next pass draws without
  // waiting for input. Actions already queued still go out.
  if (!fonts_ready) {
    fonts_ready = true;
    ctx.request_repaint();
    flush_actions();
    end_pass(ctx);
    return;
  }
  i18n::translate::set_current(language);

  first_tab_stop(ctx);
  // dialogs() hands focus back to this control when nothing else is named as the opener. It is
  // frozen while a popup is open, so a dialog opened from a menu returns to what had focus before
  // the menu. It is read after first_tab_stop(), whose move therefore counts.
  if (!gui::popup::any_open(ctx)) focus_returns.frame_start = ctx.focused();
  frame_zoom_keys(ctx);

  if (applied_theme != settings_.theme) {
    theme::apply(ctx, settings_.theme);
    applied_theme = settings_.theme;
    applied_motion.reset();  // the styles were rewritten
  }

  const double now = ctx.input([](const gui::InputState& in) { return in.time; });
  if (now >= motion_checked_until) {
    reduce_motion = host.reduce_motion();
    // Two clicks are one double click, and a dialog a click opened lets the rest of that click
    // pass, for as long as the desktop says.
    if (const auto double_click = host.double_click_time(); double_click && double_click != applied_double_click) {
      ctx.options_mut([&](gui::Options& options) { options.input.max_double_click_delay = *double_click; });
      applied_double_click = double_click;
    }
    motion_checked_until = now + MOTION_POLL;
  }
  // `applied_motion` is optional, and an empty one differs from both true and false, so a reset
  // forces the styles to be written again.
  if (applied_motion != reduce_motion) {
    // With motion allowed, the time comes from a fresh default style, since the current styles may
    // already hold 0.
    const float animation = reduce_motion ? 0.0F : gui::Style{}.animation_time;
    gui::all_styles_mut(ctx, [&](gui::Style& style) { style.animation_time = animation; });
    applied_motion = reduce_motion;
  }

  community_link.assign(host.discord_url());

  const theme::Palette p = theme::palette(ctx);
  if (check_running || std::ranges::any_of(entries, [](const model::AppEntry& e) { return e.job.has_value(); })) {
    ctx.request_repaint_after(ANIMATION_REPAINT);
  }

  gui::Frame band;
  band.fill = p.canvas;
  const gui::Rect header_rect =
      gui::Panel::top("palevo-header")
          .exact_size(HEADER_HEIGHT)
          .with_frame(band)
          .show(ctx,
                [&](gui::Ui& bar) { rooms_->header.ui(bar, settings_, queues(), reports(), look(), nightly, host); })
          .response.rect();
  const float footer_width = gui::available_rect(ctx).width();
  const float margin = frame::footer_margin(nightly.channel, footer_width);
  std::optional<gui::Response> check_details;
  // The counts before and after the footer mark out its stops. With 5 stops in the header and 3 in
  // the footer they read 5 and 8, and stops_after() moves those three behind the page's.
  const std::size_t footer_stops = ctx.focus_interest_count();
  const gui::Rect footer_rect = gui::Panel::bottom("palevo-footer")
                                    .exact_size(FOOTER_HEIGHT)
                                    .with_frame(band.with_inner_margin(gui::Margin{margin, margin, 0.0F, 0.0F}))
                                    .show(ctx,
                                          [&](gui::Ui& bar) {
                                            check_details =
                                                rooms_->footer.ui(bar, apps(), settings_, reports(), look(), nightly);
                                          })
                                    .response.rect();
  const std::size_t page_stops = ctx.focus_interest_count();
  gui::CentralPanel().with_frame(band).show(ctx, [&](gui::Ui& page_ui) { body(page_ui); });
  // The footer takes its room before the page, but Tab reaches it after the page.
  widgets::stops_after(ctx, footer_stops, page_stops);

  rooms_->nightly_overlays.check_details_popup(ctx, settings_, open_dialog(), view(), nightly,
                                               check_details ? &*check_details : nullptr,
                                               rooms_->header.bell.panel_open);
  rooms_->details.show(ctx, records(), settings_, view());
  // A dialog the pages or the drawer opened shows in this pass.
  flush_actions();
  dialogs(ctx, host);
  // What the dialog queued is applied before the toasts, which are told which dialog is open now.
  flush_actions();
  rooms_->toasts.show(ctx, queues(), open_dialog());

  if (host.title_bar() == TitleBar::Custom) frame_edges(ctx, p);
  const gui::Rect bands[] = {header_rect, footer_rect};
  widgets::focus_ring(ctx, bands);
  end_pass(ctx);
}

// The first plain Tab press in the frame decides the direction; a Tab held with Ctrl, Alt or
// Command is skipped. Nothing happens when a control already has focus.
void LauncherUi::first_tab_stop(const gui::Context& ctx) {
  if (ctx.focused()) return;
  // Tab with nothing focused starts at the first stop (Shift+Tab at the last): the framework's
  // own Tab moves only from a focused control.
  const auto tab = ctx.input([](const gui::InputState& in) -> std::optional<bool> {
    for (const auto& event : in.events) {
      const auto* key = std::get_if<gui::event::Key>(&event);
      if (key == nullptr || !key->pressed || key->key != gui::Key::Tab) continue;
      const gui::Modifiers& m = key->modifiers;
      if (m.ctrl || m.alt || m.command || m.mac_cmd) continue;
      return m.shift;
    }
    return std::nullopt;
  });
  if (!tab) return;
  const auto stop = ctx.focus_mut(ctx.viewport_id(), [&](gui::Focus& f) -> std::optional<gui::Id> {
    // This pass has registered no stops yet, so the previous order is used. On the very first
    // frame it is empty and Tab is left alone.
    const auto& order = f.last_focus_order();
    if (order.empty()) return std::nullopt;
    return *tab ? order.back().first : order.front().first;
  });
  if (!stop) return;
  ctx.request_focus(*stop);
  // The toolkit's own move would take it one stop further.
  ctx.cancel_focus_move();
}

void LauncherUi::frame_zoom_keys(const gui::Context& ctx) {
  const gui::Modifiers command = gui::Modifiers::command_only();
  const gui::Modifiers shifted{.shift = true, .command = true};
  std::size_t plus = 0;
  // On many keyboards plus is Shift and the equals key, so both keys count, each with and without
  // Shift.
  for (const gui::Key key : {gui::Key::Plus, gui::Key::Equals}) {
    plus += frame_consume(ctx, command, key) + frame_consume(ctx, shifted, key);
  }
  const std::size_t minus = frame_consume(ctx, command, gui::Key::Minus);
  const std::size_t reset = frame_consume(ctx, command, gui::Key::Num0);
  const frame::ZoomKeys keys = frame::zoom_keys(plus, minus, reset);
  const float pinch = frame::pinch_factor(ctx.input([](const gui::InputState& in) { return in.zoom_factor_delta; }));

  // The keys were consumed above in either case, so with the release notes open they zoom the
  // notes and the window keeps its scale.
  if (dialog && std::holds_alternative<Dialog::Notes>(dialog->value)) {
    rooms_->notes.zoom = frame::notes_zoom(rooms_->notes.zoom, keys, pinch);
    return;
  }
  // Empty when the scale stays as it is. A new one reaches the framework through the next
  // raw_input(), hence the repaint.
  if (const auto scale = frame::window_zoom(framework.applied_scale, ctx.zoom_factor(), keys, pinch)) {
    framework.applied_scale = scale;
    ctx.request_repaint();
  }
}

void LauncherUi::frame_edges(const gui::Context& ctx, const theme::Palette& p) {
  const auto [screen, whole_screen, pointer, pressed] = ctx.input([](const gui::InputState& in) {
    const gui::ViewportInfo* v = in.raw.viewport();
    const bool whole = v != nullptr && (v->maximized.value_or(false) || v->fullscreen.value_or(false));
    return std::tuple{in.screen_rect, whole, in.pointer.hover_pos(), in.pointer.button_pressed(gui::PointerButton::Primary)};
  });
  // A maximised or fullscreen window has no edge to drag and shows no border. Without viewport
  // information it counts as neither.
  if (whole_screen) return;

  ctx.paint(gui::LayerId{gui::Order::Foreground, FRAME_BORDER_ID},
            gui::ClippedShape{screen, gui::Shape{gui::shape::Rect{.rect = screen,
                                                                  .stroke = {1.0F, p.dark ? BORDER_DARK : BORDER_LIGHT},
                                                                  .stroke_kind = gui::StrokeKind::Inside}}});

  // The four bands overlap at the corners. They lie above the page and take the clicks there, so a
  // press meant for the edge doesn't reach a control beneath; the resize itself is worked out from
  // the pointer further down.
  const float e = frame::EDGE;
  const std::array<gui::Rect, 4> bands{
      gui::Rect{screen.min, {screen.max.x, screen.min.y + e}},
      gui::Rect{{screen.min.x, screen.max.y - e}, screen.max},
      gui::Rect{screen.min, {screen.min.x + e, screen.max.y}},
      gui::Rect{{screen.max.x - e, screen.min.y}, screen.max},
  };
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const gui::Rect rect = bands[i];
    gui::Area(FRAME_EDGE_ID.with(i))
        .order(gui::Order::Tooltip)
        .movable(false)
        .constrain(false)
        .fixed_pos(rect.min)
        .show(ctx, [&](gui::Ui& edge) {
          // The pointer's alone: no Tab stop, and nothing for assistive technology to act on (the
          // window manager resizes from the keyboard).
          const gui::Response band =
              edge.allocate_rect(gui::Rect::from_min_size(edge.max_rect().min, rect.size()), gui::Sense{gui::Sense::CLICK});
          gui::access::with_node(ctx, band.id(), [](gui::access::Node& node) { node.hidden = true; });
        });
  }

  if (!pointer || !screen.contains(*pointer)) return;
  // The distances to the left, top, right and bottom edges, in that order. In an 800 by 600 window
  // at the origin, a pointer at 797, 300 gives 797, 300, 3 and 300.
  const auto direction = frame::resize_direction(pointer->x - screen.min.x, pointer->y - screen.min.y,
                                                 screen.max.x - pointer->x, screen.max.y - pointer->y);
  if (!direction) return;
  ctx.set_cursor_icon(frame::resize_cursor(*direction));
  // `pressed` holds only in the frame the button goes down, so one press sends one resize command;
  // the cursor is set for as long as the pointer is over the edge.
  if (pressed) ctx.send_viewport_cmd(gui::viewport_command::BeginResize{*direction});
}

namespace {

constexpr float BODY_SIDE = 20.0F;
constexpr float BODY_TOP = 18.0F;
constexpr float BODY_LIST_GAP = 18.0F;
constexpr float CENTRAL_INSET = 20.0F;
constexpr float CENTRAL_TOOLBAR_TOP = 18.0F;
constexpr float CENTRAL_TOOLBAR_GAP = 18.0F;

// No margin at the bottom, so the content runs down to the footer.
gui::Frame body_frame(float top) {
  gui::Frame frame;
  frame.inner_margin = gui::Margin{BODY_SIDE, BODY_SIDE, top, 0.0F};
  return frame;
}

}  // namespace

// The developer builds win over `page`. Each branch that doesn't show the fonts page stops its
// watch, so a new page here has to do the same.
void LauncherUi::body(gui::Ui& ui) {
  if (nightly.channel) {
    rooms_->fonts.tab.stop_watch();
    body_frame(BODY_TOP).show(
        ui, [&](gui::Ui& inner) { rooms_->nightly_page.ui(inner, apps(), settings_, queues(), nightly); });
    return;
  }
  body_frame(BODY_TOP).show(ui, [&](gui::Ui& inner) { page_head(inner); });
  if (page == Page::Fonts) {
    body_frame(BODY_TOP).show(ui, [&](gui::Ui& inner) { rooms_->fonts.ui(inner, settings_, look()); });
    return;
  }
  rooms_->fonts.tab.stop_watch();
  ui.add_space(BODY_LIST_GAP);
  // No top margin here: BODY_LIST_GAP above has already made the space under the head.
  body_frame(0.0F).show(ui, [&](gui::Ui& inner) { rooms_->apps.ui(inner, records(), settings_, view()); });
}

void LauncherUi::page_head(gui::Ui& ui) {
  // The banner gives way to an open dialog but stays under an alert, which opens by itself;
  // otherwise the page would jump when one appears.
  if ((!dialog || dialog->is_alert()) && launcher_release)
    rooms_->launcher_update.banner(ui, apps(), queues(), reports(), theme::palette(ui.ctx()), *launcher_release);
  apps_page::toolbar(ui, apps(), settings_, view(), queues(), reports(), false);
}

// The caller decides about the banner, which is passed on to the toolbar, whereas page_head()
// draws its own and passes false.
void LauncherUi::central_area(gui::Ui& ui, bool banner) {
  if (nightly.channel) {
    rooms_->nightly_page.ui(ui, apps(), settings_, queues(), nightly);
    return;
  }
  gui::Frame toolbar_frame;
  toolbar_frame.inner_margin = gui::Margin{CENTRAL_INSET, CENTRAL_INSET, CENTRAL_TOOLBAR_TOP, 0.0F};
  toolbar_frame.show(
      ui, [&](gui::Ui& inner) { apps_page::toolbar(inner, apps(), settings_, view(), queues(), reports(), banner); });
  // The Fonts page's panel is drawn by the window body under the toolbar.
  if (page != Page::Apps) return;
  ui.add_space(CENTRAL_TOOLBAR_GAP);
  gui::Frame page_frame;
  page_frame.inner_margin = gui::Margin{CENTRAL_INSET, CENTRAL_INSET, 0.0F, 0.0F};
  page_frame.show(ui, [&](gui::Ui& inner) { rooms_->apps.ui(inner, records(), settings_, view()); });
}

}  // namespace palevo_launcher_ui::app
