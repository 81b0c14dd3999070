/*
 * Builds the fixed wording of the fonts panel, either in English or from a set of words for a
 * language. One template lists every field with its key and its English text, and the maker handed
 * to it decides what each entry turns into. Both public functions run that same list, so a field
 * added there is filled in both results.
 */
#include "tovrin_font_manager/panel/app_words.hpp"

#include "word_makers.hpp"

namespace tovrin_font_manager::panel::app {

namespace {

// `Make` must offer `label`, `text` and `counted`. Wording without placeholders goes through
// `label`, templates with named placeholders such as {error} go through `text`, and a pair of
// plural and singular forms goes through `counted`. The placeholders are part of the contract with
// the code that fills them.
template <class Make>
FontsPanelWords make_fonts_panel_words(const Make& make) {
  FontsPanelWords w;
  w.panel = make.label({"fontsPanel.panel", "Fonts", ""});
  w.sans_serif = make.label({"fontsPanel.sansSerif", "Sans serif", ""});
  w.serif = make.label({"fontsPanel.serif", "Serif", ""});
  w.display = make.label({"fontsPanel.display", "Display", ""});
  w.handwriting = make.label({"fontsPanel.handwriting", "Handwriting", ""});
  w.monospace = make.label({"fontsPanel.monospace", "Monospace", ""});
  w.font_store = make.label({"fontsPanel.fontStore", "Font store", ""});
  w.system = make.label({"fontsPanel.system", "System", ""});
  w.regular = make.label({"fontsPanel.regular", "Regular", ""});
  // The plural form carries the key and the singular follows as a second argument: in English, 5
  // reads "5 styles" and 1 reads "1 style".
  w.styles = make.counted({"fontsPanel.styles", "{n} styles", ""}, "{n} style");
  w.families = make.counted({"fontsPanel.families", "{n} families", ""}, "{n} family");
  w.setting_failed = make.text({"fontsPanel.settingFailed", "The download setting couldn't be saved: {error}", ""});
  w.tovrin_apps_only_failed =
      make.text({"fontsPanel.tovrinAppsOnlyFailed", "The Tovrin apps only setting couldn't be applied: {error}", ""});
  w.system_fonts_failed =
      make.text({"fontsPanel.systemFontsFailed", "Your system's fonts folder couldn't be updated: {error}", ""});
  w.consent_title = make.text({"fontsPanel.consentTitle", "Download from {source}?", ""});
  w.consent_text = make.text({"fontsPanel.consentText",
                              "Tovrin Font Manager downloads {family} ({size}) from {source}, and checks every file "
                              "before using it.",
                              ""});
  // Names four values, one more than `consent_text`: {host} is the server, {source} the name of
  // the source the user added.
  w.consent_text_host = make.text({"fontsPanel.consentTextHost",
                                   "Tovrin Font Manager downloads {family} ({size}) from {host}, the server of "
                                   "{source}, a source you added, and checks every file before using it.",
                                   ""});
  w.consent_note = make.label({"fontsPanel.consentNote", "Downloads stay allowed until you turn them off.", ""});
  w.consent_allow = make.label({"fontsPanel.consentAllow", "Download", ""});
  return w;
}

}  // namespace

FontsPanelWords FontsPanelWords::english() { return make_fonts_panel_words(word_makers::English{}); }

// Nothing is patched onto an existing set: the whole struct is built again through the maker for
// `words`.
FontsPanelWords FontsPanelWords::localized_in(FontsPanelWords /*english*/, const tovrin_i18n::words::Words& words) {
  return make_fonts_panel_words(word_makers::Localized{words});
}

}  // namespace tovrin_font_manager::panel::app
