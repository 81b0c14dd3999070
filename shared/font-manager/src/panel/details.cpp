/*
 * Fills the set of texts the font details view uses, once in English and once from a translation
 * table. A single template lists each field with its key and English wording, and the maker passed
 * in decides how an entry becomes a text. Both public functions run that template, so the two sets
 * cannot differ in which fields they fill. The localized set also records the generation of the
 * table it was built from.
 */
#include "panel/details.hpp"

#include "word_makers.hpp"

namespace tovrin_font_manager::panel::details {

namespace {

// `Make` needs three calls: `label` for fixed wording, `text` for a pattern with named places in
// braces, and `counted` for a pattern that depends on a number. A maker lacking one of them fails
// to compile here.
template <class Make>
DetailsWords make_details_words(const Make& make) {
  // A field not assigned below stays as the default constructor leaves it, in English and in
  // translations alike, so a new field needs its entry here.
  DetailsWords w;
  w.designed_by = make.text({"fontDetails.designedBy", "Designed by {designer}", ""});
  // The index picks the job: 0 install, 1 remove, 2 download, 3 update of system fonts.
  // `job_failed` below uses the same order, so reorder both together.
  w.job_progress[0] = make.label({"fontDetails.installing", "Installing", ""});
  w.job_progress[1] = make.label({"fontDetails.removing", "Removing", ""});
  w.job_progress[2] = make.label({"fontDetails.downloading", "Downloading", ""});
  w.job_progress[3] = make.label({"fontDetails.updatingSystemFonts", "Updating system fonts", ""});
  w.installed = make.label({"fontDetails.installed", "Installed", ""});
  w.installed_on_system = make.label({"fontDetails.installedOnSystem", "Installed on this system", ""});
  w.install_all = make.label({"fontDetails.installAll", "Install all", ""});
  w.install_all_options = make.label({"fontDetails.installAllOptions", "More install all options", ""});
  w.install_all_apps = make.label({"fontDetails.installAllApps", "Install for all apps", ""});
  w.install_tovrin_apps = make.label({"fontDetails.installTovrinApps", "Install for Tovrin apps only", ""});
  w.only_tovrin_apps = make.text({"fontDetails.onlyTovrinApps", "Only in Tovrin apps: {reason}", ""});
  w.available_to_all = make.label({"fontDetails.availableToAll", "Available to all apps", ""});
  w.kept_in_tovrin_apps = make.label({"fontDetails.keptInTovrinApps", "Kept in Tovrin apps only", ""});
  w.make_available = make.label({"fontDetails.makeAvailable", "Make available to all apps", ""});
  w.keep_in_tovrin_apps = make.label({"fontDetails.keepInTovrinApps", "Keep in Tovrin apps only", ""});
  // The three copy messages differ in the places they offer: `{error}` here, `{file}` and `{name}`
  // for a taken name, `{file}` alone for a file in the way. Whoever fills them must use these
  // exact names.
  w.copy_failed = make.text({"fontDetails.copyFailed", "Couldn't copy to your system's fonts folder: {error}", ""});
  w.copy_name_taken =
      make.text({"fontDetails.copyNameTaken",
                 "Not copied to your system's fonts folder: {file} already has the font name {name}", ""});
  w.copy_in_the_way =
      make.text({"fontDetails.copyInTheWay", "Not copied to your system's fonts folder: {file} is in the way", ""});
  w.remove_all = make.label({"fontDetails.removeAll", "Remove all", ""});
  w.preview = make.label({"fontDetails.preview", "Preview", ""});
  w.install = make.label({"fontDetails.install", "Install", ""});
  w.remove = make.label({"fontDetails.remove", "Remove", ""});
  w.copyright = make.label({"fontDetails.copyright", "Copyright", ""});
  w.upstream = make.text({"fontDetails.upstream", "Upstream: {url}", ""});
  w.show_licence = make.label({"fontDetails.showLicence", "Show licence text", ""});
  w.show_notice = make.label({"fontDetails.showNotice", "Show notice", ""});
  w.licence_text = make.label({"fontDetails.licenceText", "Licence text", ""});
  w.notice_text = make.label({"fontDetails.noticeText", "Notice", ""});
  w.loading_text = make.label({"fontDetails.loadingText", "Loading…", ""});
  w.default_style = make.label({"fontDetails.defaultStyle", "Default", ""});
  w.variable_style = make.label({"fontDetails.variableStyle", "Variable", ""});
  w.install_style = make.text({"fontDetails.installStyle", "Install {style}", ""});
  w.remove_style = make.text({"fontDetails.removeStyle", "Remove {style}", ""});
  // The pattern has no unit, so the value put in for `{size}` must bring its own, as in "2 MB
  // download".
  w.download_size_line = make.text({"fontDetails.downloadSizeLine", "{size} download", ""});
  w.preview_note = make.text(
      {"fontDetails.previewNote", "Preview downloads this font ({size}) for this session without installing it.", ""});
  w.not_curated = make.label({"fontDetails.notCurated", "Not curated", ""});
  w.not_curated_note = make.text(
      {"fontDetails.notCuratedNote",
       "This family comes from a source you added ({url}). Tovrin doesn't review its fonts or their licences.", ""});
  w.job_failed[0] = make.label({"fontDetails.couldntInstall", "Couldn't install", ""});
  w.job_failed[1] = make.label({"fontDetails.couldntRemove", "Couldn't remove", ""});
  w.job_failed[2] = make.label({"fontDetails.couldntDownload", "Couldn't download", ""});
  w.job_failed[3] = make.label({"fontDetails.couldntUpdateSystemFonts", "Couldn't update system fonts", ""});
  w.retry = make.label({"fontDetails.retry", "Retry", ""});
  w.system_fonts_note =
      make.label({"fontDetails.systemFontsNote", "System fonts are removed with your system's own font tools.", ""});
  w.system_fonts_removal = make.label({"fontDetails.systemFontsRemoval", "Removed with your system's font tools", ""});
  w.source = make.label({"fontDetails.source", "Source", ""});
  w.designer = make.label({"fontDetails.designer", "Designer", ""});
  w.licence = make.label({"fontDetails.licence", "Licence", ""});
  w.styles_fact = make.label({"fontDetails.stylesFact", "Styles", ""});
  w.files_fact = make.label({"fontDetails.filesFact", "Files", ""});
  w.download_size = make.label({"fontDetails.downloadSize", "Download size", ""});
  w.scripts = make.label({"fontDetails.scripts", "Scripts", ""});
  // The entry holds the plural and the second argument the singular: 3 reads "3 styles installed",
  // 1 reads "1 style installed".
  w.styles_installed = make.counted({"fontDetails.stylesInstalled", "{n} styles installed", ""}, "{n} style installed");
  w.no_styles = make.label({"fontDetails.noStyles", "No styles", ""});
  w.styles = make.counted({"fontDetails.styles", "{n} styles", ""}, "{n} style");
  // The number stands after the noun, so one wording fits any count and no singular is needed:
  // "Languages · 1", "Languages · 12".
  w.languages = make.text({"fontDetails.languages", "Languages · {n}", ""});
  w.languages_more = make.text({"fontDetails.languagesMore", "{list} and {n} more", ""});
  // The pattern has no percent sign, so `{percent}` must include it: "Installing" and "43 %" give
  // "Installing 43 %".
  w.progress = make.text({"fontDetails.progress", "{what} {percent}", ""});
  // For a job whose fraction is not known. The ellipsis belongs to this pattern, which is why the
  // `job_progress` labels end without one.
  w.progress_unknown = make.text({"fontDetails.progressUnknown", "{what}…", ""});
  return w;
}

}  // namespace

DetailsWords DetailsWords::english() { return make_details_words(word_makers::English{}); }

// The English set passed in is ignored, because the maker receives the English wording beside each
// key.
DetailsWords DetailsWords::localized_in(DetailsWords /*english*/, const tovrin_i18n::words::Words& words) {
  DetailsWords w = make_details_words(word_makers::Localized{words});
  // Set after the template has run, which leaves this field alone. Comparing it with the table's
  // current generation shows whether these texts are out of date.
  w.generation = words.generation();
  return w;
}

}  // namespace tovrin_font_manager::panel::details
