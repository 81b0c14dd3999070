/*
 * Builds the wording of the browse side of the fonts panel, in English or from a set of words for
 * a language. A single template pairs each field with its key and English text, and the maker
 * passed in turns each pair into a stored value. The family cards read the result for their
 * badges, buttons, tooltips and job texts. Some fields are finished labels, while others are
 * templates that stay unfilled until a family, a percentage or an error is known.
 */
#include "panel/browse.hpp"

#include "word_makers.hpp"

namespace tovrin_font_manager::panel::browse {

namespace {

// Written once for both makers, so English and localized words can't drift apart in which fields
// they fill. The choice of maker call follows the field's type: `label` for a `Label`, `text` for
// a `std::string` template, `counted` for a `Counted`. Each key appears once, even where two
// fields share their English text.
template <class Make>
FontsBrowseWords make_fonts_browse_words(const Make& make) {
  FontsBrowseWords w;
  w.tabs = make.label({"fontsBrowse.tabs", "Fonts", ""});
  w.tab_browse = make.label({"fontsBrowse.tabBrowse", "Browse", ""});
  // Has its own key although `installed` below reads the same in English, so a language can word
  // the tab and the state differently.
  w.tab_installed = make.label({"fontsBrowse.tabInstalled", "Installed", ""});
  w.search = make.label({"fontsBrowse.search", "Search", ""});
  w.search_catalogue = make.label({"fontsBrowse.searchCatalogue", "Search fonts by name", ""});
  w.search_installed = make.label({"fontsBrowse.searchInstalled", "Search installed fonts", ""});
  w.filters = make.label({"fontsBrowse.filters", "Filters", ""});
  w.downloads = make.label({"fontsBrowse.downloads", "Downloads", ""});
  w.allow_downloads = make.label({"fontsBrowse.allowDownloads", "Allow downloads", ""});
  w.downloads_hint = make.label(
      {"fontsBrowse.downloadsHint", "From each font's source, only when you install or preview a font.", ""});
  w.system_fonts = make.label({"fontsBrowse.systemFonts", "System fonts", ""});
  w.tovrin_apps_only = make.label({"fontsBrowse.tovrinAppsOnly", "Keep fonts in Tovrin apps only", ""});
  w.tovrin_apps_only_hint = make.label({"fontsBrowse.tovrinAppsOnlyHint",
                                        "Off: Install also copies fonts to your system's fonts folder, for all apps. "
                                        "Fonts already installed keep their own setting.",
                                        ""});
  w.category = make.label({"fontsBrowse.category", "Category", ""});
  w.all_categories = make.label({"fontsBrowse.allCategories", "All categories", ""});
  w.language = make.label({"fontsBrowse.language", "Language", ""});
  w.any_language = make.label({"fontsBrowse.anyLanguage", "Any language", ""});
  w.language_placeholder = make.label({"fontsBrowse.languagePlaceholder", "Name in English or in the language", ""});
  w.find_language = make.label({"fontsBrowse.findLanguage", "Find a language", ""});
  w.script = make.label({"fontsBrowse.script", "Script", ""});
  w.any_script = make.label({"fontsBrowse.anyScript", "Any script", ""});
  w.source = make.label({"fontsBrowse.source", "Source", ""});
  w.all_sources = make.label({"fontsBrowse.allSources", "All sources", ""});
  w.show = make.label({"fontsBrowse.show", "Show", ""});
  w.all_fonts = make.label({"fontsBrowse.allFonts", "All fonts", ""});
  // Also the text of the badge on an installed family's card, so a rewording here shows in both
  // places.
  w.installed = make.label({"fontsBrowse.installed", "Installed", ""});
  w.not_installed = make.label({"fontsBrowse.notInstalled", "Not installed", ""});
  w.clear_filters = make.label({"fontsBrowse.clearFilters", "Clear filters", ""});
  w.installed_note = make.label({"fontsBrowse.installedNote",
                                 "Every Tovrin app uses the fonts in the font store. System fonts are added and "
                                 "removed with your system's own font tools.",
                                 ""});
  w.sample = make.label({"fontsBrowse.sample", "Sample", ""});
  w.sentence = make.label({"fontsBrowse.sentence", "Sentence", ""});
  w.alphabet = make.label({"fontsBrowse.alphabet", "Alphabet", ""});
  w.numerals = make.label({"fontsBrowse.numerals", "Numerals", ""});
  w.sample_text = make.label({"fontsBrowse.sampleText", "Sample text", ""});
  w.size = make.label({"fontsBrowse.size", "Size", ""});
  w.downloads_off = make.label({"fontsBrowse.downloadsOff", "Downloads are off", ""});
  w.installs_off_text =
      make.label({"fontsBrowse.installsOffText", "Nothing is installed until you allow downloads.", ""});
  w.previews_unavailable = make.label({"fontsBrowse.previewsUnavailable", "Font previews are unavailable", ""});
  // A template rather than a label: {server} and {error} are known only once a preview request has
  // failed.
  w.previews_unreachable =
      make.text({"fontsBrowse.previewsUnreachable",
                 "Can't reach the preview server {server}: {error}. Check the address in Settings → Advanced.", ""});
  w.downloads_off_text = make.label(
      {"fontsBrowse.downloadsOffText",
       "Fonts that aren't installed show a sample once you preview them. Nothing is downloaded until you allow it.",
       ""});
  w.cards = make.label({"fontsBrowse.cards", "Families", ""});
  w.no_match = make.label({"fontsBrowse.noMatch", "No fonts match", ""});
  w.no_match_hint = make.label({"fontsBrowse.noMatchHint", "Try another name, or fewer filters.", ""});
  w.clear_search = make.label({"fontsBrowse.clearSearch", "Clear search and filters", ""});
  w.indexes_unreadable = make.text({"fontsBrowse.indexesUnreadable", "The font indexes can't be read: {error}", ""});
  w.reading_indexes = make.label({"fontsBrowse.readingIndexes", "Reading the font indexes…", ""});
  // Keeps two forms in English, so 3 gives "3 font sources couldn't be loaded" and 1 gives "1 font
  // source couldn't be loaded".
  w.sources_failed = make.counted({"fontsBrowse.sourcesFailed", "{n} font sources couldn't be loaded", ""},
                                  "{n} font source couldn't be loaded");
  // All of its words come from the two values; the template leaves the order and the separator to
  // the language.
  w.source_error = make.text({"fontsBrowse.sourceError", "{source}: {error}", ""});
  w.try_again = make.label({"fontsBrowse.tryAgain", "Try again", ""});
  w.looking = make.label({"fontsBrowse.looking", "Looking for installed fonts…", ""});
  w.no_installed = make.label({"fontsBrowse.noInstalled", "No installed fonts match", ""});
  w.installed_empty =
      make.label({"fontsBrowse.installedEmpty", "Fonts you install from Browse go here, for every Tovrin app.", ""});
  w.try_name = make.label({"fontsBrowse.tryName", "Try another name.", ""});
  // The position is the job kind's index, which the cards get from `jobs::index_of`, so the four
  // lines must stay in the order of the kinds. Swapping two of them would still compile and would
  // show the wrong verb. The cards check the index against the array's size and show an empty text
  // for a kind beyond it.
  w.job_progress[0] = make.label({"fontsBrowse.installing", "Installing", ""});
  w.job_progress[1] = make.label({"fontsBrowse.removing", "Removing", ""});
  w.job_progress[2] = make.label({"fontsBrowse.downloading", "Downloading", ""});
  w.job_progress[3] = make.label({"fontsBrowse.updatingSystemFonts", "Updating system fonts", ""});
  // {what} receives one of the `job_progress` texts and {percent} a whole number without its sign:
  // "Installing" and 42 read "Installing 42 %". The sign belongs to the template so that a
  // language can place it.
  w.progress = make.text({"fontsBrowse.progress", "{what} {percent} %", ""});
  // Used in place of `progress` while a job reports no fraction: "Removing" reads "Removing…".
  w.working = make.text({"fontsBrowse.working", "{what}…", ""});
  w.retry = make.label({"fontsBrowse.retry", "Retry", ""});
  // In the same order as `job_progress`, so one index finds both the running and the failed
  // wording of a job: index 2 is "Downloading" above and "Couldn't download" here. A card shows
  // this short text and puts the error itself in the tooltip.
  w.job_failed[0] = make.label({"fontsBrowse.failedInstall", "Couldn't install", ""});
  w.job_failed[1] = make.label({"fontsBrowse.failedRemove", "Couldn't remove", ""});
  w.job_failed[2] = make.label({"fontsBrowse.failedDownload", "Couldn't download", ""});
  w.job_failed[3] = make.label({"fontsBrowse.failedSystemFonts", "Couldn't update system fonts", ""});
  // Shared by the plain install button and the main half of the split button; a card shows one or
  // the other.
  w.install = make.label({"fontsBrowse.install", "Install", ""});
  // Never drawn on the button: it becomes the description that tells one card's button from the
  // next, for example "Install Lora". The preview and remove templates below do the same for their
  // controls.
  w.install_family = make.text({"fontsBrowse.installFamily", "Install {family}", ""});
  // Labels the split button's arrow, which has no visible text of its own to describe the menu.
  w.install_options = make.label({"fontsBrowse.installOptions", "More install options", ""});
  // This and the next label are the two entries of the install menu, passed on in this order.
  w.install_all_apps = make.label({"fontsBrowse.installAllApps", "Install for all apps", ""});
  w.install_tovrin_apps = make.label({"fontsBrowse.installTovrinApps", "Install for Tovrin apps only", ""});
  w.preview = make.label({"fontsBrowse.preview", "Preview", ""});
  w.preview_family = make.text({"fontsBrowse.previewFamily", "Preview {family}", ""});
  w.remove = make.label({"fontsBrowse.remove", "Remove", ""});
  w.remove_family = make.text({"fontsBrowse.removeFamily", "Remove {family}", ""});
  w.not_curated = make.label({"fontsBrowse.notCurated", "Not curated", ""});
  // The tooltip of the `not_curated` badge, which only cards of families marked as not curated
  // carry.
  w.not_curated_tip = make.label(
      {"fontsBrowse.notCuratedTip", "This family comes from a source you added. Tovrin doesn't review it.", ""});
  // Labels the specimen on a card. It is kept apart from `sample`, which has the same English
  // text, so the two can be translated separately.
  w.card_sample = make.label({"fontsBrowse.cardSample", "Sample", ""});
  return w;
}

}  // namespace

// Runs the shared list with the maker that needs no words set.
FontsBrowseWords FontsBrowseWords::english() { return make_fonts_browse_words(word_makers::English{}); }

// Builds a complete new set through the maker for `words`, field by field, in the same order as
// the English one.
FontsBrowseWords FontsBrowseWords::localized_in(FontsBrowseWords /*english*/, const tovrin_i18n::words::Words& words) {
  return make_fonts_browse_words(word_makers::Localized{words});
}

}  // namespace tovrin_font_manager::panel::browse
