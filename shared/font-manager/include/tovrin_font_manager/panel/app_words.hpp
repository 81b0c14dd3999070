#pragma once
// The fonts panel's own words, apart from the browse words: categories, origins, counted
// captions, the panel's problem texts and the download consent prompt.

#include <string>

#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::panel::app {

// Templates are filled with `tovrin_i18n::message::fill`, isolation on, since their values come
// from outside (family, source, host and error texts).
struct FontsPanelWords {
  using Label = word_kinds::Label;
  using Counted = word_kinds::Counted;

  Label panel;
  Label sans_serif;
  Label serif;
  Label display;
  Label handwriting;
  Label monospace;
  Label font_store;
  Label system;
  Label regular;
  Counted styles;
  Counted families;
  std::string setting_failed;           // {error}
  std::string tovrin_apps_only_failed;  // {error}
  std::string system_fonts_failed;      // {error}
  std::string consent_title;            // {source}
  std::string consent_text;             // {family} {size} {source}
  std::string consent_text_host;        // {family} {size} {host} {source}
  Label consent_note;
  Label consent_allow;

  static FontsPanelWords english();
  static FontsPanelWords localized_in(FontsPanelWords english, const tovrin_i18n::words::Words& words);
};

}  // namespace tovrin_font_manager::panel::app
