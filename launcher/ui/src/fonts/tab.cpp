/*
 * Holds the font state shared by the Fonts page and the Fonts settings page, and connects it to
 * the catalog, the font store and the panel. The panel and the catalog watch are created on first
 * request and then kept, while store answers are cached with the input time at which they were
 * read. A settings frame first refreshes its cache, then draws from it, and applies the user's
 * changes once drawing is done. Changes go to the store, or through the panel for the download
 * switch if one exists. The preview steps share preview_field, which refresh_preview must have
 * filled before set_previews or commit_preview runs.
 */
#include "fonts/tab.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <expected>
#include <string_view>
#include <system_error>
#include <utility>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text_edit.hpp>
#include <gui/text_edit_style.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_manager/panel/app.hpp>
#include <tovrin_font_manager/store.hpp>
#include <tovrin_font_store/store.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_log/log.hpp>

#include "palevo_launcher_ui/build_settings.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/rows.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::fonts {

namespace {

namespace tr = i18n::translate;
namespace panel_app = tovrin_font_manager::panel::app;
using tovrin_font_manager::store::PreviewServiceOrigin;

constexpr float SMALL_TEXT = 12.0F;
constexpr float SECTION_GAP = 10.0F;
constexpr const char* LOG_TARGET = "palevo_launcher_ui::fonts";
// Fixed, so that the open state does not follow the translated title.
constexpr std::string_view ADVANCED_SALT = "font-preview-advanced";

Source source_of(PreviewServiceOrigin origin) {
  switch (origin) {
    case PreviewServiceOrigin::FromEnvironment: return Source::Environment;
    case PreviewServiceOrigin::FromSettings: return Source::User;
    case PreviewServiceOrigin::FromDefault: return Source::Default;
    case PreviewServiceOrigin::NoService: return Source::None;
  }
  // Reached only by a value outside the enumerators, which then counts as having no server.
  return Source::None;
}

// A default address does not count: the editor then stays empty and shows the default only as its
// hint.
bool address_in_force(Source source) { return source == Source::Environment || source == Source::User; }

// The result is a view into the caller's text, so it must not outlive that string; text made only
// of whitespace gives an empty view.
std::string_view trimmed(std::string_view text) {
  // std::isspace is undefined for negative values, which bytes of non-ASCII text can be where char
  // is signed, hence the cast.
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Used for comparison only, so that a typed address differing from the stored one just by a final
// slash is not taken as a change.
std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

double input_time(const gui::Ui& ui) {
  return ui.ctx().input([](const gui::InputState& in) { return in.time; });
}

void small_text(gui::Ui& ui, std::string_view text, gui::Color32 color) {
  const gui::Response r =
      ui.add(gui::Label(gui::RichText(std::string(text)).with_size(SMALL_TEXT).with_color(color)).wrap());
  widgets::support::report_label(r, text);
}

// Gives Catalog::watch the shape of a WatchStarter, so the constructor can use it when the caller
// supplies none.
StopFlag start_watch(const std::shared_ptr<Catalog>& catalog, std::chrono::milliseconds interval,
                     std::function<void()> callback) {
  return Catalog::watch(catalog, interval, std::move(callback));
}

}  // namespace

// The guard's own watch is told to stop before the other flag is taken over; otherwise the
// replaced watch would run on with nobody holding its flag here. The self check keeps an
// assignment to itself from stopping a live watch.
WatchGuard& WatchGuard::operator=(WatchGuard&& other) noexcept {
  if (this != &other) {
    if (flag_) flag_->store(true);
    flag_ = std::move(other.flag_);
  }
  return *this;
}

WatchGuard::~WatchGuard() {
  // A guard that was moved from holds a null flag, so only the last holder stops the watch.
  if (flag_) flag_->store(true);
}

std::optional<std::string> default_preview_service() {
  return tovrin_font_store::store::normalize_service_url(build_settings::FONT_PREVIEW_SERVICE);
}

panel_app::PanelOptions seeded_options(const settings::FontSettings& fonts) {
  panel_app::PanelOptions options;
  options.sample = fonts.sample;
  // Any word other than these two, an empty one included, selects Sentence.
  options.preset = fonts.preset == "alphabet"   ? panel_app::Preset::Alphabet
                   : fonts.preset == "numerals" ? panel_app::Preset::Numerals
                                                : panel_app::Preset::Sentence;
  // A stored size outside the range is pulled to its nearest end: 300 becomes 200 and 3 becomes 8.
  options.size = static_cast<float>(std::clamp(fonts.size, MIN_SIZE, MAX_SIZE));
  options.hide_download_note = fonts.hide_download_note;
  return options;
}

bool write_back(const panel_app::PanelOptions& options, settings::FontSettings& fonts) {
  // Lower case is the form seeded_options compares against; a capitalised word stored here would
  // come back as Sentence.
  std::string preset(panel_app::preset_word(options.preset));
  std::ranges::transform(preset, preset.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  // A size that is no number keeps the stored one: it has no nearest whole point.
  std::uint16_t size = fonts.size;
  if (!std::isnan(options.size)) {
    // Clamping comes before rounding so that an infinite or huge size still fits the 16-bit field:
    // infinity gives 200, 7.2 gives 8, and 12.5 rounds away from zero to 13.
    const double clamped = std::clamp(static_cast<double>(options.size), double{MIN_SIZE}, double{MAX_SIZE});
    size = static_cast<std::uint16_t>(std::lround(clamped));
  }
  // The comparison uses the rounded size, so a change from 12.0 to 12.3 leaves the settings as
  // they are.
  if (fonts.sample == options.sample && fonts.preset == preset && fonts.size == size &&
      fonts.hide_download_note == options.hide_download_note) {
    return false;
  }
  fonts.sample = options.sample;
  fonts.preset = std::move(preset);
  fonts.size = size;
  fonts.hide_download_note = options.hide_download_note;
  return true;
}

FontsTab::FontsTab(std::shared_ptr<Catalog> catalog_, std::shared_ptr<const Installer> installer_, WatchStarter starter)
    : catalog(std::move(catalog_)), installer(std::move(installer_)), starter_(std::move(starter)) {
  // Calling an empty std::function throws std::bad_function_call, so watch_catalog relies on a
  // starter being set here.
  if (!starter_) starter_ = start_watch;
}

FontsTab FontsTab::for_user(WatchStarter starter) {
  std::shared_ptr<Catalog> catalog = Catalog::global();
  std::shared_ptr<const Installer> installer;
  if (auto store = tovrin_font_manager::store::SuiteStore::for_user(catalog)) {
    // Set before the store is moved behind a pointer to const, through which this member could no
    // longer be assigned.
    store->font_store().default_preview_service = default_preview_service();
    installer = std::make_shared<const tovrin_font_manager::store::SuiteStore>(std::move(*store));
  } else {
    tovrin_log::warn(LOG_TARGET, "no folder for the font store; fonts can only be browsed");
    installer = std::make_shared<const tovrin_font_manager::store::NoStore>();
  }
  return FontsTab(std::move(catalog), std::move(installer), std::move(starter));
}

// The move operations and destructor are defined here because the header only forward-declares
// FontsPanel, and unique_ptr needs the complete type to delete it.
FontsTab::FontsTab(FontsTab&&) noexcept = default;
FontsTab& FontsTab::operator=(FontsTab&&) noexcept = default;
FontsTab::~FontsTab() = default;

FontsPanel& FontsTab::panel_mut(tovrin_host::SectionStore& sections, const settings::FontSettings& fonts) {
  // Once the panel exists, both arguments are ignored: later changes to the settings do not reseed
  // its options.
  if (panel) return *panel;
  Catalog::scan_in_background(catalog);
  panel_app::Options options;
  // Cached user indexes may take long to read: the panel reads them off this thread.
  options.read_index = true;
  options.catalog = catalog;
  options.store = installer;
  // Seeding happens before the panel is built, and is skipped when the options cannot be turned
  // into a table, leaving the section as it was.
  if (auto table = seeded_options(fonts).to_toml()) sections.write(panel_app::PanelOptions::KEY, std::move(*table));
  panel = std::make_unique<FontsPanel>(std::move(options));
  return *panel;
}

void FontsTab::watch_catalog(const gui::Context& ctx) {
  // A held guard counts as started, whatever its flag says; only stop_watch, by dropping it, lets
  // another start happen.
  if (watch) return;
  // The window showing the page; the call may come from the watch thread at any time.
  auto repaint = [weak = gui::WeakContext(ctx), viewport = ctx.viewport_id()] {
    if (const auto alive = weak.lock()) alive->request_repaint_of(viewport);
  };
  try {
    watch.emplace(starter_(catalog, WATCH_INTERVAL, std::move(repaint)));
  } catch (const std::system_error& e) {
    // Not tried again while the tab keeps this guard: installed fonts show at the next rescan.
    tovrin_log::warn(LOG_TARGET, "the font catalog watch did not start: {}", e.what());
    // The flag is already raised as there is no thread to stop; the guard's presence alone
    // prevents a new attempt on each frame.
    watch.emplace(std::make_shared<std::atomic<bool>>(true));
  }
}

// ---- the Fonts settings page ----

void FontsTab::refresh_downloads(double t) {
  const double age = t - downloads_read_at;
  // A value read at 10.0 is kept at 12.9 and read again at 13.0. A negative age, from a clock that
  // went back, also forces a read instead of keeping the value indefinitely.
  if (downloads_allowed && age >= 0.0 && age < REFRESH_SECONDS) return;
  downloads_allowed = installer->downloads_allowed();
  downloads_read_at = t;
}

std::optional<std::string> FontsTab::set_downloads(bool on) {
  // The cached answer is dropped before the attempt, so the next refresh asks the store whether
  // the change succeeded or failed.
  downloads_allowed.reset();
  downloads_read_at = 0.0;
  std::optional<std::string> failure;
  if (panel) {
    if (auto done = panel->set_downloads_allowed(on); !done) failure = std::move(done.error());
  } else if (auto done = installer->allow_downloads(on); !done) {
    failure = std::move(done.error().text);
  }
  if (!failure) return std::nullopt;
  return tr::fmt(tr::t("Couldn't change the font download setting: {e}"), {{"e", *failure}});
}

std::optional<std::string> FontsTab::downloads_ui(gui::Ui& ui) {
  refresh_downloads(input_time(ui));
  bool on = downloads_allowed.value_or(false);
  std::optional<std::string> failure;
  if (widgets::setting_check(ui, on, tr::t("Allow font downloads")).changed()) failure = set_downloads(on);
  widgets::setting_note(ui, tr::t("Fonts download from their sources only when you install one. Font previews have "
                                  "their own setting below. Every Tovrin app shares this setting."));
  ui.add_space(SECTION_GAP);
  return failure;
}

// Replaces the whole field, so unsaved text and any message are lost; refresh_preview guards
// against calling it at the wrong moment.
void FontsTab::read_preview(double t) {
  PreviewField field;
  field.source = source_of(installer->preview_service_source());
  if (address_in_force(field.source)) field.text = installer->preview_service().value_or(std::string());
  field.enabled = installer->previews_enabled();
  field.read_at = t;
  preview_field = std::move(field);
}

void FontsTab::refresh_preview(double t, bool focused) {
  if (preview_field) {
    const double age = t - preview_field->read_at;
    // Focus protects text being typed, and a message stays with the text that caused it until an
    // edit clears it or a commit succeeds.
    if (focused || preview_field->message || (age >= 0.0 && age < REFRESH_SECONDS)) return;
  }
  read_preview(t);
}

void FontsTab::set_previews(bool on) {
  if (auto done = installer->set_previews_enabled(on); !done) {
    // The cached enabled value is left alone, so the checkbox falls back to its old state on the
    // next frame, with the message shown under the server field.
    preview_field->message = tr::fmt(tr::t("Couldn't change the font previews setting: {e}"), {{"e", done.error().text}});
    return;
  }
  preview_field->enabled = on;
  if (panel) panel->refresh();
}

void FontsTab::commit_preview(double t) {
  const std::string_view typed = trimmed(preview_field->text);
  const Source source = source_of(installer->preview_service_source());
  // Two levels of optional separate three outcomes: an empty outer value means nothing to do, an
  // empty inner value clears the address, and a string sets it.
  std::optional<std::optional<std::string>> address;
  if (!typed.empty()) {
    std::optional<std::string> current;
    if (address_in_force(source)) current = installer->preview_service();
    // With only the default in force, current is empty and any typed address is sent, even one
    // equal to the default. The text goes to the store with its trailing slashes; only the
    // comparison drops them.
    if (!current || *current != without_trailing_slashes(typed)) address.emplace(std::string(typed));
  } else if (address_in_force(source) && installer->preview_service()) {
    address.emplace(std::nullopt);
  }
  if (!address) return;
  if (auto done = installer->set_preview_service(*address); !done) {
    // The typed text stays in the field for correction, since the message holds off refreshing.
    preview_field->message = tr::fmt(tr::t("Couldn't use this server: {e}"), {{"e", done.error().text}});
    return;
  }
  if (panel) panel->refresh();
  // Reading back replaces the typed text with the address the store now reports and clears an
  // earlier message.
  read_preview(t);
}

void FontsTab::preview_settings_ui(gui::Ui& ui) {
  const double t = input_time(ui);
  // Focus that left this frame still counts: the field commits what was typed before any refresh.
  const bool focused = field_id_ && (ui.ctx().has_focus(*field_id_) || ui.ctx().lost_focus(*field_id_));
  refresh_preview(t, focused);
  const theme::Palette& p = theme::palette(ui.ctx());

  bool enabled = preview_field->enabled;
  const bool toggled = widgets::setting_check(ui, enabled, tr::t("Show font previews")).changed();

  const Source source = preview_field->source;
  // The section is forced open on every such frame, so a failure or an environment address cannot
  // stay hidden in a collapsed section.
  if (preview_field->message || source == Source::Environment) {
    const gui::Id open = ui.make_persistent_id(ADVANCED_SALT);
    ui.ctx().data_mut([&](gui::IdTypeMap& data) { (void)data.insert_temp(open, true); });
  }
  // Stays false when the section's body is not drawn, so nothing is committed then.
  bool left = false;
  const std::string_view advanced = tr::t("Advanced");
  const gui::CollapsingHeader::Output section = gui::CollapsingHeader(std::string(advanced))
      .id_salt(std::string(ADVANCED_SALT))
      .show(ui, [&](gui::Ui& body) {
        const std::string_view caption_text = tr::t("Font preview server");
        const gui::Response caption = body.label(std::string(caption_text));
        widgets::support::report_label(caption, caption_text);
        const std::string hint = default_preview_service().value_or(std::string());
        // The toolkit sets a field's enabled state from its ui, so the environment's address is
        // shown in a disabled scope.
        const gui::TextEditOutput field = body.add_enabled_ui(source != Source::Environment, [&](gui::Ui& scope) {
          return scope.add_text_edit(gui::TextEdit::singleline(preview_field->text)
                                         .font(scope.font(gui::TextStyle::body()))
                                         .style(gui::text_edit_style(scope.visuals()))
                                         .hint_text(hint)
                                         .desired_width(scope.available_width()));
        }).inner;
        // Kept for the next frame, where focus must be known before the field is drawn again.
        field_id_ = field.response.id();
        widgets::support::report_text_field(field.response, caption_text, preview_field->text, hint);
        gui::access::with_node(body.ctx(), field.response.id(), [&](gui::access::Node& node) {
          node.labelled_by.push_back(gui::access::node_id(caption.id()));
        });
        left = field.response.lost_focus();
        // The first edit after a failure removes the message, which also lets refreshing resume
        // once focus is gone.
        if (field.response.changed()) {
          preview_field->message.reset();
        } else if (preview_field->message) {
          small_text(body, *preview_field->message, p.bad);
        }
        if (source == Source::Environment) {
          small_text(body, tr::fmt(tr::t("Set by {name} in the environment."), {{"name", PREVIEW_URL_VARIABLE}}),
                     p.ink_muted);
        }
        small_text(body,
                   tr::t("Fonts you haven't installed show their previews from this server, and installs try it "
                         "first. Empty uses the default server."),
                   p.ink_muted);
      });
  widgets::support::report_button(section.header, advanced);
  // Both changes wait until drawing is over, because commit_preview may replace preview_field,
  // whose text the editor was bound to.
  if (toggled) set_previews(enabled);
  if (left) commit_preview(t);
  ui.add_space(SECTION_GAP);
}

}  // namespace palevo_launcher_ui::fonts
