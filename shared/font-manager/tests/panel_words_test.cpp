/*
 * Checks the words shown by the Fonts panel, its browse view and its details view against the
 * Japanese and Arabic catalogs the font manager ships. The tests share one path: catalog text goes
 * into an I18n service, a Words handle is taken from it for one language, and the handle yields
 * the three word records whose texts are compared. One table pairs each plain key with its English
 * text and a reader, so the catalog test and the fallback test work from the same list. Expected
 * values come from the catalog rows themselves, from literal texts, or from ICU's plural rules.
 * Small made-up German catalogs cover a language without rows and rows that can't be used.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tovrin_font_manager/catalogs.hpp>
#include <tovrin_font_manager/jobs.hpp>
#include <tovrin_font_manager/panel/app_words.hpp>
#include "panel/browse.hpp"
#include "panel/details.hpp"
#include <tovrin_i18n/catalog.hpp>
#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_log/log.hpp>
#include <vector>

namespace panel_words_test {

namespace {

using namespace tovrin_i18n;
using tovrin_font_manager::panel::app::FontsPanelWords;
using tovrin_font_manager::panel::browse::FontsBrowseWords;
using tovrin_font_manager::panel::details::DetailsWords;
using tovrin_font_manager::panel::word_kinds::Counted;
using tovrin_font_manager::panel::word_kinds::Label;
using words::Words;
namespace fm_catalogs = tovrin_font_manager::catalogs;

// Unicode's invisible direction marks: U+2066 opens a left-to-right isolate, U+2068 an isolate
// whose direction comes from its first strong letter, and U+2069 closes either. The tests expect
// counts inside U+2066 and filled-in names inside U+2068, so an expected string must name the
// right opener even though both look like nothing on screen.
const std::string LRI = "\u2066";
const std::string FSI = "\u2068";
const std::string PDI = "\u2069";

// These numbers follow the order of the sources given to the service: the first source is language
// 2 and the second is 3. The German tests pass a single source and so use 2 for German. Swapping
// the two entries in shipped() would make JA and AR name each other's language.
constexpr Lang JA = 2;
constexpr Lang AR = 3;

// Builds a service whose result doesn't hang on the machine that runs the test: the list of
// preferred languages is empty and the region is fixed to en-US. The caller's sources and enabled
// tags are then what decides the languages.
std::shared_ptr<I18n> service(std::vector<LocaleSource> sources, std::vector<std::string_view> enabled) {
  I18n::Options options;
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = region::Region::from_tag("en-US");
  auto created = I18n::create(sources, enabled, options);
  // The streamed part runs when the expectation fails, which means there is at least one warning,
  // so front() isn't called on an empty list. The expectation also means that each catalog passed
  // to this helper, the faulty German one included, has to be accepted without a warning at
  // creation.
  EXPECT_TRUE(created.warnings.empty()) << created.warnings.front();
  return created.service;
}

// English plus the font manager's two catalogs as application rows.
std::shared_ptr<I18n> shipped(std::string_view enabled) {
  // Both catalogs are loaded whichever tag is enabled, which keeps Japanese at 2 and Arabic at 3
  // in each test. The tag picks the one enabled language; the language actually read is named
  // later, when the Words handle is made.
  return service({{"ja", "", fm_catalogs::ja()}, {"ar", "", fm_catalogs::ar()}}, {enabled});
}

// A blank Words is enough because a label from a word set already carries its text: a label taken
// from the Japanese set still reads as Japanese here.
std::string shown(const Label& label) { return label.text(Words{}); }
// The second overload lets the table's readers treat templates like labels. A template comes back
// unfilled, with placeholders such as {family} still in it, which is the form in which catalog
// rows and English texts are compared.
std::string shown(const std::string& text) { return text; }

// One record of each kind, all taken from the same handle, so a reader can reach any word
// whichever set owns it. The shared pointers keep the records alive after the handle that made
// them is gone; several tests build the handle as a temporary.
struct Sets {
  std::shared_ptr<const FontsPanelWords> panel;
  std::shared_ptr<const FontsBrowseWords> browse;
  std::shared_ptr<const DetailsWords> details;
  static Sets of(const Words& w) {
    return {w.set<FontsPanelWords>(), w.set<FontsBrowseWords>(), w.set<DetailsWords>()};
  }
};

// One row of the word table: the catalog key, the English text expected when no row translates it,
// and a function that reads the word from the records. The views point at string literals, so rows
// must be written with literals or other text that outlives the table.
struct Plain {
  std::string_view key;
  std::string_view english;
  std::function<std::string(const Sets&)> read;
};

// Every plain word and template of the three sets, by key.
const std::vector<Plain>& plain_words() {
  // Built on the first call and shared by later ones. A new plain word needs a row here, or a
  // catalog row with its key fails with "no word has this key". Job words are read by position: 0
  // installing, 1 removing, 2 downloading, 3 updating system fonts, in both the browse and the
  // details sets. Words with a count aren't listed, since their catalog rows are looked up by
  // English source text and not by key.
  static const std::vector<Plain> ROWS{
      {"fontsPanel.panel", "Fonts", [](const Sets& s) { return shown(s.panel->panel); }},
      {"fontsPanel.sansSerif", "Sans serif", [](const Sets& s) { return shown(s.panel->sans_serif); }},
      {"fontsPanel.serif", "Serif", [](const Sets& s) { return shown(s.panel->serif); }},
      {"fontsPanel.display", "Display", [](const Sets& s) { return shown(s.panel->display); }},
      {"fontsPanel.handwriting", "Handwriting", [](const Sets& s) { return shown(s.panel->handwriting); }},
      {"fontsPanel.monospace", "Monospace", [](const Sets& s) { return shown(s.panel->monospace); }},
      {"fontsPanel.fontStore", "Font store", [](const Sets& s) { return shown(s.panel->font_store); }},
      {"fontsPanel.system", "System", [](const Sets& s) { return shown(s.panel->system); }},
      {"fontsPanel.regular", "Regular", [](const Sets& s) { return shown(s.panel->regular); }},
      {"fontsPanel.settingFailed", "The download setting couldn't be saved: {error}",
       [](const Sets& s) { return shown(s.panel->setting_failed); }},
      {"fontsPanel.tovrinAppsOnlyFailed", "The Tovrin apps only setting couldn't be applied: {error}",
       [](const Sets& s) { return shown(s.panel->tovrin_apps_only_failed); }},
      {"fontsPanel.systemFontsFailed", "Your system's fonts folder couldn't be updated: {error}",
       [](const Sets& s) { return shown(s.panel->system_fonts_failed); }},
      {"fontsPanel.consentTitle", "Download from {source}?",
       [](const Sets& s) { return shown(s.panel->consent_title); }},
      {"fontsPanel.consentText",
       "Tovrin Font Manager downloads {family} ({size}) from {source}, and checks every file before using it.",
       [](const Sets& s) { return shown(s.panel->consent_text); }},
      {"fontsPanel.consentTextHost",
       "Tovrin Font Manager downloads {family} ({size}) from {host}, the server of {source}, a source you added, and "
       "checks every file before using it.",
       [](const Sets& s) { return shown(s.panel->consent_text_host); }},
      {"fontsPanel.consentNote", "Downloads stay allowed until you turn them off.",
       [](const Sets& s) { return shown(s.panel->consent_note); }},
      {"fontsPanel.consentAllow", "Download", [](const Sets& s) { return shown(s.panel->consent_allow); }},
      {"fontsBrowse.tabs", "Fonts", [](const Sets& s) { return shown(s.browse->tabs); }},
      {"fontsBrowse.tabBrowse", "Browse", [](const Sets& s) { return shown(s.browse->tab_browse); }},
      {"fontsBrowse.tabInstalled", "Installed", [](const Sets& s) { return shown(s.browse->tab_installed); }},
      {"fontsBrowse.search", "Search", [](const Sets& s) { return shown(s.browse->search); }},
      {"fontsBrowse.searchCatalogue", "Search fonts by name",
       [](const Sets& s) { return shown(s.browse->search_catalogue); }},
      {"fontsBrowse.searchInstalled", "Search installed fonts",
       [](const Sets& s) { return shown(s.browse->search_installed); }},
      {"fontsBrowse.filters", "Filters", [](const Sets& s) { return shown(s.browse->filters); }},
      {"fontsBrowse.downloads", "Downloads", [](const Sets& s) { return shown(s.browse->downloads); }},
      {"fontsBrowse.allowDownloads", "Allow downloads", [](const Sets& s) { return shown(s.browse->allow_downloads); }},
      {"fontsBrowse.downloadsHint", "From each font's source, only when you install or preview a font.",
       [](const Sets& s) { return shown(s.browse->downloads_hint); }},
      {"fontsBrowse.systemFonts", "System fonts", [](const Sets& s) { return shown(s.browse->system_fonts); }},
      {"fontsBrowse.tovrinAppsOnly", "Keep fonts in Tovrin apps only",
       [](const Sets& s) { return shown(s.browse->tovrin_apps_only); }},
      {"fontsBrowse.tovrinAppsOnlyHint",
       "Off: Install also copies fonts to your system's fonts folder, for all apps. Fonts already installed keep their "
       "own setting.",
       [](const Sets& s) { return shown(s.browse->tovrin_apps_only_hint); }},
      {"fontsBrowse.category", "Category", [](const Sets& s) { return shown(s.browse->category); }},
      {"fontsBrowse.allCategories", "All categories", [](const Sets& s) { return shown(s.browse->all_categories); }},
      {"fontsBrowse.language", "Language", [](const Sets& s) { return shown(s.browse->language); }},
      {"fontsBrowse.anyLanguage", "Any language", [](const Sets& s) { return shown(s.browse->any_language); }},
      {"fontsBrowse.languagePlaceholder", "Name in English or in the language",
       [](const Sets& s) { return shown(s.browse->language_placeholder); }},
      {"fontsBrowse.findLanguage", "Find a language", [](const Sets& s) { return shown(s.browse->find_language); }},
      {"fontsBrowse.script", "Script", [](const Sets& s) { return shown(s.browse->script); }},
      {"fontsBrowse.anyScript", "Any script", [](const Sets& s) { return shown(s.browse->any_script); }},
      {"fontsBrowse.source", "Source", [](const Sets& s) { return shown(s.browse->source); }},
      {"fontsBrowse.allSources", "All sources", [](const Sets& s) { return shown(s.browse->all_sources); }},
      {"fontsBrowse.show", "Show", [](const Sets& s) { return shown(s.browse->show); }},
      {"fontsBrowse.allFonts", "All fonts", [](const Sets& s) { return shown(s.browse->all_fonts); }},
      {"fontsBrowse.installed", "Installed", [](const Sets& s) { return shown(s.browse->installed); }},
      {"fontsBrowse.notInstalled", "Not installed", [](const Sets& s) { return shown(s.browse->not_installed); }},
      {"fontsBrowse.clearFilters", "Clear filters", [](const Sets& s) { return shown(s.browse->clear_filters); }},
      {"fontsBrowse.installedNote",
       "Every Tovrin app uses the fonts in the font store. System fonts are added and removed with your system's own "
       "font tools.",
       [](const Sets& s) { return shown(s.browse->installed_note); }},
      {"fontsBrowse.sample", "Sample", [](const Sets& s) { return shown(s.browse->sample); }},
      {"fontsBrowse.sentence", "Sentence", [](const Sets& s) { return shown(s.browse->sentence); }},
      {"fontsBrowse.alphabet", "Alphabet", [](const Sets& s) { return shown(s.browse->alphabet); }},
      {"fontsBrowse.numerals", "Numerals", [](const Sets& s) { return shown(s.browse->numerals); }},
      {"fontsBrowse.sampleText", "Sample text", [](const Sets& s) { return shown(s.browse->sample_text); }},
      {"fontsBrowse.size", "Size", [](const Sets& s) { return shown(s.browse->size); }},
      {"fontsBrowse.downloadsOff", "Downloads are off", [](const Sets& s) { return shown(s.browse->downloads_off); }},
      {"fontsBrowse.installsOffText", "Nothing is installed until you allow downloads.",
       [](const Sets& s) { return shown(s.browse->installs_off_text); }},
      {"fontsBrowse.previewsUnavailable", "Font previews are unavailable",
       [](const Sets& s) { return shown(s.browse->previews_unavailable); }},
      {"fontsBrowse.previewsUnreachable",
       "Can't reach the preview server {server}: {error}. Check the address in Settings → Advanced.",
       [](const Sets& s) { return shown(s.browse->previews_unreachable); }},
      {"fontsBrowse.downloadsOffText",
       "Fonts that aren't installed show a sample once you preview them. Nothing is downloaded until you allow it.",
       [](const Sets& s) { return shown(s.browse->downloads_off_text); }},
      {"fontsBrowse.cards", "Families", [](const Sets& s) { return shown(s.browse->cards); }},
      {"fontsBrowse.noMatch", "No fonts match", [](const Sets& s) { return shown(s.browse->no_match); }},
      {"fontsBrowse.noMatchHint", "Try another name, or fewer filters.",
       [](const Sets& s) { return shown(s.browse->no_match_hint); }},
      {"fontsBrowse.clearSearch", "Clear search and filters",
       [](const Sets& s) { return shown(s.browse->clear_search); }},
      {"fontsBrowse.indexesUnreadable", "The font indexes can't be read: {error}",
       [](const Sets& s) { return shown(s.browse->indexes_unreadable); }},
      {"fontsBrowse.readingIndexes", "Reading the font indexes…",
       [](const Sets& s) { return shown(s.browse->reading_indexes); }},
      {"fontsBrowse.sourceError", "{source}: {error}", [](const Sets& s) { return shown(s.browse->source_error); }},
      {"fontsBrowse.tryAgain", "Try again", [](const Sets& s) { return shown(s.browse->try_again); }},
      {"fontsBrowse.looking", "Looking for installed fonts…", [](const Sets& s) { return shown(s.browse->looking); }},
      {"fontsBrowse.noInstalled", "No installed fonts match",
       [](const Sets& s) { return shown(s.browse->no_installed); }},
      {"fontsBrowse.installedEmpty", "Fonts you install from Browse go here, for every Tovrin app.",
       [](const Sets& s) { return shown(s.browse->installed_empty); }},
      {"fontsBrowse.tryName", "Try another name.", [](const Sets& s) { return shown(s.browse->try_name); }},
      {"fontsBrowse.installing", "Installing", [](const Sets& s) { return shown(s.browse->job_progress[0]); }},
      {"fontsBrowse.removing", "Removing", [](const Sets& s) { return shown(s.browse->job_progress[1]); }},
      {"fontsBrowse.downloading", "Downloading", [](const Sets& s) { return shown(s.browse->job_progress[2]); }},
      {"fontsBrowse.updatingSystemFonts", "Updating system fonts",
       [](const Sets& s) { return shown(s.browse->job_progress[3]); }},
      {"fontsBrowse.progress", "{what} {percent} %", [](const Sets& s) { return shown(s.browse->progress); }},
      {"fontsBrowse.working", "{what}…", [](const Sets& s) { return shown(s.browse->working); }},
      {"fontsBrowse.retry", "Retry", [](const Sets& s) { return shown(s.browse->retry); }},
      {"fontsBrowse.failedInstall", "Couldn't install", [](const Sets& s) { return shown(s.browse->job_failed[0]); }},
      {"fontsBrowse.failedRemove", "Couldn't remove", [](const Sets& s) { return shown(s.browse->job_failed[1]); }},
      {"fontsBrowse.failedDownload", "Couldn't download", [](const Sets& s) { return shown(s.browse->job_failed[2]); }},
      {"fontsBrowse.failedSystemFonts", "Couldn't update system fonts",
       [](const Sets& s) { return shown(s.browse->job_failed[3]); }},
      {"fontsBrowse.install", "Install", [](const Sets& s) { return shown(s.browse->install); }},
      {"fontsBrowse.installFamily", "Install {family}", [](const Sets& s) { return shown(s.browse->install_family); }},
      {"fontsBrowse.installOptions", "More install options",
       [](const Sets& s) { return shown(s.browse->install_options); }},
      {"fontsBrowse.installAllApps", "Install for all apps",
       [](const Sets& s) { return shown(s.browse->install_all_apps); }},
      {"fontsBrowse.installTovrinApps", "Install for Tovrin apps only",
       [](const Sets& s) { return shown(s.browse->install_tovrin_apps); }},
      {"fontsBrowse.preview", "Preview", [](const Sets& s) { return shown(s.browse->preview); }},
      {"fontsBrowse.previewFamily", "Preview {family}", [](const Sets& s) { return shown(s.browse->preview_family); }},
      {"fontsBrowse.remove", "Remove", [](const Sets& s) { return shown(s.browse->remove); }},
      {"fontsBrowse.removeFamily", "Remove {family}", [](const Sets& s) { return shown(s.browse->remove_family); }},
      {"fontsBrowse.notCurated", "Not curated", [](const Sets& s) { return shown(s.browse->not_curated); }},
      {"fontsBrowse.notCuratedTip", "This family comes from a source you added. Tovrin doesn't review it.",
       [](const Sets& s) { return shown(s.browse->not_curated_tip); }},
      {"fontsBrowse.cardSample", "Sample", [](const Sets& s) { return shown(s.browse->card_sample); }},
      {"fontDetails.designedBy", "Designed by {designer}", [](const Sets& s) { return shown(s.details->designed_by); }},
      {"fontDetails.installing", "Installing", [](const Sets& s) { return shown(s.details->job_progress[0]); }},
      {"fontDetails.removing", "Removing", [](const Sets& s) { return shown(s.details->job_progress[1]); }},
      {"fontDetails.downloading", "Downloading", [](const Sets& s) { return shown(s.details->job_progress[2]); }},
      {"fontDetails.updatingSystemFonts", "Updating system fonts",
       [](const Sets& s) { return shown(s.details->job_progress[3]); }},
      {"fontDetails.installed", "Installed", [](const Sets& s) { return shown(s.details->installed); }},
      {"fontDetails.installedOnSystem", "Installed on this system",
       [](const Sets& s) { return shown(s.details->installed_on_system); }},
      {"fontDetails.installAll", "Install all", [](const Sets& s) { return shown(s.details->install_all); }},
      {"fontDetails.installAllOptions", "More install all options",
       [](const Sets& s) { return shown(s.details->install_all_options); }},
      {"fontDetails.installAllApps", "Install for all apps",
       [](const Sets& s) { return shown(s.details->install_all_apps); }},
      {"fontDetails.installTovrinApps", "Install for Tovrin apps only",
       [](const Sets& s) { return shown(s.details->install_tovrin_apps); }},
      {"fontDetails.onlyTovrinApps", "Only in Tovrin apps: {reason}",
       [](const Sets& s) { return shown(s.details->only_tovrin_apps); }},
      {"fontDetails.availableToAll", "Available to all apps",
       [](const Sets& s) { return shown(s.details->available_to_all); }},
      {"fontDetails.keptInTovrinApps", "Kept in Tovrin apps only",
       [](const Sets& s) { return shown(s.details->kept_in_tovrin_apps); }},
      {"fontDetails.makeAvailable", "Make available to all apps",
       [](const Sets& s) { return shown(s.details->make_available); }},
      {"fontDetails.keepInTovrinApps", "Keep in Tovrin apps only",
       [](const Sets& s) { return shown(s.details->keep_in_tovrin_apps); }},
      {"fontDetails.copyFailed", "Couldn't copy to your system's fonts folder: {error}",
       [](const Sets& s) { return shown(s.details->copy_failed); }},
      {"fontDetails.copyNameTaken", "Not copied to your system's fonts folder: {file} already has the font name {name}",
       [](const Sets& s) { return shown(s.details->copy_name_taken); }},
      {"fontDetails.copyInTheWay", "Not copied to your system's fonts folder: {file} is in the way",
       [](const Sets& s) { return shown(s.details->copy_in_the_way); }},
      {"fontDetails.removeAll", "Remove all", [](const Sets& s) { return shown(s.details->remove_all); }},
      {"fontDetails.preview", "Preview", [](const Sets& s) { return shown(s.details->preview); }},
      {"fontDetails.install", "Install", [](const Sets& s) { return shown(s.details->install); }},
      {"fontDetails.remove", "Remove", [](const Sets& s) { return shown(s.details->remove); }},
      {"fontDetails.copyright", "Copyright", [](const Sets& s) { return shown(s.details->copyright); }},
      {"fontDetails.upstream", "Upstream: {url}", [](const Sets& s) { return shown(s.details->upstream); }},
      {"fontDetails.showLicence", "Show licence text", [](const Sets& s) { return shown(s.details->show_licence); }},
      {"fontDetails.showNotice", "Show notice", [](const Sets& s) { return shown(s.details->show_notice); }},
      {"fontDetails.licenceText", "Licence text", [](const Sets& s) { return shown(s.details->licence_text); }},
      {"fontDetails.noticeText", "Notice", [](const Sets& s) { return shown(s.details->notice_text); }},
      {"fontDetails.loadingText", "Loading…", [](const Sets& s) { return shown(s.details->loading_text); }},
      {"fontDetails.defaultStyle", "Default", [](const Sets& s) { return shown(s.details->default_style); }},
      {"fontDetails.variableStyle", "Variable", [](const Sets& s) { return shown(s.details->variable_style); }},
      {"fontDetails.installStyle", "Install {style}", [](const Sets& s) { return shown(s.details->install_style); }},
      {"fontDetails.removeStyle", "Remove {style}", [](const Sets& s) { return shown(s.details->remove_style); }},
      {"fontDetails.downloadSizeLine", "{size} download",
       [](const Sets& s) { return shown(s.details->download_size_line); }},
      {"fontDetails.previewNote", "Preview downloads this font ({size}) for this session without installing it.",
       [](const Sets& s) { return shown(s.details->preview_note); }},
      {"fontDetails.notCurated", "Not curated", [](const Sets& s) { return shown(s.details->not_curated); }},
      {"fontDetails.notCuratedNote",
       "This family comes from a source you added ({url}). Tovrin doesn't review its fonts or their licences.",
       [](const Sets& s) { return shown(s.details->not_curated_note); }},
      {"fontDetails.couldntInstall", "Couldn't install", [](const Sets& s) { return shown(s.details->job_failed[0]); }},
      {"fontDetails.couldntRemove", "Couldn't remove", [](const Sets& s) { return shown(s.details->job_failed[1]); }},
      {"fontDetails.couldntDownload", "Couldn't download",
       [](const Sets& s) { return shown(s.details->job_failed[2]); }},
      {"fontDetails.couldntUpdateSystemFonts", "Couldn't update system fonts",
       [](const Sets& s) { return shown(s.details->job_failed[3]); }},
      {"fontDetails.retry", "Retry", [](const Sets& s) { return shown(s.details->retry); }},
      {"fontDetails.systemFontsNote", "System fonts are removed with your system's own font tools.",
       [](const Sets& s) { return shown(s.details->system_fonts_note); }},
      {"fontDetails.systemFontsRemoval", "Removed with your system's font tools",
       [](const Sets& s) { return shown(s.details->system_fonts_removal); }},
      {"fontDetails.source", "Source", [](const Sets& s) { return shown(s.details->source); }},
      {"fontDetails.designer", "Designer", [](const Sets& s) { return shown(s.details->designer); }},
      {"fontDetails.licence", "Licence", [](const Sets& s) { return shown(s.details->licence); }},
      {"fontDetails.stylesFact", "Styles", [](const Sets& s) { return shown(s.details->styles_fact); }},
      {"fontDetails.filesFact", "Files", [](const Sets& s) { return shown(s.details->files_fact); }},
      {"fontDetails.downloadSize", "Download size", [](const Sets& s) { return shown(s.details->download_size); }},
      {"fontDetails.scripts", "Scripts", [](const Sets& s) { return shown(s.details->scripts); }},
      {"fontDetails.noStyles", "No styles", [](const Sets& s) { return shown(s.details->no_styles); }},
      {"fontDetails.languages", "Languages · {n}", [](const Sets& s) { return shown(s.details->languages); }},
      {"fontDetails.languagesMore", "{list} and {n} more",
       [](const Sets& s) { return shown(s.details->languages_more); }},
      {"fontDetails.progress", "{what} {percent}", [](const Sets& s) { return shown(s.details->progress); }},
      {"fontDetails.progressUnknown", "{what}…", [](const Sets& s) { return shown(s.details->progress_unknown); }},
  };
  return ROWS;
}

// The font sources words have their own set elsewhere; their rows ride in the same catalogs.
const std::map<std::string_view, std::string_view> SOURCES_WORDS{
    {"fontSources.title", "Font sources"},
    {"fontSources.remove", "Remove"},
    {"fontSources.removeSource", "Remove {source}"},
    {"fontSources.notCurated", "Not curated"},
    {"fontSources.changed", "Changed since added"},
    {"fontSources.changedNote",
     "The index at this address isn't the one first downloaded from it. Check the source before installing from it."},
    {"fontSources.addASource", "Add a source"},
    {"fontSources.add", "Add"},
    {"fontSources.indexAddress", "Index address"},
    {"fontSources.addWarning",
     "A source you add isn't reviewed: add only indexes you trust. Every font is still checked against its index "
     "before it is used."},
    {"fontSources.downloading", "Downloading the sources…"},
    {"fontSources.update", "Update sources"},
    {"fontSources.allowToUpdate", "Allow downloads to update"},
    {"fontSources.added", "Added. It downloads once downloads are allowed."},
    {"fontSources.couldntAdd", "The source couldn't be added: {error}"},
    {"fontSources.couldntRemove", "The source couldn't be removed: {error}"},
};

// Two keys that none of the three sets read but that both catalogs translate. They stand here so
// that english_of() can find them; without them their rows would be reported as belonging to no
// word.
const std::map<std::string_view, std::string_view> COMMON_WORDS{{"common.cancel", "Cancel"}, {"common.close", "Close"}};

// A plural row is found by its English singular and plural joined with a bar. The catalog test
// expects four such rows per catalog, with no row repeated and each source taken from this set,
// which together means that each of these four is translated exactly once.
const std::set<std::string_view> PLURAL_SOURCES{
    "{n} style|{n} styles",
    "{n} style installed|{n} styles installed",
    "{n} family|{n} families",
    "{n} font source couldn't be loaded|{n} font sources couldn't be loaded",
};

// A shipped catalog with the number of plural forms its language needs. The number is passed to
// the catalog reader and is also the count of bar-separated parts expected in each plural row.
struct Shipped {
  std::string_view tag;
  std::string_view text;
  std::size_t plural_forms;
};
// Japanese has one form, so its plural translations hold no bar. Arabic has six, so its
// translations hold five bars, in the order zero, one, two, few, many, other.
const Shipped SHIPPED[] = {{"ja", fm_catalogs::ja(), 1}, {"ar", fm_catalogs::ar(), 6}};

// Maps each key to its translation for the rows whose context is "@id", leaving plural rows out.
// The plural form count still has to be right for the language, because the reader takes the whole
// text, plural rows included.
std::map<std::string, std::string> id_rows(std::string_view text, std::size_t forms) {
  std::map<std::string, std::string> rows;
  for (const auto& row : catalog::read(text, forms).rows) {
    // A repeated key would silently keep its last translation here; that no row is repeated is
    // checked in the catalog test.
    if (row.context == "@id") rows[row.source] = row.translation;
  }
  // The map owns copies of the texts, so it stays usable after the parsed rows are gone.
  return rows;
}

// Finds the English text for a key, first among the three sets' words, then among the font source
// words and the common ones. An unknown key gives an empty string, which the catalog test treats
// as a row without a word, so no listed word may have an empty English text.
std::string english_of(std::string_view key) {
  for (const auto& p : plain_words()) {
    if (p.key == key) return std::string{p.english};
  }
  if (auto it = SOURCES_WORDS.find(key); it != SOURCES_WORDS.end()) return std::string{it->second};
  if (auto it = COMMON_WORDS.find(key); it != COMMON_WORDS.end()) return std::string{it->second};
  return {};
}

// Walks both catalogs row by row. Rows are judged against English texts kept in this program, so a
// renamed key, a lost placeholder or a row added to one catalog alone shows up with the language
// and the row named in the failure.
TEST(ShippedCatalogs, EveryRowReadsStrictlyBelongsToAWordAndKeepsItsPlaceholders) {
  for (const auto& c : SHIPPED) {
    SCOPED_TRACE(c.tag);
    auto lines = catalog::split(c.text, '\n');
    ASSERT_GE(lines.size(), 4U);
    // A shipped catalog opens with exactly three lines starting with "#"; the fourth must already
    // be something else.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].starts_with("#")) << lines[i];
    EXPECT_FALSE(lines[3].starts_with("#"));

    auto read = catalog::read(c.text, c.plural_forms);
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    // The total is the sum of the counts expected per prefix below: 10 + 57 + 15 + 32 + 2 + 4 =
    // 120. Adding or dropping a row means changing this number and the matching count together,
    // and for the three sets' own rows also the sum in the fallback test.
    ASSERT_EQ(read.rows.size(), 120U);

    std::map<std::string, std::size_t> per_prefix;
    std::set<std::string> seen;
    for (const auto& row : read.rows) {
      SCOPED_TRACE(row.source);
      // The context is part of the identity, so the same source text may occur once under "@id"
      // and once under "@plural". The tab between them is the column separator of the catalog
      // format, which keeps two different pairs from joining into the same string.
      EXPECT_TRUE(seen.insert(row.context + "\t" + row.source).second) << "twice";
      // Plural rows have no dotted key and no single English text, so they get their own checks
      // and skip the rest of the loop. Each form must keep {n}: the Arabic forms for one and two
      // show the number as well, although grammar alone could express it.
      if (row.context == "@plural") {
        ++per_prefix["@plural"];
        EXPECT_TRUE(PLURAL_SOURCES.contains(row.source));
        auto forms = catalog::split(row.translation, '|');
        EXPECT_EQ(forms.size(), c.plural_forms);
        for (auto form : forms) EXPECT_NE(form.find("{n}"), std::string_view::npos) << form;
        continue;
      }
      // From here on the row must be an "@id" row. Any other context ends the test at once, since
      // the key checks below would mean nothing for it.
      ASSERT_EQ(row.context, "@id");
      // The prefix runs up to and including the first dot: in "fontsPanel.panel" the dot is at 10,
      // so the first 11 characters, "fontsPanel.", are counted. A source without a dot gives npos
      // + 1, which wraps to 0 and so an empty prefix.
      ++per_prefix[row.source.substr(0, row.source.find('.') + 1)];
      std::string english = english_of(row.source);
      ASSERT_FALSE(english.empty()) << "no word has this key";
      // A row that repeats the English adds nothing, because a word without a row shows its
      // English text anyway. Words that should stay English are therefore left out of the
      // catalogs.
      EXPECT_NE(row.translation, english);
      auto wanted = catalog::placeholders(english);
      auto have = catalog::placeholders(row.translation);
      // The translation must hold every placeholder of the English text and may hold more. For
      // "Install {family}" the wanted name is family, which the Japanese row keeps at the start of
      // its sentence. std::includes needs both ranges in sorted order, so the names must keep
      // coming back sorted.
      EXPECT_TRUE(std::includes(have.begin(), have.end(), wanted.begin(), wanted.end())) << row.translation;
    }
    // The counts are lower than the number of words, as some words stay English on purpose of the
    // expected totals: the panel set has 17 plain words here and 10 rows. Comparing whole maps
    // also catches a prefix that isn't listed.
    EXPECT_EQ(per_prefix, (std::map<std::string, std::size_t>{{"fontsPanel.", 10},
                                                              {"fontsBrowse.", 57},
                                                              {"fontSources.", 15},
                                                              {"fontDetails.", 32},
                                                              {"common.", 2},
                                                              {"@plural", 4}}));
  }
  // Both catalogs translate the same keys.
  EXPECT_EQ(catalog::read(fm_catalogs::ja(), 1).rows.size(), catalog::read(fm_catalogs::ar(), 6).rows.size());
  // Checking one direction is enough. The row counts are equal, each catalog has four plural rows
  // and no key is repeated, so if every Japanese key is in the Arabic catalog there is no room for
  // an extra Arabic one.
  auto ja = id_rows(fm_catalogs::ja(), 1);
  auto ar = id_rows(fm_catalogs::ar(), 6);
  for (const auto& [key, text] : ja) EXPECT_TRUE(ar.contains(key)) << key;
}

// Tests the fallback rule word by word: the catalog's text if there is a row, otherwise the
// English text, with placeholders left unfilled in both cases.
TEST(WordSets, EachWordShowsItsRowOrElseItsEnglishText) {
  // English, and a language whose catalogs have none of these rows.
  Sets english = Sets::of(Words{});
  // The one German row translates a key that none of the three sets read, so German is a real,
  // enabled language and yet each word in the table must fall back to English.
  Sets german = Sets::of(Words::from_i18n(service({{"de", "", "@id\tcommon.close\tSchließen\n"}}, {"de"}), 2));
  for (const auto& p : plain_words()) {
    EXPECT_EQ(p.read(english), p.english) << p.key;
    EXPECT_EQ(p.read(german), p.english) << p.key;
  }

  for (const auto& [tag, lang] : {std::pair{"ja", JA}, std::pair{"ar", AR}}) {
    SCOPED_TRACE(tag);
    // The tag is a plain character pointer, so comparing it with a string_view compares the
    // letters and not the addresses. The form count goes with the language: 1 for Japanese, 6 for
    // Arabic.
    auto rows = id_rows(tag == std::string_view{"ja"} ? fm_catalogs::ja() : fm_catalogs::ar(), lang == JA ? 1 : 6);
    Sets sets = Sets::of(Words::from_i18n(shipped(tag), lang));
    std::size_t translated = 0;
    for (const auto& p : plain_words()) {
      // The map's keys are std::string without a comparator that takes views, so the key has to be
      // copied for the lookup.
      auto row = rows.find(std::string{p.key});
      if (row != rows.end()) ++translated;
      EXPECT_EQ(p.read(sets), row != rows.end() ? row->second : std::string{p.english}) << p.key;
    }
    // Every set-owned row is used by a word of the sets.
    EXPECT_EQ(translated, 10U + 57U + 32U);
  }
}

// A label holds its text in one of several forms. This test pins which form is used: Static for
// English text, both in the English record and for words without a row in a translated record, and
// Shared for text that comes from a catalog.
TEST(WordSets, EnglishLabelsAreStaticAndTranslationsShared) {
  auto is_static = [](const Label& l) { return std::holds_alternative<Label::Static>(l.variant()); };
  auto english = DetailsWords::english();
  // A record made by english(), without a Words handle, carries generation 0.
  EXPECT_EQ(english.generation, 0U);
  EXPECT_TRUE(is_static(english.installed));
  EXPECT_TRUE(std::ranges::all_of(english.job_failed, is_static));

  auto ja = Words::from_i18n(shipped("ja"), JA).set<DetailsWords>();
  EXPECT_TRUE(std::holds_alternative<Label::Shared>(ja->installed.variant()));
  EXPECT_TRUE(is_static(ja->no_styles));  // no row
  // The fallback works for each element of an array on its own: the fourth failure text has no
  // Japanese row, so it keeps its static English label.
  EXPECT_TRUE(is_static(ja->job_failed[3]));
}

// The progress and failure texts are stored in arrays indexed by the job kind's numeric value.
// Reordering the enum, or either array, would show the words of another job; this test ties the
// two together for both sets. The Preview kind reads as "Downloading", since previewing fetches
// the font.
TEST(WordSets, JobWordsFollowTheJobKindOrder) {
  auto browse = FontsBrowseWords::english();
  auto details = DetailsWords::english();
  using tovrin_font_manager::panel::jobs::Kind;
  struct Case {
    Kind kind;
    std::string_view progress, failed;
  } cases[] = {
      {Kind::Install, "Installing", "Couldn't install"},
      {Kind::Remove, "Removing", "Couldn't remove"},
      {Kind::Preview, "Downloading", "Couldn't download"},
      {Kind::SystemFonts, "Updating system fonts", "Couldn't update system fonts"},
  };
  for (const auto& c : cases) {
    // The enum value is the index. at() throws when a kind lies beyond the array, so a kind added
    // without its words fails the test and doesn't read past the end.
    auto at = static_cast<std::size_t>(c.kind);
    EXPECT_EQ(shown(browse.job_progress.at(at)), c.progress);
    EXPECT_EQ(shown(details.job_progress.at(at)), c.progress);
    EXPECT_EQ(shown(browse.job_failed.at(at)), c.failed);
    EXPECT_EQ(shown(details.job_failed.at(at)), c.failed);
  }
}

// English uses the singular for exactly 1 and the plural for the rest, 0 included: "0 styles", "1
// style", "2 styles".
TEST(WordSets, EnglishCountedWordsUseOneOnlyForOne) {
  auto panel = FontsPanelWords::english();
  auto browse = FontsBrowseWords::english();
  auto details = DetailsWords::english();
  // The cases point into the three records above, which must therefore stay alive, and in place,
  // until the loop is done.
  struct Case {
    const Counted* word;
    std::uint64_t n;
    std::string want;
  } cases[] = {
      {&panel.styles, 1, "1 style"},
      {&panel.styles, 0, "0 styles"},
      {&panel.families, 1, "1 family"},
      {&panel.families, 2, "2 families"},
      {&browse.sources_failed, 1, "1 font source couldn't be loaded"},
      {&browse.sources_failed, 3, "3 font sources couldn't be loaded"},
      {&details.styles_installed, 1, "1 style installed"},
      {&details.styles_installed, 0, "0 styles installed"},
      {&details.styles_installed, 2, "2 styles installed"},
      {&details.styles, 1, "1 style"},
      {&details.styles, 0, "0 styles"},
      {&details.styles, 2, "2 styles"},
  };
  for (const auto& c : cases) {
    auto written = std::to_string(c.n);
    // The count and its written form are passed separately: the number picks the singular or
    // plural, and the text is the number as the caller would write it. On a failure the word's id
    // and the count are printed, because several words share the same cases.
    EXPECT_EQ(c.word->text(c.n, written), c.want) << c.word->word.word.id << " " << c.n;
  }
}

// The words the catalogs leave untranslated, and some they translate, in Japanese.
TEST(WordSets, JapaneseEdgeCases) {
  // Samples words of both kinds: those with a Japanese row and those that keep their English text
  // even though the language is Japanese. A template without a row is filled in the same way as a
  // translated one, as the consent title shows.
  auto words = Words::from_i18n(shipped("ja"), JA);
  Sets s = Sets::of(words);
  // The shown texts are worked out while the array is built, so filled templates, labels and
  // fallbacks can share one comparison.
  struct Case {
    std::string_view what;
    std::string shown;
    std::string want;
  } cases[] = {
      {"consent title stays English", message::fill(s.panel->consent_title, {{"source", "Example"}}, true, false),
       "Download from Example?"},
      {"consent allow", shown(s.panel->consent_allow), "ダウンロード"},
      {"search", shown(s.browse->search), "検索"},
      {"filters stays English", shown(s.browse->filters), "Filters"},
      {"install family", message::fill(s.browse->install_family, {{"family", "Inter"}}, true, false),
       "Inter をインストール"},
      {"no styles stays English", shown(s.details->no_styles), "No styles"},
      {"loading stays English", shown(s.details->loading_text), "Loading…"},
      {"retry", shown(s.details->retry), "再試行"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.want) << c.what;
  // Isolates are kept only in text with right-to-left letters.
  for (std::uint64_t n : {0, 1, 2, 7, 100}) {
    auto number = std::to_string(n);
    // The written number is given as "?" on purpose of the comparison: the expected text holds the
    // digits of n, so a translated form must write the count from n itself. If the passed text
    // were used, the result would read "? スタイル". Japanese has one form, so 0, 1 and 100 differ in
    // the number alone.
    EXPECT_EQ(s.panel->styles.text(n, "?"), number + " スタイル") << n;
    EXPECT_EQ(s.details->styles.text(n, "?"), number + " スタイル") << n;
    EXPECT_EQ(s.details->styles_installed.text(n, "?"), "インストール済み " + number + " スタイル") << n;
  }
}

// The Arabic counterpart, with one translated label and two that fall back to English. The last
// check covers mixed directions: the Latin name goes in wrapped in U+2068 and U+2069, so that it
// doesn't disturb the order of the Arabic words around it.
TEST(WordSets, ArabicEdgeCases) {
  auto words = Words::from_i18n(shipped("ar"), AR);
  Sets s = Sets::of(words);
  EXPECT_EQ(shown(s.panel->consent_allow), "تنزيل");
  EXPECT_EQ(shown(s.browse->filters), "Filters");
  EXPECT_EQ(shown(s.details->loading_text), "Loading…");
  // A family name among right-to-left words is set apart.
  EXPECT_EQ(message::fill(s.browse->remove_family, {{"family", "Inter"}}, true, false), "إزالة " + FSI + "Inter" + PDI);
}

// ICU's own rules for Arabic pick the form; the forms are in the order zero, one, two, few, many, other.
TEST(WordSets, ArabicPluralFormsFollowIcuPluralRules) {
  UErrorCode status = U_ZERO_ERROR;
  // forLocale hands over ownership of the rules, hence the unique_ptr. The status is tested before
  // the rules are used, because on failure there may be no object to call.
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale("ar"), status));
  ASSERT_TRUE(U_SUCCESS(status));
  // The position of a category in this array is the position of its form in a plural row, so the
  // order must match the catalogs. In the texts below, positions 0, 1, 2 and 5 read the same; few
  // and many have wordings of their own.
  const std::array<std::string, 6> ORDER{"zero", "one", "two", "few", "many", "other"};
  const std::array<std::string, 6> STYLES{"{n} نمط", "{n} نمط", "{n} نمط", "{n} أنماط", "{n} نمطًا", "{n} نمط"};
  auto details = Words::from_i18n(shipped("ar"), AR).set<DetailsWords>();
  // The numbers sit at the edges of the Arabic categories: 3 and 10 are the first and last of few,
  // 11 and 99 the first and last of many, and 100 falls to other. The category is stated as well,
  // so a change in ICU's answers shows up apart from a wrong form in the catalog.
  struct Case {
    std::uint64_t n;
    std::string_view category;
  } cases[] = {{0, "zero"}, {1, "one"},   {2, "two"},   {3, "few"},
               {10, "few"}, {11, "many"}, {99, "many"}, {100, "other"}};
  for (const auto& c : cases) {
    // Must be a fresh string for each case, since toUTF8String appends to it and doesn't replace
    // what is there.
    std::string icu_category;
    // select() has overloads for int32_t and for double, and a 64-bit count would be ambiguous
    // between them. The cases are far below the int32_t limit.
    rules->select(static_cast<int32_t>(c.n)).toUTF8String(icu_category);
    EXPECT_EQ(icu_category, c.category) << c.n;
    // Turns the category into an index: 11 gives "many", which is at 4, so the expected text is
    // the fifth form. An unknown category gives the array's size, 6, and the next line stops the
    // test before that is used as an index.
    auto form = static_cast<std::size_t>(std::ranges::find(ORDER, icu_category) - ORDER.begin());
    ASSERT_LT(form, ORDER.size());
    auto number = LRI + std::to_string(c.n) + PDI;
    std::string expected = STYLES.at(form);
    // The three characters of {n} give way to the digits with their isolate marks. The text is a
    // copy, so the form stays intact for the next case.
    expected.replace(expected.find("{n}"), 3, number);
    EXPECT_EQ(details->styles.text(c.n, "?"), expected) << c.n;
  }
}

// A handle builds each record once and hands out the same one afterwards, while a handle for
// another language gives a different record with another generation. Code that keeps a record can
// compare generations to see that its words are out of date.
TEST(WordSets, OneRecordPerHandleAndANewGenerationAfterALanguageChange) {
  auto i18n = shipped("ja");
  auto japanese = Words::from_i18n(i18n, JA);
  auto first = japanese.set<DetailsWords>();
  EXPECT_EQ(first.get(), japanese.set<DetailsWords>().get());
  // Both temporaries live until the end of the statement, so equal addresses mean one shared
  // record and not memory used again after the first was freed.
  EXPECT_EQ(japanese.set<FontsPanelWords>().get(), japanese.set<FontsPanelWords>().get());
  EXPECT_EQ(japanese.set<FontsBrowseWords>().get(), japanese.set<FontsBrowseWords>().get());
  EXPECT_EQ(first->generation, japanese.generation());

  // English is read from the same service, although the service was made with Japanese as its
  // enabled language. The change of language lies in the new handle; the old handle and its
  // records stay as they were.
  auto english = Words::from_i18n(i18n, ENGLISH);
  auto after = english.set<DetailsWords>();
  // The first record is still held here, so the new one can't have been placed at its address by
  // chance.
  EXPECT_NE(after.get(), first.get());
  EXPECT_NE(after->generation, first->generation);
  EXPECT_EQ(shown(after->retry), "Retry");
  // The counted word's clone keeps the language that made the set.
  EXPECT_EQ(first->styles.text(4, "4"), "4 スタイル");
}

// Bad rows cost only their own words: a dropped placeholder, an unknown key, a plural row with the
// wrong number of forms.
TEST(WordSets, ATranslationThatDropsAPlaceholderIsIgnoredAndWarnedOnce) {
  // Five German rows, one of them usable. The rows for upstream and installFamily lose {url} and
  // {family}, noSuchWord belongs to no word, and the plural row has three forms where German has
  // two. The row for installAll is good and must still take effect among the others.
  const std::string catalog =
      "@id\tfontDetails.upstream\tUrsprung\n"
      "@id\tfontDetails.noSuchWord\tNichts\n"
      "@plural\t{n} style|{n} styles\t{n} Stil|{n} Stile|{n} Stilen\n"
      "@id\tfontDetails.installAll\tAlle installieren\n"
      "@id\tfontsBrowse.installFamily\tInstallieren\n";
  // The helper expects creation to pass without warnings, so the dropped placeholder isn't
  // reported at this point but later, when a word set asks for the row.
  auto i18n = service({{"de", "", catalog}}, {"de"});
  // Capturing starts after the service exists, so the log holds what building the word sets
  // writes. The optional allows the capture to be ended before the test does.
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  // Each round takes its words from the same service again. The texts must come out the same three
  // times, while the warning about the upstream row may appear once in all; a warning per round
  // would make the count below 3.
  for (int i = 0; i < 3; ++i) {
    auto details = Words::from_i18n(i18n, 2).set<DetailsWords>();
    EXPECT_EQ(message::fill(details->upstream, {{"url", "https://fonts.example/"}}, true, false),
              "Upstream: https://fonts.example/");
    EXPECT_EQ(shown(details->install_all), "Alle installieren");
    // The plural row with the wrong number of forms is dropped as a whole, so the count uses the
    // English pair: 2 gives "2 styles".
    EXPECT_EQ(details->styles.text(2, "2"), "2 styles");
    auto browse = Words::from_i18n(i18n, 2).set<FontsBrowseWords>();
    EXPECT_EQ(browse->install_family, "Install {family}");
  }
  // The messages are taken out before the capture is destroyed on the next line, so the count
  // works on its own copy.
  const auto lines = log->messages();
  log.reset();
  auto about_upstream = std::ranges::count_if(
      lines, [](const std::string& line) { return line.find("fontDetails.upstream") != std::string::npos; });
  EXPECT_EQ(about_upstream, 1);
}

// Repeats the main path with fixed expectations, from the shipped catalog through the service and
// the handle to the finished text. It doesn't ask ICU, so a mistake shared by ICU's rules and the
// lookup would still be seen here.
TEST(WordSets, EndToEndInTheShippedLanguages) {
  auto ja = Words::from_i18n(shipped("ja"), JA).set<DetailsWords>();
  EXPECT_EQ(shown(ja->install_all), "すべてインストール");
  EXPECT_EQ(message::fill(ja->designed_by, {{"designer", "Mika"}}, true, false), "デザイン: Mika");
  // A right-to-left value is set apart even in a left-to-right sentence.
  EXPECT_EQ(message::fill(ja->designed_by, {{"designer", "مصمم"}}, true, false), "デザイン: " + FSI + "مصمم" + PDI);
  for (std::uint64_t n : {0, 1, 5}) EXPECT_EQ(ja->styles.text(n, "?"), std::to_string(n) + " スタイル");

  auto ar = Words::from_i18n(shipped("ar"), AR).set<DetailsWords>();
  // The same six Arabic forms as in the ICU test, but each case names its form by number: 10 takes
  // form 3 (few), 99 form 4 (many) and 100 form 5 (other).
  const std::array<std::string, 6> FORMS{"{n} نمط", "{n} نمط", "{n} نمط", "{n} أنماط", "{n} نمطًا", "{n} نمط"};
  struct Case {
    std::uint64_t n;
    std::size_t form;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {11, 4}, {99, 4}, {100, 5}};
  for (const auto& c : cases) {
    std::string want = FORMS.at(c.form);
    // For 3 the template "{n} أنماط" becomes the digit between U+2066 and U+2069, followed by the
    // plural noun. The marks belong to the expected text, so leaving them out makes strings that
    // look equal compare as different.
    want.replace(want.find("{n}"), 3, LRI + std::to_string(c.n) + PDI);
    EXPECT_EQ(ar->styles.text(c.n, "?"), want) << c.n;
  }

  // English stays available from a service that has Japanese enabled, and neither labels nor
  // counted words pick up the Japanese rows.
  auto english = Words::from_i18n(shipped("ja"), ENGLISH).set<DetailsWords>();
  EXPECT_EQ(shown(english->install_all), "Install all");
  EXPECT_EQ(english->styles.text(1, "1"), "1 style");
}

}  // namespace

}  // namespace panel_words_test
